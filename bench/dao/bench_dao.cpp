// The database layer against raw SQLite doing the same work, on generated
// master lists of 100,000 and 1,000,000 rows (kept in the build folder),
// in the master grid's own sort order. Each pair prints the ratio ours / raw
// at the end. The raw side prepares each statement once, as ours keeps its
// statements; first-use (cold) costs are measured apart from warm ones.
#include "app/column_layout.h"
#include "bench_data.h"
#include "ratio_reporter.h"
#include "db/database_kind.h"
#include "platform/dao/database.h"
#include "platform/dao/jet_sql.h"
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

namespace {

constexpr int kLookups = 10000;
constexpr int kAddRows = 100000;

// Deterministic generator (a linear congruential sequence).
struct Lcg {
    quint64 s = 12345;
    quint32 next()
    {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(s >> 33);
    }
};

const QString& masterFor(int rows)
{
    static QMap<int, QString> paths;
    auto it = paths.find(rows);
    if (it == paths.end())
        it = paths.insert(rows, GeneratedMaster(rows));
    return *it;
}

// The master grid's built-in order, as the grid asks for it.
const QString& gridOrder()
{
    static const QString order = BuiltInSortOrder(Master);
    return order;
}

// The same order as a set runs it: cut after the terms that name the unique
// (Name, Edition), as nothing after them can change the order.
const QString& cutGridOrder()
{
    static const QString order = [] {
        QStringList kept;
        bool name = false, edition = false;
        for (const QString& term : BuiltInSortOrder(Master).split(QLatin1Char(','))) {
            kept << term.trimmed();
            const QString bare = QString(term).remove(QLatin1Char('[')).remove(QLatin1Char(']')).trimmed().section(QLatin1Char(' '), 0, 0);
            name = name || bare.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0;
            edition = edition || bare.compare(QLatin1String("Edition"), Qt::CaseInsensitive) == 0;
            if (name && edition)
                break;
        }
        return kept.join(QStringLiteral(", "));
    }();
    return order;
}
QString gridSql(const QString& where = {})
{
    return QStringLiteral("SELECT * FROM Cards %1 ORDER BY %2").arg(where, gridOrder());
}

// A raw connection with the same SQL functions as ours (like() and the rest),
// whose statements are prepared once.
struct Raw {
    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> stmts;
    explicit Raw(int rows)
    {
        sqlite3_open_v2(masterFor(rows).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        RegisterJetFunctions(db);
    }
    ~Raw()
    {
        for (sqlite3_stmt* st : stmts)
            sqlite3_finalize(st);
        sqlite3_close(db);
    }
    sqlite3_stmt* prepare(const QString& sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "raw prepare: %s\n%s\n", sqlite3_errmsg(db), qPrintable(sql));
        stmts.push_back(st);
        return st;
    }
};

void bindText(sqlite3_stmt* st, int n, const QString& s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_bind_text(st, n, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Every column of the current row, as the grid reads them.
size_t readRow(sqlite3_stmt* st)
{
    size_t bytes = 0;
    for (int c = 0; c < sqlite3_column_count(st); ++c)
        bytes += size_t(sqlite3_column_bytes(st, c)) + (sqlite3_column_type(st, c) == SQLITE_NULL ? 0 : 1);
    return bytes;
}

// (Name, Edition) keys of random rows, in another case than stored.
std::vector<std::pair<QString, QString>> lookupKeys(int rows)
{
    Raw raw(rows);
    sqlite3_stmt* st = raw.prepare(QStringLiteral("SELECT Name, Edition FROM Cards WHERE rowid = ?1"));
    std::vector<std::pair<QString, QString>> keys;
    Lcg g;
    for (int i = 0; i < kLookups; ++i) {
        sqlite3_bind_int64(st, 1, qint64(g.next() % quint32(rows)) + 1);
        if (sqlite3_step(st) == SQLITE_ROW)
            keys.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toUpper(),
                              QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).toLower());
        sqlite3_reset(st);
    }
    return keys;
}

// A name prefix three quarters down the grid's order (a far find).
QString farPrefix(int rows)
{
    Raw raw(rows);
    sqlite3_stmt* st = raw.prepare(QStringLiteral("SELECT Name FROM Cards ORDER BY %1 LIMIT 1 OFFSET %2").arg(gridOrder()).arg(rows * 3 / 4));
    QString name;
    if (sqlite3_step(st) == SQLITE_ROW)
        name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    return name.left(5);
}

QString prefixCriteria(const QString& prefix)
{
    return QStringLiteral("[Name] Like \"%1*\"").arg(prefix);
}

// --- Seek "=" by (Name, Edition) ----------------------------------------------

void BM_Seek_Ours(benchmark::State& state)
{
    auto db = OpenDatabase(masterFor(int(state.range(0))));
    auto rs = db->OpenRecordset("Cards", RecordsetType::Table, RecordsetOption::ReadOnly);
    rs->SetIndex("PrimaryKey");
    const auto keys = lookupKeys(int(state.range(0)));
    for (auto _ : state) {
        qint64 sum = 0;
        for (const auto& [name, ed] : keys) {
            rs->Seek("=", name, ed);
            if (!rs->NoMatch()) {
                // Every column, as the raw side reads them.
                for (int c = 0; c < rs->FieldCount(); ++c)
                    benchmark::DoNotOptimize(rs->Value(c));
                sum += rs->Value(15).toInt();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_Seek_Raw(benchmark::State& state)
{
    Raw raw(int(state.range(0)));
    sqlite3_stmt* st = raw.prepare("SELECT rowid, * FROM Cards WHERE Name = ?1 AND Edition = ?2 ORDER BY Name, Edition, rowid LIMIT 1");
    const auto keys = lookupKeys(int(state.range(0)));
    for (auto _ : state) {
        qint64 sum = 0;
        for (const auto& [name, ed] : keys) {
            bindText(st, 1, name);
            bindText(st, 2, ed);
            if (sqlite3_step(st) == SQLITE_ROW) {
                benchmark::DoNotOptimize(readRow(st));
                sum += sqlite3_column_int(st, 16);
            }
            sqlite3_reset(st);
        }
        benchmark::DoNotOptimize(sum);
    }
}

// --- The grid's set: open, count, first 50 rows ---------------------------------

void openAndRead50(Database& db, const QString& sql)
{
    auto rs = db.OpenRecordset(sql, RecordsetType::Dynaset, RecordsetOption::Untrusted);
    benchmark::DoNotOptimize(rs->RecordCount());
    for (const QVariantList& row : rs->FetchRows(0, 50))
        benchmark::DoNotOptimize(row.size());
}

// The same ORDER BY, the same 50 rows and the same count.
void rawCountAnd50(benchmark::State& state, const QString& where)
{
    Raw raw(int(state.range(0)));
    const QString translated = TranslateJetSql(where);
    sqlite3_stmt* count = raw.prepare(QStringLiteral("SELECT count(*) FROM Cards %1").arg(translated));
    sqlite3_stmt* rows = raw.prepare(TranslateJetSql(gridSql(where)));
    for (auto _ : state) {
        if (sqlite3_step(count) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int(count, 0));
        sqlite3_reset(count);
        size_t bytes = 0;
        for (int i = 0; i < 50 && sqlite3_step(rows) == SQLITE_ROW; ++i)
            bytes += readRow(rows);
        sqlite3_reset(rows);
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_Open50_Ours(benchmark::State& state)
{
    auto db = OpenDatabase(masterFor(int(state.range(0))));
    for (auto _ : state)
        openAndRead50(*db, gridSql());
}

void BM_Open50_Raw(benchmark::State& state) { rawCountAnd50(state, {}); }

// A filter no index serves: [Text] Like "*damage*".
const QString kDamage = QStringLiteral("WHERE [Text] Like \"*damage*\"");

void BM_Filter_Ours(benchmark::State& state)
{
    auto db = OpenDatabase(masterFor(int(state.range(0))));
    for (auto _ : state)
        openAndRead50(*db, gridSql(kDamage));
}

void BM_Filter_Raw(benchmark::State& state) { rawCountAnd50(state, kDamage); }

// --- Opening a small dynaset (one card by name) and reading its row --------------

void BM_SmallDynaset_Ours(benchmark::State& state)
{
    auto db = OpenDatabase(masterFor(int(state.range(0))));
    const auto keys = lookupKeys(int(state.range(0)));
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
    Raw raw(int(state.range(0)));
    sqlite3_stmt* ids = raw.prepare("SELECT rowid FROM Cards WHERE Name = ?1 ORDER BY Name");
    sqlite3_stmt* row = raw.prepare("SELECT * FROM Cards WHERE rowid = ?1");
    const auto keys = lookupKeys(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        bindText(ids, 1, keys[i++ % keys.size()].first);
        std::vector<qint64> set;
        while (sqlite3_step(ids) == SQLITE_ROW)
            set.push_back(sqlite3_column_int64(ids, 0));
        sqlite3_reset(ids);
        if (!set.empty()) {
            sqlite3_bind_int64(row, 1, set.front());
            if (sqlite3_step(row) == SQLITE_ROW)
                benchmark::DoNotOptimize(readRow(row));
            sqlite3_reset(row);
        }
    }
}

// --- FindFirst on a name prefix: the first on a fresh set, then warm ------------

// The set's position of the match comes with it (a grid scrolls there).
void BM_FindCold_Ours(benchmark::State& state)
{
    auto db = OpenDatabase(masterFor(int(state.range(0))));
    const QString crit = prefixCriteria(farPrefix(int(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        auto rs = db->OpenRecordset(gridSql(), RecordsetType::Dynaset, RecordsetOption::Untrusted);
        state.ResumeTiming();
        rs->FindFirst(crit);
        benchmark::DoNotOptimize(rs->PositionOf(rs->GetBookmark()));
        state.PauseTiming();
        rs.reset();
        state.ResumeTiming();
    }
}

// The first match in the grid's order, and its position: the rows before it.
void BM_FindCold_Raw(benchmark::State& state)
{
    Raw raw(int(state.range(0)));
    const QString prefix = farPrefix(int(state.range(0)));
    sqlite3_stmt* first = raw.prepare(
        QStringLiteral("SELECT rowid, Name, Color, Edition FROM Cards WHERE Name >= ?1 AND Name < ?2 ORDER BY %1 LIMIT 1").arg(cutGridOrder()));
    sqlite3_stmt* before = raw.prepare(QStringLiteral("SELECT count(*) FROM Cards WHERE (Name, Color, Edition) < (?1, ?2, ?3)"));
    QString next = prefix;
    next[next.size() - 1] = QChar(next.back().unicode() + 1);
    for (auto _ : state) {
        bindText(first, 1, prefix);
        bindText(first, 2, next);
        if (sqlite3_step(first) == SQLITE_ROW) {
            for (int i = 1; i <= 3; ++i)
                sqlite3_bind_value(before, i, sqlite3_column_value(first, i));
            if (sqlite3_step(before) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_int(before, 0));
            sqlite3_reset(before);
        }
        sqlite3_reset(first);
    }
}

void BM_FindWarm_Ours(benchmark::State& state)
{
    auto db = OpenDatabase(masterFor(int(state.range(0))));
    auto rs = db->OpenRecordset(gridSql(), RecordsetType::Dynaset, RecordsetOption::Untrusted);
    const QString crit = prefixCriteria(farPrefix(int(state.range(0))));
    rs->FindFirst(crit);
    for (auto _ : state) {
        rs->FindFirst(crit);
        benchmark::DoNotOptimize(rs->GetBookmark());
    }
}

void BM_FindWarm_Raw(benchmark::State& state)
{
    Raw raw(int(state.range(0)));
    const QString prefix = farPrefix(int(state.range(0)));
    sqlite3_stmt* st = raw.prepare(
        QStringLiteral("SELECT rowid FROM Cards WHERE Name >= ?1 AND Name < ?2 ORDER BY %1 LIMIT 1").arg(cutGridOrder()));
    QString next = prefix;
    next[next.size() - 1] = QChar(next.back().unicode() + 1);
    for (auto _ : state) {
        bindText(st, 1, prefix);
        bindText(st, 2, next);
        qint64 rowid = 0;
        if (sqlite3_step(st) == SQLITE_ROW)
            rowid = sqlite3_column_int64(st, 0);
        sqlite3_reset(st);
        benchmark::DoNotOptimize(rowid);
    }
}

// --- The first MoveLast on a fresh set (the whole keyset read) ------------------

void BM_MoveLastCold_Ours(benchmark::State& state)
{
    auto db = OpenDatabase(masterFor(int(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        auto rs = db->OpenRecordset(gridSql(), RecordsetType::Dynaset, RecordsetOption::Untrusted);
        state.ResumeTiming();
        rs->MoveLast();
        benchmark::DoNotOptimize(rs->Value(0));
        state.PauseTiming();
        rs.reset();
        state.ResumeTiming();
    }
}

// Every rowid in the same order, and the last row.
void BM_MoveLastCold_Raw(benchmark::State& state)
{
    Raw raw(int(state.range(0)));
    sqlite3_stmt* ids = raw.prepare(QStringLiteral("SELECT rowid FROM Cards ORDER BY %1").arg(cutGridOrder()));
    sqlite3_stmt* row = raw.prepare(QStringLiteral("SELECT * FROM Cards WHERE rowid = ?1"));
    for (auto _ : state) {
        std::vector<qint64> keys;
        while (sqlite3_step(ids) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(ids, 0));
        sqlite3_reset(ids);
        sqlite3_bind_int64(row, 1, keys.back());
        if (sqlite3_step(row) == SQLITE_ROW)
            benchmark::DoNotOptimize(readRow(row));
        sqlite3_reset(row);
    }
}

// --- Heap held by a set read to its end, with its position map -----------------

void BM_Memory_Ours(benchmark::State& state)
{
    auto db = OpenDatabase(masterFor(int(state.range(0))));
    double mb = 0;
    for (auto _ : state) {
        const size_t before = HeapBytes();
        auto rs = db->OpenRecordset(gridSql(), RecordsetType::Dynaset, RecordsetOption::Untrusted);
        // The whole keyset, taken as a grid's idle reader takes it (a move to
        // the last row of a fresh set reads only the rows at its end).
        while (!rs->KeysetComplete())
            rs->ReadKeyset(1 << 20);
        rs->MoveLast();
        benchmark::DoNotOptimize(rs->PositionOf(rs->GetBookmark()));  // the position map
        mb = std::max(mb, double(HeapBytes() - before) / (1024.0 * 1024.0));
    }
    state.counters["heap_MB"] = mb;
}

// The keyset alone: one rowid a row.
void BM_Memory_Raw(benchmark::State& state)
{
    Raw raw(int(state.range(0)));
    sqlite3_stmt* ids = raw.prepare(QStringLiteral("SELECT rowid FROM Cards ORDER BY %1").arg(cutGridOrder()));
    double mb = 0;
    for (auto _ : state) {
        const size_t before = HeapBytes();
        std::vector<qint64> keys;
        while (sqlite3_step(ids) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(ids, 0));
        sqlite3_reset(ids);
        keys.shrink_to_fit();
        mb = std::max(mb, double(HeapBytes() - before) / (1024.0 * 1024.0));
    }
    state.counters["heap_MB"] = mb;
}

// --- SELECT Count(*) ------------------------------------------------------------

void BM_Count_Ours(benchmark::State& state)
{
    auto db = OpenDatabase(masterFor(int(state.range(0))));
    for (auto _ : state) {
        auto rs = db->OpenRecordset("SELECT Count(*) AS [CardCount] FROM Cards ");
        rs->MoveLast();
        benchmark::DoNotOptimize(rs->Value("CardCount").toInt());
    }
}

void BM_Count_Raw(benchmark::State& state)
{
    Raw raw(int(state.range(0)));
    sqlite3_stmt* st = raw.prepare("SELECT Count(*) AS CardCount FROM Cards");
    for (auto _ : state) {
        int n = 0;
        if (sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_reset(st);
        benchmark::DoNotOptimize(n);
    }
}

// --- Rows added in one transaction (its own table of invented cards) ------------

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


std::vector<RowValues>& allRows()
{
    static std::vector<RowValues> rows = [] {
        std::vector<RowValues> r;
        r.reserve(kAddRows);
        for (int i = 0; i < kAddRows; ++i)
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


void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (BenchAtMillion())
        b->Arg(1000000);
}

BENCHMARK(BM_Seek_Ours)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Seek_Raw)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open50_Ours)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open50_Raw)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_Ours)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Filter_Raw)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SmallDynaset_Ours)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallDynaset_Raw)->Apply(sizes)->Unit(benchmark::kMicrosecond);
// The set's keyset is read on a thread of its own: the cold figures count the
// CPU time of every thread of the process while the first use waits.
BENCHMARK(BM_FindCold_Ours)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
BENCHMARK(BM_FindCold_Raw)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
BENCHMARK(BM_FindWarm_Ours)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindWarm_Raw)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveLastCold_Ours)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_MoveLastCold_Raw)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_Memory_Ours)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Memory_Raw)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Count_Ours)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Count_Raw)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddNew_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddNew_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, reporter))
        return 1;
    for (int rows : {100000, 1000000}) {
        reporter.PrintPairs({{"Seek = (10,000 look-ups)", "Seek", 1.5},
                             {"grid set open + count + 50 rows", "Open50", 1.5},
                             {"filter [Text] Like \"*damage*\"", "Filter", 1.2},
                             {"small dynaset open + 1 row", "SmallDynaset", 0},
                             {"first FindFirst prefix (cold)", "FindCold", 0},
                             {"FindFirst prefix (warm)", "FindWarm", 1.5},
                             {"first MoveLast (cold)", "MoveLastCold", 0},
                             {"SELECT Count(*)", "Count", 1.5},
                             {"AddNew/Update x 100,000", "AddNew", 2.0}},
                            rows);
        const QString n = QStringLiteral("/%1").arg(rows);
        const double oursMb = reporter.counters.value(QStringLiteral("BM_Memory_Ours%1.heap_MB").arg(n));
        const double rawMb = reporter.counters.value(QStringLiteral("BM_Memory_Raw%1.heap_MB").arg(n));
        if (oursMb > 0 || rawMb > 0)
            std::printf("  heap of the set read to its end, position map included: %.1f MB (the keyset alone: %.1f MB)\n", oursMb, rawMb);
    }
    benchmark::Shutdown();
    return 0;
}
