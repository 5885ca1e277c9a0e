#include "platform/dao/schema_check.h"

#include "platform/dao/dao_connection.h"

#include <QHash>
#include <QMutex>
#include <sqlite3.h>

namespace {

struct Token {
    enum Kind { Word, Quoted, String, Number, Punct } kind;
    QString text;  // words upper-cased, quoted names without their quotes
    QString raw;   // a word as written (the engine reports a name so)
    qsizetype from = 0, to = 0;  // where it stands in the text
    bool is(const char* word) const { return kind == Word && text == QLatin1String(word); }
    bool isPunct(char c) const { return kind == Punct && text.size() == 1 && text[0] == QLatin1Char(c); }
    bool isName() const { return kind == Word || kind == Quoted; }
};

bool wordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() >= 0x80;
}

// Splits SQL text into tokens as SQLite reads it. False when a literal,
// quoted name or comment is not closed.
bool tokenize(const QString& sql, QList<Token>* out)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return false;
            i = end + 2;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            QString text;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (sql[j] == close) {
                    // A doubled quote stands for itself (not inside [...]).
                    if (c != QLatin1Char('[') && j + 1 < n && sql[j + 1] == close) {
                        text += close;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                text += sql[j++];
            }
            if (!closed)
                return false;
            out->append({c == QLatin1Char('\'') ? Token::String : Token::Quoted, text, text, i, j + 1});
            i = j + 1;
            continue;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql[i + 1].isDigit())) {
            qsizetype j = i;
            while (j < n && (wordChar(sql[j]) || sql[j] == QLatin1Char('.')))
                ++j;
            out->append({Token::Number, sql.mid(i, j - i), sql.mid(i, j - i), i, j});
            i = j;
            continue;
        }
        if (wordChar(c)) {
            qsizetype j = i;
            while (j < n && wordChar(sql[j]))
                ++j;
            out->append({Token::Word, sql.mid(i, j - i).toUpper(), sql.mid(i, j - i), i, j});
            i = j;
            continue;
        }
        out->append({Token::Punct, QString(c), QString(c), i, i + 1});
        ++i;
    }
    return true;
}

// Where the bracket opened at open closes; -1 when it does not.
qsizetype closingBracket(const QList<Token>& t, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < t.size(); ++i) {
        if (t[i].isPunct('('))
            ++depth;
        else if (t[i].isPunct(')') && --depth == 0)
            return i;
    }
    return -1;
}

// Names that may stand before "(" in a table of ours or a plain one: the
// constraint words, the sized column types and the two functions our checks
// use. Any other call (printf, zeroblob, randomblob, a function of ours...)
// could build huge values or run on every write.
bool allowedBeforeBracket(const QString& word)
{
    static const QStringList allowed{
        QStringLiteral("CHECK"),    QStringLiteral("TYPEOF"),   QStringLiteral("LENGTH"),    QStringLiteral("KEY"),
        QStringLiteral("UNIQUE"),   QStringLiteral("DEFAULT"),  QStringLiteral("TEXT"),      QStringLiteral("VARCHAR"),
        QStringLiteral("CHAR"),     QStringLiteral("NCHAR"),    QStringLiteral("NVARCHAR"),  QStringLiteral("CHARACTER"),
        QStringLiteral("VARYING"),  QStringLiteral("DECIMAL"),  QStringLiteral("NUMERIC"),   QStringLiteral("FLOAT"),
        QStringLiteral("INTEGER"),  QStringLiteral("INT"),      QStringLiteral("REAL"),      QStringLiteral("DOUBLE"),
        QStringLiteral("BINARY"),   QStringLiteral("VARBINARY"), QStringLiteral("IN"),       QStringLiteral("AND"),
        QStringLiteral("OR"),       QStringLiteral("NOT"),
    };
    return allowed.contains(word);
}

// The collations the layer's definitions use: NOCASE for text, BINARY
// (SQLite's own order, also where none is named). Any other changes what
// our comparisons find, or fails every write when the program lacks it.
bool ourCollation(const Token& t)
{
    return t.isName()
           && (t.text.compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0
               || t.text.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0);
}

