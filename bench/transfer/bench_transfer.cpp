// Bringing card lists in, on a generated 100,000-row master list, against
// SQLite and the standard library alone (bench/raw/raw_transfer.h):
//  - a 60-line deck list imported into an existing deck (each line looked
//    up in the master list by index seeks, the deck's Info row written, the
//    deck then loaded into the grid), against the same: the target's kind
//    read, the same look-ups as indexed SELECTs, the same rows and Info row
//    inserted, the deck opened again and its cards counted.
// (The whole-database text import is timed in bench_wholefile, its two
// sides in turns.)
// Both sides run once and their results are compared before a pair is
// timed. Cold runs (the master list just opened, nothing prepared) are
// measured apart from warm ones. Prints the ratios ours / raw at the end.
#include "bench_data.h"
#include "db/master_list.h"
#include "app/app_state.h"
#include "ratio_reporter.h"
#include "card_text_file.h"
#include "db/card_database.h"
#include "db/slot_database.h"
#include "master_generator.h"
#include "platform/dao/database.h"
#include "platform/text/text_codec.h"
#include "platform/ui/scripted_ui_services.h"
#include "raw_transfer.h"
#include "transfer/deck_list_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kRows = 100000;
constexpr int kDeckLines = 60;

struct Fixture {
    QTemporaryDir dir;
    QString appDir;
    QString master;
    QString dec;
    bool ok = false;

