/*
 * Copies one field of a card file out to a text file, or from a text file back into matching rows.
 * ExportFieldToText and ImportFieldFromText ask for the files and the field, then hand over to
 * WriteFieldText and ImportFieldText, which do the work inside a batch callback. That callback
 * returns false for a cancel and throws VbError for an error, and the BatchEnd is turned into the
 * message afterwards. During an import FieldTextReader supplies the records, FieldUpdate finds and
 * edits the rows, and ImportLog notes the lines that could not be used. The database is closed
 * where it is open before the batch and reopened after it.
 */
#include "transfer/field_text_commands.h"
#include "platform/dao/change_log.h"

#include "app/app_dir.h"
#include "app/app_state.h"
#include "app/command_questions.h"
#include "app/file_choosers.h"
#include "db/file_requests.h"
#include "app/path_helpers.h"
#include "app/services.h"
#include "db/card_database.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "db/slot_database.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/recordset.h"
#include "platform/print/text_file_printer.h"
#include "platform/text/caught.h"
#include "platform/text/line_ends.h"
#include "platform/text/text_codec.h"
#include "platform/text/text_file_writer.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "transfer/field_text.h"
#include "transfer/transfer_batch.h"

#include <QFile>
#include <QScopeGuard>
#include <cmath>
#include <optional>

namespace {

// The progress text is shown every this many rows (and the window system
// runs every row, so Cancel answers at once).
constexpr int ProgressEvery = 25;

bool isNumeric(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::Long || t == FieldType::Currency || t == FieldType::Double ||
           t == FieldType::Single || t == FieldType::Byte;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Whether the stored value already holds the new one: texts equal without
// regard to case, numbers by value; an empty field never does (unless the
// new value is empty too).
bool holds(const QVariant& stored, const QString& value, bool numeric)
{
    const QString s = stored.isNull() ? QString() : stored.toString();
    // Settled before the number comparison, because an empty field would convert to 0 there: a new
    // value of "0" would then look identical and the field would stay empty.
    if (s.isEmpty())
        return value.isEmpty();
    if (numeric) {
        bool ok = false;
        const double v = value.trimmed().toDouble(&ok);
        // The small tolerance keeps binary rounding from passing for a change, so "4.50" matches a
        // stored 4.5. Text that is no number does not match and goes on to the write, where the
        // database decides.
        return ok && std::abs(stored.toDouble() - v) < 1e-9;
    }
    return sameName(s, value);
}

} // namespace

// --- Export -----------------------------------------------------------------

RowsOutcome WriteFieldText(AppState& state, const QString& databasePath, const QString& field, const QString& textPath)
{
    int count = 0;
    const BatchEnd end = RunTextExport(state, QStringLiteral("Exporting Field"), databasePath,
                                       [&](const DatabasePtr& db, TextFileWriter& out) {
        // Read once from front to back: one statement walks the rows.
        RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Cards "), RecordsetType::Snapshot,
                                            RecordsetOption::ReadOnly | RecordsetOption::ForwardOnly);
        const int nameAt = rs->FieldIndex(QStringLiteral("Name"));
        const int editionAt = rs->FieldIndex(QStringLiteral("Edition"));
        const int fieldAt = rs->FieldIndex(field);
        // Only Edition may be missing; it is then written empty. This is checked before the text
        // file is opened, so a wrong field name does not replace an existing file.
        if (nameAt < 0 || fieldAt < 0)
            throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
        if (!out.Open(textPath, TextFileWriter::Mode::Replace))
            throw VbError(vberr::PathAccess, out.ErrorString());
        ProgressStep(state);
        if (rs->RecordCount() > 0) {
            rs->MoveFirst();
            while (!rs->Eof()) {
                const QVariant edition = editionAt >= 0 ? rs->Value(editionAt) : QVariant();
                if (!out.WriteLine(FieldTextLine(rs->Value(nameAt).toString(), edition.toString(),
                                                 FieldTextValue(field, rs->Value(fieldAt)))))
                    throw VbError(vberr::PathAccess, out.ErrorString());
                ++count;
                // With 25 as the interval the text changes at rows 1, 26, 51 and so on, so the
                // first row shows at once.
                if (count % ProgressEvery == 1)
                    SetDialogBoxText(state, QStringLiteral("Exporting... #") + QString::number(count));
                ProgressStep(state);
                if (DialogBoxCancelled(state))
                    return false;
                rs->MoveNext();
            }
        }
        rs->Close();
        out.WriteLine();
        out.WriteLine();
        return true;
    });
    // The count is returned only when the batch neither failed nor was cancelled; both of those
    // give -1 whatever number of rows had been read.
    if (!end.Failure.isEmpty())
        return {-1, Outcome::FailedWith(QStringLiteral("Export Field Error") + CR + end.Failure, end.ErrorNumber)};
    if (end.Cancelled)
        return {-1, Outcome::StoppedWith(QStringLiteral("Export canceled") + CR + QStringLiteral("No file was written"),
                                         msgstyle::Exclamation)};
    return {count, Outcome::Finished()};
}

