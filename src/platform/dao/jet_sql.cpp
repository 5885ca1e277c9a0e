#include "platform/dao/jet_sql.h"

#include "platform/dao/dao_connection.h"
#include "platform/dao/temp_room.h"
#include "platform/text/vb_error.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// Jet's number for a function it does not know.
constexpr int UndefinedFunction = 3085;

enum class Tok { Space, Ident, Bracket, String, Number, Date, Op, LParen, RParen, Comma };

struct Token {
    Tok kind;
    QString text;   // output text (SQLite form)
    QString value;  // unquoted value of a string, upper-case word of an identifier
};

[[noreturn]] void syntaxError(const QString& sql, const QString& what)
{
    dao::raise(vberr::SyntaxInExpression, QStringLiteral("Syntax error (%1) in query expression '%2'.").arg(what, sql));
}

QString isoDate(const QString& sql, const QString& body)
{
    const QString b = body.trimmed();
    static const char* formats[] = {"M/d/yyyy", "M/d/yyyy H:mm:ss", "M/d/yyyy H:mm", "M/d/yyyy h:mm:ss AP",
                                    "M/d/yyyy h:mm AP", "yyyy-MM-dd", "yyyy-MM-dd H:mm:ss", "yyyy-MM-dd H:mm",
                                    "yyyy/M/d", "M/d/yy", "d-MMM-yyyy", "MMM d, yyyy"};
    for (const char* f : formats) {
        QDateTime dt = QDateTime::fromString(b, QLatin1String(f));
        if (dt.isValid()) {
            if (QLatin1String(f) == QLatin1String("M/d/yy") && dt.date().year() < 1930)
                dt = dt.addYears(100);
            return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
    }
    static const char* timeFormats[] = {"H:mm:ss", "H:mm", "h:mm:ss AP", "h:mm AP"};
    for (const char* f : timeFormats) {
        QTime t = QTime::fromString(b, QLatin1String(f));
        if (t.isValid())
            return QStringLiteral("1899-12-30 ") + t.toString(QStringLiteral("HH:mm:ss"));
    }
    syntaxError(sql, QStringLiteral("date ") + body);
}

// Blanks as SQLite reads them; every other character outside the ASCII
// range belongs to a name there, so it does here too.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\f' || u == '\r';
}

bool isNameStart(QChar c)
{
    return c.unicode() >= 0x80 ? !isBlank(c) : (c.isLetter() || c == QLatin1Char('_'));
}

bool isNamePart(QChar c)
{
    return isNameStart(c) || c.isDigit() || c == QLatin1Char('$');
}

QList<Token> tokenize(const QString& sql)
{
    QList<Token> out;
    // SQLite would end the text at a NUL and drop the rest.
    if (sql.contains(QChar(0)))
        syntaxError(sql, QStringLiteral("the text holds a NUL character"));
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (isBlank(c)) {
            int j = i;
            while (j < n && isBlank(sql[j]))
                ++j;
            out.append({Tok::Space, sql.mid(i, j - i), {}});
            i = j;
        } else if (c == QLatin1Char('`')) {
            // SQLite reads `name` as a name: so do we, so both see one statement.
            const int j = sql.indexOf(QLatin1Char('`'), i + 1);
            if (j < 0)
                syntaxError(sql, QStringLiteral("missing `"));
            out.append({Tok::Bracket, sql.mid(i, j - i + 1), sql.mid(i + 1, j - i - 1)});
            i = j + 1;
        } else if (c == QLatin1Char('[')) {
            int j = sql.indexOf(QLatin1Char(']'), i + 1);
            if (j < 0)
                syntaxError(sql, QStringLiteral("missing ]"));
            out.append({Tok::Bracket, sql.mid(i, j - i + 1), sql.mid(i + 1, j - i - 1)});
            i = j + 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            QString value;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        value += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                value += sql[j++];
            }
            if (!closed)
                syntaxError(sql, QStringLiteral("missing operator or unterminated text"));
            out.append({Tok::String, dao::quoteLiteral(value), value});
            i = j;
        } else if (c == QLatin1Char('#')) {
            int j = sql.indexOf(QLatin1Char('#'), i + 1);
            if (j < 0)
                syntaxError(sql, QStringLiteral("date"));
            out.append({Tok::Date, dao::quoteLiteral(isoDate(sql, sql.mid(i + 1, j - i - 1))), {}});
            i = j + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql[i + 1].isDigit())) {
            int j = i;
            while (j < n && (sql[j].isDigit() || sql[j] == QLatin1Char('.')))
                ++j;
            if (j < n && (sql[j] == QLatin1Char('e') || sql[j] == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (sql[k] == QLatin1Char('+') || sql[k] == QLatin1Char('-')))
                    ++k;
                if (k < n && sql[k].isDigit()) {
                    j = k;
                    while (j < n && sql[j].isDigit())
                        ++j;
                }
            }
            out.append({Tok::Number, sql.mid(i, j - i), {}});
            i = j;
        } else if (isNameStart(c)) {
            int j = i;
            while (j < n && isNamePart(sql[j]))
                ++j;
            const QString w = sql.mid(i, j - i);
            out.append({Tok::Ident, w, w.toUpper()});
            i = j;
        } else if (c == QLatin1Char('(')) {
            out.append({Tok::LParen, QStringLiteral("("), {}});
            ++i;
        } else if (c == QLatin1Char(')')) {
            out.append({Tok::RParen, QStringLiteral(")"), {}});
            ++i;
        } else if (c == QLatin1Char(',')) {
            out.append({Tok::Comma, QStringLiteral(","), {}});
            ++i;
        } else if ((c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-'))
                   || (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*'))) {
            // Jet SQL has no comments; SQLite would skip the rest.
            syntaxError(sql, QStringLiteral("comments are not allowed"));
        } else if ((c == QLatin1Char('$') || c == QLatin1Char('@') || c == QLatin1Char(':')) && i + 1 < n
                   && isNamePart(sql[i + 1])) {
            // SQLite's named parameters: the program binds "?" only.
            syntaxError(sql, QStringLiteral("named parameters are not allowed"));
        } else {
            static const char* two[] = {"<>", "<=", ">=", "!=", "||", "=="};
            QString op(c);
            for (const char* t : two) {
                if (sql.mid(i, 2) == QLatin1String(t)) {
                    op = sql.mid(i, 2);
                    break;
                }
            }
            out.append({Tok::Op, op, op});
            i += int(op.size());
        }
    }
    return out;
}

