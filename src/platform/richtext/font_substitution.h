#pragma once

#include <QString>
#include <QStringList>

class QFont;

// Font faces named by our documents and settings, resolved on this system.
// The Windows faces the program names have metric-compatible Liberation
// fonts: Arial and MS Sans Serif read as Liberation Sans, Times New Roman as
// Liberation Serif. A face that is not installed (the mana-symbol font when
// its file is missing) falls back to the ordinary font through Qt's own
// font matching.
namespace richtext {

// The Liberation family for a Windows face (compared without regard to
// case), or "" when the face has none.
QString SubstituteFontFamily(const QString& face);

// The family list to hand to QFont / QTextCharFormat: the face itself, then
// its substitute when it has one. Empty for an empty face.
QStringList FontFamiliesFor(const QString& face);

// Sets the families of a font from a face name.
void ApplyFontFace(QFont& font, const QString& face);

// The installed family that shows a face on this system: the face itself
// when it is installed, else the first installed of its substitutes (those
// set for the process with QFont::insertSubstitution, then its Liberation
// family), else the face unchanged (Qt's own matching then picks a font).
// A window font made with this family is found at once: a face that is not
// installed makes Qt ask the system's font configuration for fallbacks every
// time a new face, size or weight is first drawn, which costs more than
// loading the font. The answer for each face is kept until
// ForgetInstalledFontFamilies.
QString InstalledFontFamily(const QString& face);

// Fonts were added to the process or substitutes changed: the faces are
// looked up again.
void ForgetInstalledFontFamilies();

} // namespace richtext
