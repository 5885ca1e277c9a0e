#include "raw_wholefile.h"

#include "raw_sqlite.h"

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
        return std::int64_t(std::nearbyint(st.number(col)));
    }
}

} // namespace

InventoryTotals InventoryStats(const std::string& path, const std::vector<std::string>& editionCodes)
{
    std::unordered_map<std::string, int> editionOf;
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
        if (const auto e = editionOf.find(key); e != editionOf.end())
            t.editions[size_t(e->second)] += k;
        const bool hasWorth = !st.isNull(4);
        const std::int64_t worth = hasWorth ? std::llround(st.number(4) * 10000.0) : 0;
        t.worth += worth * k;
        const std::int64_t b = count(st, 1), s = count(st, 2);
        t.buy += b;
        t.sell += s;
        t.buyWorth += worth * b;
        t.sellWorth += worth * s;
        t.used += count(st, 3);

        const std::string_view color = st.text(6);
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
        if (!equalsIgnoringCase(type, "LEGD LAND") && !equalsIgnoringCase(type, "LAND")) {
            const bool creature = startsWithIgnoringCase(type, "ARTIFACT CREATURE") || startsWithIgnoringCase(type, "CREATURE")
                                  || startsWithIgnoringCase(type, "SUMMON") || startsWithIgnoringCase(type, "SMN")
                                  || equalsIgnoringCase(type, "ARTF CRT");
            (creature ? t.creatures : t.spells) += k;
        }
        const std::string_view rarity = st.text(8);
        if (startsWithIgnoringCase(rarity, "R") || equalsIgnoringCase(rarity, "U1"))
            t.rares += k;
        else if (startsWithIgnoringCase(rarity, "C"))
            t.commons += k;
        else
            t.uncommons += k;
        const std::string_view finish = st.text(9);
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
    b += ";Master DB\r\n";
    std::int64_t rows = 0;
    while (st.step()) {
        for (int i = 0; i < kMasterFields; ++i) {
            if (i)
                b += ',';
            appendValue(b, st, i, kMasterText[i].quoted);
        }
        b += "\r\n";
        out.flushIfFull();
        ++rows;
    }
    out.close();
    return rows;
}

// --- Text import -------------------------------------------------------------

namespace {

// The records of a whole-database text file, read a piece at a time.
class TextRecords {
public:
    explicit TextRecords(const std::string& path) : f_(std::fopen(path.c_str(), "rb"))
    {
        if (!f_)
            throw std::runtime_error("cannot read " + path);
        skipLine();  // the header
    }
    ~TextRecords() { std::fclose(f_); }

