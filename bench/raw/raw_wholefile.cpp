/*
 * Runs whole-file jobs on card databases: totals over the cards, a text export, the import that
 * reads such a text back, a page copy and a plain scan. Export and import share kMasterText, whose
 * order is that of the fields in the text, the columns selected and the values inserted. On the
 * way out, rows pass from a statement through appendValue into Output, which writes in large
 * pieces. On the way in, TextRecords hands out views of its buffer, which are bound without a copy
 * and must be stepped before the next record is read, since that read may move the bytes. Import
 * and copy delete their target first.
 */
#include "raw_wholefile.h"

#include "raw_sqlite.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace raw {

namespace {

// This list and the next are matched against the whole name, ignoring case.
const char* const kManaSources[] = {"Dark Ritual",   "Wild Growth",  "Birds of Paradise", "Fyndhorn Elves",
                                    "Llanowar Elves", "Elves of Deep Shadow", "Fellwar Stone", "Black Lotus",
                                    "Sol Grail",     "Sol Ring",     "Mana Vault",        "Quirion Elves"};
const char* const kNonManaLands[] = {"Glacial Chasm",      "Halls of Mist",       "Ice Floe",
                                     "Oasis",              "Safe Haven",          "City of Shadows",
                                     "Adventurers' Guildhouse", "Bazaar of Baghdad", "Cathedral of Serra",
                                     "Diamond Valley",     "Island of Wak-Wak",   "Maze of Ith",
                                     "Mountain Stronghold", "Seafarer's Quay",    "Sorrow's Path",
                                     "The Tabernacle at Pendrell Vale", "Unholy Citadel"};

template <size_t N>
bool named(std::string_view name, const char* const (&list)[N])
{
    for (const char* n : list)
        if (equalsIgnoringCase(name, n))
            return true;
    return false;
}

// A stored 16-bit number as the report reads it: rounded half to even.
std::int64_t count(const Stmt& st, int col)
{
    switch (sqlite3_column_type(st.get(), col)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
        return st.integer(col);
    default:
        // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. Stored text arrives here
        // too, and counts as 0 when it starts with no number.
        return std::int64_t(std::nearbyint(st.number(col)));
    }
}

} // namespace