// One element of a nesting level: a token or an already translated group.
struct Item {
    bool group = false;
    Token tok;
    bool comparison = false;  // a group holding one comparison
    QString prefix;           // written before the token (a collation before a comparison)
    QString text() const { return prefix + tok.text; }
};

bool isWord(const Item& it, const char* w)
{
    return !it.group && it.tok.kind == Tok::Ident && it.tok.value == QLatin1String(w);
}

bool isOp(const Item& it, const char* op)
{
    return !it.group && it.tok.kind == Tok::Op && it.tok.text == QLatin1String(op);
}

bool isSpace(const Item& it)
{
    return !it.group && it.tok.kind == Tok::Space;
}

bool isBoundary(const Item& it)
{
    if (it.group)
        return false;
    if (it.tok.kind == Tok::Comma)
        return true;
    if (it.tok.kind == Tok::Op) {
        static const QStringList ops = {"=", "<>", "<", ">", "<=", ">=", "!=", "==", ";"};
        return ops.contains(it.tok.text);
    }
    if (it.tok.kind == Tok::Ident) {
        static const QStringList words = {"AND", "OR", "NOT", "LIKE", "BETWEEN", "IN", "IS", "SELECT", "FROM", "WHERE",
                                          "AS", "ON", "ORDER", "BY", "GROUP", "HAVING", "WHEN", "THEN", "ELSE", "END",
                                          "CASE", "ASC", "DESC", "SET", "VALUES", "INTO", "LIMIT", "DISTINCT", "UNION",
                                          "ALL", "JOIN", "INNER", "OUTER", "XOR", "EXISTS", "UPDATE", "DELETE", "INSERT",
                                          "TOP", "GLOB"};
        return words.contains(it.tok.value);
    }
    return false;
}

int nextNonSpace(const QList<Item>& items, int i)
{
    while (i < items.size() && isSpace(items[i]))
        ++i;
    return i;
}

int prevNonSpace(const QList<Item>& items, int i)
{
    while (i >= 0 && isSpace(items[i]))
        --i;
    return i;
}

QString joinItems(const QList<Item>& items, int from, int to)
{
    QString s;
    for (int i = from; i < to; ++i)
        s += items[i].text();
    return s;
}

// Jet function names that SQLite reads as keywords, or that name a
// different SQLite function, get our own names; the "$" forms of the text
// functions are the same functions. Format has no counterpart here and is
// refused by its name.
QString renamedFunction(const QString& sql, const QString& written)
{
    QString upper = written;
    static const QStringList dollarForms = {"LEFT$", "RIGHT$", "MID$", "UCASE$", "LCASE$", "TRIM$", "LTRIM$",
                                            "RTRIM$", "CHR$", "STR$", "FORMAT$"};
    const bool dollar = dollarForms.contains(upper);
    if (dollar)
        upper.chop(1);
    static const QHash<QString, QString> names = {
        {"LEFT", "jet_left"},   {"RIGHT", "jet_right"}, {"ISNULL", "jet_isnull"}, {"DATE", "jet_date"},
        {"NOW", "jet_now"},     {"YEAR", "jet_year"},   {"MONTH", "jet_month"},   {"DAY", "jet_day"},
        {"CHR", "jet_chr"},     {"CDBL", "jet_cdbl"},
    };
    if (upper == QLatin1String("FORMAT"))
        dao::raise(UndefinedFunction,
                   QStringLiteral("Undefined function '%1' in expression '%2'.").arg(written, sql));
    const auto it = names.constFind(upper);
    if (it != names.constEnd())
        return it.value();
    return dollar ? upper.toLower() : QString();
}

// The operand items of a comparison are a computed value that carries no
// column's collation: a function's result, a concatenation or a sum (which
// may join texts). A plain column compared with a literal keeps the
// column's own (case-blind) collation and its index.
bool textOperand(const QList<Item>& items, int from, int to)
{
    for (int k = from; k < to; ++k) {
        const Item& it = items[k];
        if (it.group) {
            const QString& t = it.tok.text;
            if (t.indexOf(QLatin1Char('('), 1) >= 0 || t.contains(QLatin1String("||")))
                return true;
            continue;
        }
        if (it.tok.kind == Tok::Op && (it.tok.text == QLatin1String("&") || it.tok.text == QLatin1String("+")
                                       || it.tok.text == QLatin1String("||")))
            return true;
        if (it.tok.kind == Tok::Ident) {
            int nx = k + 1;
            while (nx < to && !items[nx].group && items[nx].tok.kind == Tok::Space)
                ++nx;
            if (nx < to && items[nx].group)
                return true;  // a function call
        }
    }
    return false;
}

bool isComparisonOp(const Item& it)
{
    if (it.group || it.tok.kind != Tok::Op)
        return false;
    static const QStringList ops = {"=", "<>", "<", ">", "<=", ">=", "!=", "=="};
    return ops.contains(it.tok.text);
}

// A comparison used as a value (not as a condition of WHERE, AND, OR ...)
// gives Jet's True, -1.
bool inConditionPlace(const QList<Item>& items, int i)
{
    const int prev = prevNonSpace(items, i - 1);
    const int next = nextNonSpace(items, i + 1);
    static const char* before[] = {"WHERE", "AND", "OR", "NOT", "HAVING", "ON", "WHEN"};
    static const char* after[] = {"AND", "OR", "ORDER", "GROUP", "HAVING", "THEN", "LIMIT"};
    bool prevOk = prev < 0;
    for (const char* w : before)
        prevOk = prevOk || (prev >= 0 && isWord(items[prev], w));
    bool nextOk = next >= items.size() || isOp(items[next], ";");
    for (const char* w : after)
        nextOk = nextOk || (next < items.size() && isWord(items[next], w));
    return prevOk && nextOk;
}

