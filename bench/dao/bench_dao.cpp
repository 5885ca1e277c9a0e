// The database layer against raw SQLite doing the same work, on a generated
// 100,000-row card list. Each pair prints the ratio ours / raw at the end.
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr int kRows = 100000;
constexpr int kLookups = 10000;

// Deterministic generator (a linear congruential sequence).
struct Lcg {
    quint64 s = 12345;
    quint32 next()
    {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(s >> 33);
    }
};

const char* kFirst[] = {"Serra", "Shivan", "Giant", "Lord", "Wall", "Ancestral", "Black", "Dark", "Fire",
                        "Storm", "Mox", "Time", "Lightning", "Counter", "Royal", "Sengir", "Hypnotic", "Prodigal",
                        "Juzam", "Mishra", "Ice", "Frost", "Savannah", "Scrubland", "Bayou", "Tundra", "Volcanic",
                        "Plateau", "Taiga", "Badlands", "Elvish", "Llanowar", "Birds", "Sol", "Crypt", "Library",
                        "Balance", "Wrath", "Armageddon", "Demonic"};
const char* kSecond[] = {"Angel", "Dragon", "Growth", "of Atlantis", "of Stone", "Recall", "Lotus", "Ritual",
                         "Ball", "Crow", "Vampire", "Specter", "Sorcerer", "Djinn", "Factory", "Bolt", "Spell",
                         "Elemental", "Knight", "Wurm", "Archers", "Elves", "Paradise", "Ring", "Tome", "Tutor"};

QString cardName(int i)
{
    Lcg g;
    g.s = quint64(i) * 7919 + 17;
    g.next();
    const QString a = QString::fromLatin1(kFirst[g.next() % (sizeof kFirst / sizeof *kFirst)]);
    const QString b = QString::fromLatin1(kSecond[g.next() % (sizeof kSecond / sizeof *kSecond)]);
    return QStringLiteral("%1 %2 %3").arg(a, b).arg(i / 8);
}

QString edition(int i)
{
    static const char* eds[] = {"LEA", "LEB", "2ED", "ARN", "ATQ", "3ED", "LEG", "DRK"};
    return QString::fromLatin1(eds[i % 8]);
}

TableDef cardsDef()
{
    TableDef t(QStringLiteral("Cards"));
    t.Append(FieldDef::Text("Name", 40, false))
        .Append(FieldDef::Text("Color", 3))
        .Append(FieldDef::Text("Rarity", 2))
        .Append(FieldDef::Text("Edition", 10))
        .Append(FieldDef::Text("P/T", 8))
        .Append(FieldDef::Currency("Value"))
        .Append(FieldDef::Text("Type", 50))
        .Append(FieldDef::Text("Cost", 8))
        .Append(FieldDef::Text("Artist", 30))
        .Append(FieldDef::Memo("Text"))
        .Append(FieldDef::Memo("Flavor"))
        .Append(FieldDef::Text("Tourney", 25))
        .Append(FieldDef::Text("Misc", 40))
        .Append(FieldDef::Text("Picture", 60))
        .Append(FieldDef::Integer("Mana"))
        .Append(FieldDef::Integer("Seq"))
        .Append(FieldDef::Text("PrintFormat", 8, false));
    t.Append(IndexDef{QStringLiteral("PrimaryKey"), QStringLiteral("Name;Edition"), true, false});
    return t;
}

const char* kInsert =
    "INSERT INTO Cards (Name, Color, Rarity, Edition, [P/T], Value, Type, Cost, Artist, Text, Mana, Seq, PrintFormat) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";

struct RowValues {
    QString name, color, rarity, edition, pt, type, cost, artist, text, pf;
    double value;
    int mana, seq;
};