InventoryTotals InventoryStats(const std::string& path, const std::vector<std::string>& editionCodes)
{
    std::unordered_map<std::string, int> editionOf;
    // Codes are trimmed and upper-cased just as the rows' editions are below. Of two equal codes
    // the first gets the copies, because emplace does not overwrite; the other's total stays 0.
    for (size_t i = 0; i < editionCodes.size(); ++i)
        editionOf.emplace(upper(trimSpace(editionCodes[i])), int(i));
    InventoryTotals t;
    t.editions.assign(editionCodes.size(), 0);
    Db db(path);
    Stmt st(db, "SELECT Qty, Buy, Sell, Used, Value, Edition, Color, Type, Rarity, PrintFormat, Name FROM Cards");
    std::string key;
    while (st.step()) {
        const std::int64_t k = count(st, 0);
        t.copies += k;
        ++t.records;
        key = upper(trimSpace(st.text(5)));
        // Copies of an edition not in the list still count in copies, but in no edition's total.
        if (const auto e = editionOf.find(key); e != editionOf.end())
            t.editions[size_t(e->second)] += k;
        const bool hasWorth = !st.isNull(4);
        // Worth is kept in whole ten-thousandths, so the sums stay exact: 0.25 becomes 2500, and
        // three copies add 7500. NULL is worth 0.
        const std::int64_t worth = hasWorth ? std::llround(st.number(4) * 10000.0) : 0;
        t.worth += worth * k;
        const std::int64_t b = count(st, 1), s = count(st, 2);
        t.buy += b;
        t.sell += s;
        t.buyWorth += worth * b;
        t.sellWorth += worth * s;
        t.used += count(st, 3);

        const std::string_view color = st.text(6);
        // The codes are compared whole, so a card with another colour text is in none of these
        // totals.
        if (equalsIgnoringCase(color, "R"))
            t.red += k;
        else if (equalsIgnoringCase(color, "W"))
            t.white += k;
        else if (equalsIgnoringCase(color, "B"))
            t.black += k;
        else if (equalsIgnoringCase(color, "U"))
            t.blue += k;
        else if (equalsIgnoringCase(color, "G"))
            t.green += k;
        else if (equalsIgnoringCase(color, "GLD"))
            t.gold += k;
        else if (equalsIgnoringCase(color, "LND"))
            t.lands += k;
        else if (equalsIgnoringCase(color, "ART"))
            t.artifacts += k;

        const std::string_view type = st.text(7);
        // Lands are neither creatures nor spells. What is no land and matches no creature form,
        // even an empty type, counts as a spell.
        if (!equalsIgnoringCase(type, "LEGD LAND") && !equalsIgnoringCase(type, "LAND")) {
            const bool creature = startsWithIgnoringCase(type, "ARTIFACT CREATURE") || startsWithIgnoringCase(type, "CREATURE")
                                  || startsWithIgnoringCase(type, "SUMMON") || startsWithIgnoringCase(type, "SMN")
                                  || equalsIgnoringCase(type, "ARTF CRT");
            (creature ? t.creatures : t.spells) += k;
        }
        const std::string_view rarity = st.text(8);
        // An empty or unknown rarity falls through to the uncommons, so the three sums together
        // equal copies.
        if (startsWithIgnoringCase(rarity, "R") || equalsIgnoringCase(rarity, "U1"))
            t.rares += k;
        else if (startsWithIgnoringCase(rarity, "C"))
            t.commons += k;
        else
            t.uncommons += k;
        const std::string_view finish = st.text(9);
        // Unlike rarity, a finish that starts with neither letter is counted nowhere.
        if (startsWithIgnoringCase(finish, "F"))
            t.foils += k;
        else if (startsWithIgnoringCase(finish, "N"))
            t.nonFoils += k;

        const std::string_view name = st.text(10);
        if (named(name, kManaSources))
            t.manaSources += k;
        if (named(name, kNonManaLands))
            t.nonManaLands += k;
        if (endsWithIgnoringCase(name, " Diamond"))
            t.manaSources += k;
        if (startsWithIgnoringCase(name, "Mox "))
            t.manaSources += k;
    }
    return t;
}

// --- Text export -------------------------------------------------------------

namespace {

struct TextField {
    const char* column;
    bool quoted;
};

// The flag marks columns that the export puts in quotes even when their value is empty or plain.
// P/T needs its brackets, as SQL would read the slash as a division.
const TextField kMasterText[] = {
    {"Name", true},    {"Color", false},  {"Rarity", false},  {"Edition", false}, {"[P/T]", false}, {"Value", false},
    {"Type", true},    {"Cost", false},   {"Artist", true},   {"Flavor", true},   {"Text", true},   {"Tourney", true},
    {"Misc", true},    {"Picture", true}, {"Mana", true},     {"Seq", true},      {"PrintFormat", true},
};
constexpr int kMasterFields = int(std::size(kMasterText));

// A file written through a buffer of its own.
class Output {
public:
    explicit Output(const std::string& path) : f_(std::fopen(path.c_str(), "wb"))
    {
        if (!f_)
            throw std::runtime_error("cannot write " + path);
        // The room past the flush mark lets a row begun just below it end without the buffer
        // growing, as long as the row is under 4096 bytes.
        buffer_.reserve(kFlushAt + 4096);
    }
    ~Output() { close(); }
    std::string& buffer() { return buffer_; }
    void flushIfFull()
    {
        if (buffer_.size() >= kFlushAt)
            flush();
    }
    void close()
    {
        // After a completed close a second call does nothing, so the destructor can follow an
        // explicit close.
        if (!f_)
            return;
        flush();
        const bool ok = std::fclose(f_) == 0;
        f_ = nullptr;
        if (!ok)
            throw std::runtime_error("write failed");
    }

private:
    void flush()
    {
        if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), f_) != buffer_.size())
            throw std::runtime_error("write failed");
        buffer_.clear();
    }
    static constexpr size_t kFlushAt = 1 << 20;
    std::FILE* f_;
    std::string buffer_;
};

