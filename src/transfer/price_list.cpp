#include "transfer/price_list.h"

#include "app/parse_number.h"

namespace {

struct Pair {
    const char* From;
    const char* To;
};

// Names the dealer's lists spell differently from the card list.
const Pair NameFixes[] = {
    {"Alexi Zephyr Mage", "Alexi, Zephyr Mage"},
    {"Asmira Holy Avenger", "Asmira, Holy Avenger"},
    {"Barrin Master Wizard", "Barrin, Master Wizard"},
    {"B.F.M. (Big Furry Monster)", "B.F.M. (Big Furry Monster)"},
    {"Cho-Manno Revolutionary", "Cho-Manno, Revolutionary"},
    {"Crovax the Cursed", "Crovax the Cursed"},
    {"Eladamri Lord of Leaves", "Eladamri, Lord of Leaves"},
    {"Ertai Wizard Adept", "Ertai, Wizard Adept"},
    {"Greel Mind Raker", "Greel, Mind Raker"},
    {"Grevin il-Vec", "Greven il-Vec"},
    {"Hakim Loreweaver", "Hakim, Loreweaver"},
    {"Hidden Guerrillas", "Hidden Guerrillas"},
    {"I'm Rubber You're Glue", "I'm Rubber, You're Glue"},
    {"Jolrael Empress of Beasts", "Jolrael, Empress of Beasts"},
    {"Karn Silver Golem", "Karn, Silver Golem"},
    {"Latulla Keldon Overseer", "Latulla, Keldon Overseer"},
    {"Lin Sivvi Defiant Hero", "Lin Sivvi, Defiant Hero"},
    {"Look at Me I'm the DCI", "Look at Me, I'm the DCI"},
    {"Mine Mine Mine!", "Mine, Mine, Mine!"},
    {"Mirri Cat Warrior", "Mirri, Cat Warrior"},
    {"Multani Maro-Sorcerer", "Multani, Maro-Sorcerer"},
    {"Orim Samite Healer", "Orim, Samite Healer"},
    {"Predator Flagship", "Predator, Flagship"},
    {"Radiant Archangel", "Radiant, Archangel"},
    {"Rayne Academy Chancellor", "Rayne, Academy Chancellor"},
    {"Reveka Wizard Savant", "Reveka, Wizard Savant"},
    {"Rofellos Llanowar Emissary", "Rofellos, Llanowar Emissary"},
    {"Seafarer's Quay", "Seafarer's Quay"},
    {"Selenia Dark Angel", "Selenia, Dark Angel"},
    {"Shauku Endbringer", "Shauku, Endbringer"},
    {"Squee Goblin Nabob", "Squee, Goblin Nabob"},
    {"Strategy Schmategy", "Strategy, Schmategy"},
    {"The Ultimate Nightmare of Wizards of the Coast(R) Customer Service", "The Ultimate Nightmare of Wizards of the"},
    {"Timmy Power Gamer", "Timmy, Power Gamer"},
    {"Zuberi Golden Feather", "Zuberi, Golden Feather"},
};

// The dealer's edition tags that are not the card list's codes.
const Pair TagCodes[] = {
    {"TE", "TP"}, {"A", "AL"}, {"B", "BE"}, {"UL", "UL"}, {"4TH", "4E"}, {"5TH", "5E"}, {"6TH", "6E"}, {"ARENA", "69"},
};

const QString BigFurryMonster = QStringLiteral("B.F.M. (Big Furry Monster)");

QString lookUp(const Pair* table, size_t n, const QString& key)
{
    for (size_t i = 0; i < n; ++i)
        if (key.compare(QLatin1String(table[i].From), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(table[i].To);
    return key;
}

// The nth comma (1-based) of a line; -1 when there are fewer.
qsizetype nthComma(const QString& line, int n)
{
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = line.indexOf(QLatin1Char(','), at + 1);
        if (at < 0)
            return -1;
    }
    return at;
}

} // namespace

QString DealerNameFix(const QString& name) { return lookUp(NameFixes, std::size(NameFixes), name); }

QString DealerEditionTag(const QString& tag) { return lookUp(TagCodes, std::size(TagCodes), tag); }

std::optional<PriceLine> ParseDealerPriceLine(const QString& line)
{
    const qsizetype commas = line.count(QLatin1Char(','));
    // A line of more than eight commas cannot tell where the name ends.
    if (commas < 7 || commas > 8)
        return std::nullopt;
    const qsizetype nameEnd = nthComma(line, commas == 8 ? 2 : 1);
    PriceLine p;
    QString name = DealerNameFix(line.left(nameEnd).left(70).trimmed());
    if (name.compare(BigFurryMonster, Qt::CaseInsensitive) != 0) {
        const qsizetype open = name.indexOf(QLatin1Char('('));
        if (open >= 0) {
            const qsizetype close = name.indexOf(QLatin1Char(')'), open + 1);
            if (close >= 0)
                p.Tag = name.mid(open + 1, close - open - 1).trimmed().toUpper();
            name = name.left(open);
        }
    }
    p.Tag = DealerEditionTag(p.Tag);
    p.Name = name.trimmed().left(40);
    const qsizetype priceStart = nameEnd + 1;
    const qsizetype priceEnd = line.indexOf(QStringLiteral(", "), priceStart);
    p.Price = float(ParseNumber(line.mid(priceStart, priceEnd < 0 ? -1 : priceEnd - priceStart)));
    return p;
}

std::optional<PriceLine> ParseGenericPriceLine(const QString& line)
{
    if (line.size() <= 4)
        return std::nullopt;
    PriceLine p;
    QString value;
    const qsizetype pair = line.indexOf(QStringLiteral("  "));
    if (pair >= 0) {
        p.Name = line.left(pair).trimmed();
        value = line.mid(pair + 2).trimmed();
    } else {
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        if (comma < 0)
            return std::nullopt;
        p.Name = line.left(comma).trimmed();
        value = line.mid(comma + 1).trimmed();
    }
    if (p.Name.endsWith(QLatin1Char(',')))
        p.Name = p.Name.chopped(1).trimmed();
    if (value.startsWith(QLatin1Char(',')))
        value = value.mid(1).trimmed();
    p.Price = float(ParseNumber(value));
    return p;
}

std::optional<PriceLine> ParsePriceLine(int kind, const QString& line)
{
    return kind == GenericList ? ParseGenericPriceLine(line) : ParseDealerPriceLine(line);
}
