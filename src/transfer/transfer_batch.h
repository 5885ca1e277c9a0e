#pragma once

#include "app/database_kinds.h"
#include "app/outcome.h"
#include "platform/dao/transaction_guard.h"
#include "platform/text/text_file_writer.h"

#include <QString>
#include <functional>

struct AppState;

// How the changes of a transfer command to a card file ended.
struct BatchEnd {
    bool Cancelled = false; // the user stopped it: nothing was kept
    int ErrorNumber = 0;
    QString Failure;        // the failure's text; empty when there was none
    bool Complete() const { return !Cancelled && Failure.isEmpty(); }
    // The file still open, when the request asked to keep it (KeepOpen) and
    // the work was kept; the command closes it when done.
    DatabasePtr Kept;
};

// What a transfer command's batch is given.
struct BatchRequest {
    QString Caption;          // the progress box's first text
    QString Path;             // the card file changed
    TransactionGuard::Writes Writes = TransactionGuard::Writes::Few;
    int OnTop = -1;           // the progress box stays on top (-1) or not (0)
    // Not 0: Path is a new card file of this kind, under a name nothing else
    // sees (BuildingName): it is made here, its tables in the work's
    // transaction, written straight into the file (NewFile::Unpublished).
    DatabaseKind NewKind = DatabaseKind::None;
    // The file stays open after work that was kept (BatchEnd::Kept), for a
    // command that opens it again at once (to show it): the last handle of a
    // file folds its write-ahead log into it as it closes, which a handle
    // kept open spares the opens and closes in between.
    bool KeepOpen = false;
};

// The changes of a transfer command to one card file: the progress box (with
// Cancel) shows the caption, the file is opened and `work` runs in one
// transaction, kept when work returns true (it ran to its end) and undone
// when it returns false (the user cancelled) or throws a VbError, which is
// caught into the result. The file is closed (unless kept, see KeepOpen) and
// the progress box unloaded in every case.
BatchEnd RunBatch(AppState& state, const BatchRequest& request, const std::function<bool(const DatabasePtr&)>& work);

// The export of a card file to a text file: the progress box (with Cancel)
// shows the caption, the file at `source` is opened read-only and `work`
// opens `out` and writes the text. The text is kept when work returns true
// (it ran to its end) and never left half-written when it returns false (the
// user cancelled) or a VbError is thrown, which is caught into the result.
// The progress box is unloaded in every case.
BatchEnd RunTextExport(AppState& state, const QString& caption, const QString& source,
                       const std::function<bool(const DatabasePtr&, TextFileWriter& out)>& work);

// An existing target file takes the rows of a command only when it is a
// card file of the same kind: Done then, else Refused with why (a file of
// another kind, or no card file).
Outcome TargetKindCheck(DatabaseKind kind, const QString& target);

// Where a command fills its card file: the target itself when it exists,
// else a free temporary name beside it. A new file takes the target's name
// only when it is complete, so no half-made file is ever left behind.
QString BuildingName(const QString& target, bool existed);

// After the batch on a new file: when complete it takes the target's name
// (a failure to do so becomes the batch's failure), else it is removed.
void SettleBuiltFile(BatchEnd& end, bool existed, const QString& building, const QString& target);
