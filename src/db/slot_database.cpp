#include "db/slot_database.h"

#include "db/quiet_close.h"
#include "app/app_state.h"
#include "app/array_index.h"
#include "app/command_questions.h"
#include "db/busy_cursor.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "db/database_upgrade.h"
#include "db/db_paths.h"
#include "db/record_selection.h"
#include "db/grid_slot.h"
#include "db/reference_databases.h"
#include "platform/text/line_ends.h"
#include "platform/text/vb_error.h"
#include "platform/text/caught.h"

#include <QFile>

namespace {

// Toolbar buttons set by the kind of the file a grid shows (Deck, Inventory,
// Master, Language); "Copy", "Find", "FindNext" and "Print" are not touched.
struct KindButtons {
    const char* key;
    bool enabled[4];
};

const KindButtons kButtons[] = {
    {"Move Up", {true, false, false, false}},
    {"Move Down", {true, false, false, false}},
    {"Notes", {true, true, false, false}},
    {"Statistics", {true, true, true, false}},
    {"ManaCurve", {true, false, false, false}},
    {"Filter", {true, true, true, false}},
    {"Lock", {false, false, true, false}},
};

// Why a slot's file was not opened: thrown inside openSlot, returned as its
// outcome. An empty message was told already (or there is nothing to say).
struct OpenFailure {
    QString message;
    int style = msgstyle::Critical;
};

OpenFailure openError(const QString& path, const QString& description)
{
    return OpenFailure{QStringLiteral("Error opening ") + path + CR + description + CR
                       + QStringLiteral("Database will not be loaded")};
}

// The Cards table of the slot's file, on the handle the file was opened with.
RecordsetPtr openCardsTable(const DatabasePtr& db, const QString& path)
{
    try {
        return db->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Table);
    } catch (const VbError& e) {
        throw OpenFailure{QStringLiteral("Could not open Cards table in ") + path + CR + e.description() + CR
                          + QStringLiteral("Database will not be loaded")};
    }
}

// The file of a slot, opened once with its kind test (OpenCardFile); a file
// of no kind fails as the kind test words it.
DatabasePtr openCardFile(const QString& path, DatabaseKind& kind)
{
    CardFileKind found;
    DatabasePtr db = OpenCardFile(path, found);
    kind = found.Kind;
    if (db)
        return db;
    if (found.Refused || found.UnknownLayout)
        throw OpenFailure{found.Why, found.Refused ? msgstyle::Exclamation : msgstyle::Question};
    if (found.NoCardsTable)
        throw OpenFailure{QStringLiteral("Could not open Cards table in ") + path + CR + found.OpenError + CR
                          + QStringLiteral("Database will not be loaded")};
    if (!found.OpenError.isEmpty())
        throw openError(path, found.OpenError);
    throw OpenFailure{};  // a Cards table too short to tell a kind: nothing to say
}

// Selection and count of a grid slot whose file was just opened.
void showGridRecords(AppState& state, GridSlot& slot, CommandQuestions& questions)
{
    SelectGridRecords(state, slot, questions);
    CountCards(state, slot, QString());
}

// Puts a path in slot 1 or 2 (a grid) or 3 (the master list).
void setSlotPath(SlotState& s, int slot, const QString& path)
{
    if (slot == MasterDatabase)
        s.MasterPath = path;
    else
        GridSlotOf(s, slot).SetPathToOpen(path);
}

void closeMaster(SlotState& s)
{
    CloseQuietly(s.MasterTable);
    CloseQuietly(s.MasterDB);
}

