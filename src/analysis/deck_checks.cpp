/*
 * Connects the deck tools to the files behind a grid: each check opens the database at the grid's
 * path, passes its Cards recordset to a function that does the counting, and returns the result as
 * text lines. A caught error becomes one more line in the same list. CheckLegality loads the deck
 * through LoadDeckCards, which refills the caller's copies; the other two checks read the
 * recordset directly and keep nothing.
 */
#include "analysis/deck_checks.h"

#include "db/master_list.h"
#include "analysis/legality.h"
#include "app/app_state.h"
#include "app/services.h"
#include "db/busy_cursor.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "db/reference_databases.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"
#include "platform/text/caught.h"
#include "platform/text/vb_error.h"

namespace {

// A Cards table opened read-only, in table order.
struct CardsFile {
    // Members are destroyed in reverse order, so the workspace must stay declared first to outlive
    // the database and recordset opened through it.
    Workspace ws;
    DatabasePtr db;
    RecordsetPtr cards;
    explicit CardsFile(const QString& path)
    {
        db = ws.OpenDatabase(path, false, true);
        cards = db->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Table, RecordsetOption::ReadOnly);
    }
    ~CardsFile()
    {
        if (cards)
            cards->Close();
        if (db)
            db->Close();
    }
};

} // namespace

bool LoadDeckCards(AppState& state, const GridSlot& grid, std::vector<DeckCopy>& copies, QStringList& lines)
{
    // Emptied before anything can fail, so the caller is not left with the copies of an earlier
    // deck.
    copies.clear();
    try {
        CardsFile deck(grid.Path());
        copies = LoadDeckCopies(*deck.cards, [&state](const QString& name, const QString& edition) {
            return GetMasterTourney(state, name, edition);
        });
        return true;
    } catch (const VbError& e) {
        copies.clear();
        lines.append(QStringLiteral("\tERROR: ") + e.description());
        return false;
    } catch (...) {
        copies.clear();
        lines.append(QStringLiteral("\tERROR: ") + CaughtText());
        return false;
    }
}

QStringList CheckInventory(AppState& state, const GridSlot& grid)
{
    QStringList lines{QStringLiteral("Inventory Check:")};
    const QString inventoryPath = state.Slots.DefaultInventoryPath;
    if (inventoryPath.isEmpty()) {
        lines.append(QStringLiteral("\tERROR: No Default Inventory Database defined."));
        return lines;
    }
    BusyCursor busy;
    try {
        Workspace ws;
        DatabasePtr inventory = ws.OpenDatabase(inventoryPath, false, true);
        std::vector<DeckNeed> needs;
        {
            // This scope closes the deck file before the inventory queries start; the sums in
            // `needs` are all that is used from it.
            CardsFile deck(grid.Path());
            needs = SumDeckByName(*deck.cards);
        }
        // The result lines are appended only once every name has been looked up, so an error
        // halfway leaves just the heading and the error line.
        lines.append(InventoryCheckLines(needs, [&](const QString& name) { return InventoryHoldingOf(*inventory, name); }));
        inventory->Close();
    } catch (const VbError& e) {
        lines.append(QStringLiteral("\tERROR: ") + e.description());
    } catch (...) {
        lines.append(QStringLiteral("\tERROR: ") + CaughtText());
    }
    return lines;
}

LegalityCheck CheckLegality(AppState& state, const GridSlot& grid, int format, std::vector<DeckCopy>& copies)
{
    if (grid.Kind() != DatabaseKind::Deck)
        return {{}, Outcome::RefusedBecause(QStringLiteral("This is not a Deck"))};
    const LegalityFormatInfo& f = LegalityFormatOf(format);
    const QString masterPath = state.Slots.Master().Path();
    // Only formats that need the master list are refused here; the others go on without a path and
    // fail later only if a lookup is asked for.
    if (f.NeedsMaster && masterPath.isEmpty())
        return {{}, Outcome::RefusedBecause(QStringLiteral("Cannot check because there is no Master DB loaded"),
                                            msgstyle::Information)};
    BusyCursor busy;
    QStringList lines{QString(), f.Heading};
    if (!LoadDeckCards(state, grid, copies, lines))
        return {lines, Outcome::Finished()};
    const QStringList codes = LegalEditionCodes(state.EditionDefs, state.EditionCount, f.EditionBit);
    Workspace ws;
    DatabasePtr master;
    const LegalityResult r = CheckDeckLegality(format, copies, codes, [&](const QString& name) {
        // The master list is opened on the first lookup and reused for the rest, so a check that
        // asks for none never opens it.
        if (!master) {
            if (masterPath.isEmpty())
                throw VbError(vberr::FileNotFound, QStringLiteral("There is no Master DB loaded."));
            master = ws.OpenDatabase(masterPath, false, true);
        }
        return HasLegalPrinting(*master, name, codes);
    });
    if (master)
        master->Close();
    lines.append(r.Lines);
    return {lines, Outcome::Finished()};
}

QStringList ManaCurveText(AppState& state, const GridSlot& grid)
{
    QStringList lines{QStringLiteral("Mana Curve of Cards' Casting Cost:")};
    BusyCursor busy;
    try {
        CardsFile deck(grid.Path());
        // The heading is already in the list, so an error line lands below it.
        lines.append(ManaCurveTextLines(ManaCurveCounts(*deck.cards)));
    } catch (const VbError& e) {
        lines.append(QStringLiteral("\tERROR: ") + e.description());
    } catch (...) {
        lines.append(QStringLiteral("\tERROR: ") + CaughtText());
    }
    return lines;
}
