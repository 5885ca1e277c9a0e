#pragma once

#include <QString>
#include <array>
#include <cstdint>

class Recordset;

// One object on the playtest table: a card put into play, a token, a copy or
// a generic counter. Flags hold -1 for yes and 0 for no. Text fields keep at
// most their width (CardObjectWidths); the edition code is kept whole.
struct CardObject {
    int16_t InUse = 0;
    QString Name;        // as shown; "COUNTER" marks a generic counter
    QString Edition;     // edition code
    QString Picture;     // picture file, relative to the picture folder unless absolute
    QString Cost;        // casting cost as the master list stores it
    int16_t HasCounter = 0;
    int16_t Owner = 0;   // 1 or 2; 0 for a generic counter
    QString PT;          // power/toughness text
    int32_t TextColor = 0; // RGB of the name and P/T
    int32_t CardColor = 0; // RGB of the card's background
    int16_t FaceDown = 0;
    int16_t TappedOnEntry = 0;
    int16_t AutoUntap = -1;
    // The card's colour code, which picks the built-in artwork shown when the
    // card has no picture file.
    QString ColorCode;

    bool IsCounter() const { return Name.trimmed() == QLatin1String("COUNTER"); }
};

// Widths of the text fields of a card object.
namespace CardObjectWidths {
inline constexpr int Name = 32;
inline constexpr int Picture = 128;
inline constexpr int Cost = 16;
inline constexpr int PT = 16;
} // namespace CardObjectWidths

inline constexpr int MaxCardObjects = 60;

// The table of card objects: slots 1 to 60 (slot 0 is never used).
using CardTable = std::array<CardObject, MaxCardObjects + 1>;

// Black or white, whichever stands out more on the background: the colour of
// a card's name and P/T. One of the two always reaches 4.5:1.
int32_t ReadableTextColor(int32_t background);

// Text cut to a field's width.
QString CutToWidth(const QString& text, int width);
// The name as a card object stores it for others to read: cut to 32
// characters and padded with blanks to 32.
QString StoredName(const CardObject& card);

// Takes the first free slot (1..60, lowest first) and resets its fields:
// InUse -1; Name, PT, Cost, Picture empty; HasCounter, TextColor, Owner,
// FaceDown, TappedOnEntry 0; AutoUntap -1 (Edition and CardColor are left for
// whoever fills the slot). -1 when every slot is taken.
int GetCardNumber(CardTable& table);

// What the master list tells about a card put into play.
struct PlaytestCardValues {
    bool Found = false;
    QString Text;
    QString Color;
    QString PT;
    QString Cost;
    QString Picture;
};

// Looks a card up in the master list's Cards table (index PrimaryKey on Name
// and Edition current). With an edition: the exact pair, then name + " (1)"
// with the edition, then the nearest key at or before the pair; without an
// edition the nearest name at or before it. A nearest key that does not count
// is followed by the nearest at or after it, so that "Forest" finds
// "Forest (1)". A row counts only when its base name equals the wanted name
// (case ignored). Null fields read as "".
PlaytestCardValues LookUpPlaytestCard(Recordset* master, const QString& name, const QString& edition);

// True when a card's rules text makes it enter play tapped ("omes into play
// tapped" or "begins tapped", case matters).
bool EntersTapped(const QString& rulesText);

// The name as printed on a card: a leading "Snow-Covered" reads "SC", then a
// leading "Circle of Protection: " reads "CoP: ".
QString PrintedCardName(const QString& name);

// The zone entry a card object goes back into a list as: never face down.
QString ZoneEntryOfCard(const CardObject& card);

// The coin's and the die's result for a uniform draw r in [0, 1):
// "TAILS" when r <= 0.5, else "HEADS"; the die 1 to 6.
QString CoinResult(float r);
int DieResult(float r);
