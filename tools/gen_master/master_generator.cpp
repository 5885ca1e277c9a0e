/*
 * Makes three tab-separated card lists from one seed: a master list, then an inventory and a deck
 * that both draw on it. The random choices come from one Rng passed along, so the order of draws
 * is part of the output: adding, removing or moving one can change what follows. The master loop
 * streams each card through a LineWriter and keeps just a Row, from which cardOf makes the card
 * again when the inventory or deck picks it. A LineWriter holds a failure until close(), so each
 * list is closed and checked before the next is begun.
 */
#include "master_generator.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

// Small fixed generator (SplitMix64) so the output never depends on the
// standard library's engines or distributions.
class Rng {
public:
    explicit Rng(quint64 seed) : state_(seed) {}
    // The state, to make the same numbers again from here (Rng(state())).
    quint64 state() const { return state_; }
    // Steps the state by a fixed constant and scrambles a copy of it. The state itself stays
    // unscrambled, so that one 64-bit value is enough to resume the sequence.
    quint64 next()
    {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform whole number in [0, n).
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    // below(100) gives 0 to 99, so chance(25) holds for 0 to 24. One number is used up whatever
    // the answer.
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, int N>
    const T& pick(const T (&items)[N])
    {
        return items[below(N)];
    }

private:
    quint64 state_;
};

// A Row stores the position in this table, and the bits of printedIn stand for the same positions.
// It holds 32 codes, as many as the mask has bits, so one more fails the static_assert below.
const char* const kEditions[] = {"A",  "B",  "UL", "RV", "4E", "5E", "6E", "7E", "IA", "AI", "MI",
                                 "VI", "WL", "TE", "ST", "EX", "US", "UY", "UD", "MM", "NE", "PY",
                                 "IN", "PS", "LG", "DK", "FE", "HL", "AN", "AQ", "CH", "P4"};

const char* const kFirst[] = {"Ash",   "Bale",  "Cinder", "Dusk",  "Ember", "Frost", "Gloom", "Hollow",
                              "Iron",  "Jade",  "Keen",   "Lumen", "Mire",  "Night", "Opal",  "Pale",
                              "Quill", "Rust",  "Storm",  "Thorn", "Umber", "Vale",  "Wild",  "Zeal"};
const char* const kSecond[] = {"blade",  "born",  "caller", "drake",  "fang",   "guard", "heart", "hound",
                               "keeper", "mage",  "maw",    "priest", "reaver", "seer",  "shade", "singer",
                               "spire",  "stalker", "tide", "walker", "ward",   "weaver", "wing", "wurm"};
const char* const kKinds[] = {"Elf",    "Goblin", "Dwarf",  "Merfolk", "Giant", "Wizard", "Knight", "Zombie",
                              "Spirit", "Beast",  "Dragon", "Wall",    "Cleric", "Soldier", "Horror", "Bird"};
const char* const kArtists[] = {"Mira Holt", "Teodor Vance", "Ines Okafor", "Pavel Lund", "June Castell",
                                "Arlo Brenn", "Sade Quill",  "Oren Maddox", "Lio Fenwick", "Nadia Ruiz"};

struct Colour {
    const char* code;
    char mana;  // coloured mana symbol, 0 for colourless cards
};
// makeCard picks with below(8), a number that must follow the length of this table. The codes Gld,
// Art and Lnd are compared as text further down, case included.
const Colour kColours[] = {{"W", 'W'}, {"U", 'U'}, {"B", 'B'}, {"R", 'R'}, {"G", 'G'},
                           {"Gld", 0}, {"Art", 0}, {"Lnd", 0}};

const char* const kSpellTypes[] = {"Instant", "Sorcery", "Enchantment", "Interrupt", "Echt Crt", "Echt Land"};
const char* const kArtifactTypes[] = {"Artifact", "Mono Artifact", "Poly Artifact", "Continuous Artifact",
                                      "Artf Crt"};
const char* const kEffects[] = {"Draw a card.", "Target creature gets +2/+2 until end of turn.",
                                "Deals 2 damage to any one creature or player.", "Destroy target artifact.",
                                "Gain 3 life.", "Counter target spell.", "Return target creature to its owner's hand.",
                                "Tap target creature.", "Search your library for a basic land."};
const char* const kAbilities[] = {"Flying.", "First strike.", "Trample.", "Banding.", "<T>: Add one mana of any colour.",
                                  "<1>: Regenerate.", "Cannot be blocked by walls.", ""};

struct Card {
    QString name, colour, rarity, edition, pt, value, type, cost, artist, text, tourney;
    int mana = 0;
    int seq = 0;
    bool foil = false;
};

// Returns the cost as text and its total through convertedOut, which must not be null. Generic 3
// with two white symbols gives "3WW" and 5; generic 0 is left out of the text, giving "WW" and 2.
QString makeCost(Rng& rng, const Colour& c, int* convertedOut)
{
    QString cost;
    int generic = rng.below(5);
    int coloured = 0;
    if (c.mana) {
        coloured = 1 + rng.below(2);
    } else if (qstrcmp(c.code, "Gld") == 0) {
        coloured = 2;
    } else if (generic == 0) {
        // An artifact has no coloured part, so a generic 0 is drawn again as 1 to 4; its cost
        // would otherwise be empty.
        generic = 1 + rng.below(4);
    }
    if (generic > 0)
        cost += QString::number(generic);
    if (c.mana) {
        cost += QString(coloured, QLatin1Char(c.mana));
    } else if (qstrcmp(c.code, "Gld") == 0) {
        const char pair[] = {"WUBRG"[rng.below(5)], 0};
        const char other[] = {"WUBRG"[rng.below(5)], 0};
        cost += QLatin1String(pair);
        cost += QLatin1String(other);
    }
    *convertedOut = generic + coloured;
    return cost;
}

// Builds a card from nothing but the generator and the running number. cardOf relies on this: the
// same state and index must give the same card, so any other input would make a later copy differ
// from its master row.
Card makeCard(Rng& rng, int index)
{
    Card c;
    const QString kind = QLatin1String(rng.pick(kKinds));
    // The running number keeps every name unique and within 40 characters.
    c.name = QStringLiteral("%1%2 %3 %4")
                 .arg(QLatin1String(rng.pick(kFirst)), QLatin1String(rng.pick(kSecond)), kind)
                 .arg(index, 6, 10, QLatin1Char('0'));
    const Colour& col = kColours[rng.below(8)];
    c.colour = QLatin1String(col.code);
    const int r = rng.below(100);
    c.rarity = r < 60 ? QStringLiteral("C") : (r < 88 ? QStringLiteral("U") : QStringLiteral("R"));
    if (rng.chance(10))
        c.rarity += QString::number(1 + rng.below(4));
    c.edition = QLatin1String(rng.pick(kEditions));
    c.artist = QLatin1String(rng.pick(kArtists));
    if (c.colour == QLatin1String("Lnd")) {
        c.type = QStringLiteral("Land");
        c.text = QStringLiteral("<T>: Add <%1>.").arg(QLatin1Char("WUBRG"[rng.below(5)]));
        c.mana = 0;
    } else {
        // Drawn for artifacts too, though they ignore it; moving the draw into the branch would
        // shift the numbers after it.
        const bool creature = rng.chance(45);
        if (c.colour == QLatin1String("Art")) {
            c.type = QLatin1String(rng.pick(kArtifactTypes));
        } else if (creature) {
            c.type = QStringLiteral("Smn ") + kind;
        } else {
            c.type = QLatin1String(rng.pick(kSpellTypes));
        }
        c.cost = makeCost(rng, col, &c.mana);
        if (c.type.startsWith(QLatin1String("Smn ")) || c.type == QLatin1String("Artf Crt")) {
            c.pt = QStringLiteral("%1/%2").arg(rng.below(7)).arg(1 + rng.below(7));
            c.text = QLatin1String(rng.pick(kAbilities));
        } else {
            c.text = QLatin1String(rng.pick(kEffects));
            if (rng.chance(30))
                c.text += QStringLiteral(";") + QLatin1String(rng.pick(kEffects));
        }
    }
    if (rng.chance(70)) {
        // Usually 0.05 to 15.04, and for about one in ten up to 500.04. The cents are padded to
        // two digits, so 1207 gives "12.07".
        const int cents = 5 + rng.below(rng.chance(10) ? 50000 : 1500);
        c.value = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
    }
    if (rng.chance(2))
        c.tourney = QStringLiteral("T1:R T15:B");
    c.foil = rng.chance(5);
    return c;
}

// A text file written a line at a time through a buffer, every write
// checked: the lists are streamed, never held whole.
class LineWriter {
public:
    LineWriter(const QString& path, QString* error) : file_(path), error_(error)
    {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail();
        buffer_.reserve(kFlushAt + 4096);
    }
    void line(const QString& text)
    {
        buffer_ += text.toUtf8();
        buffer_ += '\n';
        if (buffer_.size() >= kFlushAt)
            flush();
    }
    bool ok() const { return ok_; }
    // Writes what is left; false (error set) when any write failed.
    bool close()
    {
        flush();
        // QFile has a buffer of its own, which must also be flushed to bring out a late error such
        // as a full disk; in the destructor it could no longer be reported.
        if (ok_ && !file_.flush())
            fail();
        return ok_;
    }

private:
    static constexpr qsizetype kFlushAt = 1 << 20;
    // Clears the buffer even after a failure, so that the lines still to come do not pile up in
    // memory.
    void flush()
    {
        if (ok_ && !buffer_.isEmpty() && file_.write(buffer_) != buffer_.size())
            fail();
        buffer_.clear();
    }
    // Keeps the first message: ok_ is tested before it is cleared, so a later failure cannot
    // replace the cause.
    void fail()
    {
        if (ok_ && error_)
            *error_ = QStringLiteral("cannot write %1: %2").arg(file_.fileName(), file_.errorString());
        ok_ = false;
    }

