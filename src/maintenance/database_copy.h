#pragma once

#include "app/database_kinds.h"
#include "app/outcome.h"

#include <QString>
#include <QStringList>
#include <functional>

struct AppState;
class CommandQuestions;

// Database > Duplicate: asks for a source and a target file (through
// questions), then appends the source's rows to the target (created, of the
// source's kind, when it does not exist). The target is closed wherever it
// is open while the copy runs and shown again afterwards. How it ended, for
// the window to tell.
Outcome CopyDatabase(AppState& state, CommandQuestions& questions);

// Copies every Cards row of the file at SourcePath (each field of the kind's
// layout into the field of the same name, wherever it stands) into
// the file at TargetPath, in one transaction. A target that exists must be
// of the source's kind and keeps its own Info row; a new target is built
// under a temporary name beside it (with the source's Info row) and put in
// place only when complete. The engine copies the rows (the target's own
// rules are in its file) while the progress box shows the count and offers
// Cancel. Returns the rows copied, or -1 after a refusal, a failure or a
// Cancel (with why); each leaves the target as it was.
RowsOutcome CopyDatabaseRecords(AppState& state, const QString& SourcePath, const QString& TargetPath);

// The field chooser of Copy Fields: given the names both files share (each
// followed by ","), the names ticked (each followed by ",").
using CopyFieldsChooser = std::function<QString(const QString& commonFieldList)>;

// The names of the columns both kinds show (from the column layouts), each
// followed by ",", in the source kind's order.
QString CommonFieldList(const AppState& state, DatabaseKind sourceKind, DatabaseKind targetKind);

// What a CopyFieldValues run did.
struct CopyFieldsResult {
    int Visited = 0;   // target rows looked at
    int Updated = 0;   // target rows that got values
    bool Cancelled = false; // the user pressed Cancel: the target is as it was
};

// For every Cards row of the target, the first source row with the same Name
// and Edition (case ignored; a Null target Edition matches only an empty
// one) gives its values of the chosen fields. The source rows are looked up
// through an index of their keys built once. One transaction; an error or a
// Cancel leaves the target as it was. Name and Edition are never copied.
// Errors are thrown as VbError.
CopyFieldsResult CopyFieldValues(AppState& state, const QString& source, const QString& target,
                                 const QStringList& fields);

// Database > Copy Fields: asks for the two files (through questions) and
// (through choose) the fields, confirms, runs CopyFieldValues with the
// progress box; how it ended, for the window to tell.
Outcome CopyFields(AppState& state, CommandQuestions& questions, const CopyFieldsChooser& choose);

// Checks and rebuilds the file's indexes, compacts it into a temporary file
// beside it and puts that in its place in one step. The file must not be
// held open by anyone (3045 otherwise). The temporary files that earlier
// runs left in the folder when they were ended before they could remove
// them ("xqm_db.tmp", "xqm_db-<n>.tmp") are removed first, unless another
// compact is working in that folder at the time. Errors are thrown as VbError; the file is
// then as it was.
void CompactRepairFile(const QString& path);

// Database > Repair: asks for a file, closes it wherever it is open, runs
// CompactRepairFile and opens the file again where it was open, on every
// path (also after a failure). How it ended, for the window to tell.
Outcome CompactRepairDatabase(AppState& state, CommandQuestions& questions);