RowsOutcome ExportFieldToText(AppState& state, CommandQuestions& questions, const FieldPicker& pick)
{
    if (!pick)
        return {};
    const FileChoice chosen = questions.ChooseFile(
        OpenFileRequest(state, QStringLiteral("Choose a database to export a Field From"), 0),
        false);
    if (!chosen.Chosen())
        return {-1, chosen.End};
    const QString& db = chosen.Path;
    const CardFileKind found = CardFileKindOf(db);
    const DatabaseKind kind = found.Kind;
    // The kind is checked before the second file question, so a file that cannot be exported is
    // refused before a target is asked for.
    if (kind == DatabaseKind::Language)
        return {-1, Outcome::RefusedBecause(QStringLiteral("Cannot export from Language DB"), msgstyle::Critical)};
    if (kind == DatabaseKind::None)
        return {-1, NoKindRefusal(db, found)};
    // The database's own name without its extension, in its folder.
    QString proposed = db;
    const QString fileName = GetFileName(db);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // The dot is looked for in the file name alone, so one in a folder name is not cut at. For
    // "my.deck.mdb" the last dot is at 7 of 11 characters, and chopping 4 leaves "my.deck".
    if (dot >= 0)
        proposed.chop(fileName.size() - dot);
    const FileChoice text = questions.ChooseFile(
        SaveFileRequest(state, QStringLiteral("Choose a text file to Export Field to"), QString(), proposed),
        true);
    if (!text.Chosen())
        return {-1, text.End};
    QString textPath = text.Path;
    // A dot anywhere in the name counts as an extension: "prices" becomes "prices.txt", while
    // "prices.v2" stays as it is.
    if (!GetFileName(textPath).contains(QLatin1Char('.')))
        textPath += QStringLiteral(".txt");
    // The second argument is false here and true for an import. An empty answer ends the command
    // while the database is still open wherever it was, so nothing has to be restored.
    const QString field = pick(state, false, db).trimmed();
    if (field.isEmpty())
        return {};
    // The flags record where the file was open and must be handed back to ReopenDatabases.
    const int16_t flags = CloseDatabaseFile(state, db, questions);
    // Covers an exception that leaves WriteFieldText. On the normal way the guard is dismissed and
    // the same call made by hand, so the file is reopened once, and before the closing message is
    // built.
    auto reopen = qScopeGuard([&] { ReopenDatabases(state, flags, 0, db, questions); });
    RowsOutcome written = WriteFieldText(state, db, field, textPath);
    reopen.dismiss();
    ReopenDatabases(state, flags, 0, db, questions);
    // Only a finished export gets the closing message; a failure or cancel keeps the text
    // WriteFieldText gave it.
    if (written.End.Done())
        written.End = Outcome::FinishedWith(QStringLiteral("Export complete") + CR + QString::number(written.Rows) +
                                                QStringLiteral(" records were written"),
                                            msgstyle::Information);
    return written;
}

// --- Import -----------------------------------------------------------------

