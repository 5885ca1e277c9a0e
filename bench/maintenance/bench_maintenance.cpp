// The rulings import on a generated 100,000-row master list: a rulings text
// file of 13,000 entries (about 2% of them naming cards the list lacks) made
// into a new "Rulings.Dat" by Tools > Import Rulings, against the same work
// done with raw SQLite: the same reader, one indexed look-up per entry in
// the master list, the rows inserted in one transaction into a new file that
// then takes the old one's place. Cold runs (the master list just opened)
// are measured apart from warm ones. Goal: under 2 s for the whole command.
#include "app/app_state.h"
#include "bench_data.h"
#include "ratio_reporter.h"
#include "db/card_database.h"
#include "db/card_vocabulary.h"
#include "db/reference_databases.h"
#include "db/slot_database.h"
#include "maintenance/rulings_import.h"
#include "platform/ui/scripted_ui_services.h"
#include "transfer/rulings_text.h"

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

struct Ours {
    ScriptedUiServices ui;
    AppState st;
    explicit Ours(const Fixture& f)
    {
        st.AppDir = f.appDir;
        st.Ui = &ui;
        st.Slots.DBName[MasterDatabase] = f.master;
        OpenSlotDatabase(st, MasterDatabase);
    }
    ~Ours()
    {
        CloseRulingsDB(st);
        CloseSlotHandles(st, MasterDatabase);
    }
    void run(const Fixture& f, benchmark::State& state)
    {
        ui.Messages.clear();
        ui.OpenFileAnswers.push_back(f.rulingsText);
        UpdateRulings(st);
        if (ui.Messages.empty() || !ui.Messages.back().Prompt.startsWith(QStringLiteral("Update complete")))
            state.SkipWithError("import failed");
    }
};

void BM_UpdateRulings_Ours_Warm(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    Ours o(f);
    for (auto _ : state)
        o.run(f, state);
}

void BM_UpdateRulings_Ours_Cold(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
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

// The same work with raw SQLite.
void rawImport(const Fixture& f, sqlite3* master, sqlite3_stmt* seek)
{
    const QString target = f.appDir + QStringLiteral("data/raw-Rulings.Dat");
    const QString temp = f.appDir + QStringLiteral("data/raw-Rulings.tmp");
    QFile file(f.rulingsText);
    file.open(QIODevice::ReadOnly);
    const QByteArray text = file.readAll();
    sqlite3* out = nullptr;
    sqlite3_open_v2(temp.toUtf8().constData(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(out,
                 "CREATE TABLE Rulings (Name TEXT(40) COLLATE NOCASE NOT NULL CHECK (length(Name) > 0), "
                 "Rulings MEMO COLLATE NOCASE NOT NULL CHECK (length(Rulings) > 0)); "
                 "CREATE UNIQUE INDEX PrimaryKey ON Rulings (Name)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(out, "INSERT INTO Rulings (Name, Rulings) VALUES (?1, ?2)", -1, &insert, nullptr);
    sqlite3_exec(out, "BEGIN", nullptr, nullptr, nullptr);
    RulingsTextReader reader(text);
    QString name;
    while (reader.NextEntry(&name)) {
        const QString fixed = FixRulingsName(name);
        const QByteArray key = fixed.toUtf8();
        sqlite3_reset(seek);
        sqlite3_bind_text(seek, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        bool found = false;
        if (sqlite3_step(seek) == SQLITE_ROW)
            found = CardBaseName(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(seek, 0))))
                        .compare(fixed, Qt::CaseInsensitive) == 0;
        if (!found)
            continue;
        const QByteArray body = reader.ReadBody().toUtf8();
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
    }
    sqlite3_exec(out, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_close(out);
    QFile::remove(target);
    QFile::rename(temp, target);
    (void)master;
}

struct Raw {
    sqlite3* master = nullptr;
    sqlite3_stmt* seek = nullptr;
    explicit Raw(const Fixture& f)
    {
        sqlite3_open_v2(f.master.toUtf8().constData(), &master, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(master, "SELECT Name FROM Cards WHERE Name >= ?1 ORDER BY Name, Edition LIMIT 1", -1, &seek,
                           nullptr);
    }
    ~Raw()
    {
        sqlite3_finalize(seek);
        sqlite3_close(master);
    }
};

void BM_UpdateRulings_Raw_Warm(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    Raw r(f);
    for (auto _ : state)
        rawImport(f, r.master, r.seek);
}

void BM_UpdateRulings_Raw_Cold(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    for (auto _ : state) {
        state.PauseTiming();
        auto r = std::make_unique<Raw>(f);
        state.ResumeTiming();
        rawImport(f, r->master, r->seek);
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
    std::printf("\nours / raw SQLite, Update Rulings of %d entries (CPU and wall)\n", kEntries);
    for (const char* run : {"Cold", "Warm"}) {
        const QString ours = QStringLiteral("BM_UpdateRulings_Ours_") + QLatin1String(run);
        if (reporter.PrintRatio(run, ours, QStringLiteral("BM_UpdateRulings_Raw_") + QLatin1String(run), 0))
            RatioReporter::PrintTimeGoal("  the same, ours", reporter.wall.value(ours), 2000);
    }
    benchmark::Shutdown();
    return 0;
}
