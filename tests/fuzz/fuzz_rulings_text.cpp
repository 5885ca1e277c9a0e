// The rulings text file reader.
#include "fuzz_support.h"
#include "transfer/rulings_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray raw = qvfuzz::bytes(data, size);
    int asked = 0;
    const RulingsText all = ParseRulingsText(raw, [&](const QString& name) { return (++asked + name.size()) % 3 != 0; });
    QV_FUZZ_CHECK(all.Entries.size() + all.NotFound.size() <= raw.size() + 1);
    for (const RulingsEntry& e : all.Entries)
        QV_FUZZ_CHECK(e.Line >= 1);

    RulingsTextReader reader(raw);
    QString name;
    int entries = 0;
    while (reader.NextEntry(&name)) {
        QV_FUZZ_CHECK(IsRulingsHeadLine(name + QLatin1Char(':')) || name.size() < 40);
        if (++entries % 2 == 0)
            (void)reader.ReadBody();
        QV_FUZZ_CHECK(entries <= raw.size() + 1);
    }
    (void)FixRulingsName(QString::fromUtf8(raw.left(60)));
    return 0;
}
