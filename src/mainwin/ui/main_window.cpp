#include "mainwin/ui/main_window.h"

#include "db/master_list.h"
#include "app/ui/ui_command_questions.h"
#include "app/array_index.h"
#include "app/form_placement.h"
#include "app/ui/menu_item.h"
#include "app/ui/place_form.h"
#include "app/ui/window_metrics.h"
#include "platform/grid/key_codes.h"

#include "app/app_state.h"
#include "app/file_choosers.h"
#include "app/services.h"
#include "app/settings_file.h"
#include "app/ui/about.h"
#include "app/version.h"
#include "db/database_kind.h"
#include "db/db_paths.h"
#include "db/grid_slot.h"
#include "db/record_selection.h"
#include "db/record_selection_sql.h"
#include "db/slot_database.h"
#include "mainwin/grid_logic.h"
#include "mainwin/ui/grid_columns.h"
#include "mainwin/ui/grid_events.h"
#include "mainwin/ui/menu_commands.h"
#include "mainwin/ui/move_row.h"
#include "mainwin/ui/notes_form.h"
#include "mainwin/ui/toolbar_icons.h"
#include "platform/dao/workspace.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "search/ui/filters_form.h"
#include "search/ui/grid_search.h"
#include "search/ui/query_menu.h"
#include "search/ui/search_host.h"
#include "search/ui/sql_form.h"
#include "platform/text/caught.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {


constexpr int TopPaneMinimumTwips = 100;
constexpr int DesignUpperTwips = 6195;
constexpr int DesignLowerTwips = 1965;
constexpr int ToolbarWidthPixels = 300;
// The search box: the characters it holds at least and at most, the room a
// line edit keeps beside its text, and its share of a header's room left.
constexpr int SearchLeastChars = 16;
constexpr int SearchMostChars = 32;
constexpr int SearchTextMargins = 6;
constexpr int SearchStretch = 8;

// The toolbar's buttons in order; "" is a separator.
struct ButtonDef {
    const char* key;
    bool checkable;
};
const ButtonDef kButtons[] = {
    {"", false},         {"Copy", false},  {"", false},      {"Move Up", false},   {"Move Down", false},
    {"", false},         {"Filter", false}, {"Find", true},   {"FindNext", false},  {"", false},
    {"Print", false},    {"Statistics", false}, {"Notes", false}, {"ManaCurve", false}, {"", false},
    {"Lock", true},      {"", false},
};

// The name assistive technology tells for grid i and the controls of its pane.
QString gridName(int i) { return i == 1 ? QStringLiteral("Top grid") : QStringLiteral("Bottom grid"); }

QString buttonText(int i, const QString& key)
{
    if (key == QLatin1String("Copy"))
        return i == 1 ? QStringLiteral("Copy to Bottom Grid") : QStringLiteral("Copy to Upper Grid");
    if (key == QLatin1String("FindNext"))
        return QStringLiteral("Next Match");
    if (key == QLatin1String("Lock"))
        return QStringLiteral("Lock Grid");
    return key;
}



} // namespace

