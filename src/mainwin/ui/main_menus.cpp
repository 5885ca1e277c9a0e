// The main window's menus: the menu bar and the column pop-up as tables, and
// the commands the window runs itself. Items without a handler here are
// connected by the subsystems' wiring (`Main::ConnectMenuItem`), which also
// gives the Edit items their keys.

#include "mainwin/ui/main_window.h"

#include "db/master_list.h"
#include "app/ui/ui_command_questions.h"
#include "app/app_state.h"
#include "app/file_choosers.h"
#include "app/services.h"
#include "app/settings.h"
#include "app/ui/about.h"
#include "app/ui/menu_table.h"
#include "db/database_kind.h"
#include "db/db_paths.h"
#include "db/grid_slot.h"
#include "mainwin/ui/grid_pane.h"
#include "db/record_selection.h"
#include "db/slot_database.h"
#include "platform/ui/ui_services.h"
#include "search/ui/query_menu.h"
#include "search/ui/sql_form.h"

#include <QMenu>
#include <QMenuBar>

void Main::BuildMenus()
{
    using R = MenuRows<Main>;
    using Row = R::Row;
    using menurow::Hidden;

    static constexpr Row barMenus[] = {
        R::Menu("mnuFile", "&File"),
        R::Item("mnuOpenDB", "&Open Database...", "Ctrl+O", &Main::mnuOpenDB_Click),
        R::Line("mnudummy2"),
        R::Item("mnuMaster", "Open &Master DB", "", &Main::mnuMaster_Click),
        R::Item("mnuInventory", "Open &Default Inventory DB", "", &Main::mnuInventory_Click),
        R::Item("mnuLanguage", "Open &Language DB", "", &Main::mnuLanguage_Click),
        R::Line("mnudummy10"),
        R::Item("mnuPrintHTML", "Save &As..."),
        R::Line("mnudummy1"),
        R::Item("mnuCreateDB1", "Create &Deck", "Ctrl+N"),
        R::Item("mnuCreateInv", "Create &Inventory"),
        R::Item("mnuSealedDeck", "&Generate Sealed Deck"),
        R::Line("mnuDummy00"),
        R::Menu("mnuPrintIt", "&Print"),
        R::Item("mnuPrint", "&Card List", "Ctrl+P"),
        R::Line("mnuDummy1024"),
        R::Item("mnuPrintRulings", "&Rulings"),
        R::Item("mnuPrintProxy", "Prox&y...", "Ctrl+Y"),
        R::Line("mnuDummy1025"),
        // Enabled while a default inventory is set (UpdateTradeListItem).
        R::Item("mnuPrintTradeList", "&Trade List"),
        R::End(),
        R::Item("mnuCloseDB", "&Close"),
        R::Line("mnuDummy0"),
        R::Item("mnuExit", "E&xit", "", &Main::mnuExit_Click),
        R::Line("mnuRecent0", Hidden),
        R::Numbered("mnuRecent%1", "Recent", &Main::mnuRecent_Click, 1, 5, Hidden),
        R::End(),

        R::Menu("mnuEdit1", "&Edit"),
        R::Item("mnuEditItem0", "&Undo"),
        R::Item("mnuEditRedo", "&Redo"),
        R::Line("mnuEditItem1"),
        R::Item("mnuEditItem2", "Cu&t"),
        R::Item("mnuEditItem3", "&Copy"),
        R::Item("mnuEditItem4", "&Paste"),
        R::Item("mnuEditItem5", "&Delete Row"),
        R::Line("mnuEditItem6"),
        R::Item("mnuEditItem7", "&Select All"),
        R::Line("mnuEditItem8"),
        R::Item("mnuEditItem9", "&Find..."),
        R::Line("mnuEditItem10"),
        R::Item("mnuEditItem11", "Create a &New Card..."),
        R::End(),

        R::Menu("mnuWindows", "&View"),
        R::Item("mnuViewCard", "Card &Info"),
        R::Item("mnuArrangeCols", "&Hide/Unhide Columns"),
        R::Line("mnudummy14"),
        R::Item("mnuRefresh", "&Refresh", "F5", &Main::mnuRefresh_Click),
        R::End(),

        R::Menu("mnuQueries", "&Query"),
        R::Numbered("mnuSQL%1", "mnuSQL", &Main::mnuSQL_Click, 0, 1, Hidden),
        R::Numbered("mnuSQL%1", "mnuSQL", &Main::mnuSQL_Click, 1, MaxQueries - 1),
        R::Line("mnuDummy5"),
        R::Item("mnuSQLEdit", "&Edit SQL Query Window", "", &Main::mnuSQLEdit_Click),
        R::End(),

        R::Menu("mnuToolsDatabase", "&Database"),
        R::Item("mnuRepair", "&Repair..."),
        R::Item("mnuCopyDB", "&Duplicate..."),
        R::Menu("mnuImportExport", "&Convert"),
        R::Item("mnuexport", "Database -> &Text"),
        R::Line("mnuDummy3"),
        R::Item("mnuimport1", "Text -> &Deck"),
        R::Item("mnuimport2", "Text -> &Inventory"),
        R::Item("mnuimport3", "Text -> &Master DB"),
        R::Item("mnuimport4", "Text -> &Language DB"),
        R::End(),
        R::Line("mnuDummy19"),
        R::Item("mnuValueConv", "&Card Value Adjust..."),
        R::Item("mnuCopyPrices", "&Update Values from Master DB"),
        R::Line("mnuDummy20"),
        R::Item("mnuCopyField", "Copy &Fields..."),
        R::Item("mnuCombineDups", "Combine Du&plicates..."),
        R::Line("mnudummy21"),
        R::Menu("mnuImportDB", "Import"),
        R::Item("mnuimportfield", "&Field(s) from Text"),
        R::Item("mnudeck2inv", "&Deck into Inventory"),
        R::Item("mnuImportAppr", "&Apprentice Deck"),
        R::End(),
        R::Line("mnudummy(1)"),
        R::Menu("mnuExportDB", "E&xport"),
        R::Item("mnuexportfield", "&Field(s) to Text"),
        R::Item("mnuinv2deck", "&Deck from Inventory"),
        R::Item("mnuExportWizAppr", "&Apprentice Deck"),
        R::End(),
        R::Line("mnuDummy17"),
        R::Item("mnuAddEditions2Inv", "&Add Editions to Inventory"),
        R::End(),

        R::Menu("mnuUtils", "&Tools"),
        R::Item("mnuPlayTest", "Play &Test", "Ctrl+T"),
        R::Item("mnuCalcProb", "&Draw Probability"),
        R::Line("mnudummy18"),
        R::Item("mnuRulings", "Import &Rulings"),
        R::Item("mnuImportCardData", "Import &Card Data..."),
        R::Menu("mnuCardPrices", "Import Card &Prices"),
        R::Item("mnuimportprices0", "Magic Traders &Non-Foil Price List"),
        R::Item("mnuimportprices1", "Magic Traders &Foil Price List"),
        R::Item("mnuimportprices3", "&Generic Price List"),
        R::End(),
        R::Line("mnuDummy4"),
        R::Item("mnuSetLang", "&Set Language"),
        R::Item("mnuSetup", "&Options"),
        R::End(),

        R::Menu("mnuhelp0", "&Help"),
        R::Item("mnuhelpitem1", "&Contents"),
        R::Item("mnuhelpitem2", "&Search For Help On..."),
        R::Item("mnuhelpitem4", "&Keyboard Shortcuts", "", nullptr, Hidden),
        R::Line("mnuhelpitem5"),
        R::Item("mnuhelpitem6", "&Quorvane Homepage"),
        R::Item("mnuhelpitem7", "&Additional Downloads"),
        R::Line("mnuhelpitem8"),
        R::Item("mnuhelpitem9", "&About...", "", &Main::mnuhelpitem9_Click),
        R::End(),
    };

    // The column pop-up (not on the menu bar).
    static constexpr Row columnPopup[] = {
        R::Item("mnuPopupItem0", "&Sort by This Column"),
        R::Item("mnuPopupItem1", "&Hide this Column"),
        R::Line("mnuPopupItem2"),
        R::Item("mnuPopupItem3", "&Unhide Column(s)"),
        R::Line("mnuPopupItem4"),
        R::Item("mnuPopupItem5", "Move this Column &Left"),
        R::Item("mnuPopupItem6", "Move this Column &Right"),
        R::Line("mnuPopupItem7"),
        R::Item("mnuPopupItem8", "&Freeze this Column"),
    };

    const MenuMaker make{[this](QMenu* parent, const QString& name, const QString& caption) {
                             return AddMenu(parent, name, caption);
                         },
                         [this](QMenu* menu, const QString& name, const QString& caption, const QString& shortcut,
                                std::function<void()> action) {
                             return AddItem(menu, name, caption, shortcut, std::move(action));
                         }};
    BuildMenuTable<Main>(*this, barMenus, nullptr, make);
    popup_ = new QMenu(QStringLiteral("Column Properties"), this);
    popup_->setObjectName(QStringLiteral("mnuPopup"));
    BuildMenuTable<Main>(*this, columnPopup, popup_, make);
}

