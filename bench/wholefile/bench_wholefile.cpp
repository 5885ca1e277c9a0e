// Work that walks a whole file, ours (the program's command code) against
// the same work done directly with SQLite in the same run, on generated
// master lists of 100,000 and 1,000,000 rows (kept in the build folder):
//  - the statistics of an inventory (every row of "SELECT * FROM Cards");
//  - the whole-database text export of a master list;
//  - copy database onto a new file;
//  - the whole-database text import into a new master list (with the
//    import's peak resident memory);
//  - FindFirst with a criteria no index serves, matched early in the grid's
//    order (100 finds, and the first on a fresh set) and matched nowhere.
// Every timed part opens its files itself on both sides. Each pair prints
// ours / raw at the end, wall and CPU (of every thread), with OVER GOAL for
// any goal missed.
#include "analysis/statistics_report.h"
#include "app/app_state.h"
#include "app/column_layout.h"
#include "bench_data.h"
#include "ratio_reporter.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "maintenance/database_copy.h"
#include "platform/dao/dao_connection.h"
#include "platform/dao/database.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/recordset.h"
#include "platform/text/text_codec.h"
#include "platform/ui/scripted_ui_services.h"
#include "transfer/database_text.h"
#include "transfer/database_text_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <benchmark/benchmark.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <thread>

namespace {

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

// An inventory of as many rows as the master list, made once from it.
QString inventoryFor(int rows)
{
    const QString path = QStringLiteral("%1/inventory-%2.mdb").arg(dataDir()).arg(rows);
    if (QFile::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".partial");
    removeFile(partial);
    AppState st;
    if (CreateInventoryDB(st, partial) != -1)
        return {};
    sqlite3* db = nullptr;
    sqlite3_open(partial.toUtf8().constData(), &db);
    const QByteArray attach = "ATTACH " + dao::quoteLiteral(GeneratedMaster(rows)).toUtf8() + " AS m";
    char* err = nullptr;
    const QByteArray fill = attach +
                            "; BEGIN; INSERT INTO Cards (Qty, Buy, Sell, Name, Value, Rarity, Edition, Color, Artist, Misc, "
                            "Type, Used, Seq, PrintFormat) SELECT 1 + rowid % 4, rowid % 3, rowid % 2, Name, Value, Rarity, "
                            "Edition, Color, Artist, Misc, Type, rowid % 2, Seq, PrintFormat FROM m.Cards ORDER BY rowid; "
                            "COMMIT; DETACH m;";
    if (sqlite3_exec(db, fill.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "inventory: %s\n", err);
        sqlite3_free(err);
        sqlite3_close(db);
        return {};
    }
    sqlite3_close(db);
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
    if (WriteDatabaseText(st, GeneratedMaster(rows), Master, QStringLiteral("SELECT * FROM Cards "), path + QStringLiteral(".partial")) != rows)
        return {};
    QFile::rename(path + QStringLiteral(".partial"), path);
    return path;
}

QString textOf(sqlite3_stmt* st, int c)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
}

// --- Statistics of an inventory -----------------------------------------------------

void BM_Stats_Ours(benchmark::State& state)
{
    const QString inv = inventoryFor(int(state.range(0)));
    qint64 copies = 0;
    StatsOptions o;
    o.Kind = Inventory;
    for (auto _ : state)
        copies = StatsOfSource(inv, QStringLiteral("SELECT * FROM Cards"), o).CardCopies;
    state.counters["copies"] = double(copies);
}