RowValues rowValues(int i)
{
    static const char* colors[] = {"W", "U", "B", "R", "G", "Gld", "Art", "Lnd"};
    static const char* rarities[] = {"C", "U", "R", "C1", "U2"};
    return RowValues{cardName(i), QString::fromLatin1(colors[i % 8]), QString::fromLatin1(rarities[i % 5]), edition(i),
                     QStringLiteral("%1/%2").arg(i % 7).arg(i % 5), QStringLiteral("Creature - Test %1").arg(i % 30),
                     QStringLiteral("%1W").arg(i % 6), QStringLiteral("Artist %1").arg(i % 200),
                     QStringLiteral("Rules text of card number %1, which does something.").arg(i),
                     QStringLiteral("NF"), (i % 1000) / 100.0, i % 8, i % 300};
}

void bindText(sqlite3_stmt* st, int n, const QString& s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_bind_text(st, n, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void bindRow(sqlite3_stmt* st, const RowValues& r)
{
    bindText(st, 1, r.name);
    bindText(st, 2, r.color);
    bindText(st, 3, r.rarity);
    bindText(st, 4, r.edition);
    bindText(st, 5, r.pt);
    sqlite3_bind_double(st, 6, r.value);
    bindText(st, 7, r.type);
    bindText(st, 8, r.cost);
    bindText(st, 9, r.artist);
    bindText(st, 10, r.text);
    sqlite3_bind_int(st, 11, r.mana);
    sqlite3_bind_int(st, 12, r.seq);
    bindText(st, 13, r.pf);
}

QTemporaryDir& tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A fresh database with an empty Cards table.
QString emptyMaster(const QString& name)
{
    const QString path = tempDir().filePath(name);
    QFile::remove(path);
    auto db = CreateDatabase(path);
    db->AppendTableDef(cardsDef());
    db->Close();
    return path;
}

// The shared 100,000-row master list, built once.
const QString& masterPath()
{
    static QString path = [] {
        const QString p = emptyMaster(QStringLiteral("master.mdb"));
        sqlite3* db = nullptr;
        sqlite3_open(p.toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
        for (int i = 0; i < kRows; ++i) {
            bindRow(st, rowValues(i));
            if (sqlite3_step(st) != SQLITE_DONE)
                std::fprintf(stderr, "insert failed: %s\n", sqlite3_errmsg(db));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return p;
    }();
    return path;
}

std::vector<std::pair<QString, QString>> lookupKeys()
{
    std::vector<std::pair<QString, QString>> keys;
    Lcg g;
    for (int i = 0; i < kLookups; ++i) {
        const int r = int(g.next() % kRows);
        keys.emplace_back(cardName(r).toUpper(), edition(r).toLower());  // keys in another case
    }
    return keys;
}

sqlite3* rawOpen()
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(masterPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    return db;
}

// --- Seek "=" by (Name, Edition) ----------------------------------------------

void BM_Seek_Ours(benchmark::State& state)
{
    auto db = OpenDatabase(masterPath());
    auto rs = db->OpenRecordset("Cards", RecordsetType::Table, RecordsetOption::ReadOnly);
    rs->SetIndex("PrimaryKey");
    const auto keys = lookupKeys();
    for (auto _ : state) {
        qint64 sum = 0;
        for (const auto& [name, ed] : keys) {
            rs->Seek("=", name, ed);
            if (!rs->NoMatch())
                sum += rs->Value(15).toInt();
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_Seek_Raw(benchmark::State& state)
{
    sqlite3* db = rawOpen();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM Cards WHERE Name = ?1 AND Edition = ?2 ORDER BY Name, Edition, rowid LIMIT 1", -1, &st, nullptr);
    const auto keys = lookupKeys();
    for (auto _ : state) {
        qint64 sum = 0;
        for (const auto& [name, ed] : keys) {
            bindText(st, 1, name);
            bindText(st, 2, ed);
            if (sqlite3_step(st) == SQLITE_ROW)
                sum += sqlite3_column_int(st, 15);
            sqlite3_reset(st);
        }
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// --- Opening a sorted dynaset and reading its first 50 rows ---------------------

long rssKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_DynasetOpen_Ours(benchmark::State& state)
{
    auto db = OpenDatabase(masterPath());
    double memoryMb = 0;
    for (auto _ : state) {
        const long before = rssKb();
        auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY [Name]", RecordsetType::Dynaset);
        for (int i = 0; i < 50 && !rs->Eof(); ++i) {
            for (int f = 0; f < rs->FieldCount(); ++f)
                benchmark::DoNotOptimize(rs->Value(f));
            rs->MoveNext();
        }
        memoryMb = std::max(memoryMb, (rssKb() - before) / 1024.0);
        benchmark::DoNotOptimize(rs->RecordCount());
    }
    // The keyset above is read only as far as the rows visited; a grid reads
    // the rest while idle, so the memory goal is measured on a set read to its end.
    {
        const long before = rssKb();
        auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY [Name]", RecordsetType::Dynaset);
        rs->MoveLast();
        memoryMb = std::max(memoryMb, (rssKb() - before) / 1024.0);
    }
    state.counters["open_dynaset_MB"] = memoryMb;
}

void BM_DynasetOpen_Raw(benchmark::State& state)
{
    sqlite3* db = rawOpen();
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT rowid FROM Cards ORDER BY Name", -1, &st, nullptr);
        qint64 n = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            n += sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(n);
    }
    sqlite3_close(db);
}

// --- Opening a small dynaset (one card by name) and reading its row --------------

void BM_SmallDynaset_Ours(benchmark::State& state)
{
    auto db = OpenDatabase(masterPath());
    const auto keys = lookupKeys();
    size_t i = 0;
    for (auto _ : state) {
        auto rs = db->OpenRecordset("SELECT * FROM Cards WHERE [Name] = ? ORDER BY [Name]", RecordsetType::Dynaset, 0,
                                    {keys[i++ % keys.size()].first});
        if (!rs->Eof())
            benchmark::DoNotOptimize(rs->Value(15));
    }
}

void BM_SmallDynaset_Raw(benchmark::State& state)
{
    sqlite3* db = rawOpen();
    const auto keys = lookupKeys();
    size_t i = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT rowid FROM Cards WHERE Name = ?1 ORDER BY Name", -1, &st, nullptr);
        bindText(st, 1, keys[i++ % keys.size()].first);
        std::vector<qint64> ids;
        while (sqlite3_step(st) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, "SELECT * FROM Cards WHERE rowid = ?1", -1, &st, nullptr);
        if (!ids.empty()) {
            sqlite3_bind_int64(st, 1, ids.front());
            if (sqlite3_step(st) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_int(st, 15));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

// --- FindFirst on a prefix ------------------------------------------------------

void BM_FindPrefix_Ours(benchmark::State& state)
{
    auto db = OpenDatabase(masterPath());
    auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY [Name]", RecordsetType::Dynaset);
    rs->FindFirst("[Name] Like \"Ser*\"");  // the first find builds the position map
    for (auto _ : state) {
        rs->FindFirst("[Name] Like \"Ser*\"");
        benchmark::DoNotOptimize(rs->GetBookmark());
    }
}

void BM_FindPrefix_Raw(benchmark::State& state)
{
    sqlite3* db = rawOpen();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM Cards WHERE Name >= 'Ser' AND Name < 'Ses' ORDER BY Name LIMIT 1", -1, &st, nullptr);
    for (auto _ : state) {
        qint64 rowid = 0;
        if (sqlite3_step(st) == SQLITE_ROW)
            rowid = sqlite3_column_int64(st, 0);
        sqlite3_reset(st);
        benchmark::DoNotOptimize(rowid);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// --- SELECT Count(*) ------------------------------------------------------------

void BM_Count_Ours(benchmark::State& state)
{
    auto db = OpenDatabase(masterPath());
    for (auto _ : state) {
        auto rs = db->OpenRecordset("SELECT Count(*) AS [CardCount] FROM Cards ");
        rs->MoveLast();
        benchmark::DoNotOptimize(rs->Value("CardCount").toInt());
    }
}

void BM_Count_Raw(benchmark::State& state)
{
    sqlite3* db = rawOpen();
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT Count(*) AS CardCount FROM Cards", -1, &st, nullptr);
        int n = 0;
        if (sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(n);
    }
    sqlite3_close(db);
}

// --- 100,000 rows added in one transaction ----------------------------------------

std::vector<RowValues>& allRows()
{
    static std::vector<RowValues> rows = [] {
        std::vector<RowValues> r;
        r.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            r.push_back(rowValues(i));
        return r;
    }();
    return rows;
}

void BM_AddNew_Ours(benchmark::State& state)
{
    const auto& rows = allRows();
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = emptyMaster(QStringLiteral("add_ours.mdb"));
        auto db = OpenDatabase(path);
        state.ResumeTiming();
        auto rs = db->OpenRecordset("Cards", RecordsetType::Table);
        db->BeginTrans();
        for (const RowValues& r : rows) {
            rs->AddNew();
            rs->SetValue(0, r.name);
            rs->SetValue(1, r.color);
            rs->SetValue(2, r.rarity);
            rs->SetValue(3, r.edition);
            rs->SetValue(4, r.pt);
            rs->SetValue(5, r.value);
            rs->SetValue(6, r.type);
            rs->SetValue(7, r.cost);
            rs->SetValue(8, r.artist);
            rs->SetValue(9, r.text);
            rs->SetValue(14, r.mana);
            rs->SetValue(15, r.seq);
            rs->SetValue(16, r.pf);
            rs->Update();
        }
        db->CommitTrans();
        state.PauseTiming();
        rs.reset();
        db->Close();
        state.ResumeTiming();
    }
}

void BM_AddNew_Raw(benchmark::State& state)
{
    const auto& rows = allRows();
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = emptyMaster(QStringLiteral("add_raw.mdb"));
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
        for (const RowValues& r : rows) {
            bindRow(st, r);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_Seek_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Seek_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DynasetOpen_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DynasetOpen_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallDynaset_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallDynaset_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindPrefix_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindPrefix_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Count_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Count_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddNew_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddNew_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps each run's time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            times[QString::fromStdString(r.benchmark_name())] = r.GetAdjustedRealTime();
            for (const auto& [name, c] : r.counters)
                counters[QString::fromStdString(name)] = c.value;
        }
    }
    QMap<QString, double> times;
    QMap<QString, double> counters;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    masterPath();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct Pair { const char* what; const char* ours; const char* raw; double goal; };
    const Pair pairs[] = {
        {"Seek = (10,000 look-ups)", "BM_Seek_Ours", "BM_Seek_Raw", 1.5},
        {"dynaset open + 50 rows", "BM_DynasetOpen_Ours", "BM_DynasetOpen_Raw", 2.0},
        {"small dynaset open + 1 row", "BM_SmallDynaset_Ours", "BM_SmallDynaset_Raw", 0},
        {"FindFirst Like \"Ser*\"", "BM_FindPrefix_Ours", "BM_FindPrefix_Raw", 1.5},
        {"SELECT Count(*)", "BM_Count_Ours", "BM_Count_Raw", 1.5},
        {"AddNew/Update x 100,000", "BM_AddNew_Ours", "BM_AddNew_Raw", 2.0},
    };
    std::printf("\nours / raw SQLite\n");
    for (const Pair& p : pairs) {
        const double o = reporter.times.value(QString::fromLatin1(p.ours) + "/iterations:3", reporter.times.value(p.ours));
        const double r = reporter.times.value(QString::fromLatin1(p.raw) + "/iterations:3", reporter.times.value(p.raw));
        if (o <= 0 || r <= 0)
            continue;
        const double ratio = o / r;
        if (p.goal <= 0)
            std::printf("  %-28s ratio %6.2f\n", p.what, ratio);
        else
            std::printf("  %-28s ratio %6.2f  (goal <= %.1f)%s\n", p.what, ratio, p.goal, ratio <= p.goal ? "" : "  OVER GOAL");
    }
    std::printf("  memory of an open 100,000-row dynaset read to its end: %.1f MB (goal < 30 MB)\n",
                reporter.counters.value(QStringLiteral("open_dynaset_MB")));
    benchmark::Shutdown();
    return 0;
}
