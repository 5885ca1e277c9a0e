#pragma once

#include "app/database_kinds.h"
#include <QString>
#include <QStringList>

// The query behind a grid: "SELECT * FROM Cards " with the kind's filter
// ("" or "WHERE ..."), a search condition added as " AND (" condition ")" or
// alone after "WHERE ", and " ORDER BY " with the sort list when one is set.
QString SelectRecordsSql(const QString& Filter, const QString& Sort, const QString& Condition);

// A stored sort order ("[Name], [Edition]"; an entry may end in ASC or
// DESC) checked against the table's fields: each entry must name one of
// them. Returns the order rebuilt from the fields' own names; throws
// VbError 3075 for an entry that names no field.
QString CheckedSortOrder(const QString& Sort, const QStringList& Fields);

// The card count of a selection: the number of rows for master and language
// files, the sum of Qty for decks and inventories, under the same filter and
// condition as the selection (no order clause).
QString CountCardsSql(DatabaseKind Kind, const QString& Filter, const QString& Condition);

// The same count over any record source of a grid of that kind: a table name
// or a SELECT (which is counted as it stands, as a sub-query).
QString CountRecordSourceSql(DatabaseKind Kind, const QString& RecordSource);
