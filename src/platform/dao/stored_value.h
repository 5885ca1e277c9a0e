#pragma once

#include <QString>
#include <QUtf8StringView>
#include <QtGlobal>

struct sqlite3_stmt;

namespace dao {

// One value of a row as the file stores it, read without making a QVariant:
// Null, a whole number, a real number, text (UTF-8) or bytes. A whole-file
// walk reads its fields this way (Recordset::Stored). Text and bytes point
// into the row they come from: they stay valid until the set moves on.
struct StoredValue {
    enum class Kinds : quint8 { Null, Integer, Real, Text, Bytes };
    Kinds Kind = Kinds::Null;
    qint64 Integer = 0;   // Kinds::Integer
    double Real = 0;      // Kinds::Real
    const char* Data = nullptr;  // Kinds::Text and Kinds::Bytes
    qsizetype Size = 0;

    bool IsNull() const { return Kind == Kinds::Null; }
    bool IsText() const { return Kind == Kinds::Text; }
    bool IsNumber() const { return Kind == Kinds::Integer || Kind == Kinds::Real; }
    // A number as a double (0 for Null, text and bytes).
    double Number() const { return Kind == Kinds::Integer ? double(Integer) : Kind == Kinds::Real ? Real : 0.0; }
    // Text (or bytes) as stored; "" for Null and numbers.
    QUtf8StringView Utf8() const { return QUtf8StringView(Data, Size); }
    // Text decoded; "" for Null and numbers.
    QString Text() const { return QString::fromUtf8(Data, Size); }
};

// The value of column col of a statement's current row (its text and bytes
// point into the statement's row).
StoredValue ColumnStored(sqlite3_stmt* st, int col);

} // namespace dao