Main::Main(AppState& state, QWidget* parent)
    : QMainWindow(parent), state_(state)
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QString::fromLatin1(ProductTitle));
    setFont(ArialFont(true));
    resize(int(10110 / TwipsPerPixelX()), int(8250 / TwipsPerPixelY()));

    events_ = std::make_unique<GridEvents>(*this);
    BuildPanes();
    BuildMenus();
    menuBar()->setAccessibleName(QStringLiteral("Menu bar"));
    InstallMenuCommands(*this);
    for (int i : {1, 2})
        ConnectGridSlot(GridSlotOf(state_, i));
    qApp->installEventFilter(this);

    // The search windows reach the grids through this.
    searchHost_ = std::make_unique<SearchHost>();
    searchHost_->Window = this;
    searchHost_->Grid = [this](int i) { return Grid(i); };
    searchHost_->CardData = [this](int i) { return CardData(i); };
    searchHost_->ActivateGrid = [this](int i) { ActivateGrid(i); };
    searchHost_->FindButtonPressed = [this](int i) {
        QAction* a = ToolbarButton(i, QStringLiteral("Find"));
        return a && a->isChecked();
    };
    searchHost_->SetQueryMenuItem = [this](int i, const QString& caption, bool visible) {
        if (QAction* a = MenuItem(QStringLiteral("mnuSQL%1").arg(i))) {
            a->setText(caption);
            a->setVisible(visible);
        }
    };
    searchHost_->UpdateCardCount = [this](int i) {
        if (IsGrid(i))
            UpdateCardCount(GridSlotOf(state_, i));
    };
    searchHost_->GetStats = [this](int grid) {
        if (!IsGrid(grid))
            return;
        GridSlot& slot = GridSlotOf(state_, grid);
        if (OnGetStats)
            OnGetStats(slot);
        else
            RecountGrid(slot);
    };
    gridSearch_ = new GridSearch(state_, *searchHost_, this);
    // Edit, Find (F3): continues the last Find on the active grid, or opens
    // the Find dialog when there is none, whatever has the focus.
    if (QAction* a = MenuItem(QStringLiteral("mnuEditItem9"))) {
        a->setShortcut(QKeySequence(Qt::Key_F3));
        a->setShortcutContext(Qt::WindowShortcut);
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [this] { gridSearch_->FindNextMatch(IsGrid(state_.ActiveGrid) ? state_.ActiveGrid : 1); });
    }
    for (int i : {1, 2})
        gridSearch_->AttachSearchBox(i, DBSearch(i));
    OnToggleFind = [this](GridSlot& slot) { gridSearch_->ToggleFind(slot.Grid()); };
}

Main::~Main()
{
    delete gridSearch_;
    gridSearch_ = nullptr;
    qApp->removeEventFilter(this);
}

// --- Controls ----------------------------------------------------------------------

DataGrid* Main::Grid(int i) const { return IsGrid(i) ? grid_[at(i)] : nullptr; }
DataControl* Main::CardData(int i) const { return IsGrid(i) ? cardData_[at(i)] : nullptr; }
QToolBar* Main::Toolbar(int i) const { return IsGrid(i) ? toolbar_[at(i)] : nullptr; }
QLineEdit* Main::DBSearch(int i) const { return IsGrid(i) ? search_[at(i)] : nullptr; }
QLabel* Main::CardCountBox(int i) const { return IsGrid(i) ? countBox_[at(i)] : nullptr; }

QAction* Main::ToolbarButton(int i, const QString& key) const
{
    return IsGrid(i) ? buttons_[at(i)].value(key, nullptr) : nullptr;
}

QAction* Main::MenuItem(const QString& name) const { return items_.value(name, nullptr); }

void Main::ConnectMenuItem(const QString& name, std::function<void()> action)
{
    QAction* a = MenuItem(name);
    if (!a)
        return;
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, [action = std::move(action)] { action(); });
}

double Main::TwipsPerPixelX() const { return ::TwipsPerPixelX(this); }

double Main::TwipsPerPixelY() const { return ::TwipsPerPixelY(this); }

void Main::BuildPanes()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* strip = new QFrame(central);
    strip->setObjectName(QStringLiteral("vsElastic3"));
    strip->setFrameShape(QFrame::HLine);
    strip->setFrameShadow(QFrame::Sunken);
    layout->addWidget(strip);

    bigElastic_ = new QSplitter(Qt::Vertical, central);
    bigElastic_->setObjectName(QStringLiteral("BigElastic"));
    bigElastic_->setChildrenCollapsible(false);
    upperElastic_ = BuildPane(1);
    lowerElastic_ = BuildPane(2);
    upperElastic_->setObjectName(QStringLiteral("UpperElastic"));
    lowerElastic_->setObjectName(QStringLiteral("LowerElastic"));
    bigElastic_->addWidget(upperElastic_);
    bigElastic_->addWidget(lowerElastic_);
    bigElastic_->setStretchFactor(0, 1);
    bigElastic_->setStretchFactor(1, 0);
    bigElastic_->setSizes({int(DesignUpperTwips / TwipsPerPixelY()), int(DesignLowerTwips / TwipsPerPixelY())});
    bigElastic_->setAccessibleName(QStringLiteral("Grids"));
    bigElastic_->handle(1)->setAccessibleName(QStringLiteral("Divider between the grids"));
    layout->addWidget(bigElastic_, 1);
    setCentralWidget(central);
}

