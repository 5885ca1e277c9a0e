// The database layer against SQLite alone doing the same work
// (bench/raw/raw_dao.h), on generated master lists of 100,000 and 1,000,000
// rows (kept in the build folder), in the master grid's own sort order. Each
// pair checks that both sides give the same rows before it is timed, and
// prints the ratio ours / raw (wall, CPU beside it) at the end. The raw side
// prepares each statement once, as ours keeps its statements; first-use
// (cold) costs are measured apart from warm ones. The heap a set holds is
// measured in a process of its own.
#include "app/column_layout.h"
#include "bench_data.h"
#include "ratio_reporter.h"
#include "db/database_kind.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "raw_dao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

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

std::string rawMaster(int rows)
{
    return Std(masterFor(rows));
}

// The master grid's built-in order, as the grid asks for it.
const QString& gridOrder()
{
    static const QString order = BuiltInSortOrder(DatabaseKind::Master);
    return order;
}

QString gridSql(const QString& where = {})
{
    return QStringLiteral("SELECT * FROM Cards %1 ORDER BY %2").arg(where, gridOrder());
}

std::string key(const char* what, int rows)
{
    return std::string(what) + "/" + std::to_string(rows);
}

// (Name, Edition) keys of random rows, in another case than stored.
const std::vector<std::pair<std::string, std::string>>& lookupKeys(int rows)
{
    static std::map<int, std::vector<std::pair<std::string, std::string>>> made;
    auto& keys = made[rows];
    if (!keys.empty())
        return keys;
    raw::Db db(rawMaster(rows));
    raw::Stmt st(db, "SELECT Name, Edition FROM Cards WHERE rowid = ?1");
    Lcg g;
    for (int i = 0; i < kLookups; ++i) {
        st.bind(1, std::int64_t(g.next() % quint32(rows)) + 1);
        if (st.step())
            keys.emplace_back(QString::fromStdString(std::string(st.text(0))).toUpper().toStdString(),
                              QString::fromStdString(std::string(st.text(1))).toLower().toStdString());
        st.reset();
    }
    return keys;
}

// A name prefix three quarters down the grid's order (a far find).
std::string farPrefix(int rows)
{
    raw::Db db(rawMaster(rows));
    raw::Stmt st(db, "SELECT Name FROM Cards ORDER BY Name, Color, Edition LIMIT 1 OFFSET " + std::to_string(rows * 3 / 4));
    return st.step() ? std::string(st.text(0)).substr(0, 5) : std::string();
}

QString prefixCriteria(const std::string& prefix)
{
    return QStringLiteral("[Name] Like \"%1*\"").arg(QString::fromStdString(prefix));
}

// --- Seek "=" by (Name, Edition) ----------------------------------------------

// The rows found and the sum of their Seq.
std::pair<std::int64_t, std::int64_t> oursSeek(Recordset& rs, const std::vector<std::pair<QString, QString>>& keys)
{
    std::int64_t found = 0, seq = 0;
    for (const auto& [name, ed] : keys) {
        rs.Seek("=", name, ed);
        if (!rs.NoMatch()) {
            // Every column, as the raw side reads them.
            for (int c = 0; c < rs.FieldCount(); ++c)
                benchmark::DoNotOptimize(rs.Value(c));
            seq += rs.Value(15).toInt();
            ++found;
        }
    }
    return {found, seq};
}

std::vector<std::pair<QString, QString>> oursKeys(int rows)
{
    std::vector<std::pair<QString, QString>> keys;
    for (const auto& [name, ed] : lookupKeys(rows))
        keys.emplace_back(QString::fromStdString(name), QString::fromStdString(ed));
    return keys;
}

std::string describe(std::pair<std::int64_t, std::int64_t> p)
{
    return std::to_string(p.first) + " found, Seq sum " + std::to_string(p.second);
}

