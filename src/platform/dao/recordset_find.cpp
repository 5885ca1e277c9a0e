#include "platform/dao/recordset_data.h"

void RecordsetData::seekTable(const QString& op, const QVariantList& keyValues)
{
    if (type != RecordsetType::Table)
        raise(vberr::NotSupported);
    if (indexFields.isEmpty())
        raise(3019, QStringLiteral("Operation invalid without a current index."));
    if (keyValues.isEmpty() || keyValues.size() > indexFields.size())
        raise(3001, QStringLiteral("Invalid argument: wrong number of key values."));
    const QString o = op.trimmed();
    if (o != QLatin1String("=") && o != QLatin1String(">=") && o != QLatin1String(">") && o != QLatin1String("<=")
        && o != QLatin1String("<"))
        raise(3001, QStringLiteral("Invalid argument: unknown comparison '%1'.").arg(op));
    cancelPending();
    const int n = int(keyValues.size());
    static const QStringList ops = {QStringLiteral("="), QStringLiteral(">="), QStringLiteral(">"), QStringLiteral("<="),
                                    QStringLiteral("<")};
    const int opIndex = int(ops.indexOf(o));
    const bool backward = o.startsWith(QLatin1Char('<'));
    sqlite3_stmt* st = seekStmts.value(opIndex * 16 + n, nullptr);
    if (!st) {
        QStringList cols, params, order;
        for (int i = 0; i < n; ++i) {
            cols << dao::quoteIdent(indexFields[i]);
            params << QStringLiteral("?%1").arg(i + 1);
        }
        for (const QString& f : std::as_const(indexFields))
            order << dao::quoteIdent(f) + (backward ? QStringLiteral(" DESC") : QString());
        order << (backward ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
        const QString lhs = n == 1 ? cols.first() : QLatin1Char('(') + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
        const QString rhs = n == 1 ? params.first() : QLatin1Char('(') + params.join(QStringLiteral(", ")) + QLatin1Char(')');
        // The row comes with the look-up: a seek is usually followed by reading it.
        const QString q = QStringLiteral("SELECT rowid, * FROM %1 WHERE %2 %3 %4 ORDER BY %5 LIMIT 1")
                              .arg(dao::quoteIdent(table), lhs, o, rhs, order.join(QStringLiteral(", ")));
        st = conn->cached(q);
        seekStmts.insert(opIndex * 16 + n, st);
    } else {
        sqlite3_reset(st);
    }
    auto bindKeys = [&](sqlite3_stmt* s) {
        for (int i = 0; i < n; ++i) {
            // Keys are compared as the field's own type.
            const QVariant& k = keyValues[i];
            if (indexKeyIsText.value(i) && !k.isNull() && k.typeId() != QMetaType::QString)
                DaoConnection::bindValue(s, i + 1, k.toString());
            else
                DaoConnection::bindValue(s, i + 1, k);
        }
    };
    bindKeys(st);
    StatementScope scope(conn->db(), st, conn->path());
    curLoaded = false;
    curDeleted = false;
    StatementScope::Stepped found = scope.StepOrTooLong();
    if (found == StatementScope::Stepped::Row) {
        cur = sqlite3_column_int64(st, 0);
        readRow(st, 1, curValues);
        curLoaded = true;
        curMissing = false;
    } else if (found == StatementScope::Stepped::TooLong) {
        // The row holds a value too long to load with it: the look-up gives
        // its rowid alone, and the row is read when asked for (the long
        // value as its first bytes).
        QString rowidOnly = QString::fromUtf8(sqlite3_sql(st));
        rowidOnly.replace(QLatin1String("SELECT rowid, * FROM"), QLatin1String("SELECT rowid FROM"));
        StatementScope key(conn->db(), conn->cached(rowidOnly), conn->path());
        bindKeys(key.get());
        if (key.Step())
            cur = sqlite3_column_int64(key.get(), 0);
        else
            found = StatementScope::Stepped::Done;
    }
    scope.Reset();
    if (found == StatementScope::Stepped::Done) {
        noMatch = true;
        cur = 0;
        pos = kUnknown;
        return;
    }
    noMatch = false;
    pos = keysLoaded ? positionOf(cur) : kUnknown;
    if (pos == -1)
        pos = kUnknown;
}

namespace {

// One value of a sort key, as read from a statement.
struct KeyPart {
    int type = SQLITE_NULL;
    double number = 0;
    QByteArray text;
};

void readKey(sqlite3_stmt* st, int first, int count, std::vector<KeyPart>& key)
{
    key.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        KeyPart& k = key[size_t(i)];
        k.type = sqlite3_column_type(st, first + i);
        if (k.type == SQLITE_INTEGER || k.type == SQLITE_FLOAT)
            k.number = sqlite3_column_double(st, first + i);
        else if (k.type != SQLITE_NULL)
            k.text = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, first + i)), sqlite3_column_bytes(st, first + i));
    }
}

