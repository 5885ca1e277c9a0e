// The draw-probability calculation on a 10-line draw list, over a 60-card
// and a 250-card deck:
//  - the deck file opened and its deck list read (as the window does when
//    it opens), against the same rows read with SQLite and the standard
//    library alone (bench/raw/raw_transfer.h: one prepared SELECT in table
//    order), the two lists compared before they are timed;
//  - cold: the deck list read, then GO;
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
#include "raw_transfer.h"

#include <QCoreApplication>
#include <QMap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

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
        CreateDeckDB(path, NoQuestions());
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

const QString& deckPath(int copies) { return copies == 60 ? fixture().deck60 : fixture().deck250; }

ComboResult go(const std::vector<DeckCardLine>& deck, DrawMode mode, int turn, int wanted = 1)
{
    return ComputeCombination(ComboRequest{drawList(wanted), deck, turn, mode});
}

std::string describe(const std::vector<DeckCardLine>& deck)
{
    std::string out;
    for (const DeckCardLine& l : deck)
        out += l.Name.toStdString() + " x" + std::to_string(l.Count) + "; ";
    return out;
}

bool sameLoad(benchmark::State& state, int copies)
{
    return SameResult(
        state, "deck/" + std::to_string(copies), [&] { return describe(oursLoad(deckPath(copies))); },
        [&] {
            std::string out;
            for (const raw::DeckCard& c : raw::LoadDeck(deckPath(copies).toStdString()))
                out += c.name + " x" + std::to_string(c.count) + "; ";
            return out;
        });
}

void BM_DeckLoad_Ours(benchmark::State& state)
{
    const int copies = int(state.range(0));
    if (!sameLoad(state, copies))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(oursLoad(deckPath(copies)));
}

void BM_DeckLoad_Raw(benchmark::State& state)
{
    const int copies = int(state.range(0));
    if (!sameLoad(state, copies))
        return;
    const std::string path = deckPath(copies).toStdString();
    for (auto _ : state)
        benchmark::DoNotOptimize(raw::LoadDeck(path));
}

void BM_Probability_Cold(benchmark::State& state)
{
    const QString& path = deckPath(int(state.range(0)));
    for (auto _ : state) {
        const ComboResult r = go(oursLoad(path), DrawMode::AtLeast, 5);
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

void report(const RatioReporter& r, const QString& what, const QString& run)
{
    r.PrintRunGoal(qPrintable(what), run, kGoalMs);
}

} // namespace

BENCHMARK(BM_DeckLoad_Ours)->Arg(60)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeckLoad_Raw)->Arg(60)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Probability_Cold)->Arg(60)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Probability_Warm_AtLeast)->Arg(60)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Probability_Warm_Exactly)->Arg(60)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Probability_Warm_Widest)->Arg(60)->Arg(250)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RatioReporter r;
    if (!RunBenchmarks(&argc, argv, r))
        return 1;
    std::printf("\na 10-line draw list (wall, CPU beside it)\n");
    for (int copies : {60, 250}) {
        const QString n = QString::number(copies);
        r.PrintRatio(qPrintable(QStringLiteral("%1-card deck read, ours / raw").arg(n)), QStringLiteral("BM_DeckLoad_Ours/") + n,
                     QStringLiteral("BM_DeckLoad_Raw/") + n, 0);
        report(r, QStringLiteral("%1-card deck, cold (read + GO)").arg(n), QStringLiteral("BM_Probability_Cold/") + n);
        report(r, QStringLiteral("%1-card deck, warm, At Least").arg(n), QStringLiteral("BM_Probability_Warm_AtLeast/") + n);
        report(r, QStringLiteral("%1-card deck, warm, Exactly").arg(n), QStringLiteral("BM_Probability_Warm_Exactly/") + n);
        report(r, QStringLiteral("%1-card deck, widest enumeration").arg(n), QStringLiteral("BM_Probability_Warm_Widest/") + n);
    }
    benchmark::Shutdown();
    return 0;
}
