// The SQL functions every connection gets: Jet's Like and the common Jet
// string and number functions.
#include "platform/dao/jet_sql.h"

#include "platform/text/vb.h"
#include "platform/text/vb_error.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sqlite3.h>

namespace {

// SQLite converts the value to UTF-8 first, so a number arrives as its decimal text. The length is
// passed along, so a zero byte does not end the string early.
QString argText(sqlite3_value* v)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, needed because u is destroyed on return.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Functions that treat their arguments differently when Null (mid, instr, nz, iif) test them one
// by one instead of calling this.
bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// Matches the folded pattern p[pi..] against the folded text t[ti..].
bool matchClass(const QString& p, int& pi, QChar ch, bool& ok)
{
    // p[pi] is '['; on return pi is past ']'
    int j = pi + 1;
    // "!" negates only directly after the bracket; further in it is an ordinary member of the
    // class.
    bool negate = false;
    if (j < p.size() && p[j] == QLatin1Char('!')) {
        negate = true;
        ++j;
    }
    const int start = j;
    bool hit = false;
    // A "]" in first place is a member, not the end: "[]a]" matches "]" or "a".
    while (j < p.size() && (p[j] != QLatin1Char(']') || j == start)) {
        QChar lo = p[j];
        // A "-" makes a range only with a character other than "]" behind it, so "[a-]" lists "a"
        // and "-" as two single members.
        if (j + 2 < p.size() && p[j + 1] == QLatin1Char('-') && p[j + 2] != QLatin1Char(']')) {
            QChar hi = p[j + 2];
            if (ch >= lo && ch <= hi)
                hit = true;
            j += 3;
        } else {
            if (ch == lo)
                hit = true;
            ++j;
        }
    }
    if (j >= p.size()) {
        // pi stays where it was, so the caller can still match the bracket itself and go on from
        // there.
        ok = false;  // no closing bracket: '[' is an ordinary character
        return false;
    }
    ok = true;
    pi = j + 1;
    // With negate set the result is turned round: "[!a-c]" against "d" has hit false and negate
    // true, which is a match.
    return hit != negate;
}

// Steps of a match between two looks at whether the run was stopped (a
// pattern with many stars against a long text takes steps in the product of
// their lengths).
constexpr unsigned kLikeStepsBetweenLooks = 1u << 20;

// A match that was stopped (the query was cancelled) ends here as no match;
// *stopped tells the caller.
bool likeFolded(const QString& p, const QString& t, bool* stopped = nullptr)
{
    // Keeps one restart point, the last "*" seen. Earlier stars need no second try, since a later
    // start for them could not help. "a*bc" against "abxbc": "b" fits at 1 but "c" fails at 2, so
    // the star takes one more character at a time until "bc" fits at 3.
    int pi = 0, ti = 0;
    int starP = -1, starT = -1;
    unsigned steps = 0;
    while (ti < t.size()) {
        // Steps are counted only for callers that pass stopped; without it the match runs to its
        // end.
        if (stopped && ++steps % kLikeStepsBetweenLooks == 0 && dao::StopRequested()) {
            *stopped = true;
            return false;
        }
        bool advanced = false;
        if (pi < p.size()) {
            const QChar pc = p[pi];
            if (pc == QLatin1Char('*')) {
                // pi moves past the star and the text stays put, so the star first tries to match
                // nothing.
                starP = ++pi;
                starT = ti;
                continue;
            }
            if (pc == QLatin1Char('?')) {
                ++pi;
                ++ti;
                advanced = true;
            } else if (pc == QLatin1Char('#')) {
                // isDigit takes decimal digits of other scripts too. On ASCII text this agrees
                // with the 0 to 9 test in likeAscii.
                if (t[ti].isDigit()) {
                    ++pi;
                    ++ti;
                    advanced = true;
                }
            } else if (pc == QLatin1Char('[')) {
                // matchClass moves a copy of pi, which is taken over only on a hit; after a miss
                // the pattern position must not have moved.
                int np = pi;
                bool ok = true;
                bool hit = matchClass(p, np, t[ti], ok);
                if (!ok) {
                    if (t[ti] == pc) {
                        ++pi;
                        ++ti;
                        advanced = true;
                    }
                } else if (hit) {
                    pi = np;
                    ++ti;
                    advanced = true;
                }
            } else if (pc == t[ti]) {
                ++pi;
                ++ti;
                advanced = true;
            }
        }
        // A mismatch lets the last star swallow one more character and tries the rest of the
        // pattern again from there. With no star before it, nothing can be given way and the match
        // fails.
        if (!advanced) {
            if (starP < 0)
                return false;
            pi = starP;
            ti = ++starT;
        }
    }
    // The text is used up. Stars left over can stand for nothing, but any other pattern character
    // left means no match.
    while (pi < p.size() && p[pi] == QLatin1Char('*'))
        ++pi;
    return pi == p.size();
}

// Byte-wise matching for an ASCII pattern and text (the usual case). After
// a "*" followed by a plain character the text is passed over up to the next
// place that character stands (either case), as memchr finds it.
bool likeAscii(const unsigned char* p, int pn, const unsigned char* t, int tn, bool* stopped)
{
    auto low = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    int pi = 0, ti = 0, starP = -1, starT = -1;
    unsigned steps = 0;
    // Where the character after the last "*" stands next, in each case, at
    // or after the place last asked for (-1: not looked for yet).
    int nextLow = -1, nextUp = -1, lookedFor = -1;
    // A character that is not found gives tn, which lies behind each real place, so std::min in
    // next picks the other case if that one was found.
    auto find = [&](unsigned char c, int from) {
        const void* at = std::memchr(t + from, c, size_t(tn - from));
        return at ? int(static_cast<const unsigned char*>(at) - t) : tn;
    };
    // From `from` on, the first place the pattern after the last "*" may begin.
    auto next = [&](int from) {
        if (starP >= pn || from >= tn)
            return from;
        const unsigned char c = p[starP];
        // A wildcard after the star can match more than one given character, so there is nothing
        // to search for and no text may be passed over.
        if (c == '*' || c == '?' || c == '#' || c == '[')
            return from;
        // The remembered places belong to the character after one particular star; a new star
        // makes them worthless.
        if (lookedFor != starP) {
            lookedFor = starP;
            nextLow = nextUp = -1;
        }
        const unsigned char lc = low(c), uc = (lc >= 'a' && lc <= 'z') ? lc - 32 : lc;
        // Within one star, from only grows, so a remembered place at or after it is still the next
        // one. This keeps the memchr calls from scanning the same stretch of text again at each
        // restart.
        if (nextLow < from)
            nextLow = find(lc, from);
        if (uc == lc)
            return nextLow;
        if (nextUp < from)
            nextUp = find(uc, from);
        return std::min(nextLow, nextUp);
    };
    while (ti < tn) {
        if (++steps % kLikeStepsBetweenLooks == 0 && dao::StopRequested()) {
            *stopped = true;
            return false;
        }
        bool advanced = false;
        if (pi < pn) {
            const unsigned char pc = p[pi];
            if (pc == '*') {
                starP = ++pi;
                if (pi == pn)
                    return true;  // the rest of the text, whatever it holds
                // The skip may reach tn. The loop then ends with pattern characters left over, and
                // the check after it gives no match.
                starT = ti = next(ti);
                continue;
            }
            if (pc == '?') {
                ++pi;
                ++ti;
                advanced = true;
            } else if (pc == '#') {
                if (t[ti] >= '0' && t[ti] <= '9') {
                    ++pi;
                    ++ti;
                    advanced = true;
                }
            } else if (pc == '[') {
                int j = pi + 1;
                bool negate = false;
                if (j < pn && p[j] == '!') {
                    negate = true;
                    ++j;
                }
                const int start = j;
                bool hit = false;
                const unsigned char ch = low(t[ti]);
                // Follows the same bracket rules as matchClass, but lowers each member and both
                // ends of a range here, because the pattern bytes come in unfolded. Keep the two
                // in step, or a pattern would match differently depending on whether the text is
                // ASCII.
                while (j < pn && (p[j] != ']' || j == start)) {
                    if (j + 2 < pn && p[j + 1] == '-' && p[j + 2] != ']') {
                        if (ch >= low(p[j]) && ch <= low(p[j + 2]))
                            hit = true;
                        j += 3;
                    } else {
                        if (ch == low(p[j]))
                            hit = true;
                        ++j;
                    }
                }
                // No closing bracket was found, so "[" is compared as a plain character and only
                // pi + 1 is consumed.
                if (j >= pn) {
                    if (t[ti] == '[') {
                        ++pi;
                        ++ti;
                        advanced = true;
                    }
                } else if (hit != negate) {
                    pi = j + 1;
                    ++ti;
                    advanced = true;
                }
            } else if (low(pc) == low(t[ti])) {
                ++pi;
                ++ti;
                advanced = true;
            }
        }
        if (!advanced) {
            if (starP < 0)
                return false;
            pi = starP;
            // The star swallows at least one more character, then next jumps on to where the rest
            // of the pattern could begin. Both variables must move, or the following restart would
            // go back over skipped text.
            ti = starT = next(starT + 1);
        }
    }
    while (pi < pn && p[pi] == '*')
        ++pi;
    return pi == pn;
}

// Whether every byte is ASCII (eight bytes at a time).
bool isAscii(const unsigned char* s, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // memcpy reads the eight bytes without asking for alignment. The mask picks the top bit of
        // each byte, which is set in every byte of a non-ASCII UTF-8 character.
        quint64 word;
        std::memcpy(&word, s + i, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    // The up to seven bytes that did not fill a word.
    for (; i < n; ++i)
        if (s[i] >= 0x80)
            return false;
    return true;
}

// Whether an ASCII text holds a piece (given in lower case), case ignored:
// each place the piece's first character stands (in either case, as memchr
// finds it) is compared with the rest of the piece.
bool containsAscii(const unsigned char* t, int tn, const QByteArray& lowered, bool* stopped)
{
    const int n = int(lowered.size());
    // The pattern "**" leaves an empty piece, which any text holds, the empty text included.
    // Returning here also keeps piece[0] below from being read without a character.
    if (n == 0)
        return true;
    auto low = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    const auto* piece = reinterpret_cast<const unsigned char*>(lowered.constData());
    const unsigned char lc = piece[0];
    const unsigned char uc = (lc >= 'a' && lc <= 'z') ? lc - 32 : lc;
    // Negative when the piece is longer than the text; find then gives tn, which is greater than
    // last, and the loop ends at once with no match.
    const int last = tn - n;  // the last place the piece may begin
    auto find = [&](unsigned char c, int from) {
        const void* at = from <= last ? std::memchr(t + from, c, size_t(last + 1 - from)) : nullptr;
        return at ? int(static_cast<const unsigned char*>(at) - t) : tn;
    };
    int nextLow = find(lc, 0);
    // A character without a second case needs one search; parking the other at tn keeps it from
    // ever being the smaller.
    int nextUp = uc == lc ? tn : find(uc, 0);
    unsigned steps = 0;
    while (true) {
        const int i = std::min(nextLow, nextUp);
        if (i > last)
            return false;
        // The first character is known to match in one case or the other, so the comparison starts
        // with the second.
        int k = 1;
        while (k < n && low(t[i + k]) == piece[k])
            ++k;
        if (k == n)
            return true;
        // Counts the characters compared, not the places tried, so long near-matches bring the
        // next look at the stop request sooner.
        steps += unsigned(k);
        if (steps >= kLikeStepsBetweenLooks) {
            steps = 0;
            if (dao::StopRequested()) {
                *stopped = true;
                return false;
            }
        }
        // Only the search whose place was just tried moves on; the other still points to a place
        // further ahead.
        if (i == nextLow)
            nextLow = find(lc, i + 1);
        if (i == nextUp)
            nextUp = find(uc, i + 1);
    }
}

// A pattern made ready once and reused for many rows: the raw bytes serve the ASCII matchers, the
// folded string serves likeFolded.
struct LikePattern {
    QByteArray bytes;
    bool ascii = false;
    QString folded;
    // "*piece*" with no other wildcard in the piece: the piece in lower case.
    bool contains = false;
    QByteArray piece;

    LikePattern(const unsigned char* pb, int pn)
        : bytes(reinterpret_cast<const char*>(pb), pn), ascii(isAscii(pb, pn)), folded(QString::fromUtf8(bytes).toCaseFolded())
    {
        // At least two bytes are needed so that the opening and closing star are not the same one.
        // "*Rat*" gives the piece "rat" and takes the plain search; "*a*b*" still has a star
        // inside and goes to likeAscii.
        if (ascii && pn >= 2 && pb[0] == '*' && pb[pn - 1] == '*') {
            piece = bytes.mid(1, pn - 2).toLower();
            contains = !piece.contains('*') && !piece.contains('?') && !piece.contains('#') && !piece.contains('[');
        }
    }
};

// The pattern is argument 0 and the text argument 1, the order in which SQLite's LIKE operator
// calls like().
void likeFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // SQLite can keep this data between rows while the pattern argument is a constant, so the
    // pattern is then prepared once and not for each row.
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<LikePattern> local;
    if (!pattern) {
        const auto* pb = sqlite3_value_text(argv[0]);
        const int pn = sqlite3_value_bytes(argv[0]);
        sqlite3_set_auxdata(ctx, 0, new LikePattern(pb, pn), [](void* p) { delete static_cast<LikePattern*>(p); });
        // SQLite may drop the data already while it is being set, and then deletes the object. The
        // pointer is therefore read back, and a local copy serves this one call if it is gone.
        pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            local = std::make_unique<LikePattern>(pb, pn);
            pattern = local.get();
        }
    }
    const auto* tb = sqlite3_value_text(argv[1]);
    const int tn = sqlite3_value_bytes(argv[1]);
    bool match;
    bool stopped = false;
    // Both sides must be ASCII. Against other text a byte-wise "?" would match one byte of a
    // character that takes several, so such pairs go through the folded strings.
    const bool ascii = pattern->ascii && isAscii(tb, tn);
    if (ascii && pattern->contains)
        match = containsAscii(tb, tn, pattern->piece, &stopped);
    else if (ascii)
        match = likeAscii(reinterpret_cast<const unsigned char*>(pattern->bytes.constData()), int(pattern->bytes.size()), tb, tn,
                          &stopped);
    else
        match = likeFolded(pattern->folded, QString::fromUtf8(reinterpret_cast<const char*>(tb), tn).toCaseFolded(),
                           &stopped);
    // A stopped match returned false without having decided anything. Reporting an interrupt ends
    // the query, where a 0 would count the row as not matching.
    if (stopped) {
        sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
        return;
    }
    sqlite3_result_int(ctx, match ? 1 : 0);
}

