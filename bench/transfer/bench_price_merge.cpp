// Merging a 10,000-line generic price list into the generated 100,000-row
// master list: ours (the dynaset ordered by name, a find per line and one
// per candidate row, the base-name check, the update through the set, the
// log, one transaction) against the same matching done with raw SQLite (one
// prepared indexed range SELECT per line, the same base-name check, a
// prepared UPDATE by rowid, the same log lines, one transaction). Both sides
// read the list with the same line reader and parser.
// Cold runs (a fresh copy of the file, nothing prepared) are measured apart
// from warm ones (the same file merged again; the raw side keeps its
// connection and statements). Prints the ratios ours / raw at the end.
#include "app/app_state.h"
#include "ratio_reporter.h"
#include "bench_data.h"
#include "db/card_vocabulary.h"
#include "db/slot_database.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/ui/scripted_ui_services.h"
#include "transfer/deck_list.h"
#include "transfer/price_list.h"
#include "transfer/price_merge.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kRows = 100000;
constexpr int kLines = 10000;

struct Fixture {
    QTemporaryDir dir;
    QString appDir;
    QString master;
    QString list;
    bool ok = false;
    int copies = 0;

    Fixture()
    {
        appDir = dir.path() + QStringLiteral("/");
        master = GeneratedMaster(kRows);
        if (master.isEmpty())
            return;
        // Every tenth card of the list by name, one line in twenty naming no
        // card, prices from 0.05 up.
        QStringList names;
        {
            DatabasePtr db = OpenDatabase(master, false, true);
            RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT Name FROM Cards ORDER BY rowid"),
                                                RecordsetType::Snapshot, RecordsetOption::ReadOnly);
            int i = 0;
            rs->MoveFirst();
            while (!rs->Eof() && names.size() < kLines) {
                if (i++ % (kRows / kLines) == 0)
                    names << CardBaseName(rs->Value(0).toString());
                rs->MoveNext();
            }
            rs->Close();
            db->Close();
        }
        QByteArray text;
        for (int i = 0; i < names.size(); ++i) {
            const QString name = i % 20 == 19 ? QStringLiteral("Nowhere Card %1").arg(i) : names[i];
            text += (name + QStringLiteral("  %1\r\n").arg(0.05 * (1 + i % 400), 0, 'f', 2)).toUtf8();
        }
        list = appDir + QStringLiteral("prices.txt");
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return;
        f.close();
        ok = names.size() == kLines;
    }

    // A fresh copy of the master list to merge into.
    QString copy()
    {
        const QString target = appDir + QStringLiteral("copy%1.mdb").arg(copies++);
        return BackupDatabaseFile(master, target) ? target : QString();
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
        st.Settings.CardValueFactor = 1.0f;
    }
    int merge(const Fixture& f, const QString& db)
    {
        return MergePriceListFile(st, GenericList, f.list, db, QStringLiteral("SELECT * FROM Cards ")).Updated;
    }
};

// The same matching and updates with raw SQLite.
struct Raw {
    sqlite3* db = nullptr;
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* update = nullptr;

    explicit Raw(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_prepare_v2(db, "SELECT rowid, Name, Edition FROM Cards WHERE Name >= ?1 AND Name < ?2 ORDER BY Name",
                           -1, &find, nullptr);
        sqlite3_prepare_v2(db, "UPDATE Cards SET Value = ?1 WHERE rowid = ?2", -1, &update, nullptr);
    }
    ~Raw()
    {
        sqlite3_finalize(find);
        sqlite3_finalize(update);
        sqlite3_close(db);
    }

    int merge(const Fixture& f)
    {
        QFile in(f.list);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        QFile log(f.appDir + QStringLiteral("raw-PriceErr.txt"));
        log.open(QIODevice::WriteOnly | QIODevice::Truncate);
        log.write("Error Log of Cards that could not be updated\r\n\r\n");
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        int updated = 0;
        qsizetype pos = 0;
        while (pos < bytes.size()) {
            const QString text = ReadFileLine(bytes, pos);
            if (text.isEmpty())
                continue;
            const std::optional<PriceLine> line = ParsePriceLine(GenericList, text);
            if (!line || line->Name.isEmpty())
                continue;
            const float price = line->Price * 1.0f;
            if (price == 0.0f)
                continue;
            const QByteArray lo = line->Name.toUtf8();
            const QByteArray hi = (line->Name + QChar(0xDBFF) + QChar(0xDFFF)).toUtf8();
            sqlite3_reset(find);
            sqlite3_bind_text(find, 1, lo.constData(), int(lo.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(find, 2, hi.constData(), int(hi.size()), SQLITE_TRANSIENT);
            int accepted = 0;
            while (sqlite3_step(find) == SQLITE_ROW) {
                const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(find, 1)));
                if (CardBaseName(name).compare(line->Name, Qt::CaseInsensitive) != 0)
                    continue;
                sqlite3_reset(update);
                sqlite3_bind_double(update, 1, double(price));
                sqlite3_bind_int64(update, 2, sqlite3_column_int64(find, 0));
                if (sqlite3_step(update) == SQLITE_DONE) {
                    ++updated;
                    ++accepted;
                }
            }
            if (accepted == 0) {
                QString l = line->Name;
                l = l.size() >= 29 ? l + QStringLiteral("\r\n") + QString(29, QLatin1Char(' ')) : l.leftJustified(29);
                log.write((l + QStringLiteral("Edition=(none)\r\n")).toUtf8());
            }
        }
        sqlite3_reset(find);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        log.write("--- end of list ---\r\n");
        return updated;
    }
};

void check(benchmark::State& state, int updated)
{
    if (updated < kLines / 2)
        state.SkipWithError("too few rows updated");
    state.counters["updated"] = updated;
}

void BM_PriceMerge_Ours_Cold(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    int updated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString db = f.copy();
        Ours o(f);
        state.ResumeTiming();
        updated = o.merge(f, db);
    }
    check(state, updated);
}

void BM_PriceMerge_Raw_Cold(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    int updated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString db = f.copy();
        state.ResumeTiming();
        Raw r(db);
        updated = r.merge(f);
    }
    check(state, updated);
}

void BM_PriceMerge_Ours_Warm(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    const QString db = f.copy();
    Ours o(f);
    o.merge(f, db);
    int updated = 0;
    for (auto _ : state)
        updated = o.merge(f, db);
    check(state, updated);
}

void BM_PriceMerge_Raw_Warm(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no fixture");
    const QString db = f.copy();
    Raw r(db);
    r.merge(f);
    int updated = 0;
    for (auto _ : state)
        updated = r.merge(f);
    check(state, updated);
}

BENCHMARK(BM_PriceMerge_Ours_Cold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PriceMerge_Raw_Cold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PriceMerge_Ours_Warm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PriceMerge_Raw_Warm)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, reporter))
        return 1;
    std::printf("\nours / raw SQLite, a 10,000-line price list into 100,000 rows (CPU and wall)\n");
    reporter.PrintRatio("cold", QStringLiteral("BM_PriceMerge_Ours_Cold"), QStringLiteral("BM_PriceMerge_Raw_Cold"), 3);
    reporter.PrintRatio("warm", QStringLiteral("BM_PriceMerge_Ours_Warm"), QStringLiteral("BM_PriceMerge_Raw_Warm"), 3);
    benchmark::Shutdown();
    return 0;
}