// A file of an earlier layout of its kind (too few fields) is closed,
// upgraded and opened again into `db`; a failure is thrown.
void upgradeEarlierLayout(AppState& state, int slot, const QString& path, DatabaseKind kind, DatabasePtr& db,
                          CommandQuestions& questions)
{
    int16_t fieldCount = 0;
    try {
        fieldCount = static_cast<int16_t>(db->TableDef(QStringLiteral("Cards")).Fields.size());
    } catch (const VbError& e) {
        CloseQuietly(db);
        throw OpenFailure{QStringLiteral("Could not open Cards table in ") + path + CR + e.description() + CR
                          + QStringLiteral("Database will not be loaded")};
    }
    if ((kind != DatabaseKind::Deck || fieldCount >= 18) && (kind != DatabaseKind::Inventory || fieldCount >= 17)
        && (kind != DatabaseKind::Master || fieldCount >= 17))
        return;
    // The upgrade holds the file alone; it is opened again after it.
    CloseQuietly(db);
    if (!Update16bitPFDBFormat(state, slot, fieldCount, questions))
        throw OpenFailure{QStringLiteral("Could not update database \"") + path
                              + QStringLiteral("\" to most recent version.") + CR + QStringLiteral("Database not loaded"),
                          msgstyle::Information};
    try {
        db = OpenDatabase(path);
    } catch (const VbError& e) {
        throw openError(path, e.description());
    }
}

// The grid's caption for the file: its kind and path and, but for a master
// list, the title in its Info table.
QString captionOf(const DatabasePtr& db, DatabaseKind kind, const QString& path)
{
    QString caption = KindCaptionPrefix(kind) + path;
    if (kind == DatabaseKind::Master)
        return caption;
    RecordsetPtr info;
    try {
        info = db->OpenRecordset(QStringLiteral("Info"), RecordsetType::Table);
    } catch (const VbError&) {
        return caption;
    }
    try {
        if (info->RecordCount() > 0) {
            info->MoveFirst();
            const QString title = info->Value(QStringLiteral("Title")).toString();
            if (!title.isEmpty())
                caption += QStringLiteral("  -  ") + title;
        }
    } catch (const VbError&) {
        // The caption names the kind and the path without the title; a file
        // that cannot be read fails where its rows are read, and tells it.
        TraceCaught("reading the deck's title");
    }
    CloseQuietly(info);
    return caption;
}

// Opens the slot's file (SlotPath), or takes the handle `opened` it was just
// opened with (its kind `openedKind`).
Outcome openSlot(AppState& state, int Slot, DatabasePtr opened, DatabaseKind openedKind, CommandQuestions& questions);

} // namespace

QList<QPair<QString, bool>> KindToolbarButtons(DatabaseKind kind)
{
    QList<QPair<QString, bool>> out;
    if (kind < DatabaseKind::Deck || kind > DatabaseKind::Language)
        return out;
    for (const KindButtons& b : kButtons)
        out.append({QString::fromLatin1(b.key), b.enabled[KindIndex(kind) - 1]});
    return out;
}

void CloseSlotHandles(AppState& state, int Slot)
{
    if (Slot == MasterDatabase)
        closeMaster(state.Slots);
    else if (IsGrid(Slot))
        GridSlotOf(state, Slot).CloseHandles();
}

Outcome OpenSlotDatabase(AppState& state, int Slot, CommandQuestions& questions)
{
    return openSlot(state, Slot, nullptr, DatabaseKind::None, questions);
}