namespace {

// The log of cards not found, written as the import goes.
class ImportLog {
public:
    explicit ImportLog(const QString& path)
    {
        // Removing the old file first keeps the lines of an earlier import out of this log.
        QFile::remove(path);
        out_.Open(path);
        out_.WriteLine(QStringLiteral("Error Log of Cards that could not be imported"));
        out_.WriteLine();
    }
    void NotFound(const FieldTextRecord& r, const QString& databasePath)
    {
        out_.Write(r.Name);
        out_.Tab(30);
        if (r.Edition.isEmpty()) {
            out_.Write(QStringLiteral("Edition=(none)"));
            out_.Tab(60);
            out_.Write(QStringLiteral("Card not found."));
        } else {
            out_.Write(QStringLiteral("Edition=") + r.Edition);
            out_.Tab(45);
            out_.Write(QStringLiteral("Card not found in ") + databasePath + QLatin1Char('.'));
        }
        out_.EndLine();
    }
    void Line(const QString& text) { out_.WriteLine(text); }
    // Writes the end mark, so it must come after the last NotFound or Line.
    void Close()
    {
        out_.WriteLine(QStringLiteral("--- end of list ---"));
        out_.Close();
    }

private:
    TextFilePrinter out_;
};

// The rows of a card file whose field takes the values of a field text:
// every row of the named card (of the named edition, when one is given).
class FieldUpdate {
public:
    FieldUpdate(AppState& state, CommandQuestions& questions, FieldTextReader& reader, ImportLog& log, QString field,
                QString databasePath)
        : state_(state), questions_(questions), reader_(reader), log_(log), field_(std::move(field)), databasePath_(std::move(databasePath))
    {
    }

    // Updates the rows of every record; false when the user cancelled.
    bool Run(const DatabasePtr& db);

    // Rows matched, counted before updateRow looks at them, so rows that already held the value
    // are included.
    int Count = 0;
    // Lines of the text, not rows: a line refused for its print format is not looked up at all.
    int Refused = 0;

private:
    // Updates the rows of one card; false when the file has none.
    bool updateCard(const FieldTextRecord& rec);
    void updateRow(const FieldTextRecord& rec, const QString& value);

