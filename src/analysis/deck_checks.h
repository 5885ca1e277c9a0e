#pragma once

#include "analysis/deck_tools.h"
#include "analysis/mana_curve.h"
#include "app/outcome.h"

#include <QStringList>
#include <vector>

struct AppState;
class GridSlot;

// The statistics window's deck tools on the deck a grid shows, each
// reading the files through connections of its own. They report their
// failures as lines of the window's message list (a TAB, "ERROR: " and the
// description), never as a message box.

// Loads the deck of the grid as copies (in table order), each with its
// master list's Tourney text. False after adding its error line to `lines`.
bool LoadDeckCards(AppState& state, const GridSlot& grid, std::vector<DeckCopy>& copies, QStringList& lines);

// The inventory check of the deck against the default inventory: the lines
// it adds to the message list, from "Inventory Check:" on.
QStringList CheckInventory(AppState& state, const GridSlot& grid);

// What the legality check adds to the message list (an empty line and the
// heading first), or, with no lines, why it was refused.
struct LegalityCheck {
    QStringList Lines;
    Outcome End;
};

// The legality check for format 1 to 4: refused (a grid that does not hold a
// deck, Type II without a master list) with no lines; otherwise reloads
// `copies` and returns the lines it adds.
LegalityCheck CheckLegality(AppState& state, const GridSlot& grid, int format, std::vector<DeckCopy>& copies);

// The text curve of the deck of the grid: the heading and the seven
// bucket lines, or an error line.
QStringList ManaCurveText(AppState& state, const GridSlot& grid);