// Whether two sort keys may be equal for the set's ORDER BY: a conservative
// tie test (text equal without regard to ASCII case, numbers by value).
bool mayTie(const std::vector<KeyPart>& a, const std::vector<KeyPart>& b)
{
    for (size_t i = 0; i < a.size(); ++i) {
        const KeyPart& x = a[i];
        const KeyPart& y = b[i];
        const bool xn = x.type == SQLITE_INTEGER || x.type == SQLITE_FLOAT;
        const bool yn = y.type == SQLITE_INTEGER || y.type == SQLITE_FLOAT;
        if (x.type == SQLITE_NULL || y.type == SQLITE_NULL) {
            if (x.type != y.type)
                return false;
        } else if (xn || yn) {
            if (xn != yn || x.number != y.number)
                return false;
        } else if (x.text.size() != y.text.size() || qstrnicmp(x.text.constData(), y.text.constData(), x.text.size()) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace {

// Rows placed ahead around a match: before it (a grid reads its rows a page
// at a time, from the page's first row) and from it on (the rows a grid
// shows from the match, to the end of their page).
constexpr int kAheadBefore = 64;
constexpr int kAheadFrom = 192;
// A match's rows of the same first order term counted at most one by one.
constexpr int kAheadGroup = 4096;

// A first term as a number that follows its order closely enough to
// guess which of two rows lies nearer a third: a number as it is, a text
// by its first letters (ASCII case folded). False for other values.
bool termAsNumber(const sqlite3_value* v, double* out)
{
    sqlite3_value* value = const_cast<sqlite3_value*>(v);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        *out = sqlite3_value_double(value);
        return true;
    case SQLITE_TEXT: {
        const unsigned char* t = sqlite3_value_text(value);
        const int n = sqlite3_value_bytes(value);
        double x = 0;
        double scale = 1;
        for (int i = 0; i < 6; ++i) {
            scale /= 256;
            const unsigned char c = i < n ? t[i] : 0;
            x += scale * double(c >= 'a' && c <= 'z' ? c - 32 : c);
        }
        *out = x;
        return true;
    }
    default:
        return false;
    }
}

// Whether the match's first term puts it nearer the row before it (first)
// than the row after it (last); false when the terms cannot tell.
bool nearerFront(const sqlite3_value* first, const sqlite3_value* match, const sqlite3_value* last)
{
    double a = 0, m = 0, b = 0;
    if (!termAsNumber(first, &a) || !termAsNumber(match, &m) || !termAsNumber(last, &b) || a == b)
        return false;
    return (m - a) / (b - a) < 0.5;
}

// Keeps run, the rows from position start on, as the rows placed ahead of
// the keyset's cursor, where they hold the row at position. Returns that
// position, or -1 (nothing kept) when the run does not reach it.
int keepAhead(RecordsetData& d, std::vector<qint64> run, int start, int position)
{
    // The tail, when read, holds the rows from its start on.
    if (!d.tail.empty() && start + int(run.size()) > d.tailStart())
        run.resize(size_t(std::max(0, d.tailStart() - start)));
    if (position >= start + int(run.size()))
        return -1;
    d.ahead = std::move(run);
    d.aheadStart = start;
    if (d.posMapValid)
        for (size_t i = 0; i < d.ahead.size(); ++i)
            d.posMap.add(d.ahead[i], d.aheadStart + int(i));
    return position;
}

} // namespace

int RecordsetData::placeRead(qint64 rowid)
{
    // Only while the set's rows are the reader's rows as they come (nothing
    // added or deleted through the set).
    if (!cursor || !added.empty() || deleted != 0)
        return -1;
    std::vector<qint64> run;
    size_t runStart = 0;
    const qint64 at = cursor->findRead(rowid, kAheadBefore, kAheadFrom, run, &runStart);
    if (at < 0)
        return -1;
    const int position = int(keys.size()) + int(at);
    const int start = int(keys.size()) + int(runStart);
    return keepAhead(*this, std::move(run), start, position);
}

namespace {

// The statements that place a match ahead of the keyset's cursor, made once
// per set (which owns them). They read the set's rows (its own WHERE,
// without its order) with their order terms as qv_k0, qv_k1, ...
struct AheadStatements {
    // Counts of the rows between two first terms (from :qvfrom on, before
    // :qvto), after one, and before one, counting no further than :qvlimit.
    sqlite3_stmt* between = nullptr;
    sqlite3_stmt* toEnd = nullptr;
    sqlite3_stmt* fromStart = nullptr;
    QString betweenSql, toEndSql, fromStartSql;
    // A row's (:qvid) first term, and whether it comes after :qvkey.
    sqlite3_stmt* keyOf = nullptr;
    // The rows of the first term :qvkey in order; the rows after it in
    // order, and before it from the nearest on (a page's worth each).
    sqlite3_stmt* group = nullptr;
    sqlite3_stmt* from = nullptr;
    sqlite3_stmt* back = nullptr;
};

// The texts of the set's statements that place a match ahead of the
// keyset's cursor, and of the walk that marks its places (see PlaceMarks).
struct AheadSql {
    QString between, toEnd, fromStart, keyOf, group, from, back;
    PlaceMarks::Sql marks;
    bool wholeTable = false;  // the set holds every row of its table
};

// Whether rows of the set can be placed by counting in its order: it holds
// every row as it was at the open (nothing added or deleted through it, no
// parameters), its order ties no two rows, and it reads one table.
bool placesByCounting(const RecordsetData& d)
{
    return d.added.empty() && d.deleted == 0 && d.params.isEmpty() && d.orderUnique && !d.table.isEmpty();
}

// Makes the texts; false when the set's order is not made of columns of its
// table (or its rowid) with a first one that holds no Null, or its rows
// cannot be read so.
bool aheadSql(const RecordsetData& d, AheadSql& q)
{
    const QString qt = dao::quoteIdent(d.table);
    // The set's rows without their order, as its count reads them.
    const QString countHead = QStringLiteral("SELECT count(*) FROM %1 ").arg(qt);
    if (!d.countSql.startsWith(countHead))
        return false;
    const QString rows = d.countSql.mid(countHead.size());
    q.wholeTable = rows.trimmed().isEmpty();
    static const QLatin1String orderBy("ORDER BY");
    const QString clause = d.orderClause.trimmed();
    if (!clause.startsWith(orderBy, Qt::CaseInsensitive))
        return false;
    QStringList columns, ascending, descending;
    bool firstDesc = false;
    for (const QString& term : splitOrderList(clause.mid(orderBy.size()))) {
        const QString bare = withoutDirection(term);
        const bool desc = bare != term.trimmed() && term.trimmed().endsWith(QLatin1String("DESC"), Qt::CaseInsensitive);
        const QString col = plainColumn(bare);
        const int b = col.isEmpty() ? -1 : d.def.FieldIndex(col);
        const bool isRowid = col.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0;
        if (b < 0 && !isRowid)
            return false;
        if (columns.isEmpty()) {
            // (A field of the primary key holds no Null either.)
            bool noNull = isRowid || d.def.Fields[b].Required;
            for (const IndexDef& index : std::as_const(d.def.Indexes))
                noNull = noNull || (index.Primary && index.FieldList().contains(d.def.Fields[b].Name, Qt::CaseInsensitive));
            if (!noNull)
                return false;
            firstDesc = desc;
        }
        const QString name = QStringLiteral("qv_k%1").arg(columns.size());
        columns << (isRowid ? qt + QStringLiteral(".rowid") : qt + QLatin1Char('.') + dao::quoteIdent(d.def.Fields[b].Name))
                       + QStringLiteral(" AS ") + name;
        ascending << name + (desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
        descending << name + (desc ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    const QString set = QStringLiteral("(SELECT %1.rowid AS qv_id, %2 FROM %1 %3)").arg(qt, columns.join(QStringLiteral(", ")), rows);
    const QString after = firstDesc ? QStringLiteral("<") : QStringLiteral(">");
    const QString before = firstDesc ? QStringLiteral(">") : QStringLiteral("<");
    const QString countOf = QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE %2 LIMIT :qvlimit)");
    const QString asc = ascending.join(QStringLiteral(", "));
    const QString desc = descending.join(QStringLiteral(", "));
    q.between = countOf.arg(set, QStringLiteral("qv_k0 %1 :qvfrom AND qv_k0 %2 :qvto").arg(after, before));
    q.toEnd = countOf.arg(set, QStringLiteral("qv_k0 %1 :qvfrom").arg(after));
    q.fromStart = countOf.arg(set, QStringLiteral("qv_k0 %1 :qvto").arg(before));
    q.keyOf = QStringLiteral("SELECT qv_k0, qv_k0 %1 :qvkey FROM %2 WHERE qv_id = :qvid").arg(after, set);
    q.group = QStringLiteral("SELECT qv_id FROM %1 WHERE qv_k0 = :qvkey ORDER BY %2").arg(set, asc);
    const QString around = QStringLiteral("SELECT qv_id FROM %1 WHERE qv_k0 %2 :qvkey ORDER BY %3 LIMIT %4");
    // (One pass of arg: a %-sign in the set's own text is not taken for a
    // place of it.)
    q.from = around.arg(set, after, asc, QString::number(kAheadFrom));
    q.back = around.arg(set, before, desc, QString::number(kAheadBefore));
    const QString mark = QStringLiteral("SELECT qv_id, qv_k0 FROM %1 %2 ORDER BY %3 LIMIT 1 OFFSET :qvskip");
    q.marks.first = mark.arg(set, QString(), asc);
    q.marks.next = mark.arg(set, QStringLiteral("WHERE qv_k0 %1 :qvkey").arg(after), asc);
    q.marks.group = q.group;
    q.marks.rest = QStringLiteral("SELECT count(*) FROM %1 WHERE qv_k0 %2 :qvkey").arg(set, after);
    return true;
}

// Finds or makes the set's statements; false where aheadSql gives none.
bool aheadStatements(RecordsetData& d, AheadStatements& s)
{
    AheadSql q;
    if (!aheadSql(d, q))
        return false;
    auto statement = [&](const char* key, const QString& sql) -> sqlite3_stmt* {
        const QString k = QLatin1String(key);
        if (sqlite3_stmt* st = d.aheadFinds.value(k))
            return st;
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(d.conn->db(), text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr)
            != SQLITE_OK) {
            sqlite3_finalize(st);
            return nullptr;
        }
        d.aheadFinds.insert(k, st);
        return st;
    };
    s.betweenSql = q.between;
    s.toEndSql = q.toEnd;
    s.fromStartSql = q.fromStart;
    s.between = statement("between", q.between);
    s.toEnd = statement("toEnd", q.toEnd);
    s.fromStart = statement("fromStart", q.fromStart);
    s.keyOf = statement("key", q.keyOf);
    s.group = statement("group", q.group);
    s.from = statement("from", q.from);
    s.back = statement("back", q.back);
    return s.between && s.toEnd && s.fromStart && s.keyOf && s.group && s.from && s.back;
}

// A count of placeAhead on a reader's handle of the set's file, with a small
// page cache: the rows counted pass once, where the set's own handle would
// take a new page of memory for each page it reads until its larger cache is
// full. The handle goes back to the file's connection afterwards. Without
// one (or where the count does not prepare there), st stays null and the
// set's own statement counts; so it does a count of no more than
// kOwnCountRows rows (from a place mark), whose few pages take less time
// than a reader's handle to open.
constexpr int kOwnCountRows = 16384;
struct ReaderCount {
    ReaderCount(RecordsetData& d, const QString& sql, int bound) : conn(*d.conn), untrusted(d.untrusted)
    {
        if (bound <= kOwnCountRows)
            return;
        db = KeysetCursor::openReader(conn, untrusted, true);
        const QByteArray q = sql.toUtf8();
        if (db && sqlite3_prepare_v2(db, q.constData(), int(q.size()), &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            st = nullptr;
        }
    }
    ~ReaderCount()
    {
        sqlite3_finalize(st);
        if (db)
            KeysetCursor::giveBackReader(conn, db, untrusted);
    }
    ReaderCount(const ReaderCount&) = delete;
    ReaderCount& operator=(const ReaderCount&) = delete;

    DaoConnection& conn;
    const bool untrusted;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
};

using Value = std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)>;

// A row read nearest to the match on one side, whose place is known: the
// last read by the keyset's reader, or the first of the tail read ahead;
// when none is, the start or the end of the set.
struct Anchor {
    qint64 id = 0;
    int at = 0;  // its place
    bool known = false;
    Value key{nullptr, sqlite3_value_free};
    bool afterMatch = false;
    std::vector<qint64> group;  // the rows of its first term
    int inGroup = -1;
};

// Places a match the keyset's cursor has not read: the rows of its first
// term (its group), the group's place counted from the nearer anchor, and
// the rows around the match read ahead.
class AheadPlacement {
public:
    AheadPlacement(RecordsetData& d, const AheadStatements& s, const sqlite3_value* matchKey)
        : d_(d), s_(s), matchKey_(matchKey), total_(int(d.keys.size()) + d.unread)
    {
    }

    // Reads the match's group; false when the match is not there or the
    // group is too large.
    bool readGroup(qint64 rowid)
    {
        inGroup_ = listGroup(matchKey_, rowid, run_);
        return inGroup_ >= 0;
    }

    // The place of the group's first row, -1 when it cannot be told.
    int groupStart()
    {
        Anchor front, end;
        anchors(front, end);
        // An anchor of the match's own group places it at once.
        const auto placedByAnchor = [&] {
            int placed = -1;
            for (const Anchor* a : {&front, &end}) {
                const auto in = a->known ? std::find(run_.begin(), run_.end(), a->id) : run_.end();
                if (in != run_.end())
                    placed = a->at - int(in - run_.begin());
            }
            return placed;
        };
        int placed = placedByAnchor();
        if (placed >= 0)
            return placed;
        nearestMarks(front, end);
        placed = placedByAnchor();
        if (placed >= 0)
            return placed;
        if (!readAnchor(front, false) || !readAnchor(end, true))
            return -1;
        // Counted from the nearer side: the one the first terms put nearer,
        // else the end. Past half the rows between, the other side is nearer.
        const int gap = end.at - front.at - 1;
        const bool frontFirst = front.known && end.known && nearerFront(front.key.get(), matchKey_, end.key.get());
        const int start = countFrom(frontFirst ? front : end, frontFirst, gap / 2 + 1);
        return start >= 0 ? start : countFrom(frontFirst ? end : front, !frontFirst, gap + 1);
    }

    // Reads the rows around the match (its group at groupStart) and keeps
    // them ahead of the cursor: the match's position, or -1.
    int keepAround(int groupStart)
    {
        std::vector<qint64> earlier;
        {
            StatementScope scope(d_.conn->db(), s_.back, d_.conn->path());
            bindKey(s_.back);
            while (scope.Step())
                earlier.push_back(sqlite3_column_int64(s_.back, 0));
        }
        {
            StatementScope scope(d_.conn->db(), s_.from, d_.conn->path());
            bindKey(s_.from);
            while (scope.Step())
                run_.push_back(sqlite3_column_int64(s_.from, 0));
            // Read as the keyset was: nothing changed the file since its open.
            if (!d_.keysetInOrder())
                return -1;
        }
        std::reverse(earlier.begin(), earlier.end());
        run_.insert(run_.begin(), earlier.begin(), earlier.end());
        int start = groupStart - int(earlier.size());
        const int position = groupStart + inGroup_;
        const RowidList& keys = d_.keys;
        if (start < 0 || position < int(keys.size()) || start + int(run_.size()) > total_)
            return -1;
        // The part the cursor has read already is known: it must agree.
        if (start < int(keys.size())) {
            const size_t known = size_t(int(keys.size()) - start);
            for (size_t i = 0; i < known; ++i)
                if (keys[size_t(start) + i] != run_[i])
                    return -1;
            run_.erase(run_.begin(), run_.begin() + qptrdiff(known));
            start = int(keys.size());
        }
        return keepAhead(d_, std::move(run_), start, position);
    }

private:
    void bindKey(sqlite3_stmt* st) const { sqlite3_bind_value(st, sqlite3_bind_parameter_index(st, ":qvkey"), matchKey_); }

    // The rows of a first term's group, in order: the place of id among
    // them, or -1 (not there, or too many rows).
    int listGroup(const sqlite3_value* key, qint64 id, std::vector<qint64>& ids) const
    {
        int at = -1;
        StatementScope scope(d_.conn->db(), s_.group, d_.conn->path());
        sqlite3_bind_value(s_.group, sqlite3_bind_parameter_index(s_.group, ":qvkey"), key);
        while (scope.Step()) {
            const qint64 g = sqlite3_column_int64(s_.group, 0);
            if (g == id)
                at = int(ids.size());
            ids.push_back(g);
            if (int(ids.size()) > kAheadGroup)
                return -1;
        }
        return at;
    }

    void anchors(Anchor& front, Anchor& end) const
    {
        front.at = -1;
        end.at = total_;
        qint64 notTaken = 0;
        if (d_.cursor->frontFrontier(&front.id, &notTaken)) {
            front.at = int(d_.keys.size()) + int(notTaken) - 1;
            front.known = true;
        } else if (!d_.keys.empty()) {
            front.id = d_.keys[d_.keys.size() - 1];
            front.at = int(d_.keys.size()) - 1;
            front.known = true;
        }
        if (!d_.tail.empty()) {
            end.id = d_.tail.front();
            end.at = d_.tailStart();
            end.known = true;
        }
    }

    // Moves the anchors to the place marks nearest the match on each side,
    // where those lie between them: the last mark whose first term does not
    // come after the match's, and the first whose first term does.
    void nearestMarks(Anchor& front, Anchor& end) const
    {
        if (d_.marks.empty())
            return;
        std::vector<PlaceMarks::Mark> marks = d_.marks;
        const auto outside = [&](const PlaceMarks::Mark& m) { return m.at <= front.at || m.at >= end.at; };
        marks.erase(std::remove_if(marks.begin(), marks.end(), outside), marks.end());
        // Marks come in the set's order: the first after the match is
        // found by halves.
        size_t lo = 0;
        size_t hi = marks.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            bool after = false;
            if (!keyOfRow(marks[mid].id, after))
                return;  // the row is gone: the anchors stay
            if (after)
                hi = mid;
            else
                lo = mid + 1;
        }
        if (lo > 0) {
            front = Anchor{};
            front.id = marks[lo - 1].id;
            front.at = marks[lo - 1].at;
            front.known = true;
        }
        if (lo < marks.size()) {
            end = Anchor{};
            end.id = marks[lo].id;
            end.at = marks[lo].at;
            end.known = true;
        }
    }

    // Whether the row id's first term comes after the match's (in after),
    // and its first term (in key, when given); false when the row is not
    // found.
    bool keyOfRow(qint64 id, bool& after, Value* key = nullptr) const
    {
        StatementScope scope(d_.conn->db(), s_.keyOf, d_.conn->path());
        bindKey(s_.keyOf);
        sqlite3_bind_int64(s_.keyOf, sqlite3_bind_parameter_index(s_.keyOf, ":qvid"), id);
        if (!scope.Step())
            return false;
        if (key)
            key->reset(sqlite3_value_dup(sqlite3_column_value(s_.keyOf, 0)));
        after = sqlite3_column_int(s_.keyOf, 1) != 0;
        return true;
    }

    // Reads an anchor's first term and its group; false when it cannot
    // serve (its group too large, or on the wrong side of the match: the
    // readers went past the match, which is then found among their rows).
    bool readAnchor(Anchor& a, bool mustBeAfter) const
    {
        if (!a.known)
            return true;
        if (!keyOfRow(a.id, a.afterMatch, &a.key))
            return false;
        if (!a.key || a.afterMatch != mustBeAfter)
            return false;
        a.inGroup = listGroup(a.key.get(), a.id, a.group);
        return a.inGroup >= 0;
    }

    // Counts the rows between the anchor and the match's group, no further
    // than bound; the group's first place, -1 past the bound or on failure.
    int countFrom(const Anchor& a, bool isFront, int bound) const
    {
        // Counted before keepAround's check that the file is as the keyset
        // read it, like the rest of the placement.
        const ReaderCount reader(d_, a.known ? s_.betweenSql : isFront ? s_.fromStartSql : s_.toEndSql, bound);
        sqlite3_stmt* st = reader.st ? reader.st : a.known ? s_.between : isFront ? s_.fromStart : s_.toEnd;
        StatementScope scope(reader.st ? reader.db : d_.conn->db(), st, d_.conn->path());
        const int fromAt = sqlite3_bind_parameter_index(st, ":qvfrom");
        const int toAt = sqlite3_bind_parameter_index(st, ":qvto");
        if (isFront) {
            if (a.known)
                sqlite3_bind_value(st, fromAt, a.key.get());
            sqlite3_bind_value(st, toAt, matchKey_);
        } else {
            sqlite3_bind_value(st, fromAt, matchKey_);
            if (a.known)
                sqlite3_bind_value(st, toAt, a.key.get());
        }
        sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":qvlimit"), bound);
        if (!scope.Step())
            return -1;
        const int mid = int(sqlite3_column_int64(st, 0));
        d_.lastCounted = std::min(mid, bound);
        if (mid >= bound)
            return -1;
        if (isFront)
            return a.known ? a.at + int(a.group.size()) - a.inGroup + mid : mid;
        return a.known ? a.at - a.inGroup - mid - int(run_.size()) : total_ - mid - int(run_.size());
    }

    RecordsetData& d_;
    const AheadStatements& s_;
    const sqlite3_value* matchKey_;
    const int total_;
    std::vector<qint64> run_;  // the match's group, then the rows around it
    int inGroup_ = -1;         // the match's place in its group
};

} // namespace