// Returns from the function it stands in and relies on the names ctx, argc and argv there. It has
// to come before any use of the arguments.
#define NULL_IN_NULL_OUT                  \
    if (anyNull(argc, argv)) {            \
        sqlite3_result_null(ctx);         \
        return;                           \
    }

void ucaseFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    resultText(ctx, argText(argv[0]).toUpper());
}

void lcaseFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    resultText(ctx, argText(argv[0]).toLower());
}

void leftFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    const qint64 n = sqlite3_value_int64(argv[1]);
    // QString::left takes a negative count as the whole string, so without this test Left("abc",
    // -1) would return "abc".
    if (n < 0) {
        sqlite3_result_error(ctx, "Invalid procedure call or argument", -1);
        return;
    }
    resultText(ctx, argText(argv[0]).left(n));
}

void rightFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    const qint64 n = sqlite3_value_int64(argv[1]);
    // The same guard as in leftFunc, for the same behaviour of QString::right.
    if (n < 0) {
        sqlite3_result_error(ctx, "Invalid procedure call or argument", -1);
        return;
    }
    resultText(ctx, argText(argv[0]).right(n));
}

void midFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = argText(argv[0]);
    const qint64 start = sqlite3_value_int64(argv[1]);
    if (start < 1) {
        sqlite3_result_error(ctx, "Invalid procedure call or argument", -1);
        return;
    }
    // A length that is left out or Null becomes -1, which QString::mid reads as everything to the
    // end. Positions count from 1: Mid("abcd", 2, 2) takes two characters from index 1, "bc".
    qint64 len = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL ? sqlite3_value_int64(argv[2]) : -1;
    resultText(ctx, s.mid(start - 1, len < 0 ? -1 : len));
}

