#pragma once

#include "app/database_kinds.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>

struct AppState;
class DataControl;
class DataGrid;
class GridEvents;
class GridSlot;
class GridSearch;
struct SearchHost;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QKeyEvent;
class QToolBar;
class QToolButton;

// The main window: two card grids one above the other, each with its search
// box, toolbar and card-count label, under the menu bar. It connects once to
// each grid's slot and shows what the slot tells (its file, kind, rows, count
// and permissions). Grid and control arrays are indexed 1 (top) and 2 (bottom).
class Main : public QMainWindow {
    Q_OBJECT
public:
    explicit Main(AppState& state, QWidget* parent = nullptr);
    ~Main() override;

    AppState& State() { return state_; }

    // --- Controls ------------------------------------------------------------
    DataGrid* Grid(int i) const;
    DataControl* CardData(int i) const;
    QToolBar* Toolbar(int i) const;
    QLineEdit* DBSearch(int i) const;
    QLabel* CardCountBox(int i) const;
    QSplitter* BigElastic() const { return bigElastic_; }
    QWidget* UpperElastic() const { return upperElastic_; }
    QWidget* LowerElastic() const { return lowerElastic_; }
    // The toolbar button with that key ("Copy", "Lock" ...); null when none.
    QAction* ToolbarButton(int i, const QString& key) const;
    // A menu item by its object name ("mnuOpenDB", "mnuRecent1" ...).
    QAction* MenuItem(const QString& name) const;
    // Enables the menu item of that name and runs `action` when it is chosen
    // (nothing when there is no such item).
    void ConnectMenuItem(const QString& name, std::function<void()> action);
    QMenu* Popup() const { return popup_; }
    GridEvents& Events() { return *events_; }
    // The search boxes, Find and FindNext; what the search windows use of this window.
    GridSearch& Search() { return *gridSearch_; }
    SearchHost& SearchWindowHost() { return *searchHost_; }

    // --- Window ----------------------------------------------------------------
    // The window's own load: toolbar widths and the pane layout.
    void Form_Load();
    // The shutdown: trace, layouts, last-change times, settings file, databases.
    // Runs once; closing the window runs it.
    void Form_Unload();
    bool IsUnloaded() const { return unloaded_; }
    // The main window's key preview. keyCode is the virtual key, shift 1 Shift,
    // 2 Ctrl, 4 Alt; set keyCode to 0 when the key is consumed.
    void Form_KeyDown(int& keyCode, int shift);
    // Stores the values being typed into the grids' cells; false (the
    // refusal told, the value kept in its editor) when the file refuses one.
    bool StorePendingEdits();
    // Makes grid `index` the active grid (blue text; the other black).
    void ActivateGrid(int index);
    // Toolbar dispatch by button key.
    void Toolbar_ButtonClick(int i, const QString& key);

    // Lower pane height in twips.
    int LowerPaneHeight() const;
    void SetLowerPaneHeight(int twips);
    // The resize rule: the top pane keeps at least 100 twips.
    void KeepTopPane();
    // Main window placement from / into AppState::MainPlacement (twips).
    void ApplyPlacement();
    void StorePlacement();
    double TwipsPerPixelX() const;
    double TwipsPerPixelY() const;

    // Menus filled from the state.
    void SetQueryMenu();
    void UpdateRecentMenu();
    void UpdateTradeListItem();
    // Shows (then clears) the messages collected while no window could show them.
    void ShowStartupMessages();
    // Another start of the program asked this one to come to the front.
    void RestoreAndRaise();

    // --- Grid procedures ---------------------------------------------------------
    void InitGridColumns(GridSlot& slot);
    void SaveGridLayout(GridSlot& slot);
    void ApplyGridAppearance();
    // The count label of the slot's grid (what the slot shows: its count and
    // the sideboard text).
    void ShowCardCount(GridSlot& slot, const QString& sideboardText);
    // Counts the slot's selection again from its file into its count.
    bool RecountGrid(GridSlot& slot);
    // Counts the cards of the rows the slot's grid shows now (whatever query
    // its data control runs) and shows them in its count label.
    void UpdateCardCount(GridSlot& slot);

    // --- Toolbar commands ----------------------------------------------------------
    void ToggleGridLock(GridSlot& slot);
    void ShowStatistics(GridSlot& slot);
    void ShowFilters(GridSlot& slot);
    void PrintGrid(GridSlot& slot);
    void ShowNotes(GridSlot& slot);
    void ShowManaCurve(GridSlot& slot);
    // Loads a file into the slot's grid and tells the user what failed.
    void LoadIntoGrid(GridSlot& slot, const QString& path);
    // Loads a file into the grid a newly opened file goes to.
    void LoadIntoTargetGrid(const QString& path);
    int TargetGridForOpen() const;

