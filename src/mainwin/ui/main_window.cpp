#include "mainwin/ui/main_window.h"
#include "history/change_history.h"

#include "app/ui/ui_command_questions.h"
#include "app/array_index.h"
#include "app/form_placement.h"
#include "app/ui/place_form.h"
#include "app/ui/window_metrics.h"
#include "platform/grid/key_codes.h"

#include "db/master_list.h"
#include "app/app_state.h"
#include "app/services.h"
#include "app/settings_file.h"
#include "app/version.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "db/reference_databases.h"
#include "db/slot_database.h"
#include "mainwin/grid_logic.h"
#include "mainwin/ui/grid_columns.h"
#include "mainwin/ui/grid_pane.h"
#include "mainwin/ui/menu_commands.h"
#include "mainwin/ui/move_row.h"
#include "mainwin/ui/notes_form.h"
#include "platform/grid/data_grid.h"
#include "platform/ui/ui_services.h"
#include "search/ui/filters_form.h"
#include "search/ui/grid_search.h"
#include "search/ui/search_host.h"
#include "platform/text/caught.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int TopPaneMinimumTwips = 100;
constexpr int DesignUpperTwips = 6195;
constexpr int DesignLowerTwips = 1965;
constexpr int ToolbarWidthPixels = 300;

} // namespace

Main::Main(AppState& state, QWidget* parent)
    : QMainWindow(parent), state_(state)
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QString::fromLatin1(ProductTitle));
    setFont(ArialFont(true));
    resize(int(10110 / TwipsPerPixelX()), int(8250 / TwipsPerPixelY()));

    BuildPanes();
    BuildMenus();
    menuBar()->setAccessibleName(QStringLiteral("Menu bar"));
    InstallMenuCommands(*this);
    qApp->installEventFilter(this);

    // The search windows reach the grids through this, by their slots.
    searchHost_ = std::make_unique<SearchHost>();
    searchHost_->Window = this;
    searchHost_->Grid = [this](const GridSlot& slot) { return PaneOf(slot).Grid(); };
    searchHost_->ActiveGrid = [this]() -> GridSlot& { return ActivePane().Slot(); };
    searchHost_->ActivateGrid = [this](const GridSlot& slot) { ActivateGrid(PaneOf(slot)); };
    searchHost_->FindButtonPressed = [this](const GridSlot& slot) {
        const QAction* a = PaneOf(slot).Button(QStringLiteral("Find"));
        return a && a->isChecked();
    };
    searchHost_->SetQueryMenuItem = [this](int i, const QString& caption, bool visible) {
        if (QAction* a = MenuItem(QStringLiteral("mnuSQL%1").arg(i))) {
            a->setText(caption);
            a->setVisible(visible);
        }
    };
    searchHost_->UpdateCardCount = [this](const GridSlot& slot) { PaneOf(slot).UpdateCardCount(); };
    searchHost_->GetStats = [this](const GridSlot& slot) {
        GridPane& pane = PaneOf(slot);
        if (OnGetStats)
            OnGetStats(pane.Slot());
        else
            pane.UpdateCardCount();
    };
    gridSearch_ = new GridSearch(state_, *searchHost_, this);
    // Edit, Find (F3): continues the last Find on the active grid, or opens
    // the Find dialog when there is none, whatever has the focus.
    if (QAction* a = MenuItem(QStringLiteral("mnuEditItem9"))) {
        a->setShortcut(QKeySequence(Qt::Key_F3));
        a->setShortcutContext(Qt::WindowShortcut);
        a->setEnabled(true);
        connect(a, &QAction::triggered, this,
                [this] { RunCommand(state_, [this] { gridSearch_->FindNextMatch(ActivePane().Slot()); }); });
    }
    for (GridPane* pane : Panes())
        gridSearch_->AttachSearchBox(pane->Slot(), pane->Search());
    OnToggleFind = [this](GridSlot& slot) { gridSearch_->ToggleFind(slot); };
}

Main::~Main()
{
    delete gridSearch_;
    gridSearch_ = nullptr;
    qApp->removeEventFilter(this);
}

// --- Panes and controls ----------------------------------------------------------------

