// Work that walks a whole file, ours (the program's command code) against
// the same work done with SQLite and the standard library alone
// (bench/raw/raw_wholefile.h) in the same run, on generated master lists of
// 100,000 and 1,000,000 rows (kept in the build folder):
//  - the statistics of an inventory, with the shipped edition table;
//  - the whole-database text export of a master list (the files compared
//    byte for byte);
//  - copy database onto a new file, against the engine's own copy of the
//    whole file (its backup), and its fixed cost (a list of 100 rows);
//  - the whole-database text import into a new master list, against the
//    same import as a competent user of SQLite writes it, and the peak
//    resident memory of each in a process of its own;
//  - FindFirst with a criteria no index serves, matched early in the grid's
//    order (100 finds, and the first on a fresh set) and matched nowhere (on
//    a fresh set, against one scan of the table).
// Before a pair is timed both sides run once and their results are
// compared. The statistics, export, copy and import pairs are timed in
// turns, three rounds (the import five), each side's median kept and the
// median of the rounds' ratios (see TimeInTurns). Every timed part opens its
// files itself on both sides. The summary prints ours / raw, wall and CPU
// (of every thread), with OVER GOAL for any goal missed.
#include "analysis/statistics_report.h"
#include "app/app_state.h"
#include "app/column_layout.h"
#include "app/config_file.h"
#include "app/first_start.h"
#include "bench_data.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "maintenance/database_copy.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/ui/scripted_ui_services.h"
#include "ratio_reporter.h"
#include "raw_sqlite.h"
#include "raw_wholefile.h"
#include "transfer/database_text_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <cstdio>

namespace {

// Rounds of a pair timed in turns (the whole-file pairs; the no-match find,
// a run of milliseconds, takes more).
constexpr int kRounds = 3;
constexpr int kNowhereRounds = 25;
// The text import: its sides' times at 1,000,000 rows varied by half from one
// run to the next with three rounds.
constexpr int kImportRounds = 5;
// The size a larger import's time per row is held against.
constexpr int kBaseRows = 100000;

QString dataDir()
{
    return QFileInfo(GeneratedMaster(100000)).absolutePath();
}

void removeFile(const QString& path)
{
    for (const char* end : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(end));
}

// A scratch file name in the data folder, free of any earlier run's file.
QString scratch(const char* what, int rows, int n)
{
    const QString p = QStringLiteral("%1/scratch-%2-%3-%4.mdb").arg(dataDir(), QLatin1String(what)).arg(rows).arg(n);
    removeFile(p);
    return p;
}

// A pair timed in turns (TimeInTurns) whose sides each write a new file:
// run(ours, target) writes a scratch file of its own, removed after it.
// before(ours), when given, runs untimed (for the pair) before each run.
TurnTimes timeFileWriters(benchmark::State& state, int rows, const char* what,
                          const std::function<void(bool, const QString&)>& run, int rounds = kRounds,
                          const std::function<void(bool)>& before = {})
{
    const std::string ours = what, raw = ours + "-raw";
    int n = 0;
    QString target;
    return TimeInTurns(
        state, rounds,
        [&](bool isOurs) {
            target = scratch((isOurs ? ours : raw).c_str(), rows, n++);
            run(isOurs, target);
        },
        [&](bool) { removeFile(target); }, before);
}

// An inventory of as many rows as the master list, made once from it.
QString inventoryFor(int rows)
{
    const QString path = QStringLiteral("%1/inventory-%2.mdb").arg(dataDir()).arg(rows);
    if (QFile::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".partial");
    removeFile(partial);
    AppState st;
    if (!CreateInventoryDB(partial).Done())
        return {};
    try {
        raw::Db db(Std(partial), SQLITE_OPEN_READWRITE);
        {
            raw::Stmt attach(db, "ATTACH ?1 AS m");
            attach.bind(1, Std(GeneratedMaster(rows)));
            attach.step();
        }
        db.exec("BEGIN; INSERT INTO Cards (Qty, Buy, Sell, Name, Value, Rarity, Edition, Color, Artist, Misc, "
                "Type, Used, Seq, PrintFormat) SELECT 1 + rowid % 4, rowid % 3, rowid % 2, Name, Value, Rarity, "
                "Edition, Color, Artist, Misc, Type, rowid % 2, Seq, PrintFormat FROM m.Cards ORDER BY rowid; "
                "COMMIT; DETACH m;");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "inventory: %s\n", e.what());
        return {};
    }
    QFile::rename(partial, path);
    return path;
}