// The same columns, read and tallied the same way (case folded text
// compared, numbers summed per row).
void BM_Stats_Raw(benchmark::State& state)
{
    const QString inv = inventoryFor(int(state.range(0)));
    qint64 copies = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(inv.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Cards", -1, &st, nullptr);
        QHash<QString, int> cols;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            cols.insert(QString::fromUtf8(sqlite3_column_name(st, c)), c);
        const int fQty = cols.value(QStringLiteral("Qty")), fBuy = cols.value(QStringLiteral("Buy")),
                  fSell = cols.value(QStringLiteral("Sell")), fUsed = cols.value(QStringLiteral("Used")),
                  fValue = cols.value(QStringLiteral("Value")), fEdition = cols.value(QStringLiteral("Edition")),
                  fColor = cols.value(QStringLiteral("Color")), fType = cols.value(QStringLiteral("Type")),
                  fRarity = cols.value(QStringLiteral("Rarity")), fFinish = cols.value(QStringLiteral("PrintFormat")),
                  fName = cols.value(QStringLiteral("Name"));
        qint64 total = 0, worth = 0, buy = 0, sell = 0, used = 0, creatures = 0, rares = 0, foils = 0, movers = 0;
        QHash<QString, qint64> byEdition, byColor;
        copies = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Every column comes out of the row, as a set's row does.
            QVariantList row;
            row.reserve(sqlite3_column_count(st));
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: row.append(sqlite3_column_int(st, c)); break;
                case SQLITE_FLOAT: row.append(sqlite3_column_double(st, c)); break;
                case SQLITE_NULL: row.append(QVariant()); break;
                default: row.append(textOf(st, c));
                }
            }
            const qint64 k = row[fQty].toLongLong();
            copies += k;
            total += k;
            byEdition[row[fEdition].toString().trimmed().toUpper()] += k;
            worth += qRound64(row[fValue].toDouble() * 10000) * k;
            buy += row[fBuy].toLongLong();
            sell += row[fSell].toLongLong();
            used += row[fUsed].toLongLong();
            byColor[row[fColor].toString().toUpper()] += k;
            const QString type = row[fType].toString().toUpper();
            if (type.startsWith(QLatin1String("CREATURE")) || type.startsWith(QLatin1String("SUMMON")))
                creatures += k;
            if (row[fRarity].toString().toUpper().startsWith(QLatin1Char('R')))
                rares += k;
            if (row[fFinish].toString().toUpper().startsWith(QLatin1Char('F')))
                foils += k;
            const QString name = row[fName].toString();
            if (name.endsWith(QLatin1String(" Diamond"), Qt::CaseInsensitive) || name.startsWith(QLatin1String("Mox "), Qt::CaseInsensitive))
                movers += k;
        }
        benchmark::DoNotOptimize(total + worth + buy + sell + used + creatures + rares + foils + movers);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    state.counters["copies"] = double(copies);
}

// --- Whole-database text export --------------------------------------------------------

void BM_Export_Ours(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString master = GeneratedMaster(rows);
    const QString out = QStringLiteral("%1/scratch-export-%2.txt").arg(dataDir()).arg(rows);
    ScriptedUiServices ui;
    AppState st;
    st.Ui = &ui;
    int written = 0;
    for (auto _ : state)
        written = WriteDatabaseText(st, master, Master, QStringLiteral("SELECT * FROM Cards "), out);
    QFile::remove(out);
    if (written != rows)
        state.SkipWithError("rows missing");
}

// The same lines, made by the same line maker from the raw statement's values.
void BM_Export_Raw(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString master = GeneratedMaster(rows);
    const QString out = QStringLiteral("%1/scratch-export-raw-%2.txt").arg(dataDir()).arg(rows);
    int written = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(master.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Cards", -1, &st, nullptr);
        QHash<QString, int> cols;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            cols.insert(QString::fromUtf8(sqlite3_column_name(st, c)), c);
        QFile f(out);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write((DatabaseTextHeader(Master) + QStringLiteral("\r\n")).toUtf8());
        written = 0;
        auto valueOf = [&](const QString& name) -> QVariant {
            const auto it = cols.constFind(name);
            if (it == cols.constEnd())
                return QVariant();
            return DaoConnection::columnValue(st, *it, FieldType::Text, false);
        };
        while (sqlite3_step(st) == SQLITE_ROW) {
            f.write((DatabaseTextLine(Master, valueOf) + QStringLiteral("\r\n")).toUtf8());
            ++written;
        }
        f.close();
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    QFile::remove(out);
    if (written != rows)
        state.SkipWithError("rows missing");
}

// --- Copy database onto a new file -----------------------------------------------------

void BM_Copy_Ours(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString master = GeneratedMaster(rows);
    ScriptedUiServices ui;
    AppState st;
    st.Ui = &ui;
    int copied = 0, n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = scratch("copy", rows, n++);
        state.ResumeTiming();
        copied = CopyDatabaseRecords(st, master, target);
        state.PauseTiming();
        removeFile(target);
        state.ResumeTiming();
    }
    if (copied != rows)
        state.SkipWithError("rows missing");
}

// A new file of the kind made the same way, then every row in one statement.
void BM_Copy_Raw(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString master = GeneratedMaster(rows);
    AppState st;
    int n = 0;
    qint64 copied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = scratch("copy-raw", rows, n++);
        state.ResumeTiming();
        CreateMasterDB(st, target);
        sqlite3* db = nullptr;
        sqlite3_open(target.toUtf8().constData(), &db);
        const QByteArray sql = "ATTACH " + dao::quoteLiteral(master).toUtf8() +
                               " AS src; BEGIN; INSERT INTO main.Cards SELECT * FROM src.Cards; COMMIT; DETACH src;";
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        copied = sqlite3_total_changes64(db);
        sqlite3_close(db);
        state.PauseTiming();
        removeFile(target);
        state.ResumeTiming();
    }
    if (copied != rows)
        state.SkipWithError("rows missing");
}

// --- Whole-database text import --------------------------------------------------------

