/*
 * Reads whole text files into lines and moves what they say into card databases through prepared
 * statements. The importers keep their look-up statements open for as long as they live, so a
 * statement is reset before it is bound again, and the look-ups are reset once a run is through
 * with them. Each run writes inside a single transaction. Card rows, prices and rulings are
 * stepped with sqlite3_step directly, so a row that SQLite refuses is left uncounted instead of
 * ending the run. Where printings of a card count as one, names are compared through baseName.
 */
#include "raw_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

namespace raw {

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a text, LF ended, CR bytes dropped.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            lines.push_back(std::move(line));
            // A moved-from string has no stated content, so it is emptied before reuse.
            line.clear();
        } else {
            line += c;
        }
    }
    // A last line without LF still counts, while a final LF adds no empty line.
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// --- Deck list -----------------------------------------------------------------

DeckListImport::DeckListImport(const std::string& masterPath)
    : master_(masterPath),
      eq_(master_, "SELECT Name, Color, Cost, Type, [P/T], Rarity, Edition, Value, Text, Misc, Tourney, Mana FROM Cards "
                   "WHERE Name = ?1 AND Edition = ?2"),
      ge2_(master_, "SELECT Name, Color, Cost, Type, [P/T], Rarity, Edition, Value, Text, Misc, Tourney, Mana FROM Cards "
                    "WHERE Name >= ?1 AND NOT (Name = ?1 AND Edition < ?2) ORDER BY Name, Edition LIMIT 1"),
      ge1_(master_, "SELECT Name, Color, Cost, Type, [P/T], Rarity, Edition, Value, Text, Misc, Tourney, Mana FROM Cards "
                    "WHERE Name >= ?1 ORDER BY Name, Edition LIMIT 1")
{
}

namespace {

// Whether a card file is a deck: its Cards table's first two columns are Qty
// and Name. The file is opened read-only for the test.
bool isDeck(const std::string& path)
{
    Db db(path, SQLITE_OPEN_READONLY);
    Stmt columns(db, "SELECT name FROM pragma_table_info('Cards') ORDER BY cid LIMIT 2");
    std::string first, second;
    // A file without a Cards table gives no rows here, so both names stay empty and the answer is
    // false.
    if (columns.step())
        first = std::string(columns.text(0));
    if (columns.step())
        second = std::string(columns.text(0));
    return equalsIgnoringCase(first, "Qty") && equalsIgnoringCase(second, "Name");
}

} // namespace