// The master list as a whole-database text file, made once by the export.
QString masterTextFor(int rows)
{
    const QString path = QStringLiteral("%1/master-text-%2.txt").arg(dataDir()).arg(rows);
    if (QFile::exists(path))
        return path;
    AppState st;
    if (WriteDatabaseText(st, GeneratedMaster(rows), DatabaseKind::Master, QStringLiteral("SELECT * FROM Cards "), path + QStringLiteral(".partial")).Rows != rows)
        return {};
    QFile::rename(path + QStringLiteral(".partial"), path);
    return path;
}

// An empty master list's schema, as the program makes it (made once).
const std::vector<std::string>& masterSchema()
{
    static const std::vector<std::string> schema = [] {
        const QString path = QStringLiteral("%1/empty-master.mdb").arg(dataDir());
        removeFile(path);
        AppState st;
        CreateMasterDB(path);
        std::vector<std::string> s = raw::schemaOf(Std(path));
        removeFile(path);
        return s;
    }();
    return schema;
}

// The rows of a table as a digest: their count and the total length of
// every value quoted (so Null and "" differ), and the sums of its numbers.
std::string tableDigest(const QString& path, const char* table = "Cards")
{
    raw::Db db(Std(path));
    std::string columns;
    {
        raw::Stmt info(db, std::string("SELECT name FROM pragma_table_info('") + table + "')");
        while (info.step())
            columns += std::string(columns.empty() ? "" : " || ") + "quote([" + std::string(info.text(0)) + "])";
    }
    raw::Stmt st(db, "SELECT count(*), total(length(" + columns + ")), total(unicode(" + columns + ")) FROM " + table);
    st.step();
    return "rows " + std::to_string(st.integer(0)) + ", bytes " + std::string(st.text(1)) + ", " + std::string(st.text(2));
}

// The first place two files differ, "" when they are the same.
std::string fileDifference(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return "a file is missing";
    qint64 at = 0;
    while (true) {
        const QByteArray x = fa.read(1 << 20), y = fb.read(1 << 20);
        if (x != y) {
            qsizetype i = 0;
            while (i < x.size() && i < y.size() && x[i] == y[i])
                ++i;
            return "they differ at byte " + std::to_string(at + i) + ": ours \"" + x.mid(i, 40).toStdString() + "\", raw \""
                   + y.mid(i, 40).toStdString() + "\"";
        }
        if (x.isEmpty())
            return {};
        at += x.size();
    }
}

// --- Statistics of an inventory -----------------------------------------------------

// The shipped edition table, as the program reads it at start-up.
const AppState& shippedConfig()
{
    static const std::unique_ptr<AppState> st = [] {
        auto s = std::make_unique<AppState>();
        s->AppDir = QFileInfo(ResolveShippedData().DataTree).absolutePath() + QLatin1Char('/');
        LoadQuorvaneCFGFile(*s);
        return s;
    }();
    return *st;
}

StatsOptions inventoryStatsOptions()
{
    StatsOptions o;
    o.Kind = DatabaseKind::Inventory;
    o.Editions = &shippedConfig().EditionDefs;
    o.EditionCount = shippedConfig().EditionCount;
    return o;
}

std::vector<std::string> editionCodes()
{
    std::vector<std::string> codes;
    const StatsOptions o = inventoryStatsOptions();
    for (int i = 0; i < o.EditionCount; ++i)
        codes.push_back(Std((*o.Editions)[size_t(i)].Abbr));
    return codes;
}

// The report's rows, one "label|value" a line.
std::string reportRows(const StatisticsReport& r)
{
    QString out;
    for (qsizetype i = 0; i < r.Label.size(); ++i)
        out += r.Label[i] + QLatin1Char('|') + r.Value[i] + QLatin1Char('\n');
    return Std(out);
}

