#pragma once

#include "app/database_kinds.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The whole-database text file: a header line naming the kind (";Deck DB",
// ";Inventory DB", ";Master DB", ";Language DB"), then one line per card row
// with the fields in the kind's text order, joined by ",". Text fields stand
// between double quotes; a double quote inside a value is written twice, and a
// line break inside a quoted value is part of the value. Numbers are bare,
// with "." as the decimal separator; Null is an empty field. A bare text
// value that could not be read back as written (a comma, a quote, a line
// break, blanks at its ends) is written quoted. Lines end in CR LF.
//
// The reader also takes files written without doubled quotes: a quote inside
// a quoted value ends it only when a comma or the line end follows.

#include "platform/dao/dao_types.h"

class Recordset;

struct DatabaseTextField {
    const char* Name;
    bool Quoted;
};

// The fields of a kind's lines in order; empty for other kinds.
std::span<const DatabaseTextField> DatabaseTextOrder(DatabaseKind kind);

// The header line of a kind; "" for other kinds.
QString DatabaseTextHeader(DatabaseKind kind);

// The kind a header line names, told by its characters 2 to 4 (case
// ignored): 1 "Dec", 2 "Inv", 3 "Mas", 4 "Lan". -1 when the line does not
// begin with ";", 0 when it names no kind.
int DatabaseTextKindOfHeader(const QString& header);

// A stored value in the file's form: Null as "", integers in decimal, a
// currency value in its shortest plain form ("0.5", "12.75", "3").
QString DatabaseTextValue(const QVariant& value);

// The names of the fields of a kind's lines, in their order.
QStringList DatabaseTextFieldNames(DatabaseKind kind);

// Where each field of a kind's lines stands in a set, and its type there.
struct DatabaseTextColumn {
    int Position = -1;  // -1: the set has no such field (the line gives it empty)
    FieldType Type = FieldType::Text;
};
std::vector<DatabaseTextColumn> DatabaseTextColumns(DatabaseKind kind, const Recordset& rs);

// Appends the line (without its end) of the set's current row, as UTF-8:
// its fields in the kind's order, each read as stored (Recordset::Stored)
// and written as DatabaseTextValue writes the value Value gives.
void AppendDatabaseTextLine(std::string& line, DatabaseKind kind, const Recordset& rs, const std::vector<DatabaseTextColumn>& columns);

// Reads the card lines of a file's text, record by record. The text is held
// as UTF-8 bytes, a bounded part of it at a time: a record's fields are
// pieces of it (a quoted value holding a doubled quote is copied once, run by
// run), valid until the next record is read.
class DatabaseTextReader {
public:
    explicit DatabaseTextReader(const QString& text);
    // Text that comes in pieces as it is read: more() gives the next piece,
    // "" at the end. Only the text of the record being read (and one piece
    // ahead) is held.
    explicit DatabaseTextReader(std::function<QString()> more);
    // The same with pieces of UTF-8 bytes, each appended to the bytes by
    // more(bytes), which returns false at the end.
    explicit DatabaseTextReader(std::function<bool(std::string&)> more) : more_(std::move(more)), done_(false) {}

    // The header line (the first line), read once before the records.
    QString ReadHeader();

    bool AtEnd()
    {
        fill(1);
        return pos_ >= qsizetype(text_.size());
    }

    // The next record's fields, fieldCount of them. Returns how many fields
    // the record gives, as the file's older reader counted them: fieldCount
    // when the record has at least that many, or ends in a bare value (the
    // missing fields are then "--"); fewer when it ends in a quoted value
    // with fewer fields (the caller skips it); 0 for an empty line. A quoted
    // value that is never closed takes its line alone, with that field and
    // every later one "". Fields a record does not give are null (a view
    // with no data).
    int NextRecord(int fieldCount, std::vector<std::string_view>& fields);
    // The same as text.
    int NextRecord(int fieldCount, std::vector<QString>& fields);

    // Physical line on which the record read last began (1-based).
    int LineNumber() const { return recordLine_; }

private:
    int parseRecord(int fieldCount, std::vector<std::string_view>& fields);
    // Reads pieces until `ahead` bytes follow the read position (or the text
    // ends).
    void fill(qsizetype ahead);
    bool atLineEnd(qsizetype p) const;
    qsizetype skipLineEnd(qsizetype p);  // counts the line
    // Counts the line ends inside a quoted value, from..to.
    void countLines(qsizetype from, qsizetype to);

    std::string text_;
    qsizetype pos_ = 0;
    int line_ = 1;         // physical line at pos_
    int recordLine_ = 0;
    std::function<bool(std::string&)> more_;
    bool done_ = true;      // no more pieces to come
    bool unclosed_ = false; // the last record ended in a quoted value never closed
    // Quoted values that hold a doubled quote, by field (the last one for
    // every field past those asked for).
    std::vector<std::string> unquoted_;
    std::vector<std::string_view> views_;  // for the text form of NextRecord
};

// A reader over a whole-database text file, read piece by piece (UTF-8 when
// every byte of the file is valid UTF-8, a leading byte-order mark dropped,
// else Windows-1252 made UTF-8, as for a file read whole). nullptr with
// *error when the file cannot be read.
std::unique_ptr<DatabaseTextReader> OpenDatabaseTextFile(const QString& path, QString* error);