GridPane& Main::PaneOf(const GridSlot& slot) const { return &slot == &bottom_->Slot() ? *bottom_ : *top_; }

QWidget* Main::UpperElastic() const { return top_->Widget(); }

QWidget* Main::LowerElastic() const { return bottom_->Widget(); }

QAction* Main::MenuItem(const QString& name) const { return items_.value(name, nullptr); }

void Main::ConnectMenuItem(const QString& name, std::function<void()> action)
{
    QAction* a = MenuItem(name);
    if (!a)
        return;
    a->setEnabled(true);
    // A menu command runs under the progress box: its long work shows the
    // box, whose own loop takes its Cancel while no other input is taken.
    connect(a, &QAction::triggered, this, [this, action = std::move(action)] { RunCommand(state_, action); });
}

double Main::TwipsPerPixelX() const { return ::TwipsPerPixelX(this); }

double Main::TwipsPerPixelY() const { return ::TwipsPerPixelY(this); }

void Main::BuildPanes()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The first start's word on the sample master list: which command reads
    // every printing. A line of the window, not a box to answer.
    auto* notice = new QFrame(central);
    notice->setObjectName(QStringLiteral("SampleMasterNotice"));
    notice->setFrameShape(QFrame::StyledPanel);
    auto* noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(6, 3, 6, 3);
    // One line, so that the master's rows keep the room of the first start's
    // small window; the whole word is its tool tip.
    auto* noticeText = new QLabel(QStringLiteral("A sample of three editions: Tools > Import Card Data... reads every printing."),
                                  notice);
    noticeText->setToolTip(QStringLiteral("Your master list is the sample that comes with the program: three editions. "
                                          "For every printing of every edition, download the public card data "
                                          "(MTGJSON's AllPrintings file, see Help: Additional downloads) and read it "
                                          "with Tools > Import Card Data..."));
    noticeText->setObjectName(QStringLiteral("SampleMasterText"));
    noticeText->setWordWrap(true);
    noticeRow->addWidget(noticeText, 1);
    auto* importNow = new QPushButton(QStringLiteral("Import Card Data..."), notice);
    importNow->setObjectName(QStringLiteral("SampleMasterImportBtn"));
    importNow->setAutoDefault(false);
    noticeRow->addWidget(importNow);
    auto* dismiss = new QPushButton(QStringLiteral("Hide"), notice);
    dismiss->setObjectName(QStringLiteral("SampleMasterHideBtn"));
    dismiss->setAutoDefault(false);
    noticeRow->addWidget(dismiss);
    connect(importNow, &QPushButton::clicked, this, [this] {
        if (QAction* a = MenuItem(QStringLiteral("mnuImportCardData")))
            a->trigger();
    });
    connect(dismiss, &QPushButton::clicked, this, [this] { ShowSampleNotice(false); });
    notice->hide();
    sampleNotice_ = notice;
    layout->addWidget(notice);

    auto* strip = new QFrame(central);
    strip->setObjectName(QStringLiteral("vsElastic3"));
    strip->setFrameShape(QFrame::HLine);
    strip->setFrameShadow(QFrame::Sunken);
    layout->addWidget(strip);

    bigElastic_ = new QSplitter(Qt::Vertical, central);
    bigElastic_->setObjectName(QStringLiteral("BigElastic"));
    bigElastic_->setChildrenCollapsible(false);
    top_ = std::make_unique<GridPane>(*this, state_.Slots.Top(), GridPane::Place::Top);
    bottom_ = std::make_unique<GridPane>(*this, state_.Slots.Bottom(), GridPane::Place::Bottom);
    active_ = top_.get();
    top_->Widget()->setObjectName(QStringLiteral("UpperElastic"));
    bottom_->Widget()->setObjectName(QStringLiteral("LowerElastic"));
    bigElastic_->addWidget(top_->Widget());
    bigElastic_->addWidget(bottom_->Widget());
    bigElastic_->setStretchFactor(0, 1);
    bigElastic_->setStretchFactor(1, 0);
    bigElastic_->setSizes({int(DesignUpperTwips / TwipsPerPixelY()), int(DesignLowerTwips / TwipsPerPixelY())});
    bigElastic_->setAccessibleName(QStringLiteral("Grids"));
    bigElastic_->handle(1)->setAccessibleName(QStringLiteral("Divider between the grids"));
    layout->addWidget(bigElastic_, 1);
    setCentralWidget(central);
}