QMenu* Main::AddMenu(QMenu* parent, const QString& name, const QString& caption)
{
    QMenu* m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    items_.insert(name, m->menuAction());
    return m;
}

QAction* Main::AddItem(QMenu* menu, const QString& name, const QString& caption, const QString& shortcut,
                       std::function<void()> action)
{
    // Each command runs under the progress box (its loop takes Cancel).
    if (action)
        action = [this, action = std::move(action)] { RunCommand(state_, action); };
    QAction* a = AddMenuCommand(this, menu, name, caption, shortcut, std::move(action));
    items_.insert(name, a);
    return a;
}

// --- The commands of the window's own menus ------------------------------------------------

void Main::mnuOpenDB_Click()
{
    const QString path = ::ChooseOpenFile(*state_.Ui, QStringLiteral("Choose a database to load"), 0,
                                          ActivePane().Slot().Path(), state_.Slots.Master().Path(), state_.AppDir)
                             .PathOrThrow();
    if (!path.isEmpty())
        LoadIntoTargetGrid(path);
}

void Main::mnuMaster_Click()
{
    if (state_.Slots.Master().Path().isEmpty()) {
        SoundBeep(state_, msgstyle::Question);
        return;
    }
    LoadIntoGrid(ActivePane(), state_.Slots.Master().Path());
}

