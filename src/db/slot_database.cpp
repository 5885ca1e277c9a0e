#include "db/slot_database.h"

#include "db/quiet_close.h"
#include "app/app_state.h"
#include "app/command_questions.h"
#include "db/busy_cursor.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "db/database_upgrade.h"
#include "db/db_paths.h"
#include "db/record_selection.h"
#include "db/grid_slot.h"
#include "db/master_list.h"
#include "db/reference_databases.h"
#include "platform/text/line_ends.h"
#include "platform/text/text_file_writer.h"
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

// Why a slot's file was not opened: thrown inside OpenSlotFile, returned as its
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
    CountOpenedCards(state, slot, questions);
}

// A file of an earlier layout of its kind (too few fields) is closed,
// upgraded and opened again into `db`; a failure is thrown.
void upgradeEarlierLayout(AppState& state, const QString& path, DatabaseKind kind, DatabasePtr& db,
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
    if (!Update16bitPFDBFormat(state, path, fieldCount, questions))
        throw OpenFailure{QStringLiteral("Could not update database \"") + path
                              + QStringLiteral("\" to most recent version.") + CR + QStringLiteral("Database not loaded"),
                          msgstyle::Information};
    try {
        db = OpenDatabase(path);
    } catch (const VbError& e) {
        throw openError(path, e.description());
    }
}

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