// Whether the collation names in t[from, to) are all ours.
bool collationsOurs(const QList<Token>& t, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        if (t[i].is("COLLATE") && !(i + 1 < to && ourCollation(t[i + 1])))
            return false;
    return true;
}

// Words that end a column's declared type and start its constraints.
bool constraintWord(const Token& t)
{
    for (const char* w : {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK", "DEFAULT", "COLLATE",
                          "REFERENCES", "GENERATED", "AS"})
        if (t.is(w))
            return true;
    return false;
}

// The parts of a table's column list, split at its top-level commas.
QList<std::pair<qsizetype, qsizetype>> columnItems(const QList<Token>& t, qsizetype open, qsizetype close)
{
    QList<std::pair<qsizetype, qsizetype>> items;
    int depth = 0;
    qsizetype start = open + 1;
    for (qsizetype i = open + 1; i < close; ++i) {
        if (t[i].isPunct('('))
            ++depth;
        else if (t[i].isPunct(')'))
            --depth;
        else if (depth == 0 && t[i].isPunct(',')) {
            items.append({start, i});
            start = i + 1;
        }
    }
    items.append({start, close});
    return items;
}

// Where the column list of a table's text opens and closes; false when the
// text has none.
bool columnList(const QList<Token>& t, qsizetype* open, qsizetype* close)
{
    *open = -1;
    for (qsizetype i = 0; i < t.size() && *open < 0; ++i)
        if (t[i].isPunct('('))
            *open = i;
    *close = *open < 0 ? -1 : closingBracket(t, *open);
    return *close >= 0;
}

