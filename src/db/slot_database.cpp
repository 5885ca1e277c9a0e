#include "db/slot_database.h"

#include "app/app_state.h"
#include "app/array_index.h"
#include "app/command_questions.h"
#include "db/busy_cursor.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "db/database_upgrade.h"
#include "db/db_paths.h"
#include "db/grid_slot_file.h"
#include "db/record_selection.h"
#include "db/grid_slot.h"
#include "db/reference_databases.h"
#include "db/slot_view.h"
#include "platform/text/line_ends.h"
#include "platform/text/vb_error.h"
#include "platform/text/caught.h"

#include <QFile>

static void CloseSlotHandlesOf(SlotState& s, int slot);

namespace {

class NullSlotView final : public SlotView {
public:
    void setDatabase(int, const DatabasePtr&) override {}
    void setRecordSource(int, const QString&) override {}
    void refresh(int) override {}
    void closeAndUnbind(int) override {}
    void setBound(int) override {}
    void rebindGrid(int) override {}
    void setPermissions(int, bool, bool) override {}
    void setRowHeight(int, int) override {}
    void showActiveGrid(int) override {}
    void setToolbarButtonEnabled(int, const QString&, bool) override {}
    void setToolbarButtonPressed(int, const QString&, bool) override {}
    void saveGridLayout(int) override {}
    void recentFilesChanged() override {}
};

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

void closeQuietly(RecordsetPtr& rs)
{
    if (rs) {
        try {
            rs->Close();
        } catch (...) {
            TraceCaught("closing a set");
        }
        rs.reset();
    }
}

void closeQuietly(DatabasePtr& db)
{
    if (db) {
        try {
            db->Close();
        } catch (...) {
            TraceCaught("closing a file");
        }
        db.reset();
    }
}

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

// The slot's file and its Cards table: the handle the file was opened with.
void adoptHandle(SlotState& s, int slot, const QString& path, DatabasePtr db)
{
    SlotHandleOf(s, slot) = std::move(db);
    try {
        SlotTableOf(s, slot) = SlotHandleOf(s, slot)->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Table);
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

void setKindControls(AppState& state, int slot, DatabaseKind kind)
{
    SlotView& v = SlotViewOf(state);
    if (kind < DatabaseKind::Deck || kind > DatabaseKind::Language)
        return;
    for (const KindButtons& b : kButtons)
        v.setToolbarButtonEnabled(slot, QString::fromLatin1(b.key), b.enabled[KindIndex(kind) - 1]);
    if (kind == DatabaseKind::Master)
        v.setToolbarButtonPressed(slot, QStringLiteral("Lock"), !IsOn(state.Settings.AllowEdits));
    const bool edits = kind != DatabaseKind::Master || IsOn(state.Settings.AllowEdits);
    v.setPermissions(slot, edits, edits);
}

// Selection, count and grid refresh of a grid slot whose file was just opened.
void showGridRecords(AppState& state, int slot, CommandQuestions& questions)
{
    SelectGridRecords(state, slot, questions);
    CountCards(state, slot, QString());
    SlotViewOf(state).rebindGrid(slot);
}

// The slot's side of a grid emptied: no records, no file, the caption says so.
void emptyGrid(AppState& state, int slot)
{
    SlotState& s = state.Slots;
    GridFileOf(s, slot).DataDatabaseName.clear();
    GridFileOf(s, slot).RecordSource.clear();
    GridSlot& g = GridSlotOf(state, slot);
    g.SetCaption(NoDatabaseCaption);
    g.FileReplaced();
    g.ShowCount();
}

// Opens the slot's file (SlotPath), or takes the handle `opened` it was just
// opened with (its kind `openedKind`).
Outcome openSlot(AppState& state, int Slot, DatabasePtr opened, DatabaseKind openedKind, CommandQuestions& questions);

} // namespace

static void CloseSlotHandlesOf(SlotState& s, int slot)
{
    closeQuietly(SlotTableOf(s, slot));
    closeQuietly(SlotHandleOf(s, slot));
}

SlotView& SlotViewOf(AppState& state)
{
    static NullSlotView none;
    return state.Slots.View ? *state.Slots.View : none;
}

void CloseSlotHandles(AppState& state, int Slot) { CloseSlotHandlesOf(state.Slots, Slot); }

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
    SlotView& v = SlotViewOf(state);
    const bool grid = IsGrid(Slot);
    const QString path = SlotPath(s, Slot);

    if (path.isEmpty()) {
        if (grid) {
            v.closeAndUnbind(Slot);
            CloseSlotHandlesOf(s, Slot);
            emptyGrid(state, Slot);
        }
        return Outcome::Finished();
    }

