#pragma once

#include "app/outcome.h"

#include <QString>
#include <QStringList>

struct AppState;
class CommandQuestions;

// The card text and slot letter of one line of the sealed-deck list (colour
// code TAB name TAB slot letter TAB edition code), split at its TABs. A
// "(no more cards!)" line and an empty line give two empty texts.
struct SealedPrintRow {
    QString Color;
    QString Name;
    QString Slot;
    bool Empty = true;
    // A line without TABs: Name holds it whole.
    bool Whole = false;
};
SealedPrintRow SealedPrintRowOf(const QString& line);

// The sealed-deck report: the lines of the sealed-deck list under the title
// "Practice Sealed Deck", two columns of rows a page (card, slot letter), or
// the same rows appended to a text file. With OutputPath "" it asks for the
// printer, whose dialog may turn the output into a text file (the chosen
// path is written back into OutputPath); with a path it writes that file.
// An empty list only beeps. After a failure ("Error n: text", or "The sealed
// deck was not printed") the pages done so far are sent.
Outcome PrintSealedDeck(AppState& state, CommandQuestions& questions, const QStringList& lines, QString& OutputPath);