// Whether a part of the column list is a table constraint.
bool tableConstraint(const QList<Token>& t, qsizetype from)
{
    for (const char* w : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"})
        if (t[from].is(w))
            return true;
    return false;
}

bool namesRowId(const Token& column)
{
    const QString name = column.text.toUpper();
    return name == QLatin1String("ROWID") || name == QLatin1String("OID") || name == QLatin1String("_ROWID_");
}

// A column named like the row id: every statement that names the row id
// (the layer keys its rows by it) would read and write the column instead.
bool shadowsRowId(const QString& sql)
{
    QList<Token> t;
    qsizetype open = -1, close = -1;
    if (!tokenize(sql, &t) || !columnList(t, &open, &close))
        return false;
    for (const auto& [from, to] : columnItems(t, open, close))
        if (from < to && !tableConstraint(t, from) && namesRowId(t[from]))
            return true;
    return false;
}

// A column that is a second name for the row id: a PRIMARY KEY of one column
// declared as an integer (INTEGER PRIMARY KEY). Its values are the rows'
// ids, so storing a value moves the row, a Null stored becomes a new number
// and, with a conflict clause, storing a value deletes the row that had it.
// The layer makes none: its keys are indexes.
bool rowIdColumn(const QList<Token>& t, qsizetype open, qsizetype close)
{
    QHash<QString, QString> types;  // column (upper case) -> its declared type
    QStringList keys;               // the columns of a one-column primary key
    for (const auto& [from, to] : columnItems(t, open, close)) {
        if (from >= to)
            continue;
        if (tableConstraint(t, from)) {
            // [CONSTRAINT name] PRIMARY KEY (column [COLLATE c] [ASC|DESC], ...)
            const qsizetype key = t[from].is("CONSTRAINT") ? from + 2 : from;
            const qsizetype listOpen = key + 2;
            if (listOpen >= to || !t[key].is("PRIMARY") || !t[listOpen].isPunct('('))
                continue;
            const qsizetype listClose = closingBracket(t, listOpen);
            if (listClose < 0 || listClose > to)
                continue;
            const auto cols = columnItems(t, listOpen, listClose);
            if (cols.size() == 1 && cols[0].first < cols[0].second && t[cols[0].first].kind != Token::Punct)
                keys << t[cols[0].first].text.toUpper();
            continue;
        }
        const QString column = t[from].text.toUpper();
        QString type;
        qsizetype j = from + 1;
        for (; j < to && !(t[j].kind == Token::Word && constraintWord(t[j])); ++j)
            type += t[j].text.toUpper();
        types.insert(column, type);
        for (; j + 1 < to; ++j)
            if (t[j].is("PRIMARY") && t[j + 1].is("KEY"))
                keys << column;
    }
    for (const QString& key : keys)
        if (types.value(key).contains(QLatin1String("INT")))
            return true;
    return false;
}

// A column's or a table's own text, as the engine reads it; kept short for a
// message.
QString sqlText(const QString& sql, qsizetype from, qsizetype to)
{
    constexpr qsizetype kShown = 60;
    const QString text = sql.mid(from, to - from).simplified();
    return text.size() <= kShown ? text : text.left(kShown) + QStringLiteral("...");
}

// A name the engine takes after CONSTRAINT (a word, a quoted name or a string).
bool constraintName(const Token& t)
{
    return t.isName() || t.kind == Token::String;
}

// A column's name as the engine knows it.
QString columnName(const Token& t)
{
    return t.kind == Token::Word ? t.raw : t.text;
}

// The defaults of a table's columns that the layer does not write. The layer
// writes a string, a number (with its sign) or NULL; anything else (an
// expression in brackets, CURRENT_TIMESTAMP, a bare name) puts a value the
// program never chose into every row it adds without that column, while its
// command reports success. Each is named as "DEFAULT <value> of field "F"".
QStringList foreignDefaults(const QString& sql, const QList<Token>& t, qsizetype open, qsizetype close)
{
    QStringList causes;
    for (const auto& [from, to] : columnItems(t, open, close)) {
        if (from >= to || tableConstraint(t, from))
            continue;
        int depth = 0;
        for (qsizetype j = from + 1; j < to; ++j) {
            if (t[j].isPunct('('))
                ++depth;
            else if (t[j].isPunct(')'))
                --depth;
            if (depth != 0 || !t[j].is("DEFAULT"))
                continue;
            const qsizetype v = j + 1;
            if (v >= to)
                break;
            if (t[v].kind == Token::String || t[v].kind == Token::Number || t[v].is("NULL"))
                continue;
            if ((t[v].isPunct('-') || t[v].isPunct('+')) && v + 1 < to && t[v + 1].kind == Token::Number)
                continue;
            qsizetype end = v;
            if (t[v].isPunct('(')) {
                end = closingBracket(t, v);
                if (end < 0 || end >= to)
                    end = to - 1;
            }
            causes << QStringLiteral("DEFAULT %1 of field %2")
                          .arg(sqlText(sql, t[v].from, t[end].to), dao::quoteIdent(columnName(t[from])));
            j = end;
        }
    }
    return causes;
}

// The names under which the engine's refusal of a write is read as a rule of
// the layer's own (a field's size, zero length, range, type, Null): the
// rule's kind, then its field. With a field given, whether the name is that
// field's rule.
const char* const kRuleKinds[] = {"qv_size_", "qv_zls_", "qv_range_", "qv_type_", "qv_req_", "qv_pk_"};

bool namesOurRule(const QString& name)
{
    for (const char* kind : kRuleKinds)
        if (name.startsWith(QLatin1String(kind)))
            return true;
    return false;
}

bool namesRuleOf(const QString& name, const QString& field)
{
    for (const char* kind : kRuleKinds)
        if (name == QLatin1String(kind) + field)
            return true;
    return false;
}

// The checks of a table that the engine would report as something they are
// not. The engine names a refused check by the constraint name in force
// where the check stands, else by its own text; a name stays in force up to
// the next column, and past the end of the columns into the first table
// constraint (so an unnamed table CHECK after the layer's last column takes
// that column's last rule's name, and its refusal would read "Field
// 'PrintFormat' cannot be a zero-length string"). A check is misnamed when
// it takes the name of another constraint, or is told under the name of one
// of the layer's rules (column checks named so by their own CONSTRAINT, on
// that column) without being one. Each is named as what it is.
QStringList misnamedChecks(const QString& sql, const QList<Token>& t, qsizetype open, qsizetype close)
{
    QStringList causes;
    QString inForce;
    bool columnsEnded = false;
    for (const auto& [from, to] : columnItems(t, open, close)) {
        if (from >= to)
            continue;
        const bool tableItem = tableConstraint(t, from);
        if (!tableItem || columnsEnded)
            inForce.clear();
        columnsEnded = columnsEnded || tableItem;
        const QString column = tableItem ? QString() : columnName(t[from]);
        int depth = 0;
        for (qsizetype j = tableItem ? from : from + 1; j < to; ++j) {
            if (t[j].isPunct('('))
                ++depth;
            else if (t[j].isPunct(')'))
                --depth;
            if (depth != 0)
                continue;
            if (t[j].is("CONSTRAINT") && j + 1 < to && constraintName(t[j + 1])) {
                inForce = columnName(t[j + 1]);
                ++j;
                continue;
            }
            if (!t[j].is("CHECK") || j + 1 >= to || !t[j + 1].isPunct('('))
                continue;
            const qsizetype last = closingBracket(t, j + 1);
            if (last < 0 || last >= to)
                break;
            const QString ownText = sql.mid(t[j + 1].to, t[last].from - t[j + 1].to).trimmed();
            const QString reported = inForce.isEmpty() ? ownText : inForce;
            const bool namedHere = j >= from + 2 && t[j - 2].is("CONSTRAINT") && constraintName(t[j - 1]);
            // Told under another constraint's name, or under our rule's name
            // while not being our rule.
            const bool elsewhere = !inForce.isEmpty() && !namedHere;
            const bool ours = namedHere && !tableItem && namesRuleOf(reported, column);
            if (elsewhere || (namesOurRule(reported) && !ours))
                causes << QStringLiteral("CHECK (%1), which the engine would report as the rule %2")
                              .arg(sqlText(sql, t[j + 1].to, t[last].from), dao::quoteIdent(reported));
            j = last;
        }
    }
    return causes;
}

// What a table's definition holds beyond what the layer makes.
struct TableFindings {
    bool plain = false;          // only what the layer makes
    bool withoutRowId = false;   // its rows have no row ids
    QStringList causes;          // what the notice names (defaults, misnamed checks)
};

bool plainDefinition(const QList<Token>& t, qsizetype open, qsizetype close, const QString& sql)
{
    for (qsizetype i = 0; i < open; ++i)
        if (t[i].is("VIRTUAL") || t[i].is("AS"))
            return false;  // a virtual table, or one filled from a query
    // Nothing after the columns: no WITHOUT ROWID (rows are kept by rowid),
    // no STRICT.
    if (close + 1 != t.size())
        return false;
    for (qsizetype i = open + 1; i < close; ++i) {
        if (t[i].is("AS") || t[i].is("GENERATED"))
            return false;  // a computed column
        // A conflict clause turns a refused write into a deleted row or a
        // row silently left out; AUTOINCREMENT comes only with a row id key.
        if ((t[i].is("ON") && t[i + 1].is("CONFLICT")) || t[i].is("AUTOINCREMENT"))
            return false;
        if (!t[i + 1].isPunct('('))
            continue;
        if (t[i].kind == Token::Punct || t[i].kind == Token::String || t[i].kind == Token::Number)
            continue;
        if (i > open + 1 && t[i - 1].is("REFERENCES"))
            continue;  // the table a foreign key names
        if (t[i].kind == Token::Quoted || !allowedBeforeBracket(t[i].text))
            return false;
    }
    return collationsOurs(t, open + 1, close) && !rowIdColumn(t, open, close) && !shadowsRowId(sql);
}

TableFindings reviewTable(const QString& sql)
{
    TableFindings f;
    QList<Token> t;
    qsizetype open = -1, close = -1;
    if (!tokenize(sql, &t) || !columnList(t, &open, &close))
        return f;
    for (qsizetype i = close + 1; i + 1 < t.size(); ++i)
        f.withoutRowId = f.withoutRowId || (t[i].is("WITHOUT") && t[i + 1].is("ROWID"));
    f.causes << foreignDefaults(sql, t, open, close) << misnamedChecks(sql, t, open, close);
    f.plain = f.causes.isEmpty() && plainDefinition(t, open, close, sql);
    return f;
}

// A table whose rows are made when read: a virtual table, or one with a
// computed column ("[GENERATED ALWAYS] AS (expression)"). Text that cannot be
// read counts as one.
bool computedOnRead(const QString& sql)
{
    QList<Token> t;
    if (!tokenize(sql, &t))
        return true;
    bool inColumns = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (!inColumns && t[i].is("VIRTUAL"))
            return true;
        if (t[i].isPunct('('))
            inColumns = true;
        if (inColumns && (t[i].is("GENERATED") || (t[i].is("AS") && i + 1 < t.size() && t[i + 1].isPunct('('))))
            return true;
    }
    return false;
}

