#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Price lists merged into the Value field of a card file:
//  - the dealer lists (non-foil and foil), comma-separated lines of seven
//    fields or, when the card's name holds a comma, eight:
//      Lightning Bolt (4th),0.25, C, Red, ...
//  - a generic list of a card name, two blanks and a value:
//      Lightning Bolt  0.25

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
    float Price = 0;
};

// A dealer list line: nothing for a line that is not a price line (no comma,
// fewer than seven or more than eight commas). The name (before the first
// comma, or the second on an eight-comma line) is cut to 70 characters,
// corrected through the dealer's spelling table, split into a name and a
// parenthesised edition tag ("Lightning Bolt (4th)" -> "Lightning Bolt",
// "4E") and cut to 40 characters; the price is read from the text after the
// name's comma up to the next ", ".
std::optional<PriceLine> ParseDealerPriceLine(const QString& line);

// A generic list line: nothing for a line of four characters or fewer, or
// one with neither two blanks in a row nor a comma. The name is the text
// before the first two blanks (else before the first comma), the price the
// text after them.
std::optional<PriceLine> ParseGenericPriceLine(const QString& line);

// The line read as the list kind says.
std::optional<PriceLine> ParsePriceLine(int kind, const QString& line);

// The dealer's spelling of a name corrected ("Alexi Zephyr Mage" ->
// "Alexi, Zephyr Mage"); other names come back unchanged. Case is ignored.
QString DealerNameFix(const QString& name);

// The edition code a dealer's tag stands for ("4TH" -> "4E", "A" -> "AL");
// other tags come back unchanged. Case is ignored.
QString DealerEditionTag(const QString& tag);
