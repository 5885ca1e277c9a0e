/*
 * Computes the chances of drawing wanted cards from a deck and formats them as report lines. Deck
 * rows are reduced to one line per base name, and the draw list is edited against those lines,
 * with "OR" lines joining neighbouring cards. ComputeCombination turns the list into groups, adds
 * the rest of the deck as one more group and divides the number of fitting hands by the number of
 * possible hands. ComputeSpecialTable needs no deck rows and prints single hypergeometric terms by
 * turn. Both switch to logarithms when the plain counts overflow a double.
 */
#include "analysis/probability.h"

#include "db/card_vocabulary.h"
#include "mainwin/grid_logic.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"
#include "platform/text/vb_error.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

double Combinations(int64_t n, int64_t k)
{
    if (n < 0 || k < 0 || k > n)
        return 0.0;
    // Choosing k or leaving out k gives the same count, so the shorter product is used: C(5, 3)
    // runs as C(5, 2).
    k = std::min(k, n - k);
    double r = 1.0;
    for (int64_t i = 1; i <= k; ++i) {
        // Multiplying before dividing makes each step a binomial itself, so no fractions build up:
        // for C(5, 2) r goes 1, 4, 10.
        r = r * double(n - k + i) / double(i);
        // Infinity is the sign of overflow that callers test for before they turn to
        // LogCombinations.
        if (!std::isfinite(r))
            return std::numeric_limits<double>::infinity();
    }
    return std::round(r);
}

double LogCombinations(int64_t n, int64_t k)
{
    if (n < 0 || k < 0 || k > n)
        return -std::numeric_limits<double>::infinity();
    // lgamma(n + 1) is the natural logarithm of n!, so this is ln(n! / (k! (n - k)!)). An
    // impossible choice gives minus infinity, the logarithm of 0.
    return std::lgamma(double(n) + 1) - std::lgamma(double(k) + 1) - std::lgamma(double(n - k) + 1);
}

// The chance of exactly k special cards among n drawn from d cards, s of them special. For k = 1,
// n = 7, s = 4, d = 60 it is C(56, 6) * C(4, 1) / C(60, 7), about 0.336.
double HypergeometricTerm(int64_t k, int64_t n, int64_t s, int64_t d)
{
    if (d < 0 || s < 0 || s > d || n < 0 || n > d || k < 0 || k > n || k > s || n - k > d - s)
        return 0.0;
    const double num = Combinations(d - s, n - k) * Combinations(s, k);
    const double den = Combinations(d, n);
    if (std::isfinite(num) && std::isfinite(den) && den > 0)
        return num / den;
    // The quotient can be an ordinary number although its parts overflow, so it is taken as a
    // difference of logarithms.
    return std::exp(LogCombinations(d - s, n - k) + LogCombinations(s, k) - LogCombinations(d, n));
}

std::vector<DeckCardLine> LoadDeckLines(Recordset& cards)
{
    const int fName = cards.FieldIndex(QStringLiteral("Name"));
    const int fQty = cards.FieldIndex(QStringLiteral("Qty"));
    const int fSideboard = cards.FieldIndex(QStringLiteral("Sideboard"));
    if (fName < 0 || fQty < 0 || fSideboard < 0)
        throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
    std::vector<DeckCardLine> deck;
    if (cards.RecordCount() > 0)
        cards.MoveFirst();
    while (!cards.Eof()) {
        const int64_t q = SplitDeckRow(WholeNumber(cards.Value(fQty)), WholeNumber(cards.Value(fSideboard))).Main;
        // Rows whose copies all sit in the sideboard make no line, so such a card counts as absent
        // from the deck.
        if (q > 0) {
            const QVariant v = cards.Value(fName);
            const QString name = CardBaseName(v.isNull() ? QString() : v.toString());
            // Rows with the same base name are summed into one line at the place of the first.
            // Other code relies on this, since deckLine stops at the first match.
            auto it = std::find_if(deck.begin(), deck.end(), [&](const DeckCardLine& l) { return l.Name == name; });
            if (it == deck.end())
                deck.push_back(DeckCardLine{name, q});
            else
                it->Count += q;
        }
        cards.MoveNext();
    }
    return deck;
}

