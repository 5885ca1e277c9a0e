#pragma once

#include <QString>

class QTextDocument;

namespace richtext {

// Reads the subset of RTF that the program itself writes into a
// QTextDocument: groups, the font table (\fonttbl, \fN names), the colour
// table (\colortbl with \redN\greenN\blueN; an empty entry is the automatic
// colour), \deffN, \plain, \fN, \fsN (half-points), \cfN, \b, \i, \ul,
// \ulnone, \par, \pard, \line, \tab, \txN, \ql, \qc, \qr, \qj, \ucN, \uN,
// \'hh (Windows-1252), the escapes \\ \{ \}, and a few character words
// (\emdash, \bullet, quotes...). Unknown control words are skipped, and so
// are {\*...} destinations and the usual non-text destinations (style sheet,
// document info, pictures, headers and footers). Text that does not begin
// with "{\rtf" is taken as plain text.
//
// As in RTF, \par ends a paragraph: the text "a\par }" is one paragraph; only
// text (or another \par) after a \par opens the next one. Paragraph
// properties are those in force where the paragraph ends.
class RtfReader {
public:
    // Replaces the content of doc with the document rtf describes.
    static void Read(const QString& rtf, QTextDocument& doc);
};

} // namespace richtext
