#pragma once

#include "app/outcome.h"
#include "app/print_format.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <functional>

struct AppState;
class CommandQuestions;
class GridSlot;
class LineOutput;
class Printer;

// The selected rows of a grid, as the card-list printout reads them. The main
// window gives its grids; tests give a list.
class GridSelection {
public:
    virtual ~GridSelection() = default;
    // Rows selected in the grid.
    virtual int SelBookmarkCount(const GridSlot& grid) const = 0;
    // Calls fn with the field names and values of each selected row, in
    // selection order, until fn returns false. The last row visited becomes
    // the grid's current row.
    virtual void ForEachSelectedRow(const GridSlot& grid,
                                    const std::function<bool(const QStringList& names, const QVariantList& values)>& fn) = 0;
};

// Prints the records of the grid with the entry of Format for the
// grid's kind: on `device` when FilePath is "", else appended to the text file
// FilePath. SelectedOnly 1 prints the grid's selected rows (through
// `selection`), 0 every record of the grid's current selection (filter and
// sort order), read from its file. Title (the print-format dialog's), column
// headings, rows, several list columns a page, then the file's comments and
// the statistics report (a report that fails is told through `questions`
// and the list is sent without it). Shows the progress box with Cancel; a
// cancelled printout sends what was printed so far. Refused with the reason
// when there is no list, no row, no field or no printer; after an error it
// fails ("Error n: text", or "The card list was not printed" when the
// document could not be sent) and the printer document is dropped.
Outcome PrintCardList(AppState& state, CommandQuestions& questions, GridSlot& grid, const QString& Title,
                      const QString& FilePath, int16_t SelectedOnly, const PrintFormatType& Format, Printer* device,
                      GridSelection* selection);

// Writes Content word-wrapped at Width characters, each line starting at
// column Indent (0 counts as 1), to `out`. On the printer (ToTextFile false)
// with the print margin on, an Indent below 3 becomes 3 (the caller's
// variable holds the raised value). A line feed (with or without a carriage
// return before it) ends a line; a line without a blank within the width is
// cut at the width. A Width below 1 does not wrap: each line is written whole.
void PrintWrappedText(const QString& Content, int Width, int16_t& Indent, bool ToTextFile, bool PrintMargin,
                      LineOutput& out);
