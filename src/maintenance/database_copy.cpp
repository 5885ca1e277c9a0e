#include "maintenance/database_copy.h"
#include "history/append_question.h"
#include "history/change_history.h"
#include "platform/dao/change_log.h"

#include "app/app_dir.h"
#include "app/app_state.h"
#include "app/command_questions.h"
#include "app/column_layout.h"
#include "app/file_choosers.h"
#include "db/file_requests.h"
#include "app/path_helpers.h"
#include "app/services.h"
#include "db/busy_cursor.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "db/db_paths.h"
#include "db/slot_database.h"
#include "maintenance/maintenance_common.h"
#include "platform/dao/bulk_copy.h"
#include "platform/dao/dao_connection.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/transaction_guard.h"
#include "platform/text/line_ends.h"
#include "platform/text/vb_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QRegularExpression>
#include <QThread>
#include <limits>

namespace {

FileChoice chooseDatabase(AppState& state, CommandQuestions& questions, const QString& title)
{
    return questions.ChooseFile(OpenFileRequest(state, title, 0), false);
}

// Opens a file again where it was closed when the scope ends, however it ends.
class ReopenOnExit {
public:
    ReopenOnExit(AppState& state, CommandQuestions& questions, int16_t flags, int16_t loadIntoActive, QString path)
        : state_(state), questions_(questions), flags_(flags), load_(loadIntoActive), path_(std::move(path))
    {
    }
    ~ReopenOnExit()
    {
        if (QFileInfo::exists(path_))
            ReopenDatabases(state_, flags_, load_, path_, questions_);
    }
    ReopenOnExit(const ReopenOnExit&) = delete;
    ReopenOnExit& operator=(const ReopenOnExit&) = delete;

private:
    AppState& state_;
    CommandQuestions& questions_;
    int16_t flags_;
    int16_t load_;
    QString path_;
};

void copyInfo(const DatabasePtr& from, const DatabasePtr& to)
{
    RecordsetPtr src = from->OpenRecordset(QStringLiteral("Info"), RecordsetType::Table, RecordsetOption::ReadOnly);
    QVariant title = QString(), comments = QString();
    if (!src->Eof()) {
        src->MoveFirst();
        title = src->Value(QStringLiteral("Title"));
        comments = src->Value(QStringLiteral("Comments"));
    }
    to->Execute(QStringLiteral("Delete * from Info"));
    RecordsetPtr dst = to->OpenRecordset(QStringLiteral("Info"), RecordsetType::Table);
    dst->AddNew();
    dst->SetValue(QStringLiteral("Title"), title.isNull() ? QVariant(QString()) : title);
    dst->SetValue(QStringLiteral("Comments"), comments.isNull() ? QVariant(QString()) : comments);
    dst->Update();
}

// Whether a new target made for the kind would hold the very tables the
// source holds (nothing more, nothing less, nothing else in them): the
// tables are made in the target, compared and taken out again.
bool sourceHoldsNewFileTables(DatabaseKind kind, const DatabasePtr& from, const DatabasePtr& to)
{
    TransactionGuard probe(to);
    MakeCardFileTables(to, kind);
    return SameSchema(*from, *to);  // the guard takes the tables out again
}

bool countWholeCopy(const DatabasePtr& from, const DatabasePtr& to, bool copyInfoToo, int* count);

// A new target that is to hold the source's tables as they are becomes a
// copy of the source's whole file, made by the engine page by page (the
// source only read), with the progress box; then it keeps one Info row with
// the source's title and comments (copyInfoToo) and its tables their own
// dates. False when the user pressed Cancel.
bool copyWholeFile(AppState& state, const DatabasePtr& from, const DatabasePtr& to, bool copyInfoToo, int* count)
{
    ProgressTicker ticker(state);
    if (!CopyWholeFile(from, to, [&] { return ticker.TickWith([] { return QStringLiteral("Copying..."); }); }))
        return false;
    try {
        return countWholeCopy(from, to, copyInfoToo, count);
    } catch (const VbError& e) {
        // The copy holds the source's pages as they are: a damaged one is the
        // source's, which the copy's first read meets.
        if (e.number() != vberr::UnrecognizedFormat)
            throw;
        QString text = e.description();
        text.replace(QLatin1Char('\'') + to->Name() + QLatin1Char('\''), QLatin1Char('\'') + from->Name() + QLatin1Char('\''));
        throw VbError(e.number(), text);
    }
}

// The rest of a whole-file copy: the Info row and the tables' dates, and the
// rows counted.
bool countWholeCopy(const DatabasePtr& from, const DatabasePtr& to, bool copyInfoToo, int* count)
{
    TransactionGuard tx(to);
    if (copyInfoToo)
        copyInfo(from, to);
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    to->connection()->exec(QStringLiteral("UPDATE MSysObjects SET DateCreated = %1, DateUpdate = %1").arg(dao::quoteLiteral(now)));
    RecordsetPtr rows = to->OpenRecordset(QStringLiteral("SELECT count(*) FROM Cards"), RecordsetType::Snapshot);
    *count = int(std::min<qint64>(rows->Value(0).toLongLong(), std::numeric_limits<int>::max()));
    rows->Close();
    tx.Commit();
    return true;
}

// The rows of the source's Cards table appended to the target's by the
// engine (the target's own rules are in its file), each field of the kind's
// layout into the field of the same name wherever the two tables have it,
// with the progress box. A new target (newTarget) gets its tables in the same
// transaction, or, when the source holds just those tables, is a copy of its
// whole file. False when the user pressed Cancel.
bool copyRows(AppState& state, DatabaseKind kind, const DatabasePtr& from, const DatabasePtr& to, bool newTarget,
              bool copyInfoToo, int* count)
{
    if (newTarget && sourceHoldsNewFileTables(kind, from, to))
        return copyWholeFile(state, from, to, copyInfoToo, count);
    QStringList columns;
    for (const CardFieldDef& f : CardsLayout(kind))
        columns << QString::fromLatin1(f.Name);
    AttachedFile attached(to, from);
    TransactionGuard tx(to);
    if (newTarget)
        MakeCardFileTables(to, kind);
    ProgressTicker ticker(state);
    const qint64 n = attached.AppendRows(QStringLiteral("Cards"), columns, [&](qint64 done) {
        return ticker.TickWith([&] {
            return done < 0 ? QStringLiteral("Copying...") : QStringLiteral("Copying... #") + QString::number(done);
        });
    });
    if (n < 0)
        return false;  // the guard rolls the rows back
    *count = int(std::min<qint64>(n, std::numeric_limits<int>::max()));
    // A target that was there keeps its own title and comments.
    if (copyInfoToo)
        copyInfo(from, to);
    tx.Commit();
    return true;
}

QString lookupKey(const QVariant& name, const QVariant& edition)
{
    return name.toString().toCaseFolded() + QChar(0x1F) + edition.toString().toCaseFolded();
}

} // namespace