// CREATE [UNIQUE] INDEX [IF NOT EXISTS] name ON table (column [COLLATE c] [ASC|DESC], ...)
bool plainIndex(const QString& sql)
{
    if (sql.isEmpty())
        return true;  // SQLite's own index of a UNIQUE or PRIMARY KEY column
    QList<Token> t;
    if (!tokenize(sql, &t))
        return false;
    qsizetype i = 0;
    auto word = [&](const char* w) {
        if (i < t.size() && t[i].is(w)) {
            ++i;
            return true;
        }
        return false;
    };
    auto name = [&] {
        if (i >= t.size() || !t[i].isName())
            return false;
        ++i;
        if (i + 1 < t.size() && t[i].isPunct('.') && t[i + 1].isName())
            i += 2;
        return true;
    };
    if (!word("CREATE"))
        return false;
    word("UNIQUE");
    if (!word("INDEX"))
        return false;
    if (word("IF") && !(word("NOT") && word("EXISTS")))
        return false;
    if (!name() || !word("ON") || !name())
        return false;
    if (i >= t.size() || !t[i].isPunct('('))
        return false;
    ++i;
    for (;;) {
        if (i >= t.size() || !t[i].isName() || (i + 1 < t.size() && t[i + 1].isPunct('(')))
            return false;
        ++i;
        if (word("COLLATE") && !(i < t.size() && ourCollation(t[i]) && ++i))
            return false;
        if (!word("ASC"))
            word("DESC");
        if (i < t.size() && t[i].isPunct(',')) {
            ++i;
            continue;
        }
        break;
    }
    return i + 1 == t.size() && t[i].isPunct(')');
}