std::vector<DeckCardLine> LoadDeckFile(const QString& path)
{
    // Declared first so that it is destroyed last, after the database and the recordset, also when
    // reading the rows throws.
    Workspace ws;
    DatabasePtr db = ws.OpenDatabase(path, false, true);
    RecordsetPtr rs = db->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Table, RecordsetOption::ReadOnly);
    std::vector<DeckCardLine> deck = LoadDeckLines(*rs);
    rs->Close();
    db->Close();
    return deck;
}

int64_t DeckLinesTotal(const std::vector<DeckCardLine>& deck)
{
    int64_t t = 0;
    for (const DeckCardLine& l : deck)
        t += l.Count;
    return t;
}

namespace {

// The pointer leads into the deck vector and holds only while that vector is unchanged; null means
// the card is not in the deck.
const DeckCardLine* deckLine(const std::vector<DeckCardLine>& deck, const QString& name)
{
    for (const DeckCardLine& l : deck)
        if (l.Name == name)
            return &l;
    return nullptr;
}

} // namespace

bool StepDrawLine(std::vector<DrawLine>& lines, const std::vector<DeckCardLine>& deck, int index, int step)
{
    if (index < 0 || index >= int(lines.size()) || lines[size_t(index)].IsOr)
        return false;
    DrawLine& l = lines[size_t(index)];
    if (step < 0) {
        // Stepping down stops at 0 and still reports success; the line stays in the list.
        if (l.Want > 0)
            --l.Want;
        return true;
    }
    const DeckCardLine* d = deckLine(deck, l.Name);
    // A card missing from the deck has 0 copies, so its line can be stepped down but not up.
    const int64_t have = d ? d->Count : 0;
    if (have < l.Want + 1)
        return false;
    ++l.Want;
    return true;
}

DrawAdd AddToDrawList(std::vector<DrawLine>& lines, const std::vector<DeckCardLine>& deck, const QString& name,
                      bool joinByOr, int& selected)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        // A name stands in the list only once: adding it again raises the wanted count of its
        // line, and joinByOr plays no part then.
        if (!lines[i].IsOr && lines[i].Name == name) {
            selected = int(i);
            return StepDrawLine(lines, deck, int(i), +1) ? DrawAdd::Stepped : DrawAdd::StepRefused;
        }
    }
    const bool withOr = joinByOr && !lines.empty();
    // A joined card takes two lines. Checking for both before adding either means a full list
    // never ends in a lone "OR".
    if (int(lines.size()) + (withOr ? 2 : 1) > MaxDrawLines)
        return DrawAdd::Full;
    if (withOr) {
        lines.push_back(DrawLine::Or());
        // Starts at 0 because the wanted counts of joined cards are summed: a card wanting 1
        // joined with this one still asks for 1 of either.
        lines.push_back(DrawLine::Card(0, name));
    } else {
        lines.push_back(DrawLine::Card(1, name));
    }
    selected = int(lines.size()) - 1;
    return DrawAdd::Added;
}

void RemoveDrawLines(std::vector<DrawLine>& lines, const std::vector<int>& selected)
{
    // Flags rather than the index list itself, so repeated or out-of-range indexes do no harm.
    // They are erased in step with the lines to keep both aligned.
    std::vector<bool> chosen(lines.size(), false);
    for (int i : selected)
        if (i >= 0 && i < int(lines.size()))
            chosen[size_t(i)] = true;
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        // Erasing a card together with the "OR" before it removes two lines, so the next index can
        // lie past the end. With A, OR, B and B chosen, one line is left and index 1 must be
        // skipped.
        if (i >= int(lines.size()) || !chosen[size_t(i)])
            continue;
        lines.erase(lines.begin() + i);
        chosen.erase(chosen.begin() + i);
        if (i > 0 && lines[size_t(i - 1)].IsOr) {
            lines.erase(lines.begin() + (i - 1));
            chosen.erase(chosen.begin() + (i - 1));
        }
    }
    if (!lines.empty() && lines.back().IsOr)
        lines.pop_back();
    // Removing the first card of a joined pair leaves its "OR" at the front, where it has nothing
    // to join.
    if (!lines.empty() && lines.front().IsOr)
        lines.erase(lines.begin());
}

