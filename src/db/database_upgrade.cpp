#include "db/database_upgrade.h"

#include "app/app_state.h"
#include "db/busy_cursor.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "app/services.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/transaction_guard.h"
#include "platform/text/caught.h"
#include "platform/text/vb_error.h"

namespace {

bool earlierLayout(int kind, int fieldCount)
{
    return (kind == Deck && fieldCount == 17) || (kind == Inventory && fieldCount == 16)
        || (kind == Master && fieldCount == 16);
}

} // namespace

bool Update16bitPFDBFormat(AppState& state, int Slot, int16_t FieldCount)
{
    SlotState& s = state.Slots;
    const QString path = s.DBName[static_cast<size_t>(Slot)];
    DatabasePtr& handle = s.DBHandle[static_cast<size_t>(Slot)];
    int kind = NoKind;
    try {
        handle = OpenDatabase(path);
        kind = GetDBKind(state, path);
        BusyCursor busy;
        if (earlierLayout(kind, FieldCount)) {
            FieldDef pf = FieldDef::Text(QStringLiteral("PrintFormat"), 8, false);
            pf.DefaultValue = QStringLiteral("NF");
            handle->AppendField(QStringLiteral("Cards"), pf);
        }
        handle->Close();
        handle.reset();
        if (kind != NoKind)
            FillPrintFormatField(state, path);
        return true;
    } catch (const VbError& e) {
        if (e.number() > 0)
            ShowMessage(state,
                          DbErrorText(e.number(), e.description()) + QStringLiteral("\rWhen Updating Database \"")
                              + path,
                          msgstyle::Critical);
        else
            ShowMessage(state, QStringLiteral("Database Creation Error ") + QString::number(e.number()), msgstyle::Critical);
    } catch (const std::exception&) {
        ShowMessage(state, QStringLiteral("Database Creation Error 0"), msgstyle::Critical);
    }
    if (IsOn(state.Settings.DebugLog))
        state.Trace.Write(QStringLiteral("Update16bitPFDBFormat Error: During update of type: ") + QString::number(kind));
    return false;
}

void FillPrintFormatField(AppState& state, const QString& Path)
{
    if (Path.isEmpty())
        return;
    // A cancel left over from an earlier operation must not stop this one.
    state.CancelRequested = 0;

    DatabasePtr db;
    try {
        db = OpenDatabase(Path, true, false);
        RecordsetPtr cards = db->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Table);
        const bool empty = cards->RecordCount() == 0;
        cards->Close();
        if (!empty) {
            TransactionGuard tx(db);
            db->Execute(QStringLiteral("UPDATE Cards SET [PrintFormat] = 'NF'"));
            db->Execute(QStringLiteral("UPDATE Cards SET [PrintFormat] = 'F' WHERE UCase([Rarity]) = 'F'"));
            tx.Commit();
        }
        db->Close();
    } catch (const VbError& e) {
        // The guard has rolled the fill back.
        if (db) {
            try {
                db->Close();
            } catch (...) {
                TraceCaught("closing the file after a failed fill");
            }
        }
        ShowMessage(state,
                      QStringLiteral("Default Value Error") + QString::number(e.number()) + QStringLiteral("\r")
                          + e.description(),
                      msgstyle::Critical);
    }
}
