#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

// A card file may come from anyone. Before the program writes to one, it
// compares the file's schema objects with what the layer itself makes:
// tables of plain columns (their checks use only typeof() and length(),
// their text compares as NOCASE or BINARY), indexes on plain columns, and
// the Null-refusing key triggers of Database::AppendIndex, recognised by
// their whole text. Anything else is foreign: a view, any other trigger, a
// virtual table, a computed column, a check or default or index that calls
// other functions, a default other than a plain value (an expression, the
// current time), a conflict clause (ON CONFLICT REPLACE or IGNORE), a
// column that stands for the row id (INTEGER PRIMARY KEY, or one named
// rowid), another collation, a table kept WITHOUT ROWID, a check the engine
// would report under the name of one of the layer's rules. Such objects
// could run inside the program's own writes, fill or delete or drop rows
// while a write reports success, hide rows, build huge values or have a
// refused write told as something it is not.
namespace dao {

// One row of a file's sqlite_master.
struct SchemaObject {
    QString type;     // "table", "index", "view", "trigger"
    QString name;
    QString table;    // tbl_name
    QString sql;      // empty for SQLite's own automatic indexes
};

// The text of the trigger that keeps a key field of a table free of Null
// ("INSERT" or "UPDATE"), as Database::AppendIndex makes it.
QString KeyTriggerName(const QString& table, const QString& field, const QString& event);
QString KeyTriggerSql(const QString& table, const QString& field, const QString& event);

// The objects of a schema that the layer does not make, each as
// "trigger \"name\"" (its type and quoted name), in schema order.
QStringList ForeignSchemaObjects(const QList<SchemaObject>& objects);

// The same read from an open connection's main schema. A schema that cannot
// be read counts as foreign (its error is named).
QStringList ForeignSchemaObjects(sqlite3* db);

// What a file's schema holds of someone else's: every foreign object, and
// among them those that are read in place of a table (a view, a virtual
// table, a table with computed columns or with a column named like the row
// id, which the layer's statements would read in place of the rows' ids). The latter would be read as if they
// were the program's own rows (a view named like one of its tables hides or
// makes up rows, and runs its query on every read), so such a file is not
// opened at all; the others only keep the file from being written. A table
// kept WITHOUT ROWID cannot be read by the layer, which finds rows by their
// row ids: such a file is not opened either. An object is named by its type
// and name, with what makes it foreign where a notice must say (a default,
// a check told under another name).
struct SchemaReview {
    QStringList foreign;
    QStringList readInPlace;
    QStringList withoutRowId;
    // The file is not opened at all.
    bool Refused() const { return !readInPlace.isEmpty() || !withoutRowId.isEmpty(); }
};
SchemaReview ReviewSchema(const QList<SchemaObject>& objects);
SchemaReview ReviewSchema(sqlite3* db);

// The message of a file refused because of objects read in place of tables.
QString ReadInPlaceMessage(const QString& path, const QStringList& objects);

// The message of a file the review refuses: objects read in place of its
// tables, tables kept without row ids.
QString RefusedSchemaMessage(const QString& path, const SchemaReview& review);

// The message of a file kept read-only for this run because of them.
QString ForeignSchemaMessage(const QString& path, const QStringList& objects);

} // namespace dao
