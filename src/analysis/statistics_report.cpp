#include "analysis/statistics_report.h"

#include "app/app_state.h"
#include "app/services.h"
#include "db/busy_cursor.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "db/record_selection.h"
#include "db/slot_database.h"
#include "db/slot_view.h"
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
#include <limits>
#include <optional>

namespace statstext {

QString Spaced(qint64 n) { return n >= 0 ? QStringLiteral(" ") + QString::number(n) : QString::number(n); }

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

QString GeneralMoney(qint64 t)
{
    const bool negative = t < 0;
    const quint64 a = negative ? quint64(0) - quint64(t) : quint64(t);
    QString s = QString::number(a / 10000);
    QString frac = QStringLiteral("%1").arg(a % 10000, 4, 10, QLatin1Char('0'));
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (!frac.isEmpty())
        s += QLatin1Char('.') + frac;
    return negative ? QLatin1Char('-') + s : s;
}

QString CurrencyMoney(qint64 t) { return QLocale().toCurrencyString(double(t) / 10000.0); }

} // namespace statstext

namespace {

using namespace statstext;

const QString Tab = QStringLiteral("\t");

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
int16_t asNumber(const QVariant& v)
{
    if (v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::QString: return vb::CInt(vb::Val(v.toString()));
    default: return vb::CInt(v.toDouble());
    }
}


// Value in ten-thousandths; nothing when the field is empty.
std::optional<qint64> money(const QVariant& v)
{
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()))
        return std::nullopt;
    const double d = v.typeId() == QMetaType::QString ? vb::Val(v.toString()) : v.toDouble();
    if (!std::isfinite(d) || std::fabs(d) > 9.0e14)
        throw VbError(vberr::Overflow, QStringLiteral("Overflow"));
    return qint64(std::llround(d * 10000.0));
}

const char* const ManaSourceNames[] = {"Dark Ritual",   "Wild Growth",  "Birds of Paradise", "Fyndhorn Elves",
                                       "Llanowar Elves", "Elves of Deep Shadow", "Fellwar Stone", "Black Lotus",
                                       "Sol Grail",     "Sol Ring",     "Mana Vault",        "Quirion Elves"};
const char* const NonManaLandNames[] = {"Glacial Chasm",      "Halls of Mist",       "Ice Floe",
                                        "Oasis",              "Safe Haven",          "City of Shadows",
                                        "Adventurers' Guildhouse", "Bazaar of Baghdad", "Cathedral of Serra",
                                        "Diamond Valley",     "Island of Wak-Wak",   "Maze of Ith",
                                        "Mountain Stronghold", "Seafarer's Quay",    "Sorrow's Path",
                                        "The Tabernacle at Pendrell Vale", "Unholy Citadel"};