QWidget* Main::BuildPane(int i)
{
    auto* pane = new QWidget;
    auto* v = new QVBoxLayout(pane);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* header = new QWidget(pane);
    header->setObjectName(i == 1 ? QStringLiteral("VSElastic2") : QStringLiteral("VSElastic1"));
    header->setFixedHeight(int(330 / TwipsPerPixelY()) + 4);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(2, 0, 2, 0);
    h->setSpacing(int(std::lround(3)));

    const QFont arial = ArialFont();
    auto* label = new QLabel(QStringLiteral("Search:"), header);
    label->setObjectName(i == 1 ? QStringLiteral("Label11") : QStringLiteral("Label10"));
    label->setFont(arial);
    h->addWidget(label);

    auto* search = new QLineEdit(header);
    search->setObjectName(QStringLiteral("DBSearch%1").arg(i));
    const QFont sans = SansSerifFont(true);
    search->setFont(sans);
    // Room for a card's name: the header's room left, between about 16 and
    // 32 characters (never narrower than designed).
    const int chars = QFontMetrics(sans).averageCharWidth();
    const int frame = 2 * search->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, search) + SearchTextMargins;
    search->setMinimumWidth(std::max(int(std::lround(708 / TwipsPerPixelX())), SearchLeastChars * chars + frame));
    search->setMaximumWidth(SearchMostChars * chars + frame);
    search->setAccessibleName(gridName(i) + QStringLiteral(", search"));
    search_[at(i)] = search;
    h->addWidget(search, SearchStretch);

    toolbar_[at(i)] = BuildToolbar(i);
    toolbar_[at(i)]->setParent(header);
    h->addWidget(toolbar_[at(i)]);

    auto* count = new QLabel(QStringLiteral("0 Cards"), header);
    count->setObjectName(QStringLiteral("CardCountBox%1").arg(i));
    count->setToolTip(QStringLiteral("# of Cards in Loaded Database"));
    count->setFont(arial);
    count->setAttribute(Qt::WA_TranslucentBackground);
    count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    countBox_[at(i)] = count;
    h->addWidget(count);
    h->addStretch(1);
    v->addWidget(header);

    // The grid's rows are its slot's (the slot owns the data control).
    DataControl* control = &GridSlotOf(state_, i).Records();
    cardData_[at(i)] = control;
    auto* grid = new DataGrid(QStringLiteral("Grid%1").arg(i), pane);
    grid->SetTag(QStringLiteral("Grid(%1)").arg(i));
    grid->SetAccessibleName(gridName(i));
    grid->SetDataSource(control);
    grid->SetDataMode(DataGrid::DataMode::Unbound);
    grid->SetCaption(NoDatabaseCaption);
    grid_[at(i)] = grid;
    v->addWidget(grid, 1);
    events_->Connect(i, grid, control);
    return pane;
}

QToolBar* Main::BuildToolbar(int i)
{
    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("Toolbar%1").arg(i));
    // Pictures with their captions as tool tips: the eleven commands fit
    // the toolbar's 300 pixels, at the window's first-start size too.
    bar->setAccessibleName(gridName(i) + QStringLiteral(", toolbar"));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(16, 16));
    for (const ButtonDef& b : kButtons) {
        const QString key = QString::fromLatin1(b.key);
        if (key.isEmpty()) {
            bar->addSeparator();
            continue;
        }
        QAction* a = bar->addAction(ToolbarIcon(key, i), buttonText(i, key));
        a->setObjectName(key);
        a->setData(key);
        a->setToolTip(buttonText(i, key));
        a->setCheckable(b.checkable);
        buttons_[at(i)].insert(key, a);
        connect(a, &QAction::triggered, this, [this, i, key] {
            if (!dispatching_)
                Toolbar_ButtonClick(i, key);
        });
    }
    // The button that shows the buttons a narrow toolbar has no room for.
    if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(gridName(i) + QStringLiteral(", more buttons"));
    // The keyboard reaches the toolbar as one stop of the Tab order: one of
    // its buttons that can be pressed takes the focus, the arrow keys, Home
    // and End move it over the others, Space or Enter presses it
    // (ToolbarKey).
    for (QAction* a : bar->actions())
        if (!a->isSeparator())
            connect(a, &QAction::changed, bar, [this, bar] { PlaceToolbarTabStop(bar); });
    PlaceToolbarTabStop(bar);
    return bar;
}