bool sameSeek(benchmark::State& state, int rows)
{
    return SameResult(
        state, key("seek", rows),
        [&] {
            auto db = OpenDatabase(masterFor(rows));
            auto rs = db->OpenRecordset("Cards", RecordsetType::Table, RecordsetOption::ReadOnly);
            rs->SetIndex("PrimaryKey");
            return describe(oursSeek(*rs, oursKeys(rows)));
        },
        [&] { return describe(raw::KeySeek(rawMaster(rows)).run(lookupKeys(rows))); });
}

void BM_Seek_Ours(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameSeek(state, rows))
        return;
    auto db = OpenDatabase(masterFor(rows));
    auto rs = db->OpenRecordset("Cards", RecordsetType::Table, RecordsetOption::ReadOnly);
    rs->SetIndex("PrimaryKey");
    const auto keys = oursKeys(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(oursSeek(*rs, keys));
}

void BM_Seek_Raw(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameSeek(state, rows))
        return;
    raw::KeySeek seek(rawMaster(rows));
    const auto& keys = lookupKeys(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(seek.run(keys));
}

// --- The grid's set: open, count, first 50 rows ---------------------------------

// The count and the first 50 rows' first column.
std::string openAndRead50(Database& db, const QString& sql, bool describeRows = false)
{
    auto rs = db.OpenRecordset(sql, RecordsetType::Dynaset, RecordsetOption::Untrusted);
    std::string out = std::to_string(rs->RecordCount()) + " rows:";
    for (const QVariantList& row : rs->FetchRows(0, 50)) {
        benchmark::DoNotOptimize(row.size());
        if (describeRows)
            out += " " + Std(row.value(0).toString());
    }
    return out;
}

std::string rawRead50(raw::CountAndFirstRows& raw)
{
    std::vector<std::string> names;
    std::string out = std::to_string(raw.run(&names)) + " rows:";
    for (const std::string& n : names)
        out += " " + n;
    return out;
}

// A filter no index serves: [Text] Like "*damage*", in SQLite's own words for the raw side.
const QString kDamage = QStringLiteral("WHERE [Text] Like \"*damage*\"");
const char* const kDamageRaw = "WHERE Text LIKE '%damage%'";

bool same50(benchmark::State& state, int rows, const QString& where, const std::string& rawWhere)
{
    return SameResult(
        state, key(where.isEmpty() ? "open50" : "filter50", rows),
        [&] { return openAndRead50(*OpenDatabase(masterFor(rows)), gridSql(where), true); },
        [&] {
            raw::CountAndFirstRows raw(rawMaster(rows), rawWhere, Std(gridOrder()));
            return rawRead50(raw);
        });
}

void ours50(benchmark::State& state, const QString& where, const std::string& rawWhere)
{
    const int rows = int(state.range(0));
    if (!same50(state, rows, where, rawWhere))
        return;
    auto db = OpenDatabase(masterFor(rows));
    for (auto _ : state)
        benchmark::DoNotOptimize(openAndRead50(*db, gridSql(where)));
}

void raw50(benchmark::State& state, const QString& where, const std::string& rawWhere)
{
    const int rows = int(state.range(0));
    if (!same50(state, rows, where, rawWhere))
        return;
    raw::CountAndFirstRows raw(rawMaster(rows), rawWhere, Std(gridOrder()));
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.run());
}

void BM_Open50_Ours(benchmark::State& state) { ours50(state, {}, {}); }
void BM_Open50_Raw(benchmark::State& state) { raw50(state, {}, {}); }
// The filter reads the whole table each time, a few hundred milliseconds at
// the larger size: its two sides are timed in turns (see TimeInTurns), so
// that the machine's other work, which comes and goes over seconds, meets
// both alike.
constexpr int kFilterRounds = 9;

void BM_Filter_Pair(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!same50(state, rows, kDamage, kDamageRaw))
        return;
    auto db = OpenDatabase(masterFor(rows));
    raw::CountAndFirstRows raw(rawMaster(rows), kDamageRaw, Std(gridOrder()));
    TimeInTurns(state, kFilterRounds, [&](bool ours) {
        if (ours)
            benchmark::DoNotOptimize(openAndRead50(*db, gridSql(kDamage)));
        else
            benchmark::DoNotOptimize(raw.run());
    });
}

