// The whole-database text reader: header, kind and records, whatever the text.
#include "fuzz_support.h"
#include "platform/text/text_codec.h"
#include "transfer/database_text.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = textcodec::Decode(qvfuzz::bytes(data, size));
    DatabaseTextReader reader(text);
    const QString header = reader.ReadHeader();
    const int kind = DatabaseTextKindOfHeader(header);
    QV_FUZZ_CHECK(kind >= -1 && kind <= 4);
    const int fieldCount = kind >= 1 ? int(DatabaseTextOrder(kind).size()) : 5;
    QV_FUZZ_CHECK(fieldCount > 0);
    std::vector<QString> fields;
    int records = 0;
    int lastLine = 0;
    while (!reader.AtEnd()) {
        QV_FUZZ_CHECK(++records <= text.size() + 1);
        const int given = reader.NextRecord(fieldCount, fields);
        QV_FUZZ_CHECK(given >= 0 && given <= fieldCount);
        QV_FUZZ_CHECK(reader.LineNumber() >= lastLine);
        lastLine = reader.LineNumber();
    }
    return 0;
}