QList<QToolButton*> Main::ToolbarButtons(const QToolBar* bar, bool pressable) const
{
    QList<QToolButton*> buttons;
    for (QAction* a : bar->actions()) {
        auto* b = a->isSeparator() ? nullptr : qobject_cast<QToolButton*>(bar->widgetForAction(a));
        if (b && (!pressable || (b->isEnabled() && b->isVisibleTo(bar))))
            buttons.append(b);
    }
    return buttons;
}

void Main::PlaceToolbarTabStop(QToolBar* bar)
{
    const QList<QToolButton*> pressable = ToolbarButtons(bar, true);
    QToolButton* stop = nullptr;
    for (QToolButton* b : pressable)
        if (b->focusPolicy() & Qt::TabFocus)
            stop = b;
    if (!stop && !pressable.isEmpty())
        stop = pressable.front();
    for (QToolButton* b : ToolbarButtons(bar, false))
        b->setFocusPolicy(b == stop ? Qt::TabFocus : Qt::NoFocus);
}

bool Main::ToolbarKey(QToolButton* button, QKeyEvent* e)
{
    auto* bar = qobject_cast<QToolBar*>(button->parentWidget());
    if (!bar || (bar != toolbar_[1] && bar != toolbar_[2]) || (e->modifiers() & ~Qt::KeypadModifier))
        return false;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        button->click();
        return true;
    }
    const QList<QToolButton*> buttons = ToolbarButtons(bar, true);
    const int at = int(buttons.indexOf(button));
    int to = -1;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: to = at > 0 ? at - 1 : int(buttons.size()) - 1; break;
    case Qt::Key_Right:
    case Qt::Key_Down: to = at + 1 < buttons.size() ? at + 1 : 0; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = int(buttons.size()) - 1; break;
    default: return false;
    }
    if (to < 0 || to >= buttons.size())
        return true;
    for (QToolButton* b : ToolbarButtons(bar, false))
        b->setFocusPolicy(b == buttons[to] ? Qt::TabFocus : Qt::NoFocus);
    buttons[to]->setFocus(Qt::TabFocusReason);
    return true;
}

// --- Window ------------------------------------------------------------------------------

void Main::Form_Load()
{
    for (int i : {1, 2})
        toolbar_[at(i)]->setMinimumWidth(ToolbarWidthPixels);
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
            SaveGridLayout(*slot);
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
            slot->Records().Close();
        } catch (...) {
            note(QStringLiteral("Closing ") + slot->Path());
        }
        slot->CloseHandles();
    }
    s.Master().CloseHandles();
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
    const int px = sizes.size() == 2 ? sizes[1] : lowerElastic_->height();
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
    m.LowerPaneHeight = LowerPaneHeight();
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
    for (int i : {1, 2})
        if (!grid_[at(i)]->CommitEdit())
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
    // Undo, Cut, Copy and Paste act on the value being typed.
    static const QStringList onTheCell = {QStringLiteral("mnuEditItem0"), QStringLiteral("mnuEditItem2"),
                                          QStringLiteral("mnuEditItem3"), QStringLiteral("mnuEditItem4")};
    if (onTheCell.contains(action->objectName()))
        return false;
    for (int i : {1, 2})
        for (const QAction* button : buttons_[at(i)])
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
                                                      && (toolbar_[1]->isAncestorOf(w) || toolbar_[2]->isAncestorOf(w))));
        if (command && !StorePendingEdits())
            return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        auto* e = static_cast<QKeyEvent*>(event);
        if (auto* button = qobject_cast<QToolButton*>(w); button && ToolbarKey(button, e))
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
            OnCopySelectedCards(state_.ActiveGrid);
    }
    if ((keyCode == F1 || keyCode == Key1) && shift == 2) {
        grid_[1]->SetGridFocus();
        keyCode = 0;
    } else if ((keyCode == F2 || keyCode == Key2) && shift == 2) {
        grid_[2]->SetGridFocus();
        keyCode = 0;
    }
    if (keyCode == KeyF && (shift & 2)) {
        const int g = IsGrid(state_.ActiveGrid) ? state_.ActiveGrid : 1;
        setToolbarButtonPressed(g, QStringLiteral("Find"), true);
        if (OnToggleFind)
            OnToggleFind(GridSlotOf(state_, g));
        keyCode = 0;
    }
}