// The rows the report shows for the raw side's totals (its rules for an
// inventory, written out here).
std::string expectedRows(const raw::InventoryTotals& t)
{
    using namespace statstext;
    StatisticsReport r;
    auto row = [&r](const QString& label, const QString& value) {
        r.Label << label;
        r.Value << value;
    };
    row(QStringLiteral("Number of cards"), Spaced(t.copies) + QStringLiteral(" Cards  (%1 Card Records)").arg(t.records));
    const bool all = t.red > 0 && t.black > 0 && t.white > 0 && t.blue > 0 && t.green > 0 && t.gold > 0 && t.artifacts > 0;
    QString colors, others;
    for (const auto& [n, word] : {std::pair{t.red, " Red, "}, {t.black, " Black, "}, {t.white, " White, "}, {t.blue, " Blue, "},
                                  {t.green, " Green, "}})
        if (n > 0)
            colors += Spaced(n) + QLatin1String(word);
    if (t.gold > 0)
        others += Spaced(t.gold) + QStringLiteral(" Gold, ");
    if (t.artifacts > 0)
        others += Spaced(t.artifacts) + QStringLiteral(" Artifacts");
    auto finish = [](QString v) {
        if (v.endsWith(QLatin1String(", ")))
            v.chop(2);
        return v.isEmpty() ? QStringLiteral(" ") : v;
    };
    if (all) {
        row(QStringLiteral("Colors"), colors);
        row(QString(), finish(others));
    } else {
        row(QStringLiteral("Colors"), finish(colors + others));
    }
    row(QStringLiteral("Types"), Spaced(t.lands) + QStringLiteral(" Land(s)\t%1 Creature(s)\t%2 Spell(s)").arg(t.creatures).arg(t.spells));
    row(QStringLiteral("Rarity"), Spaced(t.rares) + QStringLiteral(" Rare(s)\t%1 Uncommon(s)\t%2 Common(s)\t%3 Foil(s)\t%4 Non-Foil(s)")
                                                         .arg(t.uncommons).arg(t.commons).arg(t.foils).arg(t.nonFoils));
    row(QStringLiteral("Card Value"), QStringLiteral(" ") + CurrencyMoney(t.worth));
    row(QStringLiteral("Cards to Sell"), Spaced(t.sell) + QStringLiteral("  (") + CurrencyMoney(t.sellWorth) + QLatin1Char(')'));
    row(QStringLiteral("Cards to Buy"), Spaced(t.buy) + QStringLiteral("  (") + CurrencyMoney(t.buyWorth) + QLatin1Char(')'));
    row(QStringLiteral("Cards in Use"), Spaced(t.used));
    const StatsOptions o = inventoryStatsOptions();
    int inRow = 0;
    for (int i = int(t.editions.size()) - 1; i >= 0; --i) {
        const qint64 n = t.editions[size_t(i)];
        if (n < 1)
            continue;
        const QString piece = QString::number(n) + QLatin1Char(' ') + (*o.Editions)[size_t(i)].Name;
        if (inRow == 0)
            row(r.Label.last() != QLatin1String("Cards by Edition") && !r.Label.last().isEmpty() ? QStringLiteral("Cards by Edition")
                                                                                              : QString(),
                QLatin1Char(' ') + piece);
        else
            r.Value.last() += QLatin1Char('\t') + piece;
        inRow = (inRow + 1) % 3;
    }
    return reportRows(r);
}

StatisticsReport oursStats(const QString& inventory)
{
    return StatsOfSource(inventory, QStringLiteral("SELECT * FROM Cards"), inventoryStatsOptions());
}

bool sameStats(benchmark::State& state, int rows)
{
    const QString inv = inventoryFor(rows);
    return SameResult(state, "stats/" + std::to_string(rows), [&] { return reportRows(oursStats(inv)); },
                      [&] { return expectedRows(raw::InventoryStats(Std(inv), editionCodes())); });
}