namespace {

Outcome openSlot(AppState& state, int Slot, DatabasePtr opened, DatabaseKind openedKind, CommandQuestions& questions)
{
    if (Slot < TopGrid || Slot > MasterDatabase)
        return Outcome::Finished();
    SlotState& s = state.Slots;
    const bool grid = IsGrid(Slot);
    GridSlot* g = grid ? &GridSlotOf(state, Slot) : nullptr;
    const QString path = SlotPath(s, Slot);

    if (path.isEmpty()) {
        if (g)
            g->Close();
        return Outcome::Finished();
    }

    try {
        if (g) {
            // The file being replaced: the window keeps its layout, the slot
            // its change time.
            g->KeepLayout();
            g->LetGo();
        } else {
            closeMaster(s);
        }

        // The file is opened once: the kind test, the upgrade check, the
        // grid's records and the counts use this one handle.
        DatabaseKind kind = openedKind;
        DatabasePtr db = opened ? std::move(opened) : openCardFile(path, kind);
        if (kind == DatabaseKind::None)
            throw OpenFailure{};
        upgradeEarlierLayout(state, Slot, path, kind, db, questions);
        RecordsetPtr table = openCardsTable(db, path);
        if (g) {
            g->Adopt(db, table);
        } else {
            s.MasterDB = db;
            s.MasterTable = table;
        }

        EnsureGridOrderIndex(db, kind);
        // Print formats earlier versions stored as typed become codes, once.
        questions.Tell(StorePrintFormatCodes(db).End);

        if (kind != DatabaseKind::Deck) {
            try {
                table->SetIndex(QStringLiteral("PrimaryKey"));
            } catch (const VbError&) {
                throw OpenFailure{QStringLiteral("PrimaryKey index not defined. Database ") + path
                                  + QStringLiteral(" is corrupt.")};
            }
        }

        if (!g) {
            if (table->FieldName(0).compare(QLatin1String("Name"), Qt::CaseInsensitive) != 0)
                throw OpenFailure{QStringLiteral("Error opening ") + path + QStringLiteral(" as a Master Database")};
            return Outcome::Finished();
        }

        const QString caption = captionOf(db, kind, path);
        // A file opened into a grid makes it the user's active grid; the
        // window shows that when the slot tells it of its new file.
        state.ActiveGrid = Slot;
        g->Opened(kind, caption, kind != DatabaseKind::Master || IsOn(state.Settings.AllowEdits));
        return Outcome::Finished();
    } catch (const OpenFailure& f) {
        if (g) {
            g->Close();
        } else {
            s.MasterPath.clear();
            closeMaster(s);
        }
        if (f.message.isEmpty())
            return Outcome::FailedWith(QString());
        return Outcome::FailedWith(f.message, 0, f.style);
    }
}

} // namespace

QString BackupPathFor(const AppState& state, DatabaseKind Kind)
{
    switch (Kind) {
    case DatabaseKind::Deck:
        return state.AppDir + QStringLiteral("DECK_BAK.MDB");
    case DatabaseKind::Inventory:
        return state.AppDir + QStringLiteral("INV_BAK.MDB");
    case DatabaseKind::Master:
        return state.AppDir + QStringLiteral("MAST_BAK.MDB");
    default:
        return QString();
    }
}

QString BackupDatabaseFile(const QString& source, const QString& target)
{
    const QString temp = target + QStringLiteral(".new");
    RemoveDatabaseFiles(temp);
    try {
        CompactDatabase(source, temp);
    } catch (...) {
        const QString why = CaughtText();
        RemoveDatabaseFiles(temp);
        return why;
    }
    RemoveDatabaseFiles(target);
    QFile copy(temp);
    if (!copy.rename(target)) {
        const QString why = copy.errorString();
        RemoveDatabaseFiles(temp);
        return why.isEmpty() ? QStringLiteral("It could not be renamed to its name.") : why;
    }
    return QString();
}

void SelectGridRecords(AppState& state, GridSlot& g, CommandQuestions& questions)
{
    if (g.Path().isEmpty())
        return;
    g.SearchHeld(false);
    if (g.Kind() == DatabaseKind::Deck && !IsOn(state.Settings.SortDeckDBs)) {
        // The deck shows all its rows, in stored order: it is counted so.
        try {
            g.Select(g.RecordSource(), true);
        } catch (const VbError& e) {
            questions.Ask(QStringLiteral("Error refreshing ") + g.Path() + CR + e.description(),
                          msgstyle::Critical);
        }
    } else {
        SelectRecords(state, g, QString(), questions);
    }
}