void Main::SetTextColors(int active)
{
    for (int i : {1, 2})
        grid_[at(i)]->SetForeColor(i == active ? vb::RGB(0, 0, 255) : 0);
}

void Main::ActivateGrid(int index)
{
    if (!IsGrid(index))
        return;
    if (state_.ActiveGrid == index) {
        SetTextColors(index);
        return;
    }
    SetActiveGrid(index);
    if (CardViewShown()) {
        if (OnRefreshCardView)
            OnRefreshCardView(GridSlotOf(state_, index));
        activateWindow();
    }
    if (ManaCurveShown()) {
        if (OnRedrawManaCurve)
            OnRedrawManaCurve(index, grid_[at(index)]->Caption() == NoDatabaseCaption);
        activateWindow();
    }
}

void Main::Toolbar_ButtonClick(int i, const QString& key)
{
    if (!IsGrid(i))
        return;
    if (key == QLatin1String("Copy")) {
        if (OnCopySelectedCards)
            OnCopySelectedCards(i);
    } else if (key == QLatin1String("Move Up")) {
        MoveRow(*this, i, -1);
    } else if (key == QLatin1String("Move Down")) {
        MoveRow(*this, i, +1);
    } else if (key == QLatin1String("Filter")) {
        ShowFilters(GridSlotOf(state_, i));
    } else if (key == QLatin1String("Find")) {
        if (OnToggleFind)
            OnToggleFind(GridSlotOf(state_, i));
    } else if (key == QLatin1String("FindNext")) {
        gridSearch_->FindNextMatch(i);
    } else if (key == QLatin1String("Statistics")) {
        ShowStatistics(GridSlotOf(state_, i));
    } else if (key == QLatin1String("Print")) {
        PrintGrid(GridSlotOf(state_, i));
    } else if (key == QLatin1String("Notes")) {
        ShowNotes(GridSlotOf(state_, i));
    } else if (key == QLatin1String("Lock")) {
        ToggleGridLock(GridSlotOf(state_, i));
    } else if (key == QLatin1String("ManaCurve")) {
        ShowManaCurve(GridSlotOf(state_, i));
    }
}

// --- Toolbar commands ----------------------------------------------------------------------

void Main::ShowFilters(GridSlot& slot)
{
    ActivateGrid(slot.Grid());
    if (slot.Path().isEmpty()) {
        ShowMessage(state_, QStringLiteral("No card list defined"), msgstyle::Exclamation);
        return;
    }
    FiltersForm::ShowForGrid(state_, *searchHost_, slot.Grid());
}

void Main::PrintGrid(GridSlot& slot)
{
    ActivateGrid(slot.Grid());
    if (OnPrintCardList)
        OnPrintCardList(slot);
    else if (slot.Path().isEmpty())
        ShowMessage(state_, QStringLiteral("No card list defined"), msgstyle::Exclamation);
}

void Main::ShowNotes(GridSlot& slot)
{
    ActivateGrid(slot.Grid());
    if (slot.Path().isEmpty()) {
        ShowMessage(state_, QStringLiteral("No card list defined"), msgstyle::Exclamation);
        return;
    }
    try {
        NotesForm::ShowModal(state_, slot.Grid(), this);
    } catch (...) {
        ShowMessage(state_, CaughtText(), msgstyle::Critical);
    }
}

