#pragma once

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// Everything the card view window shows for one card, filled by
// GetViewCardData and rendered whole by the window, so that nothing of the
// previously shown card stays mixed with a new one.
struct ViewCardData {
    // False when the build ended before a card was chosen (no master list, no
    // database in the grid, an empty request, a grid without a current row):
    // the window keeps what it shows.
    bool Show = false;

    // The card was found in the master list (or comes from a Master grid row).
    bool FoundInMaster = false;
    // Shown to the user when the card was not found in the master list; "" otherwise.
    QString Note;

    // Window caption: "View Card - " and the language name or the name.
    QString Caption;

    // The card values. Name is the working name (reduced to its base name by
    // the card-face and rulings stages); Artist holds its first "&" doubled.
    QString Name;
    QString Edition;
    QString LangName;
    QString PT;
    QString Type;
    QString TypeText; // the expanded type line
    QString Color;
    QString Rarity;
    QString Picture;
    QString Cost;
    QString Text;
    QString Artist;
    QString Flavor;
    QString PrintFormat;

    // Words of the "Card Text" tab.
    QString ColorWord;
    QString RarityWord;
    QString FoilWord;

    // "Card Text" tab: rich text.
    QString CardTextRTF;

    // Drawn card face.
    QString FrameName;     // "" when the colour has none: Frame is then the neutral frame
    QImage Frame;
    QString NameLabel;
    QString PTLabel;
    QString TypeLabel;
    QString CostCircles;   // costlabel(0)
    QString CostSymbols;   // costlabel(1)
    std::optional<int32_t> CostColor; // RGB of the circles; unset: keep the design colour
    QString FaceTextRTF;   // cardtext
    QString ArtistLabel;   // "Illus.  " and the artist, one "&"
    QString EditionSymbolName;
    QImage EditionSymbol;

    // Pictures.
    QString PicturePath;   // the Picture value as a file path, "" for none
    QString ArtImageName;  // built-in colour symbol used for a missing file
    QImage ArtImage;       // cardimage
    QString FullImageSource; // the scan file or the split-card picture's name
    QImage FullImage;      // fullimage
    bool FullImageVisible = false;

    // Rulings tab and the language names (English first, then German,
    // French, Italian, Spanish, Portuguese, Chinese, Japanese, Korean).
    QString Rulings;
    std::array<QString, 9> LangText;
};