QString DrawModeText(DrawMode mode)
{
    return mode == DrawMode::Exactly ? QStringLiteral("Exactly") : QStringLiteral("At Least");
}

namespace {

// The range of one group's count in the sum and the cards it is chosen from.
struct GroupRange {
    int64_t Low = 0, High = 0, Cards = 0;
};

// The sum over count vectors x (Low <= x <= High per group, adding up to
// drawn) of the product of C(Cards, x), enumerated group by group. A group's
// count is bounded by what the later groups can still take (pruning on the
// partial sums), and the sum of the later groups for a number of cards left
// is computed once. `logSpace` works in logarithms.
class WaysSum {
public:
    WaysSum(std::vector<GroupRange> groups, bool logSpace) : g_(std::move(groups)), log_(logSpace)
    {
        const size_t n = g_.size();
        // Entry i sums the Low or High of group i and all groups behind it; the extra last entry
        // stays 0, so i + 1 is valid for the last group too.
        minAfter_.assign(n + 1, 0);
        maxAfter_.assign(n + 1, 0);
        for (size_t i = n; i-- > 0;) {
            minAfter_[i] = minAfter_[i + 1] + g_[i].Low;
            maxAfter_[i] = maxAfter_[i + 1] + g_[i].High;
        }
    }

    double Sum(int64_t drawn) { return sum(0, drawn); }

private:
    double zero() const { return log_ ? -std::numeric_limits<double>::infinity() : 0.0; }

    double sum(size_t i, int64_t left)
    {
        // With every group settled, a hand that is used up counts as one way (0 as a logarithm),
        // and any cards left over make it none.
        if (i == g_.size())
            return left == 0 ? (log_ ? 0.0 : 1.0) : zero();
        if (left < minAfter_[i] || left > maxAfter_[i])
            return zero();
        const auto key = std::make_pair(i, left);
        if (auto it = memo_.find(key); it != memo_.end())
            return it->second;
        // The group must take enough that the later ones can absorb the rest, and leave enough for
        // their minimums. With 7 left, a group of 1 to 4 and a later one of 0 to 56, x runs from
        // max(1, -49) = 1 to min(4, 7) = 4.
        const int64_t from = std::max(g_[i].Low, left - maxAfter_[i + 1]);
        const int64_t to = std::min(g_[i].High, left - minAfter_[i + 1]);
        double total = zero();
        for (int64_t x = from; x <= to; ++x) {
            const double rest = sum(i + 1, left - x);
            if (log_) {
                const double term = LogCombinations(g_[i].Cards, x) + rest;
                if (std::isinf(term))
                    continue;
                // The first real term replaces the minus infinity that stands for an empty total.
                if (std::isinf(total)) {
                    total = term;
                } else {
                    const double hi = std::max(total, term), lo = std::min(total, term);
                    // This is ln(e^hi + e^lo). With the larger value taken out, the exponent is
                    // never above 0 and exp cannot overflow.
                    total = hi + std::log1p(std::exp(lo - hi));
                }
            } else {
                total += Combinations(g_[i].Cards, x) * rest;
            }
        }
        memo_[key] = total;
        return total;
    }

    std::vector<GroupRange> g_;
    bool log_;
    std::vector<int64_t> minAfter_, maxAfter_;
    std::map<std::pair<size_t, int64_t>, double> memo_;
};

} // namespace

