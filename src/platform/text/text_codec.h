#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Encodings of the text files the program reads and writes.
namespace textcodec {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(QByteArrayView bytes);

// Windows-1252 to text; 0x80-0x9F follow the code page, its five unassigned
// bytes become the control characters of the same number.
QString FromWindows1252(QByteArrayView bytes);
// The same, appended to text.
void AppendWindows1252(QString& text, QByteArrayView bytes);

// The text of a file's bytes: UTF-8 when the bytes are valid UTF-8 (a leading
// byte-order mark is dropped), Windows-1252 otherwise.
QString Decode(const QByteArray& bytes);

// The bytes the program writes: UTF-8 without a byte-order mark.
QByteArray Encode(const QString& text);

} // namespace textcodec
