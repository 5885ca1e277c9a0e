#pragma once

#include <QString>

// Escaping of text that goes into the RTF strings the program builds.
namespace richtext {

// "\", "{" and "}" with a backslash in front; everything else unchanged.
QString RtfEscapeSpecials(const QString& text);

// Every character above 127 as "\uN?" (N the UTF-16 code unit as a signed
// 16-bit number, "?" the replacement a reader skips); ASCII unchanged.
// A character outside the Basic Multilingual Plane becomes two such codes.
QString RtfEscapeNonAscii(const QString& text);

// Card data as RTF text: both of the above.
QString RtfEscape(const QString& text);

} // namespace richtext
