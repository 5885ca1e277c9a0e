// The price list line readers (dealer and generic lists).
#include "fuzz_support.h"
#include "transfer/deck_list.h"
#include "transfer/price_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray raw = qvfuzz::bytes(data, size);
    qsizetype pos = 0;
    int lines = 0;
    while (pos < raw.size()) {
        const qsizetype before = pos;
        const QString line = ReadFileLine(raw, pos);
        QV_FUZZ_CHECK(pos > before);
        QV_FUZZ_CHECK(++lines <= raw.size());
        for (int kind : {int(NonFoilList), int(FoilList), int(GenericList)}) {
            const std::optional<PriceLine> p = ParsePriceLine(kind, line);
            if (!p)
                continue;
            QV_FUZZ_CHECK(!p->Name.startsWith(QLatin1Char(' ')));
            QV_FUZZ_CHECK(p->Price >= 0);
            if (kind != GenericList) {
                QV_FUZZ_CHECK(p->Name.size() <= 40);
                QV_FUZZ_CHECK(line.count(QLatin1Char(',')) >= 7);
            } else {
                QV_FUZZ_CHECK(p->Tag.isEmpty());
                QV_FUZZ_CHECK(line.size() > 4);
            }
        }
    }
    return 0;
}
