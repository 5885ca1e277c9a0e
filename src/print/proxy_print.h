#pragma once

#include "app/database_kinds.h"
#include "app/outcome.h"
#include "platform/dao/database.h"

#include <QMarginsF>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <optional>

struct AppState;
class GridSlot;
class CommandQuestions;

// One entry of the proxy queue, split: the text before the first TAB, the
// edition code between the first and the second TAB (whole, never cut), and
// the rarity after the second TAB.
struct ProxyQueueParts {
    QString Name;
    QString Edition;
    QString Rarity;
};
ProxyQueueParts SplitProxyQueueEntry(const QString& entry);

// The queue entry of a grid row (field names and values as the grid gives
// them): name TAB edition TAB rarity, a Null field as ""; a row of a
// Language-kind file gives its name and two TABs.
QString ProxyQueueEntry(const QStringList& names, const QVariantList& values, DatabaseKind kind);

// A page of proxies: the cards at their real size (740 x 1030 design units
// of 1/300 inch), never smaller. The sheet is 2400 x 3150 units (3150 x 2400
// on a page wider than high), or the printable area where that is smaller;
// it takes two by two cards for four a page, three by three for any other
// count, or as many of them across and down as the sheet holds. With
// spacing the room the cards leave is shared out in equal gaps before,
// between and after them (307 x 363 for four on the whole sheet, 45 x 15 for
// nine); without it the cards meet from the sheet's corner. The sheet lies
// in the middle of the paper, as far as the printable area lets it: the
// margins left and right of it are equal, and so are those above and below.
struct ProxyPage {
    int Columns = 2;
    int Rows = 2;
    int GapX = 0;
    int GapY = 0;
    // The sheet's corner, in design units from the corner of the printable area.
    QPoint Sheet;
    int PerPage() const { return Columns * Rows; }
    // Where card slot i (0-based, filled row by row) lies, in design units
    // from the corner of the printable area; nothing past the page's slots.
    std::optional<QPoint> SlotOrigin(int i) const;
};
// The page for n cards a page on a printable area of roomWidth x roomHeight
// design units, on a paper that reaches `paper` past it (the printable
// area's margins; none: the printable area is the paper).
ProxyPage ProxyPageLayout(int n, bool spacing, double roomWidth, double roomHeight, const QMarginsF& paper = {});

// What the proxy printout does after a failure, by its error number.
enum class ProxyErrorAction {
    SkipStep,          // 53, 76: a file or folder not found; the step is left out
    EndQuietly,        // 3021, 91, 32755: the printout ends without a message
    EndDocAndContinue, // 396: the open document is ended, printing goes on
    Report,            // anything else: "Print Proxy Error" with the number and text
};
ProxyErrorAction ClassifyProxyError(int number);

// What the proxy printout is given by the queue window.
struct ProxyPrintRequest {
    // The queue, in order.
    QStringList Entries;
    // Rows selected in the grid: the progress box is shown for more than one.
    int SelectedRows = 0;
    // The records of the grid (its slot's set): the row of each card's name
    // and edition gives the language name. Null: no language names.
    RecordsetPtr GridRows;
    // The grid the cards were queued from (none: refused as no user database).
    const GridSlot* Grid = nullptr;
};

// How the proxy printout ended: Sent when the cards went to the printer (the
// document was taken); not after a refusal, a cancel, a failure, or when no
// card was printed.
struct ProxyPrinted {
    bool Sent = false;
    Outcome End;
};

// Prints the queued cards as proxies at their real size, four or nine a
// page (the proxy options of the settings; fewer on a paper that holds
// fewer, ProxyPageLayout), on the printer and paper the user chooses, in the
// orientation chosen there. Refused without a master list or a card list
// in the grid. Each entry's card is looked up in the master list by name
// and edition (then name + " (1)", then the nearest key, which counts only
// when its base name is the card's); a card not found is told through
// `questions` and takes no slot. Cancel in the progress box drops the
// whole document. Failures are handled by
// ClassifyProxyError: one reported with the trace on is told through
// `questions` and printing goes on; without it, the printout fails with
// "Print Proxy Error". Cards with a text that did not fit its place (a name
// or type line on its bar, a rules text in its box) are named in one notice
// at the end.
ProxyPrinted PrintProxy(AppState& state, CommandQuestions& questions, const ProxyPrintRequest& request);