Outcome LoadDatabaseFile(AppState& state, int Slot, const QString& Path, CommandQuestions& questions)
{
    if (Slot < TopGrid || Slot > MasterDatabase)
        return Outcome::Finished();
    SlotState& s = state.Slots;
    // The file is opened once, its kind tested on that handle; one message
    // for a refused file, naming why when that is known.
    CardFileKind found;
    DatabasePtr db = OpenCardFile(Path, found);
    const DatabaseKind kind = found.Kind;
    if (!db)
        return Outcome::RefusedBecause(
            RefusalMessage(QStringLiteral("Can't open Database \"") + Path + QStringLiteral("\""), found),
            msgstyle::Critical);

    BusyCursor busy;
    const QString oldPath = SlotPath(s, Slot);
    setSlotPath(s, Slot, Path);

    if (IsOn(state.Settings.AutoBackup)) {
        const QString backup = BackupPathFor(state, kind);
        if (!backup.isEmpty() && !SamePath(backup, Path))
            if (const QString why = BackupDatabaseFile(Path, backup); !why.isEmpty())
                questions.Ask(QStringLiteral("The backup copy of \"") + Path + QStringLiteral("\" could not be made in \"")
                                  + backup + QStringLiteral("\".") + CR + why,
                              msgstyle::Exclamation);
    }

    const Outcome loaded = openSlot(state, Slot, std::move(db), kind, questions);

    const bool grid = IsGrid(Slot);
    const bool opened = grid ? !GridSlotOf(s, Slot).DataDatabaseName().isEmpty() : !SlotPath(s, Slot).isEmpty();
    if (!opened) {
        setSlotPath(s, Slot, oldPath);
        if (oldPath.isEmpty())
            return loaded;
        // Why the file was not loaded comes first; then the previous file
        // comes back with its records shown and counted.
        questions.Tell(loaded);
        const Outcome previous = OpenSlotDatabase(state, Slot, questions);
        if (grid && !GridSlotOf(s, Slot).DataDatabaseName().isEmpty())
            showGridRecords(state, GridSlotOf(s, Slot), questions);
        return previous;
    }

    if (grid)
        showGridRecords(state, GridSlotOf(s, Slot), questions);
    AddRecentFile(state, Path);
    if (grid)
        GridSlotOf(s, Slot).Loaded();
    return loaded;
}

int16_t CloseDatabaseFile(AppState& state, const QString& Path, CommandQuestions& questions)
{
    SlotState& s = state.Slots;
    int16_t flags = 0;
    try {
        for (int slot : {1, 2}) {
            if (!SlotPath(s, slot).isEmpty() && SamePath(SlotPath(s, slot), Path)) {
                // The file's change time is stored while its handle is open.
                GridSlotOf(s, slot).Close();
                flags = static_cast<int16_t>(flags + (slot == 1 ? TopGridOpen : BottomGridOpen));
            }
        }
        if (!s.MasterPath.isEmpty() && SamePath(s.MasterPath, Path)) {
            closeMaster(s);
            flags = static_cast<int16_t>(flags + MasterOpen);
        }
        if (SamePath(Path, DataFilePath(state.AppDir, QStringLiteral("Language.mdb")))) {
            CloseLanguageDB(state);
            flags = static_cast<int16_t>(flags + LanguageOpen);
        }
    } catch (const VbError& e) {
        questions.Ask(DbErrorText(e.number(), e.description()), msgstyle::Critical);
        return 0;
    }
    return flags;
}

void ReopenDatabases(AppState& state, int16_t Flags, int16_t LoadIntoActive, const QString& Path,
                     CommandQuestions& questions)
{
    try {
        if (LoadIntoActive == -1 && Flags == 0) {
            questions.Tell(LoadDatabaseFile(state, state.ActiveGrid, Path, questions));
            return;
        }
        if (Flags & TopGridOpen)
            questions.Tell(LoadDatabaseFile(state, TopGrid, Path, questions));
        if (Flags & BottomGridOpen)
            questions.Tell(LoadDatabaseFile(state, BottomGrid, Path, questions));
        if (Flags & MasterOpen)
            questions.Tell(OpenSlotDatabase(state, MasterDatabase, questions));
        if (Flags & LanguageOpen)
            questions.Tell(OpenLanguageDB(state));
    } catch (const VbError& e) {
        questions.Ask(DbErrorText(e.number(), e.description()), msgstyle::Critical);
    }
}

void StampLastUpdated(AppState& state, int Slot)
{
    if (IsGrid(Slot))
        GridSlotOf(state, Slot).MarkChanged();
}

void SaveLastUpdated(AppState& state, int Slot)
{
    if (IsGrid(Slot))
        GridSlotOf(state, Slot).StoreLastUpdated();
}
