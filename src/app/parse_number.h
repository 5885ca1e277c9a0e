#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A lenient number reader for typed amounts: keeps the digits, reads "," and
// "." alike as separators and takes the last separator as the decimal point;
// signs, currency symbols, blanks and letters are dropped. "1.234,56" and
// "1,234.56" give 1234.56, "12,5" gives 12.5, "1,234" gives 1.234, "-3" gives
// 3, "$ 4.50" gives 4.5, "1e5" gives 15; text without digits gives 0.
// This form trims the caller's text in place.
double ParseNumber(QString& text);
double ParseNumber(const QString& text);

// An amount as lists write it, read whole or not at all: digits with at most
// one decimal separator, "." or ","; before it the digits may be grouped in
// threes by the other of the two, or by a blank or an apostrophe
// ("1,234.56", "1.234,56", "1 234,56", "1,234,567"); a currency sign may
// stand before or after it ("$2.50", "2,50 €"). A separator that stands
// alone is the decimal point, as ParseNumber reads it ("12,5", "1,234" is
// 1.234). Nothing for any other text: no digits, a sign, letters, an
// exponent, more than one decimal separator, groups that are not threes
// ("1.52,", "n/a", "-3", "1e5", "12,34,5").
std::optional<double> ReadWrittenAmount(const QString& text);

// The other reading of an amount whose one separator may as well group
// thousands: a "." or "," alone after one to three digits, the first not 0,
// and before exactly three ("1,234", "12.500", "$1,234"). ReadWrittenAmount
// takes it for the decimal point (1.234); a list may mean 1234, which this
// gives. Nothing for an amount that reads one way only ("1,50", "0,250",
// "1,234.56", "1234.567").
std::optional<double> ThousandsReading(const QString& text);

// An amount as the program writes it into its text files: its shortest plain
// form with at most four decimals (the decimals a Value keeps), "." as the
// decimal point, no grouping and no exponent ("0.5", "12.75", "3",
// "1234.5678", "-0.25"). ReadWrittenAmount reads it back whole.
QByteArray WrittenAmount(double value);