void Main::ShowManaCurve(GridSlot& slot)
{
    ActivateGrid(slot.Grid());
    if (slot.Path().isEmpty()) {
        ShowMessage(state_, QStringLiteral("No card list defined"), msgstyle::Exclamation);
        return;
    }
    if (grid_[at(slot.Grid())]->Rows() == 0) {
        ShowMessage(state_, QStringLiteral("No cards in this deck!"), msgstyle::Exclamation);
        return;
    }
    if (OnShowManaCurve)
        OnShowManaCurve(slot);
}

void Main::ToggleGridLock(GridSlot& slot)
{
    ActivateGrid(slot.Grid());
    if (slot.Path().isEmpty())
        return;
    const bool down = ToolbarButton(slot.Grid(), QStringLiteral("Lock"))->isChecked();
    state_.Settings.AllowEdits = down ? 0 : -1;
    if (IsOn(state_.Settings.AllowEdits)) {
        ShowMessage(state_,
                    QStringLiteral("Warning: Be very careful when editing the Master Database\rYou cannot undo or "
                                   "recover changes"),
                    msgstyle::Information);
        setPermissions(slot, true, true);
    } else {
        setPermissions(slot, false, false);
    }
}

void Main::ShowStatistics(GridSlot& slot)
{
    ActivateGrid(slot.Grid());
    if (slot.Path().isEmpty()) {
        ShowMessage(state_, QStringLiteral("No card list defined"), msgstyle::Exclamation);
        return;
    }
    if (slot.Kind() == DatabaseKind::Language) {
        ShowMessage(state_, QStringLiteral("No Stats available for language databases"), msgstyle::Information);
        return;
    }
    if (grid_[at(slot.Grid())]->Rows() == 0) {
        ShowMessage(state_, QStringLiteral("No cards in database"), msgstyle::Exclamation);
        return;
    }
    // The statistics window closes the mana-curve window before it opens.
    if (OnShowStatistics)
        OnShowStatistics(slot);
}

int Main::TargetGridForOpen() const
{
    if (GridSlotOf(state_, 1).Path().isEmpty())
        return 1;
    if (GridSlotOf(state_, 2).Path().isEmpty())
        return 2;
    return IsGrid(state_.ActiveGrid) ? state_.ActiveGrid : 1;
}

void Main::LoadIntoGrid(GridSlot& slot, const QString& path)
{
    RunAndTell(state_, [&](CommandQuestions& questions) { return LoadDatabaseFile(state_, slot, path, questions); });
}

void Main::LoadIntoTargetGrid(const QString& path) { LoadIntoGrid(GridSlotOf(state_, TargetGridForOpen()), path); }

// --- Grid procedures -------------------------------------------------------------------------

void Main::InitGridColumns(GridSlot& slot) { ::InitGridColumns(state_, grid_[at(slot.Grid())], slot.Grid()); }

void Main::SaveGridLayout(GridSlot& slot) { ::SaveGridLayout(state_, grid_[at(slot.Grid())], slot.Grid()); }

void Main::ApplyGridAppearance() { ::ApplyGridAppearance(state_, grid_[1], grid_[2]); }

void Main::ShowCardCount(GridSlot& slot, const QString& sideboardText)
{
    // A grid the user closed has no total to show.
    const int32_t n = std::max<int32_t>(slot.Count(), 0);
    QLabel* box = countBox_[at(slot.Grid())];
    box->setText(sideboardText.isEmpty() ? QStringLiteral(" No Cards") : CardCountText(n, sideboardText));
    box->adjustSize();
}

void Main::ShowCardCountError(GridSlot& slot, const QString& errorText)
{
    QLabel* box = countBox_[at(slot.Grid())];
    box->setText(QStringLiteral(" ") + errorText);
    box->adjustSize();
}

