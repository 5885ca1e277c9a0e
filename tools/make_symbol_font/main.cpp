// Writes the program's mana-symbol font: make_symbol_font <output file>.
// The font in data/fonts/ is this tool's output; run it again after changing
// the drawings (the same drawings always give the same bytes).
#include "symbol_glyphs.h"

#include <cstdio>
#include <exception>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_symbol_font <output file>\n");
        return 2;
    }
    try {
        const std::string font = symbolfont::BuildFont();
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(font.data(), std::streamsize(font.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
        std::printf("%zu bytes written to %s\n", font.size(), argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_symbol_font: %s\n", e.what());
        return 1;
    }
    return 0;
}