// --- Copy database -----------------------------------------------------------------

RowsOutcome CopyDatabaseRecords(AppState& state, const QString& SourcePath, const QString& TargetPath)
{
    const dao::RecordedStep step(QStringLiteral("Duplicate"));
    const CardFileKind source = CardFileKindOf(SourcePath);
    const DatabaseKind kind = source.Kind;
    if (kind == DatabaseKind::None) {
        // A file the layer refuses is told by its own message, naming why.
        return {-1, Outcome::RefusedBecause(
                        source.Refused
                            ? source.Why
                            : RefusalMessage(QStringLiteral("Source database, ") + SourcePath +
                                                 QStringLiteral(", is either not a Quorvane database or an old-format "
                                                                "Quorvane database."),
                                             source) +
                                  CR + CR + QStringLiteral("Try loading the database in Quorvane with \"Open Database\" first."),
                        msgstyle::Information)};
    }
    const bool appending = QFileInfo::exists(TargetPath);
    if (appending) {
        const CardFileKindFound target = CheckedCardFileKind(TargetPath);
        if (!target.End.Done())
            return {-1, target.End};
        if (target.Kind != kind)
            return {-1, Outcome::RefusedBecause(QStringLiteral("Target database, ") + TargetPath +
                                                    QStringLiteral(", is not the same type of database as the source, ") +
                                                    SourcePath,
                                                msgstyle::Information)};
    }

    // A language list is copied only onto an existing file.
    if (!appending && kind == DatabaseKind::Language)
        return {-1, Outcome::RefusedBecause(QStringLiteral("Cannot create target database"))};
    BusyCursor busy;
    QString building; // the new target under its temporary name
    if (!appending) {
        building = TemporaryBeside(TargetPath);
    }
    int count = 0;
    bool cancelled = false;
    ShowDialogBox(state, QStringLiteral("Copying..."), -1, -1);
    try {
        DatabasePtr from = OpenDatabase(SourcePath, false, true);
        // A new target is made under its temporary name, where nothing else
        // sees it until it is complete: its pages are written once, straight
        // into it, its tables and rows in one transaction.
        DatabasePtr to = appending ? OpenDatabase(TargetPath) : CreateDatabase(building, NewFile::Unpublished);
        cancelled = !copyRows(state, kind, from, to, !appending, !appending && (kind == DatabaseKind::Deck || kind == DatabaseKind::Inventory),
                              &count);
        to->Close();
        from->Close();
        if (cancelled) {
            UnloadDialogBox(state);
            if (!appending)
                RemoveDatabaseFiles(building);
            return {-1, Outcome::StoppedWith(QStringLiteral("Database Copy canceled"), msgstyle::Exclamation)};
        }
        if (!appending) {
            QString why;
            if (!ReplaceFileWith(building, TargetPath, &why))
                throw VbError(vberr::PathAccess, why);
        }
    } catch (const VbError& e) {
        UnloadDialogBox(state);
        if (!appending)
            RemoveDatabaseFiles(building);
        return {-1, Outcome::FailedWith(ErrorWithNumber(QStringLiteral("Database Copy Error"), e.number()) + CR +
                                            e.description() + CR + QStringLiteral("Database Copy failed"),
                                        e.number())};
    }
    UnloadDialogBox(state);
    return {count, Outcome::Finished()};
}

