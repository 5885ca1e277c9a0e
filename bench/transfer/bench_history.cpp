// What the undo history costs, on the generated 100,000-row master list:
// - the whole-database text import of its 100,000 rows into an existing
//   (empty) master list, and a 100,000-line price list (every card of the
//   list) merged into a copy of it, each with the recording on (the program's
//   history made) and off (no history): recording adds at most 10 %;
// - the Undo of that import against the import itself (recorded): at most
//   1.5 times as long.
// Both sides of a pair are ours by design: the goal is what recording adds
// to the program's own command (bench_wholefile and bench_price_merge hold
// the same commands against SQLite alone). Each pair runs in turns
// (TimeInTurns), its sides' results compared first.
#include "app/app_state.h"
#include "app/command_questions.h"
#include "bench_data.h"
#include "db/card_database.h"
#include "db/card_vocabulary.h"
#include "db/slot_database.h"
#include "history/change_history.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/ui/scripted_ui_services.h"
#include "ratio_reporter.h"
#include "transfer/database_text_commands.h"
#include "transfer/price_list.h"
#include "transfer/price_merge.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 100000;

struct Fixture {
    QTemporaryDir dir;
    QString master, text, list, empty;
    bool ok = false;
    int files = 0;

    Fixture()
    {
        master = GeneratedMaster(kRows);
        if (master.isEmpty())
            return;
        ScriptedUiServices ui;
        AppState st;
        st.Ui = &ui;
        st.AppDir = dir.path() + QStringLiteral("/");
        text = dir.filePath(QStringLiteral("master.txt"));
        if (WriteDatabaseText(st, master, DatabaseKind::Master, QStringLiteral("SELECT * FROM Cards "), text).Rows != kRows)
            return;
        empty = dir.filePath(QStringLiteral("empty.mdb"));
        if (!CreateMasterDB(empty).Done())
            return;
        // Every card of the list, by its base name, at a price of its own.
        QByteArray prices;
        DatabasePtr db = OpenDatabase(master, false, true);
        RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT DISTINCT Name FROM Cards"), RecordsetType::Snapshot,
                                            RecordsetOption::ReadOnly);
        int i = 0;
        for (; !rs->Eof(); rs->MoveNext())
            prices += (CardBaseName(rs->Value(0).toString()) + QStringLiteral("  %1\r\n").arg(0.05 * (1 + i++ % 400), 0, 'f', 2)).toUtf8();
        rs->Close();
        db->Close();
        list = dir.filePath(QStringLiteral("prices.txt"));
        QFile f(list);
        ok = f.open(QIODevice::WriteOnly) && f.write(prices) == prices.size();
    }

    // A fresh copy of a file, to change.
    QString copy(const QString& from)
    {
        const QString target = dir.filePath(QStringLiteral("copy%1.mdb").arg(files++));
        return BackupDatabaseFile(from, target).isEmpty() ? target : QString();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The program's state for one run, with its history (recording on) or
// without it.
struct Run {
    ScriptedUiServices ui;
    AppState st;
    UnattendedQuestions questions;
    explicit Run(bool recorded)
    {
        st.Ui = &ui;
        st.AppDir = fixture().dir.path() + QStringLiteral("/");
        st.Settings.CardValueFactor = 1.0f;
        if (recorded)
            HistoryOf(st);
    }
    int import(const QString& target)
    {
        return ImportTextFile(st, questions, DatabaseKind::Master, fixture().text, target).Rows;
    }
    int merge(const QString& target)
    {
        return MergePriceListFile(st, questions, GenericList, fixture().list, target, QStringLiteral("SELECT * FROM Cards ")).Updated;
    }
};

std::string digest(const QString& path)
{
    DatabasePtr db = OpenDatabase(path, false, true);
    RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT count(*), total(Value), total(length(Name)) FROM Cards"),
                                        RecordsetType::Snapshot, RecordsetOption::ReadOnly);
    const std::string out = rs->Value(0).toString().toStdString() + " rows, " + rs->Value(1).toString().toStdString() +
                            ", " + rs->Value(2).toString().toStdString();
    rs->Close();
    db->Close();
    return out;
}

void removeFile(const QString& path)
{
    for (const char* end : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(end));
}

// A command run with the recording on (ours) and off, in turns.
void timeRecording(benchmark::State& state, const char* key, const QString& source, int (Run::*command)(const QString&))
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    auto once = [&](bool recorded) {
        const QString target = f.copy(source);
        Run r(recorded);
        const int n = (r.*command)(target);
        const std::string d = std::to_string(n) + "; " + digest(target);
        removeFile(target);
        return d;
    };
    if (!SameResult(state, key, [&] { return once(true); }, [&] { return once(false); }))
        return;
    QString target;
    std::unique_ptr<Run> run;
    // (Fifteen rounds: recording costs the import close to the goal, and the
    // ratio of one round to the next varies by a few hundredths.)
    TimeInTurns(
        state, 15, [&](bool recorded) { benchmark::DoNotOptimize((run.get()->*command)(target)); },
        [&](bool) {
            run.reset();
            removeFile(target);
        },
        [&](bool recorded) {
            target = f.copy(source);
            run = std::make_unique<Run>(recorded);
        });
}

void BM_RecordedImport_Pair(benchmark::State& state) { timeRecording(state, "import", fixture().empty, &Run::import); }
void BM_RecordedMerge_Pair(benchmark::State& state) { timeRecording(state, "merge", fixture().master, &Run::merge); }

// The Undo of the import (ours) against the import itself (recorded).
void BM_ImportUndo_Pair(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    QString target;
    std::unique_ptr<Run> run;
    const std::string before = digest(f.empty);
    TimeInTurns(
        state, 3,
        [&](bool undo) {
            if (undo) {
                if (!HistoryOf(run->st).Undo(run->st, target, run->questions).Done())
                    state.SkipWithError("the undo failed");
            } else {
                benchmark::DoNotOptimize(run->import(target));
            }
        },
        [&](bool undo) {
            if (undo && digest(target) != before)
                state.SkipWithError("the undo left rows");
            run.reset();
            removeFile(target);
        },
        [&](bool undo) {
            target = f.copy(f.empty);
            run = std::make_unique<Run>(true);
            if (undo && run->import(target) != kRows)
                state.SkipWithError("the import failed");
        });
}

BENCHMARK(BM_RecordedImport_Pair)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_RecordedMerge_Pair)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ImportUndo_Pair)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, reporter))
        return 1;
    std::printf("\nthe undo history, 100,000 rows (wall, CPU beside it)\n");
    reporter.PrintRatio("import: recorded / not", QStringLiteral("BM_RecordedImport_Ours"),
                        QStringLiteral("BM_RecordedImport_Raw"), 1.1);
    reporter.PrintRatio("price merge: recorded / not", QStringLiteral("BM_RecordedMerge_Ours"),
                        QStringLiteral("BM_RecordedMerge_Raw"), 1.1);
    reporter.PrintRatio("undo of the import / the import", QStringLiteral("BM_ImportUndo_Ours"),
                        QStringLiteral("BM_ImportUndo_Raw"), 1.5);
    benchmark::Shutdown();
    return 0;
}
