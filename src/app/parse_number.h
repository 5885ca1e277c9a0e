#pragma once

#include <QString>

// A lenient number reader for typed amounts: keeps the digits, reads "," and
// "." alike as separators and takes the last separator as the decimal point;
// signs, currency symbols, blanks and letters are dropped. "1.234,56" and
// "1,234.56" give 1234.56, "12,5" gives 12.5, "1,234" gives 1.234, "-3" gives
// 3, "$ 4.50" gives 4.5, "1e5" gives 15; text without digits gives 0.
// This form trims the caller's text in place.
double ParseNumber(QString& text);
double ParseNumber(const QString& text);