// --- Window ------------------------------------------------------------------------------

void Main::Form_Load()
{
    for (GridPane* pane : Panes())
        pane->Toolbar()->setMinimumWidth(ToolbarWidthPixels);
    ShowSampleNotice(state_.MasterIsSample);
    if (centralWidget() && centralWidget()->layout())
        centralWidget()->layout()->activate();
}

void Main::Form_Unload()
{
    if (unloaded_)
        return;
    // A value still being typed goes into its file (the window's close has
    // stored it already, or been kept open by its refusal).
    StorePendingEdits();
    unloaded_ = true;
    SlotState& s = state_.Slots;
    // Every step runs, whatever the one before did; what failed is told
    // once, when all have run.
    QStringList failed;
    const auto note = [&failed](const QString& step) { failed << step + QStringLiteral(": ") + CaughtText(); };
    // 0. The program's other windows close as their own close boxes close
    // them: the play-test table keeps its places in the settings written
    // below, the sealed deck lets its copy of the inventory go and removes
    // it, and no window holds a file past the shutdown.
    for (const QPointer<QWidget>& w : ownWindows())
        if (w && w->isVisible())
            w->close();
    // 1. The trace file.
    try {
        if (IsOn(state_.Settings.DebugLog))
            state_.Trace.Stop();
    } catch (...) {
        note(QStringLiteral("Closing the trace file"));
    }
    // 2. Layouts and last-change times of the grids' files.
    for (GridSlot* slot : {&s.Top(), &s.Bottom()}) {
        if (slot->Path().isEmpty())
            continue;
        try {
            PaneOf(*slot).SaveLayout();
        } catch (...) {
            note(QStringLiteral("Saving the columns of ") + slot->Path());
        }
        try {
            slot->StoreLastUpdated();
        } catch (...) {
            note(QStringLiteral("Keeping the last change of ") + slot->Path());
        }
    }
    // 3. The settings file, naming the files held for the next start.
    s.StartPaths = {s.Top().Path(), s.Bottom().Path(), s.Master().Path()};
    try {
        StorePlacement();
        SaveINIFile(state_, [this](const QString& prompt, int style) { ShowMessage(state_, prompt, style); });
    } catch (...) {
        note(QStringLiteral("Saving the settings"));
    }
    // 4. The databases.
    for (GridSlot* slot : {&s.Top(), &s.Bottom()}) {
        if (slot->Path().isEmpty())
            continue;
        try {
            slot->CloseRecords();
        } catch (...) {
            note(QStringLiteral("Closing ") + slot->Path());
        }
        slot->CloseHandles();
    }
    s.Master().CloseHandles();
    // The rulings and language databases too: every file the program holds
    // stands alone once it ends.
    CloseRulingsDB(state_);
    CloseLanguageDB(state_);
    // 5. The card view window.
    try {
        if (OnUnloadCardView)
            OnUnloadCardView();
    } catch (...) {
        note(QStringLiteral("Closing the card view"));
    }
    if (!failed.isEmpty())
        ShowMessage(state_, QStringLiteral("Shutting down, these steps failed:\r") + failed.join(QLatin1Char('\r')),
                    msgstyle::Critical);
}

QList<QPointer<QWidget>> Main::ownWindows() const
{
    QList<QPointer<QWidget>> out;
    for (QWidget* w : findChildren<QWidget*>())
        if (w->isWindow())
            out << w;
    return out;
}

void Main::closeEvent(QCloseEvent* event)
{
    // A value being typed is stored first; one the file refuses is told and
    // keeps the program running, the value in its editor.
    if (!unloaded_ && !StorePendingEdits()) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
    QMainWindow::closeEvent(event);
}

void Main::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    KeepTopPane();
}