// Counts UTF-16 units, not bytes. A number is measured by its text, so 120 has length 3.
void lenFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    sqlite3_result_int64(ctx, argText(argv[0]).size());
}

// Removes the space character alone; tabs and line breaks stay. The a < b tests make a text of
// nothing but spaces end as an empty one.
QString trimSpaces(const QString& s, bool left, bool right)
{
    int a = 0, b = int(s.size());
    if (left)
        while (a < b && s[a] == QLatin1Char(' '))
            ++a;
    if (right)
        while (b > a && s[b - 1] == QLatin1Char(' '))
            --b;
    return s.mid(a, b - a);
}

void trimFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    resultText(ctx, trimSpaces(argText(argv[0]), true, true));
}

void ltrimFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    resultText(ctx, trimSpaces(argText(argv[0]), true, false));
}

void rtrimFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    resultText(ctx, trimSpaces(argText(argv[0]), false, true));
}

// Steps of a text search between two looks at whether the run was stopped.
constexpr quint64 kSearchStepsBetweenLooks = 1u << 22;

// The first place of needle (m > 0 characters) in hay at or after from; -1
// when there is none, or when the run was stopped (*stopped). A search takes
// steps in the product of both lengths at worst (a long needle that nearly
// matches everywhere), so it looks now and then whether to stop; *steps
// carries the count over several searches of one call.
template <typename Char>
qsizetype stoppableFind(const Char* hay, qsizetype n, const Char* needle, qsizetype m, qsizetype from, bool* stopped,
                        quint64* steps)
{
    // Written as a subtraction so that it also covers a from beyond the end, where n - from is
    // negative.
    if (from < 0 || m > n - from)
        return -1;
    const Char* const last = hay + n - m + 1;  // one past the last place a match may start
    for (const Char* p = hay + from; p < last; ++p) {
        // Jumps to the next place where the first character fits; the loop's ++p then goes on
        // behind a failed candidate.
        p = std::find(p, last, needle[0]);
        if (p == last)
            break;
        *steps += quint64(m);
        // The count is charged m steps per candidate, the most its comparison can take, and starts
        // again after each look.
        if (*steps >= kSearchStepsBetweenLooks) {
            *steps = 0;
            if (dao::StopRequested()) {
                *stopped = true;
                return -1;
            }
        }
        // For a needle of one character both ranges are empty and the match is complete already.
        if (std::equal(needle + 1, needle + m, p + 1))
            return p - hay;
    }
    return -1;
}

