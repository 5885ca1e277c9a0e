// The whole-database text reader: header, kind and records, whatever the text;
// the same text given in pieces (sizes taken from the input) reads the same.
#include "fuzz_support.h"
#include "platform/text/text_codec.h"
#include "transfer/database_text.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = textcodec::Decode(qvfuzz::bytes(data, size));
    DatabaseTextReader reader(text);
    // Piece sizes 1..8 from the input's bytes in turn.
    qsizetype at = 0;
    size_t next = 0;
    DatabaseTextReader pieces([&]() {
        const qsizetype n = size == 0 ? 1 : qsizetype(data[next++ % size] % 8) + 1;
        const QString p = text.mid(at, n);
        at += p.size();
        return p;
    });
    const QString header = reader.ReadHeader();
    QV_FUZZ_CHECK(pieces.ReadHeader() == header);
    const int kind = DatabaseTextKindOfHeader(header);
    QV_FUZZ_CHECK(kind >= -1 && kind <= 4);
    const int fieldCount = kind >= 1 ? int(DatabaseTextOrder(KindFromNumber(kind)).size()) : 5;
    QV_FUZZ_CHECK(fieldCount > 0);
    std::vector<QString> fields, pieceFields;
    int records = 0;
    int lastLine = 0;
    while (!reader.AtEnd()) {
        QV_FUZZ_CHECK(++records <= text.size() + 1);
        const int given = reader.NextRecord(fieldCount, fields);
        QV_FUZZ_CHECK(given >= 0 && given <= fieldCount);
        QV_FUZZ_CHECK(reader.LineNumber() >= lastLine);
        lastLine = reader.LineNumber();
        QV_FUZZ_CHECK(!pieces.AtEnd());
        QV_FUZZ_CHECK(pieces.NextRecord(fieldCount, pieceFields) == given);
        QV_FUZZ_CHECK(pieceFields == fields);
        QV_FUZZ_CHECK(pieces.LineNumber() == reader.LineNumber());
    }
    QV_FUZZ_CHECK(pieces.AtEnd());
    return 0;
}