void BM_Stats_Pair(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameStats(state, rows))
        return;
    const QString inv = inventoryFor(rows);
    const std::vector<std::string> codes = editionCodes();
    TimeInTurns(state, kRounds, [&](bool ours) {
        if (ours)
            benchmark::DoNotOptimize(oursStats(inv).CardCopies);
        else
            benchmark::DoNotOptimize(raw::InventoryStats(Std(inv), codes).copies);
    });
}

// --- Whole-database text export --------------------------------------------------------

QString exportTarget(const char* side, int rows)
{
    return QStringLiteral("%1/scratch-export-%2-%3.txt").arg(dataDir(), QLatin1String(side)).arg(rows);
}

int oursExport(int rows, const QString& out)
{
    ScriptedUiServices ui;
    AppState st;
    st.Ui = &ui;
    return WriteDatabaseText(st, GeneratedMaster(rows), DatabaseKind::Master, QStringLiteral("SELECT * FROM Cards "), out).Rows;
}

bool sameExport(benchmark::State& state, int rows)
{
    return SameResult(
        state, "export/" + std::to_string(rows),
        [&] {
            return std::to_string(oursExport(rows, exportTarget("ours", rows))) + " rows";
        },
        [&] {
            const std::int64_t n = raw::ExportMasterText(Std(GeneratedMaster(rows)), Std(exportTarget("raw", rows)));
            const std::string diff = fileDifference(exportTarget("ours", rows), exportTarget("raw", rows));
            return std::to_string(n) + " rows" + (diff.empty() ? "" : ", " + diff);
        });
}

void BM_Export_Pair(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameExport(state, rows))
        return;
    const std::string master = Std(GeneratedMaster(rows));
    TimeInTurns(state, kRounds, [&](bool ours) {
        if (ours)
            benchmark::DoNotOptimize(oursExport(rows, exportTarget("ours", rows)));
        else
            benchmark::DoNotOptimize(raw::ExportMasterText(master, Std(exportTarget("raw", rows))));
    });
    QFile::remove(exportTarget("ours", rows));
    QFile::remove(exportTarget("raw", rows));
}

// --- Copy database onto a new file -----------------------------------------------------

// A master list of a few rows (its first rows), made once: its copy is the
// command's fixed cost.
constexpr int kSmallRows = 100;

QString smallMaster()
{
    const QString path = QStringLiteral("%1/master-%2.mdb").arg(dataDir()).arg(kSmallRows);
    if (QFile::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".partial");
    removeFile(partial);
    AppState st;
    CreateMasterDB(partial);
    {
        raw::Db db(Std(partial), SQLITE_OPEN_READWRITE);
        raw::Stmt attach(db, "ATTACH ?1 AS m");
        attach.bind(1, Std(GeneratedMaster(100000)));
        attach.step();
        db.exec("INSERT INTO Cards SELECT * FROM m.Cards WHERE rowid <= " + std::to_string(kSmallRows));
    }
    QFile::rename(partial, path);
    return path;
}

QString copySource(int rows)
{
    return rows == kSmallRows ? smallMaster() : GeneratedMaster(rows);
}

int oursCopy(int rows, const QString& target)
{
    ScriptedUiServices ui;
    AppState st;
    st.Ui = &ui;
    return CopyDatabaseRecords(st, copySource(rows), target).Rows;
}

bool sameCopy(benchmark::State& state, int rows)
{
    return SameResult(
        state, "copy/" + std::to_string(rows),
        [&] {
            const QString target = scratch("copy-check", rows, 0);
            const int n = oursCopy(rows, target);
            const std::string digest = std::to_string(n) + " rows; " + tableDigest(target);
            removeFile(target);
            return digest;
        },
        [&] {
            const QString target = scratch("copy-check-raw", rows, 0);
            const std::int64_t n = raw::CopyCardFile(Std(copySource(rows)), Std(target));
            const std::string digest = std::to_string(n) + " rows; " + tableDigest(target);
            removeFile(target);
            return digest;
        });
}

