// Bringing card lists in, on a generated 100,000-row master list:
//  - a 60-line deck list imported into a deck (each line looked up in the
//    master list by index seeks), against the same look-ups as raw indexed
//    SELECTs and the same rows inserted with raw SQLite;
//  - a 100,000-row master list text file loaded into a new master file,
//    against the same file read with the same reader and raw prepared INSERTs
//    in one transaction.
// Cold runs (the master list just opened, nothing prepared) are measured
// apart from warm ones. Prints the ratios ours / raw at the end.
#include "bench_data.h"
#include "app/app_state.h"
#include "ratio_reporter.h"
#include "card_text_file.h"
#include "db/card_database.h"
#include "db/slot_database.h"
#include "master_generator.h"
#include "platform/dao/database.h"
#include "platform/text/text_codec.h"
#include "platform/ui/scripted_ui_services.h"
#include "transfer/database_text.h"
#include "transfer/database_text_commands.h"
#include "transfer/deck_list.h"
#include "transfer/deck_list_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kRows = 100000;
constexpr int kDeckLines = 60;

struct Fixture {
    QTemporaryDir dir;
    QString appDir;
    QString master;
    QString dec;
    QString masterText;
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
            !WriteCardDatabase(st, file, master, &error)) {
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

        // The master list as a whole-database text file.
        masterText = appDir + QStringLiteral("master-text.txt");
        st.Ui = nullptr;
        if (WriteDatabaseText(st, master, 3, QStringLiteral("SELECT * FROM Cards "), masterText) != kRows) {
            std::fprintf(stderr, "master text file not written\n");
            return;
        }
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
        st.Slots.DBName[MasterDatabase] = f.master;
        OpenSlotDatabase(st, MasterDatabase);
    }
    QString freshDeck(const Fixture& f)
    {
        const QString p = f.appDir + QStringLiteral("ours%1.mdb").arg(n++);
        CreateDeckDB(st, p);
        return p;
    }
    ~Ours() { CloseSlotHandles(st, MasterDatabase); }
};

void checkAdded(benchmark::State& state, const ScriptedUiServices& ui)
{
    if (ui.Messages.empty() || !ui.Messages.back().Prompt.startsWith(QStringLiteral("Import complete")))
        state.SkipWithError("import failed");
}

void BM_DeckListImport_Ours_Warm(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    Ours o(f);
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = o.freshDeck(f);
        state.ResumeTiming();
        ImportDeckList(o.st, f.dec, target);
    }
    checkAdded(state, o.ui);
}

void BM_DeckListImport_Ours_Cold(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    AppState made;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = f.appDir + QStringLiteral("oursc%1.mdb").arg(n++);
        CreateDeckDB(made, target);
        state.ResumeTiming();
        // The master list opened inside the timed part, as the raw side opens it.
        Ours o(f);
        ImportDeckList(o.st, f.dec, target);
        state.PauseTiming();
        checkAdded(state, o.ui);
        state.ResumeTiming();
    }
}

// The same look-ups as indexed SELECTs and the same inserts, raw.
struct Raw {
    sqlite3* master = nullptr;
    sqlite3_stmt* eq = nullptr;
    sqlite3_stmt* ge2 = nullptr;
    sqlite3_stmt* ge1 = nullptr;

    explicit Raw(const Fixture& f)
    {
        sqlite3_open_v2(f.master.toUtf8().constData(), &master, SQLITE_OPEN_READONLY, nullptr);
        const char* cols = "SELECT Name, Color, Cost, Type, [P/T], Rarity, Edition, Value, Text, Misc, Tourney, Mana "
                           "FROM Cards ";
        sqlite3_prepare_v2(master, (QByteArray(cols) + "WHERE Name = ?1 AND Edition = ?2").constData(), -1, &eq,
                           nullptr);
        sqlite3_prepare_v2(master,
                           (QByteArray(cols) + "WHERE Name >= ?1 AND NOT (Name = ?1 AND Edition < ?2) "
                                               "ORDER BY Name, Edition LIMIT 1")
                               .constData(),
                           -1, &ge2, nullptr);
        sqlite3_prepare_v2(master, (QByteArray(cols) + "WHERE Name >= ?1 ORDER BY Name, Edition LIMIT 1").constData(),
                           -1, &ge1, nullptr);
    }
    ~Raw()
    {
        sqlite3_finalize(eq);
        sqlite3_finalize(ge2);
        sqlite3_finalize(ge1);
        sqlite3_close(master);
    }

    static bool step(sqlite3_stmt* s, const QByteArray& name, const QByteArray& code)
    {
        sqlite3_reset(s);
        sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_bind_parameter_count(s) > 1)
            sqlite3_bind_text(s, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        return sqlite3_step(s) == SQLITE_ROW;
    }