bool inList(const QString& name, const char* const* list, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (name.compare(QLatin1String(list[i]), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

struct Totals {
    qint64 total = 0, records = 0, sideboard = 0, copies = 0;
    qint64 worth = 0, points = 0, sbPoints = 0;
    qint64 buy = 0, sell = 0, used = 0, buyWorth = 0, sellWorth = 0;
    qint64 red = 0, black = 0, white = 0, blue = 0, green = 0, gold = 0, lands = 0, artifacts = 0;
    qint64 creatures = 0, spells = 0, rares = 0, uncommons = 0, commons = 0, foils = 0, nonFoils = 0;
    qint64 pipR = 0, pipW = 0, pipB = 0, pipU = 0, pipG = 0, generic = 0;
    qint64 manaSources = 0, nonManaLands = 0;
    std::vector<qint64> editions;
};

int fieldOf(Recordset& rs, const char* name)
{
    const int i = rs.FieldIndex(QLatin1String(name));
    if (i < 0)
        throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
    return i;
}

const QString RtfHeader = QStringLiteral("{\\rtf1\\deff0\\deflang1033") + QStringLiteral("{\\fonttbl")
                          + QStringLiteral("{\\f0\\fnil\\fcharset0\\fprq2 Helvetica;}")
                          + QStringLiteral("{\\f1\\fnil\\fcharset0\\fprq2 MagicSymbols;}")
                          + QStringLiteral("{\\f2\\fswiss\\fcharset0\\fprq2 Goudy Medieval;}}")
                          + QStringLiteral("\\pard\\plain")
                          + richtext::RtfColorTable({QColor(0, 0, 0), QColor(192, 192, 192)})
                          + QStringLiteral("\\f0\\fs16");

} // namespace

StatisticsReport ComputeStats(Recordset& rs, const StatsOptions& o)
{
    const bool deck = o.Kind == Deck;
    const bool inventory = o.Kind == Inventory;
    const int editionCount = o.Editions ? std::clamp<int>(o.EditionCount, 0, int(o.Editions->size())) : 0;

    // The first edition row of each code.
    QHash<QString, int> editionOf;
    for (int i = editionCount - 1; i >= 0; --i)
        editionOf.insert((*o.Editions)[size_t(i)].Abbr.trimmed().toUpper(), i);

    Totals t;
    t.editions.assign(size_t(editionCount), 0);

    const int fName = fieldOf(rs, "Name");
    const int fEdition = fieldOf(rs, "Edition");
    const int fValue = fieldOf(rs, "Value");
    const int fColor = fieldOf(rs, "Color");
    const int fType = fieldOf(rs, "Type");
    const int fRarity = fieldOf(rs, "Rarity");
    const int fFinish = fieldOf(rs, "PrintFormat");
    const int fQty = o.Kind == Master ? -1 : fieldOf(rs, "Qty");
    const int fSideboard = deck ? fieldOf(rs, "Sideboard") : -1;
    const int fTourney = deck ? fieldOf(rs, "Tourney") : -1;
    const int fCost = deck ? fieldOf(rs, "Cost") : -1;
    const int fBuy = inventory ? fieldOf(rs, "Buy") : -1;
    const int fSell = inventory ? fieldOf(rs, "Sell") : -1;
    const int fUsed = inventory ? fieldOf(rs, "Used") : -1;

    if (!(rs.Bof() && rs.Eof()))
        rs.MoveFirst();
    for (; !rs.Eof(); rs.MoveNext()) {
        // Copies: K counts in the breakdowns (the main deck of a deck row),
        // Y are the sideboard copies.
        qint64 y = 0;
        qint64 k = 1;
        if (deck) {
            const qint64 qty = asNumber(rs.Value(fQty));
            const DeckRowCopies split = SplitDeckRow(qty, asNumber(rs.Value(fSideboard)));
            y = split.Sideboard;
            k = split.Main;
            t.copies = checkedAdd(t.copies, std::max<qint64>(qty, 0));
        } else if (fQty >= 0) {
            k = asNumber(rs.Value(fQty));
            t.copies = checkedAdd(t.copies, k);
        } else {
            t.copies = checkedAdd(t.copies, 1);
        }
        t.records = checkedAdd(t.records, 1);

        const auto edition = editionOf.constFind(ValueText(rs.Value(fEdition)).trimmed().toUpper());
        if (edition != editionOf.constEnd())
            t.editions[size_t(*edition)] = checkedAdd(t.editions[size_t(*edition)], k);

        const std::optional<qint64> value = money(rs.Value(fValue));
        if (value) {
            t.worth = checkedAdd(t.worth, checkedMul(*value, k));
            t.worth = checkedAdd(t.worth, checkedMul(*value, y));
        }
        t.total = checkedAdd(t.total, k);

        if (deck) {
            const QString tourney = ValueText(rs.Value(fTourney)).trimmed();
            qint64 points = 0;
            if (!tourney.isEmpty() && !tourney.startsWith(QLatin1Char('X'), Qt::CaseInsensitive)) {
                points = qint64(vb::Val(tourney.left(1)));
                if (points < 1)
                    points = 0;
            }
            t.points = checkedAdd(t.points, checkedMul(k, points));
            if (y > 0) {
                t.sbPoints = checkedAdd(t.sbPoints, checkedMul(y, points));
                t.sideboard = checkedAdd(t.sideboard, y);
                if (k <= 0)
                    continue;
            }
        }

        if (inventory) {
            const qint64 b = asNumber(rs.Value(fBuy));
            const qint64 s = asNumber(rs.Value(fSell));
            t.buy = checkedAdd(t.buy, b);
            t.sell = checkedAdd(t.sell, s);
            if (value) {
                t.buyWorth = checkedAdd(t.buyWorth, checkedMul(*value, b));
                t.sellWorth = checkedAdd(t.sellWorth, checkedMul(*value, s));
            }
            t.used = checkedAdd(t.used, asNumber(rs.Value(fUsed)));
        }

        const QString color = ValueText(rs.Value(fColor)).toUpper();
        qint64* colorCount = nullptr;
        if (color == QLatin1String("R"))
            colorCount = &t.red;
        else if (color == QLatin1String("W"))
            colorCount = &t.white;
        else if (color == QLatin1String("B"))
            colorCount = &t.black;
        else if (color == QLatin1String("U"))
            colorCount = &t.blue;
        else if (color == QLatin1String("G"))
            colorCount = &t.green;
        else if (color == QLatin1String("GLD"))
            colorCount = &t.gold;
        else if (color == QLatin1String("LND"))
            colorCount = &t.lands;
        else if (color == QLatin1String("ART"))
            colorCount = &t.artifacts;
        if (colorCount)
            *colorCount = checkedAdd(*colorCount, k);

        const QString type = ValueText(rs.Value(fType)).toUpper();
        if (type != QLatin1String("LEGD LAND") && type != QLatin1String("LAND")) {
            const bool creature = type.startsWith(QLatin1String("ARTIFACT CREATURE"))
                                  || type.startsWith(QLatin1String("CREATURE")) || type.startsWith(QLatin1String("SUMMON"))
                                  || type.startsWith(QLatin1String("SMN")) || type == QLatin1String("ARTF CRT");
            qint64& n = creature ? t.creatures : t.spells;
            n = checkedAdd(n, k);
        }

        const QString rarity = ValueText(rs.Value(fRarity)).toUpper();
        if (rarity.startsWith(QLatin1Char('R')) || (rarity == QLatin1String("U1") && o.CountU1AsRare))
            t.rares = checkedAdd(t.rares, k);
        else if (rarity.startsWith(QLatin1Char('C')))
            t.commons = checkedAdd(t.commons, k);
        else
            t.uncommons = checkedAdd(t.uncommons, k);

        const QString finish = ValueText(rs.Value(fFinish)).toUpper();
        if (finish.startsWith(QLatin1Char('F')))
            t.foils = checkedAdd(t.foils, k);
        else if (finish.startsWith(QLatin1Char('N')))
            t.nonFoils = checkedAdd(t.nonFoils, k);

        if (deck) {
            const QString cost = ValueText(rs.Value(fCost)).toUpper();
            for (const QChar c : cost) {
                switch (c.unicode()) {
                case 'R': t.pipR = checkedAdd(t.pipR, k); break;
                case 'W': t.pipW = checkedAdd(t.pipW, k); break;
                case 'B': t.pipB = checkedAdd(t.pipB, k); break;
                case 'U': t.pipU = checkedAdd(t.pipU, k); break;
                case 'G': t.pipG = checkedAdd(t.pipG, k); break;
                case 'X': t.generic = checkedAdd(t.generic, checkedMul(3, k)); break;
                default:
                    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                        t.generic = checkedAdd(t.generic, checkedMul(c.unicode() - '0', k));
                }
            }
        }

        const QString name = ValueText(rs.Value(fName));
        if (inList(name, ManaSourceNames, std::size(ManaSourceNames)))
            t.manaSources = checkedAdd(t.manaSources, k);
        if (inList(name, NonManaLandNames, std::size(NonManaLandNames)))
            t.nonManaLands = checkedAdd(t.nonManaLands, k);
        if (name.endsWith(QLatin1String(" Diamond"), Qt::CaseInsensitive))
            t.manaSources = checkedAdd(t.manaSources, k);
        if (name.startsWith(QLatin1String("Mox "), Qt::CaseInsensitive))
            t.manaSources = checkedAdd(t.manaSources, k);
    }

    // --- Rows ------------------------------------------------------------------
    StatisticsReport r;
    r.CardCopies = t.copies;
    auto row = [&r](const QString& label, const QString& value) {
        r.Label.append(label);
        r.Value.append(value);
    };
    const bool allColors = t.red > 0 && t.black > 0 && t.white > 0 && t.blue > 0 && t.green > 0 && t.gold > 0
                           && t.artifacts > 0;

    QString count = Spaced(t.total) + QStringLiteral(" Cards");
    if (deck && t.sideboard != 0)
        count += QStringLiteral("  (+") + Spaced(t.sideboard) + QStringLiteral(" Cards in Sideboard)");
    if (inventory)
        count += QStringLiteral("  (") + QString::number(t.records) + QStringLiteral(" Card Records)");
    row(QStringLiteral("Number of cards"), count);

    const std::pair<qint64, const char*> colors[] = {
        {t.red, " Red, "}, {t.black, " Black, "}, {t.white, " White, "}, {t.blue, " Blue, "}, {t.green, " Green, "}};
    QString colorPieces;
    for (const auto& [n, word] : colors)
        if (n > 0)
            colorPieces += Spaced(n) + QLatin1String(word);
    QString otherPieces;
    if (t.gold > 0)
        otherPieces += Spaced(t.gold) + QStringLiteral(" Gold, ");
    if (t.artifacts > 0)
        otherPieces += Spaced(t.artifacts) + QStringLiteral(" Artifacts");
    auto finishRow = [](QString v) {
        if (v.endsWith(QLatin1String(", ")))
            v.chop(2);
        return v.isEmpty() ? QStringLiteral(" ") : v;
    };
    if (allColors) {
        row(QStringLiteral("Colors"), colorPieces);
        row(QString(), finishRow(otherPieces));
    } else {
        row(QStringLiteral("Colors"), finishRow(colorPieces + otherPieces));
    }

    row(QStringLiteral("Types"), Spaced(t.lands) + QStringLiteral(" Land(s)") + Tab + QString::number(t.creatures)
                                     + QStringLiteral(" Creature(s)") + Tab + QString::number(t.spells)
                                     + QStringLiteral(" Spell(s)"));
    row(QStringLiteral("Rarity"), Spaced(t.rares) + QStringLiteral(" Rare(s)") + Tab + QString::number(t.uncommons)
                                      + QStringLiteral(" Uncommon(s)") + Tab + QString::number(t.commons)
                                      + QStringLiteral(" Common(s)") + Tab + QString::number(t.foils)
                                      + QStringLiteral(" Foil(s)") + Tab + QString::number(t.nonFoils)
                                      + QStringLiteral(" Non-Foil(s)"));
    const QString worth = o.UseCurrencyFormat ? CurrencyMoney(t.worth) : GeneralMoney(t.worth);
    row(QStringLiteral("Card Value"), QStringLiteral(" ") + worth);

    StatsPanes& p = r.Panes;
    p.rtbstats = Spaced(t.total) + QStringLiteral(" Cards");
    if (deck && t.sideboard != 0)
        p.rtbstats += QStringLiteral(" (+") + Spaced(t.sideboard) + QStringLiteral(" in SideBoard)");
    if (inventory)
        p.rtbstats += QStringLiteral(" (") + QString::number(t.records) + QStringLiteral(" Card Records)");
    p.rtbstats += QStringLiteral("\\par Worth   ") + worth;

    if (deck) {
        QString pointText = Spaced(t.points) + QStringLiteral(" Pts.");
        if (t.sbPoints != 0)
            pointText += QStringLiteral("  (") + Spaced(t.sbPoints) + QStringLiteral(" Pts. in Sideboard)");
        row(QStringLiteral("Point Value"), pointText);

        // Average casting cost per non-land card. A main deck without a
        // non-land card has no averages: they read "n/a", and the advice
        // takes the average as 0.
        const qint64 nonland = t.total - t.lands;
        const bool averaged = nonland != 0;
        auto average = [nonland](qint64 amount) { return float(double(amount) / double(nonland)); };
        auto averageText = [averaged](float a) { return averaged ? Standard(a) : QStringLiteral("n/a"); };
        const std::pair<qint64, const char*> pips[] = {
            {t.pipR, "Red"}, {t.pipB, "Black"}, {t.pipW, "White"}, {t.pipU, "Blue"}, {t.pipG, "Green"}};
        QString avgRow = QStringLiteral(" ");
        float sum = 0;
        int colorsWithPips = 0;
        for (const auto& [n, word] : pips) {
            if (n <= 0)
                continue;
            ++colorsWithPips;
            const float a = averaged ? average(n) : 0;
            avgRow += averageText(a) + QLatin1Char(' ') + QLatin1String(word) + QStringLiteral(",  ");
            p.rtbcc += QStringLiteral("\\cf0 ") + averageText(a) + QLatin1Char(' ') + QLatin1String(word)
                       + QStringLiteral(" \\par");
            sum += a;
        }
        QString genericRow;
        bool genericOwnRow = false;
        if (t.generic > 0) {
            const float a = averaged ? average(t.generic) : 0;
            sum += a;
            const QString piece = averageText(a) + QStringLiteral(" Colorless,  ");
            p.rtbcc += QStringLiteral("\\cf0 ") + averageText(a) + QStringLiteral(" Colorless \\par");
            if (colorsWithPips >= 4) {
                genericOwnRow = true;
                genericRow = QStringLiteral(" ") + piece;
            } else {
                avgRow += piece;
            }
        }
        const bool anyPips = colorsWithPips > 0 || t.generic > 0;
        const QString manaSum = QStringLiteral("(") + (averaged || !anyPips ? Standard(sum) : QStringLiteral("n/a"))
                                + QStringLiteral(" Mana)");
        p.rtbcc += QStringLiteral("\\cf0 ") + manaSum + QLatin1Char(' ');
        if (genericOwnRow) {
            row(QStringLiteral("Avg Casting Cost"), avgRow);
            row(QString(), genericRow + manaSum);
        } else {
            row(QStringLiteral("Avg Casting Cost"), avgRow + manaSum);
        }

        // Mana advice. At 100 % land no number of lands is enough: the
        // advice reads "n/a".
        float avg = sum;
        qint64 creatures = t.creatures;
        if (t.manaSources >= 1) {
            if (nonland == t.manaSources)
                avg = 0;
            else
                avg = float((double(avg) * double(nonland) - double(t.manaSources)) / double(nonland - t.manaSources));
            creatures -= t.manaSources;
        }
        const qint64 have = t.lands - (t.nonManaLands > 0 ? t.nonManaLands : 0);
        const float pct = avg < o.ManaAdvice[1] ? o.ManaAdvice[3] : (avg < o.ManaAdvice[2] ? o.ManaAdvice[4] : o.ManaAdvice[5]);
        const qint64 pcent = qint64(vb::RoundHalfEven(pct));
        const qint64 spells = t.spells + creatures;
        const bool advised = 1.0 - double(pcent) / 100.0 != 0.0;
        const qint64 need =
            advised ? qint64(vb::RoundHalfEven(double(spells) * double(pcent) / 100.0 / (1.0 - double(pcent) / 100.0))) : 0;
        QString advice;
        p.rtbstats += QStringLiteral("\\par Point Value   ") + pointText + QStringLiteral("\\par Mana Advice \\par ");
        if (!advised) {
            advice = QStringLiteral(" n/a");
            p.rtbstats += QStringLiteral(" n/a");
        } else if (have > need) {
            advice = QStringLiteral(" Remove") + Spaced(have - need) + QStringLiteral(" Land to have") + Spaced(pcent)
                     + QStringLiteral("%");
            p.rtbstats += QStringLiteral("\\cf0 Remove") + Spaced(have - need) + QStringLiteral(" Land to have")
                          + Spaced(pcent) + QStringLiteral("% \\par ");
        } else if (have < need) {
            advice = QStringLiteral(" Add") + Spaced(need - have) + QStringLiteral(" Land to have") + Spaced(pcent)
                     + QStringLiteral("%");
            p.rtbstats += QStringLiteral("\\cf0 Add") + Spaced(need - have) + QStringLiteral(" Land to have")
                          + Spaced(pcent) + QStringLiteral("% \\par ");
        } else {
            advice = QStringLiteral(" None");
            p.rtbstats += QStringLiteral(" None");
        }
        if (spells + have > 0) {
            const QString share = OneDecimal(double(have) / double(spells + have) * 100.0);
            advice += QStringLiteral("  (you have ") + share + QStringLiteral("% Mana)");
            p.rtbstats += QStringLiteral("(you have ") + share + QStringLiteral("% Mana)");
        }
        row(QStringLiteral("Mana Advice"), advice);
    } else if (inventory) {
        const QString sell = Spaced(t.sell) + QStringLiteral("  (") + CurrencyMoney(t.sellWorth) + QStringLiteral(")");
        const QString buy = Spaced(t.buy) + QStringLiteral("  (") + CurrencyMoney(t.buyWorth) + QStringLiteral(")");
        row(QStringLiteral("Cards to Sell"), sell);
        row(QStringLiteral("Cards to Buy"), buy);
        row(QStringLiteral("Cards in Use"), Spaced(t.used));
        p.rtbstats += QStringLiteral("\\par Cards to Sell \\tab ") + sell + QStringLiteral("\\par Cards to Buy \\tab ")
                      + buy + QStringLiteral("\\par Cards in Use \\tab ") + Spaced(t.used);
    }

    // Editions, last table row first, three to a row.
    int inRow = 0;
    for (int i = editionCount - 1; i >= 0; --i) {
        const qint64 n = t.editions[size_t(i)];
        if (n < 1)
            continue;
        const QString name = (*o.Editions)[size_t(i)].Name;
        if (inRow == 0) {
            const QString before = r.Label.last();
            row(before != QLatin1String("Cards by Edition") && !before.isEmpty() ? QStringLiteral("Cards by Edition")
                                                                                 : QString(),
                QStringLiteral(" ") + QString::number(n) + QLatin1Char(' ') + name);
        } else {
            r.Value.last() += Tab + QString::number(n) + QLatin1Char(' ') + name;
        }
        inRow = (inRow + 1) % 3;
        p.rtbedition += QStringLiteral(" ") + QString::number(n) + QLatin1Char(' ') + richtext::RtfEscape(name)
                        + QStringLiteral(" \\par");
    }

    const std::pair<qint64, const char*> paneColors[] = {{t.red, " Red \\par"},     {t.black, " Black \\par"},
                                                         {t.white, " White \\par"}, {t.blue, " Blue \\par"},
                                                         {t.green, " Green \\par"}, {t.gold, " Gold \\par"},
                                                         {t.artifacts, " Artifacts \\par"}};
    for (const auto& [n, words] : paneColors)
        if (n > 0)
            p.rtbcolor += QStringLiteral(" \\cf0 ") + Spaced(n) + QLatin1String(words);
    p.rtbtype = Spaced(t.lands) + QStringLiteral(" Land(s) \\par ") + QString::number(t.creatures)
                + QStringLiteral(" Creature(s) \\par ") + QString::number(t.spells) + QStringLiteral(" Spell(s)");
    p.rtbrarity = Spaced(t.rares) + QStringLiteral(" Rare(s) \\par ") + QString::number(t.uncommons)
                  + QStringLiteral(" Uncommon(s) \\par ") + QString::number(t.commons) + QStringLiteral(" Common(s) \\par ")
                  + QString::number(t.foils) + QStringLiteral(" Foil(s) \\par ") + QString::number(t.nonFoils)
                  + QStringLiteral(" Non-Foil(s)");
    for (QString* pane : {&p.rtbstats, &p.rtbcolor, &p.rtbtype, &p.rtbrarity, &p.rtbedition, &p.rtbcc})
        *pane = RtfHeader + *pane + QStringLiteral(" }");
    return r;
}

int16_t GetStats(AppState& state)
{
    const int grid = state.CurGrid;
    if (grid != TopGrid && grid != BottomGrid)
        return 0;
    SlotState& s = state.Slots;
    const QString path = s.DBName[size_t(grid)];
    if (path.isEmpty()) {
        ShowMessage(state, QStringLiteral("There is no database defined"), 48);
        return 0;
    }
    const int16_t kind = s.DBKind[size_t(grid)];
    if (kind == Language)
        return 0;

    BusyCursor busy;
    try {
        QString source = s.CardDataRecordSource[size_t(grid)].trimmed();
        if (source.isEmpty())
            source = QStringLiteral("SELECT * FROM Cards");
        else if (!source.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
            source = QStringLiteral("SELECT * FROM [") + source + QStringLiteral("]");
        const QString file = s.CardDataDatabaseName[size_t(grid)].isEmpty() ? path : s.CardDataDatabaseName[size_t(grid)];

        StatsOptions o;
        o.Kind = kind;
        o.CountU1AsRare = IsOn(state.Settings.CountU1AsRare);
        o.UseCurrencyFormat = IsOn(state.Settings.UseCurrencyFormat);
        o.ManaAdvice = state.Settings.ManaAdvice;
        o.Editions = &state.EditionDefs;
        o.EditionCount = state.EditionCount;

        Workspace ws;
        DatabasePtr db = ws.OpenDatabase(file, false, true);
        RecordsetPtr rs = db->OpenRecordset(source, RecordsetType::Snapshot,
                                            RecordsetOption::Untrusted | RecordsetOption::ReadOnly);
        const StatisticsReport report = ComputeStats(*rs, o);
        rs->Close();
        db->Close();
        ws.Close();

        // The card-count label.
        s.GridCardCount[size_t(grid)] = int32_t(std::clamp<qint64>(report.CardCopies, 0, std::numeric_limits<int32_t>::max()));
        SlotViewOf(state).showCardCount(grid, QString::number(GetSideboardTotal(state, file)));

        StatisticsState& st = state.Statistics;
        const size_t rows = std::max<size_t>(StatisticsRowCount, size_t(report.Label.size()));
        st.StatisticsLabel.resize(std::max(st.StatisticsLabel.size(), rows));
        st.StatisticsValue.resize(std::max(st.StatisticsValue.size(), rows));
        for (qsizetype i = 0; i < report.Label.size(); ++i) {
            st.StatisticsLabel[size_t(i)] = report.Label[i];
            st.StatisticsValue[size_t(i)] = report.Value[i];
        }
        st.Panes = report.Panes;
        return int16_t(std::min(report.LastRow(), int(std::numeric_limits<int16_t>::max())));
    } catch (const VbError& e) {
        ShowMessage(state, QStringLiteral("Get Stats Error\r") + e.description(), 16);
        return 0;
    }
}
