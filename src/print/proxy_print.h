#pragma once

#include "app/database_kinds.h"
#include "app/outcome.h"
#include "platform/dao/database.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <optional>

struct AppState;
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

// Where card slot i (0-based) of a page of n cards lies, in design units
// (1/300 inch): two columns for n = 4, three otherwise, filled row by row;
// with spacing, gaps of 307 x 363 (four) or 45 x 15 (nine) before each
// column and row. Nothing for a slot past the ninth.
std::optional<QPoint> ProxySlotOrigin(int i, int n, bool spacing);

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
    // Rows selected in grid Grid: the progress box is shown for more than one.
    int SelectedRows = 0;
    // The records of grid Grid (its data control's set): the row of each card's
    // name and edition gives the language name. Null: no language names.
    RecordsetPtr GridRows;
    // The grid the cards were queued from (1 or 2).
    int Grid = 1;
};

// How the proxy printout ended: Sent when the cards went to the printer (the
// document was taken); not after a refusal, a cancel, a failure, or when no
// card was printed.
struct ProxyPrinted {
    bool Sent = false;
    Outcome End;
};

// Prints the queued cards as proxies, four or nine a page (the proxy options
// of the settings), on the printer the user chooses. Refused without a
// master list or a card list in the grid. Each entry's card is looked up in
// the master list by name and edition (then name + " (1)", then the nearest
// key, which counts only when its base name is the card's); a card not
// found is told through `questions` and takes no slot. Cancel in the
// progress box drops the whole document. Failures are handled by
// ClassifyProxyError: one reported with the trace on is told through
// `questions` and printing goes on; without it, the printout fails with
// "Print Proxy Error". Cards whose rules text was cut to fit are named in
// one notice at the end.
ProxyPrinted PrintProxy(AppState& state, CommandQuestions& questions, const ProxyPrintRequest& request);
