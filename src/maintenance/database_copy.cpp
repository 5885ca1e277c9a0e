#include "maintenance/database_copy.h"

#include "app/app_dir.h"
#include "app/app_state.h"
#include "app/column_layout.h"
#include "app/file_choosers.h"
#include "app/path_helpers.h"
#include "app/services.h"
#include "db/busy_cursor.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "db/db_paths.h"
#include "db/slot_database.h"
#include "maintenance/maintenance_common.h"
#include "platform/dao/bulk_copy.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/transaction_guard.h"
#include "platform/text/line_ends.h"
#include "platform/text/vb_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QRegularExpression>
#include <limits>

namespace {

QString chooseDatabase(AppState& state, const QString& title)
{
    return ChooseOpenFile(*state.Ui, title, 0, ActiveGridPath(state), state.Slots.MasterPath,
                          AppFolderWithoutSlash(state.AppDir)).PathOrThrow();
}

// Opens a file again where it was closed when the scope ends, however it ends.
class ReopenOnExit {
public:
    ReopenOnExit(AppState& state, int16_t flags, int16_t loadIntoActive, QString path)
        : state_(state), flags_(flags), load_(loadIntoActive), path_(std::move(path))
    {
    }
    ~ReopenOnExit()
    {
        if (QFileInfo::exists(path_))
            ReopenDatabases(state_, flags_, load_, path_);
    }
    ReopenOnExit(const ReopenOnExit&) = delete;
    ReopenOnExit& operator=(const ReopenOnExit&) = delete;

private:
    AppState& state_;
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

// The rows of the source's Cards table appended to the target's by the
// engine (the target's own rules are in its file), each field of the kind's
// layout into the field of the same name wherever the two tables have it,
// with the progress box. A new target (newTarget) gets its tables in the same
// transaction. False when the user pressed Cancel.
bool copyRows(AppState& state, DatabaseKind kind, const DatabasePtr& from, const DatabasePtr& to, bool newTarget,
              bool copyInfoToo, int* count)
{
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

int CopyDatabaseRecords(AppState& state, const QString& SourcePath, const QString& TargetPath)
{
    const CardFileKind source = CardFileKindOf(SourcePath);
    const DatabaseKind kind = source.Kind;
    if (kind == DatabaseKind::None) {
        // A file the layer refuses is told by its own message, naming why.
        ShowMessage(state,
                    source.Refused
                        ? source.Why
                        : QStringLiteral("Source database, ") + SourcePath +
                              QStringLiteral(", is either not a Quorvane database or an old-format Quorvane database.") +
                              CR + CR + QStringLiteral("Try loading the database in Quorvane with \"Open Database\" first."),
                    msgstyle::Information);
        return -1;
    }
    const bool appending = QFileInfo::exists(TargetPath);
    const DatabaseKind targetKind = appending ? ExistingCardFileKind(state, TargetPath) : kind;
    if (targetKind == DatabaseKind::None)
        return -1;
    if (targetKind != kind) {
        ShowMessage(state,
                    QStringLiteral("Target database, ") + TargetPath +
                        QStringLiteral(", is not the same type of database as the source, ") + SourcePath,
                    msgstyle::Information);
        return -1;
    }

    // A language list is copied only onto an existing file.
    if (!appending && kind == DatabaseKind::Language) {
        ShowMessage(state, QStringLiteral("Cannot create target database"), msgstyle::Exclamation);
        return -1;
    }
    BusyCursor busy;
    QString building; // the new target under its temporary name
    if (!appending) {
        const QFileInfo info(TargetPath);
        building = FreeTemporaryName(info.absolutePath(), info.fileName() + QStringLiteral(".tmp"));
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
            ShowMessage(state, QStringLiteral("Database Copy canceled"), msgstyle::Exclamation);
            return -1;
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
        ShowMessage(state,
                    ErrorWithNumber(QStringLiteral("Database Copy Error"), e.number()) + CR + e.description() + CR +
                        QStringLiteral("Database Copy failed"),
                    msgstyle::Critical);
        return -1;
    }
    UnloadDialogBox(state);
    return count;
}

void CopyDatabase(AppState& state)
{
    if (!state.Ui)
        return;
    const QString source = chooseDatabase(state, QStringLiteral("Choose SOURCE database file to copy from"));
    if (source.isEmpty())
        return;
    const QString target = ChooseSaveFile(*state.Ui, QStringLiteral("Choose TARGET database file to copy/append to"),
                                          QStringLiteral("Microsoft Access (*.mdb)"), QString(), ActiveGridPath(state),
                                          state.Slots.MasterPath, AppFolderWithoutSlash(state.AppDir)).PathOrThrow();
    if (target.isEmpty())
        return;
    if (source.compare(target, Qt::CaseInsensitive) == 0 || SamePath(source, target)) {
        ShowMessage(state, QStringLiteral("The Source and Target databases must not be the same."),
                    msgstyle::Information);
        return;
    }
    const int answer =
        AskMessage(state, QStringLiteral("Copy ") + source + QStringLiteral(" to ") + target + QStringLiteral("?"),
                   msgstyle::YesNo | msgstyle::Question);
    if (answer == msgresult::No)
        return;
    const int16_t flags = CloseDatabaseFile(state, target);
    ReopenOnExit reopen(state, flags, -1, target);
    const int count = CopyDatabaseRecords(state, source, target);
    if (count >= 0)
        ShowMessage(state,
                    QStringLiteral("Database copy was successful") + CR + QLatin1Char(' ') + QString::number(count) +
                        QStringLiteral(" records were written"),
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

void CopyFields(AppState& state, const CopyFieldsChooser& choose)
{
    if (!state.Ui)
        return;
    const QString source = chooseDatabase(state, QStringLiteral("Choose SOURCE database file to get fields from"));
    if (source.isEmpty())
        return;
    const QString target = chooseDatabase(state, QStringLiteral("Choose TARGET database file to write fields to"));
    if (target.isEmpty())
        return;
    const QString offered =
        CommonFieldList(state, GetDBKind(state, source), GetDBKind(state, target));
    const QString answer = choose ? choose(offered) : QString();
    QStringList fields;
    for (const QString& f : answer.split(QLatin1Char(',')))
        if (!f.isEmpty())
            fields << f;
    if (fields.isEmpty())
        return;
    const int confirm = AskMessage(state,
                                    QStringLiteral("Copy fields: ") + answer + CR + QStringLiteral("From ") + source +
                                        QStringLiteral(" To ") + target + QStringLiteral("?") + CR + CR +
                                        QStringLiteral("Warning: This function is SLOW!"),
                                    msgstyle::YesNo | msgstyle::Question);
    if (confirm == msgresult::No)
        return;
    ShowDialogBox(state, QStringLiteral("Copying Fields..."), -1, -1);
    CopyFieldsResult result;
    try {
        result = CopyFieldValues(state, source, target, fields);
    } catch (const VbError& e) {
        UnloadDialogBox(state);
        ShowMessage(state,
                    ErrorWithNumber(QStringLiteral("Fields Update Error"), e.number()) + CR + e.description() + CR +
                        QStringLiteral("Copy Fields failed"),
                    msgstyle::Critical);
        return;
    }
    UnloadDialogBox(state);
    if (result.Cancelled)
        return;
    RefreshGridsShowing(state, target);
    ShowMessage(state, QStringLiteral("Fields Update completed"), msgstyle::Exclamation);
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

} // namespace

void CompactRepairFile(const QString& path)
{
    RepairDatabase(path);
    const QString folder = QFileInfo(path).absolutePath();
    // While this run holds the folder's lock no other compact works there, so
    // every temporary file of an earlier run is a leftover. A lock that a
    // killed run left behind is taken over (its process is gone).
    QLockFile lock(QDir(folder).filePath(CompactTempName + QStringLiteral(".lock")));
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        removeCompactLeftovers(folder, path);
    const QString temp = FreeTemporaryName(folder, CompactTempName);
    CompactDatabase(path, temp);
    QString why;
    if (!ReplaceFileWith(temp, path, &why)) {
        RemoveDatabaseFiles(temp);
        throw VbError(vberr::PathAccess, QStringLiteral("The compacted file could not replace ") + path +
                                             QStringLiteral(": ") + why);
    }
}

void CompactRepairDatabase(AppState& state)
{
    if (!state.Ui)
        return;
    const QString path = chooseDatabase(state, QStringLiteral("Choose database file to compact & repair"));
    if (path.isEmpty())
        return;
    const int16_t flags = CloseDatabaseFile(state, path);
    ReopenOnExit reopen(state, flags, 0, path);
    try {
        BusyCursor busy;
        CompactRepairFile(path);
    } catch (const VbError& e) {
        ShowMessage(state,
                    ErrorWithNumber(QStringLiteral("Database Repair Error"), e.number()) + CR + e.description() + CR +
                        QStringLiteral("Database Repair failed!"),
                    msgstyle::Critical);
        return;
    }
    ShowMessage(state, QStringLiteral("Repair completed successfully"), msgstyle::Exclamation);
}
