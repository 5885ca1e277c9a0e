#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

class Recordset;

// The converted casting cost of a cost text (letter case ignored): "10" is
// ten; otherwise each digit counts its own value, W U B R G count 1, X counts
// 3, and a leading "XX" is worth 7 ("3RR" 5, "XR" 4, "XXG" 8, "12" 3).
int ConvertedManaCost(const QString& cost);

// Main-deck copies per bucket: index 0 holds converted cost 0 and 1, 1 to 5
// the costs 2 to 6, index 6 cost 7 and above.
using CurveCounts = std::array<int64_t, 7>;

// The bucket (0 to 6) of a converted cost.
int CurveBucket(int convertedCost);

// The curve of a deck's Cards rows, walked from the first: each row with a
// cost adds its main-deck copies (Qty less Sideboard, when above 0) to its
// bucket. Throws VbError for a missing field.
CurveCounts ManaCurveCounts(Recordset& cards);

// The curve of the deck file at path, read through a connection of its
// own; no counts for no path. A file that cannot be opened or read throws
// its error.
std::optional<CurveCounts> ManaCurveCounts(const QString& path);

// The label of a bucket: "0-1", "2" to "6", "7+".
QString CurveLabel(int bucket);

// The seven lines of the text curve: the label right-aligned behind blanks,
// " mana", a TAB, a bar of two characters of code 127 per card and the
// count after one blank.
QStringList ManaCurveTextLines(const CurveCounts& counts);

// The top of the chart's vertical scale: the largest count, at least 8.
int64_t CurveScaleTop(const CurveCounts& counts);
