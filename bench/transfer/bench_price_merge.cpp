// Merging a 10,000-line generic price list into the generated 100,000-row
// master list: ours (the dynaset ordered by name, a find per line and one
// per candidate row, the base-name check, the update through the set, the
// log, one transaction) against the same matching done with SQLite and the
// standard library alone (bench/raw/raw_transfer.h: the list's lines read,
// one prepared indexed range SELECT per line, the base-name check, a
// prepared UPDATE by rowid, the same log lines, one transaction). Both sides
// run once and their updated files are compared before they are timed.
// Cold runs (a fresh copy of the file, nothing prepared) are measured apart
// from warm ones (the same file merged again; the raw side keeps its
// connection and statements). Prints the ratios ours / raw at the end.
#include "app/app_state.h"
#include "app/command_questions.h"
#include "ratio_reporter.h"
#include "bench_data.h"
#include "db/card_vocabulary.h"
#include "db/slot_database.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/ui/scripted_ui_services.h"
#include "raw_transfer.h"
#include "transfer/price_list.h"
#include "transfer/price_merge.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kRows = 100000;
constexpr int kLines = 10000;

struct Fixture {
    QTemporaryDir dir;
    QString appDir;
    QString master;
    QString list;
    bool ok = false;
    int copies = 0;

    Fixture()
    {
        appDir = dir.path() + QStringLiteral("/");
        master = GeneratedMaster(kRows);
        if (master.isEmpty())
            return;
        // Every tenth card of the list by name, one line in twenty naming no
        // card, prices from 0.05 up.
        QStringList names;
        {
            DatabasePtr db = OpenDatabase(master, false, true);
            RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT Name FROM Cards ORDER BY rowid"),
                                                RecordsetType::Snapshot, RecordsetOption::ReadOnly);
            int i = 0;
            rs->MoveFirst();
            while (!rs->Eof() && names.size() < kLines) {
                if (i++ % (kRows / kLines) == 0)
                    names << CardBaseName(rs->Value(0).toString());
                rs->MoveNext();
            }
            rs->Close();
            db->Close();
        }
        QByteArray text;
        for (int i = 0; i < names.size(); ++i) {
            const QString name = i % 20 == 19 ? QStringLiteral("Nowhere Card %1").arg(i) : names[i];
            text += (name + QStringLiteral("  %1\r\n").arg(0.05 * (1 + i % 400), 0, 'f', 2)).toUtf8();
        }
        list = appDir + QStringLiteral("prices.txt");
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return;
        f.close();
        ok = names.size() == kLines;
    }

    // A fresh copy of the master list to merge into.
    QString copy()
    {
        const QString target = appDir + QStringLiteral("copy%1.mdb").arg(copies++);
        return BackupDatabaseFile(master, target).isEmpty() ? target : QString();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// A merge that asks nothing on the way: a row that refuses its price is not
// among the generated lines.
struct NoQuestions final : CommandQuestions {
    int Ask(const QString&, int style) override { return ButtonsOfStyle(style).Default; }
    FileChoice ChooseFile(const FileDialogRequest&, bool) override { return {QString(), Outcome::Stopped()}; }
    std::optional<PrinterDialogAnswer> ChoosePrinter(const PrinterDialogRequest&) override { return std::nullopt; }
};

struct Ours {
    ScriptedUiServices ui;
    NoQuestions questions;
    AppState st;
    explicit Ours(const Fixture& f)
    {
        st.AppDir = f.appDir;
        st.Ui = &ui;
        st.Settings.CardValueFactor = 1.0f;
    }
    int merge(const Fixture& f, const QString& db)
    {
        return MergePriceListFile(st, questions, GenericList, f.list, db, QStringLiteral("SELECT * FROM Cards ")).Updated;
    }
};

void check(benchmark::State& state, std::int64_t updated)
{
    if (updated < kLines / 2)
        state.SkipWithError("too few rows updated");
    state.counters["updated"] = double(updated);
}

QString rawLog(const Fixture& f)
{
    return f.appDir + QStringLiteral("raw-PriceErr.txt");
}

// The values of a merged file, as one text.
std::string values(const QString& path)
{
    raw::Db db(Std(path));
    raw::Stmt st(db, "SELECT count(*), total(Value), total(Value * rowid) FROM Cards WHERE Value IS NOT NULL");
    st.step();
    return std::to_string(st.integer(0)) + " values, " + std::string(st.text(1)) + ", " + std::string(st.text(2));
}

bool sameMerge(benchmark::State& state, Fixture& f)
{
    return SameResult(
        state, "pricemerge",
        [&] {
            const QString db = f.copy();
            Ours o(f);
            const int n = o.merge(f, db);
            return std::to_string(n) + " updated; " + values(db);
        },
        [&] {
            const QString db = f.copy();
            const std::int64_t n = raw::PriceMerge(Std(db)).run(Std(f.list), Std(rawLog(f)));
            return std::to_string(n) + " updated; " + values(db);
        });
}

void BM_PriceMerge_Ours_Cold(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    if (!sameMerge(state, f))
        return;
    int updated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString db = f.copy();
        Ours o(f);
        state.ResumeTiming();
        updated = o.merge(f, db);
    }
    check(state, updated);
}

void BM_PriceMerge_Raw_Cold(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    if (!sameMerge(state, f))
        return;
    std::int64_t updated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString db = f.copy();
        state.ResumeTiming();
        raw::PriceMerge r(Std(db));
        updated = r.run(Std(f.list), Std(rawLog(f)));
    }
    check(state, updated);
}

void BM_PriceMerge_Ours_Warm(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    if (!sameMerge(state, f))
        return;
    const QString db = f.copy();
    Ours o(f);
    o.merge(f, db);
    int updated = 0;
    for (auto _ : state)
        updated = o.merge(f, db);
    check(state, updated);
}

void BM_PriceMerge_Raw_Warm(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    if (!sameMerge(state, f))
        return;
    const QString db = f.copy();
    raw::PriceMerge r(Std(db));
    r.run(Std(f.list), Std(rawLog(f)));
    std::int64_t updated = 0;
    for (auto _ : state)
        updated = r.run(Std(f.list), Std(rawLog(f)));
    check(state, updated);
}

BENCHMARK(BM_PriceMerge_Ours_Cold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PriceMerge_Raw_Cold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PriceMerge_Ours_Warm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PriceMerge_Raw_Warm)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, reporter))
        return 1;
    std::printf("\nours / raw SQLite, a 10,000-line price list into 100,000 rows (wall, CPU beside it)\n");
    reporter.PrintRatio("cold", QStringLiteral("BM_PriceMerge_Ours_Cold"), QStringLiteral("BM_PriceMerge_Raw_Cold"), 3);
    reporter.PrintRatio("warm", QStringLiteral("BM_PriceMerge_Ours_Warm"), QStringLiteral("BM_PriceMerge_Raw_Warm"), 3);
    benchmark::Shutdown();
    return 0;
}