Outcome OpenSlotFile(AppState& state, const QString& path, DatabasePtr opened, DatabaseKind openedKind,
                     SlotFile& file, CommandQuestions& questions)
{
    file = SlotFile{};
    DatabasePtr db;
    RecordsetPtr table;
    try {
        // The file is opened once: the kind test, the upgrade check, the
        // grid's records and the counts use this one handle.
        DatabaseKind kind = openedKind;
        db = opened ? std::move(opened) : openCardFile(path, kind);
        if (kind == DatabaseKind::None)
            throw OpenFailure{};
        upgradeEarlierLayout(state, path, kind, db, questions);
        table = openCardsTable(db, path);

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
        file = SlotFile{db, table, kind};
        return Outcome::Finished();
    } catch (const OpenFailure& f) {
        CloseQuietly(table, "closing a file that was not opened");
        CloseQuietly(db, "closing a file that was not opened");
        if (f.message.isEmpty())
            return Outcome::FailedWith(QString());
        return Outcome::FailedWith(f.message, 0, f.style);
    }
}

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
    if (QString why; !SyncFileToDisk(temp, &why)) {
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

bool CountOpenedCards(AppState& state, GridSlot& slot, CommandQuestions& questions)
{
    if (CountCards(state, slot, QString()))
        return true;
    if (const QString damage = slot.DamageFound(); !damage.isEmpty())
        questions.Ask(damage, msgstyle::Critical);
    return false;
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

namespace {

// The file Path, opened once with its kind test (one message for a refused
// file, naming why when that is known), and its backup copy when asked for.
Outcome openToLoad(AppState& state, const QString& Path, DatabasePtr& db, DatabaseKind& kind,
                   CommandQuestions& questions)
{
    CardFileKind found;
    db = OpenCardFile(Path, found);
    kind = found.Kind;
    if (!db)
        return Outcome::RefusedBecause(
            RefusalMessage(QStringLiteral("Can't open Database \"") + Path + QStringLiteral("\""), found),
            msgstyle::Critical);
    if (IsOn(state.Settings.AutoBackup)) {
        const QString backup = BackupPathFor(state, kind);
        if (!backup.isEmpty() && !SamePath(backup, Path))
            if (const QString why = BackupDatabaseFile(Path, backup); !why.isEmpty())
                questions.Ask(QStringLiteral("The backup copy of \"") + Path + QStringLiteral("\" could not be made in \"")
                                  + backup + QStringLiteral("\".") + CR + why,
                              msgstyle::Exclamation);
    }
    return Outcome::Finished();
}

// Loads Path into `holder` (a grid slot or the master list) in place of the
// file it holds: a file that cannot be loaded leaves the previous one in it
// again, after why is told. `shown(isNew)` runs once a file is in place (the
// new one, or the previous one back).
template <class Holder, class Shown>
Outcome loadInto(AppState& state, Holder& holder, const QString& Path, CommandQuestions& questions, Shown shown)
{
    DatabasePtr db;
    DatabaseKind kind = DatabaseKind::None;
    if (Outcome refused = openToLoad(state, Path, db, kind, questions); !refused.Done())
        return refused;

    BusyCursor busy;
    const QString oldPath = holder.Path();
    const Outcome loaded = holder.Open(state, Path, questions, std::move(db), kind);
    if (!holder.Path().isEmpty()) {
        shown(true);
        AddRecentFile(state, Path);
        return loaded;
    }
    if (oldPath.isEmpty())
        return loaded;
    questions.Tell(loaded);
    const Outcome previous = holder.Open(state, oldPath, questions);
    if (!holder.Path().isEmpty())
        shown(false);
    return previous;
}

} // namespace

Outcome LoadDatabaseFile(AppState& state, GridSlot& slot, const QString& Path, CommandQuestions& questions)
{
    bool loadedNew = false;
    const Outcome end = loadInto(state, slot, Path, questions, [&](bool isNew) {
        showGridRecords(state, slot, questions);
        loadedNew = isNew;
    });
    if (loadedNew)
        slot.Loaded();
    return end;
}

Outcome LoadDatabaseFile(AppState& state, MasterList& master, const QString& Path, CommandQuestions& questions)
{
    return loadInto(state, master, Path, questions, [](bool) {});
}

int16_t CloseDatabaseFile(AppState& state, const QString& Path, CommandQuestions& questions)
{
    SlotState& s = state.Slots;
    int16_t flags = 0;
    try {
        const std::pair<GridSlot*, DBOpenFlag> grids[] = {{&s.Top(), TopGridOpen}, {&s.Bottom(), BottomGridOpen}};
        for (const auto& [slot, flag] : grids) {
            if (!slot->Path().isEmpty() && SamePath(slot->Path(), Path)) {
                // The file's change time is stored while its handle is open.
                slot->Close();
                flags = static_cast<int16_t>(flags + flag);
            }
        }
        if (!s.Master().Path().isEmpty() && SamePath(s.Master().Path(), Path)) {
            s.Master().CloseHandles();
            flags = static_cast<int16_t>(flags + MasterOpen);
        }
        if (SamePath(Path, DataFilePath(state.AppDir, QStringLiteral("Language.mdb")))) {
            CloseLanguageDB(state);
            flags = static_cast<int16_t>(flags + LanguageOpen);
        }
        if (s.RulingsDB && SamePath(Path, DataFilePath(state.AppDir, QStringLiteral("Rulings.Dat")))) {
            CloseRulingsDB(state);
            flags = static_cast<int16_t>(flags + RulingsOpen);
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
    SlotState& s = state.Slots;
    try {
        if (LoadIntoActive == -1 && Flags == 0) {
            questions.Tell(LoadDatabaseFile(state, s.SlotToShowIn(), Path, questions));
            return;
        }
        if (Flags & TopGridOpen)
            questions.Tell(LoadDatabaseFile(state, s.Top(), Path, questions));
        if (Flags & BottomGridOpen)
            questions.Tell(LoadDatabaseFile(state, s.Bottom(), Path, questions));
        if (Flags & MasterOpen)
            questions.Tell(s.Master().Open(state, s.Master().Path(), questions));
        if (Flags & LanguageOpen)
            questions.Tell(OpenLanguageDB(state));
        if (Flags & RulingsOpen)
            questions.Tell(OpenRulingsDB(state));
    } catch (const VbError& e) {
        questions.Ask(DbErrorText(e.number(), e.description()), msgstyle::Critical);
    }
}
