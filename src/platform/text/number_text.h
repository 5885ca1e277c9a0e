#pragma once

#include <QString>
#include <optional>

// Reading numbers out of texts, one rule per use. (Val, CInt and CLng are in
// platform/text/vb.h; the lenient reader of typed amounts is ParseNumber.)

// The whole text as a number: blanks around it allowed, a sign, digits with
// an optional fraction and exponent, or "&H"/"&O" forms. False for anything
// else, "" included.
bool StrictNumber(const QString& text, double& out);

// The number a text begins with (blanks before it skipped), reading as far as
// the characters can continue a decimal number; 0 when there is none.
double LeadingNumber(const QString& text);

// The signed whole number at the start of a text: an optional "-", then
// digits; anything after the digits is ignored; no digits read 0. Large
// values saturate so that a range check can refuse them.
long long LeadingInteger(const QString& text);

// A number as a quantity cell shows it: leading blanks skipped, the digits up
// to the first other character, 0 when there are none.
int LeadingDigits(const QString& text);

// A number typed into a grid's cell or a box of the record editor, read
// whole: blanks around it allowed, "." as its decimal point ("1,234.5" with
// its thousands grouped), else as the user's locale writes numbers; an amount
// (`currency`) may carry the locale's currency sign. Nothing for any other
// text ("1,50" in an English locale, "12abc", "").
std::optional<double> TypedNumber(const QString& text, bool currency);