// --- Opening a small dynaset (one card by name) and reading its row --------------

std::int64_t oursSmall(Database& db, const std::string& name)
{
    auto rs = db.OpenRecordset("SELECT * FROM Cards WHERE [Name] = ? ORDER BY [Name]", RecordsetType::Dynaset, 0,
                               {QString::fromStdString(name)});
    return rs->Eof() ? -1 : rs->Value(15).toLongLong();
}

bool sameSmall(benchmark::State& state, int rows)
{
    auto run = [&](const std::function<std::int64_t(const std::string&)>& one) {
        std::string out;
        for (size_t i = 0; i < 20; ++i)
            out += std::to_string(one(lookupKeys(rows)[i].first)) + " ";
        return out;
    };
    return SameResult(
        state, key("small", rows),
        [&] {
            auto db = OpenDatabase(masterFor(rows));
            return run([&](const std::string& n) { return oursSmall(*db, n); });
        },
        [&] {
            raw::SmallSet raw(rawMaster(rows));
            return run([&](const std::string& n) { return raw.run(n); });
        });
}

void BM_SmallDynaset_Ours(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameSmall(state, rows))
        return;
    auto db = OpenDatabase(masterFor(rows));
    const auto& keys = lookupKeys(rows);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(oursSmall(*db, keys[i++ % keys.size()].first));
}

void BM_SmallDynaset_Raw(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameSmall(state, rows))
        return;
    raw::SmallSet raw(rawMaster(rows));
    const auto& keys = lookupKeys(rows);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.run(keys[i++ % keys.size()].first));
}

// --- FindFirst on a name prefix: the first on a fresh set, then warm ------------

bool sameFind(benchmark::State& state, int rows)
{
    return SameResult(
        state, key("find", rows),
        [&] {
            auto db = OpenDatabase(masterFor(rows));
            auto rs = db->OpenRecordset(gridSql(), RecordsetType::Dynaset, RecordsetOption::Untrusted);
            rs->FindFirst(prefixCriteria(farPrefix(rows)));
            return "rowid " + std::to_string(rs->GetBookmark()) + " at " + std::to_string(rs->PositionOf(rs->GetBookmark()));
        },
        [&] {
            std::int64_t position = -1;
            const std::int64_t id = raw::PrefixFind(rawMaster(rows)).run(farPrefix(rows), &position);
            return "rowid " + std::to_string(id) + " at " + std::to_string(position);
        });
}

// The set's position of the match comes with it (a grid scrolls there).
void BM_FindCold_Ours(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameFind(state, rows))
        return;
    auto db = OpenDatabase(masterFor(rows));
    const QString crit = prefixCriteria(farPrefix(rows));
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
    const int rows = int(state.range(0));
    if (!sameFind(state, rows))
        return;
    raw::PrefixFind find(rawMaster(rows));
    const std::string prefix = farPrefix(rows);
    for (auto _ : state) {
        std::int64_t position = 0;
        benchmark::DoNotOptimize(find.run(prefix, &position));
    }
}

void BM_FindWarm_Ours(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameFind(state, rows))
        return;
    auto db = OpenDatabase(masterFor(rows));
    auto rs = db->OpenRecordset(gridSql(), RecordsetType::Dynaset, RecordsetOption::Untrusted);
    const QString crit = prefixCriteria(farPrefix(rows));
    rs->FindFirst(crit);
    for (auto _ : state) {
        rs->FindFirst(crit);
        benchmark::DoNotOptimize(rs->GetBookmark());
    }
}

void BM_FindWarm_Raw(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameFind(state, rows))
        return;
    raw::PrefixFind find(rawMaster(rows));
    const std::string prefix = farPrefix(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(find.run(prefix));
}

// --- The first MoveLast on a fresh set -------------------------------------------

bool sameLast(benchmark::State& state, int rows)
{
    return SameResult(
        state, key("last", rows),
        [&] {
            auto db = OpenDatabase(masterFor(rows));
            auto rs = db->OpenRecordset(gridSql(), RecordsetType::Dynaset, RecordsetOption::Untrusted);
            rs->MoveLast();
            return "rowid " + std::to_string(rs->GetBookmark());
        },
        [&] { return "rowid " + std::to_string(raw::LastRow(rawMaster(rows)).run()); });
}