Outcome CopyDatabase(AppState& state, CommandQuestions& questions)
{
    const FileChoice source = chooseDatabase(state, questions, QStringLiteral("Choose SOURCE database file to copy from"));
    if (!source.Chosen())
        return source.End;
    auto sameFile = [&](const QString& path) {
        return source.Path.compare(path, Qt::CaseInsensitive) == 0 || SamePath(source.Path, path)
                   ? Outcome::RefusedBecause(QStringLiteral("The Source and Target databases must not be the same."),
                                             msgstyle::Information)
                   : Outcome::Finished();
    };
    // A target that holds rows is added to only when the user says so.
    const FileChoice target = ChooseFileToAddTo(
        questions,
        SaveFileRequest(state, QStringLiteral("Choose TARGET database file to copy/append to"),
                        CardDatabaseFilter(), QString()),
        true, [&] { return RowsToAdd{CardRowsIn(source.Path), GetFileName(source.Path)}; }, sameFile);
    if (!target.Chosen())
        return target.End;
    // The question of a target that held rows stands for the copy's own.
    if (CardRowsIn(target.Path) <= 0) {
        const int answer = questions.Ask(QStringLiteral("Copy ") + source.Path + QStringLiteral(" to ") + target.Path +
                                             QStringLiteral("?"),
                                         msgstyle::YesNo | msgstyle::Question);
        if (answer == msgresult::No)
            return Outcome::Stopped();
    }
    const int16_t flags = CloseDatabaseFile(state, target.Path, questions);
    ReopenOnExit reopen(state, questions, flags, -1, target.Path);
    const RowsOutcome copied = CopyDatabaseRecords(state, source.Path, target.Path);
    if (copied.Rows < 0)
        return copied.End;
    return Outcome::FinishedWith(QStringLiteral("Database copy was successful") + CR + QLatin1Char(' ') +
                                     QString::number(copied.Rows) + QStringLiteral(" records were written"),
                                 msgstyle::Exclamation);
}