void BM_Copy_Ours(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameCopy(state, rows))
        return;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = scratch("copy", rows, n++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(oursCopy(rows, target));
        state.PauseTiming();
        removeFile(target);
        state.ResumeTiming();
    }
}

void BM_Copy_Raw(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameCopy(state, rows))
        return;
    const std::string master = Std(copySource(rows));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = scratch("copy-raw", rows, n++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(raw::CopyCardFile(master, Std(target)));
        state.PauseTiming();
        removeFile(target);
        state.ResumeTiming();
    }
}

void BM_Copy_Pair(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameCopy(state, rows))
        return;
    const std::string master = Std(copySource(rows));
    timeFileWriters(state, rows, "copy", [&](bool ours, const QString& target) {
        if (ours)
            benchmark::DoNotOptimize(oursCopy(rows, target));
        else
            benchmark::DoNotOptimize(raw::CopyCardFile(master, Std(target)));
    });
}

// --- Whole-database text import --------------------------------------------------------

int oursImport(int rows, const QString& target)
{
    ScriptedUiServices ui;
    AppState st;
    st.Ui = &ui;
    const RowsOutcome added = ImportTextFile(st, NoQuestions(), DatabaseKind::Master, masterTextFor(rows), target);
    if (added.Rows < 0) {
        for (const auto& m : ui.Messages)
            std::fprintf(stderr, "import: %s\n", qPrintable(m.Prompt));
        std::fprintf(stderr, "import: %s\n", qPrintable(added.End.Reason));
    }
    return added.Rows;
}

std::int64_t rawImport(int rows, const QString& target)
{
    return raw::ImportMasterText(Std(masterTextFor(rows)), Std(target), masterSchema());
}

bool sameImport(benchmark::State& state, int rows)
{
    return SameResult(
        state, "import/" + std::to_string(rows),
        [&] {
            const QString target = scratch("import-check", rows, 0);
            const int n = oursImport(rows, target);
            const std::string digest = std::to_string(n) + " rows; " + tableDigest(target);
            removeFile(target);
            return digest;
        },
        [&] {
            const QString target = scratch("import-check-raw", rows, 0);
            const std::int64_t n = rawImport(rows, target);
            const std::string digest = std::to_string(n) + " rows; " + tableDigest(target);
            removeFile(target);
            return digest;
        });
}

void BM_Import_Pair(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameImport(state, rows))
        return;
    masterSchema();
    const auto import = [](bool ours, int n, const QString& target) {
        if (ours)
            benchmark::DoNotOptimize(oursImport(n, target));
        else
            benchmark::DoNotOptimize(rawImport(n, target));
    };
    // Above the base size, each run follows the same side's import of the
    // base size, timed here: its time per row is held against the large
    // one's of the same round (the two meet the machine alike; imports
    // timed in benchmarks minutes apart differed by half when the machine's
    // speed moved in between).
    const bool large = rows != kBaseRows;
    std::vector<double> base[2];
    if (large)
        masterTextFor(kBaseRows);
    const auto baseImport = [&](bool ours) {
        const QString target = scratch(ours ? "import-base" : "import-base-raw", kBaseRows, 0);
        const auto start = std::chrono::steady_clock::now();
        import(ours, kBaseRows, target);
        base[ours ? 0 : 1].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        removeFile(target);
    };
    const TurnTimes times = timeFileWriters(
        state, rows, "import", [&](bool ours, const QString& target) { import(ours, rows, target); }, kImportRounds,
        large ? std::function<void(bool)>(baseImport) : std::function<void(bool)>());
    for (int side = 0; side < 2 && large; ++side) {
        std::vector<double> growth;
        for (size_t i = 0; i < base[side].size() && i < times.wall[side].size(); ++i)
            if (base[side][i] > 0)
                growth.push_back(times.wall[side][i] / base[side][i] / (double(rows) / kBaseRows));
        if (!growth.empty())
            state.counters[side == 0 ? "ours_growth" : "raw_growth"] = MedianOf(growth);
    }
}