    try {
        if (grid) {
            // The file being replaced: keep its layout and its change time.
            v.saveGridLayout(Slot);
            SaveLastUpdated(state, Slot);
        }
        CloseSlotHandlesOf(s, Slot);

        // The file is opened once: the kind test, the upgrade check, the
        // grid's records and the counts use this one handle.
        DatabaseKind kind = openedKind;
        DatabasePtr db = opened ? std::move(opened) : openCardFile(path, kind);
        if (kind == DatabaseKind::None)
            throw OpenFailure{};
        int16_t fieldCount = 0;
        try {
            fieldCount = static_cast<int16_t>(db->TableDef(QStringLiteral("Cards")).Fields.size());
        } catch (const VbError& e) {
            closeQuietly(db);
            throw OpenFailure{QStringLiteral("Could not open Cards table in ") + path + CR + e.description() + CR
                              + QStringLiteral("Database will not be loaded")};
        }
        if ((kind == DatabaseKind::Deck && fieldCount < 18) || (kind == DatabaseKind::Inventory && fieldCount < 17)
            || (kind == DatabaseKind::Master && fieldCount < 17)) {
            // The upgrade holds the file alone; it is opened again after it.
            closeQuietly(db);
            if (!Update16bitPFDBFormat(state, Slot, fieldCount, questions))
                throw OpenFailure{QStringLiteral("Could not update database \"") + path
                                      + QStringLiteral("\" to most recent version.") + CR
                                      + QStringLiteral("Database not loaded"),
                                  msgstyle::Information};
            try {
                db = OpenDatabase(path);
            } catch (const VbError& e) {
                throw openError(path, e.description());
            }
        }
        adoptHandle(s, Slot, path, db);

        if (grid) {
            try {
                v.setDatabase(Slot, db);
                GridFileOf(s, Slot).DataDatabaseName = path;
            } catch (const VbError& e) {
                throw openError(path, e.description());
            }
            try {
                v.setRecordSource(Slot, QStringLiteral("Cards"));
                GridFileOf(s, Slot).RecordSource = QStringLiteral("Cards");
            } catch (const VbError& e) {
                throw OpenFailure{QStringLiteral("Error selecting records from ") + path + CR + e.description() + CR
                                  + QStringLiteral("Database will not be loaded")};
            }
        }

        EnsureGridOrderIndex(SlotHandleOf(s, Slot), kind);
        RecordsetPtr& table = SlotTableOf(s, Slot);

        if (kind != DatabaseKind::Deck) {
            try {
                table->SetIndex(QStringLiteral("PrimaryKey"));
            } catch (const VbError&) {
                throw OpenFailure{QStringLiteral("PrimaryKey index not defined. Database ") + path
                                  + QStringLiteral(" is corrupt.")};
            }
        }

        if (Slot == MasterDatabase) {
            if (table->FieldName(0).compare(QLatin1String("Name"), Qt::CaseInsensitive) != 0)
                throw OpenFailure{QStringLiteral("Error opening ") + path + QStringLiteral(" as a Master Database")};
            return Outcome::Finished();
        }

        GridFileOf(s, Slot).Kind = kind;
        QString caption = KindCaptionPrefix(kind) + path;
        if (kind != DatabaseKind::Master) {
            // The caption names the file's title from its Info table.
            RecordsetPtr info;
            try {
                info = SlotHandleOf(s, Slot)->OpenRecordset(QStringLiteral("Info"), RecordsetType::Table);
            } catch (const VbError&) {
                info.reset();
            }
            if (info) {
                try {
                    if (info->RecordCount() > 0) {
                        info->MoveFirst();
                        const QString title = info->Value(QStringLiteral("Title")).toString();
                        if (!title.isEmpty())
                            caption += QStringLiteral("  -  ") + title;
                    }
                } catch (const VbError&) {
                    TraceCaught("reading the deck's title");
                }
                closeQuietly(info);
            }
        }
        GridSlot& g = GridSlotOf(state, Slot);
        g.SetCaption(caption);
        g.FileReplaced();
        const int16_t rowHeight = state.Settings.RowHeight[KindIndex(kind)];
        if (rowHeight != -1)
            v.setRowHeight(Slot, rowHeight);
        setKindControls(state, Slot, kind);
        // A file opened into a grid makes it the user's active grid: the
        // window does that (the one place ActiveGrid is set); with no window
        // attached there is nobody else to do it.
        if (state.Slots.View)
            v.showActiveGrid(Slot);
        else
            state.ActiveGrid = Slot;
        GridFileOf(s, Slot).LastUpdated = QDateTime();
        v.setBound(Slot);
        return Outcome::Finished();
    } catch (const OpenFailure& f) {
        SetSlotPath(s, Slot, QString());
        CloseSlotHandlesOf(s, Slot);
        if (grid) {
            GridFileOf(s, Slot).LastUpdated = QDateTime();
            try {
                v.closeAndUnbind(Slot);
            } catch (...) {
                TraceCaught("unbinding the slot's grid");
            }
            emptyGrid(state, Slot);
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

bool BackupDatabaseFile(const QString& source, const QString& target)
{
    const QString temp = target + QStringLiteral(".new");
    RemoveDatabaseFiles(temp);
    try {
        CompactDatabase(source, temp);
    } catch (...) {
        RemoveDatabaseFiles(temp);
        return false;
    }
    RemoveDatabaseFiles(target);
    if (!QFile::rename(temp, target)) {
        RemoveDatabaseFiles(temp);
        return false;
    }
    return true;
}

void SelectGridRecords(AppState& state, int Slot, CommandQuestions& questions)
{
    if (!IsGrid(Slot) || SlotPath(state.Slots, Slot).isEmpty())
        return;
    SlotView& v = SlotViewOf(state);
    v.setToolbarButtonPressed(Slot, QStringLiteral("Find"), false);
    if (GridSlotOf(state, Slot).Kind() == DatabaseKind::Deck && !IsOn(state.Settings.SortDeckDBs)) {
        // The deck shows all its rows, in stored order: it is counted so.
        GridFileOf(state, Slot).SelectionUnfiltered = true;
        try {
            v.refresh(Slot);
        } catch (const VbError& e) {
            questions.Ask(QStringLiteral("Error refreshing ") + SlotPath(state.Slots, Slot) + CR + e.description(),
                          msgstyle::Critical);
        }
    } else {
        SelectRecords(state, Slot, QString(), questions);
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
    SetSlotPath(s, Slot, Path);

    if (IsOn(state.Settings.AutoBackup)) {
        const QString backup = BackupPathFor(state, kind);
        if (!backup.isEmpty() && !SamePath(backup, Path))
            if (!BackupDatabaseFile(Path, backup))
                questions.Ask(QStringLiteral("The backup copy of \"") + Path + QStringLiteral("\" could not be made in \"")
                                  + backup + QStringLiteral("\"."),
                              msgstyle::Exclamation);
    }

    const Outcome loaded = openSlot(state, Slot, std::move(db), kind, questions);

    const bool grid = IsGrid(Slot);
    const bool opened = grid ? !GridSlotOf(s, Slot).DataDatabaseName().isEmpty() : !SlotPath(s, Slot).isEmpty();
    if (!opened) {
        SetSlotPath(s, Slot, oldPath);
        if (oldPath.isEmpty())
            return loaded;
        // Why the file was not loaded comes first; then the previous file
        // comes back with its records shown and counted.
        questions.Tell(loaded);
        const Outcome previous = OpenSlotDatabase(state, Slot, questions);
        if (grid && !GridSlotOf(s, Slot).DataDatabaseName().isEmpty())
            showGridRecords(state, Slot, questions);
        return previous;
    }

    if (grid)
        showGridRecords(state, Slot, questions);
    AddRecentFile(state, Path);
    return loaded;
}

int16_t CloseDatabaseFile(AppState& state, const QString& Path, CommandQuestions& questions)
{
    SlotState& s = state.Slots;
    SlotView& v = SlotViewOf(state);
    int16_t flags = 0;
    try {
        for (int slot : {1, 2}) {
            if (!SlotPath(s, slot).isEmpty() && SamePath(SlotPath(s, slot), Path)) {
                v.closeAndUnbind(slot);
                // The file's change time is stored while its handle is open.
                SaveLastUpdated(state, slot);
                GridFileOf(s, slot).LastUpdated = QDateTime();
                CloseSlotHandlesOf(s, slot);
                SetSlotPath(s, slot, QString());
                emptyGrid(state, slot);
                flags = static_cast<int16_t>(flags + (slot == 1 ? TopGridOpen : BottomGridOpen));
            }
        }
        if (!s.MasterPath.isEmpty() && SamePath(s.MasterPath, Path)) {
            CloseSlotHandlesOf(s, MasterDatabase);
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
        GridFileOf(state, Slot).LastUpdated = QDateTime::currentDateTime();
}

void SaveLastUpdated(AppState& state, int Slot)
{
    if (!IsGrid(Slot))
        return;
    SlotState& s = state.Slots;
    if (GridSlotOf(s, Slot).LastUpdated().isNull() || GridSlotOf(s, Slot).Kind() == DatabaseKind::Master
        || !SlotHandleOf(s, Slot))
        return;
    try {
        RecordsetPtr info = SlotHandleOf(s, Slot)->OpenRecordset(QStringLiteral("Info"), RecordsetType::Table);
        if (info->RecordCount() > 0) {
            info->MoveFirst();
            info->Edit();
        } else {
            info->AddNew();
        }
        info->SetValue(QStringLiteral("DBLastUpdated"), GridSlotOf(s, Slot).LastUpdated());
        info->Update();
        info->Close();
    } catch (...) {
        TraceCaught("storing the file's last-change time");
    }
}