    int import(const QString& decPath, const QString& target)
    {
        QFile d(decPath);
        d.open(QIODevice::ReadOnly);
        DeckListReader reader(d.readAll());
        sqlite3* deck = nullptr;
        sqlite3_open(target.toUtf8().constData(), &deck);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(deck,
                           "INSERT INTO Cards (Qty, Name, Color, Cost, Type, [P/T], Sideboard, Rarity, Edition, "
                           "Value, Text, Misc, Tourney, Mana, LangName, Lang, PrintFormat) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'EN','NF')",
                           -1, &ins, nullptr);
        sqlite3_exec(deck, "BEGIN", nullptr, nullptr, nullptr);
        int added = 0;
        while (!reader.AtEnd()) {
            const DeckListLine l = reader.Next();
            if (l.LineKind != DeckListLine::Kind::Card)
                continue;
            const QByteArray name = l.CardName.toUtf8();
            const QByteArray code = l.EditionCode.toUtf8();
            sqlite3_stmt* hit = nullptr;
            if (!code.isEmpty()) {
                if (step(eq, name, code))
                    hit = eq;
                else if (step(ge2, name, code))
                    hit = ge2;
            } else if (step(ge1, name, QByteArray())) {
                hit = ge1;
            }
            if (!hit)
                continue;
            sqlite3_reset(ins);
            sqlite3_bind_int(ins, 1, l.Quantity);
            sqlite3_bind_value(ins, 2, sqlite3_column_value(hit, 0));
            for (int c = 1; c <= 4; ++c)
                sqlite3_bind_value(ins, c + 2, sqlite3_column_value(hit, c));
            if (l.Sideboard)
                sqlite3_bind_int(ins, 7, l.Quantity);
            else
                sqlite3_bind_null(ins, 7);
            for (int c = 5; c <= 11; ++c)
                sqlite3_bind_value(ins, c + 3, sqlite3_column_value(hit, c));
            sqlite3_bind_value(ins, 15, sqlite3_column_value(hit, 0));
            if (sqlite3_step(ins) == SQLITE_DONE)
                ++added;
        }
        sqlite3_exec(deck, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(ins);
        sqlite3_close(deck);
        return added;
    }
};

void BM_DeckListImport_Raw_Warm(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    Raw raw(f);
    AppState st;
    int n = 0;
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = f.appDir + QStringLiteral("raw%1.mdb").arg(n++);
        CreateDeckDB(st, target);
        state.ResumeTiming();
        added = raw.import(f.dec, target);
    }
    state.counters["rows"] = added;
}

void BM_DeckListImport_Raw_Cold(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    AppState st;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = f.appDir + QStringLiteral("rawc%1.mdb").arg(n++);
        CreateDeckDB(st, target);
        state.ResumeTiming();
        Raw raw(f);
        benchmark::DoNotOptimize(raw.import(f.dec, target));
    }
}

// --- Master list text file ------------------------------------------------------

void BM_MasterTextImport_Ours(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    ScriptedUiServices ui;
    AppState st;
    st.AppDir = f.appDir;
    st.Ui = &ui;
    int n = 0;
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = f.appDir + QStringLiteral("mo%1.mdb").arg(n++);
        CreateMasterDB(st, target);
        state.ResumeTiming();
        added = ImportTextFile(st, 3, f.masterText, target);
    }
    if (added != kRows)
        state.SkipWithError("rows missing");
    state.counters["rows"] = added;
}

void BM_MasterTextImport_Raw(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    AppState st;
    int n = 0;
    int added = 0;
    const QByteArray sql = RawTextInsertSql(3);
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = f.appDir + QStringLiteral("mr%1.mdb").arg(n++);
        CreateMasterDB(st, target);
        state.ResumeTiming();
        QFile in(f.masterText);
        in.open(QIODevice::ReadOnly);
        DatabaseTextReader reader(textcodec::Decode(in.readAll()));
        reader.ReadHeader();
        sqlite3* db = nullptr;
        sqlite3_open(target.toUtf8().constData(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        added = RawInsertTextRecords(db, sql, reader, 3);
        sqlite3_close(db);
    }
    if (added != kRows)
        state.SkipWithError("rows missing");
    state.counters["rows"] = added;
}

BENCHMARK(BM_DeckListImport_Ours_Cold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeckListImport_Raw_Cold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeckListImport_Ours_Warm)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DeckListImport_Raw_Warm)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MasterTextImport_Ours)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MasterTextImport_Raw)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, reporter))
        return 1;
    std::printf("\nours / raw SQLite (CPU and wall)\n");
    for (const char* run : {"Cold", "Warm"}) {
        const QString ours = QStringLiteral("BM_DeckListImport_Ours_") + QLatin1String(run);
        if (reporter.PrintRatio(run[0] == 'C' ? "60-line deck list, cold" : "60-line deck list, warm", ours,
                                QStringLiteral("BM_DeckListImport_Raw_") + QLatin1String(run), 3))
            RatioReporter::PrintTimeGoal("  the same, ours", reporter.wall.value(ours), 100);
    }
    reporter.PrintRatio("100,000-row master text file", QStringLiteral("BM_MasterTextImport_Ours"),
                        QStringLiteral("BM_MasterTextImport_Raw"), 2);
    benchmark::Shutdown();
    return 0;
}