// Jet's + joins two texts and adds numbers: every binary + of a run of
// operand items becomes jet_add(); - and the other operators stay.
QString withJetPlus(const QList<Item>& items, int from, int to)
{
    QList<int> plus;
    bool operandBefore = false;
    for (int k = from; k < to; ++k) {
        const Item& it = items[k];
        if (isSpace(it))
            continue;
        const bool op = !it.group && it.tok.kind == Tok::Op;
        if (op && it.tok.text == QLatin1String("+") && operandBefore)
            plus.append(k);
        operandBefore = !op;
    }
    if (plus.isEmpty())
        return joinItems(items, from, to);
    // Blanks around the run stay outside the call.
    QString lead, trail;
    while (from < to && isSpace(items[from]))
        lead += items[from++].text();
    while (to > from && isSpace(items[to - 1]))
        trail.prepend(items[--to].text());
    QString result = joinItems(items, from, plus.first()).trimmed();
    plus.append(to);
    for (int n = 0; n + 1 < plus.size(); ++n) {
        // The term after this + runs to the next binary + or - at this level.
        int end = plus[n + 1];
        bool seen = false;
        for (int k = plus[n] + 1; k < plus[n + 1]; ++k) {
            const Item& it = items[k];
            if (isSpace(it))
                continue;
            const bool op = !it.group && it.tok.kind == Tok::Op;
            if (op && it.tok.text == QLatin1String("-") && seen) {
                end = k;
                break;
            }
            seen = !op;
        }
        result = QStringLiteral("jet_add(%1, %2)").arg(result, joinItems(items, plus[n] + 1, end).trimmed());
        if (end < plus[n + 1])
            result = QLatin1Char('(') + result + QLatin1Char(' ') + joinItems(items, end, plus[n + 1]).trimmed()
                     + QLatin1Char(')');
    }
    return lead + result + trail;
}

// Deeper nesting than this is refused (SQLite refuses far less deep
// expressions itself); the translator works one level per call.
constexpr int kMaxNesting = 200;

QString translateLevel(const QString& sql, const QList<Token>& toks, int& pos, bool nested, bool* comparison = nullptr,
                       QString* topLimit = nullptr, int depth = 0);

// The items of one nesting level, a level in parentheses as one item (its
// text translated); pos ends at the level's ")" or the end.
QList<Item> levelItems(const QString& sql, const QList<Token>& toks, int& pos, bool nested, int depth)
{
    QList<Item> items;
    while (pos < toks.size()) {
        const Token& t = toks[pos];
        if (t.kind == Tok::RParen) {
            if (!nested)
                syntaxError(sql, QStringLiteral("extra )"));
            break;
        }
        if (t.kind == Tok::LParen) {
            ++pos;
            bool innerComparison = false;
            QString inner = translateLevel(sql, toks, pos, true, &innerComparison, nullptr, depth + 1);
            if (pos >= toks.size())
                syntaxError(sql, QStringLiteral("missing )"));
            ++pos;  // the ')'
            Item g;
            g.group = true;
            g.comparison = innerComparison;
            g.tok = {Tok::Op, QLatin1Char('(') + inner + QLatin1Char(')'), {}};
            items.append(g);
            continue;
        }
        Item plain;
        plain.tok = t;
        items.append(plain);
        ++pos;
    }
    return items;
}

// Jet's words in SQLite's form: TRUE, FALSE, DISTINCTROW, MOD, DELETE's
// field list, the functions of other names; a TOP n is taken out and its n
// returned ("" when there is none).
QString rewriteWords(const QString& sql, QList<Item>& items)
{
    QString limit;
    for (int i = 0; i < items.size(); ++i) {
        Item& it = items[i];
        if (it.group || it.tok.kind != Tok::Ident)
            continue;
        const QString& w = it.tok.value;
        const int prev = prevNonSpace(items, i - 1);
        const bool afterDot = prev >= 0 && isOp(items[prev], ".");
        if (afterDot)
            continue;
        if (w == QLatin1String("TRUE")) {
            it.tok.text = QStringLiteral("-1");
        } else if (w == QLatin1String("FALSE")) {
            it.tok.text = QStringLiteral("0");
        } else if (w == QLatin1String("DISTINCTROW")) {
            it.tok.text.clear();
            int nx = i + 1;
            if (nx < items.size() && isSpace(items[nx]))
                items[nx].tok.text.clear();
        } else if (w == QLatin1String("MOD")) {
            it.tok.text = QStringLiteral("%");
        } else if (w == QLatin1String("TOP")) {
            // SELECT [DISTINCT] TOP n [PERCENT]
            int p = prev;
            if (p >= 0 && (isWord(items[p], "DISTINCT") || isWord(items[p], "DISTINCTROW") || isWord(items[p], "ALL")))
                p = prevNonSpace(items, p - 1);
            const int nx = nextNonSpace(items, i + 1);
            if (p >= 0 && isWord(items[p], "SELECT") && nx < items.size() && !items[nx].group
                && items[nx].tok.kind == Tok::Number) {
                limit = items[nx].tok.text;
                it.tok.text.clear();
                int last = nx;
                if (last + 1 < items.size() && isSpace(items[last + 1]))
                    ++last;
                for (int k = i + 1; k <= last; ++k)
                    items[k].tok.text.clear();
                int after = nextNonSpace(items, nx + 1);
                if (after < items.size() && isWord(items[after], "PERCENT"))
                    syntaxError(sql, QStringLiteral("TOP PERCENT is not supported"));
            }
        } else if (w == QLatin1String("DELETE")) {
            // Delete * from T, Delete T.* from T
            int nx = nextNonSpace(items, i + 1);
            int from = nx;
            while (from < items.size() && !isWord(items[from], "FROM"))
                ++from;
            if (from < items.size() && nx < from) {
                for (int k = i + 1; k < from; ++k)
                    items[k].tok.text.clear();
                items[i].tok.text += QLatin1Char(' ');
            }
        } else {
            // A function call, a blank or more before its "(" allowed.
            const int nx = nextNonSpace(items, i + 1);
            if (nx < items.size() && items[nx].group) {
                const QString r = renamedFunction(sql, w);
                if (!r.isEmpty())
                    it.tok.text = r;
            }
        }
    }

    return limit;
}

