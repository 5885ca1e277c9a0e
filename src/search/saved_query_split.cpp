/*
 * Takes the text of a saved query apart by plain searching, not by parsing. The text is cut at
 * ORDER BY first; the right part yields up to three sort keys, the left part the filter. The sort
 * list is built last, since it needs the final keys to leave their columns out.
 */
#include "search/saved_query_split.h"

#include "search/quoted_literal.h"

namespace {

QString normaliseKey(QString key)
{
    const int cr = key.indexOf(QLatin1Char('\r'));
    if (cr >= 0)
        key.truncate(cr);
    if (key.isEmpty())
        return key;
    // Lower case comes before the suffix tests, which compare exactly: "NAME DESC" becomes "Name
    // desc", then "Name".
    key = key.left(1).toUpper() + key.mid(1).toLower();
    if (key.endsWith(QLatin1String(" desc")))
        key.chop(5);
    if (key.endsWith(QLatin1String(" asc")))
        key.chop(4);
    if (key.startsWith(QLatin1Char('[')))
        key.remove(0, 1);
    if (key.endsWith(QLatin1Char(']')))
        key.chop(1);
    return key;
}

} // namespace

SavedQuerySplit SplitSavedQuery(const QString& queryText, const QStringList& columnFields)
{
    SavedQuerySplit out;
    const int orderAt = queryText.indexOf(QLatin1String("ORDER BY"), 0, Qt::CaseInsensitive);
    QString filter;
    if (orderAt < 0) {
        filter = queryText;
    } else {
        filter = queryText.left(orderAt);
        QString rest = TrimBlanks(queryText.mid(orderAt + 9));
        // Each pass takes one key off the front: "Name, Color desc" gives "Name", then "Color",
        // and the third key stays empty.
        for (QString& key : out.Keys) {
            const int comma = rest.indexOf(QLatin1Char(','));
            if (comma >= 0) {
                key = TrimBlanks(rest.left(comma));
                rest = rest.mid(comma + 1);
            } else if (!rest.isEmpty()) {
                key = TrimBlanks(rest);
                rest.clear();
            }
            if (!key.isEmpty())
                key = normaliseKey(key);
        }
    }
    // Without a first key the sort list would begin with "[]".
    if (out.Keys[0].isEmpty())
        out.Keys[0] = QStringLiteral("Name");

    const int whereAt = filter.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive);
    out.SelectFilter = whereAt < 0 ? QString() : filter.mid(whereAt);

    QString sort = QLatin1Char('[') + out.Keys[0] + QLatin1Char(']');
    for (int k = 1; k < 3; ++k) {
        if (!out.Keys[static_cast<size_t>(k)].isEmpty())
            sort += QStringLiteral(", [") + out.Keys[static_cast<size_t>(k)] + QLatin1Char(']');
    }
    for (const QString& f : columnFields) {
        // A field already among the keys would otherwise be listed twice.
        if (f == out.Keys[0] || f == out.Keys[1] || f == out.Keys[2])
            continue;
        if (f == QLatin1String("Flavor") || f == QLatin1String("Text"))
            continue;
        sort += QStringLiteral(", [") + f + QLatin1Char(']');
    }
    out.SortOrder = sort;
    return out;
}