// The most resident memory the process holds while it runs, sampled every
// few milliseconds on a thread of its own.
class ResidentPeak {
public:
    ResidentPeak() : base_(ResidentKb()), peak_(base_)
    {
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                peak_.store(std::max(peak_.load(), ResidentKb()));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    // The growth over the memory held at the start, in kB.
    long stop()
    {
        stop_.store(true);
        thread_.join();
        peak_.store(std::max(peak_.load(), ResidentKb()));
        return peak_.load() - base_;
    }

private:
    long base_;
    std::atomic<long> peak_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_Import_Ours(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString text = masterTextFor(rows);
    ScriptedUiServices ui;
    AppState st;
    st.Ui = &ui;
    int added = 0, n = 0;
    long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = scratch("import", rows, n++);
        ResidentPeak resident;
        state.ResumeTiming();
        added = ImportTextFile(st, Master, text, target);
        state.PauseTiming();
        peak = std::max(peak, resident.stop());
        removeFile(target);
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = double(peak) / 1024.0;
    if (added != rows)
        state.SkipWithError("rows missing");
}

// The same reader over the same text and prepared INSERTs in one transaction.
void BM_Import_Raw(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString text = masterTextFor(rows);
    AppState st;
    const QByteArray sql = RawTextInsertSql(Master);
    int added = 0, n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = scratch("import-raw", rows, n++);
        state.ResumeTiming();
        CreateMasterDB(st, target);
        QFile in(text);
        in.open(QIODevice::ReadOnly);
        DatabaseTextReader reader(textcodec::Decode(in.readAll()));
        reader.ReadHeader();
        sqlite3* db = nullptr;
        sqlite3_open(target.toUtf8().constData(), &db);
        added = RawInsertTextRecords(db, sql, reader, Master);
        sqlite3_close(db);
        state.PauseTiming();
        removeFile(target);
        state.ResumeTiming();
    }
    if (added != rows)
        state.SkipWithError("rows missing");
}

// --- Finds no index serves ------------------------------------------------------------

const char* const kEarly = "[Text] Like \"*regenerate*\"";
const char* const kNowhere = "[Text] Like \"*no card says this*\"";
constexpr int kFinds = 100;

QString gridSql()
{
    return QStringLiteral("SELECT * FROM Cards ORDER BY %1").arg(BuiltInSortOrder(Master));
}

// The grid's order as the set runs it: cut after the unique (Name, Edition).
QString cutGridOrder()
{
    QStringList kept;
    bool name = false, edition = false;
    for (const QString& term : BuiltInSortOrder(Master).split(QLatin1Char(','))) {
        kept << term.trimmed();
        const QString bare = term.trimmed().remove(QLatin1Char('[')).remove(QLatin1Char(']')).section(QLatin1Char(' '), 0, 0);
        name = name || bare.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0;
        edition = edition || bare.compare(QLatin1String("Edition"), Qt::CaseInsensitive) == 0;
        if (name && edition)
            break;
    }
    return kept.join(QStringLiteral(", "));
}

struct RawFind {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    RawFind(int rows, const char* criteria, bool ordered)
    {
        sqlite3_open_v2(GeneratedMaster(rows).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        RegisterJetFunctions(db);
        const QString crit = TranslateJetSql(QString::fromLatin1(criteria));
        const QString sql = ordered ? QStringLiteral("SELECT rowid FROM Cards WHERE %1 ORDER BY %2 LIMIT 1").arg(crit, cutGridOrder())
                                    : QStringLiteral("SELECT rowid FROM Cards WHERE %1").arg(crit);
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    }
    qint64 run()
    {
        qint64 id = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            id = sqlite3_column_int64(st, 0);
        sqlite3_reset(st);
        return id;
    }
    ~RawFind()
    {
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
};

// 100 finds of an early match on an open grid set.
void BM_FindEarly_Ours(benchmark::State& state)
{
    DatabasePtr db = OpenDatabase(GeneratedMaster(int(state.range(0))), false, true);
    RecordsetPtr rs = db->OpenRecordset(gridSql(), RecordsetType::Dynaset);
    rs->FindFirst(QString::fromLatin1(kEarly));
    for (auto _ : state)
        for (int i = 0; i < kFinds; ++i)
            rs->FindFirst(QString::fromLatin1(kEarly));
    if (rs->NoMatch())
        state.SkipWithError("no match");
}

void BM_FindEarly_Raw(benchmark::State& state)
{
    RawFind raw(int(state.range(0)), kEarly, true);
    raw.run();
    for (auto _ : state)
        for (int i = 0; i < kFinds; ++i)
            benchmark::DoNotOptimize(raw.run());
}

// The first find on a fresh grid set, opening included. A grid's set counts
// its rows when it opens (the grid shows them at once), so the raw side
// counts them too. The find alone, after the open, is a counter: it is what
// a person waits for who finds in a grid that is already shown.
void BM_FindEarlyCold_Ours(benchmark::State& state)
{
    const QString master = GeneratedMaster(int(state.range(0)));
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
    for (auto _ : state) {
        RawFind raw(int(state.range(0)), kEarly, true);
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(raw.db, "SELECT count(*) FROM Cards", -1, &count, nullptr);
        if (sqlite3_step(count) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int64(count, 0));
        sqlite3_finalize(count);
        benchmark::DoNotOptimize(raw.run());
    }
}

// A find that matches nowhere, against one scan of the table.
void BM_FindNowhere_Ours(benchmark::State& state)
{
    DatabasePtr db = OpenDatabase(GeneratedMaster(int(state.range(0))), false, true);
    RecordsetPtr rs = db->OpenRecordset(gridSql(), RecordsetType::Dynaset);
    rs->MoveLast();
    rs->MoveFirst();
    // The first scan of a connection also fills its page cache: both sides
    // make it before the timed part.
    rs->FindFirst(QString::fromLatin1(kNowhere));
    for (auto _ : state)
        rs->FindFirst(QString::fromLatin1(kNowhere));
    if (!rs->NoMatch())
        state.SkipWithError("a match");
}

void BM_FindNowhere_Raw(benchmark::State& state)
{
    RawFind raw(int(state.range(0)), kNowhere, false);
    raw.run();
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.run());
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (BenchAtMillion())
        b->Arg(1000000);
    b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

BENCHMARK(BM_Stats_Ours)->Apply(sizes)->Iterations(2);
BENCHMARK(BM_Stats_Raw)->Apply(sizes)->Iterations(2);
BENCHMARK(BM_Export_Ours)->Apply(sizes)->Iterations(2);
BENCHMARK(BM_Export_Raw)->Apply(sizes)->Iterations(2);
BENCHMARK(BM_Copy_Ours)->Apply(sizes)->Iterations(2);
BENCHMARK(BM_Copy_Raw)->Apply(sizes)->Iterations(2);
BENCHMARK(BM_Import_Ours)->Apply(sizes)->Iterations(1);
BENCHMARK(BM_Import_Raw)->Apply(sizes)->Iterations(1);
BENCHMARK(BM_FindEarly_Ours)->Apply(sizes)->Iterations(1);
BENCHMARK(BM_FindEarly_Raw)->Apply(sizes)->Iterations(1);
BENCHMARK(BM_FindEarlyCold_Ours)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_FindEarlyCold_Raw)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_FindNowhere_Ours)->Apply(sizes)->Iterations(5);
BENCHMARK(BM_FindNowhere_Raw)->Apply(sizes)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, reporter))
        return 1;
    for (int rows : {100000, 1000000}) {
        const QString n = QStringLiteral("/%1").arg(rows);
        reporter.PrintPairs({{"statistics of an inventory", "Stats", 1.5},
                             {"whole-database text export", "Export", 1.5},
                             {"copy database", "Copy", 1.5},
                             {"whole-database text import", "Import", 1.3},
                             {"FindFirst early match x100", "FindEarly", 0},
                             {"open grid set + first early find", "FindEarlyCold", 0},
                             {"FindFirst, no match", "FindNowhere", 1.0}},
                            rows);
        const QString early = QStringLiteral("BM_FindEarly_Ours%1").arg(n);
        if (reporter.wall.contains(early)) {
            const double each = reporter.wall[early] / kFinds;
            RatioReporter::PrintTimeGoal("one early-match find", each, 20);
        }
        const QString cold = QStringLiteral("BM_FindEarlyCold_Ours%1.find_ms").arg(n);
        if (reporter.counters.contains(cold))
            RatioReporter::PrintTimeGoal("first early-match find, fresh set", reporter.counters[cold], 20);
        const double peak = reporter.counters.value(QStringLiteral("BM_Import_Ours%1.peak_MB").arg(n), -1);
        if (peak >= 0)
            std::printf("  text import peak resident growth: %.1f MB%s\n", peak,
                        rows >= 1000000 ? (peak < 60 ? " (goal < 60 MB)" : " (goal < 60 MB)  OVER GOAL") : "");
    }
    const double small = reporter.wall.value(QStringLiteral("BM_Import_Ours/100000"));
    const double large = reporter.wall.value(QStringLiteral("BM_Import_Ours/1000000"));
    if (small > 0 && large > 0) {
        const double growth = large / small / 10.0;
        std::printf("\ntext import, time per row at 1,000,000 against 100,000: x%.2f (goal <= 1.3, linear)%s\n", growth,
                    growth <= 1.3 ? "" : "  OVER GOAL");
    }
    benchmark::Shutdown();
    return 0;
}
