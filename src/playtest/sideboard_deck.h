#pragma once

#include "app/outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

class CommandQuestions;
class Recordset;

// One player's deck as the sideboard editor splits it: a line per card copy
// (the zone entry without the face-down marker) in the main deck and in the
// sideboard.
struct SideboardDeck {
    QStringList Deck;
    QStringList Sideboard;
    int DeckCount = 0;
    int SideboardCount = 0;
};

// Reads a deck file's rows in stored order: max(0, Qty - Sideboard) deck
// lines and max(0, Sideboard) sideboard lines per row. Refused for a file that
// is no deck ("You can only load Deck database types."); failed after the row
// that took either count past 300 ("Error: Deck too large (>300 cards)",
// information style) or with "Deck Load Error" and the description. The
// lists keep what was read. A file the kind test refuses is told through
// questions first.
Outcome LoadSideboardDeck(CommandQuestions& questions, const QString& path, SideboardDeck& out);

// Moves the selected rows of from (visited last to first) to the end of to,
// so several selected lines arrive in reverse order.
void MoveSelectedLines(QStringList& from, const QList<int>& selectedRows, QStringList& to);

// The master list's details of a list line as rich text, or "" when the card
// is not there (a nearest key counts only with the same base name). tabTwips:
// the tab position of the type and P/T lines.
QString CardDetailsRtf(Recordset* master, const QString& line, int tabTwips);