    QFile file_;
    QString* error_;
    QByteArray buffer_;
    bool ok_ = true;
};

// Fields go out unquoted, so none may hold a tab or a line break; the tables above have neither.
QString join(const QStringList& fields) { return fields.join(QLatin1Char('\t')); }

QString pf(const Card& c) { return c.foil ? QStringLiteral("F") : QStringLiteral("NF"); }

constexpr int kEditionCount = int(sizeof(kEditions) / sizeof(kEditions[0]));
static_assert(kEditionCount <= 32, "a row's editions are kept as the bits of 32-bit mask");

// A row of the master list as it is kept while the list is written: enough
// to make its card again (the generator's state when its first printing was
// made, and the running number of that printing) and what the row itself
// changed (the edition of a reprint, the sequence number).
struct Row {
    quint64 made = 0;  // the generator's state before makeCard
    int index = 0;     // makeCard's running number (the name's)
    qint16 seq = 0;
    quint8 edition = 0;
    bool land = false;
};

// Replays makeCard with a generator of its own, so the main sequence is not disturbed. Edition and
// sequence number are then taken from the row, as the replay yields the first printing's edition
// and no number.
Card cardOf(const Row& r)
{
    Rng again(r.made);
    Card c = makeCard(again, r.index);
    c.edition = QLatin1String(kEditions[r.edition]);
    c.seq = r.seq;
    return c;
}

int editionIndex(const QString& code)
{
    for (int e = 0; e < kEditionCount; ++e)
        if (code == QLatin1String(kEditions[e]))
            return e;
    return 0;
}

} // namespace

