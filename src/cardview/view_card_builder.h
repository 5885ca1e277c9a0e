#pragma once

#include "cardview/view_card_data.h"

#include <QString>

struct AppState;
class GridSlot;
class CommandQuestions;
class Recordset;

// Building what the card view shows for a request: a playtest card, a line
// of the sealed-deck list, or the current record of a grid. The card is
// looked up in the master list (Slots.Master().Table(): index PrimaryKey on Name
// and Edition).

// What the card view is asked to show.
struct ViewCardRequest {
    enum class From { Grid, PlayTest, SealedDeck };
    From Source = From::Grid;
    // PlayTest: the playtest card's text (ParsePlaytestText); SealedDeck: the
    // selected line of the sealed-deck list (ParseSealedDeckLine).
    QString Text;
    // Grid: the grid whose current record is shown (its slot's rows).
    const GridSlot* FromGrid = nullptr;

    static ViewCardRequest Grid(const GridSlot& grid) { return {From::Grid, QString(), &grid}; }
    static ViewCardRequest PlayTest(const QString& text) { return {From::PlayTest, text, nullptr}; }
    static ViewCardRequest SealedDeck(const QString& line) { return {From::SealedDeck, line, nullptr}; }
};

// A card as a request names it.
struct ViewCardRequestValues {
    bool Valid = false; // false: the text names no card
    QString Name;
    QString Edition;
};

// A playtest card's text: a zone entry ("(face down)" TAB, name TAB "{cost}"
// TAB "|" edition; the marker and the cost are optional) or a card in play
// (the name padded with blanks, TAB, "|" edition). Fields are split at TABs;
// the edition code is taken whole.
ViewCardRequestValues ParsePlaytestText(const QString& text);

// A sealed-deck list line: colour code TAB name TAB slot letter TAB edition
// code. A line without TAB (such as "(no more cards!)") names no card. The
// edition code is taken whole.
ViewCardRequestValues ParseSealedDeckLine(const QString& line);

// The master list's code for a requested edition code: "TP" -> "TE",
// "AL" -> "A", "BE" -> "B" (whole code, case ignored); others unchanged.
QString ViewCardEditionAlias(const QString& edition);

// Looks a card up in the master list's table recordset (index PrimaryKey
// current): by name and edition, then by name + " (1)" and edition, then
// the nearest key at or after (name, edition); without an edition the
// nearest key at or after the name. A nearest row counts only when its base
// name equals the wanted base name (case ignored). True when found; the
// recordset then stands on the row.
bool SeekMasterCard(Recordset& master, const QString& name, const QString& edition);

// The words of the "Card Text" tab.
QString ViewCardColorWord(const QString& color);      // "Red " ... "Multicolor ", or ""
QString ViewCardRarityWord(const QString& rarity);    // "Common", "Rare", "UltraRare", "Uncommon"
QString ViewCardFoilWord(const QString& printFormat); // " Foil " or " Non-Foil "

// "View Card - " followed by the language name, or the name when the language
// name is "" or "<unknown>".
QString ViewCardCaption(const QString& name, const QString& langName);

// Builds the card view's content for a request. An error of a step is told
// through questions ("Database lookup error " ... with the stage word) and
// the build goes on with its next step; the same error again in that build
// (a file that can no longer be read fails every read) is not told again.
ViewCardData GetViewCardData(AppState& state, CommandQuestions& questions, const ViewCardRequest& request);
