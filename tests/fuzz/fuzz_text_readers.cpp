// Text files: UTF-8 or Windows-1252 decoding, and the line readers.
#include "fuzz_support.h"
#include "platform/text/text_codec.h"
#include "platform/text/text_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray raw = qvfuzz::bytes(data, size);
    const QString text = textcodec::Decode(raw);
    if (textcodec::IsValidUtf8(raw))
        QV_FUZZ_CHECK(text == QString::fromUtf8(raw) || raw.startsWith("\xEF\xBB\xBF"));
    else
        QV_FUZZ_CHECK(text == textcodec::FromWindows1252(raw));
    // What the program writes reads back whole.
    if (!text.startsWith(QChar(0xFEFF)))  // a leading one reads as a byte-order mark
        QV_FUZZ_CHECK(textcodec::Decode(textcodec::Encode(text)) == text);

    TextFileReader reader;
    reader.SetText(text);
    QStringList lines;
    QString line;
    while (reader.ReadLine(line)) {
        QV_FUZZ_CHECK(!line.contains(QLatin1Char('\n')));
        lines << line;
        QV_FUZZ_CHECK(lines.size() <= text.size() + 1);
    }
    QV_FUZZ_CHECK(reader.AtEnd());
    const QStringList split = SplitLines(text);
    QV_FUZZ_CHECK(split.size() <= text.size() + 1);
    return 0;
}