// RowCount must be at least 1, because the inventory and deck index into rows. The max() calls
// below guard just the vector sizes. Files written before a failure stay in the folder.
bool GenerateMasterFiles(quint64 Seed, int RowCount, const QString& Folder, QString* Error)
{
    Rng rng(Seed);
    // Each row is kept in a few bytes and its card made again when it is
    // written or picked (a reprint, an inventory or deck row), so that lists
    // of millions of rows take little memory; the output is the same as if
    // every card were kept whole.
    std::vector<Row> rows;
    rows.reserve(size_t(std::max(RowCount, 0)));
    // The editions each first printing (by its running number) is in, to
    // keep the master key (Name, Edition) unique.
    std::vector<quint32> printedIn(size_t(std::max(RowCount, 0)), 0);
    int seqPerEdition[kEditionCount] = {};
    const QDir dir(Folder);
    LineWriter master(dir.filePath(QStringLiteral("master.txt")), Error);
    master.line(join({"Name", "Color", "Rarity", "Edition", "P/T", "Value", "Type", "Cost", "Artist", "Text",
                      "Flavor", "Tourney", "Misc", "Picture", "Mana", "Seq", "PrintFormat"}));
    if (!master.ok())
        return false;
    for (int i = 0; i < RowCount; ++i) {
        Row row;
        Card c;
        const auto makeNew = [&] {
            // Must be read before makeCard moves the generator on, or cardOf would make a
            // different card.
            row.made = rng.state();
            row.index = i;
            c = makeCard(rng, i);
            row.edition = quint8(editionIndex(c.edition));
        };
        // About a quarter of the rows reprint an earlier card in another edition.
        if (!rows.empty() && rng.chance(25)) {
            // The copy brings along made and index, so a reprint of a reprint still leads to the
            // first printing and its bits in printedIn.
            row = rows[size_t(rng.below(int(rows.size())))];
            row.edition = quint8(rng.below(kEditionCount));
            // A card already in the drawn edition gives way to a new one. Say its mask is 1001,
            // editions 0 and 3: a draw of 3 finds the bit set and makes a new card, while a draw
            // of 5 is free and the mask becomes 101001.
            if (printedIn[size_t(row.index)] & (1u << row.edition))
                makeNew();
            else
                c = cardOf(row);
        } else {
            makeNew();
        }
        printedIn[size_t(row.index)] |= 1u << row.edition;
        // 10,000,000 rows average 312,500 for each edition, far over the limit. From its 32,768th
        // row on an edition writes no number, while the counter itself goes on.
        int seq = ++seqPerEdition[row.edition];
        if (seq > 32767)
            seq = 0;  // the field is a 16-bit integer
        row.seq = qint16(seq);
        row.land = c.colour == QLatin1String("Lnd");
        c.edition = QLatin1String(kEditions[row.edition]);
        rows.push_back(row);
        master.line(join({c.name, c.colour, c.rarity, c.edition, c.pt, c.value, c.type, c.cost, c.artist, c.text,
                          QString(), c.tourney, QString(), QString(), QString::number(c.mana),
                          seq ? QString::number(seq) : QString(), pf(c)}));
    }
    printedIn = {};
    if (!master.close())
        return false;

    LineWriter inventory(dir.filePath(QStringLiteral("inventory.txt")), Error);
    inventory.line(join({"Qty", "Buy", "Sell", "Name", "Value", "Rarity", "Edition", "Color", "Note", "Artist",
                         "Misc", "Type", "Used", "LangName", "Lang", "Seq", "PrintFormat"}));
    // Rounds down but never to none: 25 rows give 2, and 7 give 1.
    const int inventoryRows = qMax(1, RowCount / 10);
    for (int i = 0; i < inventoryRows; ++i) {
        const Card c = cardOf(rows[size_t(rng.below(int(rows.size())))]);
        const int qty = rng.below(9);
        // Items in braces are evaluated left to right, so the draws happen in column order and
        // swapping columns changes the output. For a qty of 5, Sell is at most 4 and Used at most
        // 5; for 0 both are 0.
        inventory.line(join({QString::number(qty), QString::number(rng.chance(20) ? 1 + rng.below(4) : 0),
                             QString::number(qty > 1 && rng.chance(25) ? rng.below(qty) : 0), c.name, c.value,
                             c.rarity, c.edition, c.colour, QString(), c.artist, QString(), c.type,
                             QString::number(qty > 0 ? rng.below(qty + 1) : 0), QString(), QStringLiteral("EN"),
                             c.seq ? QString::number(c.seq) : QString(), pf(c)}));
    }
    if (!inventory.close())
        return false;

    // A deck of 60 main-deck cards: 24 lands and 36 spells in fours, plus a
    // sideboard of 15.
    LineWriter deck(dir.filePath(QStringLiteral("deck.txt")), Error);
    deck.line(join({"Qty", "Name", "Color", "Cost", "Type", "P/T", "Sideboard", "Note", "Rarity", "Edition", "Value",
                    "Text", "Tourney", "Misc", "LangName", "Lang", "Mana", "PrintFormat"}));
    // At least one of the two is filled as long as rows is not empty, and the fallbacks below
    // depend on that.
    std::vector<int> lands, spells;
    for (size_t i = 0; i < rows.size(); ++i)
        (rows[i].land ? lands : spells).push_back(int(i));
    auto addDeckRow = [&](const Row& r, int qty, int side) {
        const Card c = cardOf(r);
        deck.line(join({QString::number(qty), c.name, c.colour, c.cost, c.type, c.pt,
                        side ? QString::number(side) : QString(), QString(), c.rarity, c.edition, c.value, c.text,
                        c.tourney, QString(), QString(), QStringLiteral("EN"), QString::number(c.mana), pf(c)}));
    };
    int main = 0;
    while (main < 60) {
        // main counts cards, not rows: 0 to 20 in steps of 4 give six land rows, and 24 to 56 give
        // nine spell rows. If one kind is missing the other takes its place. The same row may be
        // picked twice.
        const bool land = main < 24 && !lands.empty();
        const std::vector<int>& pool = land ? lands : (spells.empty() ? lands : spells);
        const int qty = qMin(4, 60 - main);
        addDeckRow(rows[size_t(pool[size_t(rng.below(int(pool.size())))])], qty, 0);
        main += qty;
    }
    for (int side = 0; side < 15; side += 3) {
        const std::vector<int>& pool = spells.empty() ? lands : spells;
        addDeckRow(rows[size_t(pool[size_t(rng.below(int(pool.size())))])], 3, 3);
    }
    return deck.close();
}
