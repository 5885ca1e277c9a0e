#include "master_generator.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QVector>

namespace {

// Small fixed generator (SplitMix64) so the output never depends on the
// standard library's engines or distributions.
class Rng {
public:
    explicit Rng(quint64 seed) : state_(seed) {}
    quint64 next()
    {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform whole number in [0, n).
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, int N>
    const T& pick(const T (&items)[N])
    {
        return items[below(N)];
    }

private:
    quint64 state_;
};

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
        const int cents = 5 + rng.below(rng.chance(10) ? 50000 : 1500);
        c.value = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
    }
    if (rng.chance(2))
        c.tourney = QStringLiteral("T1:R T15:B");
    c.foil = rng.chance(5);
    return c;
}

bool writeFile(const QString& path, const QStringList& lines, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

QString join(const QStringList& fields) { return fields.join(QLatin1Char('\t')); }

QString pf(const Card& c) { return c.foil ? QStringLiteral("F") : QStringLiteral("NF"); }

} // namespace

bool GenerateMasterFiles(quint64 Seed, int RowCount, const QString& Folder, QString* Error)
{
    Rng rng(Seed);
    QVector<Card> cards;
    cards.reserve(RowCount);
    QSet<QString> keys;  // "name\tedition", to keep the master key unique
    QHash<QString, int> seqPerEdition;
    for (int i = 0; i < RowCount; ++i) {
        Card c;
        // About a quarter of the rows reprint an earlier card in another edition.
        if (!cards.isEmpty() && rng.chance(25)) {
            c = cards.at(rng.below(int(cards.size())));
            c.edition = QLatin1String(rng.pick(kEditions));
            if (keys.contains(c.name + QLatin1Char('\t') + c.edition))
                c = makeCard(rng, i);
        } else {
            c = makeCard(rng, i);
        }
        keys.insert(c.name + QLatin1Char('\t') + c.edition);
        c.seq = ++seqPerEdition[c.edition];
        if (c.seq > 32767)
            c.seq = 0;  // the field is a 16-bit integer
        cards.append(c);
    }

    QStringList master;
    master.reserve(RowCount + 1);
    master << join({"Name", "Color", "Rarity", "Edition", "P/T", "Value", "Type", "Cost", "Artist", "Text",
                    "Flavor", "Tourney", "Misc", "Picture", "Mana", "Seq", "PrintFormat"});
    for (const Card& c : cards)
        master << join({c.name, c.colour, c.rarity, c.edition, c.pt, c.value, c.type, c.cost, c.artist, c.text,
                        QString(), c.tourney, QString(), QString(), QString::number(c.mana),
                        c.seq ? QString::number(c.seq) : QString(), pf(c)});

    QStringList inventory;
    inventory << join({"Qty", "Buy", "Sell", "Name", "Value", "Rarity", "Edition", "Color", "Note", "Artist",
                       "Misc", "Type", "Used", "LangName", "Lang", "Seq", "PrintFormat"});
    const int inventoryRows = qMax(1, RowCount / 10);
    for (int i = 0; i < inventoryRows; ++i) {
        const Card& c = cards.at(rng.below(int(cards.size())));
        const int qty = rng.below(9);
        inventory << join({QString::number(qty), QString::number(rng.chance(20) ? 1 + rng.below(4) : 0),
                           QString::number(qty > 1 && rng.chance(25) ? rng.below(qty) : 0), c.name, c.value,
                           c.rarity, c.edition, c.colour, QString(), c.artist, QString(), c.type,
                           QString::number(qty > 0 ? rng.below(qty + 1) : 0), QString(), QStringLiteral("EN"),
                           c.seq ? QString::number(c.seq) : QString(), pf(c)});
    }

    // A deck of 60 main-deck cards: 24 lands and 36 spells in fours, plus a
    // sideboard of 15.
    QStringList deck;
    deck << join({"Qty", "Name", "Color", "Cost", "Type", "P/T", "Sideboard", "Note", "Rarity", "Edition", "Value",
                  "Text", "Tourney", "Misc", "LangName", "Lang", "Mana", "PrintFormat"});
    QVector<int> lands, spells;
    for (int i = 0; i < cards.size(); ++i)
        (cards.at(i).colour == QLatin1String("Lnd") ? lands : spells).append(i);
    auto addDeckRow = [&](const Card& c, int qty, int side) {
        deck << join({QString::number(qty), c.name, c.colour, c.cost, c.type, c.pt,
                      side ? QString::number(side) : QString(), QString(), c.rarity, c.edition, c.value, c.text,
                      c.tourney, QString(), QString(), QStringLiteral("EN"), QString::number(c.mana), pf(c)});
    };
    int main = 0;
    while (main < 60) {
        const bool land = main < 24 && !lands.isEmpty();
        const QVector<int>& pool = land ? lands : (spells.isEmpty() ? lands : spells);
        const int qty = qMin(4, 60 - main);
        addDeckRow(cards.at(pool.at(rng.below(int(pool.size())))), qty, 0);
        main += qty;
    }
    for (int side = 0; side < 15; side += 3) {
        const QVector<int>& pool = spells.isEmpty() ? lands : spells;
        addDeckRow(cards.at(pool.at(rng.below(int(pool.size())))), 3, 3);
    }

    const QDir dir(Folder);
    return writeFile(dir.filePath(QStringLiteral("master.txt")), master, Error) &&
           writeFile(dir.filePath(QStringLiteral("inventory.txt")), inventory, Error) &&
           writeFile(dir.filePath(QStringLiteral("deck.txt")), deck, Error);
}