// Text compares without regard to case, as on the stored columns: the
// comparisons of the level get their collation. True when the level is one
// comparison and nothing else.
bool collateComparisons(QList<Item>& items)
{
    // (Also where an operand is a function's result, a literal or a join of
    // texts.)
    int comparisons = 0;
    bool conditions = false;
    bool assignments = false;  // between SET and WHERE an "=" assigns
    int termStart = 0;
    for (int i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (isWord(it, "SET"))
            assignments = true;
        else if (isWord(it, "WHERE"))
            assignments = false;
        // Any other boundary (AND, OR, SELECT, HAVING, a comma ...) makes the
        // level more than one comparison.
        if (isBoundary(it) && !isComparisonOp(it))
            conditions = true;
        const bool compare = isComparisonOp(it);
        const bool listCompare = isWord(it, "IN") || isWord(it, "BETWEEN");
        if ((!compare && !listCompare) || assignments) {
            if (isBoundary(it))
                termStart = i + 1;
            continue;
        }
        if (compare)
            ++comparisons;
        int rightEnd = i + 1;
        while (compare && rightEnd < items.size() && !isBoundary(items[rightEnd]))
            ++rightEnd;
        if (textOperand(items, termStart, i) || (compare && textOperand(items, i + 1, rightEnd)))
            items[i].prefix = QStringLiteral("COLLATE NOCASE ");
        termStart = i + 1;
    }
    return comparisons == 1 && !conditions;
}

// A plain prefix pattern on a column gets an index range beside the Like.
void addPrefixRanges(QList<Item>& items)
{
    for (int i = 0; i < items.size(); ++i) {
        if (!isWord(items[i], "LIKE"))
            continue;
        const int col = prevNonSpace(items, i - 1);
        const int pat = nextNonSpace(items, i + 1);
        if (col < 0 || pat >= items.size())
            continue;
        const Item& c = items[col];
        const Item& p = items[pat];
        if (c.group || (c.tok.kind != Tok::Bracket && c.tok.kind != Tok::Ident) || isBoundary(c) || p.group
            || p.tok.kind != Tok::String)
            continue;
        const int before = prevNonSpace(items, col - 1);
        if (before >= 0 && !(isBoundary(items[before]) && !isWord(items[before], "NOT")))
            continue;
        const int after = nextNonSpace(items, pat + 1);
        if (after < items.size() && !isBoundary(items[after]))
            continue;
        const QString v = p.tok.value;
        if (v.size() < 2 || !v.endsWith(QLatin1Char('*')))
            continue;
        const QString prefix = v.left(v.size() - 1);
        // A prefix that reads as a number could meet a numeric column, whose
        // order is not that of its text: leave those to the Like alone.
        bool plain = !(prefix[0].isDigit() || prefix[0] == QLatin1Char('-') || prefix[0] == QLatin1Char('+')
                       || prefix[0] == QLatin1Char('.') || prefix[0].isSpace());
        for (QChar ch : prefix)
            if (ch.unicode() >= 0x7F || ch.unicode() < 0x20 || ch == QLatin1Char('*') || ch == QLatin1Char('?')
                || ch == QLatin1Char('#') || ch == QLatin1Char('[') || ch == QLatin1Char(']'))
                plain = false;
        if (!plain)
            continue;
        const QString colText = c.tok.text;
        const QString upper = PrefixRangeEnd(prefix);
        const QString range = QStringLiteral("(%1 >= %2 COLLATE NOCASE AND %1 < %3 COLLATE NOCASE AND %1 LIKE %4)")
                                  .arg(colText, dao::quoteLiteral(prefix), dao::quoteLiteral(upper), p.tok.text);
        items[col].tok.text = range;
        for (int k = col + 1; k <= pat; ++k)
            items[k].tok.text.clear();
    }
}

// The level's text, & concatenation made SQLite's: operands run between
// boundaries; Null reads as "".
QString joinedText(const QString& sql, const QList<Item>& items)
{
    QString out;
    int segStart = 0;
    auto flushSegment = [&](int from, int to) {
        QList<int> amps;
        for (int k = from; k < to; ++k)
            if (isOp(items[k], "&"))
                amps.append(k);
        if (amps.isEmpty()) {
            out += withJetPlus(items, from, to);
            return;
        }
        // keep leading and trailing blanks outside
        int a = from, b = to;
        while (a < b && isSpace(items[a]))
            out += items[a++].text();
        QString trail;
        while (b > a && isSpace(items[b - 1]))
            trail.prepend(items[--b].text());
        QStringList parts;
        int s = a;
        amps.append(b);
        for (int k : amps) {
            const QString operand = withJetPlus(items, s, k).trimmed();
            if (operand.isEmpty())
                syntaxError(sql, QStringLiteral("missing operand of &"));
            parts << QStringLiteral("coalesce(%1,'')").arg(operand);
            s = k + 1;
        }
        out += QLatin1Char('(') + parts.join(QStringLiteral(" || ")) + QLatin1Char(')') + trail;
    };
    for (int i = 0; i < items.size(); ++i) {
        if (isBoundary(items[i])) {
            flushSegment(segStart, i);
            out += items[i].text();
            segStart = i + 1;
        }
    }
    flushSegment(segStart, int(items.size()));
    return out;
}

// Translates one nesting level. *comparison tells the caller that the level
// is one comparison; topLimit, when given, takes the number of a TOP instead
// of a LIMIT being added.
QString translateLevel(const QString& sql, const QList<Token>& toks, int& pos, bool nested, bool* comparison,
                       QString* topLimit, int depth)
{
    if (depth > kMaxNesting)
        syntaxError(sql, QStringLiteral("parentheses nested too deeply"));
    QList<Item> items = levelItems(sql, toks, pos, nested, depth);
    const QString limit = rewriteWords(sql, items);
    const bool oneComparison = collateComparisons(items);
    if (comparison)
        *comparison = oneComparison;
    for (int i = 0; i < items.size(); ++i)
        if (items[i].group && items[i].comparison && !inConditionPlace(items, i))
            items[i].tok.text = QStringLiteral("(-") + items[i].tok.text + QLatin1Char(')');
    addPrefixRanges(items);
    QString out = joinedText(sql, items);
    if (!limit.isEmpty() && topLimit) {
        *topLimit = limit;
    } else if (!limit.isEmpty()) {
        int end = int(out.size());
        while (end > 0 && (out[end - 1].isSpace() || out[end - 1] == QLatin1Char(';')))
            --end;
        out = out.left(end) + QStringLiteral(" LIMIT ") + limit + out.mid(end);
    }
    return out;
}