// Our import alone in this process (a run of its own): its peak resident
// memory, the program's own start included.
int importChild(int rows)
{
    masterTextFor(rows);
    masterSchema();
    const QString target = scratch("import-peak", rows, 0);
    const long before = PeakResidentKb();
    const qint64 added = oursImport(rows, target);
    removeFile(target);
    ChildAnswer(QStringLiteral("rows=%1 start_kb=%2 peak_kb=%3").arg(added).arg(before).arg(PeakResidentKb()));
    return added == rows ? 0 : 1;
}

// The raw import's peak in a process that loads SQLite alone (raw_import,
// bench/raw): its answer, or "" when it failed.
QString rawImportPeak(int rows)
{
    const QString empty = QStringLiteral("%1/empty-master-schema.mdb").arg(dataDir());
    removeFile(empty);
    CreateMasterDB(empty);
    const QString target = scratch("import-peak-raw", rows, 0);
    const QString answer = RunForAnswer(QStringLiteral(QV_RAW_IMPORT_EXE), {masterTextFor(rows), target, empty});
    removeFile(target);
    removeFile(empty);
    return answer;
}

// --- Finds no index serves ------------------------------------------------------------

const char* const kEarly = "[Text] Like \"*regenerate*\"";
const char* const kNowhere = "[Text] Like \"*no card says this*\"";
// The same criteria for SQLite alone.
const char* const kEarlyRaw = "Text LIKE '%regenerate%'";
const char* const kNowhereRaw = "Text LIKE '%no card says this%'";
constexpr int kFinds = 100;

QString gridSql()
{
    return QStringLiteral("SELECT * FROM Cards ORDER BY %1").arg(BuiltInSortOrder(DatabaseKind::Master));
}

// The master grid's order as the set runs it: cut after the unique (Name, Edition).
const char* const kCutGridOrder = "Name, Color, Edition";

std::string earlyRawSql()
{
    return std::string("SELECT rowid FROM Cards WHERE ") + kEarlyRaw + " ORDER BY " + kCutGridOrder + " LIMIT 1";
}

qint64 oursFirstEarly(int rows)
{
    DatabasePtr db = OpenDatabase(GeneratedMaster(rows), false, true);
    RecordsetPtr rs = db->OpenRecordset(gridSql(), RecordsetType::Dynaset);
    rs->FindFirst(QString::fromLatin1(kEarly));
    return rs->NoMatch() ? 0 : rs->GetBookmark();
}

bool sameEarly(benchmark::State& state, int rows)
{
    return SameResult(
        state, "early/" + std::to_string(rows), [&] { return "rowid " + std::to_string(oursFirstEarly(rows)); },
        [&] { return "rowid " + std::to_string(raw::Scan(Std(GeneratedMaster(rows)), earlyRawSql()).sum); });
}

// 100 finds of an early match on an open grid set.
void BM_FindEarly_Ours(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameEarly(state, rows))
        return;
    DatabasePtr db = OpenDatabase(GeneratedMaster(rows), false, true);
    RecordsetPtr rs = db->OpenRecordset(gridSql(), RecordsetType::Dynaset);
    rs->FindFirst(QString::fromLatin1(kEarly));
    for (auto _ : state)
        for (int i = 0; i < kFinds; ++i)
            rs->FindFirst(QString::fromLatin1(kEarly));
}

void BM_FindEarly_Raw(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameEarly(state, rows))
        return;
    raw::Db db(Std(GeneratedMaster(rows)));
    raw::Stmt st(db, earlyRawSql());
    for (auto _ : state)
        for (int i = 0; i < kFinds; ++i) {
            benchmark::DoNotOptimize(st.step() ? st.integer(0) : 0);
            st.reset();
        }
}

// The first find on a fresh grid set, opening included. A grid's set counts
// its rows when it opens (the grid shows them at once), so the raw side
// counts them too. The find alone, after the open, is a counter: it is what
// a person waits for who finds in a grid that is already shown.
void BM_FindEarlyCold_Ours(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameEarly(state, rows))
        return;
    const QString master = GeneratedMaster(rows);
    double findMs = 0;
    for (auto _ : state) {
        DatabasePtr db = OpenDatabase(master, false, true);
        RecordsetPtr rs = db->OpenRecordset(gridSql(), RecordsetType::Dynaset);
        const auto t0 = std::chrono::steady_clock::now();
        rs->FindFirst(QString::fromLatin1(kEarly));
        findMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(rs->NoMatch());
    }
    state.counters["find_ms"] = findMs / double(state.iterations());
}

