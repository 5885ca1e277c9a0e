#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Price lists merged into the Value field of a card file:
//  - the dealer lists (non-foil and foil), comma-separated lines of seven
//    fields or, when the card's name holds a comma, eight:
//      Lightning Bolt (4th),0.25, C, Red, ...
//  - a generic list of a card name, two blanks and a value, or of comma-
//    separated fields, a card name and a value first, as spreadsheets write
//    them (names and values in double quotes where they hold a comma, an
//    empty field at the end of every line):
//      Lightning Bolt  0.25
//      Lightning Bolt,0.25,
//      "Borrowing 100,000 Arrows","1,234.56",

enum PriceListKind : int16_t {
    NonFoilList = 0,
    FoilList = 1,
    GenericList = 3,
};

// What one line gives: the card's name, an edition code (dealer lists only;
// "" for none) and the price as the list states it.
struct PriceLine {
    QString Name;
    QString Tag;
    double Price = 0; // as written: a price of 1,024 or more keeps its cents
    // The price field as the line has it, and whether it is a number (read
    // by ReadWrittenAmount); a field that is no number gives no price and is
    // reported, never guessed at.
    QString PriceText;
    bool PriceRead = false;
    // A price that reads two ways gives no price either; its two readings,
    // for the report ("1.234 or 1234"): a separator that may group thousands
    // ("1,234", ThousandsReading), or on a comma-separated line a number that
    // goes on in the next field ("1,52" is 1 or 1.52). PriceText is then the
    // number as written, both fields for the second.
    QString Readings;
};

// A dealer list line: nothing for a line that is not a price line (no comma,
// fewer than seven or more than eight commas). The name (before the first
// comma, or the second on an eight-comma line) is cut to 70 characters,
// corrected through the dealer's spelling table, split into a name and a
// parenthesised edition tag ("Lightning Bolt (4th)" -> "Lightning Bolt",
// "4E") and cut to 40 characters; the price field is the text after the
// name's comma up to the next ", ". A price that reads two ways gives
// none (Readings).
std::optional<PriceLine> ParseDealerPriceLine(const QString& line);

// A generic list line: nothing for a line of four characters or fewer, or
// one with neither two blanks in a row nor a comma. The name is the text
// before the first two blanks (else before the first comma; a name in double
// quotes is the quoted text); the price field is the field after it: up to
// the next comma on a comma-separated line, up to the next two blanks, TAB,
// or comma that ends a field (", " or a last ",") after two blanks; a field
// in double quotes is the quoted text. Blanks at the end of the line are no
// part of any field. A price that reads two ways gives none (Readings).
std::optional<PriceLine> ParseGenericPriceLine(const QString& line);

// The line read as the list kind says.
std::optional<PriceLine> ParsePriceLine(int kind, const QString& line);

// Whether a line has the shape of the list kind's price lines: a card name
// and a price field that is a number.
bool IsPriceLine(const std::optional<PriceLine>& line);

// The dealer's spelling of a name corrected ("Alexi Zephyr Mage" ->
// "Alexi, Zephyr Mage"); other names come back unchanged. Case is ignored.
QString DealerNameFix(const QString& name);

// The edition code a dealer's tag stands for ("4TH" -> "4E", "A" -> "AL");
// other tags come back unchanged. Case is ignored.
QString DealerEditionTag(const QString& tag);