int authorizer(void*, int action, const char*, const char* a, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ: {
        // The pragma table functions and the page readers report on the
        // file, not on its rows. (A table read for no column, as count(*)
        // does, is asked about once with an empty column name.)
        const QByteArray table = QByteArray(a ? a : "").toLower();
        if (table.startsWith("pragma_") || table == "dbstat" || table == "sqlite_dbpage")
            return SQLITE_DENY;
        return SQLITE_OK;
    }
    case SQLITE_FUNCTION: {
        const QByteArray name = QByteArray(a ? a : "").toLower();
        // Besides the functions that load code or touch files, the builders
        // whose one call can run for hours before the value limit stops it
        // (printf repeats a character once per step of its width) or match a
        // pattern in time of the product of two lengths (GLOB): Jet SQL has
        // neither, and our own like() can be stopped.
        static const QList<QByteArray> denied = {"load_extension", "readfile", "writefile", "edit", "fts3_tokenizer",
                                                  "zipfile", "sqlar_compress", "sqlar_uncompress", "lsmode",
                                                  "printf", "format", "glob"};
        return denied.contains(name) ? SQLITE_DENY : SQLITE_OK;
    }
    default:
        return SQLITE_DENY;  // ATTACH, PRAGMA, writes, schema changes, transactions
    }
}

// Engine steps between two looks at the clock. SQLite counts the steps
// where a statement loops (about once a row), so a small count looks after
// every few rows however long each row takes (a row that builds a 16 MB
// value takes some 30 ms for ten steps); a look costs a read of the clock,
// lost in the steps between (a scan of 100,000 rows is not measurably
// slower).
constexpr int kWatchSteps = 32;
// The watch is asked this long after a run begins, and then at most this
// often: by time, not by steps.
constexpr std::chrono::milliseconds kWatchEvery{20};

dao::QueryWatch* g_watch = nullptr;
// The thread that installed the watch, and asks it.
std::thread::id g_watchThread;
// Open scopes per connection, and whether the outermost scope of this
// thread began a watched run.
thread_local QHash<sqlite3*, int> t_scopes;
// Open layer statement scopes per connection (the guard is lifted while any is).
thread_local QHash<sqlite3*, int> t_lifted;
thread_local int t_runs = 0;
// When the watch of this thread's run is asked next; once it has said stop
// it is asked at every look, so the statements after it stop too.
thread_local std::chrono::steady_clock::time_point t_nextLook;
thread_local bool t_stopped = false;
// A thread that reads rows of a user's query for a holder (a keyset reader).
thread_local bool t_userQueryThread = false;

// Asks the watch whether the run goes on, when it is time to.
bool watchSaysGoOn()
{
    dao::QueryWatch* w = g_watch;
    if (!w)
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (!t_stopped && now < t_nextLook)
        return true;
    t_nextLook = now + kWatchEvery;
    t_stopped = !w->Continue();
    return !t_stopped;
}

// The progress handler of a watched connection. A thread with a stop flag of
// its own (work run off the watch's thread) reads that flag; any other asks
// the watch.
int watchProgress(void*);

// The connections that carry the guard for their whole life (InstallGuard).
// Never destroyed, like the other registries of the layer: a connection held
// by a static object is closed during static destruction.
QMutex& installedMutex()
{
    static QMutex* m = new QMutex;
    return *m;
}

QSet<sqlite3*>& installedGuards()
{
    static auto* s = new QSet<sqlite3*>;
    return *s;
}

bool guardInstalled(sqlite3* db)
{
    QMutexLocker lock(&installedMutex());
    return installedGuards().contains(db);
}

// The authorizer of an installed guard: the read-only guard's answer while
// the preparing thread has a user query scope open on the connection (and no
// layer statement scope lifting it), everything allowed otherwise.
int scopedAuthorizer(void* connection, int action, const char* a, const char* b, const char* c, const char* d)
{
    if (!dao::UnderGuard(static_cast<sqlite3*>(connection)))
        return SQLITE_OK;
    return authorizer(nullptr, action, a, b, c, d);
}

} // namespace

namespace {
std::atomic<qint64> g_keysetRowLimit{dao::DefaultKeysetRowLimit};
} // namespace

void dao::SetKeysetRowLimit(qint64 rows)
{
    g_keysetRowLimit = rows > 0 ? rows : DefaultKeysetRowLimit;
}

qint64 dao::KeysetRowLimit()
{
    return g_keysetRowLimit;
}

void dao::RaiseKeysetRowLimit()
{
    raise(ResourceExceeded, QStringLiteral("The query gives more than %1 rows, the most one list may hold. Narrow the "
                                           "query, or raise the \"Query Row Limit\" setting.")
                                .arg(QLocale(QLocale::English).toString(KeysetRowLimit())));
}

namespace {
thread_local const std::atomic<bool>* t_stopFlag = nullptr;

int watchProgress(void*)
{
    if (t_stopFlag)
        return t_stopFlag->load() ? 1 : 0;
    return watchSaysGoOn() ? 0 : 1;
}

// How long the watch's thread waits for work run off it between two looks
// at the watch.
constexpr std::chrono::milliseconds kOffThreadLook{20};
// How long a stopped work that may be let go is waited for.
constexpr std::chrono::milliseconds kLetGoAfter{100};
} // namespace

bool dao::StopRequested()
{
    if (t_stopFlag)
        return t_stopFlag->load();
    return t_runs > 0 && !watchSaysGoOn();
}