std::int64_t DeckListImport::run(const std::string& decPath, const std::string& deckPath)
{
    // The target must be a deck before anything is read into it.
    if (!isDeck(deckPath))
        throw std::runtime_error(deckPath + " is no deck");
    // Read before the deck is opened for writing, so an unreadable list leaves the deck untouched.
    const std::vector<std::string> lines = linesOf(readFile(decPath));
    std::int64_t added = 0;
    {
        // The block closes this connection before the deck is opened again below.
        Db deck(deckPath, SQLITE_OPEN_READWRITE);
        Stmt ins(deck, "INSERT INTO Cards (Qty, Name, Color, Cost, Type, [P/T], Sideboard, Rarity, Edition, "
                       "Value, Text, Misc, Tourney, Mana, LangName, Lang, PrintFormat) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'EN','NF')");
        deck.exec("BEGIN");
        // Lines that name no card, as the deck's comments.
        std::string comments;
        auto comment = [&](const std::string& line, bool notFound) {
            // A card not found starts on a new line even as the first comment. Empty lines at the
            // top leave the text empty and so add nothing.
            if (notFound || !comments.empty())
                comments += "\r\n";
            comments += line;
        };
        for (const std::string& whole : lines) {
            std::string_view line = trimBlanks(whole);
            bool sideboard = false;
            if (startsWithIgnoringCase(line, "SB:")) {
                sideboard = true;
                line = trimBlanks(line.substr(3));
            }
            size_t digits = 0;
            while (digits < line.size() && isDigit(line[digits]))
                ++digits;
            // No leading number, or nothing but digits: the line is kept as a comment, untrimmed.
            if (digits == 0 || digits == line.size()) {
                comment(whole, false);
                continue;
            }
            const int quantity = std::atoi(std::string(line.substr(0, digits)).c_str());
            std::string_view rest = trimBlanks(line.substr(digits));
            std::string name(rest), code;
            // Two blanks in a row end the name: "4 Forest  ice x" gives the name "Forest" and the
            // code "ICE". Without them the whole rest is the name and the code stays empty.
            if (const size_t pair = rest.find("  "); pair != std::string_view::npos) {
                name = std::string(rest.substr(0, pair));
                std::string_view after = trimBlanks(rest.substr(pair));
                code = upper(after.substr(0, after.find(' ')));
            }
            auto step = [&](Stmt& s) {
                // SQLite refuses a binding on a statement that still stands on a row, hence the
                // reset first. ge1_ has one parameter, so it gets no code.
                s.reset();
                s.bind(1, name);
                if (sqlite3_bind_parameter_count(s.get()) > 1)
                    s.bind(2, code);
                return s.step();
            };
            Stmt* hit = nullptr;
            // With a code, the exact entry is tried, then the first one at or after that name and
            // code. Without a code, the first entry at or after the name is taken.
            if (!code.empty()) {
                if (step(eq_))
                    hit = &eq_;
                else if (step(ge2_))
                    hit = &ge2_;
            } else if (step(ge1_)) {
                hit = &ge1_;
            }
            if (!hit) {
                comment(whole, true);
                continue;
            }
            // The hit has to stay on its row until its columns are bound below, so it is not reset
            // before then.
            sqlite3_stmt* h = hit->get();
            ins.reset();
            ins.bind(1, std::int64_t(quantity));
            // The name stored is the master row's, since a look-up by order may stop at another
            // name than the line's.
            sqlite3_bind_value(ins.get(), 2, sqlite3_column_value(h, 0));
            // Parameters count from 1 and the first is Qty, so columns 1 to 4 land on 3 to 6.
            for (int c = 1; c <= 4; ++c)
                sqlite3_bind_value(ins.get(), c + 2, sqlite3_column_value(h, c));
            // Qty counts all copies and Sideboard those set aside: "SB: 4 Name" stores 4 and 4,
            // which LoadDeck reads as none in the main deck.
            if (sideboard)
                ins.bind(7, std::int64_t(quantity));
            else
                ins.bindNull(7);
            // Sideboard took place 7, so the shift grows to three: Rarity, column 5, goes to 8 and
            // Mana, column 11, to 14.
            for (int c = 5; c <= 11; ++c)
                sqlite3_bind_value(ins.get(), c + 3, sqlite3_column_value(h, c));
            sqlite3_bind_value(ins.get(), 15, sqlite3_column_value(h, 0));
            if (sqlite3_step(ins.get()) == SQLITE_DONE)
                ++added;
        }
        // A statement left on a row would keep its read lock on the master list.
        for (Stmt* s : {&eq_, &ge2_, &ge1_})
            s->reset();
        ins.reset();
        // A new deck's one Info row: the list's name as its title (its file
        // name without the last extension, 80 characters at most), the
        // comments, and when the cards were changed.
        std::string_view name(decPath);
        if (const size_t slash = name.find_last_of('/'); slash != std::string_view::npos)
            name.remove_prefix(slash + 1);
        // "/lists/red.v2.dec" gives "red.v2"; a name whose only dot comes first, such as ".dec",
        // stays whole.
        if (const size_t dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0)
            name = name.substr(0, dot);
        Stmt info(deck, "INSERT INTO Info (Title, Comments, DBLastUpdated) VALUES (?1, ?2, julianday('now', 'localtime'))");
        info.bind(1, name.substr(0, 80));
        info.bind(2, comments);
        // Unlike a card row, a failure here throws, and closing the deck with its transaction open
        // undoes the cards added.
        info.step();
        deck.exec("COMMIT");
    }
    // The deck then shown as a grid opens it: its kind told, its cards and
    // sideboard counted.
    if (!isDeck(deckPath))
        throw std::runtime_error(deckPath + " is no deck");
    Db shown(deckPath, SQLITE_OPEN_READWRITE);
    // total() gives 0, not NULL, on an empty table. The query is run for its work; the sums are
    // not returned.
    Stmt count(shown, "SELECT total(Qty), total(Sideboard) FROM Cards");
    count.step();
    return added;
}