    // Hooks for windows and commands built elsewhere; unset ones do nothing.
    std::function<void(int grid)> OnCopySelectedCards;
    std::function<void(GridSlot& slot)> OnToggleFind;
    std::function<void(GridSlot& slot)> OnShowStatistics;
    // The statistics report of a grid without showing its window (the Query
    // menu's recount after a saved query).
    std::function<void(GridSlot& slot)> OnGetStats;
    // The card-list print command for a grid.
    std::function<void(GridSlot& slot)> OnPrintCardList;
    // The open card view shows the current record of a grid.
    std::function<void(GridSlot& slot)> OnRefreshCardView;
    // Shows the mana-curve window of a grid's deck (the Mana Curve button).
    std::function<void(GridSlot& slot)> OnShowManaCurve;
    // The open mana-curve window draws a grid's deck (clear: no database).
    std::function<void(int grid, bool clear)> OnRedrawManaCurve;
    // The card view window is unloaded at shutdown.
    std::function<void()> OnUnloadCardView;
    // Whether the card view and the mana-curve window are open (the windows'
    // own registry answers); unset: not open.
    std::function<bool()> IsCardViewOpen;
    std::function<bool()> IsManaCurveOpen;
    bool CardViewShown() const { return IsCardViewOpen && IsCardViewOpen(); }
    bool ManaCurveShown() const { return IsManaCurveOpen && IsManaCurveOpen(); }

    // --- The grids' controls ------------------------------------------------------
    // Re-binds the grid to its data control unless it is bound to its
    // records already (the grid's rows, columns and count stay then).
    void rebindGrid(const GridSlot& slot);
    // Permissions to change and to delete rows (adding follows changing).
    void setPermissions(const GridSlot& slot, bool allowUpdate, bool allowDelete);
    // Makes the grid the user's active one (AppState::ActiveGrid): its text
    // blue, the other grid's black, the keyboard focus in it.
    void showActiveGrid(int grid);
    // Two-state buttons ("Lock", "Find"): pressed or raised.
    void setToolbarButtonPressed(int grid, const QString& key, bool pressed);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPanes();
    QWidget* BuildPane(int i);
    QToolBar* BuildToolbar(int i);
    // A toolbar's buttons (pressable: those enabled and in sight), the one
    // of them the Tab order stops at, and the keys that move the focus over
    // them and press them.
    QList<QToolButton*> ToolbarButtons(const QToolBar* bar, bool pressable) const;
    void PlaceToolbarTabStop(QToolBar* bar);
    bool ToolbarKey(QToolButton* button, QKeyEvent* e);
    // The menu bar and the column pop-up, built from their tables (main_menus.cpp).
    void BuildMenus();
    // The commands of the window's own menus; the others are connected by the wiring.
    void mnuOpenDB_Click();
    void mnuMaster_Click();
    void mnuInventory_Click();
    void mnuLanguage_Click();
    void mnuExit_Click();
    void mnuRecent_Click(int n);
    void mnuRefresh_Click();
    void mnuSQL_Click(int n);
    void mnuSQLEdit_Click();
    void mnuhelpitem9_Click();
    QAction* AddItem(QMenu* menu, const QString& name, const QString& caption, const QString& shortcut = QString(),
                     std::function<void()> action = {});
    QMenu* AddMenu(QMenu* parent, const QString& name, const QString& caption);
    void SetTextColors(int active);
    // Whether an event's receiver is a command that leaves the grids (a
    // menu item, a toolbar button, the menu bar opened by its key).
    bool LeavesTheGrids(const QObject* watched) const;
    void SetActiveGrid(int index);
    // The grid, its caption, toolbar and count label follow the grid's slot.
    void ConnectGridSlot(GridSlot& slot);
    // The slot holds another file (path "" none): the grid bound to it or
    // not, the kind's row height and toolbar buttons, the active grid.
    void ShowGridFile(GridSlot& slot, const QString& path, DatabaseKind kind);
    void ShowCardCountError(GridSlot& slot, const QString& errorText);

    AppState& state_;
    std::array<DataGrid*, 3> grid_{};
    std::array<DataControl*, 3> cardData_{};
    std::array<QToolBar*, 3> toolbar_{};
    std::array<QLineEdit*, 3> search_{};
    std::array<QLabel*, 3> countBox_{};
    std::array<QMap<QString, QAction*>, 3> buttons_;
    QMap<QString, QAction*> items_;
    QSplitter* bigElastic_ = nullptr;
    QWidget* upperElastic_ = nullptr;
    QWidget* lowerElastic_ = nullptr;
    QMenu* popup_ = nullptr;
    std::unique_ptr<GridEvents> events_;
    std::unique_ptr<SearchHost> searchHost_;
    GridSearch* gridSearch_ = nullptr;
    bool unloaded_ = false;
    bool dispatching_ = false;
    // The key event being previewed, its key and the widget that got it (a
    // key passed on to that widget's parents comes by again).
    QEvent* previewed_ = nullptr;
    int previewedKey_ = 0;
    QPointer<QWidget> previewedBy_;
};
