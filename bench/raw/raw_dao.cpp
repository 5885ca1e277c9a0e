#include "raw_dao.h"

namespace raw {

namespace {

// Bytes of every column of the current row (as a grid reads them).
size_t readRow(const Stmt& st)
{
    size_t bytes = 0;
    const int n = sqlite3_column_count(st.get());
    for (int c = 0; c < n; ++c)
        bytes += size_t(sqlite3_column_bytes(st.get(), c)) + (st.isNull(c) ? 0 : 1);
    return bytes;
}

// The end of a prefix range: the prefix with its last character raised.
// (Lower case, so the raised character still sorts after every letter
// where case is ignored.)
std::string prefixEnd(const std::string& prefix)
{
    std::string end = prefix;
    for (char& c : end)
        c = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    if (!end.empty())
        end.back() = char(end.back() + 1);
    return end;
}

const char* const kGridOrder = "Name, Color, Edition";

} // namespace

KeySeek::KeySeek(const std::string& path)
    : db_(path), st_(db_, "SELECT rowid, * FROM Cards WHERE Name = ?1 AND Edition = ?2 ORDER BY Name, Edition, rowid LIMIT 1")
{
}

std::pair<std::int64_t, std::int64_t> KeySeek::run(const std::vector<std::pair<std::string, std::string>>& keys)
{
    std::int64_t found = 0, seq = 0;
    const int seqColumn = sqlite3_column_count(st_.get()) - 2;  // rowid, ..., Seq, PrintFormat
    for (const auto& [name, edition] : keys) {
        st_.bind(1, name);
        st_.bind(2, edition);
        if (st_.step()) {
            readRow(st_);
            seq += st_.integer(seqColumn);
            ++found;
        }
        st_.reset();
    }
    return {found, seq};
}

CountAndFirstRows::CountAndFirstRows(const std::string& path, const std::string& where, const std::string& orderBy)
    : db_(path), count_(db_, "SELECT count(*) FROM Cards " + where),
      rows_(db_, "SELECT * FROM Cards " + where + " ORDER BY " + orderBy)
{
}

std::int64_t CountAndFirstRows::run(std::vector<std::string>* names)
{
    const std::int64_t n = count_.step() ? count_.integer(0) : 0;
    count_.reset();
    for (int i = 0; i < 50 && rows_.step(); ++i) {
        readRow(rows_);
        if (names)
            names->emplace_back(rows_.text(0));
    }
    rows_.reset();
    return n;
}

SmallSet::SmallSet(const std::string& path)
    : db_(path), ids_(db_, "SELECT rowid FROM Cards WHERE Name = ?1 ORDER BY Name"), row_(db_, "SELECT * FROM Cards WHERE rowid = ?1")
{
}

std::int64_t SmallSet::run(const std::string& name)
{
    ids_.bind(1, name);
    std::vector<std::int64_t> set;
    while (ids_.step())
        set.push_back(ids_.integer(0));
    ids_.reset();
    std::int64_t seq = -1;
    if (!set.empty()) {
        row_.bind(1, set.front());
        if (row_.step()) {
            readRow(row_);
            seq = row_.integer(sqlite3_column_count(row_.get()) - 2);
        }
        row_.reset();
    }
    return seq;
}

PrefixFind::PrefixFind(const std::string& path)
    : db_(path),
      first_(db_, std::string("SELECT rowid, Name, Color, Edition FROM Cards WHERE Name >= ?1 AND Name < ?2 ORDER BY ") + kGridOrder
                      + " LIMIT 1"),
      // Rows before (n, c, e) in the order: a smaller name; the same name and
      // a Null colour where c is not Null, or a smaller colour; the same name
      // and colour (Null or not) and a smaller edition.
      before_(db_, "SELECT (SELECT count(*) FROM Cards WHERE Name < ?1)"
                   " + (SELECT count(*) FROM Cards WHERE Name = ?1 AND Color IS NULL AND ?2 IS NOT NULL)"
                   " + (SELECT count(*) FROM Cards WHERE Name = ?1 AND Color < ?2)"
                   " + (SELECT count(*) FROM Cards WHERE Name = ?1 AND Color IS ?2 AND Edition < ?3)")
{
}

std::int64_t PrefixFind::run(const std::string& prefix, std::int64_t* position)
{
    first_.bind(1, prefix);
    first_.bind(2, prefixEnd(prefix));
    std::int64_t id = 0;
    if (first_.step()) {
        id = first_.integer(0);
        if (position) {
            for (int i = 1; i <= 3; ++i)
                sqlite3_bind_value(before_.get(), i, sqlite3_column_value(first_.get(), i));
            *position = before_.step() ? before_.integer(0) : -1;
            before_.reset();
        }
    }
    first_.reset();
    return id;
}

LastRow::LastRow(const std::string& path)
    : db_(path), tail_(db_, "SELECT rowid FROM Cards ORDER BY Name DESC, Color DESC, Edition DESC LIMIT 256"),
      row_(db_, "SELECT * FROM Cards WHERE rowid = ?1")
{
}

std::int64_t LastRow::run()
{
    std::vector<std::int64_t> tail;
    tail.reserve(256);
    while (tail_.step())
        tail.push_back(tail_.integer(0));
    tail_.reset();
    if (tail.empty())
        return 0;
    row_.bind(1, tail.front());
    if (row_.step())
        readRow(row_);
    row_.reset();
    return tail.front();
}

std::vector<std::int64_t> Keyset(const std::string& path)
{
    Db db(path);
    Stmt ids(db, std::string("SELECT rowid FROM Cards ORDER BY ") + kGridOrder);
    std::vector<std::int64_t> keys;
    while (ids.step())
        keys.push_back(ids.integer(0));
    keys.shrink_to_fit();
    return keys;
}

TableCount::TableCount(const std::string& path) : db_(path), st_(db_, "SELECT Count(*) AS CardCount FROM Cards") {}

std::int64_t TableCount::run()
{
    const std::int64_t n = st_.step() ? st_.integer(0) : 0;
    st_.reset();
    return n;
}

std::int64_t AddCards(const std::string& path, const std::vector<NewCard>& cards)
{
    Db db(path, SQLITE_OPEN_READWRITE);
    db.exec("BEGIN IMMEDIATE");
    Stmt st(db, "INSERT INTO Cards (Name, Color, Rarity, Edition, [P/T], Value, Type, Cost, Artist, Text, Mana, Seq, PrintFormat) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    std::int64_t added = 0;
    for (const NewCard& c : cards) {
        st.bind(1, c.name);
        st.bind(2, c.color);
        st.bind(3, c.rarity);
        st.bind(4, c.edition);
        st.bind(5, c.pt);
        st.bindDouble(6, c.value);
        st.bind(7, c.type);
        st.bind(8, c.cost);
        st.bind(9, c.artist);
        st.bind(10, c.text);
        st.bind(11, std::int64_t(c.mana));
        st.bind(12, std::int64_t(c.seq));
        st.bind(13, c.printFormat);
        st.step();
        st.reset();
        ++added;
    }
    db.exec("COMMIT");
    return added;
}

} // namespace raw
