#pragma once

#include <QString>

// A card copy in a zone list (hand, library, graveyard, removed from the
// game) or the sideboard editor: optionally "(face down)" and a TAB, then the
// name, a TAB, "{" cost "}" when the card has a cost, a TAB, "|" and the
// edition code. Edition codes are kept whole.
namespace zone {

inline constexpr const char* FaceDownMarker = "(face down)";

// Face down exactly when the first 11 characters are "(face down)" (case matters).
bool IsFaceDown(const QString& entry);
// The entry without the marker and its TAB (from the 13th character on); a
// face-up entry comes back unchanged.
QString FaceUp(const QString& entry);
// The entry with the marker and a TAB in front; never doubled.
QString FaceDown(const QString& entry);

// Builds an entry: name TAB ["{" cost "}"] TAB "|" edition. The cost and the
// edition are trimmed; a blank cost leaves the two TABs side by side.
QString MakeEntry(const QString& name, const QString& cost, const QString& edition);

// Readers' split of an entry (the marker, when present, is dropped first):
// the name is the text before the first TAB (the whole text without a TAB);
// the edition the text after the first TAB followed by "|" ("" when there is
// none).
QString EntryName(const QString& entry);
QString EntryEdition(const QString& entry);

// What assistive technology reads of an entry: a card face down only that
// it is ("face-down card"), a card face up as a zone list shows it, its
// name and its cost ("Prescient Chimera, 3UU"; a card without a cost its
// name alone).
QString SpokenEntry(const QString& entry);

} // namespace zone