bool dao::InUserQuery()
{
    return t_runs > 0 || t_userQueryThread;
}

void dao::MarkUserQueryThread()
{
    t_userQueryThread = true;
}

void dao::SetThreadStopFlag(const std::atomic<bool>* flag)
{
    t_stopFlag = flag;
}

void dao::SetQueryWatch(QueryWatch* watch)
{
    g_watch = watch;
    g_watchThread = std::this_thread::get_id();
}

namespace {

// Work run off the watch's thread, and how it ended.
struct WatchedWork {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr error;
    std::atomic<bool> stop{false};
};

// Runs work on a thread of its own while this thread asks the watch every
// so often; false when the watch said stop (db interrupted; with letGo the
// thread is left to end alone, else it has ended).
bool runOffThread(sqlite3* db, const std::function<void()>& work, bool letGo)
{
    dao::QueryWatch* const watch = g_watch;
    auto shared = std::make_shared<WatchedWork>();
    // This thread's marks for the connection, taken by the worker: what it
    // prepares there is guarded as here.
    const int scopes = t_scopes.value(db), lifted = t_lifted.value(db);
    std::thread worker([shared, work, db, scopes, lifted] {
        t_stopFlag = &shared->stop;
        t_userQueryThread = true;
        if (scopes > 0)
            t_scopes[db] = scopes;
        if (lifted > 0)
            t_lifted[db] = lifted;
        try {
            work();
        } catch (...) {
            shared->error = std::current_exception();
        }
        t_stopFlag = nullptr;
        std::lock_guard lock(shared->mutex);
        shared->done = true;
        shared->ended.notify_all();
    });
    {
        std::unique_lock lock(shared->mutex);
        while (!shared->done) {
            if (shared->ended.wait_for(lock, kOffThreadLook, [&] { return shared->done; }) || shared->stop)
                continue;
            // The watch runs without the lock (it may give the progress box a turn).
            lock.unlock();
            const bool goOn = watch->Continue();
            lock.lock();
            if (!goOn) {
                t_stopped = true;
                shared->stop = true;
                sqlite3_interrupt(db);
                // Most steps end at once: the work then ends here, giving its
                // memory back; one that does not is let go.
                if (letGo) {
                    shared->ended.wait_for(lock, kLetGoAfter, [&] { return shared->done; });
                    break;
                }
            }
        }
    }
    if (!shared->done && letGo) {
        worker.detach();
        return false;
    }
    worker.join();
    if (shared->error)
        std::rethrow_exception(shared->error);
    return true;
}

bool offThread(sqlite3* db)
{
    return g_watch && t_runs > 0 && !t_stopFlag && db && std::this_thread::get_id() == g_watchThread;
}

} // namespace

void dao::RunWatched(sqlite3* db, const std::function<void()>& work)
{
    if (!offThread(db)) {
        work();
        return;
    }
    if (t_stopped) {
        // Stopped already in this run: the statements after it stop too.
        raise(QueryCanceled, QStringLiteral("Operation canceled by user."));
    }
    runOffThread(db, work, false);
}

void dao::RunWatchedLettingGo(sqlite3* db, const std::function<void()>& work)
{
    if (!offThread(db)) {
        work();
        return;
    }
    if (t_stopped || !runOffThread(db, work, true))
        raise(QueryCanceled, QStringLiteral("Operation canceled by user."));
}

dao::QueryWatch* dao::CurrentQueryWatch()
{
    return g_watch;
}

bool dao::UnderGuard(sqlite3* db)
{
    return t_scopes.value(db) > 0 && t_lifted.value(db) == 0;
}

void dao::InstallGuard(sqlite3* db)
{
    {
        QMutexLocker lock(&installedMutex());
        installedGuards().insert(db);
    }
    sqlite3_set_authorizer(db, scopedAuthorizer, db);
}

void dao::ForgetGuard(sqlite3* db)
{
    {
        QMutexLocker lock(&installedMutex());
        if (!installedGuards().remove(db))
            return;
    }
    sqlite3_set_authorizer(db, nullptr, nullptr);
}

dao::UserQueryScope::UserQueryScope(sqlite3* db, bool on)
{
    if (!on || !db)
        return;
    db_ = db;
    swaps_ = !guardInstalled(db);
    if (t_scopes[db]++ == 0) {
        lengthBefore_ = sqlite3_limit(db, SQLITE_LIMIT_LENGTH, dao::GuardedValueLimit);
        if (t_lifted.value(db) == 0) {
            if (swaps_)
                sqlite3_set_authorizer(db, authorizer, nullptr);
            sqlite3_progress_handler(db, kWatchSteps, watchProgress, nullptr);
        }
    }
    if (t_runs++ == 0) {
        t_nextLook = std::chrono::steady_clock::now() + kWatchEvery;
        t_stopped = false;
        dao::ClearTempRoomRefusal();
        if (g_watch)
            g_watch->Begin();
    }
}

dao::UserQueryScope::~UserQueryScope()
{
    if (!db_)
        return;
    if (--t_scopes[db_] == 0) {
        t_scopes.remove(db_);
        if (lengthBefore_ > 0)
            sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, lengthBefore_);
        if (swaps_)
            sqlite3_set_authorizer(db_, nullptr, nullptr);
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    }
    if (--t_runs == 0 && g_watch)
        g_watch->End();
}

dao::LayerStatementScope::LayerStatementScope(sqlite3* db)
{
    if (!db || t_scopes.value(db) <= 0)
        return;
    db_ = db;
    swaps_ = !guardInstalled(db);
    if (t_lifted[db]++ == 0) {
        if (swaps_)
            sqlite3_set_authorizer(db, nullptr, nullptr);
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
    }
}

dao::LayerStatementScope::~LayerStatementScope()
{
    if (!db_ || --t_lifted[db_] > 0)
        return;
    t_lifted.remove(db_);
    if (t_scopes.value(db_) > 0) {
        if (swaps_)
            sqlite3_set_authorizer(db_, authorizer, nullptr);
        sqlite3_progress_handler(db_, kWatchSteps, watchProgress, nullptr);
    }
}

