#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class Recordset;

// Binomial coefficients and the hypergeometric distribution. Arguments
// outside the range (k < 0, k > n, n < 0) give 0: there is no such way.

// C(n, k) in double precision (exact while it fits 53 bits; +inf when it
// does not fit a double at all).
double Combinations(int64_t n, int64_t k);
// ln C(n, k); -inf when C(n, k) is 0.
double LogCombinations(int64_t n, int64_t k);
// The probability of exactly k special cards among n drawn from d cards of
// which s are special (0 when no such hand exists).
double HypergeometricTerm(int64_t k, int64_t n, int64_t s, int64_t d);

// One line of the deck list: the main-deck copies of a base name.
struct DeckCardLine {
    QString Name;
    int64_t Count = 0;
    bool operator==(const DeckCardLine&) const = default;
};

// The deck's main-deck copies (Qty less Sideboard, when above 0) summed by
// base name (compared with case), in the order of first appearance. Throws
// VbError for a missing field.
std::vector<DeckCardLine> LoadDeckLines(Recordset& cards);
// The deck lines of the deck file at `path`, read through a connection of
// its own that opens the file read-only and lets it go before returning.
// Throws VbError when the file or its Cards table cannot be read.
std::vector<DeckCardLine> LoadDeckFile(const QString& path);
int64_t DeckLinesTotal(const std::vector<DeckCardLine>& deck);

// One line of the draw list: a card line (wanted count and name) or an
// "OR" line joining the card lines around it.
struct DrawLine {
    bool IsOr = false;
    int64_t Want = 0;
    QString Name;
    bool operator==(const DrawLine&) const = default;
    static DrawLine Card(int64_t want, const QString& name) { return DrawLine{false, want, name}; }
    static DrawLine Or() { return DrawLine{true, 0, QString()}; }
};

// The draw list holds at most this many lines.
constexpr int MaxDrawLines = 10;

// What an add to the draw list did.
enum class DrawAdd { Added, Stepped, StepRefused, Full };

// Adds a card of the deck to the draw list: a card already listed is stepped
// up (as "+"); otherwise, joined by OR to a list that is not empty, an "OR"
// line and the card wanting 0; else the card wanting 1. Refused (Full) when
// the new lines would not fit. `selected` becomes the line acted on.
DrawAdd AddToDrawList(std::vector<DrawLine>& lines, const std::vector<DeckCardLine>& deck, const QString& name,
                      bool joinByOr, int& selected);

// Steps the wanted count of a card line by +1 or -1. -1 stops at 0 (no
// change, still true); +1 past the deck's count is refused. False (a beep)
// for no line, an "OR" line or a refused step.
bool StepDrawLine(std::vector<DrawLine>& lines, const std::vector<DeckCardLine>& deck, int index, int step);

// Removes the selected lines (from the last), each with an "OR" line right
// above it, then an "OR" line left at the end or at the start.
void RemoveDrawLines(std::vector<DrawLine>& lines, const std::vector<int>& selected);

enum class DrawMode { AtLeast, Exactly };
QString DrawModeText(DrawMode mode); // "At Least", "Exactly"

// One group of the computation: OR-joined cards merged into one.
struct DrawGroup {
    QString Name;
    int64_t Want = 0;
    int64_t InDeck = 0;
    bool operator==(const DrawGroup&) const = default;
};

struct ComboRequest {
    std::vector<DrawLine> Lines;
    std::vector<DeckCardLine> Deck;
    int64_t Turn = 0;
    DrawMode Mode = DrawMode::AtLeast;
};

struct ComboResult {
    enum class Status { Ok, EmptyDrawList, MissingCard, TooManyWanted };
    Status State = Status::Ok;
    QString MissingName;           // MissingCard: the card not in the deck list
    int64_t DeckTotal = 0;
    int64_t Turn = 0;              // after the clamp to 0 .. deck - 7
    int64_t Drawn = 0;             // Turn + 7
    int64_t WantSum = 0;
    DrawMode Mode = DrawMode::AtLeast; // "Exactly" when no card is wanted
    std::vector<DrawGroup> Groups; // the merged groups, "Other" last when there is one
    double Ways = 0;               // hands that hold the combination
    double Hands = 0;              // C(deck, drawn)
    double Percent = 0;            // Ways / Hands x 100
    QStringList Lines;             // the results list (Ok only)
};

// The probability of holding the draw list's combination after turn
// `Turn` (7 + Turn cards seen). "At Least" counts every hand with at least
// the wanted number of each group; "Exactly" the hands with exactly that
// many of each group (and the rest from the cards not listed). The sum over
// hands is enumerated group by group, pruned on the partial sums and with
// the sums of the remaining groups kept per (group, cards left); values are
// kept in double precision, in logarithms where a double would overflow.
ComboResult ComputeCombination(const ComboRequest& request);

// The special-cards table: turns, special cards and deck size as answered,
// clamped (specials at least 1, deck above 20 else 60, turns 1 to 40).
struct SpecialTable {
    bool TooManySpecials = false; // more specials than cards (checked after the clamp)
    int64_t Turns = 0, Specials = 0, Deck = 0;
    QStringList Lines;
};
SpecialTable ComputeSpecialTable(int64_t turns, int64_t specials, int64_t deck);

// Number texts of the results.
namespace probtext {
QString Signed(int64_t n);           // " 60", "-3"
QString Grouped(double x);           // "###,###,###,###,###": "386,206,920"; 0 gives ""
QString Percent(double p);           // "##.##" from 0.01 up, else "0.#################"
QString Cell(double p);              // "#.####": ".25", "."
} // namespace probtext
