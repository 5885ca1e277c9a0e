// The single-field text reader.
#include "fuzz_support.h"
#include "transfer/field_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    FieldTextReader reader(text);
    FieldTextRecord rec;
    int records = 0;
    int lastLine = 0;
    while (reader.Next(&rec)) {
        QV_FUZZ_CHECK(++records <= text.size() + 1);
        QV_FUZZ_CHECK(rec.Line > lastLine);
        lastLine = rec.Line;
        QV_FUZZ_CHECK(rec.Name == rec.Name.trimmed());
        // A record written back reads back the same.
        if (!rec.Name.isEmpty() && !rec.Edition.contains(QLatin1Char('\n')) && !rec.Edition.contains(QLatin1Char('\r'))
            && !rec.Edition.contains(QLatin1Char('"')) && !rec.Edition.contains(QLatin1Char(',')) && !rec.Name.contains(QLatin1Char('~'))
            && !rec.Value.contains(QLatin1Char('~')) && !rec.Name.contains(QLatin1Char('`'))
            && !rec.Value.contains(QLatin1Char('`'))) {
            FieldTextReader again(FieldTextLine(rec.Name, rec.Edition, rec.Value) + QStringLiteral("\r\n"));
            FieldTextRecord back;
            QV_FUZZ_CHECK(again.Next(&back));
            QV_FUZZ_CHECK(back.Name == rec.Name && back.Edition == rec.Edition && back.Value == rec.Value);
        }
    }
    (void)FieldTextValue(QStringLiteral("Value"), text.left(40));
    return 0;
}
