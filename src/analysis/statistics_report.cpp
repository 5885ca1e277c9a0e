/*
 * Computes the statistics of a card table and lays them out twice, as label and value rows for a
 * grid and as RTF panes. StatsOfGrid takes the source and settings from a grid and passes them to
 * StatsOfSource, which opens the database and hands the rows to ComputeStats. There StatsTally
 * walks the rows once and fills a Totals, and StatsWriter turns those sums into text without
 * touching the database again. The tally's sums are overflow-checked, and trouble travels as a
 * thrown VbError until StatsOfGrid turns it into an outcome. The finished report is kept in the
 * StatisticsState of the application state, which is written only after the whole report has
 * succeeded.
 */
#include "analysis/statistics_report.h"

#include "app/app_state.h"
#include "app/services.h"
#include "db/grid_slot.h"
#include "db/busy_cursor.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "db/record_selection.h"
#include "db/slot_database.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/value_text.h"
#include "platform/dao/workspace.h"
#include "platform/richtext/rtf_color_table.h"
#include "platform/richtext/rtf_escape.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"

#include <QHash>
#include <QLocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

namespace statstext {

// Puts a space where a negative number has its minus sign, so 5 gives " 5" and -5 gives "-5".
// Callers rely on it and join the result straight to a word, as in "Remove" followed by Spaced(2).
QString Spaced(qint64 n) { return n >= 0 ? QStringLiteral(" ") + QString::number(n) : QString::number(n); }

// Two decimals in the default locale. The number options are reset on a local copy, so thousands
// are grouped whatever options the application's default locale carries: 1234.5 reads "1,234.50"
// in US English.
QString Standard(double x)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(x, 'f', 2);
}

QString OneDecimal(double x)
{
    QString s = QString::number(x, 'f', 1);
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

// Takes an amount in ten-thousandths, the unit money() makes, and shows only the decimals needed:
// 12500 splits into 1 and "2500", loses its end zeros and gives "1.25"; 50000 gives "5".
QString GeneralMoney(qint64 t)
{
    const bool negative = t < 0;
    // The sign is turned in unsigned arithmetic because the lowest qint64 has no positive
    // counterpart, and negating it as a signed number would overflow.
    const quint64 a = negative ? quint64(0) - quint64(t) : quint64(t);
    QString s = QString::number(a / 10000);
    // Padding to four digits keeps the zeros after the point: 10500 leaves 500, which must become
    // "0500" to read 1.05 and not 1.5.
    QString frac = QStringLiteral("%1").arg(a % 10000, 4, 10, QLatin1Char('0'));
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (!frac.isEmpty())
        s += QLatin1Char('.') + frac;
    return negative ? QLatin1Char('-') + s : s;
}

// The same ten-thousandths as GeneralMoney, but with the default locale's currency sign and
// decimals. It passes through a double, so it is for display and not for further sums.
QString CurrencyMoney(qint64 t) { return QLocale().toCurrencyString(double(t) / 10000.0); }

} // namespace statstext

