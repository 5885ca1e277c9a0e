#pragma once

#include <QString>

// Which built-in picture or picture file shows a card on the drawn card face.
// Codes and names are compared without regard to case.

// The frame picture for a colour code and finish: "imgb"/"imgbf", "imgu"/"imguf",
// "imgg"/"imggf", "imgw"/"imgwf", "imgr"/"imgrf", "imggold", "imgart"/"imgartf",
// "imglnd"/"imglndf"; foil only when the whole print format is "F". "" (no
// frame) for any other colour code, a code with blanks included.
QString FrameName(const QString& colorCode, const QString& printFormat);

// The frame shown where FrameName gives none: the plain colourless frame.
inline constexpr const char* NeutralFrameName = "imgart";

// The colour symbol shown in the art box when the card's picture file is
// missing ("imgbsym" ... "imgartsym"); "" for an unknown colour code.
QString ColorSymbolName(const QString& colorCode);

// The edition symbol for an edition code (whole code, not trimmed), the
// rarity (for editions with a symbol per rarity) and the working card name
// (for the promotional cards, "PR"); "" when the code has no symbol.
QString EditionSymbolName(const QString& edition, const QString& rarity, const QString& cardName);

// The built-in picture laid over the face of a split card, "" for other names.
QString SplitCardPictureName(const QString& cardName);

// The file path of a card's Picture value: "\" is read as "/"; a value that
// begins with "/" or "\" or has ":" as its second character is used as it
// stands, any other is appended to the picture folder. "" for "".
QString ResolvePicturePath(const QString& picture, const QString& picturePath);

// The full-card scan that may lie beside a picture: every ".jpg" (any case)
// replaced by ".full.jpg". "" when the result names no ".full." file (a
// picture that is no JPEG has no scan).
QString ScanCandidate(const QString& picturePath);
