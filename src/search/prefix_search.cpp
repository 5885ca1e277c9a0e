/*
 * Builds the criteria for a prefix search on one field, and gives an empty string when text or
 * field rules that out.
 */
#include "search/prefix_search.h"

#include "platform/dao/jet_sql.h"

QString PrefixSearchField(bool searchNameOnly, const QString& firstColumnField)
{
    return searchNameOnly ? QStringLiteral("Name") : firstColumnField;
}

QString BuildPrefixSearchCriteria(const QString& field, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || field.isEmpty() || field.contains(QLatin1Char('[')) || field.contains(QLatin1Char(']')))
        return {};
    // The star is added after escaping, which would otherwise make it literal.
    return QLatin1Char('[') + field + QStringLiteral("] LIKE ") + JetQuote(EscapeJetPattern(t) + QLatin1Char('*'));
}