bool needsQuotes(std::string_view v)
{
    if (v.empty())
        return false;
    // The import strips blanks around an unquoted value, so blanks at the ends survive only inside
    // quotes.
    if (v.front() == ' ' || v.back() == ' ')
        return true;
    return v.find_first_of(",\"\r\n") != std::string_view::npos;
}

void appendValue(std::string& line, const Stmt& st, int col, bool quoted)
{
    char number[64];
    std::string_view v;
    switch (sqlite3_column_type(st.get(), col)) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        v = std::string_view(number, size_t(std::snprintf(number, sizeof number, "%lld", static_cast<long long>(st.integer(col)))));
        break;
    case SQLITE_FLOAT: {
        // Four decimals are printed, then trailing zeros and a bare point go: 0.2500 becomes 0.25
        // and 3.0000 becomes 3. A tiny negative number would end as "-0" and is written as "0".
        size_t n = size_t(std::snprintf(number, sizeof number, "%.4f", st.number(col)));
        while (n > 0 && number[n - 1] == '0')
            --n;
        if (n > 0 && number[n - 1] == '.')
            --n;
        v = std::string_view(number, n);
        if (v == "-0")
            v = "0";
        break;
    }
    default:
        v = st.text(col);
    }
    if (!quoted && !needsQuotes(v)) {
        line += v;
        return;
    }
    line += '"';
    // A quote inside the value is doubled; TextRecords::parse turns the pair back into one.
    for (char c : v) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

} // namespace

std::int64_t ExportMasterText(const std::string& path, const std::string& target)
{
    Db db(path);
    std::string sql = "SELECT ";
    for (int i = 0; i < kMasterFields; ++i)
        sql += std::string(i ? ", " : "") + kMasterText[i].column;
    sql += " FROM Cards ORDER BY rowid";
    Stmt st(db, sql);
    Output out(target);
    std::string& b = out.buffer();
    // TextRecords skips exactly one line as the header, so this has to stay a single line.
    b += ";Master DB\r\n";
    std::int64_t rows = 0;
    while (st.step()) {
        for (int i = 0; i < kMasterFields; ++i) {
            if (i)
                b += ',';
            appendValue(b, st, i, kMasterText[i].quoted);
        }
        b += "\r\n";
        // The check comes between rows. b stays valid, because a flush empties the string without
        // replacing it.
        out.flushIfFull();
        ++rows;
    }
    // Closed here so that a failure of the last write throws before any count is returned.
    out.close();
    return rows;
}

// --- Text import -------------------------------------------------------------

namespace {

// The records of a whole-database text file, read through a buffer of a
// fixed size (a record longer than it grows it): each record's fields are
// pieces of the buffer (a quoted value that holds a doubled quote is copied
// once, run by run, into a text of its own).
class TextRecords {
public:
    explicit TextRecords(const std::string& path) : f_(std::fopen(path.c_str(), "rb")), buf_(kBuffer)
    {
        if (!f_)
            throw std::runtime_error("cannot read " + path);
        std::vector<std::string_view> header;
        next(0, header);  // the header line
    }
    ~TextRecords() { std::fclose(f_); }
    TextRecords(const TextRecords&) = delete;
    TextRecords& operator=(const TextRecords&) = delete;

