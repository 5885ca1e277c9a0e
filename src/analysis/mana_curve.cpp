/*
 * Works out how a deck's main-deck copies spread over seven buckets of converted cost and formats
 * the result for display. Each row's cost text becomes a number, the number a bucket, and the
 * row's main-deck copies are added there. The path overload opens the deck file and hands its
 * Cards table to the recordset overload; the label, text and scale functions work on the finished
 * counts alone.
 */
#include "analysis/mana_curve.h"

#include "db/card_vocabulary.h"
#include "mainwin/grid_logic.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"
#include "platform/text/vb_error.h"

#include <algorithm>

int ConvertedManaCost(const QString& cost)
{
    const QString c = cost.toUpper();
    // The one two-digit number read as a whole; the loop below would add its digits and give 1.
    if (c == QLatin1String("10"))
        return 10;
    int total = 0;
    qsizetype from = 0;
    if (c.startsWith(QLatin1String("XX"))) {
        // The first X is worth 4 here and is skipped, while the second goes through the loop for
        // 3: "XXG" is 4 + 3 + 1 = 8.
        total = 4;
        from = 1;
    }
    for (qsizetype i = from; i < c.size(); ++i) {
        const QChar ch = c.at(i);
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            total += ch.unicode() - '0';
        else if (ch == QLatin1Char('W') || ch == QLatin1Char('U') || ch == QLatin1Char('B') || ch == QLatin1Char('R') ||
                 ch == QLatin1Char('G'))
            total += 1;
        else if (ch == QLatin1Char('X'))
            total += 3;
    }
    return total;
}

int CurveBucket(int convertedCost)
{
    if (convertedCost <= 1)
        return 0;
    if (convertedCost >= 7)
        return 6;
    return convertedCost - 1;
}

CurveCounts ManaCurveCounts(Recordset& cards)
{
    CurveCounts counts{};
    const int fQty = cards.FieldIndex(QStringLiteral("Qty"));
    const int fCost = cards.FieldIndex(QStringLiteral("Cost"));
    const int fSideboard = cards.FieldIndex(QStringLiteral("Sideboard"));
    if (fQty < 0 || fCost < 0 || fSideboard < 0)
        throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
    if (cards.RecordCount() > 0)
        cards.MoveFirst();
    while (!cards.Eof()) {
        const QVariant v = cards.Value(fCost);
        const QString cost = v.isNull() ? QString() : v.toString().trimmed();
        const int64_t main = SplitDeckRow(WholeNumber(cards.Value(fQty)), WholeNumber(cards.Value(fSideboard))).Main;
        // A row with a blank cost is left out altogether, whereas a cost of "0" counts in bucket
        // 0.
        if (!cost.isEmpty() && main > 0)
            counts[size_t(CurveBucket(ConvertedManaCost(cost)))] += main;
        cards.MoveNext();
    }
    return counts;
}

std::optional<CurveCounts> ManaCurveCounts(const QString& path)
{
    // No path gives no value, which callers can tell from the seven zeros of an empty deck.
    if (path.isEmpty())
        return std::nullopt;
    Workspace ws;
    DatabasePtr db = ws.OpenDatabase(path, false, true);
    RecordsetPtr rs = db->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Table, RecordsetOption::ReadOnly);
    const CurveCounts counts = ManaCurveCounts(*rs);
    rs->Close();
    db->Close();
    return counts;
}

QString CurveLabel(int bucket)
{
    if (bucket <= 0)
        return QStringLiteral("0-1");
    if (bucket >= 6)
        return QStringLiteral("7+");
    return QString::number(bucket + 1);
}

QStringList ManaCurveTextLines(const CurveCounts& counts)
{
    QStringList lines;
    for (int i = 0; i < 7; ++i) {
        const int64_t n = std::max<int64_t>(0, counts[size_t(i)]);
        // The 13 blanks plus the three characters of "0-1" end in the same column as 15 blanks
        // plus a single digit.
        QString line = QString(i == 0 ? 13 : 15, QLatin1Char(' ')) + CurveLabel(i) + QStringLiteral(" mana\t");
        line += QString(qsizetype(2 * n), QChar(127));
        line += QLatin1Char(' ') + QString::number(counts[size_t(i)]);
        lines.append(line);
    }
    return lines;
}

int64_t CurveScaleTop(const CurveCounts& counts)
{
    return std::max<int64_t>(8, *std::max_element(counts.begin(), counts.end()));
}
