#pragma once

#include "app/outcome.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

struct AppState;
class CommandQuestions;
class GridSelection;
class GridSlot;

// What the PrintFormat dialog shows, and its answer on OK.
struct PrintFormatRequest {
    QString Title;          // the printout's title
    int16_t UseFormat = 1;  // 2 preselects the custom format, anything else the built-in one
};
struct PrintFormatAnswer {
    QString Title;
    int16_t UseFormat = 1;  // 1 built-in format, 2 custom format
};

// What the card-list print command needs of the main window.
struct CardListPrintHost {
    // The grids' selected rows.
    GridSelection* Selection = nullptr;
    // Shows the PrintFormat dialog modally; nothing when it was cancelled.
    std::function<std::optional<PrintFormatAnswer>(const PrintFormatRequest&)> ShowPrintFormat;
};

// The title a printout of the grid gets: fixed texts for the master and
// language lists; for a deck or inventory the Info row's Title and " - " (or
// "MtG Deck - " / "MtG Inventory List - " when there is no row), then the
// file's name. Throws VbError when the Info table cannot be read
// (TableNotFound, with MissingInfoTableText, when the file has none).
QString CardListPrintTitle(AppState& state, const GridSlot& grid);

// The message for a deck or inventory file without its Info table.
QString MissingInfoTableText(const QString& path);

// A field of a deck or inventory file's Info row as text (Null as ""); none
// when the table has no row. Throws VbError TableNotFound (with
// MissingInfoTableText) when the file has no Info table.
std::optional<QString> InfoRowField(const QString& path, const QString& field);

// The card-list print command for the grid: asks for the
// printer (or a text file, through `questions`), the title and the format,
// then prints the list with PrintCardList and returns how it ended. Refused
// when the grid holds no list or the file has no Info table; cancelled
// quietly in any of its dialogs; failed with "Print Error" and the
// description.
Outcome StartCardListPrint(AppState& state, CommandQuestions& questions, GridSlot& grid, CardListPrintHost& host);