// A key trigger of ours: its name tells the field and event, and its text
// must be exactly the one made for them.
bool ourTrigger(const dao::SchemaObject& o)
{
    for (const char* event : {"INSERT", "UPDATE"}) {
        const QString ev = QLatin1String(event);
        const QString head = QStringLiteral("qv_pk_") + o.table + QLatin1Char('_');
        const QString tail = QLatin1Char('_') + ev;
        if (o.name.size() <= head.size() + tail.size() || !o.name.startsWith(head) || !o.name.endsWith(tail))
            continue;
        const QString field = o.name.mid(head.size(), o.name.size() - head.size() - tail.size());
        if (o.sql == dao::KeyTriggerSql(o.table, field, ev))
            return true;
    }
    return false;
}

QString describe(const dao::SchemaObject& o)
{
    return o.type + QLatin1Char(' ') + dao::quoteIdent(o.name);
}

// The objects a message names: the first ten, and how many more there are.
QString namedObjects(const QStringList& objects)
{
    constexpr int kNamed = 10;
    QString list = objects.mid(0, kNamed).join(QStringLiteral(", "));
    if (objects.size() > kNamed)
        list += QStringLiteral(" and %1 more").arg(objects.size() - kNamed);
    return list;
}

} // namespace

namespace dao {

QString KeyTriggerName(const QString& table, const QString& field, const QString& event)
{
    return QStringLiteral("qv_pk_%1_%2_%3").arg(table, field, event);
}

QString KeyTriggerSql(const QString& table, const QString& field, const QString& event)
{
    return QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN NEW.%4 IS NULL BEGIN SELECT RAISE(ABORT, %5); END")
        .arg(quoteIdent(KeyTriggerName(table, field, event)), event, quoteIdent(table), quoteIdent(field),
             quoteLiteral(QStringLiteral("qv_pk_") + field));
}

SchemaReview ReviewSchema(const QList<SchemaObject>& objects)
{
    SchemaReview review;
    for (const SchemaObject& o : objects) {
        bool ours = false;
        bool inPlace = false;
        bool rowless = false;
        QString named = describe(o);
        if (o.type == QLatin1String("table")) {
            const TableFindings f = reviewTable(o.sql);
            ours = f.plain;
            inPlace = !ours && (computedOnRead(o.sql) || shadowsRowId(o.sql));
            rowless = f.withoutRowId;
            if (!f.causes.isEmpty())
                named += QStringLiteral(" (") + f.causes.join(QStringLiteral("; ")) + QLatin1Char(')');
        } else if (o.type == QLatin1String("index")) {
            ours = plainIndex(o.sql);
        } else if (o.type == QLatin1String("trigger")) {
            ours = ourTrigger(o);
        } else if (o.type == QLatin1String("view")) {
            // The layer makes no views: one named like a table hides its rows.
            inPlace = true;
        }
        if (!ours)
            review.foreign << named;
        if (inPlace)
            review.readInPlace << named;
        if (rowless)
            review.withoutRowId << named;
    }
    return review;
}

QStringList ForeignSchemaObjects(const QList<SchemaObject>& objects)
{
    return ReviewSchema(objects).foreign;
}

QStringList ForeignSchemaObjects(sqlite3* db)
{
    return ReviewSchema(db).foreign;
}

SchemaReview ReviewSchema(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    QList<SchemaObject> objects;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM main.sqlite_master", -1, &st, nullptr);
    auto text = [&](int col) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col));
    };
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            objects.append({text(0), text(1), text(2), text(3)});
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        SchemaReview unreadable;
        unreadable.foreign << QStringLiteral("schema (%1)").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        return unreadable;
    }
    // The review depends on the objects alone: a schema reviewed before in
    // this run (a file opened again, or a second handle on it) takes the
    // answer it had, found by the whole text of its objects.
    QString key;
    for (const SchemaObject& o : std::as_const(objects))
        for (const QString* field : {&o.type, &o.name, &o.table, &o.sql})
            key += QString::number(field->size()) + QLatin1Char(':') + *field;
    static QMutex lock;
    static QHash<QString, SchemaReview> reviewed;
    {
        const QMutexLocker locker(&lock);
        if (const auto known = reviewed.constFind(key); known != reviewed.cend())
            return *known;
    }
    const SchemaReview review = ReviewSchema(objects);
    const QMutexLocker locker(&lock);
    constexpr qsizetype kKept = 32;  // files with schemas of their own are few in a run
    if (reviewed.size() >= kKept)
        reviewed.clear();
    reviewed.insert(key, review);
    return review;
}

QString ForeignSchemaMessage(const QString& path, const QStringList& objects)
{
    return QStringLiteral("The file '%1' holds objects this program does not make (%2). It is open read-only for "
                          "this session: its cards can be viewed and copied to another file, but nothing is written "
                          "to it.")
        .arg(path, namedObjects(objects));
}

QString ReadInPlaceMessage(const QString& path, const QStringList& objects)
{
    return QStringLiteral("The file '%1' holds objects this program does not make that would be read in place of "
                          "its tables (%2). The file is not opened: its rows could not be told from what those "
                          "objects show.")
        .arg(path, namedObjects(objects));
}

QString RefusedSchemaMessage(const QString& path, const SchemaReview& review)
{
    QString message;
    if (!review.readInPlace.isEmpty())
        message = ReadInPlaceMessage(path, review.readInPlace);
    if (!review.withoutRowId.isEmpty()) {
        if (!message.isEmpty())
            message += QLatin1Char(' ');
        message += QStringLiteral("The file '%1' holds tables made WITHOUT ROWID (%2). This program finds a table's "
                                  "rows by their row ids and cannot read such a table; the file is not opened.")
                       .arg(path, namedObjects(review.withoutRowId));
    }
    return message;
}

} // namespace dao