// --- Price list ----------------------------------------------------------------

PriceMerge::PriceMerge(const std::string& path)
    : db_(path, SQLITE_OPEN_READWRITE), find_(db_, "SELECT rowid, Name FROM Cards WHERE Name >= ?1 AND Name < ?2 ORDER BY Name"),
      update_(db_, "UPDATE Cards SET Value = ?1 WHERE rowid = ?2")
{
}

std::int64_t PriceMerge::run(const std::string& listPath, const std::string& logPath)
{
    const std::vector<std::string> lines = linesOf(readFile(listPath));
    std::FILE* log = std::fopen(logPath.c_str(), "wb");
    if (!log)
        throw std::runtime_error("cannot write " + logPath);
    std::fputs("Error Log of Cards that could not be updated\r\n\r\n", log);
    db_.exec("BEGIN");
    // A card priced by two lines is one card updated.
    std::unordered_set<std::int64_t> updated;
    for (const std::string& text : lines) {
        if (text.size() <= 4)
            continue;
        std::string_view name, value;
        // Two blanks are looked for first, so a name with a comma stays whole when blanks set off
        // its price.
        if (const size_t pair = text.find("  "); pair != std::string::npos) {
            name = trimSpace(std::string_view(text).substr(0, pair));
            value = trimSpace(std::string_view(text).substr(pair + 2));
        } else if (const size_t comma = text.find(','); comma != std::string::npos) {
            name = trimSpace(std::string_view(text).substr(0, comma));
            value = trimSpace(std::string_view(text).substr(comma + 1));
        } else {
            continue;
        }
        const float price = float(std::strtod(std::string(value).c_str(), nullptr));
        // Text that starts with no number reads as 0, so such a line is skipped without a log
        // entry.
        if (name.empty() || price == 0.0f)
            continue;
        find_.reset();
        find_.bind(1, name);
        // The bytes added sort high, so the range takes in the names that begin with this one:
        // "Forest", "Forest (2)" and also "Forest Bear", which the baseName test then drops.
        find_.bind(2, std::string(name) + "\xF4\x8F\xBF\xBF");
        int accepted = 0;
        while (find_.step()) {
            if (!equalsIgnoringCase(baseName(find_.text(1)), name))
                continue;
            update_.reset();
            // The rounding also removes float noise: 0.1 read as a float is about 0.1000000015 and
            // becomes 0.1 again.
            update_.bindDouble(1, std::round(double(price) * 10000.0) / 10000.0);  // a currency: four decimals
            update_.bind(2, find_.integer(0));
            if (sqlite3_step(update_.get()) == SQLITE_DONE) {
                updated.insert(find_.integer(0));
                ++accepted;
            }
        }
        if (accepted == 0) {
            std::string l(name);
            // Pads the name to 29 columns, "Sol Ring" with 21 blanks. A longer one gets a line of
            // its own, so that "Edition=" starts in the same column.
            l = l.size() >= 29 ? l + "\r\n" + std::string(29, ' ') : l + std::string(29 - l.size(), ' ');
            l += "Edition=(none)\r\n";
            std::fwrite(l.data(), 1, l.size(), log);
        }
    }
    find_.reset();
    update_.reset();
    db_.exec("COMMIT");
    std::fputs("--- end of list ---\r\n", log);
    std::fclose(log);
    return std::int64_t(updated.size());
}

// --- Rulings -------------------------------------------------------------------