// SQLite's replace(X, Y, Z), whose one call could run for hours (a long Y
// that nearly matches everywhere in a long X): the same result, but a run
// that is stopped ends it.
void replaceFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto* x = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // Returning without setting a result leaves SQLite's default, Null; the same holds for a Null
    // Y or Z below.
    if (!x)
        return;
    const qsizetype nx = sqlite3_value_bytes(argv[0]);
    const auto* y = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    if (!y)
        return;
    // An empty Y would leave stoppableFind without a first character. X goes back as it came, its
    // type included.
    if (y[0] == 0) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const qsizetype ny = sqlite3_value_bytes(argv[1]);
    const auto* z = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
    if (!z)
        return;
    const qsizetype nz = sqlite3_value_bytes(argv[2]);
    // Passing -1 reads the connection's length limit without changing it.
    const qsizetype limit = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
    QByteArray out;
    qsizetype from = 0;
    quint64 steps = 0;
    bool stopped = false;
    for (;;) {
        const qsizetype at = stoppableFind(x, nx, y, ny, from, &stopped, &steps);
        if (stopped) {
            sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
            return;
        }
        const qsizetype kept = (at < 0 ? nx : at) - from;
        // Tested before anything is appended, so the buffer does not grow past the limit. When
        // there is no further match, the rest of X is all that is added.
        if (out.size() + kept + (at < 0 ? 0 : nz) > limit) {
            sqlite3_result_error_toobig(ctx);
            return;
        }
        out.append(x + from, kept);
        if (at < 0)
            break;
        out.append(z, nz);
        // The search goes on in X behind the replaced piece, so inserted text is not searched
        // again. With "aXbX", "X" and "--": "a--" first, from = 2, then "a--b--", from = 4, and
        // nothing is left.
        from = at + ny;
    }
    sqlite3_result_text64(ctx, out.constData(), sqlite3_uint64(out.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void instrFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    qint64 start = 1;
    // Index of the searched text. The form with three arguments has the start position in front,
    // which moves the text to 1 and the sought piece to 2.
    int a = 0;
    if (argc == 3) {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        start = sqlite3_value_int64(argv[0]);
        a = 1;
        if (start < 1) {
            sqlite3_result_error(ctx, "Invalid procedure call or argument", -1);
            return;
        }
    }
    if (sqlite3_value_type(argv[a]) == SQLITE_NULL || sqlite3_value_type(argv[a + 1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = argText(argv[a]);
    const QString f = argText(argv[a + 1]);
    // Comes before the test for an empty piece, so an empty text gives 0 whatever is sought, while
    // an empty piece in "abc" is found at the start position.
    if (start > s.size()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (f.isEmpty()) {
        sqlite3_result_int64(ctx, start);
        return;
    }
    const QString hay = s.toCaseFolded();
    const QString needle = f.toCaseFolded();
    // A place in the folded text is the same place in the original only while the lengths agree.
    if (hay.size() != s.size() || needle.size() != f.size()) {
        // Folding changed a length (no such text in card files): Qt's own search.
        sqlite3_result_int64(ctx, s.indexOf(f, start - 1, Qt::CaseInsensitive) + 1);
        return;
    }
    bool stopped = false;
    quint64 steps = 0;
    const qsizetype at = stoppableFind(hay.utf16(), hay.size(), needle.utf16(), needle.size(), start - 1, &stopped, &steps);
    if (stopped) {
        sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
        return;
    }
    // Adding 1 turns the index into a position from 1 and the -1 of a failed search into 0.
    // InStr(3, "banana", "AN") searches from index 2, finds index 3 and returns 4.
    sqlite3_result_int64(ctx, at + 1);
}

void valFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_double(ctx, 0);  // Val of Null is refused by Jet; read it as 0 here
        return;
    }
    const double v = vb::Val(argText(argv[0]));
    // A whole value becomes an integer, so "12" reads as 12 and not 12.0. The bound lies just
    // under 2^53, up to which a double holds whole numbers exactly.
    if (v == std::floor(v) && std::fabs(v) < 9e15)
        sqlite3_result_int64(ctx, qint64(v));
    else
        sqlite3_result_double(ctx, v);
}

QString numberText(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return QString::number(sqlite3_value_int64(v));
    if (sqlite3_value_type(v) == SQLITE_FLOAT) {
        // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 reads "0.3". A
        // whole value has no decimals, so 2.0 gives "2".
        QString s = QString::number(sqlite3_value_double(v), 'g', 15);
        return s;
    }
    return argText(v);
}

void strFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    const int t = sqlite3_value_type(argv[0]);
    QString s = numberText(argv[0]);
    // The space takes the place of the sign: 5 gives " 5" and -5 gives "-5". Text arguments pass
    // through without one.
    if ((t == SQLITE_INTEGER || t == SQLITE_FLOAT) && !s.startsWith(QLatin1Char('-')))
        s.prepend(QLatin1Char(' '));
    resultText(ctx, s);
}

void cstrFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    resultText(ctx, numberText(argv[0]));
}

// On false the error is already set as the result, so callers just return. They deal with Null
// beforehand; here it would read as empty text and give a type mismatch.
bool numericArg(sqlite3_context* ctx, sqlite3_value* v, double& out)
{
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        out = sqlite3_value_double(v);
        return true;
    }
    bool ok = false;
    out = argText(v).trimmed().toDouble(&ok);
    if (!ok)
        sqlite3_result_error(ctx, "Type mismatch", -1);
    return ok;
}

