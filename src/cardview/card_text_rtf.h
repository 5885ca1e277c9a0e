#pragma once

#include <QString>

// Card text in the card-text markup (mana symbols between "<" and ">",
// carriage returns and ";" as line breaks) turned into the rich text of the
// card view: the "Card Text" tab's listing and the card face's rules text.

// What the "Card Text" tab lists for one card, as the card-view builder has
// them (plain card data: the listing escapes it).
struct CardTextListingValues {
    QString Name;       // the working name, as requested
    QString Cost;
    QString TypeText;   // the colour word followed by the expanded type line
    QString FoilWord;   // " Foil " or " Non-Foil "
    QString RarityWord; // "Common", "Rare", "UltraRare" or "Uncommon"
    QString Artist;     // as stored, with a single "&"
    QString Edition;
    QString Text;       // the rules text as stored
};


// The body size in half-points for a text of textLength characters (codes
// included): 20 up to 100, 16 up to 300, 14 up to 500, 12 above; on the card
// face (target 1) 2 less when text and flavour together exceed 200.
int CardTextBodySize(qsizetype textLength, qsizetype flavorLength, int target);

// The whole rich-text document for a card text and its flavour text.
// Text: card markup whose card data has "\", "{" and "}" escaped (it may hold
// RTF codes of its own, as the listing does); it is rewritten in place into
// its converted form. Flavor: plain card data, escaped here. Target 1 is the
// card face, any other value the "Card Text" tab. With the symbol font
// installed the mana symbols are wrapped in the symbol font and coloured and
// the line breaks become paragraphs; without it the text is used as it is.
// Non-ASCII characters are written as \uN? codes. Where an inserted code
// would run into the text after it (a "\par" before a letter or digit, the
// body's "\f0" before a digit) a blank ends the code; it is not shown.
QString FormatCardTextRTF(QString& Text, const QString& Flavor, int Target, bool symbolFontInstalled);

// The "Card Text" tab's listing (name, cost, type, finish and rarity, artist,
// edition, rules text), card data escaped, before conversion.
QString CardTextListing(const CardTextListingValues& values);

// The "Card Text" tab's document: the listing through FormatCardTextRTF with
// target 2.
QString CardTextTabRTF(const CardTextListingValues& values, const QString& flavor,
                       bool symbolFontInstalled);

// The card face's document: the rules text (already broken into lines by the
// caller) escaped and passed with its flavour through FormatCardTextRTF with
// target 1.
QString CardFaceTextRTF(const QString& text, const QString& flavor, bool symbolFontInstalled);