void dao::GuardConnection(sqlite3* db)
{
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, GuardedValueLimit);
    sqlite3_set_authorizer(db, authorizer, nullptr);
    sqlite3_progress_handler(db, kWatchSteps, watchProgress, nullptr);
}

namespace {

// The top-level SELECT and FROM of a statement's tokens (outside any
// parentheses); false when it is no plain select of one table's rows (no
// SELECT first, no FROM, or a DISTINCT, GROUP, HAVING, compound, JOIN or
// WINDOW at the top).
bool selectAndFrom(const QList<Token>& toks, int& selectAt, int& fromAt)
{
    int depth = 0;
    selectAt = -1;
    fromAt = -1;
    for (int i = 0; i < toks.size(); ++i) {
        const Token& t = toks[i];
        if (t.kind == Tok::LParen) {
            ++depth;
            continue;
        }
        if (t.kind == Tok::RParen) {
            --depth;
            continue;
        }
        if (depth != 0 || t.kind != Tok::Ident)
            continue;
        if (selectAt < 0) {
            if (t.value != QLatin1String("SELECT"))
                return false;
            selectAt = i;
            continue;
        }
        if (t.value == QLatin1String("DISTINCT") || t.value == QLatin1String("GROUP") || t.value == QLatin1String("HAVING")
            || t.value == QLatin1String("UNION") || t.value == QLatin1String("EXCEPT") || t.value == QLatin1String("INTERSECT")
            || t.value == QLatin1String("JOIN") || t.value == QLatin1String("WINDOW"))
            return false;
        if (fromAt < 0 && t.value == QLatin1String("FROM"))
            fromAt = i;
    }
    return selectAt >= 0 && fromAt >= 0;
}

// The select list between SELECT and FROM, whole and item by item; false
// when it holds an aggregate (a computed set) or begins with ALL.
bool selectList(const QList<Token>& toks, int selectAt, int fromAt, QString& list, QStringList& items)
{
    static const QStringList aggregates = {"COUNT", "SUM", "AVG", "MIN", "MAX", "TOTAL", "GROUP_CONCAT"};
    QString item;
    int depth = 0;
    for (int i = selectAt + 1; i < fromAt; ++i) {
        const Token& t = toks[i];
        if (t.kind == Tok::Ident && aggregates.contains(t.value)) {
            int j = i + 1;
            while (j < fromAt && toks[j].kind == Tok::Space)
                ++j;
            if (j < fromAt && toks[j].kind == Tok::LParen)
                return false;
        }
        if (t.kind == Tok::LParen)
            ++depth;
        if (t.kind == Tok::RParen)
            --depth;
        list += t.text;
        if (depth == 0 && t.kind == Tok::Comma) {
            items << item.trimmed();
            item.clear();
        } else {
            item += t.text;
        }
    }
    items << item.trimmed();
    return items.isEmpty() || items.first().compare(QLatin1String("ALL"), Qt::CaseInsensitive) != 0;
}

// The token of the one table after FROM, when only WHERE, ORDER, LIMIT or
// ";" follows it; -1 otherwise.
int tableAfterFrom(const QList<Token>& toks, int fromAt)
{
    int i = fromAt + 1;
    while (i < toks.size() && toks[i].kind == Tok::Space)
        ++i;
    if (i >= toks.size() || (toks[i].kind != Tok::Ident && toks[i].kind != Tok::Bracket))
        return -1;
    // "[]" names no table (the engine refuses it as one).
    if (toks[i].kind == Tok::Bracket && toks[i].value.isEmpty())
        return -1;
    int j = i + 1;
    while (j < toks.size() && toks[j].kind == Tok::Space)
        ++j;
    if (j < toks.size()) {
        const Token& n = toks[j];
        const bool ok = (n.kind == Tok::Ident
                         && (n.value == QLatin1String("WHERE") || n.value == QLatin1String("ORDER")
                             || n.value == QLatin1String("LIMIT")))
                        || (n.kind == Tok::Op && n.text == QLatin1String(";"));
        if (!ok)
            return -1;
    }
    return i;
}

// What follows the table (from token `from` on) into the shape: its text
// without the closing ";" and blanks, where its ORDER BY and LIMIT begin,
// and the order's terms without their directions.
void readAfterTable(const QList<Token>& toks, int from, dao::SelectShape& shape)
{
    QString rest;
    int depth = 0;
    int orderState = 0;  // 1 after ORDER, 2 inside the order terms, 3 after them
    QList<Token> term;
    auto flushTerm = [&]() {
        while (!term.isEmpty() && term.last().kind == Tok::Space)
            term.removeLast();
        if (!term.isEmpty() && term.last().kind == Tok::Ident
            && (term.last().value == QLatin1String("ASC") || term.last().value == QLatin1String("DESC")))
            term.removeLast();
        QString text;
        for (const Token& tt : term)
            text += tt.text;
        if (!text.trimmed().isEmpty())
            shape.orderTerms << text.trimmed();
        term.clear();
    };
    for (int k = from; k < toks.size(); ++k) {
        const Token& t = toks[k];
        if (t.kind == Tok::LParen)
            ++depth;
        if (t.kind == Tok::RParen)
            --depth;
        const bool top = depth == 0 && t.kind == Tok::Ident;
        if (top && t.value == QLatin1String("ORDER") && orderState == 0) {
            shape.hasOrderBy = true;
            shape.orderAt = int(rest.size());
            orderState = 1;
        } else if (top && t.value == QLatin1String("BY") && orderState == 1) {
            orderState = 2;
        } else if (top && t.value == QLatin1String("LIMIT")) {
            if (shape.limitAt < 0)
                shape.limitAt = int(rest.size());
            if (orderState == 2)
                flushTerm();
            orderState = 3;
        } else if (orderState == 2) {
            if (depth == 0 && t.kind == Tok::Comma)
                flushTerm();
            else if (!(t.kind == Tok::Op && t.text == QLatin1String(";")))
                term.append(t);
        }
        rest += t.text;
    }
    if (orderState == 2)
        flushTerm();
    while (rest.endsWith(QLatin1Char(';')) || (!rest.isEmpty() && rest.back().isSpace()))
        rest.chop(1);
    shape.rest = rest;
}

} // namespace