int RecordsetData::placeAhead(qint64 rowid, sqlite3_stmt* found)
{
    // Only while the keyset is still read, holds every row as it was at the
    // open (nothing added or deleted through the set, nothing changed), and
    // its order ties no two rows.
    if (!cursor || !placesByCounting(*this) || sqlite3_column_type(found, 1) == SQLITE_NULL || !keysetInOrder())
        return -1;
    lastCounted = -1;
    AheadStatements s;
    if (!aheadStatements(*this, s))
        return -1;
    AheadPlacement placement(*this, s, sqlite3_column_value(found, 1));
    if (!placement.readGroup(rowid))
        return -1;
    const int groupStart = placement.groupStart();
    return groupStart < 0 ? -1 : placement.keepAround(groupStart);
}

KeysetCursor::Counter RecordsetData::placesCounter()
{
    // Only over a whole table: the engine counts some of its rows by the
    // index of their condition, where a walk in the set's order would look
    // at every row of the table.
    AheadSql q;
    if (!placesByCounting(*this) || !aheadSql(*this, q) || !q.wholeTable)
        return {};
    return [this, sql = q.marks](sqlite3* db, qint64& rows) {
        const PlaceMarks::Counted counted = PlaceMarks::Count(db, sql, markStride, kAheadGroup, marks, rows);
        if (counted != PlaceMarks::Counted::Yes)
            marks.clear();
        return counted == PlaceMarks::Counted::Yes ? 1 : counted == PlaceMarks::Counted::Failed ? -1 : 0;
    };
}