// The argument rounded half to even; false (with "Overflow" or "Type
// mismatch" as the result) when it is no number or lies outside lo..hi.
bool roundedInRange(sqlite3_context* ctx, sqlite3_value* arg, double lo, double hi, double& r)
{
    double d;
    if (!numericArg(ctx, arg, d))
        return false;
    // Rounding comes before the range test: for CInt 32767.4 becomes 32767 and passes, while
    // 32767.5 goes to the even 32768 and overflows.
    r = vb::RoundHalfEven(d);
    if (r < lo || r > hi) {
        sqlite3_result_error(ctx, "Overflow", -1);
        return false;
    }
    return true;
}

void cintFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    double r;
    // The limits of a 16-bit integer; clngFunc uses those of a 32-bit one.
    if (roundedInRange(ctx, argv[0], -32768.0, 32767.0, r))
        sqlite3_result_int(ctx, int(r));
}

void clngFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    double r;
    if (roundedInRange(ctx, argv[0], -2147483648.0, 2147483647.0, r))
        sqlite3_result_int64(ctx, qint64(r));
}

void intFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        // Integers skip the way through double, which would lose digits beyond 2^53.
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    }
    double d;
    if (!numericArg(ctx, argv[0], d))
        return;
    // floor goes down, not towards zero: Int(-2.5) is -3.
    sqlite3_result_int64(ctx, qint64(std::floor(d)));
}

void absFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        sqlite3_result_int64(ctx, std::llabs(sqlite3_value_int64(argv[0])));
        return;
    }
    double d;
    if (!numericArg(ctx, argv[0], d))
        return;
    // Numeric text ends here too and comes back as floating point, so "-3" gives 3.0.
    sqlite3_result_double(ctx, std::fabs(d));
}

void iifFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // A Null condition counts as false. SQLite has evaluated both branches before the call, so an
    // error in the one not chosen still fails the query.
    const bool cond = sqlite3_value_type(argv[0]) != SQLITE_NULL && sqlite3_value_double(argv[0]) != 0.0;
    sqlite3_result_value(ctx, cond ? argv[1] : argv[2]);
}

void nzFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // The value is handed on with its own type; only Null is replaced, by the second argument or,
    // without one, by empty text.
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        sqlite3_result_value(ctx, argv[0]);
    else if (argc > 1)
        sqlite3_result_value(ctx, argv[1]);
    else
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

void isnullFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Jet's True is -1, so the result can be compared with it directly.
    sqlite3_result_int(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? -1 : 0);
}

// Jet's +: two texts are joined, anything else is added as numbers (a text
// that is no number is a type mismatch); Null in, Null out.
void addFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    const int a = sqlite3_value_type(argv[0]);
    const int b = sqlite3_value_type(argv[1]);
    // Two texts are joined even when both look like numbers: "1" and "2" give "12".
    if (a == SQLITE_TEXT && b == SQLITE_TEXT) {
        resultText(ctx, argText(argv[0]) + argText(argv[1]));
        return;
    }
    if (a == SQLITE_INTEGER && b == SQLITE_INTEGER) {
        qint64 sum = 0;
        // Integers are added exactly; a sum that does not fit 64 bits falls through to the
        // floating-point addition below.
        if (!__builtin_add_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &sum)) {
            sqlite3_result_int64(ctx, sum);
            return;
        }
    }
    double x, y;
    if (!numericArg(ctx, argv[0], x) || !numericArg(ctx, argv[1], y))
        return;
    const double sum = x + y;
    // A whole sum becomes an integer unless an argument was floating point: "2" + 3 gives 5, but
    // 1.5 + 0.5 stays 2.0.
    if (sum == std::floor(sum) && std::fabs(sum) < 9e15 && a != SQLITE_FLOAT && b != SQLITE_FLOAT)
        sqlite3_result_int64(ctx, qint64(sum));
    else
        sqlite3_result_double(ctx, sum);
}