void Main::ShareRoomByFiles()
{
    const bool bottomOnly = top_->Slot().Path().isEmpty() && !bottom_->Slot().Path().isEmpty();
    bigElastic_->setStretchFactor(0, bottomOnly ? 0 : 1);
    bigElastic_->setStretchFactor(1, bottomOnly ? 1 : 0);
    if (bottomOnly && !lowerBeforeEmptyTop_) {
        // The height asked for last (the settings' at start-up), else the one shown.
        const int kept = state_.MainPlacement.LowerPaneHeight > 0 ? state_.MainPlacement.LowerPaneHeight : LowerPaneHeight();
        int total = 0;
        for (int v : bigElastic_->sizes())
            total += v;
        if (total <= 0)
            total = std::max(bigElastic_->height(), int((DesignUpperTwips + DesignLowerTwips) / TwipsPerPixelY()));
        const int upper = std::min(int(std::lround(DesignLowerTwips / TwipsPerPixelY())), total / 2);
        bigElastic_->setSizes({upper, std::max(total - upper, 1)});
        lowerBeforeEmptyTop_ = kept;
    } else if (!bottomOnly && lowerBeforeEmptyTop_) {
        const int kept = *lowerBeforeEmptyTop_;
        lowerBeforeEmptyTop_.reset();
        SetLowerPaneHeight(kept);
    }
}

void Main::KeepTopPane()
{
    const QList<int> sizes = bigElastic_->sizes();
    if (sizes.size() != 2)
        return;
    const double tpp = TwipsPerPixelY();
    if (sizes[0] * tpp >= TopPaneMinimumTwips)
        return;
    const long lower = std::lround(bigElastic_->height() * tpp - TopPaneMinimumTwips);
    if (lower > 0)
        SetLowerPaneHeight(int(lower));
}

int Main::LowerPaneHeight() const
{
    const QList<int> sizes = bigElastic_->sizes();
    const int px = sizes.size() == 2 ? sizes[1] : LowerElastic()->height();
    return int(std::lround(px * TwipsPerPixelY()));
}

void Main::SetLowerPaneHeight(int twips)
{
    if (twips <= 0)
        return;
    const int lower = int(std::lround(twips / TwipsPerPixelY()));
    QList<int> sizes = bigElastic_->sizes();
    int total = 0;
    for (int v : sizes)
        total += v;
    if (total <= 0)
        total = std::max(bigElastic_->height(), lower + int(DesignUpperTwips / TwipsPerPixelY()));
    bigElastic_->setSizes({std::max(total - lower, 1), lower});
    state_.MainPlacement.LowerPaneHeight = twips;
}

void Main::ApplyPlacement()
{
    const MainWindowPlacement& m = state_.MainPlacement;
    const FormRect px = RestoredPlacement({double(m.Left), double(m.Top), double(m.Width), double(m.Height)},
                                          TwipsPerPixelX(), TwipsPerPixelY());
    if (m.Width > 0 && m.Height > 0)
        resize(int(std::lround(px.Width)), int(std::lround(px.Height)));
    move(int(std::lround(px.Left)), int(std::lround(px.Top)));
    // The stored box is the client area's: with its frame the window may
    // reach past the screen's work area (a smaller screen, a larger scale).
    KeepFrameInsideScreen(this);
}

void Main::StorePlacement()
{
    MainWindowPlacement& m = state_.MainPlacement;
    m.WindowState = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
    if (m.WindowState == 0) {
        // A move places the outer frame and a resize sets the inner area:
        // keep those two, so the next start puts the window back in place.
        const QRect f = frameGeometry();
        const QRect g = geometry();
        const FormRect t = StoredPlacement({double(f.x()), double(f.y()), double(f.width()), double(f.height())},
                                           {double(g.x()), double(g.y()), double(g.width()), double(g.height())},
                                           TwipsPerPixelX(), TwipsPerPixelY());
        m.Left = int32_t(std::lround(t.Left));
        m.Top = int32_t(std::lround(t.Top));
        m.Width = int32_t(std::lround(t.Width));
        m.Height = int32_t(std::lround(t.Height));
    }
    m.LowerPaneHeight = lowerBeforeEmptyTop_ ? *lowerBeforeEmptyTop_ : LowerPaneHeight();
    state_.Settings.BottomGridHeight = m.LowerPaneHeight;
}