bool RecordsetData::scansWholeTable(const QString& criteria, const QString& crit)
{
    const auto known = scanningFinds.constFind(criteria);
    if (known != scanningFinds.constEnd())
        return *known;
    bool scans = false;
    sqlite3_stmt* plan = nullptr;
    const QByteArray q = QStringLiteral("EXPLAIN QUERY PLAN SELECT rowid FROM %1 WHERE %2").arg(dao::quoteIdent(table), crit).toUtf8();
    if (sqlite3_prepare_v2(conn->db(), q.constData(), int(q.size()), &plan, nullptr) == SQLITE_OK) {
        StatementScope steps(conn->db(), plan, conn->path(), StatementScope::End::Finalize);
        while (!scans && steps.Step())
            scans = qstrncmp(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)), "SCAN ", 5) == 0;
    } else {
        sqlite3_finalize(plan);
    }
    if (scanningFinds.size() > 64)
        scanningFinds.clear();
    scanningFinds.insert(criteria, scans);
    return scans;
}

bool RecordsetData::find(const QString& criteria, const QVariantList& findParams, int from, int direction)
{
    if (type == RecordsetType::Table)
        raise(vberr::NotSupported);
    dao::UserQueryScope userQuery(conn->db(), untrusted);
    lastCounted = -1;  // (a find that counts nothing tells none)
    // Once rows were added or changed, the keyset may no longer follow its
    // order: then every match is looked at.
    // (A criteria no index serves is looked for in stored order: see below.)
    const bool ordered = !computed && direction > 0 && !orderClause.isEmpty() && keysetInOrder()
                         && !unservedFinds.contains(criteria);
    sqlite3_stmt* st = ordered ? orderedFinds.value(criteria) : nullptr;
    QString crit;
    if (!st) {
        auto tc = translatedCriteria.find(criteria);
        if (tc == translatedCriteria.end()) {
            if (translatedCriteria.size() > 64)
                translatedCriteria.clear();
            tc = translatedCriteria.insert(criteria, TranslateJetSql(criteria));
        }
        crit = *tc;
        if (untrusted)
            dao::RefuseFileReaders(crit);
        if (crit.trimmed().isEmpty())
            raise(vberr::SyntaxInExpression, QStringLiteral("Syntax error in the find criteria (empty)."));
    }
    cancelPending();
    int best = -1;
    if (ordered) {
        // Matches in the set's own order: the first match at or after the
        // start wins, once the rows that tie with it on the sort key are seen.
        if (st) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        } else {
            // Only the key columns, so an index that serves the criteria and
            // the order answers it without reading the rows.
            const QString sql = QStringLiteral("SELECT %1.rowid, %2 FROM %1 WHERE %3 %4")
                                    .arg(dao::quoteIdent(table), orderTerms.join(QStringLiteral(", ")), crit, orderClause);
            const QByteArray q = sql.toUtf8();
            st = nullptr;
            if (sqlite3_prepare_v3(conn->db(), q.constData(), int(q.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr)
                != SQLITE_OK) {
                sqlite3_finalize(st);
                st = nullptr;
            }
            if (st && walksRowsInOrder(st)) {
                sqlite3_finalize(st);
                st = nullptr;  // no index serves the criteria: look at every match below
                if (unservedFinds.size() > 64)
                    unservedFinds.clear();
                unservedFinds.insert(criteria);
            }
            if (st) {
                if (orderedFinds.size() > 64) {
                    lastFindStmt = nullptr;
                    orderedFinds.clear();
                }
                orderedFinds.insert(criteria, st);
            }
        }
        lastFindStmt = st;
        if (st) {
            // Reset on every path, also when reading the keyset throws.
            StatementScope scope(conn->db(), st, conn->path());
            DaoConnection::bindValues(st, findParams, 1);
            const int nk = int(orderTerms.size());
            std::vector<KeyPart> bestKey, key;
            while (scope.Step()) {
                const qint64 id = sqlite3_column_int64(st, 0);
                if (!orderUnique) {
                    readKey(st, 1, nk, key);
                    if (best >= 0 && !mayTie(key, bestKey))
                        break;
                }
                // Matches come in the keyset's order: one the set has not
                // taken yet is found among the rows its reader has read so
                // far, else placed ahead of the cursor, or found by reading
                // the keyset as far as it.
                int p = positionOf(id);
                if (p < 0 && cursor)
                    p = placeRead(id);
                if (p < 0 && orderUnique && cursor)
                    p = placeAhead(id, st);
                if (p < 0 && cursor)
                    p = placeRead(id);  // the readers may have reached it meanwhile
                if (p < 0)
                    p = positionReading(id);
                if (p >= from && (best < 0 || p < best)) {
                    if (best < 0)
                        bestKey.swap(key);
                    best = p;
                    if (orderUnique)
                        break;  // no row ties with it
                }
            }
            // The statement's own transaction shows whether another handle
            // changed the file since the keyset was read.
            const bool stillInOrder = keysetInOrder();
            scope.Reset();
            if (!stillInOrder)
                return find(criteria, findParams, from, direction);
            noMatch = best < 0;
            if (best >= 0) {
                setPos(best);
            }
            return best >= 0;
        }
        // The order names something of the select list: search unordered.
    }
    // A criteria that no index serves: the positions from the start on are
    // looked at block by block, so a match near the start is found without
    // reading the whole table.
    if (direction > 0 && !computed && scansWholeTable(criteria, crit)) {
        int found = -1;
        if (findInBlocks(criteria, crit, findParams, from, found)) {
            noMatch = found < 0;
            if (found >= 0)
                setPos(found);
            return found >= 0;
        }
    }
    // Every match is looked at; the whole keyset is read only when there is
    // one to place, so no match costs no more than the scan.
    if (computed) {
        lastFindStmt = nullptr;
        lastFindSql = QStringLiteral("SELECT qv_pos FROM (SELECT row_number() OVER () AS qv_pos, * FROM (%1)) WHERE %2")
                          .arg(sql, crit);
    } else {
        lastFindStmt = nullptr;
        lastFindSql = QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(dao::quoteIdent(table), crit);
    }
    st = nullptr;
    const QByteArray q = lastFindSql.toUtf8();
    int rc = sqlite3_prepare_v2(conn->db(), q.constData(), int(q.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        const int ext = sqlite3_extended_errcode(conn->db());
        sqlite3_finalize(st);
        dao::raiseSqlite(conn->db(), ext, conn->path());
    }
    {
        StatementScope scope(conn->db(), st, conn->path(), StatementScope::End::Finalize);
        // A computed set's own parameters come first in the combined text.
        DaoConnection::bindValues(st, computed ? this->params + findParams : findParams);
        std::vector<qint64> matches;
        while (scope.Step())
            matches.push_back(sqlite3_column_int64(st, 0));
        scope.Reset();
        if (!matches.empty())
            completeKeys();
        if (!computed && placesByLooking() && matches.size() > 1) {
            // One look through the keyset for them all, from `from` on in
            // the find's direction: the first row that is a match.
            const std::unordered_set<qint64> wanted(matches.begin(), matches.end());
            const int step = direction > 0 ? 1 : -1;
            for (int p = direction > 0 ? std::max(from, 0) : std::min(from, size() - 1); p >= 0 && p < size() && best < 0; p += step)
                if (const qint64 id = keyAt(p); id != kDeleted && wanted.contains(id))
                    best = p;
            matches.clear();
        }
        for (const qint64 id : matches) {
            const int p = positionOf(id);
            if (p < 0)
                continue;
            if (direction > 0 ? (p >= from && (best < 0 || p < best)) : (p <= from && p > best))
                best = p;
        }
    }
    noMatch = best < 0;
    if (best >= 0)
        setPos(best);
    return best >= 0;
}
