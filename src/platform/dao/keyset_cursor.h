#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class DaoConnection;
struct sqlite3;
struct sqlite3_stmt;

// Reads the rowids of a dynaset's keyset a chunk at a time, from one fixed
// state of the file: a read-only connection of its own holds a read
// transaction from the start until the last rowid is read, so the rows that
// come later are the rows that were there when the set was opened, whatever
// the program or other handles write in between (the file is in WAL mode,
// so that reader holds no writer back). The number of rows is counted in the
// same transaction, so it matches what the reading will give.
// The owning connection closes its cursors when it closes.
class KeysetCursor {
public:
    // Starts reading keysetSql (a query whose first column is the rowid);
    // countSql counts the same rows. Null when the file cannot be read this
    // way (opened exclusively, not in WAL mode, inside a transaction of the
    // connection, or the query does not prepare there): the caller then reads
    // the keyset at once. Errors of the count are thrown as VbError.
    // With untrusted, the cursor's connection runs under the read-only
    // guard's authorizer and the query watch.
    // Whether a cursor can read this connection's file (see start).
    static bool possible(DaoConnection& conn);
    static std::shared_ptr<KeysetCursor> start(DaoConnection& conn, const QString& keysetSql,
                                               const QString& countSql, const QVariantList& params,
                                               bool untrusted = false);
    ~KeysetCursor();
    KeysetCursor(const KeysetCursor&) = delete;
    KeysetCursor& operator=(const KeysetCursor&) = delete;

    // Rows the query gives in all (counted at the start).
    qint64 count() const { return count_; }
    // Appends up to n more rowids to out. Returns false once the query is
    // done (the cursor is then closed). Errors are thrown as VbError.
    bool read(int n, std::vector<qint64>& out);
    bool isOpen() const { return db_ != nullptr; }
    // Ends the read transaction and closes the reader; idempotent.
    void close();

private:
    KeysetCursor() = default;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
    QString path_;
    qint64 count_ = 0;
};
