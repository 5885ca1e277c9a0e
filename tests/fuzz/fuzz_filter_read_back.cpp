// A stored filter and sort list read back into the filter dialog, stored
// again, and the sort list checked against the table's fields.
#include "app/app_state.h"
#include "app/config_file.h"
#include "db/record_selection_sql.h"
#include "fuzz_support.h"
#include "search/filter_dialog_state.h"
#include "search/filter_grammar.h"
#include "search/filter_read_back.h"
#include "platform/text/vb_error.h"

namespace {
AppState* g_state = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvfuzz::startApp();
    g_state = new AppState;
    g_state->AppDir = QStringLiteral(QV_SOURCE_DIR "/data/");
    LoadQuorvaneCFGFile(*g_state, [](const QString&, int) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int16_t target = int16_t(in.ConsumeIntegralInRange(1, 5));
    const int16_t buySell = in.ConsumeIntegral<int16_t>();
    const QString sort = qvfuzz::text(in, 256);
    const QString filter = qvfuzz::restText(in);
    const FilterDialogState d = ReadBackFilter(target, filter, sort, buySell, *g_state);
    (void)BuildSelectFilter(d, target, *g_state);
    const QString stored = BuildSortOrder(d.SortList);
    (void)SplitSortOrder(stored, 30);
    try {
        const QString checked = CheckedSortOrder(sort, {QStringLiteral("Name"), QStringLiteral("Edition"), QStringLiteral("P/T")});
        // What passes names only the fields.
        QV_FUZZ_CHECK(!checked.contains(QLatin1String("--")) && checked.count(QLatin1Char('[')) == checked.count(QLatin1Char(']')));
    } catch (const VbError& e) {
        QV_FUZZ_CHECK(e.number() == vberr::SyntaxInExpression);
    }
    return 0;
}