    // The next record's fields (the first n kept), valid until the next
    // call; false at the end. An empty line gives no fields.
    bool next(size_t n, std::vector<std::string_view>& fields)
    {
        fields.clear();
        for (;;) {
            // All bytes read have been used up, so another record needs a further read.
            if (pos_ == end_ && !refill())
                return false;
            const size_t at = pos_;
            if (parse(n, fields))
                return true;
            // The record goes on past the bytes read: read it again with more.
            pos_ = at;
            // refill moves the bytes, which would leave the views gathered so far pointing at the
            // wrong text. They are dropped and the record is parsed again from its start.
            fields.clear();
            if (!refill()) {
                // The file ends inside it: what there is makes the record.
                eof_ = true;
                return parse(n, fields) || !fields.empty();
            }
        }
    }

private:
    // Parses the record at pos_; false when the bytes read end inside it
    // (and the file does not end there).
    bool parse(size_t n, std::vector<std::string_view>& fields)
    {
        char* const b = buf_.data();
        size_t p = pos_;
        if (b[p] == '\r' || b[p] == '\n')
            return lineEnd(p);  // an empty line
        for (;;) {
            while (p < end_ && b[p] == ' ')
                ++p;
            if (p < end_ && b[p] == '"') {
                // Up to the closing quote: a piece of the buffer, or, when
                // the value holds a doubled quote, its runs between the
                // quotes copied into a text of the field's own.
                const size_t first = ++p;
                std::string* copy = nullptr;
                for (;;) {
                    const char* q = static_cast<const char*>(std::memchr(b + p, '"', end_ - p));
                    if (!q)
                        return false;
                    const size_t at = size_t(q - b);
                    // The quote is the last byte read. The next one could be its double, so more
                    // bytes are needed to tell a closing quote from a pair.
                    if (at + 1 == end_ && !eof_)
                        return false;
                    if (at + 1 < end_ && b[at + 1] == '"') {
                        if (!copy) {
                            // Each field copies into a slot of its own, so one view does not
                            // overwrite another. The 17 fields of kMasterText fit in the 32 slots;
                            // dropped fields share the slot after the kept ones.
                            copy = &unquoted_[std::min(fields.size(), unquoted_.size() - 1)];
                            // The run includes the first quote of the pair, and p then jumps over
                            // the second. For "a""b" this gathers a and one quote, and the closing
                            // quote later adds b.
                            copy->assign(b + first, at + 1 - first);
                        } else {
                            copy->append(b + p, at + 1 - p);
                        }
                        p = at + 2;
                        continue;
                    }
                    if (copy)
                        copy->append(b + p, at - p);
                    if (fields.size() < n)
                        fields.push_back(copy ? std::string_view(*copy) : std::string_view(b + first, at - first));
                    p = at + 1;
                    break;
                }
                while (p < end_ && b[p] == ' ')
                    ++p;
            } else {
                const size_t from = p;
                while (p < end_ && b[p] != ',' && b[p] != '\r' && b[p] != '\n')
                    ++p;
                // The value may go on beyond the bytes read so far.
                if (p == end_ && !eof_)
                    return false;
                size_t to = p;
                // Blanks before the comma or line end are not part of an unquoted value.
                while (to > from && b[to - 1] == ' ')
                    --to;
                if (fields.size() < n)
                    fields.emplace_back(b + from, to - from);
            }
            // After a comma another field is read even at the line's end, so a line of "a," gives
            // "a" and an empty field. Without a comma, as when other text follows a closing quote,
            // the rest of the line is dropped.
            if (p < end_ && b[p] == ',') {
                ++p;
                continue;
            }
            // To the end of the line.
            while (p < end_ && b[p] != '\r' && b[p] != '\n')
                ++p;
            return lineEnd(p);
        }
    }

    bool lineEnd(size_t p)
    {
        if (p == end_ && !eof_)
            return false;
        if (p < end_ && buf_[p] == '\r') {
            // An LF may be the first byte of the next read. Taking the CR alone would leave that
            // LF to be read as an extra empty line.
            if (p + 1 == end_ && !eof_)
                return false;
            ++p;
        }
        if (p < end_ && buf_[p] == '\n')
            ++p;
        pos_ = p;
        return true;
    }