dao::SelectShape dao::analyzeSelect(const QString& sql)
{
    SelectShape shape;
    QList<Token> toks;
    try {
        toks = tokenize(sql);
    } catch (...) {
        // Text that does not read as SQL has no shape to tell: the statement
        // itself is refused with its cause where it is prepared.
        return shape;
    }
    int selectAt = -1, fromAt = -1;
    QString list;
    QStringList items;
    if (!selectAndFrom(toks, selectAt, fromAt) || !selectList(toks, selectAt, fromAt, list, items))
        return shape;
    const int table = tableAfterFrom(toks, fromAt);
    if (table < 0)
        return shape;
    readAfterTable(toks, table + 1, shape);
    shape.simple = true;
    shape.table = toks[table].kind == Tok::Bracket ? toks[table].value : toks[table].text;
    shape.selectList = list.trimmed();
    shape.items = items;
    return shape;
}

namespace {

// "... LIMIT n" placed before a statement's closing blanks and ";".
QString withLimit(const QString& sql, const QString& limit)
{
    int end = int(sql.size());
    while (end > 0 && (sql[end - 1].isSpace() || sql[end - 1] == QLatin1Char(';')))
        --end;
    return sql.left(end) + QStringLiteral(" LIMIT ") + limit + sql.mid(end);
}

// Jet's TOP n keeps the rows that tie with the n-th in the sort order: on one
// table the rows are those ranked n or better.
QString topWithTies(const QString& sql, const QString& limit)
{
    const dao::SelectShape shape = dao::analyzeSelect(sql);
    if (!shape.simple || !shape.hasOrderBy || shape.limitAt >= 0 || shape.orderAt < 0)
        return withLimit(sql, limit);
    const QString where = shape.rest.left(shape.orderAt);
    const QString order = shape.rest.mid(shape.orderAt).trimmed();
    const QString table = QLatin1Char('[') + shape.table + QLatin1Char(']');
    return QStringLiteral("SELECT %1 FROM %2 WHERE rowid IN (SELECT rowid FROM (SELECT rowid, RANK() OVER (%3) AS "
                          "qv_rank FROM %2%4) WHERE qv_rank <= %5) %3")
        .arg(shape.selectList, table, order, where.trimmed().isEmpty() ? QString() : QLatin1Char(' ') + where.trimmed(),
             limit);
}

} // namespace

QString TranslateJetSql(const QString& jetSql)
{
    const QList<Token> toks = tokenize(jetSql);
    int pos = 0;
    QString limit;
    const QString sql = translateLevel(jetSql, toks, pos, false, nullptr, &limit);
    return limit.isEmpty() ? sql : topWithTies(sql, limit);
}

void dao::RefuseFileReaders(const QString& sql)
{
    const QList<Token> toks = tokenize(sql);
    int prev = -1;  // the last token that is not a blank
    for (int i = 0; i < toks.size(); ++i) {
        const Token& t = toks[i];
        if (t.kind == Tok::Space)
            continue;
        QString name;
        if (t.kind == Tok::Ident || t.kind == Tok::Bracket)
            name = t.value;
        else if (t.kind == Tok::String && prev >= 0
                 && (toks[prev].kind == Tok::Comma
                     || (toks[prev].kind == Tok::Ident
                         && (toks[prev].value == QLatin1String("FROM") || toks[prev].value == QLatin1String("JOIN")))))
            name = t.value;  // SQLite takes a text there as a table name
        prev = i;
        name = name.toLower();
        // The pragma table functions and the page readers report on the
        // file, not on its rows. SQLite asks the authorizer about them only
        // the first time a connection meets them, so they are refused here.
        if (name.startsWith(QLatin1String("pragma_")) || name == QLatin1String("dbstat")
            || name == QLatin1String("sqlite_dbpage") || name == QLatin1String("sqlite_stmt"))
            dao::raise(vberr::QueryRefused, QStringLiteral("The query uses an operation that is not allowed here."));
    }
}

QString CheckReadOnlySelect(sqlite3* db, const QString& jetSql)
{
    const QString sql = TranslateJetSql(jetSql);
    dao::RefuseFileReaders(sql);
    const QList<Token> toks = tokenize(sql);
    int first = 0;
    while (first < toks.size() && (toks[first].kind == Tok::Space || toks[first].kind == Tok::LParen))
        ++first;
    if (first >= toks.size() || toks[first].kind != Tok::Ident || toks[first].value != QLatin1String("SELECT"))
        dao::raise(vberr::QueryRefused, QStringLiteral("Only a SELECT query is allowed here."));

    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    int rc;
    {
        dao::UserQueryScope guard(db, true);
        rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, &tail);
    }
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        if ((rc & 0xFF) == SQLITE_AUTH || sqlite3_extended_errcode(db) == SQLITE_AUTH
            || QString::fromUtf8(sqlite3_errmsg(db)).contains(QLatin1String("not authorized")))
            dao::raise(vberr::QueryRefused, QStringLiteral("The query uses an operation that is not allowed here."));
        dao::raiseSqlite(db, sqlite3_extended_errcode(db));
    }
    const bool readonly = st && sqlite3_stmt_readonly(st) && sqlite3_column_count(st) > 0;
    sqlite3_finalize(st);
    if (tail) {
        for (const char* p = tail; *p; ++p) {
            if (*p != ';' && !QChar::isSpace(uchar(*p)))
                dao::raise(vberr::QueryRefused, QStringLiteral("Only one statement is allowed here."));
        }
    }
    if (!readonly)
        dao::raise(vberr::QueryRefused, QStringLiteral("Only a read-only SELECT query is allowed here."));
    return sql;
}

QString JetQuote(const QString& value)
{
    QString s = value;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString PrefixRangeEnd(const QString& prefix) { return prefix + QChar(0xDBFF) + QChar(0xDFFF); }

QString EscapeJetPattern(const QString& value)
{
    QString out;
    out.reserve(value.size() + 4);
    for (QChar c : value) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('['))
            out += QLatin1Char('[') + QString(c) + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}