void Main::ConnectGridSlot(GridSlot& slot)
{
    GridSlot* s = &slot;
    const int grid = slot.Grid();
    connect(s, &GridSlot::captionChanged, this, [this, grid](const QString& caption) { grid_[at(grid)]->SetCaption(caption); });
    connect(s, &GridSlot::countChanged, this, [this, s](int, const QString& sideboardText) { ShowCardCount(*s, sideboardText); });
    connect(s, &GridSlot::countFailed, this, [this, s](const QString& error) { ShowCardCountError(*s, error); });
    connect(s, &GridSlot::fileChanged, this,
            [this, s](const QString& path, DatabaseKind kind) { ShowGridFile(*s, path, kind); });
    connect(s, &GridSlot::permissionsChanged, this, [this, s](bool editable) { setPermissions(*s, editable, editable); });
    connect(s, &GridSlot::rowsAboutToChange, this, [this, s] { SaveGridLayout(*s); });
    connect(s, &GridSlot::searchHeld, this,
            [this, grid](bool held) { setToolbarButtonPressed(grid, QStringLiteral("Find"), held); });
    connect(s, &GridSlot::loaded, this, [this] { UpdateRecentMenu(); });
    connect(s, &GridSlot::failed, this, [this](const QString& message) { ShowMessage(state_, message, msgstyle::Critical); });
}

bool Main::RecountGrid(GridSlot& slot) { return slot.RecountRecordSource(); }

void Main::UpdateCardCount(GridSlot& slot)
{
    if (slot.Path().isEmpty())
        return;
    if (RecountGrid(slot))
        slot.RowsChanged();
    else
        CountCards(state_, slot, QString());
}

// --- What the grid's slot tells -------------------------------------------------------------

void Main::ShowGridFile(GridSlot& slot, const QString& path, DatabaseKind kind)
{
    const int grid = slot.Grid();
    DataGrid* g = grid_[at(grid)];
    if (path.isEmpty()) {
        g->SetDataMode(DataGrid::DataMode::Unbound);
        return;
    }
    const int16_t rowHeight = state_.Settings.RowHeight[KindIndex(kind)];
    if (rowHeight != -1)
        g->SetRowHeight(rowHeight);
    for (const auto& [key, enabled] : KindToolbarButtons(kind))
        if (QAction* a = ToolbarButton(grid, key))
            a->setEnabled(enabled);
    if (kind == DatabaseKind::Master)
        setToolbarButtonPressed(grid, QStringLiteral("Lock"), !IsOn(state_.Settings.AllowEdits));
    showActiveGrid(grid);
    if (g->Mode() != DataGrid::DataMode::Bound)
        g->SetDataMode(DataGrid::DataMode::Bound);
}

void Main::rebindGrid(const GridSlot& slot)
{
    DataGrid* g = grid_[at(slot.Grid())];
    // A grid already bound to its data control's records (its refresh binds
    // it) is not bound again: its rows, columns and count stay as they are.
    if (g->Mode() == DataGrid::DataMode::Bound && g->Model()->Recordset() == slot.Records().Recordset())
        return;
    g->ReBind();
}

void Main::setPermissions(const GridSlot& slot, bool allowUpdate, bool allowDelete)
{
    DataGrid* g = grid_[at(slot.Grid())];
    g->SetAllowUpdate(allowUpdate);
    g->SetAllowDelete(allowDelete);
    g->SetAllowAddNew(allowUpdate);
}

// The one place the window sets the user's active grid: a grid activated in
// the window (a click, the focus, a toolbar command) or a file opened into it
// (which the open has made the state's active grid already).
void Main::SetActiveGrid(int index)
{
    state_.ActiveGrid = index;
    SetTextColors(index);
}

void Main::showActiveGrid(int slot)
{
    if (!IsGrid(slot))
        return;
    SetActiveGrid(slot);
    // The keyboard focus goes with the grid a file was opened into: a focus
    // coming back later (the window activated again, a menu or a box
    // closed) to the other grid or its search box would make that grid the
    // active one again.
    QWidget* focus = focusWidget();
    const int other = 3 - slot;
    if (!focus || focus == search_[at(other)] || grid_[at(other)]->isAncestorOf(focus))
        grid_[at(slot)]->SetGridFocus();
}

void Main::setToolbarButtonPressed(int slot, const QString& key, bool pressed)
{
    if (QAction* a = ToolbarButton(slot, key)) {
        dispatching_ = true;
        a->setChecked(pressed);
        dispatching_ = false;
    }
}