    // Keeps the bytes not parsed yet at the buffer's start and reads more
    // after them; false when nothing more comes.
    bool refill()
    {
        if (eof_)
            return false;
        const size_t keep = end_ - pos_;
        if (keep == buf_.size())
            buf_.resize(buf_.size() * 2);  // one record longer than the buffer
        // The two ranges can overlap, which memmove allows and memcpy does not.
        std::memmove(buf_.data(), buf_.data() + pos_, keep);
        pos_ = 0;
        end_ = keep;
        const size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, f_);
        end_ += got;
        // A short read is not yet the end of the file; a read that brings nothing is.
        if (got == 0)
            eof_ = true;
        return got > 0;
    }

    static constexpr size_t kBuffer = 1 << 20;
    std::FILE* f_;
    // The values of quoted fields that hold a doubled quote, by field.
    std::vector<std::string> unquoted_ = std::vector<std::string>(32);
    std::vector<char> buf_;
    size_t pos_ = 0, end_ = 0;
    bool eof_ = false;
};

// A text as SQLite binds it without a copy: its bytes stay where they are
// until the statement has been stepped.
void bindStatic(sqlite3_stmt* st, int n, std::string_view v)
{
    sqlite3_bind_text(st, n, v.data(), int(v.size()), SQLITE_STATIC);
}

// The first n characters of a UTF-8 text (a field's length limit).
std::string_view firstCharacters(std::string_view v, int n)
{
    // A limit of 0 means none, as for columns declared without a length.
    if (n <= 0)
        return v;
    size_t i = 0;
    for (int k = 0; i < v.size(); ++k) {
        if (k == n)
            return v.substr(0, i);
        const unsigned char c = static_cast<unsigned char>(v[i]);
        // A character of four bytes counts as two (as the program counts
        // UTF-16 units).
        if (c >= 0xF0) {
            // Its two units would pass the limit, so the text is cut before it: with n = 3, "ab"
            // and a four-byte character give "ab".
            if (k + 1 == n)
                return v.substr(0, i);
            ++k;
        }
        // The first byte of a UTF-8 character tells its length, so i moves from one first byte to
        // the next and a cut does not split a character.
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    }
    return v;
}

double number(std::string_view v)
{
    v = trimSpace(v);
    double d = 0;
    // from_chars takes no notice of the locale and leaves d at 0 when the text is no number.
    std::from_chars(v.data(), v.data() + v.size(), d);
    return d;
}

} // namespace

