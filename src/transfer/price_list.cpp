#include "transfer/price_list.h"

#include "app/parse_number.h"

#include <cmath>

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

QString amountText(double v) { return QString::number(v, 'g', 15); }

// The price of a line read from its field: a number or nothing, never a
// guess (ReadWrittenAmount); a number too large to hold, or one that reads
// two ways, is no price.
void readPrice(PriceLine& p, const QString& field)
{
    p.PriceText = field.trimmed();
    const std::optional<double> v = ReadWrittenAmount(p.PriceText);
    p.PriceRead = v && std::isfinite(float(*v));
    if (p.PriceRead) {
        if (const std::optional<double> thousands = ThousandsReading(p.PriceText)) {
            p.Readings = amountText(*v) + QStringLiteral(" or ") + amountText(*thousands);
            p.PriceRead = false;
        }
    }
    p.Price = p.PriceRead ? *v : 0.0;
}

// On a comma-separated line, a price field of digits alone that the next
// field carries on as one number ("1,52", "1,234.50" unquoted): the line
// reads two ways, and gives no price.
void readSplitPrice(PriceLine& p, const QString& field, const QString& next)
{
    if (!p.PriceRead || next.isEmpty() || !next.front().isDigit())
        return;
    for (const QChar c : field.trimmed())
        if (!c.isDigit())
            return;
    const QString joined = p.PriceText + QLatin1Char(',') + next;
    const std::optional<double> whole = ReadWrittenAmount(joined);
    if (!whole)
        return;
    p.Readings = amountText(p.Price) + QStringLiteral(" or ") + amountText(*whole);
    p.PriceText = joined;
    p.PriceRead = false;
    p.Price = 0.0;
}

// The text between the double quote at `pos` and the one that closes it
// ("" inside stands for one quote); pos moves past the closing quote.
// Nothing when the quote is never closed.
std::optional<QString> quotedField(const QString& text, qsizetype& pos)
{
    QString out;
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        if (text[i] != u'"') {
            out.append(text[i]);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'"') {
            out.append(u'"');
            ++i;
            continue;
        }
        pos = i + 1;
        return out;
    }
    return std::nullopt;
}

// The value field at the start of `rest`: quoted, or up to the next comma
// on a comma-separated line, or, after two blanks, up to the next two
// blanks, TAB or comma that ends a field (followed by a blank or last), so
// that a comma inside a number ("1,234.56") stays in it.
QString valueField(const QString& rest, bool commaSeparated)
{
    if (rest.startsWith(u'"')) {
        qsizetype pos = 0;
        if (const std::optional<QString> q = quotedField(rest, pos))
            return *q;
        return rest;
    }
    if (commaSeparated)
        return rest.left(rest.indexOf(u','));
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        const bool last = i + 1 == rest.size();
        if (c == u'\t' || (c == u' ' && !last && rest[i + 1] == u' ') ||
            (c == u',' && (last || rest[i + 1] == u' ' || rest[i + 1] == u'\t')))
            return rest.left(i);
    }
    return rest;
}

QString withoutTrailingBlanks(const QString& line)
{
    qsizetype n = line.size();
    while (n > 0 && (line[n - 1] == u' ' || line[n - 1] == u'\t'))
        --n;
    return line.left(n);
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
    readPrice(p, line.mid(priceStart, priceEnd < 0 ? -1 : priceEnd - priceStart));
    return p;
}

std::optional<PriceLine> ParseGenericPriceLine(const QString& line)
{
    if (line.size() <= 4)
        return std::nullopt;
    const QString l = withoutTrailingBlanks(line);
    PriceLine p;
    QString rest;
    bool commaSeparated = false;
    qsizetype afterName = 0;
    if (const std::optional<QString> quoted = l.startsWith(u'"') ? quotedField(l, afterName) : std::nullopt) {
        // "Name",value or "Name"  value
        p.Name = quoted->trimmed();
        rest = l.mid(afterName).trimmed();
        if (rest.isEmpty())
            return std::nullopt;
        if (rest.startsWith(u',')) {
            rest = rest.mid(1).trimmed();
            commaSeparated = true;
        }
    } else {
        const qsizetype pair = l.indexOf(QStringLiteral("  "));
        if (pair >= 0) {
            p.Name = l.left(pair).trimmed();
            rest = l.mid(pair + 2).trimmed();
        } else {
            const qsizetype comma = l.indexOf(u',');
            if (comma < 0)
                return std::nullopt;
            p.Name = l.left(comma).trimmed();
            rest = l.mid(comma + 1).trimmed();
            commaSeparated = true;
        }
        // A comma beside the two blanks makes the line a comma-separated one.
        if (p.Name.endsWith(u',')) {
            p.Name = p.Name.chopped(1).trimmed();
            commaSeparated = true;
        }
        if (rest.startsWith(u',')) {
            rest = rest.mid(1).trimmed();
            commaSeparated = true;
        }
    }
    const QString field = valueField(rest, commaSeparated);
    readPrice(p, field);
    if (commaSeparated && !rest.startsWith(u'"')) {
        const QString after = rest.mid(field.size() + 1);
        readSplitPrice(p, field, after.left(after.indexOf(u',')).trimmed());
    }
    return p;
}

std::optional<PriceLine> ParsePriceLine(int kind, const QString& line)
{
    return kind == GenericList ? ParseGenericPriceLine(line) : ParseDealerPriceLine(line);
}

bool IsPriceLine(const std::optional<PriceLine>& line) { return line && !line->Name.isEmpty() && line->PriceRead; }