void Main::SetQueryMenu()
{
    const int count = std::clamp<int>(state_.Settings.QueryCount, 0, MaxQueries);
    for (int n = 0; n < MaxQueries; ++n) {
        QAction* a = MenuItem(QStringLiteral("mnuSQL%1").arg(n));
        if (n < count) {
            a->setText(state_.QueryName[at(n)]);
            a->setVisible(true);
        } else {
            a->setVisible(false);
        }
    }
}

void Main::UpdateRecentMenu()
{
    bool any = false;
    for (int n = 1; n <= 5; ++n) {
        QAction* a = MenuItem(QStringLiteral("mnuRecent%1").arg(n));
        const QString path = state_.RecentFiles[at(n)];
        a->setText(RecentFileCaption(n, path));
        a->setVisible(!path.isEmpty());
        any = any || !path.isEmpty();
    }
    MenuItem(QStringLiteral("mnuRecent0"))->setVisible(any);
}

void Main::UpdateTradeListItem()
{
    MenuItem(QStringLiteral("mnuPrintTradeList"))->setEnabled(!state_.Slots.DefaultInventoryPath.isEmpty());
}

void Main::ShowSampleNotice(bool show)
{
    if (sampleNotice_)
        sampleNotice_->setVisible(show);
}

void Main::ShowStartupMessages()
{
    const auto messages = state_.StartupMessages;
    state_.StartupMessages.clear();
    for (const auto& m : messages)
        ShowMessage(state_, m.first, m.second);
}

void Main::RestoreAndRaise()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

bool Main::StorePendingEdits()
{
    for (GridPane* pane : Panes())
        if (!pane->Grid()->CommitEdit())
            return false;
    return true;
}

bool Main::LeavesTheGrids(const QObject* watched) const
{
    if (watched == menuBar())
        return true;  // a menu opened by its key
    const auto* action = qobject_cast<const QAction*>(watched);
    if (!action)
        return false;
    // Undo, Cut, Copy and Paste act on the value being typed; Redo leaves
    // it as it is.
    static const QStringList onTheCell = {QStringLiteral("mnuEditItem0"), QStringLiteral("mnuEditRedo"),
                                          QStringLiteral("mnuEditItem2"), QStringLiteral("mnuEditItem3"),
                                          QStringLiteral("mnuEditItem4")};
    if (onTheCell.contains(action->objectName()))
        return false;
    for (const GridPane* pane : Panes())
        for (const QAction* button : pane->Buttons())
            if (button == action)
                return true;
    for (const QAction* item : items_)
        if (item == action)
            return true;
    return false;
}

