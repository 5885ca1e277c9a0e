// The draw-probability calculation on a 10-line draw list, over a 60-card
// and a 250-card deck:
//  - cold: the deck file opened and its deck list read (as the window does
//    when it opens), then GO; against the same rows read with raw SQLite
//    (one prepared SELECT in table order) and the same calculation;
//  - warm: GO again on the loaded deck list (the calculation alone), for
//    "At Least" and "Exactly", and the worst case of ten lines wanting no
//    copy at the middle of the 250-card deck.
// Goal: under 50 ms each. Prints the ratios ours / raw at the end.
#include "analysis/probability.h"
#include "app/app_state.h"
#include "db/card_database.h"
#include "db/card_vocabulary.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/ui/scripted_ui_services.h"
#include "ratio_reporter.h"

#include <QCoreApplication>
#include <QMap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString deck60, deck250;

    Fixture()
    {
        deck60 = make(QStringLiteral("deck60.mdb"), 60);
        deck250 = make(QStringLiteral("deck250.mdb"), 250);
    }

    // A deck of `copies` copies: cards of four copies (the last one fewer),
    // each row with one extra copy in the sideboard.
    QString make(const QString& name, int copies)
    {
        AppState st;
        ScriptedUiServices ui;
        st.Ui = &ui;
        const QString path = dir.path() + QLatin1Char('/') + name;
        CreateDeckDB(st, path);
        DatabasePtr db = OpenDatabase(path);
        db->BeginTrans();
        RecordsetPtr rs = db->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Table);
        for (int i = 0; copies > 0; ++i) {
            const int n = std::min(4, copies);
            copies -= n;
            rs->AddNew();
            rs->SetValue(QStringLiteral("Name"), QStringLiteral("Card %1").arg(i, 3, 10, QLatin1Char('0')));
            rs->SetValue(QStringLiteral("Edition"), QStringLiteral("4E"));
            rs->SetValue(QStringLiteral("Qty"), n + 1);
            rs->SetValue(QStringLiteral("Sideboard"), 1);
            rs->Update();
        }
        rs->Close();
        db->CommitTrans();
        db->Close();
        return path;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Ten card lines, two of them joined by OR, each wanting one copy.
std::vector<DrawLine> drawList(int wanted)
{
    std::vector<DrawLine> lines;
    for (int i = 0; i < 9; ++i)
        lines.push_back(DrawLine::Card(wanted, QStringLiteral("Card %1").arg(i, 3, 10, QLatin1Char('0'))));
    lines.insert(lines.begin() + 8, DrawLine::Or());
    return lines;
}

std::vector<DeckCardLine> oursLoad(const QString& path)
{
    return LoadDeckFile(path);
}

std::vector<DeckCardLine> rawLoad(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT Name, Qty, Sideboard FROM Cards ORDER BY rowid", -1, &st, nullptr);
    std::vector<DeckCardLine> deck;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int64_t q = sqlite3_column_int64(st, 1) - std::max<int64_t>(0, sqlite3_column_int64(st, 2));
        if (q <= 0)
            continue;
        const QString name = CardBaseName(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        auto it = std::find_if(deck.begin(), deck.end(), [&](const DeckCardLine& l) { return l.Name == name; });
        if (it == deck.end())
            deck.push_back(DeckCardLine{name, q});
        else
            it->Count += q;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return deck;
}

const QString& deckPath(int copies) { return copies == 60 ? fixture().deck60 : fixture().deck250; }

ComboResult go(const std::vector<DeckCardLine>& deck, DrawMode mode, int turn, int wanted = 1)
{
    return ComputeCombination(ComboRequest{drawList(wanted), deck, turn, mode});
}

void BM_Probability_Ours_Cold(benchmark::State& state)
{
    const QString& path = deckPath(int(state.range(0)));
    for (auto _ : state) {
        const ComboResult r = go(oursLoad(path), DrawMode::AtLeast, 5);
        benchmark::DoNotOptimize(r.Percent);
    }
}

void BM_Probability_Raw_Cold(benchmark::State& state)
{
    const QString& path = deckPath(int(state.range(0)));
    for (auto _ : state) {
        const ComboResult r = go(rawLoad(path), DrawMode::AtLeast, 5);
        benchmark::DoNotOptimize(r.Percent);
    }
}

void BM_Probability_Warm_AtLeast(benchmark::State& state)
{
    const std::vector<DeckCardLine> deck = oursLoad(deckPath(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(go(deck, DrawMode::AtLeast, 5).Percent);
}

void BM_Probability_Warm_Exactly(benchmark::State& state)
{
    const std::vector<DeckCardLine> deck = oursLoad(deckPath(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(go(deck, DrawMode::Exactly, 5).Percent);
}

// The widest enumeration: no copy wanted ("Exactly" none) at half the deck seen.
void BM_Probability_Warm_Widest(benchmark::State& state)
{
    const int copies = int(state.range(0));
    const std::vector<DeckCardLine> deck = oursLoad(deckPath(copies));
    for (auto _ : state)
        benchmark::DoNotOptimize(go(deck, DrawMode::AtLeast, copies / 2 - 7, 0).Percent);
}

constexpr double kGoalMs = 50;

void report(const RatioReporter& r, const QString& what, const QString& ours, const QString& raw)
{
    if (!r.wall.contains(ours))
        return;
    if (!raw.isEmpty())
        r.PrintRatio(qPrintable(what), ours, raw, 0);
    RatioReporter::PrintTimeGoal(qPrintable(raw.isEmpty() ? what : QStringLiteral("  the same, ours")), r.wall.value(ours),
                                 kGoalMs);
}

} // namespace

BENCHMARK(BM_Probability_Ours_Cold)->Arg(60)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Probability_Raw_Cold)->Arg(60)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Probability_Warm_AtLeast)->Arg(60)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Probability_Warm_Exactly)->Arg(60)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Probability_Warm_Widest)->Arg(60)->Arg(250)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, reporter))
        return 1;
    std::printf("\na 10-line draw list (ours / raw SQLite: CPU and wall)\n");
    for (int copies : {60, 250}) {
        const QString n = QString::number(copies);
        report(reporter, QStringLiteral("%1-card deck, cold").arg(n),
               QStringLiteral("BM_Probability_Ours_Cold/") + n, QStringLiteral("BM_Probability_Raw_Cold/") + n);
        report(reporter, QStringLiteral("%1-card deck, warm, At Least").arg(n),
               QStringLiteral("BM_Probability_Warm_AtLeast/") + n, QString());
        report(reporter, QStringLiteral("%1-card deck, warm, Exactly").arg(n),
               QStringLiteral("BM_Probability_Warm_Exactly/") + n, QString());
        report(reporter, QStringLiteral("%1-card deck, widest enumeration").arg(n),
               QStringLiteral("BM_Probability_Warm_Widest/") + n, QString());
    }
    benchmark::Shutdown();
    return 0;
}
