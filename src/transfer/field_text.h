#pragma once

#include <QString>
#include <QVariant>

// Single-field text files: one card per line, its name in double quotes,
// its edition code and one field's value in double quotes:
//
//   "Serra Angel",4E,"4.50"
//   "Ertai~ Wizard Adept",EX,"Tells `Ertai` apart"
//
// A comma in a name or value is written as "~" and a double quote as "`";
// both read back as they were. The file ends with two empty lines.
//
// Reading: a field that begins with a double quote (after blanks) runs to
// the next double quote, line ends included, and what follows it up to the
// next comma or line end is dropped; any other field runs to the next comma
// or line end, trimmed. A record is one line: fields missing at its end are
// empty, fields beyond the third are dropped. Empty lines are passed over,
// and the last line counts also without a line end.

// The line of one record (without its line end).
QString FieldTextLine(const QString& name, const QString& edition, const QString& value);

// A field's value as the file holds it: text as stored, numbers in their
// plain form with "." as the decimal point; an empty value gives "", except
// for the field Value, where an empty value or one that is not a number
// gives "0.00".
QString FieldTextValue(const QString& fieldName, const QVariant& value);

struct FieldTextRecord {
    QString Name;     // trimmed, "~" and "`" read back
    QString Edition;  // trimmed
    QString Value;    // "~" and "`" read back, not trimmed
    int Line = 0;     // 1-based line the record starts on
};

class FieldTextReader {
public:
    explicit FieldTextReader(QString text) : text_(std::move(text)) {}
    // The next record; false at the end of the text.
    bool Next(FieldTextRecord* record);

private:
    // Reads one field from pos_; returns the character that ended it (',',
    // '\n' for a line end, or 0 at the end of the text).
    char16_t readField(QString* field);
    void skipLineEnd();

    QString text_;
    qsizetype pos_ = 0;
    int line_ = 1;
};
