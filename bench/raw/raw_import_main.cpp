// The raw side of the text import's memory, as a process of its own that
// loads SQLite and the standard library alone (no Qt, nothing of the
// program's), as a competent user of SQLite writes the import:
//
//   raw_import <text file> <new file> <empty master list>
//
// The new file is made with the schema of the empty master list given (the
// program's own, made by the benchmark beforehand), then the text is read
// into it (raw::ImportMasterText). It prints, on a line of its own,
// "qv_child:rows=<rows> start_kb=<kB> peak_kb=<kB>": the rows added, and
// the process's resident high-water mark before the import and after it.
#include "raw_sqlite.h"
#include "raw_wholefile.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

namespace {

// The most resident memory this process has held (VmHWM), in kB; -1 when
// it cannot be read.
long peakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: raw_import <text file> <new file> <empty master list>\n");
        return 2;
    }
    try {
        const std::vector<std::string> schema = raw::schemaOf(argv[3]);
        if (schema.empty()) {
            std::fprintf(stderr, "raw_import: no schema in %s\n", argv[3]);
            return 1;
        }
        const long before = peakResidentKb();
        const std::int64_t rows = raw::ImportMasterText(argv[1], argv[2], schema);
        std::printf("qv_child:rows=%lld start_kb=%ld peak_kb=%ld\n", static_cast<long long>(rows), before, peakResidentKb());
        return rows > 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "raw_import: %s\n", e.what());
        return 1;
    }
}