// A date value as stored ("yyyy-MM-dd[ HH:mm:ss]") or as a day number
// counted from 30 December 1899.
QDate dateArg(sqlite3_context* ctx, sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    // floor drops the time of day, which is the fraction of the day number: 2.75 becomes 2, which
    // is 1 January 1900.
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
        return QDate(1899, 12, 30).addDays(qint64(std::floor(sqlite3_value_double(v))));
    const QString s = argText(v).trimmed();
    // A format has to fit the whole text, so a date with a time is not taken by a format without
    // one. The stored forms are tried first.
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "M/d/yyyy H:mm:ss", "M/d/yyyy"}) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt.date();
    }
    sqlite3_result_error(ctx, "Type mismatch", -1);
    // The invalid date tells the caller that the error is already set and that it must leave the
    // result alone.
    return {};
}

void yearFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    const QDate d = dateArg(ctx, argv[0]);
    if (d.isValid())
        sqlite3_result_int(ctx, d.year());
}

void monthFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    const QDate d = dateArg(ctx, argv[0]);
    if (d.isValid())
        sqlite3_result_int(ctx, d.month());
}

void dayFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    const QDate d = dateArg(ctx, argv[0]);
    if (d.isValid())
        sqlite3_result_int(ctx, d.day());
}

// Date() and Now(): today, and today with the time, in the stored form.
void dateFunc(sqlite3_context* ctx, int argc, sqlite3_value**)
{
    // The function is registered for any number of arguments so that a wrong count gets here and
    // gives this message instead of SQLite's own.
    if (argc != 0) {
        sqlite3_result_error(ctx, "Wrong number of arguments used with function in query expression 'Date'", -1);
        return;
    }
    // The midnight part gives Date and Now the same shape, so their texts compare in order of
    // time.
    resultText(ctx, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
}

void nowFunc(sqlite3_context* ctx, int argc, sqlite3_value**)
{
    if (argc != 0) {
        sqlite3_result_error(ctx, "Wrong number of arguments used with function in query expression 'Now'", -1);
        return;
    }
    resultText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void chrFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    NULL_IN_NULL_OUT
    double code;
    if (!numericArg(ctx, argv[0], code))
        return;
    // Rounded before the range test, so 65.4 gives character 65 and 255.4 is still accepted.
    const qint64 c = qint64(vb::RoundHalfEven(code));
    if (c < 0 || c > 255) {
        sqlite3_result_error(ctx, "Invalid procedure call or argument", -1);
        return;
    }
    // Codes 128 to 159 are the Windows-1252 characters, the rest Latin-1.
    static const char16_t cp1252[32] = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F,
                                        0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
    // Code 146 takes entry 18, 0x2019. Codes outside this block are their own Unicode number.
    const QChar ch = (c >= 128 && c < 160) ? QChar(cp1252[c - 128]) : QChar(char16_t(c));
    resultText(ctx, QString(ch));
}

void cdblFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // Unlike most functions here, Null is an error and not passed through.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_error(ctx, "Invalid use of Null", -1);
        return;
    }
    double d;
    if (numericArg(ctx, argv[0], d))
        sqlite3_result_double(ctx, d);
}

} // namespace