RulingsImport::RulingsImport(const std::string& masterPath)
    : master_(masterPath), seek_(master_, "SELECT Name FROM Cards WHERE Name >= ?1 ORDER BY Name, Edition LIMIT 1")
{
}

std::int64_t RulingsImport::run(const std::string& textPath, const std::string& temp, const std::string& target,
                                const std::vector<std::string>& schema)
{
    const std::vector<std::string> lines = linesOf(readFile(textPath));
    // A file left at temp would make the schema's CREATE statements fail.
    std::remove(temp.c_str());
    std::int64_t stored = 0;
    {
        Db out(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        for (const std::string& s : schema)
            out.exec(s);
        Stmt insert(out, "INSERT INTO Rulings (Name, Rulings) VALUES (?1, ?2)");
        out.exec("BEGIN");
        size_t i = 0;
        // The header ends at a line of "=" (or an empty line).
        while (i < lines.size() && lines[i].find_first_not_of('=') != std::string::npos)
            ++i;
        // Steps over the separator. Without one, i is past the end and no entry is read.
        ++i;
        std::unordered_set<std::string> seen;
        while (i < lines.size()) {
            const std::string& head = lines[i++];
            // A heading is at most 40 bytes of name and a colon. The text of an entry whose card
            // was not found is passed over here too.
            if (head.empty() || head.back() != ':' || head.size() > 41)
                continue;
            const std::string name = head.substr(0, head.size() - 1);
            seek_.reset();
            seek_.bind(1, name);
            // The seek may land on another card, so the name is checked; "Forest (2)" passes for
            // "Forest".
            const bool found = seek_.step() && equalsIgnoringCase(baseName(seek_.text(0)), name);
            seek_.reset();
            if (!found)
                continue;
            std::string body;
            while (i < lines.size()) {
                std::string line = lines[i++];
                // A "+" in the first column becomes a blank so that it counts as indent: "+ text"
                // has two blanks.
                if (!line.empty() && line[0] == '+')
                    line[0] = ' ';
                if (line.empty())
                    break;
                // Four blanks are tested first, as such a line also starts with two. Four continue
                // the paragraph, two or three start a new one, and a smaller indent is dropped.
                if (line.rfind("    ", 0) == 0)
                    body += " " + std::string(trimBlanks(line));
                else if (line.rfind("  ", 0) == 0)
                    body += (body.empty() ? "" : "\r\n\r\n") + std::string(trimBlanks(line));
            }
            // An entry without text is not put in seen, so a later one of that name can still be
            // stored. Of several with text the first wins.
            if (body.empty() || !seen.insert(upper(name)).second)
                continue;
            insert.reset();
            insert.bind(1, name);
            insert.bind(2, body);
            if (sqlite3_step(insert.get()) == SQLITE_DONE)
                ++stored;
        }
        insert.reset();
        out.exec("COMMIT");
    }
    // On some platforms rename does not replace an existing file. The new file is already closed,
    // as its block has ended.
    std::remove(target.c_str());
    if (std::rename(temp.c_str(), target.c_str()) != 0)
        throw std::runtime_error("cannot rename " + temp);
    return stored;
}

// --- Deck cards ----------------------------------------------------------------

std::vector<DeckCard> LoadDeck(const std::string& path)
{
    Db db(path);
    Stmt st(db, "SELECT Name, Qty, Sideboard FROM Cards ORDER BY rowid");
    std::vector<DeckCard> deck;
    while (st.step()) {
        // NULL and negative sideboard counts act as 0. Qty 4 with Sideboard 1 leaves 3.
        const std::int64_t q = st.integer(1) - std::max<std::int64_t>(0, st.integer(2));
        if (q <= 0)
            continue;
        const std::string_view name = baseName(st.text(0));
        const auto it = std::find_if(deck.begin(), deck.end(), [&](const DeckCard& c) { return c.name == name; });
        if (it == deck.end())
            deck.push_back(DeckCard{std::string(name), q});
        else
            it->count += q;
    }
    return deck;
}

} // namespace raw
