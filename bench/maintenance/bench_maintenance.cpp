// The rulings import on a generated 100,000-row master list: a rulings text
// file of 13,000 entries (about 2% of them naming cards the list lacks) made
// into a new "Rulings.Dat" by Tools > Import Rulings, against the same work
// done with SQLite and the standard library alone (bench/raw/raw_transfer.h:
// the text's entries read, one indexed look-up per entry in the master list,
// the rows inserted in one transaction into a new file that then takes the
// old one's place). Both sides run once and their files are compared before
// they are timed. Cold runs (the master list just opened)
// are measured apart from warm ones. Goal: under 2 s for the whole command.
#include "app/app_state.h"
#include "db/master_list.h"
#include "bench_data.h"
#include "ratio_reporter.h"
#include "db/card_database.h"
#include "db/card_vocabulary.h"
#include "db/reference_databases.h"
#include "db/slot_database.h"
#include "maintenance/rulings_import.h"
#include "app/command_questions.h"
#include "platform/ui/scripted_ui_services.h"
#include "raw_transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <sqlite3.h>

namespace {

constexpr int kEntries = 13000;

struct Fixture {
    QTemporaryDir dir;
    QString appDir;
    QString master;
    QString rulingsText;
    QByteArray text;
    bool ok = false;

    Fixture()
    {
        appDir = dir.path() + QStringLiteral("/");
        QDir().mkpath(appDir + QStringLiteral("data"));
        master = GeneratedMaster(100000);
        if (master.isEmpty())
            return;
        // Names of the list that are their own base names, spread over it.
        QStringList names;
        sqlite3* db = nullptr;
        sqlite3_open_v2(master.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT DISTINCT Name FROM Cards ORDER BY Name", -1, &st, nullptr);
        QSet<QString> seen;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString n = CardBaseName(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
            if (!seen.contains(n.toCaseFolded()) && n.size() <= 40) {
                seen.insert(n.toCaseFolded());
                names << n;
            }
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        if (names.size() < kEntries) {
            std::fprintf(stderr, "master list has only %d names\n", int(names.size()));
            return;
        }
        QByteArray out = "Card rulings, generated for the benchmark\r\n==============\r\n";
        for (int i = 0; i < kEntries; ++i) {
            const QString name = i % 50 == 49 ? QStringLiteral("Not A Card %1").arg(i)
                                              : names[qsizetype(i) * (names.size() / kEntries)];
            out += name.toUtf8() + ":\r\n";
            out += "  The first ruling of this card, about when its ability triggers.\r\n";
            out += "    It goes on over a second line of the file.\r\n";
            out += "  A second ruling, about what happens when it leaves play.\r\n\r\n";
        }
        text = out;
        rulingsText = appDir + QStringLiteral("rulings.txt");
        QFile f(rulingsText);
        ok = f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The user's answers to Update Rulings: the rulings text as the file chosen.
class RulingsTextChosen final : public CommandQuestions {
public:
    explicit RulingsTextChosen(QString path) : path_(std::move(path)) {}
    int Ask(const QString&, int style) override { return ButtonsOfStyle(style).Default; }
    FileChoice ChooseFile(const FileDialogRequest&, bool) override { return {path_, Outcome::Finished()}; }
    std::optional<PrinterDialogAnswer> ChoosePrinter(const PrinterDialogRequest&) override { return std::nullopt; }

private:
    QString path_;
};

struct Ours {
    ScriptedUiServices ui;
    AppState st;
    explicit Ours(const Fixture& f)
    {
        st.AppDir = f.appDir;
        st.Ui = &ui;
        (void)st.Slots.Master().Open(st, f.master, NoQuestions());
    }
    ~Ours()
    {
        CloseRulingsDB(st);
        st.Slots.Master().CloseHandles();
    }
    void run(const Fixture& f, benchmark::State& state)
    {
        RulingsTextChosen chosen(f.rulingsText);
        if (!UpdateRulings(st, chosen).Reason.startsWith(QStringLiteral("Update complete")))
            state.SkipWithError("import failed");
    }
};

bool sameRulings(benchmark::State& state, Fixture& f);

void BM_UpdateRulings_Ours_Warm(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    if (!sameRulings(state, f))
        return;
    Ours o(f);
    for (auto _ : state)
        o.run(f, state);
}

void BM_UpdateRulings_Ours_Cold(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    if (!sameRulings(state, f))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        auto o = std::make_unique<Ours>(f); // the master list just opened
        state.ResumeTiming();
        o->run(f, state);
        state.PauseTiming();
        o.reset();
        state.ResumeTiming();
    }
}

QString rawTarget(const Fixture& f)
{
    return f.appDir + QStringLiteral("data/raw-Rulings.Dat");
}

// An empty rulings file's schema, as the program makes it.
const std::vector<std::string>& rulingsSchema(const Fixture& f)
{
    static const std::vector<std::string> schema = [&] {
        AppState st;
        ScriptedUiServices ui;
        st.Ui = &ui;
        const QString path = f.appDir + QStringLiteral("empty-rulings.dat");
        CreateRulingsDB(path);
        std::vector<std::string> s = raw::schemaOf(Std(path));
        QFile::remove(path);
        return s;
    }();
    return schema;
}

std::int64_t rawRun(const Fixture& f, raw::RulingsImport& r)
{
    return r.run(Std(f.rulingsText), Std(f.appDir + QStringLiteral("data/raw-Rulings.tmp")), Std(rawTarget(f)), rulingsSchema(f));
}

std::string rulingsDigest(const QString& path)
{
    raw::Db db(Std(path));
    raw::Stmt st(db, "SELECT count(*), total(length(Name)), total(length(Rulings)) FROM Rulings");
    st.step();
    return std::to_string(st.integer(0)) + " rows, " + std::string(st.text(1)) + " + " + std::string(st.text(2)) + " characters";
}

bool sameRulings(benchmark::State& state, Fixture& f)
{
    return SameResult(
        state, "rulings",
        [&] {
            {
                Ours o(f);
                o.run(f, state);
            }  // the program lets its files go
            return rulingsDigest(f.appDir + QStringLiteral("data/Rulings.Dat"));
        },
        [&] {
            raw::RulingsImport r(Std(f.master));
            rawRun(f, r);
            return rulingsDigest(rawTarget(f));
        });
}

void BM_UpdateRulings_Raw_Warm(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    if (!sameRulings(state, f))
        return;
    raw::RulingsImport r(Std(f.master));
    for (auto _ : state)
        benchmark::DoNotOptimize(rawRun(f, r));
}

void BM_UpdateRulings_Raw_Cold(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    if (!sameRulings(state, f))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        auto r = std::make_unique<raw::RulingsImport>(Std(f.master));
        state.ResumeTiming();
        benchmark::DoNotOptimize(rawRun(f, *r));
        state.PauseTiming();
        r.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_UpdateRulings_Ours_Cold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpdateRulings_Raw_Cold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpdateRulings_Ours_Warm)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_UpdateRulings_Raw_Warm)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, reporter))
        return 1;
    std::printf("\nours / raw SQLite, Update Rulings of %d entries (wall, CPU beside it)\n", kEntries);
    for (const char* run : {"Cold", "Warm"}) {
        const QString ours = QStringLiteral("BM_UpdateRulings_Ours_") + QLatin1String(run);
        if (reporter.PrintRatio(run, ours, QStringLiteral("BM_UpdateRulings_Raw_") + QLatin1String(run), 0))
            reporter.PrintRunGoal("  the same, ours", ours, 2000);
    }
    benchmark::Shutdown();
    return 0;
}