std::int64_t ImportMasterText(const std::string& textPath, const std::string& target, const std::vector<std::string>& schema)
{
    std::remove(target.c_str());
    Db db(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db.exec("BEGIN");
    std::vector<std::string> indexes;
    for (const std::string& s : schema) {
        // Indexes wait until the rows are in, so that each is built once over all rows instead of
        // being updated at every insert.
        if (s.rfind("CREATE INDEX", 0) == 0 || s.rfind("CREATE UNIQUE INDEX", 0) == 0)
            indexes.push_back(s);
        else
            db.exec(s);
    }
    std::string sql = "INSERT INTO Cards (";
    for (int i = 0; i < kMasterFields; ++i)
        sql += std::string(i ? ", " : "") + kMasterText[i].column;
    sql += ") VALUES (";
    for (int i = 0; i < kMasterFields; ++i)
        sql += i ? ", ?" : "?";
    sql += ")";
    // Cards has to exist before this can be prepared, so it comes after the schema.
    Stmt ins(db, sql);
    sqlite3_stmt* st = ins.get();
    // Each field's length limit (characters; 0: none), from the table.
    int size[kMasterFields] = {};
    {
        Stmt columns(db, "SELECT name, type FROM pragma_table_info('Cards')");
        while (columns.step()) {
            const std::string_view type = columns.text(1);
            const size_t open = type.find('(');
            // Only a type such as TEXT(50) sets a limit: atoi reads 50 and stops at the
            // parenthesis. Other columns keep 0.
            if (open == std::string_view::npos || !startsWithIgnoringCase(type, "TEXT"))
                continue;
            for (int i = 0; i < kMasterFields; ++i) {
                std::string_view c = kMasterText[i].column;
                // [P/T] has to lose its brackets to equal the name that the table reports.
                if (c.front() == '[')
                    c = c.substr(1, c.size() - 2);
                if (equalsIgnoringCase(c, columns.text(0)))
                    size[i] = std::atoi(std::string(type.substr(open + 1)).c_str());
            }
        }
    }
    TextRecords records(textPath);
    std::vector<std::string_view> fields;
    fields.reserve(kMasterFields);
    std::int64_t added = 0;
    while (records.next(kMasterFields, fields)) {
        if (fields.size() < size_t(kMasterFields))
            continue;  // an empty or short line
        for (int i = 0; i < kMasterFields; ++i) {
            const std::string_view v = fields[size_t(i)];
            const std::string_view col = kMasterText[i].column;
            if (col == "Value" || col == "Mana" || col == "Seq") {
                // A blank number is stored as NULL, while text that is no number is stored as 0.
                // Value is rounded to four decimals: 1.23456 becomes 12345.6, then 12346, then
                // 1.2346. Mana and Seq become whole numbers.
                if (trimSpace(v).empty())
                    sqlite3_bind_null(st, i + 1);
                else if (col == "Value")
                    sqlite3_bind_double(st, i + 1, std::round(number(v) * 10000.0) / 10000.0);
                else
                    sqlite3_bind_int64(st, i + 1, std::int64_t(std::nearbyint(number(v))));
            } else if (col == "PrintFormat" && v.empty()) {
                // The literal lives as long as the program, so it meets bindStatic's condition.
                bindStatic(st, i + 1, "NF");
            } else {
                bindStatic(st, i + 1, firstCharacters(v, size[i]));
            }
        }
        // The bound views point into the reader's buffers, so the step has to come before the next
        // call of records.next. A row that SQLite refuses is not counted, and the import goes on.
        // All parameters are bound anew for the next row.
        if (sqlite3_step(st) == SQLITE_DONE)
            ++added;
        sqlite3_reset(st);
    }
    // This is still inside the transaction: if the rows break a unique index, exec throws and
    // closing the connection rolls back the schema and the rows.
    for (const std::string& index : indexes)
        db.exec(index);
    db.exec("COMMIT");
    return added;
}

// --- Copy --------------------------------------------------------------------

std::int64_t CopyCardFile(const std::string& source, const std::string& target)
{
    std::remove(target.c_str());
    Db src(source);
    Db dst(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup* copy = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
    // A failed start leaves its error on the target's connection, so the message is read from
    // there.
    if (!copy)
        throw std::runtime_error(std::string("backup: ") + sqlite3_errmsg(dst.get()));
    // With -1 all pages are copied in a single step, and success is SQLITE_DONE, not SQLITE_OK.
    const int rc = sqlite3_backup_step(copy, -1);
    // The backup is finished before any throw, because both connections are closed on the way out.
    // The message below is made from rc, which the finish does not change.
    sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string("backup: ") + sqlite3_errstr(rc));
    return dst.scalar("SELECT count(*) FROM Cards");
}

ScanResult Scan(const std::string& path, const std::string& sql)
{
    Db db(path);
    Stmt st(db, sql);
    ScanResult r;
    while (st.step()) {
        ++r.rows;
        // Reading the first column makes SQLite produce a value for each row. NULL, and text that
        // starts with no number, add 0.
        r.sum += st.integer(0);
    }
    return r;
}

} // namespace raw