bool Main::eventFilter(QObject* watched, QEvent* event)
{
    // A command that leaves the grids (a menu item or its key, a toolbar
    // button) runs once the value being typed into a cell is stored; a
    // value the file refuses is told and keeps the command from running.
    if (event->type() == QEvent::Shortcut && LeavesTheGrids(watched) && !StorePendingEdits())
        return true;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* w = qobject_cast<QWidget*>(watched);
        const bool command = w && (w == menuBar() || (qobject_cast<const QToolButton*>(w)
                                                      && (top_->Toolbar()->isAncestorOf(w) || bottom_->Toolbar()->isAncestorOf(w))));
        if (command && !StorePendingEdits())
            return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        auto* e = static_cast<QKeyEvent*>(event);
        if (auto* button = qobject_cast<QToolButton*>(w))
            for (GridPane* pane : Panes())
                if (pane->ToolbarKey(button, e))
                    return true;
        // A key not taken goes on to the parents of the widget that got it,
        // as the same event: it is previewed once. (Another key may come in
        // an event at the same address, the Ctrl before Ctrl+2 among them.)
        const bool passedOn = event == previewed_ && e->key() == previewedKey_ && w && previewedBy_ && w->isAncestorOf(previewedBy_);
        if (w && w->window() == this && isVisible() && !passedOn) {
            previewed_ = event;
            previewedKey_ = e->key();
            previewedBy_ = w;
            QTimer::singleShot(0, this, [this] { previewed_ = nullptr; });
            int key = VirtualKey(e);
            if (key != 0) {
                Form_KeyDown(key, ShiftState(e->modifiers()));
                if (key == 0)
                    return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Main::Form_KeyDown(int& keyCode, int shift)
{
    constexpr int F1 = 112, F2 = 113, F6 = 117, Key1 = 49, Key2 = 50, KeyF = 70;
    // Copying the selected cards and Find leave the grids: a value being
    // typed is stored first.
    if ((keyCode == F6 || (keyCode == KeyF && (shift & 2))) && !StorePendingEdits()) {
        keyCode = 0;
        return;
    }
    if (keyCode == F6) {
        if (OnCopySelectedCards)
            OnCopySelectedCards(ActivePane());
    }
    if ((keyCode == F1 || keyCode == Key1) && shift == 2) {
        top_->Grid()->SetGridFocus();
        keyCode = 0;
    } else if ((keyCode == F2 || keyCode == Key2) && shift == 2) {
        bottom_->Grid()->SetGridFocus();
        keyCode = 0;
    }
    if (keyCode == KeyF && (shift & 2)) {
        GridPane& pane = ActivePane();
        pane.SetButtonPressed(QStringLiteral("Find"), true);
        if (OnToggleFind)
            OnToggleFind(pane.Slot());
        keyCode = 0;
    }
}

void Main::ActivateGrid(GridPane& pane)
{
    if (active_ == &pane) {
        SetActiveGrid(pane);
        return;
    }
    SetActiveGrid(pane);
    if (CardViewShown()) {
        if (OnRefreshCardView)
            OnRefreshCardView(pane.Slot());
        activateWindow();
    }
    if (ManaCurveShown()) {
        if (OnRedrawManaCurve)
            OnRedrawManaCurve(pane.Slot(), pane.Slot().Path().isEmpty());
        activateWindow();
    }
}

void Main::Toolbar_ButtonClick(GridPane& pane, const QString& key)
{
    if (key == QLatin1String("Copy")) {
        if (OnCopySelectedCards)
            OnCopySelectedCards(pane);
    } else if (key == QLatin1String("Move Up")) {
        MoveRow(*this, pane, -1);
    } else if (key == QLatin1String("Move Down")) {
        MoveRow(*this, pane, +1);
    } else if (key == QLatin1String("Filter")) {
        ShowFilters(pane);
    } else if (key == QLatin1String("Find")) {
        if (OnToggleFind)
            OnToggleFind(pane.Slot());
    } else if (key == QLatin1String("FindNext")) {
        gridSearch_->FindNextMatch(pane.Slot());
    } else if (key == QLatin1String("Statistics")) {
        ShowStatistics(pane);
    } else if (key == QLatin1String("Print")) {
        PrintGrid(pane);
    } else if (key == QLatin1String("Notes")) {
        ShowNotes(pane);
    } else if (key == QLatin1String("Lock")) {
        ToggleGridLock(pane);
    } else if (key == QLatin1String("ManaCurve")) {
        ShowManaCurve(pane);
    }
}

// --- Toolbar commands ----------------------------------------------------------------------

void Main::ShowFilters(GridPane& pane)
{
    ActivateGrid(pane);
    if (pane.Slot().Path().isEmpty()) {
        ShowMessage(state_, QStringLiteral("No card list defined"), msgstyle::Exclamation);
        return;
    }
    FiltersForm::ShowForGrid(state_, *searchHost_, pane.Slot());
}

void Main::PrintGrid(GridPane& pane)
{
    ActivateGrid(pane);
    if (OnPrintCardList)
        OnPrintCardList(pane.Slot());
    else if (pane.Slot().Path().isEmpty())
        ShowMessage(state_, QStringLiteral("No card list defined"), msgstyle::Exclamation);
}

void Main::ShowNotes(GridPane& pane)
{
    ActivateGrid(pane);
    if (pane.Slot().Path().isEmpty()) {
        ShowMessage(state_, QStringLiteral("No card list defined"), msgstyle::Exclamation);
        return;
    }
    try {
        NotesForm::ShowModal(state_, pane.Slot(), this);
    } catch (...) {
        ShowMessage(state_, CaughtText(), msgstyle::Critical);
    }
}

void Main::ShowManaCurve(GridPane& pane)
{
    ActivateGrid(pane);
    if (pane.Slot().Path().isEmpty()) {
        ShowMessage(state_, QStringLiteral("No card list defined"), msgstyle::Exclamation);
        return;
    }
    if (pane.Grid()->Rows() == 0) {
        ShowMessage(state_, QStringLiteral("No cards in this deck!"), msgstyle::Exclamation);
        return;
    }
    if (OnShowManaCurve)
        OnShowManaCurve(pane.Slot());
}

void Main::ToggleGridLock(GridPane& pane)
{
    ActivateGrid(pane);
    if (pane.Slot().Path().isEmpty())
        return;
    state_.Settings.AllowEdits = pane.Locked() ? 0 : -1;
    if (IsOn(state_.Settings.AllowEdits)) {
        ShowMessage(state_,
                    QStringLiteral("Warning: Be very careful when editing the Master Database\rChanges can be "
                                   "undone only while it stays open"),
                    msgstyle::Information);
        pane.SetPermissions(true, true);
    } else {
        pane.SetPermissions(false, false);
    }
}

void Main::ShowStatistics(GridPane& pane)
{
    ActivateGrid(pane);
    const GridSlot& slot = pane.Slot();
    if (slot.Path().isEmpty()) {
        ShowMessage(state_, QStringLiteral("No card list defined"), msgstyle::Exclamation);
        return;
    }
    if (slot.Kind() == DatabaseKind::Language) {
        ShowMessage(state_, QStringLiteral("No Stats available for language databases"), msgstyle::Information);
        return;
    }
    if (pane.Grid()->Rows() == 0) {
        ShowMessage(state_, QStringLiteral("No cards in database"), msgstyle::Exclamation);
        return;
    }
    // The statistics window closes the mana-curve window before it opens.
    if (OnShowStatistics)
        OnShowStatistics(pane.Slot());
}

GridPane& Main::TargetPaneForOpen() const
{
    GridSlot& slot = state_.Slots.SlotToShowIn();
    return slot.Path().isEmpty() ? PaneOf(slot) : ActivePane();
}

GridPane* Main::FocusedPane() const
{
    QWidget* f = QApplication::focusWidget();
    for (GridPane* pane : Panes())
        if (f && (f == pane->Grid() || pane->Grid()->isAncestorOf(f)))
            return pane;
    return nullptr;
}

void Main::LoadIntoGrid(GridPane& pane, const QString& path)
{
    RunAndTell(state_, [&](CommandQuestions& questions) { return LoadDatabaseFile(state_, pane.Slot(), path, questions); });
    // The file it showed before, if no other place holds it, is closed: its
    // changes can no longer be undone.
    if (ChangeHistory* h = HistoryIfAny(state_))
        h->KeepOpenOnly(state_);
}

void Main::LoadIntoTargetGrid(const QString& path) { LoadIntoGrid(TargetPaneForOpen(), path); }

void Main::ApplyGridAppearance()
{
    for (GridPane* pane : Panes())
        ::ApplyGridAppearance(state_, *pane);
}

// The one place the window sets the user's active grid: a grid activated in
// the window (a click, the focus, a toolbar command) or a file opened into
// it. The state keeps its slot for where the file choosers start.
void Main::SetActiveGrid(GridPane& pane)
{
    active_ = &pane;
    state_.Slots.Active = &pane.Slot();
    for (GridPane* p : Panes())
        p->ShowAsActive(p == &pane);
}

void Main::ShowActiveGrid(GridPane& pane)
{
    SetActiveGrid(pane);
    // The keyboard focus goes with the grid a file was opened into: a focus
    // coming back later (the window activated again, a menu or a box
    // closed) to the other grid or its search box would make that grid the
    // active one again.
    QWidget* focus = focusWidget();
    const GridPane& other = pane.Other();
    if (!focus || focus == other.Search() || other.Grid()->isAncestorOf(focus))
        pane.Grid()->SetGridFocus();
}
