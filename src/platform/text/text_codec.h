#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringConverter>
#include <optional>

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

// The encoding of a file of two or four bytes a character: UTF-32 or UTF-16
// by its byte-order mark, else UTF-16 when the zero bytes of its ASCII
// characters all stand on one side of each pair among its first bytes.
// Nothing for a file of one byte a character (UTF-8, Windows-1252).
std::optional<QStringConverter::Encoding> WideEncoding(QByteArrayView bytes);

// The name of such an encoding as a message gives it ("UTF-16").
QString EncodingName(QStringConverter::Encoding encoding);

// True when the bytes of a one-byte-a-character file hold control bytes
// that no text holds (NUL and the like; TAB, LF, FF, CR and the end-of-file
// mark Ctrl+Z of older programs are text): the file is binary.
bool HoldsBinary(QByteArrayView bytes);

// The bytes the program writes: UTF-8 without a byte-order mark.
QByteArray Encode(const QString& text);

} // namespace textcodec