    AppState& state_;
    CommandQuestions& questions_;
    FieldTextReader& reader_;
    ImportLog& log_;
    const QString field_;
    const QString databasePath_;
    // Shared by the three methods: Run opens it, updateCard moves it from match to match, and
    // updateRow edits the row it stands on.
    RecordsetPtr rs_;
    // This and the two flags below describe the field in the open file. Run sets them before it
    // reads the first record, and updateRow relies on that.
    int fieldAt_ = -1;
    bool numeric_ = false;
    bool printFormat_ = false;
};

bool FieldUpdate::Run(const DatabasePtr& db)
{
    rs_ = db->OpenRecordset(QStringLiteral("SELECT * FROM Cards"), RecordsetType::Dynaset);
    fieldAt_ = rs_->FieldIndex(field_);
    // A field the file does not have ends the import before any record is read.
    if (fieldAt_ < 0)
        throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
    numeric_ = isNumeric(rs_->FieldInfo(fieldAt_).Type);
    printFormat_ = sameName(rs_->FieldInfo(fieldAt_).Name, QStringLiteral("PrintFormat"));
    FieldTextRecord rec;
    ProgressStep(state_);
    while (reader_.Next(&rec)) {
        ProgressStep(state_);
        // Asked once per record, so all rows of the card in hand are finished before a cancel
        // takes effect.
        if (DialogBoxCancelled(state_))
            return false;
        // A line without a name has nothing to search by; it is logged with its line number and
        // the import goes on.
        if (rec.Name.isEmpty()) {
            log_.Line(QStringLiteral("Line %1: no card name").arg(rec.Line));
        } else if (printFormat_ && !PrintFormatCode(rec.Value)) {
            // A print format that is none is never stored: no filter would
            // show the card.
            ++Refused;
            log_.Line(QStringLiteral("Line %1: %2: ").arg(rec.Line).arg(rec.Name) + PrintFormatRefusal(rec.Value));
        } else if (!updateCard(rec))
            log_.NotFound(rec, databasePath_);
    }
    rs_->Close();
    return true;
}

bool FieldUpdate::updateCard(const FieldTextRecord& rec)
{
    static const QString byEdition = QStringLiteral("[Name] = ? AND [Edition] = ?");
    static const QString byName = QStringLiteral("[Name] >= ? AND [Name] < ?");
    QString value = rec.Value;
    value = NormalizeFieldValue(field_, value);
    const QString base = CardBaseName(rec.Name);
    // With an edition the name must match exactly. Without one the search covers the range from
    // the name up to PrefixRangeEnd, which is wider than wanted: "Serra" can also bring up "Serra
    // Angel", and the comparison of base names in the loop sorts such rows out.
    const QString& criteria = rec.Edition.isEmpty() ? byName : byEdition;
    const QVariantList params = rec.Edition.isEmpty() ? QVariantList{rec.Name, PrefixRangeEnd(rec.Name)}
                                                       : QVariantList{rec.Name, rec.Edition};
    // Becomes true for any matching row, even one skipped as identical or refused by the database,
    // so Run logs a card as not found only when no row matched.
    bool reached = false;
    rs_->FindFirst(criteria, params);
    while (!rs_->NoMatch()) {
        // Rows of another card (a longer name) are passed over.
        if (sameName(CardBaseName(rs_->Value(QStringLiteral("Name")).toString()), base)) {
            reached = true;
            ++Count;
            updateRow(rec, value);
            ProgressStep(state_);
        }
        // The search goes by Name and Edition, and ImportFieldText refuses to update either, so an
        // edit cannot move a row into or out of the search while it runs.
        rs_->FindNext(criteria, params);
    }
    return reached;
}

void FieldUpdate::updateRow(const FieldTextRecord& rec, const QString& value)
{
    if (holds(rs_->Value(fieldAt_), value, numeric_)) {
        SetDialogBoxText(state_, QStringLiteral("Skipping... #") + QString::number(Count) +
                                     QStringLiteral(" - Identical Data") + CRLF + rec.Name);
        return;
    }
    try {
        rs_->Edit();
        // An empty value clears the field to Null. The comparison above treats Null and empty text
        // alike, so a second import of the same file skips the row.
        rs_->SetValue(fieldAt_, value.isEmpty() ? QVariant() : QVariant(value));
        rs_->Update();
        SetDialogBoxText(state_, QStringLiteral("Updating... #") + QString::number(Count) + CRLF + rec.Name);
    } catch (const VbError& e) {
        // These three errors concern one value in one row, so the row is given up, the user is
        // told and the import continues. Any other error is passed on and ends the run.
        if (e.number() != vberr::TypeMismatch && e.number() != vberr::FieldTooSmall && e.number() != vberr::Overflow)
            throw;
        // Drops the edit begun above before updateCard moves to the next match.
        rs_->CancelUpdate();
        questions_.Ask(QStringLiteral("Could not update this card:") + CR + rec.Name + CR +
                           (e.number() == vberr::FieldTooSmall
                                ? QStringLiteral("The database field is too small to hold the entire text")
                                : e.description()),
                       msgstyle::Exclamation);
        log_.Line(rec.Name);
    }
}

// The text of a field text file; nothing (and why in failure) when it cannot be read.
std::optional<QString> readFieldText(const QString& textPath, Outcome& failure)
{
    QFile f(textPath);
    if (!f.open(QIODevice::ReadOnly)) {
        failure = Outcome::FailedWith(QStringLiteral("Update Field Error") + CR + f.errorString());
        return std::nullopt;
    }
    return textcodec::Decode(f.readAll());
}

} // namespace

