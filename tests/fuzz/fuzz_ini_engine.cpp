// The private-profile engine: reading, looking up, writing a key back.
#include "fuzz_support.h"
#include "platform/ini/ini_file.h"
#include "platform/text/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString section = qvfuzz::text(in, 24);
    const QString key = qvfuzz::text(in, 24);
    const QString value = qvfuzz::text(in, 200);
    const std::string file = in.ConsumeRemainingBytesAsString();
    IniFile ini;
    ini.setText(textcodec::Decode(QByteArray(file.data(), qsizetype(file.size()))));
    for (const QString& s : ini.sections())
        for (const QString& k : ini.keys(s))
            (void)ini.value(s, k);
    (void)ini.value(section, key, QStringLiteral("default"));

    // A plain section and key the program could write.
    auto plain = [](const QString& name) {
        if (name.trimmed() != name || name.isEmpty())
            return false;
        for (QChar c : name)
            if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('=') || c == QLatin1Char(';')
                || c.unicode() < 0x20 || c.isSpace() || c.isSurrogate())
                return false;
        return true;
    };
    if (!plain(section) || !plain(key))
        return 0;
    ini.setValue(section, key, value);
    IniFile again;
    again.setText(ini.text());
    // Each line-break character is written as a blank.
    QString expected = value;
    expected.replace(QLatin1Char('\r'), QLatin1Char(' '));
    expected.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QV_FUZZ_CHECK(again.contains(section, key));
    QV_FUZZ_CHECK(again.value(section, key) == expected.trimmed());
    return 0;
}