void Main::mnuInventory_Click()
{
    if (state_.Slots.DefaultInventoryPath.isEmpty()) {
        ShowMessage(state_, QStringLiteral("No Inventory Card List defined"), msgstyle::Exclamation);
        return;
    }
    LoadIntoGrid(ActivePane(), state_.Slots.DefaultInventoryPath);
}

void Main::mnuLanguage_Click()
{
    LoadIntoGrid(ActivePane(), DataFilePath(state_.AppDir, QStringLiteral("Language.mdb")));
}

void Main::mnuExit_Click() { close(); }

void Main::mnuRecent_Click(int n)
{
    const QString caption = MenuItem(QStringLiteral("mnuRecent%1").arg(n))->text();
    const QString path = caption.mid(4);
    if (!path.isEmpty())
        LoadIntoTargetGrid(path);
}

void Main::mnuRefresh_Click()
{
    // The rows are read again, and counted again with them.
    UiCommandQuestions questions(state_);
    GridSlot& slot = ActivePane().Slot();
    SelectRecords(state_, slot, QString(), questions);
    CountCards(state_, slot, QString());
}

void Main::mnuSQL_Click(int n) { RunSavedQuery(state_, *searchHost_, ActivePane().Slot(), n); }

void Main::mnuSQLEdit_Click() { SQLForm::ShowEditor(state_, *searchHost_); }

void Main::mnuhelpitem9_Click() { About::ShowModal(this); }