void BM_FindEarlyCold_Raw(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameEarly(state, rows))
        return;
    const std::string master = Std(GeneratedMaster(rows));
    for (auto _ : state) {
        raw::Db db(master);
        benchmark::DoNotOptimize(db.scalar("SELECT count(*) FROM Cards"));
        raw::Stmt st(db, earlyRawSql());
        benchmark::DoNotOptimize(st.step() ? st.integer(0) : 0);
    }
}

// A find that matches nowhere on a fresh grid set (opened before the timer
// starts; its keyset is read as the find needs it), against one scan of the
// table. Each side scans the table once before it is timed: the first scan
// on a newly opened file fills the handle's page cache, whose memory the
// system hands over page by page (about 470 page faults at 100,000 rows,
// 50 to 100 ms on a busy virtual machine), and whether a side pays it
// depends on what the allocator kept of the handle before it. The file's
// first use is measured apart, by the first find on a freshly opened file
// (FindEarlyCold).
bool sameNowhere(benchmark::State& state, int rows)
{
    return SameResult(
        state, "nowhere/" + std::to_string(rows),
        [&] {
            DatabasePtr db = OpenDatabase(GeneratedMaster(rows), false, true);
            RecordsetPtr rs = db->OpenRecordset(gridSql(), RecordsetType::Dynaset);
            rs->FindFirst(QString::fromLatin1(kNowhere));
            return std::string(rs->NoMatch() ? "no match" : "a match");
        },
        [&] {
            return std::string(raw::Scan(Std(GeneratedMaster(rows)), std::string("SELECT rowid FROM Cards WHERE ") + kNowhereRaw).rows
                                       == 0
                                   ? "no match"
                                   : "a match");
        });
}