ComboResult ComputeCombination(const ComboRequest& req)
{
    ComboResult r;
    r.Mode = req.Mode;
    r.DeckTotal = DeckLinesTotal(req.Deck);
    if (req.Lines.empty()) {
        r.State = ComboResult::Status::EmptyDrawList;
        return r;
    }
    // "At Least 0" of everything would fit any hand, so a list that wants nothing is read as
    // drawing none of its cards.
    if (std::none_of(req.Lines.begin(), req.Lines.end(), [](const DrawLine& l) { return !l.IsOr && l.Want > 0; }))
        r.Mode = DrawMode::Exactly;
    // Caps the turn so that no more cards are drawn than the deck holds: 60 cards allow turn 53 at
    // most. A deck of fewer than 7 gets a negative turn and is drawn whole.
    r.Turn = std::min(std::max<int64_t>(req.Turn, 0), r.DeckTotal - 7);
    r.Drawn = r.Turn + 7;

    // One group per line; an "OR" line merges the next card into the head.
    std::vector<DrawGroup> groups;
    for (const DrawLine& l : req.Lines) {
        if (l.IsOr) {
            groups.push_back(DrawGroup{QStringLiteral("OR"), 0, 0});
            continue;
        }
        const DeckCardLine* d = deckLine(req.Deck, l.Name);
        if (!d) {
            r.State = ComboResult::Status::MissingCard;
            r.MissingName = l.Name;
            return r;
        }
        groups.push_back(DrawGroup{l.Name, l.Want, d->Count});
    }
    size_t head = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].Name == QLatin1String("OR")) {
            if (i + 1 < groups.size()) {
                DrawGroup& h = groups[head];
                DrawGroup& next = groups[i + 1];
                h.Name += QStringLiteral(" OR ") + next.Name;
                h.Want += next.Want;
                h.InDeck += next.InDeck;
                // The merged card is blanked so the loop passes over it without moving head. In A
                // OR B OR C the second "OR" therefore still merges into A. A wanting 1 of 4 and B
                // wanting 0 of 3 become one group wanting 1 of 7.
                next = DrawGroup{};
            }
            groups[i] = DrawGroup{};
        } else if (!groups[i].Name.isEmpty()) {
            head = i;
        }
    }
    std::vector<DrawGroup> merged;
    for (const DrawGroup& g : groups)
        if (!g.Name.isEmpty())
            merged.push_back(g);

    int64_t deckSum = 0;
    for (const DrawGroup& g : merged) {
        r.WantSum += g.Want;
        deckSum += g.InDeck;
    }
    if (r.WantSum > r.Drawn) {
        r.State = ComboResult::Status::TooManyWanted;
        return r;
    }
    // The groups must cover the whole deck for the ways to be comparable with the possible hands.
    // For 1 wanted of 4 in a 60-card opening hand, "Other" holds 56 cards and wants 6 under
    // Exactly, 0 under At Least.
    if (deckSum < r.DeckTotal) {
        const int64_t otherWant = r.Mode == DrawMode::Exactly ? r.Drawn - r.WantSum : 0;
        merged.push_back(DrawGroup{QStringLiteral("Other"), otherWant, r.DeckTotal - deckSum});
        r.WantSum += otherWant;
    }
    r.Groups = merged;

    r.Lines.append(QStringLiteral("Probability for drawing the following cards out of a") + probtext::Signed(r.DeckTotal) +
                   QStringLiteral(" card deck on turn") + probtext::Signed(r.Turn) + QStringLiteral(" (") +
                   QString::number(r.Drawn) + QStringLiteral(" cards):"));
    for (const DrawGroup& g : merged)
        r.Lines.append(QLatin1Char('\t') + DrawModeText(r.Mode) + QLatin1Char(' ') + probtext::Signed(g.Want) +
                       QStringLiteral("  ") + g.Name + QStringLiteral("  (out of") + probtext::Signed(g.InDeck) +
                       QLatin1Char(')'));
    r.Lines.append(QString());

    // Exactly: each group holds exactly its wanted count, and the counts
    // must make up the whole hand. At Least: each group from its wanted
    // count up to all its cards. A group wanting more than it holds has an
    // empty range: no way.
    std::vector<GroupRange> ranges;
    for (const DrawGroup& g : merged)
        ranges.push_back(GroupRange{g.Want, r.Mode == DrawMode::Exactly ? std::min(g.Want, g.InDeck) : g.InDeck, g.InDeck});
    for (GroupRange& g : ranges)
        if (g.High < g.Low)
            g.High = g.Low - 1;

    r.Ways = WaysSum(ranges, false).Sum(r.Drawn);
    r.Hands = Combinations(r.DeckTotal, r.Drawn);
    if (std::isfinite(r.Ways) && std::isfinite(r.Hands)) {
        r.Percent = r.Hands > 0 ? r.Ways / r.Hands * 100.0 : 0.0;
    } else {
        // Only the percentage is recovered this way; an infinite Ways or Hands stays as it is and
        // is printed as "(too large)".
        const double logWays = WaysSum(ranges, true).Sum(r.Drawn);
        const double logHands = LogCombinations(r.DeckTotal, r.Drawn);
        r.Percent = std::isinf(logHands) ? 0.0 : std::exp(logWays - logHands) * 100.0;
    }

    r.Lines.append(QStringLiteral("Number of ways to get your combo = ") + probtext::Grouped(r.Ways));
    r.Lines.append(QStringLiteral("Number of possible hands = ") + probtext::Grouped(r.Hands));
    r.Lines.append(QString());
    r.Lines.append(QStringLiteral("Probability of drawing this combo = ") + probtext::Percent(r.Percent) + QLatin1Char('%'));
    return r;
}