// The same matching for callers outside SQL. It passes no stop flag, so a stop request does not
// cut it short.
bool JetLike(const QString& pattern, const QString& text)
{
    return likeFolded(pattern.toCaseFolded(), text.toCaseFolded());
}

// SQLite keeps functions per connection, so each newly opened handle needs this call before it
// runs a query that uses them.
void RegisterJetFunctions(sqlite3* db)
{
    struct F {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    // A name listed with two argument counts is two registrations, and SQLite picks by count.
    // Names SQLite already has, such as like, replace, instr and abs, are overridden on this
    // connection, the LIKE operator with them.
    static const F functions[] = {
        {"like", 2, likeFunc},       {"ucase", 1, ucaseFunc},   {"lcase", 1, lcaseFunc},
        {"jet_left", 2, leftFunc},   {"jet_right", 2, rightFunc}, {"mid", 2, midFunc},
        {"mid", 3, midFunc},         {"len", 1, lenFunc},       {"trim", 1, trimFunc},
        {"ltrim", 1, ltrimFunc},     {"rtrim", 1, rtrimFunc},   {"instr", 2, instrFunc},
        {"replace", 3, replaceFunc},
        {"instr", 3, instrFunc},     {"val", 1, valFunc},       {"str", 1, strFunc},
        {"cstr", 1, cstrFunc},       {"cint", 1, cintFunc},     {"clng", 1, clngFunc},
        {"int", 1, intFunc},         {"abs", 1, absFunc},       {"iif", 3, iifFunc},
        {"nz", 1, nzFunc},           {"nz", 2, nzFunc},         {"jet_isnull", 1, isnullFunc},
        {"jet_add", 2, addFunc},     {"jet_year", 1, yearFunc}, {"jet_month", 1, monthFunc},
        {"jet_day", 1, dayFunc},     {"jet_chr", 1, chrFunc},   {"jet_cdbl", 1, cdblFunc},
    };
    // SQLITE_DETERMINISTIC promises the same result for the same arguments, which lets SQLite work
    // out a call with constant arguments once per statement. A function that depends on anything
    // else does not belong in this table.
    for (const F& f : functions)
        sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f.fn, nullptr,
                                   nullptr, nullptr);
    // The clock changes between calls: these are not deterministic.
    sqlite3_create_function_v2(db, "jet_date", -1, SQLITE_UTF8, nullptr, dateFunc, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_now", -1, SQLITE_UTF8, nullptr, nowFunc, nullptr, nullptr, nullptr);
}