// Timed in turns: a side's runs back to back moved by half as the
// machine's other work came and went.
void BM_FindNowhere_Pair(benchmark::State& state)
{
    const int rows = int(state.range(0));
    if (!sameNowhere(state, rows))
        return;
    DatabasePtr db = OpenDatabase(GeneratedMaster(rows), false, true);
    db->OpenRecordset(gridSql(), RecordsetType::Dynaset)->FindFirst(QString::fromLatin1(kNowhere));
    raw::Db rawDb(Std(GeneratedMaster(rows)));
    raw::Stmt st(rawDb, std::string("SELECT rowid FROM Cards WHERE ") + kNowhereRaw);
    const auto scan = [&] {
        while (st.step())
            benchmark::DoNotOptimize(st.integer(0));
        st.reset();
    };
    scan();
    RecordsetPtr rs;
    TimeInTurns(
        state, kNowhereRounds,
        [&](bool ours) {
            if (ours)
                rs->FindFirst(QString::fromLatin1(kNowhere));
            else
                scan();
        },
        [&](bool) { rs.reset(); },
        [&](bool ours) {
            if (ours)
                rs = db->OpenRecordset(gridSql(), RecordsetType::Dynaset);
        });
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (BenchAtMillion())
        b->Arg(1000000);
    b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

void pairSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (BenchAtMillion())
        b->Arg(1000000);
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

// The import also at the large size, where asked for (its time per row and
// its memory must not grow with the list).
void importSizes(benchmark::internal::Benchmark* b)
{
    for (int rows : BenchRowCounts())
        b->Arg(rows);
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

// The whole-file pairs: both sides in turns, the median of each (see
// TimeInTurns).
BENCHMARK(BM_Stats_Pair)->Apply(pairSizes);
BENCHMARK(BM_Export_Pair)->Apply(pairSizes);
BENCHMARK(BM_Copy_Pair)->Apply(pairSizes);
// The fixed cost of a copy: a list of a few rows.
BENCHMARK(BM_Copy_Ours)->Arg(kSmallRows)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(20);
BENCHMARK(BM_Copy_Raw)->Arg(kSmallRows)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(20);
BENCHMARK(BM_Import_Pair)->Apply(importSizes);
BENCHMARK(BM_FindEarly_Ours)->Apply(sizes)->Iterations(1);
BENCHMARK(BM_FindEarly_Raw)->Apply(sizes)->Iterations(1);
BENCHMARK(BM_FindEarlyCold_Ours)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_FindEarlyCold_Raw)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_FindNowhere_Pair)->Apply(pairSizes);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString task = ChildTask(argc, argv);
    if (!task.isEmpty()) {
        // "import:<rows>"
        const QStringList parts = task.split(QLatin1Char(':'));
        return parts.value(0) == QLatin1String("import") ? importChild(parts.value(1).toInt()) : 2;
    }
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, reporter))
        return 1;
    reporter.PrintPairs({{"copy database: its fixed cost", "Copy", 0}}, kSmallRows);
    for (int rows : BenchRowCounts()) {
        const QString n = QStringLiteral("/%1").arg(rows);
        if (!reporter.PrintPairs({{"statistics of an inventory", "Stats", 1.5},
                                  {"whole-database text export", "Export", 1.5},
                                  {"copy database onto a new file", "Copy", 1.2},
                                  {"whole-database text import", "Import", 1.3},
                                  {"FindFirst early match x100", "FindEarly", 0},
                                  {"open grid set + first early find", "FindEarlyCold", 0},
                                  {"FindFirst, no match, fresh set", "FindNowhere", 1.1}},
                                 rows))
            continue;
        const QString early = QStringLiteral("BM_FindEarly_Ours%1").arg(n);
        if (reporter.wall.contains(early))
            RatioReporter::PrintTimeGoal("one early-match find", reporter.wall[early] / kFinds, reporter.cpu[early] / kFinds, 20);
        const QString cold = QStringLiteral("BM_FindEarlyCold_Ours%1.find_ms").arg(n);
        if (reporter.counters.contains(cold))
            RatioReporter::PrintTimeGoal("first early-match find, fresh set", reporter.counters[cold], -1, 20);
        // The import's memory, each side in a process of its own.
        if (reporter.wall.contains(QStringLiteral("BM_Import_Ours%1").arg(n))) {
            const QString ours = RunChild(QStringLiteral("import:%1").arg(rows));
            const QString raw = rawImportPeak(rows);
            const double peak = AnswerValue(ours, QStringLiteral("peak_kb")) / 1024.0;
            const double rawPeak = AnswerValue(raw, QStringLiteral("peak_kb")) / 1024.0;
            const bool met = peak > 0 && rawPeak > 0 && peak - rawPeak < 20;
            std::printf("  text import, peak resident in its own process: ours %.1f MB (at its start %.1f MB), raw %.1f MB "
                        "(at its start %.1f MB): %+.1f MB (goal < +20 MB)%s\n",
                        peak, AnswerValue(ours, QStringLiteral("start_kb")) / 1024.0, rawPeak,
                        AnswerValue(raw, QStringLiteral("start_kb")) / 1024.0, peak - rawPeak, met ? "" : "  OVER GOAL");
        }
    }
    // The time per row of each round's large import against its base-size
    // import (see BM_Import_Pair), the median of the rounds.
    for (int rows : BenchRowCounts()) {
        const QString pair = QStringLiteral("BM_Import_Pair/%1.").arg(rows);
        const double growth = reporter.counters.value(pair + QStringLiteral("ours_growth"));
        if (rows == kBaseRows || growth <= 0)
            continue;
        std::printf("\ntext import, wall time per row at %d against 100,000: x%.2f (goal <= 1.3, linear)%s\n", rows, growth,
                    growth <= 1.3 ? "" : "  OVER GOAL");
        // SQLite alone doing the same import, for scale: its own growth.
        const double raw = reporter.counters.value(pair + QStringLiteral("raw_growth"));
        if (raw > 0)
            std::printf("  the same for SQLite alone: x%.2f\n", raw);
    }
    benchmark::Shutdown();
    return 0;
}