// --- Copy fields -------------------------------------------------------------------

QString CommonFieldList(const AppState& state, DatabaseKind sourceKind, DatabaseKind targetKind)
{
    if (sourceKind == DatabaseKind::None || targetKind == DatabaseKind::None)
        return QString();
    const ColumnLayout& s = state.ColumnSettings[KindIndex(sourceKind)];
    const ColumnLayout& t = state.ColumnSettings[KindIndex(targetKind)];
    QString list;
    for (int i = 0; i < GetFieldCount(sourceKind); ++i)
        for (int j = 0; j < GetFieldCount(targetKind); ++j)
            if (!s.Name[i].isEmpty() && s.Name[i].compare(t.Name[j], Qt::CaseInsensitive) == 0)
                list += s.Name[i] + QLatin1Char(',');
    return list;
}

CopyFieldsResult CopyFieldValues(AppState& state, const QString& source, const QString& target,
                                 const QStringList& chosen)
{
    const dao::RecordedStep step(QStringLiteral("Copy Fields"));
    CopyFieldsResult result;
    QStringList fields;
    for (const QString& f : chosen)
        if (f.compare(QLatin1String("Name"), Qt::CaseInsensitive) != 0 &&
            f.compare(QLatin1String("Edition"), Qt::CaseInsensitive) != 0)
            fields << f;

    // The source rows by Name and Edition: the first row of each key wins.
    DatabasePtr from = OpenDatabase(source, false, true);
    RecordsetPtr src = from->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Table, RecordsetOption::ReadOnly);
    QList<int> srcPos;
    for (const QString& f : fields) {
        const int i = src->FieldIndex(f);
        if (i < 0)
            throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
        srcPos << i;
    }
    QHash<QString, QVariantList> values;
    if (!src->Eof())
        src->MoveFirst();
    while (!src->Eof()) {
        const QVariant name = src->Value(QStringLiteral("Name"));
        const QVariant edition = src->Value(QStringLiteral("Edition"));
        // A Null name or edition is never equal to a looked-up text.
        if (!name.isNull() && !edition.isNull()) {
            const QString key = lookupKey(name, edition);
            if (!values.contains(key)) {
                QVariantList row;
                for (int i : srcPos)
                    row << src->Value(i);
                values.insert(key, row);
            }
        }
        src->MoveNext();
    }
    src->Close();
    from->Close();

    DatabasePtr to = OpenDatabase(target);
    RecordsetPtr dst = to->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Table);
    QList<int> dstPos;
    for (const QString& f : fields) {
        const int i = dst->FieldIndex(f);
        if (i < 0)
            throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
        dstPos << i;
    }
    TransactionGuard tx(to);
    ProgressTicker ticker(state);
    if (!dst->Eof())
        dst->MoveFirst();
    while (!dst->Eof()) {
        const QVariant name = dst->Value(QStringLiteral("Name"));
        const auto found = values.constFind(lookupKey(name, dst->Value(QStringLiteral("Edition"))));
        if (found != values.constEnd()) {
            dst->Edit();
            for (int k = 0; k < dstPos.size(); ++k)
                dst->SetValue(dstPos[k], found.value().at(k));
            dst->Update();
            ++result.Updated;
        }
        ++result.Visited;
        dst->MoveNext();
        if (ticker.TickWith([&] {
                return QStringLiteral("Copying... #") + QString::number(result.Visited) + QStringLiteral("\r\n") +
                       name.toString();
            })) {
            result.Cancelled = true;
            return result;
        }
    }
    tx.Commit();
    return result;
}