namespace {

using namespace statstext;

const QString Tab = QStringLiteral("\t");

// The builtin reports overflow instead of wrapping, and the error ends the whole report: a total
// that can't be held is never shown as a wrong number.
qint64 checkedAdd(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        throw VbError(vberr::Overflow, QStringLiteral("Overflow"));
    return r;
}

qint64 checkedMul(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        throw VbError(vberr::Overflow, QStringLiteral("Overflow"));
    return r;
}

// A field read as a number: its leading number, rounded half to even, 16-bit.
int16_t asNumber(const dao::StoredValue& v)
{
    switch (v.Kind) {
    case dao::StoredValue::Kinds::Null: return 0;
    // Val reads the number at the start of a text and gives 0 where there is none, so a stray word
    // in a number field counts as 0 instead of failing the report.
    case dao::StoredValue::Kinds::Text: return vb::CInt(vb::Val(v.Text()));
    case dao::StoredValue::Kinds::Bytes: return vb::CInt(QByteArray(v.Data, v.Size).toDouble());
    default: return vb::CInt(v.Number());
    }
}

// Value in ten-thousandths; nothing when the field is empty.
std::optional<qint64> money(const dao::StoredValue& v)
{
    double d = 0;
    switch (v.Kind) {
    case dao::StoredValue::Kinds::Null:
        return std::nullopt;
    case dao::StoredValue::Kinds::Text: {
        const QString text = v.Text();
        // Blank text means no price, as Null does. Text without a number in it is different: Val
        // makes it 0, and the card then has a price of zero.
        if (text.trimmed().isEmpty())
            return std::nullopt;
        d = vb::Val(text);
        break;
    }
    case dao::StoredValue::Kinds::Bytes:
        d = QByteArray(v.Data, v.Size).toDouble();
        break;
    default:
        d = v.Number();
    }
    // The limit keeps the next step in range: 9.0e14 times 10000 is 9.0e18, just under the qint64
    // maximum of about 9.22e18. Infinity and NaN must be stopped here too, since llround has no
    // defined result for them.
    if (!std::isfinite(d) || std::fabs(d) > 9.0e14)
        throw VbError(vberr::Overflow, QStringLiteral("Overflow"));
    return qint64(std::llround(d * 10000.0));
}

// Testing single bytes is enough, because in UTF-8 each byte of a character beyond ASCII has its
// high bit set.
bool isAscii(QUtf8StringView s)
{
    for (char c : s)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// Changes only a to z, whatever the locale, so it agrees with QString::toUpper for ASCII text. The
// byte route and the string route of RowText depend on that.
char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

// A text field of the current row as the report compares it (upper-cased,
// or case ignored): by its bytes while they are ASCII, the usual case, so no
// string is made per row; else (and for a number in a text field) as the
// text Value gives.
class RowText {
public:
    // bytes_ is a view and owns nothing, so a RowText is made, compared and dropped while the
    // recordset stands on the same row. Don't keep one across a MoveNext.
    RowText(const Recordset& rs, int field) : v_(rs.Stored(field))
    {
        if (v_.IsText() && isAscii(v_.Utf8())) {
            bytes_ = v_.Utf8();
        } else {
            // From here on ascii_ sends each comparison to text_, and bytes_ stays empty.
            ascii_ = false;
            text_ = ValueText(rs.Value(field));
        }
    }

    // Upper-cased, the text is `upper` (given upper-cased).
    bool Is(QLatin1String upper) const
    {
        if (!ascii_)
            return text_.toUpper() == upper;
        // The length has to be tested first, because asciiUpperStarts reads as many bytes as
        // `upper` has without looking at the end of bytes_.
        return bytes_.size() == upper.size() && asciiUpperStarts(upper);
    }
    // Upper-cased, the text begins with `upper`.
    bool StartsWith(QLatin1String upper) const
    {
        if (!ascii_)
            return text_.toUpper().startsWith(upper);
        return bytes_.size() >= upper.size() && asciiUpperStarts(upper);
    }
    // The text is `other`, case ignored.
    bool SameAs(QLatin1String other) const
    {
        if (!ascii_)
            return text_.size() == other.size() && text_.compare(other, Qt::CaseInsensitive) == 0;
        return bytes_.size() == other.size() && asciiSame(0, other);
    }
    bool StartsWithIgnoringCase(QLatin1String prefix) const
    {
        if (!ascii_)
            return text_.startsWith(prefix, Qt::CaseInsensitive);
        return bytes_.size() >= prefix.size() && asciiSame(0, prefix);
    }
    bool EndsWithIgnoringCase(QLatin1String suffix) const
    {
        if (!ascii_)
            return text_.endsWith(suffix, Qt::CaseInsensitive);
        // Compares from where the suffix would begin: "Lion's Eye Diamond" has 18 characters and "
        // Diamond" 8, so from position 10. The length test before it keeps that position from
        // going below zero.
        return bytes_.size() >= suffix.size() && asciiSame(bytes_.size() - suffix.size(), suffix);
    }
    // The text without white space at its ends, upper-cased, as the key of
    // a table of upper-cased texts kept both ways (see EditionTable).
    bool Ascii() const { return ascii_; }
    // The field as stored, neither trimmed nor upper-cased; EditionTable::Find does both. It holds
    // something only while Ascii() is true.
    QUtf8StringView Bytes() const { return bytes_; }
    // The counterpart of Bytes(): filled only while Ascii() is false, and also as the field gives
    // it.
    const QString& Text() const { return text_; }
    // The casting cost's characters, upper-cased.
    template <class Each> void ForEachUpper(Each each) const
    {
        if (!ascii_) {
            for (const QChar c : text_.toUpper())
                each(c.unicode());
            return;
        }
        // An ASCII byte is one whole character, so widening it to char16_t gives the same code the
        // QString route passes on.
        for (char c : bytes_)
            each(char16_t(upperAscii(c)));
    }

private:
    // Upper-cases only the field's side, so the other text must already be in capitals. The caller
    // has made sure that bytes_ is long enough.
    bool asciiUpperStarts(QLatin1String upper) const
    {
        for (qsizetype i = 0; i < upper.size(); ++i)
            if (upperAscii(bytes_[i]) != upper.data()[i])
                return false;
        return true;
    }
    // Upper-cases both sides, so `other` may be written in mixed case like the card names below.
    // The caller guarantees that other.size() bytes follow `from`.
    bool asciiSame(qsizetype from, QLatin1String other) const
    {
        for (qsizetype i = 0; i < other.size(); ++i)
            if (upperAscii(bytes_[from + i]) != upperAscii(other.data()[i]))
                return false;
        return true;
    }

    dao::StoredValue v_;
    // Tells which of the next two members holds the text: bytes_ when true, text_ when false.
    bool ascii_ = true;
    QUtf8StringView bytes_;
    QString text_;
};

// Names matched as a whole, case ignored. Names that begin with "Mox " or end with " Diamond" are
// caught by rules of their own in StatsTally::manaSources, and each match adds separately, so
// listing such a name here would count it twice.
const char* const ManaSourceNames[] = {"Dark Ritual",   "Wild Growth",  "Birds of Paradise", "Fyndhorn Elves",
                                       "Llanowar Elves", "Elves of Deep Shadow", "Fellwar Stone", "Black Lotus",
                                       "Sol Grail",     "Sol Ring",     "Mana Vault",        "Quirion Elves"};
// Lands that manaAdvice takes off the land count before it compares the deck with the advised
// number. They stay in the Land(s) figure of the report.
const char* const NonManaLandNames[] = {"Glacial Chasm",      "Halls of Mist",       "Ice Floe",
                                        "Oasis",              "Safe Haven",          "City of Shadows",
                                        "Adventurers' Guildhouse", "Bazaar of Baghdad", "Cathedral of Serra",
                                        "Diamond Valley",     "Island of Wak-Wak",   "Maze of Ith",
                                        "Mountain Stronghold", "Seafarer's Quay",    "Sorrow's Path",
                                        "The Tabernacle at Pendrell Vale", "Unholy Citadel"};

bool inList(const RowText& name, const char* const* list, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (name.SameAs(QLatin1String(list[i])))
            return true;
    return false;
}

// The worth fields are money in ten-thousandths; the others are counts or points. `total` leaves
// the sideboard out and `copies` has it: a deck row of 4 split into 3 main and 1 sideboard adds 3
// to total, 1 to sideboard and 4 to copies. `records` counts rows, whatever their quantity.
struct Totals {
    qint64 total = 0, records = 0, sideboard = 0, copies = 0;
    qint64 worth = 0, points = 0, sbPoints = 0;
    qint64 buy = 0, sell = 0, used = 0, buyWorth = 0, sellWorth = 0;
    qint64 red = 0, black = 0, white = 0, blue = 0, green = 0, gold = 0, lands = 0, artifacts = 0;
    qint64 creatures = 0, spells = 0, rares = 0, uncommons = 0, commons = 0, foils = 0, nonFoils = 0;
    qint64 pipR = 0, pipW = 0, pipB = 0, pipU = 0, pipG = 0, generic = 0;
    qint64 manaSources = 0, nonManaLands = 0;
    // One count for each edition row, under the same index as in StatsOptions::Editions.
    std::vector<qint64> editions;
};

void addTo(qint64& total, qint64 n) { total = checkedAdd(total, n); }

// A missing field throws while the StatsTally is being built, so a table of the wrong shape fails
// before its first row is read and not halfway through the sums.
int fieldOf(Recordset& rs, const char* name)
{
    const int i = rs.FieldIndex(QLatin1String(name));
    if (i < 0)
        throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
    return i;
}

// Opens the RTF group that each pane is wrapped in; breakdownPanes adds the closing brace. \fs16
// counts in half points, so the text is 8 points high.
const QString RtfHeader = QStringLiteral("{\\rtf1\\deff0\\deflang1033") + QStringLiteral("{\\fonttbl")
                          + QStringLiteral("{\\f0\\fnil\\fcharset0\\fprq2 Helvetica;}")
                          + QStringLiteral("{\\f1\\fnil\\fcharset0\\fprq2 MagicSymbols;}")
                          + QStringLiteral("{\\f2\\fswiss\\fcharset0\\fprq2 Goudy Medieval;}}")
                          + QStringLiteral("\\pard\\plain")
                          + richtext::RtfColorTable({QColor(0, 0, 0), QColor(192, 192, 192)})
                          + QStringLiteral("\\f0\\fs16");

// --- Tallying the rows ------------------------------------------------------------

// The fields the tally reads (-1: not read for this kind of database).
struct StatsFields {
    int name, edition, value, color, type, rarity, finish;
    int qty = -1, sideboard = -1, tourney = -1, cost = -1, buy = -1, sell = -1, used = -1;

    StatsFields(Recordset& rs, DatabaseKind kind)
        : name(fieldOf(rs, "Name")), edition(fieldOf(rs, "Edition")), value(fieldOf(rs, "Value")),
          color(fieldOf(rs, "Color")), type(fieldOf(rs, "Type")), rarity(fieldOf(rs, "Rarity")),
          finish(fieldOf(rs, "PrintFormat"))
    {
        // The master list has no quantity to read. The -1 left in qty is what tells copies() to
        // take each row as one card.
        if (kind != DatabaseKind::Master)
            qty = fieldOf(rs, "Qty");
        if (kind == DatabaseKind::Deck) {
            sideboard = fieldOf(rs, "Sideboard");
            tourney = fieldOf(rs, "Tourney");
            cost = fieldOf(rs, "Cost");
        }
        if (kind == DatabaseKind::Inventory) {
            buy = fieldOf(rs, "Buy");
            sell = fieldOf(rs, "Sell");
            used = fieldOf(rs, "Used");
        }
    }

    // The names of the fields read for a kind of database.
    static QStringList Names(DatabaseKind kind)
    {
        // StatsOfSource reads only the fields named here, and the constructor above throws for one
        // it can't find. A field added to one of the two places must be added to the other, under
        // the same condition on the kind.
        QStringList names{QStringLiteral("Name"),  QStringLiteral("Edition"), QStringLiteral("Value"),      QStringLiteral("Color"),
                          QStringLiteral("Type"),  QStringLiteral("Rarity"),  QStringLiteral("PrintFormat")};
        if (kind != DatabaseKind::Master)
            names << QStringLiteral("Qty");
        if (kind == DatabaseKind::Deck)
            names << QStringLiteral("Sideboard") << QStringLiteral("Tourney") << QStringLiteral("Cost");
        if (kind == DatabaseKind::Inventory)
            names << QStringLiteral("Buy") << QStringLiteral("Sell") << QStringLiteral("Used");
        return names;
    }
};

// The edition rows by their codes, upper-cased: the first row of each code.
// ASCII codes are also kept as bytes, for rows whose text is ASCII.
class EditionTable {
public:
    EditionTable(const StatsOptions& o, int count)
    {
        // Goes from the last row to the first so that the first row of a code wins: if rows 2 and
        // 5 share a code, 5 is stored and then replaced by 2. A row with a blank code is kept
        // under the empty key, where a card without an edition code finds it.
        for (int i = count - 1; i >= 0; --i) {
            const QString code = (*o.Editions)[size_t(i)].Abbr.trimmed().toUpper();
            text_.insert(code, i);
            const QByteArray bytes = code.toUtf8();
            if (isAscii(QUtf8StringView(bytes)))
                ascii_[bytes.toStdString()] = i;
        }
    }
    // The row of a field's edition code; -1 for none.
    int Find(const RowText& code) const
    {
        // Text that isn't ASCII and values that aren't text both come this way. A number can still
        // match a plain code, which is why text_ holds the ASCII codes as well.
        if (!code.Ascii()) {
            const auto it = text_.constFind(code.Text().trimmed().toUpper());
            return it == text_.constEnd() ? -1 : *it;
        }
        QUtf8StringView b = code.Bytes();
        // The ASCII characters that QString::trimmed removes: the space and those from tab to
        // carriage return. The table's keys were trimmed that way, so a different set here would
        // make equal codes miss each other.
        auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        qsizetype from = 0, to = b.size();
        while (from < to && space(b[from]))
            ++from;
        while (to > from && space(b[to - 1]))
            --to;
        // Reuses the buffer of the last call, so a lookup normally allocates nothing.
        key_.assign(b.data() + from, size_t(to - from));
        for (char& c : key_)
            c = upperAscii(c);
        const auto it = ascii_.find(key_);
        return it == ascii_.end() ? -1 : it->second;
    }

private:
    QHash<QString, int> text_;
    std::unordered_map<std::string, int> ascii_;
    // Scratch space for Find, changed although Find is const. One table must therefore not be used
    // by two threads at once.
    mutable std::string key_;
};

// Walks the rows of a set once and sums what the report shows. The fields
// are read as stored (Recordset::Stored), so a row makes no QVariant and,
// while its texts are ASCII, no string.
class StatsTally {
public:
    // Keeps references to the recordset and the options, so both must outlive the tally. f_ looks
    // up its fields here and can throw.
    StatsTally(Recordset& rs, const StatsOptions& o)
        : rs_(rs), o_(o), f_(rs, o.Kind), deck_(o.Kind == DatabaseKind::Deck), inventory_(o.Kind == DatabaseKind::Inventory),
          editionOf_(o, EditionCount(o))
    {
        // Sized with the same count as the edition table, so an index that Find returns always
        // fits.
        t_.editions.assign(size_t(EditionCount(o)), 0);
    }

    static int EditionCount(const StatsOptions& o)
    {
        // Without a table there are no editions. Otherwise the count is kept between 0 and the
        // table's real size, so a count that is too high can't index past its end. StatsWriter
        // calls this too, and so walks the same range.
        return o.Editions ? std::clamp<int>(o.EditionCount, 0, int(o.Editions->size())) : 0;
    }

    Totals Run()
    {
        // Bof and Eof both true means an empty set, which has no first row to move to. The loop
        // then does nothing and the totals stay zero.
        if (!(rs_.Bof() && rs_.Eof()))
            rs_.MoveFirst();
        for (; !rs_.Eof(); rs_.MoveNext())
            row();
        // The totals are moved out, so Run is good for one call on each tally.
        return std::move(t_);
    }

private:
    dao::StoredValue value(int field) const { return rs_.Stored(field); }
    RowText text(int field) const { return RowText(rs_, field); }

    void row()
    {
        // Copies: k counts in the breakdowns (the main deck of a deck row),
        // y are the sideboard copies.
        qint64 y = 0;
        const qint64 k = copies(y);
        addTo(t_.records, 1);

        const int edition = editionOf_.Find(text(f_.edition));
        // A code that isn't in the table is passed over without an error, so the edition counts
        // can add up to less than the total.
        if (edition >= 0)
            addTo(t_.editions[size_t(edition)], k);

        const std::optional<qint64> worth = money(value(f_.value));
        // Both parts of a deck row have worth: a card at 1.50 with 3 main and 1 sideboard copies
        // adds 45000 and 15000, which is 6.00. Outside a deck y is 0 and the second line adds
        // nothing.
        if (worth) {
            addTo(t_.worth, checkedMul(*worth, k));
            addTo(t_.worth, checkedMul(*worth, y));
        }
        addTo(t_.total, k);

        // A deck row wholly in the sideboard counts for worth and points only.
        if (deck_ && points(k, y) && k <= 0)
            return;
        if (inventory_)
            trade(worth);
        colorAndType(k);
        rarityAndFinish(k);
        if (deck_)
            pips(k);
        manaSources(k);
    }

    // The copies of the row that count in the breakdowns; y gets its
    // sideboard copies.
    qint64 copies(qint64& y)
    {
        if (deck_) {
            const qint64 qty = asNumber(value(f_.qty));
            const DeckRowCopies split = SplitDeckRow(qty, asNumber(value(f_.sideboard)));
            y = split.Sideboard;
            // A negative quantity adds nothing to the copies of a deck.
            addTo(t_.copies, std::max<qint64>(qty, 0));
            return split.Main;
        }
        if (f_.qty >= 0) {
            const qint64 k = asNumber(value(f_.qty));
            addTo(t_.copies, k);
            return k;
        }
        addTo(t_.copies, 1);
        return 1;
    }

    // Tournament points of a deck row; whether the row has sideboard copies.
    bool points(qint64 k, qint64 y)
    {
        const QString tourney = ValueText(rs_.Value(f_.tourney)).trimmed();
        qint64 each = 0;
        // No entry, or one beginning with X in either case, is worth no points. The row still goes
        // on, because its sideboard copies must be counted below.
        if (!tourney.isEmpty() && !tourney.startsWith(QLatin1Char('X'), Qt::CaseInsensitive)) {
            // Only the first character is read, so the points of one card lie between 0 and 9, and
            // a letter gives 0.
            each = qint64(vb::Val(tourney.left(1)));
            if (each < 1)
                each = 0;
        }
        addTo(t_.points, checkedMul(k, each));
        if (y <= 0)
            return false;
        addTo(t_.sbPoints, checkedMul(y, each));
        addTo(t_.sideboard, y);
        return true;
    }

    // The buy, sell and use columns of an inventory row.
    void trade(const std::optional<qint64>& worth)
    {
        const qint64 b = asNumber(value(f_.buy));
        const qint64 s = asNumber(value(f_.sell));
        addTo(t_.buy, b);
        addTo(t_.sell, s);
        // Copies to buy and to sell are valued at the same price as the card itself. A row without
        // a price still adds to the two counts.
        if (worth) {
            addTo(t_.buyWorth, checkedMul(*worth, b));
            addTo(t_.sellWorth, checkedMul(*worth, s));
        }
        addTo(t_.used, asNumber(value(f_.used)));
    }

    void colorAndType(qint64 k)
    {
        // Pairs each colour code with the total it adds to. The code must match as a whole and the
        // search stops at the first match; a colour not listed here adds to none of these totals.
        static const std::pair<QLatin1String, qint64 Totals::*> colors[] = {
            {QLatin1String("R"), &Totals::red},     {QLatin1String("W"), &Totals::white},
            {QLatin1String("B"), &Totals::black},   {QLatin1String("U"), &Totals::blue},
            {QLatin1String("G"), &Totals::green},   {QLatin1String("GLD"), &Totals::gold},
            {QLatin1String("LND"), &Totals::lands}, {QLatin1String("ART"), &Totals::artifacts}};
        const RowText color = text(f_.color);
        for (const auto& [code, count] : colors) {
            if (color.Is(code)) {
                addTo(t_.*count, k);
                break;
            }
        }

        const RowText type = text(f_.type);
        // Keeps lands out of the creatures and spells. This goes by the Type field and needs the
        // whole text to match, while the number of lands comes from the colour code LND above, so
        // the two depend on different fields.
        if (!type.Is(QLatin1String("LEGD LAND")) && !type.Is(QLatin1String("LAND"))) {
            // The prefixes must stand at the very beginning: "Summon Elf" is a creature, while
            // "Enchant Creature" begins with another word and counts as a spell.
            const bool creature = type.StartsWith(QLatin1String("ARTIFACT CREATURE")) || type.StartsWith(QLatin1String("CREATURE"))
                                  || type.StartsWith(QLatin1String("SUMMON")) || type.StartsWith(QLatin1String("SMN"))
                                  || type.Is(QLatin1String("ARTF CRT"));
            addTo(creature ? t_.creatures : t_.spells, k);
        }
    }

    void rarityAndFinish(qint64 k)
    {
        const RowText rarity = text(f_.rarity);
        // "U1" is rare only when the setting says so; otherwise it falls through to the uncommons,
        // as does each rarity that begins with neither R nor C, an empty one included.
        if (rarity.StartsWith(QLatin1String("R")) || (rarity.Is(QLatin1String("U1")) && o_.CountU1AsRare))
            addTo(t_.rares, k);
        else if (rarity.StartsWith(QLatin1String("C")))
            addTo(t_.commons, k);
        else
            addTo(t_.uncommons, k);

        const RowText finish = text(f_.finish);
        // A finish that begins with neither letter counts in neither total, so foils and non-foils
        // together may be fewer than the cards.
        if (finish.StartsWith(QLatin1String("F")))
            addTo(t_.foils, k);
        else if (finish.StartsWith(QLatin1String("N")))
            addTo(t_.nonFoils, k);
    }

    // The mana symbols of a deck row's casting cost.
    void pips(qint64 k)
    {
        // Adds the row's copies for each symbol. Two copies of a cost "X2RG" add 2 to red, 2 to
        // green and 10 to generic: 3 times 2 for the X, which is reckoned as 3, and 2 times 2 for
        // the digit. Other characters add nothing.
        text(f_.cost).ForEachUpper([&](char16_t c) {
            switch (c) {
            case 'R': addTo(t_.pipR, k); break;
            case 'W': addTo(t_.pipW, k); break;
            case 'B': addTo(t_.pipB, k); break;
            case 'U': addTo(t_.pipU, k); break;
            case 'G': addTo(t_.pipG, k); break;
            case 'X': addTo(t_.generic, checkedMul(3, k)); break;
            default:
                if (c >= '0' && c <= '9')
                    addTo(t_.generic, checkedMul(c - '0', k));
            }
        });
    }

    void manaSources(qint64 k)
    {
        const RowText name = text(f_.name);
        if (inList(name, ManaSourceNames, std::size(ManaSourceNames)))
            addTo(t_.manaSources, k);
        if (inList(name, NonManaLandNames, std::size(NonManaLandNames)))
            addTo(t_.nonManaLands, k);
        // The space in the suffix, as in the prefix below, makes it a separate word. "Diamond
        // Valley" doesn't end this way and is matched only by the list of lands.
        if (name.EndsWithIgnoringCase(QLatin1String(" Diamond")))
            addTo(t_.manaSources, k);
        if (name.StartsWithIgnoringCase(QLatin1String("Mox ")))
            addTo(t_.manaSources, k);
    }

    Recordset& rs_;
    const StatsOptions& o_;
    const StatsFields f_;
    const bool deck_;
    const bool inventory_;
    const EditionTable editionOf_;
    Totals t_;
};

// --- The report's rows and panes -----------------------------------------------------

// Builds the report from the totals, one part at a time.
class StatsWriter {
public:
    // Keeps references only, so the totals must stay alive until Write has returned.
    StatsWriter(const Totals& t, const StatsOptions& o) : t_(t), o_(o), deck_(o.Kind == DatabaseKind::Deck), inventory_(o.Kind == DatabaseKind::Inventory) {}

    // The order of the calls is also the order of the report's rows. countPane assigns the stats
    // pane, so it must come before manaAdvice and tradeRows, which append to it; castingCostRows
    // supplies the average that manaAdvice needs; and breakdownPanes comes last because it wraps
    // the finished panes in their RTF frame.
    StatisticsReport Write()
    {
        r_.CardCopies = t_.copies;
        countRow();
        colorRows();
        typeAndRarityRows();
        const QString worth = o_.UseCurrencyFormat ? CurrencyMoney(t_.worth) : GeneralMoney(t_.worth);
        row(QStringLiteral("Card Value"), QStringLiteral(" ") + worth);
        countPane(worth);
        if (deck_) {
            const QString pointText = pointRow();
            const float average = castingCostRows();
            manaAdvice(average, pointText);
        } else if (inventory_) {
            tradeRows();
        }
        editionRows();
        breakdownPanes();
        return std::move(r_);
    }

private:
    // Adding both together keeps the two lists the same length; StatsOfGrid copies them with one
    // index.
    void row(const QString& label, const QString& value)
    {
        r_.Label.append(label);
        r_.Value.append(value);
    }

    void countRow()
    {
        // Spaced brings its own blank, so a deck reads " 60 Cards  (+ 15 Cards in Sideboard)".
        QString count = Spaced(t_.total) + QStringLiteral(" Cards");
        if (deck_ && t_.sideboard != 0)
            count += QStringLiteral("  (+") + Spaced(t_.sideboard) + QStringLiteral(" Cards in Sideboard)");
        if (inventory_)
            count += QStringLiteral("  (") + QString::number(t_.records) + QStringLiteral(" Card Records)");
        row(QStringLiteral("Number of cards"), count);
    }

    // The colours; with every colour present, gold and artifacts go on a
    // row of their own.
    void colorRows()
    {
        const bool allColors = t_.red > 0 && t_.black > 0 && t_.white > 0 && t_.blue > 0 && t_.green > 0 && t_.gold > 0
                               && t_.artifacts > 0;
        const std::pair<qint64, const char*> colors[] = {
            {t_.red, " Red, "}, {t_.black, " Black, "}, {t_.white, " White, "}, {t_.blue, " Blue, "}, {t_.green, " Green, "}};
        QString colorPieces;
        for (const auto& [n, word] : colors)
            if (n > 0)
                colorPieces += Spaced(n) + QLatin1String(word);
        QString otherPieces;
        if (t_.gold > 0)
            otherPieces += Spaced(t_.gold) + QStringLiteral(" Gold, ");
        if (t_.artifacts > 0)
            otherPieces += Spaced(t_.artifacts) + QStringLiteral(" Artifacts");
        // Cuts the comma after the last piece, which is there whenever no artifacts follow. A row
        // without any piece gets a single space as its value.
        auto finishRow = [](QString v) {
            if (v.endsWith(QLatin1String(", ")))
                v.chop(2);
            return v.isEmpty() ? QStringLiteral(" ") : v;
        };
        if (allColors) {
            // The comma at the end stays here, because the list goes on in the next row, whose
            // empty label marks it as a continuation.
            row(QStringLiteral("Colors"), colorPieces);
            row(QString(), finishRow(otherPieces));
        } else {
            row(QStringLiteral("Colors"), finishRow(colorPieces + otherPieces));
        }
    }

    void typeAndRarityRows()
    {
        // Only the first number needs the blank from Spaced; the others follow a TAB.
        row(QStringLiteral("Types"), Spaced(t_.lands) + QStringLiteral(" Land(s)") + Tab + QString::number(t_.creatures)
                                         + QStringLiteral(" Creature(s)") + Tab + QString::number(t_.spells)
                                         + QStringLiteral(" Spell(s)"));
        row(QStringLiteral("Rarity"), Spaced(t_.rares) + QStringLiteral(" Rare(s)") + Tab + QString::number(t_.uncommons)
                                          + QStringLiteral(" Uncommon(s)") + Tab + QString::number(t_.commons)
                                          + QStringLiteral(" Common(s)") + Tab + QString::number(t_.foils)
                                          + QStringLiteral(" Foil(s)") + Tab + QString::number(t_.nonFoils)
                                          + QStringLiteral(" Non-Foil(s)"));
    }

    void countPane(const QString& worth)
    {
        QString& pane = r_.Panes.rtbstats;
        pane = Spaced(t_.total) + QStringLiteral(" Cards");
        if (deck_ && t_.sideboard != 0)
            pane += QStringLiteral(" (+") + Spaced(t_.sideboard) + QStringLiteral(" in SideBoard)");
        if (inventory_)
            pane += QStringLiteral(" (") + QString::number(t_.records) + QStringLiteral(" Card Records)");
        pane += QStringLiteral("\\par Worth   ") + worth;
    }

    // Returns the text as well, since manaAdvice repeats it in the stats pane.
    QString pointRow()
    {
        QString pointText = Spaced(t_.points) + QStringLiteral(" Pts.");
        if (t_.sbPoints != 0)
            pointText += QStringLiteral("  (") + Spaced(t_.sbPoints) + QStringLiteral(" Pts. in Sideboard)");
        row(QStringLiteral("Point Value"), pointText);
        return pointText;
    }

    // Average casting cost per non-land card. A main deck without a
    // non-land card has no averages: they read "n/a", and the advice takes
    // the average as 0. Returns the average of the whole cost.
    float castingCostRows()
    {
        const qint64 nonland = t_.total - t_.lands;
        const bool averaged = nonland != 0;
        // The divisor is the number of main deck cards that aren't lands: 30 red symbols over 40
        // such cards give 0.75. It must not be called when that number is 0, hence the test of
        // `averaged` at each call.
        auto average = [nonland](qint64 amount) { return float(double(amount) / double(nonland)); };
        auto averageText = [averaged](float a) { return averaged ? Standard(a) : QStringLiteral("n/a"); };
        QString& pane = r_.Panes.rtbcc;
        const std::pair<qint64, const char*> pips[] = {
            {t_.pipR, "Red"}, {t_.pipB, "Black"}, {t_.pipW, "White"}, {t_.pipU, "Blue"}, {t_.pipG, "Green"}};
        QString avgRow = QStringLiteral(" ");
        float sum = 0;
        int colorsWithPips = 0;
        for (const auto& [n, word] : pips) {
            if (n <= 0)
                continue;
            ++colorsWithPips;
            const float a = averaged ? average(n) : 0;
            avgRow += averageText(a) + QLatin1Char(' ') + QLatin1String(word) + QStringLiteral(",  ");
            pane += QStringLiteral("\\cf0 ") + averageText(a) + QLatin1Char(' ') + QLatin1String(word) + QStringLiteral(" \\par");
            sum += a;
        }
        QString genericRow;
        bool genericOwnRow = false;
        if (t_.generic > 0) {
            const float a = averaged ? average(t_.generic) : 0;
            sum += a;
            const QString piece = averageText(a) + QStringLiteral(" Colorless,  ");
            pane += QStringLiteral("\\cf0 ") + averageText(a) + QStringLiteral(" Colorless \\par");
            // With four or more colours the colourless part moves to a second row, and the sum
            // goes with it, so the sum always ends the list.
            if (colorsWithPips >= 4) {
                genericOwnRow = true;
                genericRow = QStringLiteral(" ") + piece;
            } else {
                avgRow += piece;
            }
        }
        const bool anyPips = colorsWithPips > 0 || t_.generic > 0;
        // Without averages the sum is "n/a" only if there were symbols to average. A deck with
        // none shows 0.00, which is true without dividing.
        const QString manaSum = QStringLiteral("(") + (averaged || !anyPips ? Standard(sum) : QStringLiteral("n/a"))
                                + QStringLiteral(" Mana)");
        pane += QStringLiteral("\\cf0 ") + manaSum + QLatin1Char(' ');
        if (genericOwnRow) {
            row(QStringLiteral("Avg Casting Cost"), avgRow);
            row(QString(), genericRow + manaSum);
        } else {
            row(QStringLiteral("Avg Casting Cost"), avgRow + manaSum);
        }
        return sum;
    }

    // The lands to add or remove for the share of land the settings advise
    // at the deck's average cost. At 100 % land no number of lands is
    // enough: the advice reads "n/a".
    void manaAdvice(float sum, const QString& pointText)
    {
        const qint64 nonland = t_.total - t_.lands;
        float avg = sum;
        qint64 creatures = t_.creatures;
        // Mana sources are treated as neither spells nor part of the cost: each is taken out as
        // one card costing 1. With an average of 2.5 over 40 cards and 4 sources, (100 - 4) / 36
        // gives about 2.67. When all the non-land cards are sources nothing is left to divide by,
        // and the average is 0.
        if (t_.manaSources >= 1) {
            if (nonland == t_.manaSources)
                avg = 0;
            else
                avg = float((double(avg) * double(nonland) - double(t_.manaSources)) / double(nonland - t_.manaSources));
            // The sources are taken from the creatures whatever their type. That makes no
            // difference to the advice, since only the sum of spells and creatures is used below.
            creatures -= t_.manaSources;
        }
        const qint64 have = t_.lands - (t_.nonManaLands > 0 ? t_.nonManaLands : 0);
        const auto& advise = o_.ManaAdvice;
        // Elements 1 and 2 are limits for the average cost, and 3 to 5 the land percentages below
        // the first, below the second and from there up. An average equal to a limit belongs to
        // the higher group.
        const float pct = avg < advise[1] ? advise[3] : (avg < advise[2] ? advise[4] : advise[5]);
        const qint64 pcent = qint64(vb::RoundHalfEven(pct));
        const qint64 spells = t_.spells + creatures;
        const bool advised = 1.0 - double(pcent) / 100.0 != 0.0;
        // Solves land / (land + spells) = share for the land. With 36 spells at 40 % that is 14.4
        // / 0.6 = 24 lands, and 24 of 60 cards are indeed 40 %. A share of 100 % would divide by
        // zero, so it is kept out by `advised`.
        const qint64 need =
            advised ? qint64(vb::RoundHalfEven(double(spells) * double(pcent) / 100.0 / (1.0 - double(pcent) / 100.0))) : 0;
        QString advice;
        QString& pane = r_.Panes.rtbstats;
        pane += QStringLiteral("\\par Point Value   ") + pointText + QStringLiteral("\\par Mana Advice \\par ");
        if (!advised) {
            advice = QStringLiteral(" n/a");
            pane += QStringLiteral(" n/a");
        } else if (have > need) {
            // With 26 lands and 24 needed this reads " Remove 2 Land to have 40%"; the blanks
            // before the numbers come from Spaced.
            advice = QStringLiteral(" Remove") + Spaced(have - need) + QStringLiteral(" Land to have") + Spaced(pcent)
                     + QStringLiteral("%");
            pane += QStringLiteral("\\cf0 Remove") + Spaced(have - need) + QStringLiteral(" Land to have") + Spaced(pcent)
                    + QStringLiteral("% \\par ");
        } else if (have < need) {
            advice = QStringLiteral(" Add") + Spaced(need - have) + QStringLiteral(" Land to have") + Spaced(pcent)
                     + QStringLiteral("%");
            pane += QStringLiteral("\\cf0 Add") + Spaced(need - have) + QStringLiteral(" Land to have") + Spaced(pcent)
                    + QStringLiteral("% \\par ");
        } else {
            advice = QStringLiteral(" None");
            pane += QStringLiteral(" None");
        }
        // Left out when there is nothing to take a share of, which would divide by zero. The lands
        // that give no mana are missing from both sides of this share.
        if (spells + have > 0) {
            const QString share = OneDecimal(double(have) / double(spells + have) * 100.0);
            advice += QStringLiteral("  (you have ") + share + QStringLiteral("% Mana)");
            pane += QStringLiteral("(you have ") + share + QStringLiteral("% Mana)");
        }
        row(QStringLiteral("Mana Advice"), advice);
    }

    void tradeRows()
    {
        // These two amounts are shown as currency in any case; the UseCurrencyFormat setting
        // governs only the card value.
        const QString sell = Spaced(t_.sell) + QStringLiteral("  (") + CurrencyMoney(t_.sellWorth) + QStringLiteral(")");
        const QString buy = Spaced(t_.buy) + QStringLiteral("  (") + CurrencyMoney(t_.buyWorth) + QStringLiteral(")");
        row(QStringLiteral("Cards to Sell"), sell);
        row(QStringLiteral("Cards to Buy"), buy);
        row(QStringLiteral("Cards in Use"), Spaced(t_.used));
        r_.Panes.rtbstats += QStringLiteral("\\par Cards to Sell \\tab ") + sell + QStringLiteral("\\par Cards to Buy \\tab ")
                             + buy + QStringLiteral("\\par Cards in Use \\tab ") + Spaced(t_.used);
    }

    // Editions, last table row first, three to a row.
    void editionRows()
    {
        int inRow = 0;
        for (int i = StatsTally::EditionCount(o_) - 1; i >= 0; --i) {
            const qint64 n = t_.editions[size_t(i)];
            if (n < 1)
                continue;
            const QString name = (*o_.Editions)[size_t(i)].Name;
            if (inRow == 0) {
                // Puts the heading on the first edition row only. The label before it is then
                // another heading; on the second row it is this heading itself, and later it is
                // empty, which both give an empty label. It needs at least one earlier row, and
                // Write has added several by now.
                const QString before = r_.Label.last();
                row(before != QLatin1String("Cards by Edition") && !before.isEmpty() ? QStringLiteral("Cards by Edition")
                                                                                     : QString(),
                    QStringLiteral(" ") + QString::number(n) + QLatin1Char(' ') + name);
            } else {
                r_.Value.last() += Tab + QString::number(n) + QLatin1Char(' ') + name;
            }
            // Back to 0 after three editions, which starts a new row: seven editions fill rows of
            // 3, 3 and 1.
            inRow = (inRow + 1) % 3;
            // The name is escaped only for the pane, where a brace or backslash would be read as
            // RTF. The grid rows hold plain text.
            r_.Panes.rtbedition += QStringLiteral(" ") + QString::number(n) + QLatin1Char(' ') + richtext::RtfEscape(name)
                                   + QStringLiteral(" \\par");
        }
    }

    // The colour, type and rarity panes, and every pane's RTF frame.
    void breakdownPanes()
    {
        StatsPanes& p = r_.Panes;
        const std::pair<qint64, const char*> paneColors[] = {{t_.red, " Red \\par"},     {t_.black, " Black \\par"},
                                                             {t_.white, " White \\par"}, {t_.blue, " Blue \\par"},
                                                             {t_.green, " Green \\par"}, {t_.gold, " Gold \\par"},
                                                             {t_.artifacts, " Artifacts \\par"}};
        for (const auto& [n, words] : paneColors)
            if (n > 0)
                p.rtbcolor += QStringLiteral(" \\cf0 ") + Spaced(n) + QLatin1String(words);
        p.rtbtype = Spaced(t_.lands) + QStringLiteral(" Land(s) \\par ") + QString::number(t_.creatures)
                    + QStringLiteral(" Creature(s) \\par ") + QString::number(t_.spells) + QStringLiteral(" Spell(s)");
        p.rtbrarity = Spaced(t_.rares) + QStringLiteral(" Rare(s) \\par ") + QString::number(t_.uncommons)
                      + QStringLiteral(" Uncommon(s) \\par ") + QString::number(t_.commons)
                      + QStringLiteral(" Common(s) \\par ") + QString::number(t_.foils) + QStringLiteral(" Foil(s) \\par ")
                      + QString::number(t_.nonFoils) + QStringLiteral(" Non-Foil(s)");
        // Runs over all six panes, the unused ones too, so an empty pane is still a complete RTF
        // document. Text added after this would fall outside the closing brace.
        for (QString* pane : {&p.rtbstats, &p.rtbcolor, &p.rtbtype, &p.rtbrarity, &p.rtbedition, &p.rtbcc})
            *pane = RtfHeader + *pane + QStringLiteral(" }");
    }

    const Totals& t_;
    const StatsOptions& o_;
    const bool deck_;
    const bool inventory_;
    StatisticsReport r_;
};

} // namespace

// Needs a recordset with the fields of StatsFields for o.Kind and leaves it at its end. The totals
// are a named local because the writer only refers to them.
StatisticsReport ComputeStats(Recordset& rs, const StatsOptions& o)
{
    const Totals totals = StatsTally(rs, o).Run();
    return StatsWriter(totals, o).Write();
}

// The report owns its strings, so it stays usable after the database is closed. Errors aren't
// handled here: a VbError goes on to the caller.
StatisticsReport StatsOfSource(const QString& file, const QString& source, const StatsOptions& o)
{
    Workspace ws;
    DatabasePtr db = ws.OpenDatabase(file, false, true);
    // One walk from the first row to the last, reading only the fields the
    // report reads: one statement reads the rows, with no count or list of
    // rows first.
    RecordsetPtr rs = db->OpenWalk(source, StatsFields::Names(o.Kind), RecordsetOption::Untrusted | RecordsetOption::ReadOnly);
    StatisticsReport report = ComputeStats(*rs, o);
    rs->Close();
    db->Close();
    ws.Close();
    return report;
}

// Makes the state on first use, so callers can write to it without a check.
StatisticsState& StatisticsOf(AppState& state)
{
    if (!state.Statistics)
        state.Statistics = std::make_shared<StatisticsState>();
    return *state.Statistics;
}

// A const state can't be given a new object, so a shared empty one stands in. Don't hold on to
// that reference: statistics made later go into another object.
const StatisticsState& StatisticsOf(const AppState& state)
{
    static const StatisticsState none;
    return state.Statistics ? *state.Statistics : none;
}

GridStats StatsOfGrid(AppState& state, GridSlot& grid)
{
    const QString path = grid.Path();
    // Tested before anything is opened, and told as a refusal, not as a failed report.
    if (path.isEmpty())
        return {0, Outcome::RefusedBecause(QStringLiteral("There is no database defined"))};
    const DatabaseKind kind = grid.Kind();
    if (kind == DatabaseKind::Language)
        return {};

    BusyCursor busy;
    try {
        // The grid's source may be nothing, a table name or a whole statement. A name goes in
        // brackets so that one with spaces works: My Cards becomes SELECT * FROM [My Cards].
        QString source = grid.RecordSource().trimmed();
        if (source.isEmpty())
            source = QStringLiteral("SELECT * FROM Cards");
        else if (!source.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
            source = QStringLiteral("SELECT * FROM [") + source + QStringLiteral("]");
        const QString file = grid.DataDatabaseName().isEmpty() ? path : grid.DataDatabaseName();

        StatsOptions o;
        o.Kind = kind;
        o.CountU1AsRare = IsOn(state.Settings.CountU1AsRare);
        o.UseCurrencyFormat = IsOn(state.Settings.UseCurrencyFormat);
        o.ManaAdvice = state.Settings.ManaAdvice;
        // Points to the table in the application state without copying it; `o` is used only inside
        // this call.
        o.Editions = &state.EditionDefs;
        o.EditionCount = state.EditionCount;

        const StatisticsReport report = StatsOfSource(file, source, o);

        // The card-count label.
        grid.RowsCounted(int32_t(std::clamp<qint64>(report.CardCopies, 0, std::numeric_limits<int32_t>::max())));

        // Reached only when the report is complete, so after an error above the statistics of the
        // previous run are still there.
        StatisticsState& st = StatisticsOf(state);
        const size_t rows = std::max<size_t>(StatisticsRowCount, size_t(report.Label.size()));
        // The lists grow but never shrink, and have at least StatisticsRowCount entries. Entries
        // beyond a shorter report keep their earlier text, so the last row returned below says how
        // far the current one goes.
        st.StatisticsLabel.resize(std::max(st.StatisticsLabel.size(), rows));
        st.StatisticsValue.resize(std::max(st.StatisticsValue.size(), rows));
        for (qsizetype i = 0; i < report.Label.size(); ++i) {
            st.StatisticsLabel[size_t(i)] = report.Label[i];
            st.StatisticsValue[size_t(i)] = report.Value[i];
        }
        st.Panes = report.Panes;
        // The row number is returned in 16 bits, so it is capped instead of being allowed to wrap.
        return {int16_t(std::min(report.LastRow(), int(std::numeric_limits<int16_t>::max()))), Outcome::Finished()};
    } catch (const VbError& e) {
        return {0, Outcome::FailedWith(QStringLiteral("Get Stats Error\r") + e.description(), e.number())};
    }
}
