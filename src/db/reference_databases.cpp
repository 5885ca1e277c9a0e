#include "db/reference_databases.h"

#include "db/master_list.h"
#include "app/app_state.h"
#include "db/db_paths.h"
#include "platform/text/line_ends.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"
#include "platform/text/caught.h"

namespace {

// The reference files are only read: a close that fails loses nothing, and
// the handles go either way (a failure goes to the trace file).
void closeBoth(DatabasePtr& db, RecordsetPtr& table)
{
    try {
        if (table)
            table->Close();
    } catch (...) {
        TraceCaught("closing a reference table");
    }
    table.reset();
    try {
        if (db)
            db->Close();
    } catch (...) {
        TraceCaught("closing a reference file");
    }
    db.reset();
}

struct Names {
    const char* file;
    const char* fileCaps;
    const char* table;
    const char* tableMessage;
    const char* indexMessage;
    bool exclusive;
};

Outcome openReference(AppState& state, DatabasePtr& db, RecordsetPtr& table, const Names& n)
{
    // A new opening replaces the references held before (the rulings file is
    // held exclusively, so the old handle must go first).
    closeBoth(db, table);
    const QString path = DataFilePath(state.AppDir, QString::fromLatin1(n.file));
    try {
        db = OpenDatabase(path, n.exclusive, n.exclusive);
    } catch (const VbError& e) {
        db.reset();
        return Outcome::FailedWith(QStringLiteral("Error opening ") + QLatin1String(n.fileCaps) + CR + e.description()
                                   + CR + QStringLiteral("Database will not be loaded"));
    }
    try {
        table = db->OpenRecordset(QString::fromLatin1(n.table), RecordsetType::Table, RecordsetOption::ReadOnly);
    } catch (const VbError& e) {
        table.reset();
        return Outcome::FailedWith(QLatin1String(n.tableMessage) + CR + e.description() + CR
                                   + QStringLiteral("Database will not be loaded"));
    }
    try {
        table->SetIndex(QStringLiteral("PrimaryKey"));
    } catch (const VbError&) {
        return Outcome::FailedWith(QString::fromLatin1(n.indexMessage));
    }
    return Outcome::Finished();
}

// Seeks the master row of a name and edition; null when there is none.
RecordsetPtr seekMaster(AppState& state, const QString& name, const QString& edition)
{
    RecordsetPtr table = state.Slots.Master().Table();
    if (!table)
        return nullptr;
    table->Seek(QStringLiteral("="), name, edition);
    return table->NoMatch() ? nullptr : table;
}

} // namespace

Outcome OpenRulingsDB(AppState& state)
{
    return openReference(state, state.Slots.RulingsDB, state.Slots.RulingsTable,
                  {"Rulings.Dat", "RULINGS.DAT", "Rulings", "Could not open Card Rulings table",
                   "PrimaryKey Index of Rulings is not defined.", true});
}

Outcome OpenLanguageDB(AppState& state)
{
    return openReference(state, state.Slots.LanguageDB, state.Slots.LanguageTable,
                  {"Language.mdb", "LANGUAGE.MDB", "Cards", "Could not open Card Language table",
                   "PrimaryKey Index of Language is not defined.", false});
}

void CloseRulingsDB(AppState& state) { closeBoth(state.Slots.RulingsDB, state.Slots.RulingsTable); }

void CloseLanguageDB(AppState& state) { closeBoth(state.Slots.LanguageDB, state.Slots.LanguageTable); }

int16_t GetMasterSeq(AppState& state, const QString& CardName, const QString& Edition)
{
    RecordsetPtr row = seekMaster(state, CardName, Edition);
    if (!row)
        return 0;
    const QVariant seq = row->Value(QStringLiteral("Seq"));
    return seq.isNull() ? 0 : vb::CInt(vb::Val(seq.toString()));
}

QString GetMasterTourney(AppState& state, const QString& CardName, const QString& Edition)
{
    RecordsetPtr row = seekMaster(state, CardName, Edition);
    if (!row)
        return QString();
    return row->Value(QStringLiteral("Tourney")).toString();
}
