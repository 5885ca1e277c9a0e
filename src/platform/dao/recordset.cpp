/*
 * Gives callers a cursor over a table, a query or a one-way walk, with moves, finds, edits and
 * deletes in the style of DAO. The state sits in RecordsetData: cur is the rowid of the current
 * row (0 for none), pos its place in the keyset, and mode tells whether an edit is pending. Keyed
 * sets hold rowids and fetch values when asked, computed sets hold their rows whole, and a
 * forward-only set keeps no keyset. A write goes AddNew or Edit, then SetValue, then Update;
 * moving in between drops the pending edit. Table-type sets put off reading their keys until a
 * move needs them, so several methods have a branch for keys not loaded yet.
 */
#include "platform/dao/recordset_data.h"
#include "platform/dao/change_log.h"
#include "platform/text/caught.h"

// Order matters here: the options are checked before the connection is used, and the source is set
// up before the set is known to be computed or not. A table-type set leaves early with its first
// row current and its keys unread; the other types go on to start a walk or a keyset.
Recordset::Recordset(std::shared_ptr<DaoConnection> conn, const QString& source, RecordsetType type, int options,
                     const QVariantList& params, const QStringList& walkColumns)
    : d(std::make_unique<RecordsetData>())
{
    d->conn = std::move(conn);
    d->params = params;
    d->walkColumns = walkColumns;
    d->source = source;
    d->type = type;
    d->options = options;
    d->untrusted = (options & RecordsetOption::Untrusted) != 0;
    // A snapshot is read-only whatever the options say.
    d->readOnly = (options & RecordsetOption::ReadOnly) || type == RecordsetType::Snapshot;
    d->forwardOnly = (options & RecordsetOption::ForwardOnly) != 0;
    if (d->forwardOnly && type != RecordsetType::Snapshot)
        raise(3001, QStringLiteral("Invalid argument: only a snapshot can be forward-only."));
    d->ensureOpen();
    const QString name = unbracket(source);
    // A source with a space in it, or one the connection knows no table for, is handed to setupSql
    // as a statement.
    const bool isTable = !name.contains(QLatin1Char(' ')) && d->conn->table(name) != nullptr;
    if (type == RecordsetType::Table) {
        if (!isTable)
            raise(3219, QStringLiteral("Invalid operation: a table-type recordset needs a table name."));
        d->setupTable(name);
        // Positioned on the first row without reading the whole table.
        StatementScope first(d->conn->db(),
                             d->conn->cached(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid LIMIT 1").arg(dao::quoteIdent(d->table))),
                             d->conn->path());
        if (first.Step()) {
            d->cur = sqlite3_column_int64(first.get(), 0);
            d->pos = 0;
        } else {
            // Rowid 0 stands for no current row, and -1 for the place before the first one, so an
            // empty table reports both BOF and EOF.
            d->cur = 0;
            d->pos = -1;
        }
        return;
    }
    // The scope lasts until the constructor returns, so the setup and the start of the walk or of
    // the keyset below run inside it.
    dao::UserQueryScope userQuery(d->conn->db(), d->untrusted);
    if (isTable)
        d->setupTable(name);
    else
        d->setupSql(source);
    // A computed set is read whole at open, forward-only or not.
    d->forwardOnly = d->forwardOnly && !d->computed;
    // Can be tested only now, because setupTable or setupSql has to run before computed is known.
    if (d->forwardOnly) {
        d->startForward();
        return;
    }
    // A computed set has its rows from the setup already and has no rowids to read.
    if (!d->computed)
        d->startKeys();
    d->setPos(d->size() > 0 ? 0 : -1);
}

Recordset::~Recordset() = default;

RecordsetType Recordset::Type() const
{
    return d->type;
}

// Three things forbid writing: the set's own read-only flag, rows that are computed and so match
// no table row, and a connection opened read-only.
bool Recordset::Updatable() const
{
    return !(d->readOnly || d->computed || d->conn->readOnly());
}

// Reading is ended first (the walk, then the keyset's cursor), and then the find statements, keys
// and rows are let go. The field names are kept, so FieldCount still answers after the close.
void Recordset::Close()
{
    d->closed = true;
    d->forward.finish();
    d->forward.clear();
    d->dropCursor();
    d->lastFindStmt = nullptr;
    d->orderedFinds.clear();
    d->aheadFinds.clear();
    d->keys.release();
    d->block.clear();
    d->rows.clear();
    d->posMap.clear();
}

// Runs the source again and goes back to the first row; a pending edit is dropped. A keyed set
// needs just its keys read again, while a computed set has to be built from nothing.
void Recordset::Requery()
{
    d->ensureOpen();
    d->cancelPending();
    d->block.clear();
    if (d->forwardOnly) {
        d->startForward();
        return;
    }
    // setupSql fills the column lists as well as the rows, so what the first run left is emptied
    // before it. The computed flag is reset too, as setupSql settles it afresh.
    if (d->computed) {
        const QString src = d->source;
        d->names.clear();
        d->columnsAsked.clear();
        d->fields.clear();
        d->typeKnown.clear();
        d->baseColumn.clear();
        d->rows.clear();
        d->computed = false;
        d->setupSql(src);
    } else if (d->type == RecordsetType::Table) {
        d->loadKeys();
    } else {
        d->startKeys();
    }
    d->setPos(d->size() > 0 ? 0 : -1);
}

// True before the first row and also when no live row is left: with 3 keys and 3 deleted, 3 - 3 is
// 0 and both Bof and Eof hold, wherever pos stands. A row whose place is unknown is still a row,
// so kUnknown gives false here and in Eof.
bool Recordset::Bof() const
{
    d->ensureOpen();
    if (d->forwardOnly)
        return d->forward.end && d->pos == 0;  // no rows
    if (d->pos == kUnknown)
        return false;
    // Without keys size() cannot be used; pos is then 0 on a first row or -1 for an empty table.
    if (d->type == RecordsetType::Table && !d->keysLoaded)
        return d->pos < 0;
    return d->pos < 0 || d->size() - d->deleted == 0;
}

bool Recordset::Eof() const
{
    d->ensureOpen();
    if (d->forwardOnly)
        return d->forward.end;
    if (d->pos == kUnknown)
        return false;
    if (d->type == RecordsetType::Table && !d->keysLoaded)
        return d->pos < 0;  // an empty table: both BOF and EOF
    return d->pos >= d->size() || d->size() - d->deleted == 0;
}

void Recordset::MoveFirst()
{
    d->ensureOpen();
    d->cancelPending();
    if (d->forwardOnly) {
        // Only where the walk stands already: its rows are read once.
        if (d->forward.end && d->pos == 0)
            raise(vberr::NoCurrentRecord);
        // The walk has left its first row and cannot go back, so the move is refused. At position
        // 0 the call succeeds and does nothing.
        if (d->pos != 0)
            d->refuseForward();
        return;
    }
    d->ensureKeys();
    // live looks from the given place in the given direction for a row not deleted. Deleted first
    // rows are skipped, and a result of size() or more means none is left.
    const int p = d->live(0, 1);
    if (p >= d->size())
        raise(vberr::NoCurrentRecord);
    d->setPos(p);
}

void Recordset::MoveLast()
{
    d->ensureOpen();
    d->refuseForward();
    d->cancelPending();
    d->ensureKeys();
    // The keys are read to their end only when readTail reports that it could not serve the last
    // rows by itself.
    if (!d->readTail())
        d->completeKeys();
    const int p = d->live(d->size() - 1, -1);
    if (p < 0)
        raise(vberr::NoCurrentRecord);
    d->setPos(p);
}

// Stepping past the last row is no error: it leaves the set at EOF, and the next call raises
// NoCurrentRecord.
void Recordset::MoveNext()
{
    d->ensureOpen();
    d->cancelPending();
    if (d->forwardOnly) {
        if (d->forward.end)
            raise(vberr::NoCurrentRecord);
        d->forwardNext();
        return;
    }
    d->ensureKeys();
    // A place inside the set with no current rowid is an error unless the row there was just
    // deleted; from a deleted row the move goes on to its successor.
    if (d->pos == kUnknown || (d->cur == 0 && d->pos >= 0 && d->pos < d->size() && !d->curDeleted))
        raise(vberr::NoCurrentRecord);
    if (d->pos >= d->size())
        raise(vberr::NoCurrentRecord);
    // Delete leaves kDeleted in the row's slot: deleted at 3, the search starts at 4. If slot 3
    // holds a live key again, that key is already the next row and the search starts at 3, as
    // starting at 4 would skip it.
    const bool onSuccessor = d->curDeleted && !d->computed && d->pos >= 0 && d->keyAt(d->pos) != kDeleted;
    d->setPos(d->live(onSuccessor ? d->pos : d->pos + 1, 1));
}

// At EOF pos is size(), so the step back lands on the last live row. From the first row it leaves
// the set at BOF without an error, and a further call raises NoCurrentRecord.
void Recordset::MovePrevious()
{
    d->ensureOpen();
    d->refuseForward();
    d->cancelPending();
    d->ensureKeys();
    if (d->pos == kUnknown || d->pos < 0)
        raise(vberr::NoCurrentRecord);
    const int p = d->live(d->pos - 1, -1);
    d->setPos(p);
}

void Recordset::Move(int rows)
{
    d->ensureOpen();
    d->refuseForward();
    d->cancelPending();
    d->ensureKeys();
    // Deleted slots are taken out before pos is used in sums, so that the offset counts live rows:
    // from 2, Move(3) gives 5.
    d->compact();
    if (d->pos == kUnknown || (d->cur == 0 && rows != 0 && d->pos >= 0 && d->pos < d->size()))
        raise(vberr::NoCurrentRecord);
    if (rows == 0) {
        if (!d->hasCurrent())
            raise(vberr::NoCurrentRecord);
        // Move(0) stays on the row but marks its values as not loaded, so the next read fetches
        // them from the file again.
        d->curLoaded = false;
        return;
    }
    d->setPos(d->pos + rows);
}

// A walk knows just the rows it has reached: on the third row pos is 2 and the count is 3. The
// other sets count their places less the deleted ones.
int Recordset::RecordCount() const
{
    d->ensureOpen();
    if (d->forwardOnly)
        return d->pos + (d->forward.end ? 0 : 1);  // the rows reached so far
    // The engine is asked for the count, which spares loading the whole keyset just to measure it.
    if (d->type == RecordsetType::Table && !d->keysLoaded) {
        StatementScope count(d->conn->db(),
                             d->conn->cached(QStringLiteral("SELECT count(*) FROM %1").arg(dao::quoteIdent(d->table))),
                             d->conn->path());
        return count.Step() ? sqlite3_column_int(count.get(), 0) : 0;
    }
    return d->size() - d->deleted;
}

// The place is 0-based among live rows, hence the compact before pos is read. It is -1 when there
// is no current row or the set stands at BOF or EOF.
int Recordset::AbsolutePosition() const
{
    d->ensureOpen();
    d->refuseForward();
    d->ensureKeys();
    d->compact();
    if (!d->hasCurrent() || d->pos < 0 || d->pos >= d->size())
        return -1;
    return d->pos;
}

void Recordset::SetAbsolutePosition(int position)
{
    d->ensureOpen();
    d->refuseForward();
    d->cancelPending();
    d->ensureKeys();
    d->compact();
    // The place must name a row: with 10 rows 0 to 9 are accepted, and 10, which is EOF, is
    // refused.
    if (position < 0 || position >= d->size())
        raise(3001, QStringLiteral("Invalid argument: position out of range."));
    d->setPos(position);
}

Bookmark Recordset::GetBookmark() const
{
    d->ensureOpen();
    if (!d->hasCurrent())
        raise(vberr::NoCurrentRecord);
    return d->cur;
}

// Drops a pending edit and makes the bookmark's row current. A bookmark not found in the set
// raises InvalidBookmark before the current row changes.
void Recordset::SetBookmark(Bookmark bookmark)
{
    d->ensureOpen();
    d->refuseForward();
    d->cancelPending();
    d->ensureKeys();
    const int p = d->positionReading(bookmark);
    if (p < 0)
        raise(vberr::InvalidBookmark);
    d->setPos(p);
}

// Compares the schema cookie noted with the keys to the one the file has now. A VACUUM changes the
// cookie, but so does other schema work such as a new index, so true means that rowids may have
// moved, not that they did. A computed set has no rowids to lose.
bool Recordset::RowIdsMayHaveMoved() const
{
    d->ensureOpen();
    return !d->computed && d->keysSchema >= 0 && d->conn->schemaCookie() != d->keysSchema;
}

// Makes the bookmark's row current for a write, provided it is still the row the user saw. A row
// that is gone or differs raises WriteConflict, and by then the set already stands on that
// bookmark.
void Recordset::SetBookmarkAsShown(Bookmark bookmark, const QVariantList& shown, const QList<int>& same)
{
    d->ensureOpen();
    const auto conflict = [this](const QString& why) {
        raise(vberr::WriteConflict, QStringLiteral("%1 Nothing was written; the rows are shown again as the file '%2' "
                                                   "has them now.")
                                        .arg(why, d->conn->path()));
    };
    // After a rewrite of the whole file a row id may name another row: the
    // row is then the one shown only when all of it is.
    const bool moved = RowIdsMayHaveMoved();
    const QString rewritten = QStringLiteral("Another program rewrote the file since its rows were shown (as a VACUUM "
                                             "or a restore of a copy does, which gives rows new places), and the row "
                                             "shown is no longer where it was.");
    SetBookmark(bookmark);
    bool gone = false;
    QVariantList now;
    // The row is read now because a known key does not prove that the row still exists. The two
    // errors that mean it is gone become a conflict; others pass to the caller unchanged.
    try {
        now = d->current();
    } catch (const VbError& e) {
        if (e.number() != vberr::RecordDeleted && e.number() != vberr::NoCurrentRecord)
            throw;
        gone = true;
    }
    if (gone)
        conflict(moved ? rewritten : QStringLiteral("Another program removed the row since it was shown."));
    // With no values to compare, the rowid is the whole proof of identity, which is enough unless
    // the file was rewritten.
    if (shown.isEmpty()) {
        if (moved)
            conflict(rewritten);
        return;
    }
    // Normally the caller's list chooses the fields compared: {1, 3} looks at those two. After a
    // rewrite, the fields of the row are compared from 0 on, since equal values in a few could
    // belong to another row.
    QList<int> fields = same;
    if (moved) {
        fields.clear();
        for (int i = 0; i < now.size(); ++i)
            fields << i;
    }
    // A place outside either row is skipped, so a shown list shorter than the row leaves the
    // fields past its end uncompared.
    for (int field : std::as_const(fields))
        if (field >= 0 && field < now.size() && field < shown.size() && now[field] != shown[field])
            conflict(moved ? rewritten
                           : QStringLiteral("Another program changed the row since it was shown (its %1 was \"%2\", "
                                            "it is \"%3\" now).")
                                 .arg(d->names.value(field), shown[field].toString(), now[field].toString()));
}

// The rowid of the last row Update added or changed; Delete does not touch it.
Bookmark Recordset::LastModified() const
{
    return d->lastModified;
}

int Recordset::FieldCount() const
{
    return int(d->names.size());
}

QString Recordset::FieldName(int position) const
{
    d->checkPosition(position);
    return d->names[position];
}

int Recordset::FieldIndex(const QString& name) const
{
    return d->column(name);
}

FieldDef Recordset::FieldInfo(int position) const
{
    d->checkPosition(position);
    return d->fields[position];
}

// While an edit is pending this reads the edit's values, so the caller sees what it has set, or
// the default values after AddNew, instead of the row in the file.
QVariant Recordset::Value(int position) const
{
    d->ensureOpen();
    d->checkPosition(position);
    if (d->mode != ::EditMode::None)
        return d->editValues[position];
    return d->current()[position];
}

QVariant Recordset::Value(const QString& name) const
{
    return Value(d->columnOrRaise(name));
}

// A walk keeps its rows one after another in a flat array: with 5 fields, field 3 of row 2 is at 2
// * 5 + 3 = 13. Reading that directly avoids a further call per field.
dao::StoredValue Recordset::Stored(int position) const
{
    d->ensureOpen();
    d->checkPosition(position);
    // A walk's row, as read (the usual case, once per field of every row).
    if (d->forwardOnly && d->cur != 0 && d->mode == ::EditMode::None)
        return d->forward.values[d->forward.row * size_t(d->fields.size()) + size_t(position)];
    return d->stored(position);
}

void Recordset::SetValue(int position, const QVariant& value)
{
    // The copy is a temporary, so this picks the overload below, which may take the value apart.
    SetValue(position, QVariant(value));
}

// Changes the pending edit, not the file; Update writes it. The dirty flag marks the field for the
// statement even when the new value equals the old one.
void Recordset::SetValue(int position, QVariant&& value)
{
    d->ensureOpen();
    d->checkPosition(position);
    if (d->mode == ::EditMode::None)
        raise(vberr::UpdateWithoutEdit);
    // A negative base column means the field comes from no column of the table, so there is
    // nothing to write it to.
    if (d->baseColumn[position] < 0)
        raise(3164, QStringLiteral("Field cannot be updated."));
    // A value read cut (too long to load) is never written back: unchanged
    // it is left as it is, and a change of it is refused, so the file keeps
    // it whole.
    if (d->mode == ::EditMode::InProgress && d->cutValues.count({d->cur, position}) != 0) {
        if (value == d->current()[position])
            return;
        raise(3164, QStringLiteral("The field '%1' holds a value too long for the program to use; it cannot be "
                                   "changed here.")
                        .arg(d->names[position]));
    }
    // The conversion comes first: if it raises, the field keeps its former value and is not marked
    // as set.
    d->editValues[position] = d->convert(position, std::move(value));
    d->dirty[size_t(position)] = true;
}

void Recordset::SetValue(const QString& name, const QVariant& value)
{
    SetValue(d->columnOrRaise(name), value);
}

// The defaults are put in editValues for reading back but are not marked dirty, so Update leaves
// those fields out of its INSERT and the table fills them itself. The current row stays where it
// is.
void Recordset::AddNew()
{
    d->ensureOpen();
    d->checkUpdatable();
    d->cancelPending();
    d->mode = ::EditMode::Add;
    d->editValues.clear();
    d->editValues.reserve(d->fields.size());
    for (const FieldDef& f : std::as_const(d->fields))
        d->editValues.append(f.DefaultValue);
    d->dirty.assign(d->fields.size(), false);
}

void Recordset::Edit()
{
    d->ensureOpen();
    d->checkUpdatable();
    // Read before mode changes, so a row that can no longer be read raises here and leaves no edit
    // pending.
    const QVariantList& values = d->current();
    d->mode = ::EditMode::InProgress;
    d->editValues = values;
    d->dirty.assign(d->fields.size(), false);
}

namespace {

// Whether the edit pending in a dynaset leaves its keyset in the order of
// its ORDER BY: the keyset followed it until now (inside a transaction), and
// no field set is named where the keyset's rows and their order are chosen.
// A field that the keyset's statement names in any way, or a statement
// whose list reads more than the rowid (an ORDER BY may then name a field by
// its place), counts as naming it.
bool keepsKeysetOrder(const RecordsetData& d)
{
    // In autocommit mode the answer is no, since the keyset is only taken to stay in step with the
    // file inside a transaction.
    if (d.type != RecordsetType::Dynaset || d.computed || sqlite3_get_autocommit(d.conn->db()) != 0
        || !d.keysetInOrder() || d.keysetSql.contains(QLatin1Char('*')))
        return false;
    for (size_t i = 0; i < d.dirty.size(); ++i) {
        if (!d.dirty[i])
            continue;
        const QString& name = d.def.Fields[d.baseColumn[int(i)]].Name;
        // A plain text search that errs towards no: setting a field Name counts as touching an
        // ORDER BY on LastName. That costs at most another reading of the keyset, where a wrong
        // yes would leave rows out of order.
        if (d.keysetSql.contains(name, Qt::CaseInsensitive))
            return false;
        for (const QString& term : d.orderTerms)
            if (term.contains(name, Qt::CaseInsensitive))
                return false;
    }
    return true;
}

} // namespace

// Writes the pending edit: an INSERT after AddNew, an UPDATE of the current rowid after Edit,
// naming the fields set and no others. An error on the way leaves the edit pending, so the caller
// can correct it and call again.
void Recordset::Update()
{
    d->ensureOpen();
    if (d->mode == ::EditMode::None)
        raise(vberr::UpdateWithoutEdit);
    sqlite3* db = d->conn->db();
    if (d->mode == ::EditMode::Add) {
        // No row goes into a table whose pages are damaged.
        d->conn->ensureTableWhole(d->table);
        // One bit per field set, used as the key of the INSERT texts already built: fields 0 and 2
        // give 1 + 4 = 5, and the next row that sets the same two reuses the text.
        quint64 mask = 0;
        // The values set, in place (a failed insert keeps them for the caller).
        std::vector<const QVariant*> values;
        values.reserve(d->dirty.size());
        QStringList cols, params;
        for (size_t i = 0; i < d->dirty.size(); ++i) {
            if (!d->dirty[i])
                continue;
            // Shifting a 64-bit value by 64 or more is undefined. Rows with over 64 fields skip
            // the stored texts altogether, as their masks could not tell the later fields apart.
            if (i < 64)
                mask |= quint64(1) << i;
            values.push_back(&d->editValues[int(i)]);
        }
        QString sql;
        auto it = d->dirty.size() <= 64 ? d->insertSql.find(mask) : d->insertSql.end();
        if (it != d->insertSql.end()) {
            sql = *it;
        } else {
            for (size_t i = 0; i < d->dirty.size(); ++i) {
                if (!d->dirty[i])
                    continue;
                cols << dao::quoteIdent(d->def.Fields[d->baseColumn[int(i)]].Name);
                // size() is read before the append, so the numbers run ?1, ?2 in the same order as
                // values was filled.
                params << QStringLiteral("?%1").arg(params.size() + 1);
            }
            const QString qt = dao::quoteIdent(d->table);
            // SQLite takes no empty column list, so a row with no field set needs the DEFAULT
            // VALUES form.
            sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(qt)
                                 : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(qt, cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
            if (d->dirty.size() <= 64)
                d->insertSql.insert(mask, sql);
        }
        const qint64 changesBefore = sqlite3_total_changes64(db);
        {
            StatementScope insert(db, d->conn->cached(sql), d->conn->path());
            DaoConnection::bindValuesKept(insert.get(), values, d->boundTexts);
            insert.Step(); // an INSERT returns no rows
            // The statement stays in the connection's cache after this row, so it must not keep
            // the row's values bound.
            sqlite3_clear_bindings(insert.get());
        }
        // Belongs to the connection, not the statement, so it is read before anything else can
        // insert on it.
        const qint64 rowid = sqlite3_last_insert_rowid(db);
        d->wroteRow(rowid, changesBefore);
        d->lastModified = rowid;
        if (d->type == RecordsetType::Table) {
            // In rowid order the new row is put at the end of the loaded keys. Under an index its
            // place is not known, so the keys are dropped for a later move to read again.
            if (d->indexFields.isEmpty() && d->keysLoaded) {
                d->keys.push_back(rowid);
                if (d->posMapValid)
                    d->posMap.add(rowid, int(d->keys.size()) - 1);
            } else if (d->keysLoaded) {
                d->keysLoaded = false;
                d->posMapValid = false;
                if (d->pos != -1)
                    d->pos = kUnknown;
            }
        } else {
            // A row added through a dynaset joins it at the end (after the
            // rows of the keyset not read yet).
            const bool atEof = d->pos >= d->size();
            if (d->keysComplete()) {
                d->keys.push_back(rowid);
            } else {
                d->added.push_back(rowid);
                d->addedIds.insert(rowid);
            }
            // The place counts the rows not read yet: with 100 rows in the set and 40 read, the
            // new row stands at 100.
            if (d->posMapValid)
                d->posMap.add(rowid, d->size() - 1);
            // The set has grown by one, so a recordset that stood at EOF is moved along with the
            // end: pos 10 of 10 becomes 11 of 11. Left at 10 it would stand on the new row.
            if (atEof)
                d->pos = d->size();
        }
        d->cancelPending();
        d->conn->checkWrittenAtPath();
        return;
    }
    // Edit: UPDATE <table> SET <field> = ?1, ... WHERE rowid = ?n, the
    // fields set only.
    QString sql;
    int sets = 0;
    bool keyChanged = false;
    for (size_t i = 0; i < d->dirty.size(); ++i) {
        if (!d->dirty[i])
            continue;
        const QString& name = d->def.Fields[d->baseColumn[int(i)]].Name;
        if (sets == 0) {
            sql.reserve(64);
            sql += QLatin1String("UPDATE ");
            sql += dao::quoteIdent(d->table);
            sql += QLatin1String(" SET ");
        } else {
            sql += QLatin1String(", ");
        }
        ++sets;
        sql += dao::quoteIdent(name);
        sql += QLatin1String(" = ?");
        sql += QString::number(sets);
        // Changing a field of the index in use may move the row within the order.
        if (!d->indexFields.isEmpty() && d->indexFields.contains(name, Qt::CaseInsensitive))
            keyChanged = true;
    }
    // With no field set nothing is written, but the edit still ends and the row still counts as
    // last modified.
    if (sets > 0) {
        sql += QLatin1String(" WHERE rowid = ?");
        sql += QString::number(sets + 1);
        StatementScope update(db, d->conn->cached(sql), d->conn->path());
        int at = 0;
        for (size_t i = 0; i < d->dirty.size(); ++i)
            if (d->dirty[i])
                DaoConnection::bindValue(update.get(), ++at, d->editValues[int(i)]);
        // The rowid takes the number after the values: two fields set use ?1 and ?2, and the row
        // is ?3.
        sqlite3_bind_int64(update.get(), sets + 1, d->cur);
        const qint64 changesBefore = sqlite3_total_changes64(db);
        // Asked before the UPDATE runs, because the check is whether the keyset was in order until
        // this write.
        const bool keysetKept = keepsKeysetOrder(*d);
        const qint64 versionBefore = keysetKept ? d->dataVersion() : -1;
        const dao::FieldsSet recorded(db, d->dirty, d->baseColumn);
        update.Step();
        update.Reset();
        d->wroteRow(d->cur, changesBefore);
        // The keyset is marked as current past this one write, so the write does not count as a
        // change to it. From 41 changes to 42 the mark moves to 42; a trigger that writes another
        // row makes it 43, and the mark stays, as does a changed data version or an ended
        // transaction.
        if (keysetKept && sqlite3_total_changes64(db) == changesBefore + 1 && d->dataVersion() == versionBefore
            && sqlite3_get_autocommit(db) == 0)
            d->keysTotalChanges = changesBefore + 1;
        // The row remains current through cur, but its place is unknown until the keys are read
        // again in the new order.
        if (keyChanged && d->type == RecordsetType::Table && d->keysLoaded) {
            d->keysLoaded = false;
            d->posMapValid = false;
            d->pos = kUnknown;
        }
    }
    d->lastModified = d->cur;
    // The next read fetches the row as the file now has it, including what a trigger may have
    // changed.
    d->curLoaded = false;
    d->cancelPending();
    d->conn->checkWrittenAtPath();
}

void Recordset::CancelUpdate()
{
    d->ensureOpen();
    if (d->mode == ::EditMode::None)
        raise(vberr::UpdateWithoutEdit);
    d->cancelPending();
}

// The deleted row's place stays the current one, with curDeleted set, so MoveNext goes to the row
// after it. A second Delete before a move raises an error.
void Recordset::Delete()
{
    d->ensureOpen();
    d->checkUpdatable();
    if (!d->hasCurrent())
        raise(d->curDeleted ? vberr::RecordDeleted : vberr::NoCurrentRecord);
    d->cancelPending();
    d->ensureKeys();  // so the next move knows where the deleted row stood
    StatementScope remove(d->conn->db(),
                          d->conn->cached(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(dao::quoteIdent(d->table))),
                          d->conn->path());
    sqlite3_bind_int64(remove.get(), 1, d->cur);
    const qint64 changesBefore = sqlite3_total_changes64(d->conn->db());
    remove.Step();
    remove.Reset();
    d->wroteRow(d->cur, changesBefore);
    if (d->keysLoaded) {
        int p = d->pos;
        // pos is trusted only if its key is the deleted row's; otherwise the place is looked up by
        // rowid.
        if (p == kUnknown || p < 0 || p >= d->size() || d->keyAt(p) != d->cur)
            p = d->positionOf(d->cur);
        if (p >= 0) {
            // Must come before the slot is overwritten, since keyAt(p) still has to give the
            // rowid.
            if (d->posMapValid)
                d->posMap.remove(d->keyAt(p));
            // The slot is marked, not taken out, so the places of the rows after it and their
            // entries in posMap remain right. The deleted count makes up the difference until
            // compact runs.
            d->setKeyAt(p, kDeleted);
            d->deleted++;
            d->pos = p;
        }
    }
    d->curDeleted = true;
    d->curLoaded = false;
    d->conn->checkWrittenAtPath();
}

::EditMode Recordset::EditMode() const
{
    return d->mode;
}

// Changes the order of a table-type set, with an empty name going back to rowid order. A pending
// edit is dropped, and so are the seek statements made for the former index.
void Recordset::SetIndex(const QString& indexName)
{
    d->ensureOpen();
    if (d->type != RecordsetType::Table)
        raise(vberr::NotSupported);
    d->cancelPending();
    d->block.clear();
    d->seekStmts.clear();
    if (indexName.isEmpty()) {
        d->index.clear();
        d->indexFields.clear();
        d->keysetSql = QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(dao::quoteIdent(d->table));
    } else {
        const TableDef* t = d->conn->table(d->table);
        if (!t || !t->HasIndex(indexName))
            raise(vberr::IndexNotFound, QStringLiteral("'%1' is not an index in this table.").arg(indexName));
        const IndexDef& idx = t->Index(indexName);
        d->index = idx.Name;
        d->indexFields = idx.FieldList();
        // Runs parallel to indexFields, one flag per index field; a field not found in the table's
        // definition counts as not text.
        d->indexKeyIsText.clear();
        for (const QString& f : std::as_const(d->indexFields)) {
            const int b = d->def.FieldIndex(f);
            d->indexKeyIsText << (b >= 0 && (d->def.Fields[b].Type == FieldType::Text || d->def.Fields[b].Type == FieldType::Memo));
        }
        QStringList order;
        for (const QString& f : std::as_const(d->indexFields))
            order << dao::quoteIdent(f);
        // The rowid as last term gives rows with equal index values a fixed order: an index on
        // City reads ORDER BY City, rowid.
        order << QStringLiteral("rowid");
        d->keysetSql = QStringLiteral("SELECT rowid FROM %1 ORDER BY %2").arg(dao::quoteIdent(d->table), order.join(QStringLiteral(", ")));
    }
    // Setting the index makes the first row of the new order current; the
    // order itself is read only when the recordset moves.
    d->keysLoaded = false;
    d->posMapValid = false;
    d->keys.clear();
    d->deleted = 0;
    // One row is enough here: its place is 0 in the new order, so it can be current with no keys
    // loaded.
    StatementScope first(d->conn->db(), d->conn->cached(d->keysetSql + QStringLiteral(" LIMIT 1")), d->conn->path());
    d->curLoaded = false;
    d->curDeleted = false;
    if (first.Step()) {
        d->cur = sqlite3_column_int64(first.get(), 0);
        d->pos = 0;
    } else {
        d->cur = 0;
        d->pos = -1;
    }
}

QString Recordset::Index() const
{
    return d->index;
}

void Recordset::Seek(const QString& comparison, const QVariantList& keys)
{
    d->ensureOpen();
    d->seekTable(comparison, keys);
}

void Recordset::Seek(const QString& comparison, const QVariant& key1)
{
    Seek(comparison, QVariantList{key1});
}

void Recordset::Seek(const QString& comparison, const QVariant& key1, const QVariant& key2)
{
    Seek(comparison, QVariantList{key1, key2});
}

bool Recordset::NoMatch() const
{
    return d->noMatch;
}

void Recordset::FindFirst(const QString& criteria)
{
    FindFirst(criteria, {});
}

void Recordset::FindNext(const QString& criteria)
{
    FindNext(criteria, {});
}

void Recordset::FindLast(const QString& criteria)
{
    d->ensureOpen();
    d->refuseForward();
    // Searches from the last place downwards, so the first match met is the last one in the set.
    d->find(criteria, {}, d->size() - 1, -1);
}

void Recordset::FindPrevious(const QString& criteria)
{
    d->ensureOpen();
    d->refuseForward();
    // Starts at the row before the current one, or at the last row from EOF: with 10 rows, pos 4
    // gives 3 and pos 10 gives 9. On the first row or at BOF nothing is left to search, which sets
    // noMatch without an error.
    const int from = d->pos < 0 ? -1 : (d->pos >= d->size() ? d->size() - 1 : d->pos - 1);
    if (from < 0) {
        d->noMatch = true;
        return;
    }
    d->find(criteria, {}, from, -1);
}

void Recordset::FindFirst(const QString& criteria, const QVariantList& params)
{
    d->ensureOpen();
    d->refuseForward();
    d->find(criteria, params, 0, 1);
}

void Recordset::FindNext(const QString& criteria, const QVariantList& params)
{
    d->ensureOpen();
    d->refuseForward();
    // At BOF the search begins with the first row, otherwise after the current one. On the last
    // row or at EOF noMatch is set and the current row does not change.
    const int from = d->pos < 0 ? 0 : d->pos + 1;
    if (from >= d->size()) {
        d->noMatch = true;
        return;
    }
    d->find(criteria, params, from, 1);
}

Bookmark Recordset::BookmarkAt(int position) const
{
    d->ensureOpen();
    d->refuseForward();
    d->ensureKeys();
    d->compact();
    if (position < 0 || position >= d->size())
        return NoBookmark;
    // A computed row's bookmark is its place plus 1, since 0 stands for no row: place 0 gives 1.
    // For a keyed row it is the rowid.
    return d->computed ? Bookmark(position) + 1 : d->keyAt(position);
}

// Tells where a row stands without making it current; deleted slots are taken out first, so the
// answer fits BookmarkAt and RowAt.
int Recordset::PositionOf(Bookmark bookmark) const
{
    d->ensureOpen();
    d->refuseForward();
    d->ensureKeys();
    d->compact();
    return d->positionReading(bookmark);
}

// Reads a row by place and leaves the current row alone. A place outside the set gives an empty
// list, while a row that is gone from the file gives null values, one per field, so the caller can
// tell the two apart.
QVariantList Recordset::RowAt(int position) const
{
    d->ensureOpen();
    d->refuseForward();
    d->ensureKeys();
    d->compact();
    if (position < 0 || position >= d->size())
        return {};
    if (d->computed)
        return d->rows[size_t(position)];
    bool missing = false;
    QVariantList row = d->fetchAt(position, d->keyAt(position), missing);
    if (missing)
        row = QVariantList(d->fields.size());
    return row;
}

QList<QVariantList> Recordset::FetchRows(int first, int count) const
{
    QList<QVariantList> out;
    d->ensureOpen();
    d->refuseForward();
    d->ensureKeys();
    d->compact();
    // The range is cut to the set: of 10 rows, FetchRows(8, 5) gives 8 and 9, and FetchRows(-2, 5)
    // gives 0 to 2.
    const int last = std::min(d->size(), first + count);
    for (int p = std::max(0, first); p < last; ++p)
        out.append(RowAt(p));
    return out;
}

void Recordset::SetPlaceMarkStride(int stride)
{
    // At least 1, as a stride of 0 would never get past the row it starts from.
    markStride = std::max(1, stride);
}

bool Recordset::PlacesMarked() const
{
    return !d->marks.empty();
}

int Recordset::LastFindCountedRows() const
{
    return d->lastCounted;
}

// Gives the engine's plan for the last find, one step a line, for checking whether an index served
// it. It is empty when there was no find or its text cannot be prepared.
QString Recordset::LastFindPlan() const
{
    d->ensureOpen();
    const QString sql = d->lastFindStmt ? QString::fromUtf8(sqlite3_sql(d->lastFindStmt)) : d->lastFindSql;
    if (sql.isEmpty())
        return {};
    QString plan;
    sqlite3_stmt* st = nullptr;
    const QByteArray q = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
    if (sqlite3_prepare_v2(d->conn->db(), q.constData(), int(q.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return plan;
    }
    // Prepared here and not taken from the connection's cache, so the scope must finalize the
    // statement.
    StatementScope steps(d->conn->db(), st, d->conn->path(), StatementScope::End::Finalize);
    while (steps.Step())
        plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + QLatin1Char('\n');
    return plan;
}

// Counts the rows in hand, not the size of the set: 40 read, 2 added and 1 deleted give 41. A walk
// has no keyset and gives 0.
int Recordset::KeysetRowsRead() const
{
    if (d->forwardOnly)
        return 0;
    if (d->computed)
        return int(d->rows.size());
    return int(d->keys.size() + d->added.size()) - d->deleted;
}

bool Recordset::KeysetComplete() const
{
    return d->keysComplete();
}

// Rows the reader has ready but this recordset has not taken yet; 0 when no reader is at work.
int Recordset::KeysetRowsWaiting() const
{
    return d->cursor ? int(d->cursor->rowsWaiting()) : 0;
}

// The first call starts the keyset's reader thread; every call takes only
// rows it has read already, so an idle holder never waits for the query.
void Recordset::ReadKeyset(int rows)
{
    d->ensureOpen();
    d->refuseForward();
    d->readMore(std::max(1, rows), false);
}

void Recordset::OnKeysetRows(std::function<void()> notice)
{
    // Kept as well as passed on, because the cursor may not exist yet when the caller asks for the
    // notice.
    d->keysetNotice = std::move(notice);
    if (d->cursor)
        d->cursor->onRows(d->keysetNotice);
}

int Recordset::KeysetChunk()
{
    return keysetChunk;
}

void Recordset::SetKeysetChunk(int rows)
{
    keysetChunk = std::max(1, rows);
}

int Recordset::KeysetMapRowsMost()
{
    return keysetMapRowsMost;
}

void Recordset::SetKeysetMapRowsMost(int rows)
{
    keysetMapRowsMost = std::max(0, rows);
}

QString Recordset::Source() const
{
    return d->source;
}

QString Recordset::TableName() const
{
    return d->computed ? QString() : d->table;
}

// For clean-up code that must not fail: an error is traced with the caller's words and goes no
// further, since an exception leaving a noexcept function ends the program. The mode is tested
// first because CancelUpdate raises when nothing is pending.
void CancelPendingEdit(Recordset& rs, const char* doing) noexcept
{
    try {
        if (rs.EditMode() != EditMode::None)
            rs.CancelUpdate();
    } catch (...) {
        TraceCaught(doing);
    }
}