FieldImportResult ImportFieldText(AppState& state, CommandQuestions& questions, const QString& textPath,
                                  const QString& databasePath, const QString& field)
{
    const dao::RecordedStep step(QStringLiteral("Field Import"));
    FieldImportResult result;
    result.LogPath = state.AppDir + QStringLiteral("ImportErr.txt");
    // These two fields are what updateCard finds rows by, so they cannot also be the field that
    // changes.
    if (sameName(field, QStringLiteral("Name")) || sameName(field, QStringLiteral("Edition"))) {
        result.End = Outcome::RefusedBecause(
            QStringLiteral("The fields Name and Edition cannot be updated from a text file."), msgstyle::Exclamation);
        return result;
    }
    // Read completely before the database is closed, so an unreadable text file returns with
    // nothing to reopen.
    std::optional<QString> text = readFieldText(textPath, result.End);
    if (!text)
        return result;
    FieldTextReader reader(std::move(*text));

    const int16_t flags = CloseDatabaseFile(state, databasePath, questions);
    // A file the update failed on (or that refused it) only goes back where
    // it was: loaded anew, a file refused outright would be told again.
    auto reopen = qScopeGuard([&] { ReopenDatabases(state, flags, 0, databasePath, questions); });
    ImportLog log(result.LogPath);
    // Holds references to the reader and the log, which therefore have to be declared before it
    // and outlive the batch.
    FieldUpdate update(state, questions, reader, log, field, databasePath);
    const BatchEnd end = RunBatch(state, {QStringLiteral("Updating ") + field + QStringLiteral(" Field"), databasePath},
                                  [&](const DatabasePtr& db) { return update.Run(db); });
    // Closed ahead of the tests below, so the log is complete on a failure or cancel as well as on
    // success.
    log.Close();
    if (!end.Failure.isEmpty()) {
        result.End = Outcome::FailedWith(QStringLiteral("Update Field Error") + CR + end.Failure, end.ErrorNumber);
        // The guard is still armed on this return and does the reopening.
        return result;
    }
    reopen.dismiss();
    // Both a finished and a cancelled import come this way and pass -1, where the guard would pass
    // 0.
    ReopenDatabases(state, flags, -1, databasePath, questions);
    if (end.Cancelled) {
        result.End = Outcome::StoppedWith(QStringLiteral("Update canceled") + CR +
                                              QStringLiteral("No cards were updated"),
                                          msgstyle::Exclamation);
        return result;
    }
    // Reached only by a finished import; after a failure or cancel the counts are not filled in.
    result.Updated = update.Count;
    result.Refused = update.Refused;
    // The grids that showed the file show it as changed now (after the
    // reload, which starts a file's record afresh).
    if (flags & TopGridOpen)
        state.Slots.Top().MarkChanged();
    if (flags & BottomGridOpen)
        state.Slots.Bottom().MarkChanged();
    return result;
}

QString FieldImportCompleteQuestion(const FieldImportResult& r)
{
    // Stays empty when no line was refused, so the question then has no line about it. With 1
    // refused the singular wording is used, with 2 or more the plural.
    QString refused;
    if (r.Refused > 0)
        refused = CRLF + QString::number(r.Refused) +
                  (r.Refused == 1 ? QStringLiteral(" line was not read: its value is none the field takes")
                                  : QStringLiteral(" lines were not read: their values are none the field takes"));
    return QStringLiteral("Update Complete") + CR + QString::number(r.Updated) + QStringLiteral(" cards were updated") +
           refused + CRLF + CRLF + QStringLiteral("Do you want to view the error file?");
}

// The field is asked for last because the picker needs the path of the chosen database. Leaving at
// any of the three questions returns before a file is read or closed: a file question hands on its
// own ending, and an empty field gives a default result.
FieldImportResult ImportFieldFromText(AppState& state, CommandQuestions& questions, const FieldPicker& pick)
{
    if (!pick)
        return {};
    FieldImportResult none;
    const FileChoice text = questions.ChooseFile(
        OpenFileRequest(state, QStringLiteral("Choose text file to get new field from"), -1),
        false);
    if (!text.Chosen()) {
        none.End = text.End;
        return none;
    }
    const FileChoice db = questions.ChooseFile(
        OpenFileRequest(state, QStringLiteral("Choose a Database to Update"), 0),
        false);
    if (!db.Chosen()) {
        none.End = db.End;
        return none;
    }
    const QString field = pick(state, true, db.Path).trimmed();
    if (field.isEmpty())
        return none;
    return ImportFieldText(state, questions, text.Path, db.Path, field);
}
