#pragma once

#include <QString>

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