Outcome CopyFields(AppState& state, CommandQuestions& questions, const CopyFieldsChooser& choose)
{
    const FileChoice sourceChosen =
        chooseDatabase(state, questions, QStringLiteral("Choose SOURCE database file to get fields from"));
    if (!sourceChosen.Chosen())
        return sourceChosen.End;
    const QString& source = sourceChosen.Path;
    const FileChoice targetChosen =
        chooseDatabase(state, questions, QStringLiteral("Choose TARGET database file to write fields to"));
    if (!targetChosen.Chosen())
        return targetChosen.End;
    const QString& target = targetChosen.Path;
    const QString offered =
        CommonFieldList(state, GetDBKind(source, questions), GetDBKind(target, questions));
    const QString answer = choose ? choose(offered) : QString();
    QStringList fields;
    for (const QString& f : answer.split(QLatin1Char(',')))
        if (!f.isEmpty())
            fields << f;
    if (fields.isEmpty())
        return Outcome::Stopped();
    const int confirm = questions.Ask(QStringLiteral("Copy fields: ") + answer + CR + QStringLiteral("From ") + source +
                                          QStringLiteral(" To ") + target + QStringLiteral("?") + CR + CR +
                                          QStringLiteral("Warning: This function is SLOW!"),
                                      msgstyle::YesNo | msgstyle::Question);
    if (confirm == msgresult::No)
        return Outcome::Stopped();
    ShowDialogBox(state, QStringLiteral("Copying Fields..."), -1, -1);
    CopyFieldsResult result;
    try {
        result = CopyFieldValues(state, source, target, fields);
    } catch (const VbError& e) {
        UnloadDialogBox(state);
        return Outcome::FailedWith(ErrorWithNumber(QStringLiteral("Fields Update Error"), e.number()) + CR +
                                       e.description() + CR + QStringLiteral("Copy Fields failed"),
                                   e.number());
    }
    UnloadDialogBox(state);
    if (result.Cancelled)
        return Outcome::Stopped();
    RefreshGridsShowing(state, target, questions);
    return Outcome::FinishedWith(QStringLiteral("Fields Update completed") + CR +
                                     QStringLiteral("%1 of the %2 cards of the target took the source's values")
                                         .arg(result.Updated)
                                         .arg(result.Visited),
                                 msgstyle::Information);
}

// --- Compact and repair ------------------------------------------------------------

