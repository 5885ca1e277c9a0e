// The RTF reader of the card view, statistics panes and printing.
#include "fuzz_support.h"
#include "platform/richtext/rtf_reader.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvfuzz::startApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool header = in.ConsumeBool();
    QString rtf = qvfuzz::restText(in);
    if (header)
        rtf.prepend(QStringLiteral("{\\rtf1\\ansi "));
    QTextDocument doc;
    richtext::RtfReader::Read(rtf, doc);
    (void)doc.toPlainText();
    return 0;
}