    Fixture()
    {
        appDir = dir.path() + QStringLiteral("/");
        master = appDir + QStringLiteral("master.mdb");
        const QString textDir = dir.path() + QStringLiteral("/text");
        QDir().mkpath(textDir);
        QString error;
        if (!GenerateMasterFiles(20261214, kRows, textDir, &error)) {
            std::fprintf(stderr, "generator: %s\n", qPrintable(error));
            return;
        }
        CardTextFile file;
        AppState st;
        st.AppDir = appDir;
        if (!ReadCardTextFile(textDir + QStringLiteral("/master.txt"), &file, &error) ||
            !WriteCardDatabase(file, master, &error)) {
            std::fprintf(stderr, "master list: %s\n", qPrintable(error));
            return;
        }
        // A deck list of 60 lines naming cards spread over the list: some
        // with a two-letter edition code, some by name alone, some plurals.
        QFile mt(textDir + QStringLiteral("/master.txt"));
        mt.open(QIODevice::ReadOnly);
        const QStringList lines = textcodec::Decode(mt.readAll()).split(QLatin1Char('\n'));
        QStringList deck;
        for (int i = 0; i < kDeckLines; ++i) {
            const QStringList f = lines.value(1 + (i * (kRows - 1)) / kDeckLines).split(QLatin1Char('\t'));
            const QString name = f.value(0).trimmed();
            const QString edition = f.value(3).trimmed();
            QString line = QStringLiteral("%1 %2").arg(1 + i % 4).arg(name);
            if (i % 3 == 0 && edition.size() == 2)
                line += QStringLiteral("  ") + edition;
            if (i % 10 == 9)
                line = QStringLiteral("SB: ") + line;
            deck << line;
        }
        dec = appDir + QStringLiteral("deck.dec");
        QFile d(dec);
        d.open(QIODevice::WriteOnly);
        d.write(deck.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        d.close();

        ok = true;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// --- Deck list import ---------------------------------------------------------

struct Ours {
    ScriptedUiServices ui;
    AppState st;
    int n = 0;

    explicit Ours(const Fixture& f)
    {
        st.AppDir = f.appDir;
        st.Ui = &ui;
        (void)st.Slots.Master().Open(st, f.master, NoQuestions());
    }
    QString freshDeck(const Fixture& f)
    {
        const QString p = f.appDir + QStringLiteral("ours%1.mdb").arg(n++);
        CreateDeckDB(p, NoQuestions());
        return p;
    }
    ~Ours() { st.Slots.Master().CloseHandles(); }
};

// The import ran to its end and says so, as the window would tell it.
bool added(const Outcome& end) { return end.Done() && end.Reason.startsWith(QStringLiteral("Import complete")); }

bool sameDeckImport(benchmark::State& state, Fixture& f);

void BM_DeckListImport_Ours_Warm(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    if (!sameDeckImport(state, f))
        return;
    Ours o(f);
    bool allAdded = true;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = o.freshDeck(f);
        state.ResumeTiming();
        allAdded = added(ImportDeckList(o.st, NoQuestions(), f.dec, target)) && allAdded;
    }
    if (!allAdded)
        state.SkipWithError("import failed");
}

void BM_DeckListImport_Ours_Cold(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    if (!sameDeckImport(state, f))
        return;
    AppState made;
    int n = 0;
    bool allAdded = true;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = f.appDir + QStringLiteral("oursc%1.mdb").arg(n++);
        CreateDeckDB(target, NoQuestions());
        state.ResumeTiming();
        // The master list opened inside the timed part, as the raw side opens it.
        Ours o(f);
        allAdded = added(ImportDeckList(o.st, NoQuestions(), f.dec, target)) && allAdded;
    }
    if (!allAdded)
        state.SkipWithError("import failed");
}

// The rows of a deck file as one text: quantities, sideboard copies, names
// and editions in stored order, then its Info row (title and comments).
std::string deckRows(const QString& path)
{
    raw::Db db(Std(path));
    raw::Stmt st(db, "SELECT Qty, Sideboard, Name, Edition FROM Cards ORDER BY rowid");
    std::string out;
    while (st.step())
        out += std::to_string(st.integer(0)) + "/" + std::to_string(st.integer(1)) + " " + std::string(st.text(2)) + " ["
               + std::string(st.text(3)) + "]; ";
    raw::Stmt info(db, "SELECT Title, Comments FROM Info ORDER BY rowid");
    while (info.step())
        out += "Info: " + std::string(info.text(0)) + " [" + std::string(info.text(1)) + "]; ";
    return out;
}

bool sameDeckImport(benchmark::State& state, Fixture& f)
{
    return SameResult(
        state, "decklist",
        [&] {
            Ours o(f);
            const QString target = o.freshDeck(f);
            ImportDeckList(o.st, NoQuestions(), f.dec, target);
            return deckRows(target);
        },
        [&] {
            AppState st;
            const QString target = f.appDir + QStringLiteral("raw-check.mdb");
            CreateDeckDB(target, NoQuestions());
            raw::DeckListImport(Std(f.master)).run(Std(f.dec), Std(target));
            return deckRows(target);
        });
}

void BM_DeckListImport_Raw_Warm(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    if (!sameDeckImport(state, f))
        return;
    raw::DeckListImport raw(Std(f.master));
    AppState st;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = f.appDir + QStringLiteral("raw%1.mdb").arg(n++);
        CreateDeckDB(target, NoQuestions());
        state.ResumeTiming();
        benchmark::DoNotOptimize(raw.run(Std(f.dec), Std(target)));
    }
}

void BM_DeckListImport_Raw_Cold(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    if (!sameDeckImport(state, f))
        return;
    AppState st;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = f.appDir + QStringLiteral("rawc%1.mdb").arg(n++);
        CreateDeckDB(target, NoQuestions());
        state.ResumeTiming();
        raw::DeckListImport raw(Std(f.master));
        benchmark::DoNotOptimize(raw.run(Std(f.dec), Std(target)));
    }
}

BENCHMARK(BM_DeckListImport_Ours_Cold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeckListImport_Raw_Cold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeckListImport_Ours_Warm)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DeckListImport_Raw_Warm)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, reporter))
        return 1;
    std::printf("\nours / raw SQLite (wall, CPU beside it)\n");
    for (const char* run : {"Cold", "Warm"}) {
        const QString ours = QStringLiteral("BM_DeckListImport_Ours_") + QLatin1String(run);
        if (reporter.PrintRatio(run[0] == 'C' ? "60-line deck list, cold" : "60-line deck list, warm", ours,
                                QStringLiteral("BM_DeckListImport_Raw_") + QLatin1String(run), 3))
            reporter.PrintRunGoal("  the same, ours", ours, 100);
    }
    benchmark::Shutdown();
    return 0;
}