namespace {

const QString CompactTempName = QStringLiteral("xqm_db.tmp");

// Removes what earlier runs of the compact left in the folder when they were
// ended before they could clean up (killed, a power cut): "xqm_db.tmp" and
// "xqm_db-<n>.tmp" with their journal files. The file being compacted is
// never one of them, whatever its name.
void removeCompactLeftovers(const QString& folder, const QString& keep)
{
    static const QRegularExpression leftover(QStringLiteral("^xqm_db(-[0-9]+)?\\.tmp(-journal|-wal|-shm)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QDir dir(folder);
    const QString kept = QFileInfo(keep).absoluteFilePath();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString file = dir.filePath(name);
        if (!leftover.match(name).hasMatch() || QFileInfo(file).absoluteFilePath() == kept ||
            QFileInfo(file).absoluteFilePath().startsWith(kept + QLatin1Char('-')))
            continue;
        // One that cannot be removed stays; this run then takes a free name.
        QFile::remove(file);
    }
}

// A lock that names no owner was left by a run killed between making the
// file and writing itself into it (a live run writes at once, in the same
// call): removed, so that it no longer keeps every later compact from
// clearing the folder. Looked at twice, a moment apart, to leave a run that is
// just then making its lock alone.
bool takeOverOwnerlessLock(QLockFile& lock)
{
    qint64 pid = 0;
    QString host;
    QString app;
    if (lock.error() != QLockFile::LockFailedError || lock.getLockInfo(&pid, &host, &app))
        return false;
    QThread::msleep(50);
    if (lock.getLockInfo(&pid, &host, &app) || !QFileInfo::exists(lock.fileName()))
        return false;
    return lock.removeStaleLockFile();
}

} // namespace

void CompactRepairFile(const QString& named)
{
    // Through a symbolic link, the file it names is compacted and replaced
    // (the link stays a link), its temporary copy made beside it.
    const QString path = FileNamedBy(named);
    // The compacted copy is made beside the file and takes its place: a file
    // on read-only media, or in a folder that takes no new files, says so.
    if (const QFileInfo file(path); file.exists() && (!file.isWritable() || !QFileInfo(file.absolutePath()).isWritable()))
        throw VbError(vberr::ReadOnlyObject, QStringLiteral("The file '%1' is on read-only media or in a folder you may "
                                                            "not change: it cannot be compacted there (its compacted "
                                                            "copy is made beside it, then takes its place).")
                                                 .arg(named));
    // A file another program holds open is not rewritten under it (its
    // changes would be lost with the file they went into).
    if (DaoConnection::heldElsewhere(path))
        throw VbError(vberr::FileInUse, QStringLiteral("The file '%1' is open in another program: it is not compacted "
                                                       "while that program uses it. Close it there and try again.")
                                            .arg(named));
    // A card file kept read-only (fields of someone else's types) is not
    // rewritten either, as one with objects of someone else's is not.
    if (const QString foreign = CardFileKindOf(path).ReadOnlyWhy; !foreign.isEmpty())
        throw VbError(vberr::ReadOnlyObject, foreign);
    RepairDatabase(path);
    const QString folder = QFileInfo(path).absolutePath();
    // While this run holds the folder's lock no other compact works there, so
    // every temporary file of an earlier run is a leftover. A lock that a
    // killed run left behind is taken over (its process is gone).
    QLockFile lock(QDir(folder).filePath(CompactTempName + QStringLiteral(".lock")));
    lock.setStaleLockTime(0);
    if (lock.tryLock(0) || (takeOverOwnerlessLock(lock) && lock.tryLock(0)))
        removeCompactLeftovers(folder, path);
    const QString temp = FreeTemporaryName(folder, CompactTempName);
    // The compacted copy takes the place only of the file it was made from:
    // one another program removed, put there or wrote over meanwhile is left
    // as it is.
    const FileAsFound compacted = FindFileAsItIs(path);
    try {
        CompactDatabase(path, temp);
    } catch (...) {
        RemoveDatabaseFiles(temp);  // nothing of a failed copy stays (its journal neither)
        throw;
    }
    if (const QString became = WhatBecameOf(compacted, path, QStringLiteral("it was compacted")); !became.isEmpty()) {
        RemoveDatabaseFiles(temp);
        throw VbError(vberr::ReadOnlyObject,
                      became + (DaoConnection::identityOf(path).Missing
                                    ? QStringLiteral(" The compacted copy is not kept.")
                                    : QStringLiteral(" It is left as it is; the compacted copy is not kept.")));
    }
    QString why;
    if (!ReplaceFileWith(temp, path, &why)) {
        RemoveDatabaseFiles(temp);
        throw VbError(vberr::PathAccess, QStringLiteral("The compacted file could not replace ") + path +
                                             QStringLiteral(": ") + why);
    }
}

Outcome CompactRepairDatabase(AppState& state, CommandQuestions& questions)
{
    const FileChoice chosen = chooseDatabase(state, questions, QStringLiteral("Choose database file to compact & repair"));
    if (!chosen.Chosen())
        return chosen.End;
    const QString& path = chosen.Path;
    const int16_t flags = CloseDatabaseFile(state, path, questions);
    ReopenOnExit reopen(state, questions, flags, 0, path);
    try {
        BusyCursor busy;
        CompactRepairFile(path);
    } catch (const VbError& e) {
        return Outcome::FailedWith(ErrorWithNumber(QStringLiteral("Database Repair Error"), e.number()) + CR +
                                       e.description() + CR + QStringLiteral("Database Repair failed!"),
                                   e.number());
    }
    // The file was made anew: the steps of its history no longer apply to it.
    const QString ended = HistoryIfAny(state) ? HistoryIfAny(state)->End(path, QStringLiteral("repair")) : QString();
    return Outcome::FinishedWith(QStringLiteral("Repair completed successfully") + (ended.isEmpty() ? QString() : QString(CR) + CR + ended),
                                 msgstyle::Exclamation);
}