void BM_MoveLastCold_Ours(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameLast(state, rows))
        return;
    auto db = OpenDatabase(masterFor(rows));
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

// The set's last rowids read backwards (as many as ours reads of a set's
// end), and the last row.
void BM_MoveLastCold_Raw(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameLast(state, rows))
        return;
    raw::LastRow last(rawMaster(rows));
    for (auto _ : state)
        benchmark::DoNotOptimize(last.run());
}

// --- Heap held by a set read to its end, with its position map -----------------
// (Each side in a process of its own: see memoryChild.)

// The heap a set of the grid's order holds once read to its end, position
// map included (ours), or the keyset alone (raw), in MB.
int memoryChild(const QString& side, int rows)
{
    const size_t before = HeapBytes();
    std::int64_t n = 0;
    double mb = 0;
    if (side == QLatin1String("raw")) {
        const std::vector<std::int64_t> keys = raw::Keyset(rawMaster(rows));
        n = std::int64_t(keys.size());
        mb = double(HeapBytes() - before) / (1024.0 * 1024.0);
    } else {
        auto db = OpenDatabase(masterFor(rows));
        const size_t opened = HeapBytes();
        auto rs = db->OpenRecordset(gridSql(), RecordsetType::Dynaset, RecordsetOption::Untrusted);
        // The whole keyset, taken as a grid's idle reader takes it (a move to
        // the last row of a fresh set reads only the rows at its end).
        while (!rs->KeysetComplete())
            rs->ReadKeyset(1 << 20);
        rs->MoveLast();
        benchmark::DoNotOptimize(rs->PositionOf(rs->GetBookmark()));  // the position map
        n = rs->RecordCount();
        mb = double(HeapBytes() - opened) / (1024.0 * 1024.0);
    }
    ChildAnswer(QStringLiteral("rows=%1 heap_mb=%2").arg(n).arg(mb, 0, 'f', 2));
    return n == rows ? 0 : 1;
}

// --- SELECT Count(*) ------------------------------------------------------------

std::int64_t oursCount(Database& db)
{
    auto rs = db.OpenRecordset("SELECT Count(*) AS [CardCount] FROM Cards ");
    rs->MoveLast();
    return rs->Value("CardCount").toLongLong();
}

bool sameCount(benchmark::State& state, int rows)
{
    return SameResult(
        state, key("count", rows), [&] { return std::to_string(oursCount(*OpenDatabase(masterFor(rows)))); },
        [&] { return std::to_string(raw::TableCount(rawMaster(rows)).run()); });
}

void BM_Count_Ours(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameCount(state, rows))
        return;
    auto db = OpenDatabase(masterFor(rows));
    for (auto _ : state)
        benchmark::DoNotOptimize(oursCount(*db));
}

void BM_Count_Raw(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameCount(state, rows))
        return;
    raw::TableCount count(rawMaster(rows));
    for (auto _ : state)
        benchmark::DoNotOptimize(count.run());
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

// The same rows for the raw side.
const std::vector<raw::NewCard>& rawRows()
{
    static const std::vector<raw::NewCard> rows = [] {
        std::vector<raw::NewCard> out;
        out.reserve(kAddRows);
        for (const RowValues& r : allRows())
            out.push_back(raw::NewCard{Std(r.name), Std(r.color), Std(r.rarity), Std(r.edition), Std(r.pt), Std(r.type), Std(r.cost),
                                       Std(r.artist), Std(r.text), Std(r.pf), r.value, r.mana, r.seq});
        return out;
    }();
    return rows;
}