    // The next record's fields (at most n taken); false at the end.
    bool next(int n, std::vector<std::string>& fields)
    {
        // What was read before this record is let go now (positions inside a
        // record stay where they are while it is read).
        if (pos_ > (1 << 20)) {
            buf_.erase(0, pos_);
            pos_ = 0;
        }
        while (true) {
            if (!more(1))
                return false;
            if (buf_[pos_] == '\r' || buf_[pos_] == '\n') {  // an empty line
                skipLineEnd();
                continue;
            }
            break;
        }
        int taken = 0;
        while (true) {
            while (more(1) && buf_[pos_] == ' ')
                ++pos_;
            std::string& v = fields[size_t(std::min(taken, n - 1))];
            v.clear();
            if (more(1) && buf_[pos_] == '"') {
                ++pos_;
                while (more(1)) {
                    const char c = buf_[pos_];
                    if (c != '"') {
                        v += c;
                        ++pos_;
                        continue;
                    }
                    if (more(2) && buf_[pos_ + 1] == '"') {
                        v += '"';
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;  // the closing quote
                    break;
                }
                while (more(1) && buf_[pos_] == ' ')
                    ++pos_;
            } else {
                size_t e = pos_;
                while (more(e - pos_ + 1) && buf_[e] != ',' && buf_[e] != '\r' && buf_[e] != '\n')
                    ++e;
                size_t end = e;
                while (end > pos_ && buf_[end - 1] == ' ')
                    --end;
                v.assign(buf_.data() + pos_, end - pos_);
                pos_ = e;
            }
            ++taken;
            if (more(1) && buf_[pos_] == ',') {
                ++pos_;
                continue;
            }
            break;
        }
        skipLine();
        return taken >= n;
    }

private:
    // Whether k bytes follow the read position (reading pieces as needed).
    bool more(size_t k)
    {
        while (buf_.size() - pos_ < k) {
            if (eof_)
                return false;
            const size_t had = buf_.size();
            buf_.resize(had + kPiece);
            const size_t got = std::fread(buf_.data() + had, 1, kPiece, f_);
            buf_.resize(had + got);
            eof_ = got == 0;
        }
        return true;
    }
    void skipLine()
    {
        while (more(1) && buf_[pos_] != '\r' && buf_[pos_] != '\n')
            ++pos_;
        skipLineEnd();
    }
    void skipLineEnd()
    {
        if (more(1) && buf_[pos_] == '\r')
            ++pos_;
        if (more(1) && buf_[pos_] == '\n')
            ++pos_;
    }
    static constexpr size_t kPiece = 1 << 20;
    std::FILE* f_;
    std::string buf_;
    size_t pos_ = 0;
    bool eof_ = false;
};

} // namespace

std::int64_t ImportMasterText(const std::string& textPath, const std::string& target, const std::vector<std::string>& schema)
{
    std::remove(target.c_str());
    Db db(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The page cache the program gives its import (16 MB), for the same work.
    db.exec("PRAGMA cache_size = -16384");
    db.exec("BEGIN");
    std::vector<std::string> indexes;
    for (const std::string& s : schema) {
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
    Stmt ins(db, sql);
    TextRecords records(textPath);
    std::vector<std::string> fields(kMasterFields);
    std::int64_t added = 0;
    while (records.next(kMasterFields, fields)) {
        ins.reset();
        for (int i = 0; i < kMasterFields; ++i) {
            const std::string& v = fields[size_t(i)];
            const std::string_view col = kMasterText[i].column;
            if (col == "Value" || col == "Mana" || col == "Seq") {
                if (trimSpace(v).empty())
                    ins.bindNull(i + 1);
                else if (col == "Value")
                    ins.bindDouble(i + 1, std::round(std::strtod(v.c_str(), nullptr) * 10000.0) / 10000.0);
                else
                    ins.bind(i + 1, std::int64_t(std::nearbyint(std::strtod(v.c_str(), nullptr))));
            } else if (col == "PrintFormat" && v.empty()) {
                ins.bind(i + 1, std::string_view("NF"));
            } else {
                ins.bind(i + 1, std::string_view(v));
            }
        }
        if (sqlite3_step(ins.get()) == SQLITE_DONE)
            ++added;
    }
    ins.reset();
    for (const std::string& index : indexes)
        db.exec(index);
    db.exec("COMMIT");
    return added;
}

// --- Copy --------------------------------------------------------------------

std::int64_t CopyCardFile(const std::string& source, const std::string& target)
{
    const std::vector<std::string> schema = schemaOf(source);
    std::vector<std::string> tables;
    {
        Db src(source);
        Stmt st(src, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY rowid");
        while (st.step())
            tables.emplace_back(st.text(0));
    }
    std::remove(target.c_str());
    Db db(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    Stmt attach(db, "ATTACH ?1 AS src");
    attach.bind(1, std::string_view(source));
    attach.step();
    db.exec("BEGIN");
    for (const std::string& s : schema)
        db.exec(s);
    std::int64_t cards = 0;
    for (const std::string& t : tables) {
        db.exec("INSERT INTO main.\"" + t + "\" SELECT * FROM src.\"" + t + "\"");
        if (t == "Cards")
            cards = sqlite3_changes64(db.get());
    }
    db.exec("COMMIT");
    db.exec("DETACH src");
    return cards;
}

ScanResult Scan(const std::string& path, const std::string& sql)
{
    Db db(path);
    Stmt st(db, sql);
    ScanResult r;
    while (st.step()) {
        ++r.rows;
        r.sum += st.integer(0);
    }
    return r;
}

} // namespace raw