SpecialTable ComputeSpecialTable(int64_t turns, int64_t specials, int64_t deck)
{
    SpecialTable t;
    // Unusable input is replaced, not refused: 0, 0, 0 becomes 6 turns, 1 special card and a deck
    // of 60. The values in use go back in the result, and the deck is compared with the specials
    // only after this.
    if (specials <= 0)
        specials = 1;
    if (deck <= 20)
        deck = 60;
    if (turns <= 0)
        turns = 6;
    if (turns >= 40)
        turns = 40;
    t.Turns = turns;
    t.Specials = specials;
    t.Deck = deck;
    if (deck < specials) {
        t.TooManySpecials = true;
        return t;
    }
    t.Lines.append(QStringLiteral("Probability for drawing any of") + probtext::Signed(specials) +
                   QStringLiteral(" cards out of a") + probtext::Signed(deck) + QStringLiteral(" card deck"));
    t.Lines.append(QString());
    t.Lines.append(QStringLiteral("\t\t\tProb. of this number of your special card(s)"));
    QString heads = QStringLiteral("\t(none)\t");
    for (int j = 1; j <= 8; ++j)
        heads += probtext::Signed(j) + QLatin1Char('\t');
    t.Lines.append(heads);
    // A turn on which more cards would be seen than the deck holds ends the table.
    for (int64_t g = 0; g <= turns && g + 7 <= deck; ++g) {
        QString line = g == 0 ? QStringLiteral("Hand") : QStringLiteral("Turn #") + QString::number(g);
        line += QLatin1Char('\t');
        // The columns run from none to 8 but stop at the number of specials or of cards seen. The
        // opening hand shows 7 cards, so the column for 8 is first filled on turn 1.
        for (int64_t k = 0; k <= 8 && k <= specials && k <= g + 7; ++k)
            line += probtext::Cell(HypergeometricTerm(k, g + 7, specials, deck)) + QLatin1Char('\t');
        t.Lines.append(line);
    }
    return t;
}

namespace probtext {

// The blank stands where a minus sign would, which is why the texts in front of it end without
// one.
QString Signed(int64_t n) { return n >= 0 ? QLatin1Char(' ') + QString::number(n) : QString::number(n); }

QString Grouped(double x)
{
    if (!std::isfinite(x))
        return QStringLiteral("(too large)");
    const QString digits = QString::number(std::round(x), 'f', 0);
    // A count of zero is printed as nothing at all.
    if (digits == QLatin1String("0") || digits == QLatin1String("-0"))
        return QString();
    const QString sep = QLocale().groupSeparator();
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes in wherever the digits still to come are a multiple of three: 1234567
        // is split before its second and fifth digit.
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits.at(i);
    }
    return out;
}

namespace {

// x with at most `decimals` decimals, trailing zero decimals dropped, the
// decimal point always shown; without `leadingZero` no 0 before the point.
QString pattern(double x, int decimals, bool leadingZero)
{
    QString s = QString::number(x, 'f', decimals);
    // Chopping ends at the point, so 50.00 becomes "50." and keeps the zero of its whole part.
    while (s.endsWith(QLatin1Char('0')) && s.contains(QLatin1Char('.')))
        s.chop(1);
    if (!s.contains(QLatin1Char('.')))
        s += QLatin1Char('.');
    if (!leadingZero && s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    // The locale's decimal point goes in last, because the tests above look for '.'.
    return s.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

} // namespace

// Two decimals would hide a very small chance, so values under 0.01 get up to 17 decimals and a
// leading zero.
QString Percent(double p) { return p >= 0.01 ? pattern(p, 2, false) : pattern(p, 17, true); }

QString Cell(double p) { return pattern(p, 4, false); }

} // namespace probtext