void oursAdd(Database& db)
{
    auto rs = db.OpenRecordset("Cards", RecordsetType::Table);
    db.BeginTrans();
    for (const RowValues& r : allRows()) {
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
    db.CommitTrans();
}

// Every value of the file's rows, in stored order, as one text.
std::string digest(const QString& path)
{
    raw::Db db(Std(path));
    raw::Stmt st(db, "SELECT count(*), total(length(quote(Name) || quote(Color) || quote(Rarity) || quote(Edition) || "
                     "quote([P/T]) || quote(Value) || quote(Type) || quote(Cost) || quote(Artist) || quote(Text) || "
                     "quote(Mana) || quote(Seq) || quote(PrintFormat))), total(Value), total(Seq) FROM Cards");
    st.step();
    return std::to_string(st.integer(0)) + " rows, " + std::string(st.text(1)) + " bytes, " + std::string(st.text(2)) + ", "
           + std::string(st.text(3));
}

bool sameAdd(benchmark::State& state)
{
    return SameResult(
        state, "addnew",
        [&] {
            const QString path = emptyMaster(QStringLiteral("add_check_ours.mdb"));
            {
                auto db = OpenDatabase(path);
                oursAdd(*db);
                db->Close();
            }
            return digest(path);
        },
        [&] {
            const QString path = emptyMaster(QStringLiteral("add_check_raw.mdb"));
            raw::AddCards(Std(path), rawRows());
            return digest(path);
        });
}

// Each side opens the file in its timed part.
void BM_AddNew_Ours(benchmark::State& state)
{
    if (!sameAdd(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = emptyMaster(QStringLiteral("add_ours.mdb"));
        state.ResumeTiming();
        auto db = OpenDatabase(path);
        oursAdd(*db);
        db->Close();
    }
}

void BM_AddNew_Raw(benchmark::State& state)
{
    if (!sameAdd(state))
        return;
    const auto& rows = rawRows();
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = emptyMaster(QStringLiteral("add_raw.mdb"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(raw::AddCards(Std(path), rows));
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (BenchAtMillion())
        b->Arg(1000000);
}

// A warm figure is the median of five runs of a tenth of a second each: one
// run of half a second per side gave ratios from 1.0 to 2.0 on a busy
// machine, as the other work on it came and went between the two sides.
void warm(benchmark::internal::Benchmark* b)
{
    sizes(b);
    b->MinTime(0.1)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Seek_Ours)->Apply(warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Seek_Raw)->Apply(warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open50_Ours)->Apply(warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open50_Raw)->Apply(warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_Pair)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SmallDynaset_Ours)->Apply(warm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallDynaset_Raw)->Apply(warm)->Unit(benchmark::kMicrosecond);
// The set's keyset is read on a thread of its own: the cold figures count the
// CPU time of every thread of the process while the first use waits.
BENCHMARK(BM_FindCold_Ours)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
BENCHMARK(BM_FindCold_Raw)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
BENCHMARK(BM_FindWarm_Ours)->Apply(warm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindWarm_Raw)->Apply(warm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveLastCold_Ours)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_MoveLastCold_Raw)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_Count_Ours)->Apply(warm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Count_Raw)->Apply(warm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddNew_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddNew_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString task = ChildTask(argc, argv);
    if (!task.isEmpty()) {
        // "memory:<side>:<rows>"
        const QStringList parts = task.split(QLatin1Char(':'));
        return parts.value(0) == QLatin1String("memory") ? memoryChild(parts.value(1), parts.value(2).toInt()) : 2;
    }
    // The memory runs go with the rest, or with a filter that names them.
    bool memory = true;
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith("--benchmark_filter="))
            memory = QByteArray(argv[i]).contains("Memory");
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
        if (memory && (rows < 1000000 || BenchAtMillion())) {
            const double oursMb = AnswerValue(RunChild(QStringLiteral("memory:ours:%1").arg(rows)), QStringLiteral("heap_mb"));
            const double rawMb = AnswerValue(RunChild(QStringLiteral("memory:raw:%1").arg(rows)), QStringLiteral("heap_mb"));
            std::printf("  heap of the set read to its end, position map included, in a process of its own (%d rows): %.1f MB "
                        "(the keyset alone: %.1f MB)\n",
                        rows, oursMb, rawMb);
        }
    }
    benchmark::Shutdown();
    return 0;
}
