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

// Reads the card lines of a file's text, record by record.
class DatabaseTextReader {
public:
    explicit DatabaseTextReader(QString text) : text_(std::move(text)) {}
    // Text that comes in pieces as it is read: more() gives the next piece,
    // "" at the end. Only the text of the record being read (and one piece
    // ahead) is held.
    explicit DatabaseTextReader(std::function<QString()> more)
        : more_([more = std::move(more)](QString& text) {
              const QString piece = more();
              text += piece;
              return !piece.isEmpty();
          }),
          done_(false)
    {
    }
    // The same, each piece appended to the text by more(text), which
    // returns false at the end.
    explicit DatabaseTextReader(std::function<bool(QString&)> more) : more_(std::move(more)), done_(false) {}

    // The header line (the first line), read once before the records.
    QString ReadHeader();

    bool AtEnd()
    {
        fill(1);
        return pos_ >= text_.size();
    }

    // The next record's fields, fieldCount of them. Returns how many fields
    // the record gives, as the file's older reader counted them: fieldCount
    // when the record has at least that many, or ends in a bare value (the
    // missing fields are then "--"); fewer when it ends in a quoted value
    // with fewer fields (the caller skips it); 0 for an empty line. A quoted
    // value that is never closed takes its line alone, with that field and
    // every later one "".
    int NextRecord(int fieldCount, std::vector<QString>& fields);

    // Physical line on which the record read last began (1-based).
    int LineNumber() const { return recordLine_; }

private:
    int parseRecord(int fieldCount, std::vector<QString>& fields);
    // Reads pieces until `ahead` characters follow the read position (or
    // the text ends).
    void fill(qsizetype ahead);
    bool atLineEnd(qsizetype p) const;
    qsizetype skipLineEnd(qsizetype p);  // counts the line

    QString text_;
    qsizetype pos_ = 0;
    int line_ = 1;         // physical line at pos_
    int recordLine_ = 0;
    std::function<bool(QString&)> more_;
    bool done_ = true;      // no more pieces to come
    bool unclosed_ = false; // the last record ended in a quoted value never closed
    QString scratch_;       // a quoted field past those asked for
};

// A reader over a whole-database text file, decoded piece by piece (UTF-8
// when every byte of the file is valid UTF-8, a leading byte-order mark
// dropped, else Windows-1252, as for a file read whole). nullptr with *error
// when the file cannot be read.
std::unique_ptr<DatabaseTextReader> OpenDatabaseTextFile(const QString& path, QString* error);
