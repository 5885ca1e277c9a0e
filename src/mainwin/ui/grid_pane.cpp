// A grid pane of the main window: its controls, its toolbar and what its
// grid's slot tells (the grid's events are in grid_events.cpp).
#include "mainwin/ui/grid_pane.h"

#include "app/app_state.h"
#include "app/services.h"
#include "app/ui/announce.h"
#include "app/ui/window_metrics.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "db/record_selection.h"
#include "db/slot_database.h"
#include "mainwin/grid_logic.h"
#include "mainwin/ui/grid_columns.h"
#include "mainwin/ui/main_window.h"
#include "mainwin/ui/toolbar_icons.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"
#include "platform/text/vb.h"
#include "platform/ui/ui_services.h"
#include "search/ui/grid_search.h"

#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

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

QString buttonText(bool top, const QString& key)
{
    if (key == QLatin1String("Copy"))
        return top ? QStringLiteral("Copy to Bottom Grid") : QStringLiteral("Copy to Upper Grid");
    if (key == QLatin1String("FindNext"))
        return QStringLiteral("Next Match");
    if (key == QLatin1String("Lock"))
        return QStringLiteral("Lock Grid");
    return key;
}

} // namespace

GridPane::GridPane(Main& main, GridSlot& slot, Place place) : main_(main), slot_(slot), place_(place)
{
    const int n = IsTop() ? 1 : 2;
    // Made in the window, so that its controls start with the window's font
    // (not the application's, which nothing shown uses).
    widget_ = new QWidget(&main);
    auto* v = new QVBoxLayout(widget_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(buildHeader());

    // The grid's rows are its slot's (the slot owns the data control).
    grid_ = new DataGrid(QStringLiteral("Grid%1").arg(n), widget_);
    grid_->SetTag(QStringLiteral("Grid(%1)").arg(n));
    grid_->SetAccessibleName(Name());
    grid_->SetDataSource(&slot_.Records());
    grid_->SetDataMode(DataGrid::DataMode::Unbound);
    grid_->SetCaption(NoDatabaseCaption);
    v->addWidget(grid_, 1);

    // The grid's events come here; what it writes goes through its model to
    // the slot.
    connect(grid_, &DataGrid::InitColumnProps, this, &GridPane::InitColumnProps);
    grid_->SetKeyDown([this](int key, int shift) { return KeyDown(key, shift); });
    grid_->SetKeyPress([this](int ascii) { return KeyPress(ascii); });
    connect(grid_, &DataGrid::Click, this, &GridPane::Click);
    connect(grid_, &DataGrid::DblClick, this, &GridPane::DblClick);
    connect(grid_, &DataGrid::MouseDown, this, &GridPane::MouseDown);
    connect(grid_, &DataGrid::BtnClick, this, &GridPane::BtnClick);
    grid_->SetCellStore(&slot_);
    grid_->SetBeforeColUpdate([this](int column, const QVariant& oldValue, const QVariant& newValue) {
        return BeforeColUpdate(column, oldValue, newValue);
    });
    grid_->SetCellChoices([this](int column, int row, const QString& typed) { return CellChoices(column, row, typed); });
    connect(grid_, &DataGrid::HeadClick, this, &GridPane::HeadClick);
    connect(grid_, &DataGrid::RowColChange, this, &GridPane::RowColChange);
    connect(grid_, &DataGrid::GotFocus, this, &GridPane::GotFocus);
    connect(grid_, &DataGrid::LostFocus, this, &GridPane::LostFocus);
    connect(grid_, &DataGrid::Error, this, &GridPane::tellRefusal);
    connect(grid_, &DataGrid::RowsUnreadable, this, &GridPane::tellUnreadableRows);
    grid_->SetDeleteConfirmation([this](int rows) { return confirmDelete(rows); });
    connectSlot();
}

GridPane::~GridPane()
{
    // The slot outlives the window: its rows are written by no grid now.
    if (grid_)
        grid_->SetCellStore(nullptr);
}

AppState& GridPane::State() const { return main_.State(); }

GridPane& GridPane::Other() const { return IsTop() ? main_.Bottom() : main_.Top(); }

QString GridPane::Name() const { return IsTop() ? QStringLiteral("Top grid") : QStringLiteral("Bottom grid"); }

QWidget* GridPane::buildHeader()
{
    const int n = IsTop() ? 1 : 2;
    auto* header = new QWidget(widget_);
    header->setObjectName(IsTop() ? QStringLiteral("VSElastic2") : QStringLiteral("VSElastic1"));
    header->setFixedHeight(int(330 / ::TwipsPerPixelY(&main_)) + 4);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(2, 0, 2, 0);
    h->setSpacing(3);

    const QFont arial = ArialFont();
    auto* label = new QLabel(QStringLiteral("Search:"), header);
    label->setObjectName(IsTop() ? QStringLiteral("Label11") : QStringLiteral("Label10"));
    label->setFont(arial);
    h->addWidget(label);

    search_ = new QLineEdit(header);
    search_->setObjectName(QStringLiteral("DBSearch%1").arg(n));
    const QFont sans = SansSerifFont(true);
    search_->setFont(sans);
    // Room for a card's name: the header's room left, between about 16 and
    // 32 characters (never narrower than designed).
    const int chars = QFontMetrics(sans).averageCharWidth();
    const int frame = 2 * search_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, search_) + SearchTextMargins;
    search_->setMinimumWidth(std::max(int(std::lround(708 / ::TwipsPerPixelX(&main_))), SearchLeastChars * chars + frame));
    search_->setMaximumWidth(SearchMostChars * chars + frame);
    search_->setAccessibleName(Name() + QStringLiteral(", search"));
    h->addWidget(search_, SearchStretch);

    toolbar_ = buildToolbar();
    toolbar_->setParent(header);
    h->addWidget(toolbar_);

    countBox_ = new QLabel(QStringLiteral("0 Cards"), header);
    countBox_->setObjectName(QStringLiteral("CardCountBox%1").arg(n));
    countBox_->setToolTip(QStringLiteral("# of Cards in Loaded Database"));
    countBox_->setFont(arial);
    countBox_->setAttribute(Qt::WA_TranslucentBackground);
    // As wide as its text where the header has the room; never below what a
    // count needs (showCount, showCountError).
    countBox_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    h->addWidget(countBox_);
    h->addStretch(1);
    return header;
}

QToolBar* GridPane::buildToolbar()
{
    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("Toolbar%1").arg(IsTop() ? 1 : 2));
    // Pictures with their captions as tool tips: the eleven commands fit
    // the toolbar's 300 pixels, at the window's first-start size too.
    bar->setAccessibleName(Name() + QStringLiteral(", toolbar"));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(16, 16));
    for (const ButtonDef& b : kButtons) {
        const QString key = QString::fromLatin1(b.key);
        if (key.isEmpty()) {
            bar->addSeparator();
            continue;
        }
        QAction* a = bar->addAction(ToolbarIcon(key, IsTop()), buttonText(IsTop(), key));
        a->setObjectName(key);
        a->setData(key);
        a->setToolTip(buttonText(IsTop(), key));
        a->setCheckable(b.checkable);
        buttons_.insert(key, a);
        connect(a, &QAction::triggered, this, [this, key] {
            if (!pressing_)
                RunCommand(main_.State(), [this, &key] { main_.Toolbar_ButtonClick(*this, key); });
        });
    }
    // The button that shows the buttons a narrow toolbar has no room for.
    if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(Name() + QStringLiteral(", more buttons"));
    // The keyboard reaches the toolbar as one stop of the Tab order: one of
    // its buttons that can be pressed takes the focus, the arrow keys, Home
    // and End move it over the others, Space or Enter presses it
    // (ToolbarKey).
    toolbar_ = bar;
    for (QAction* a : bar->actions())
        if (!a->isSeparator())
            connect(a, &QAction::changed, this, [this] { placeToolbarTabStop(); });
    bar->installEventFilter(this);
    placeToolbarTabStop();
    return bar;
}

bool GridPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == toolbar_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            // Once the layout has shown or hidden the buttons (a queued look).
            QMetaObject::invokeMethod(this, [this] { placeToolbarTabStop(); }, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

QList<QToolButton*> GridPane::ToolbarButtons(bool pressable) const
{
    QList<QToolButton*> out;
    for (QAction* a : toolbar_->actions()) {
        auto* b = a->isSeparator() ? nullptr : qobject_cast<QToolButton*>(toolbar_->widgetForAction(a));
        if (b && (!pressable || (b->isEnabled() && b->isVisibleTo(toolbar_))))
            out.append(b);
    }
    return out;
}

void GridPane::placeToolbarTabStop()
{
    // The button that had the stop keeps it while it can be pressed; else
    // the first that can. With none in sight (a toolbar too narrow for its
    // buttons), its button for the buttons it has no room for.
    const QList<QToolButton*> pressable = ToolbarButtons(true);
    QToolButton* stop = nullptr;
    for (QToolButton* b : pressable)
        if (b->focusPolicy() & Qt::TabFocus)
            stop = b;
    if (!stop && !pressable.isEmpty())
        stop = pressable.front();
    for (QToolButton* b : ToolbarButtons(false))
        b->setFocusPolicy(b == stop ? Qt::TabFocus : Qt::NoFocus);
    if (auto* more = toolbar_->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setFocusPolicy(!stop && more->isVisibleTo(toolbar_) ? Qt::TabFocus : Qt::NoFocus);
}

bool GridPane::ToolbarKey(QToolButton* button, QKeyEvent* e)
{
    if (button->parentWidget() != toolbar_ || (e->modifiers() & ~Qt::KeypadModifier))
        return false;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        button->click();
        return true;
    }
    const QList<QToolButton*> pressable = ToolbarButtons(true);
    const int at = int(pressable.indexOf(button));
    int to = -1;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: to = at > 0 ? at - 1 : int(pressable.size()) - 1; break;
    case Qt::Key_Right:
    case Qt::Key_Down: to = at + 1 < pressable.size() ? at + 1 : 0; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = int(pressable.size()) - 1; break;
    default: return false;
    }
    if (to < 0 || to >= pressable.size())
        return true;
    for (QToolButton* b : ToolbarButtons(false))
        b->setFocusPolicy(b == pressable[to] ? Qt::TabFocus : Qt::NoFocus);
    pressable[to]->setFocus(Qt::TabFocusReason);
    return true;
}

void GridPane::SetButtonPressed(const QString& key, bool pressed)
{
    if (QAction* a = Button(key)) {
        pressing_ = true;
        a->setChecked(pressed);
        pressing_ = false;
    }
}

bool GridPane::Locked() const
{
    const QAction* lock = Button(QStringLiteral("Lock"));
    return lock && lock->isChecked();
}

// --- The grid and its slot -----------------------------------------------------------

void GridPane::InitColumns() { qtyColumn_ = InitGridColumns(main_.State(), *this); }

void GridPane::SaveLayout() { SaveGridLayout(main_.State(), *this); }

void GridPane::Rebind()
{
    // A grid already bound to its data control's records (its refresh binds
    // it) is not bound again: its rows, columns and count stay as they are.
    if (grid_->Mode() == DataGrid::DataMode::Bound && grid_->Model()->Recordset() == slot_.Records().Recordset())
        return;
    grid_->ReBind();
}

void GridPane::SetPermissions(bool allowUpdate, bool allowDelete)
{
    grid_->SetAllowUpdate(allowUpdate);
    grid_->SetAllowDelete(allowDelete);
    grid_->SetAllowAddNew(allowUpdate);
}

void GridPane::UpdateCardCount()
{
    if (slot_.Path().isEmpty())
        return;
    if (slot_.RecountRecordSource())
        slot_.RowsChanged();
    else
        CountCards(main_.State(), slot_, QString());
}

void GridPane::ShowAsActive(bool active) { grid_->SetForeColor(active ? vb::RGB(0, 0, 255) : 0); }

void GridPane::connectSlot()
{
    GridSlot* s = &slot_;
    connect(s, &GridSlot::captionChanged, this, [this](const QString& caption) { grid_->SetCaption(caption); });
    connect(s, &GridSlot::countChanged, this, [this](int, const QString& sideboardText) { showCount(sideboardText); });
    connect(s, &GridSlot::countFailed, this, &GridPane::showCountError);
    connect(s, &GridSlot::fileChanged, this, &GridPane::showFile);
    connect(s, &GridSlot::permissionsChanged, this, [this](bool editable) { SetPermissions(editable, editable); });
    connect(s, &GridSlot::rowsAboutToChange, this, &GridPane::SaveLayout);
    connect(s, &GridSlot::searchHeld, this, [this](bool held) { SetButtonPressed(QStringLiteral("Find"), held); });
    connect(s, &GridSlot::loaded, this, [this] { main_.UpdateRecentMenu(); });
    connect(s, &GridSlot::failed, this, [this](const QString& message) { ShowMessage(main_.State(), message, msgstyle::Critical); });
}

void GridPane::showFile(const QString& path, DatabaseKind kind)
{
    main_.ShareRoomByFiles();
    if (path.isEmpty()) {
        // The grid shows its first columns again as its rows go.
        grid_->Scroll(-99, 0);
        grid_->SetDataMode(DataGrid::DataMode::Unbound);
        qtyColumn_ = -1;
        return;
    }
    const int16_t rowHeight = main_.State().Settings.RowHeight[KindIndex(kind)];
    if (rowHeight != -1)
        grid_->SetRowHeight(rowHeight);
    for (const auto& [key, enabled] : KindToolbarButtons(kind))
        if (QAction* a = Button(key))
            a->setEnabled(enabled);
    if (kind == DatabaseKind::Master)
        SetButtonPressed(QStringLiteral("Lock"), !IsOn(main_.State().Settings.AllowEdits));
    main_.ShowActiveGrid(*this);
    if (grid_->Mode() != DataGrid::DataMode::Bound)
        grid_->SetDataMode(DataGrid::DataMode::Bound);
}

void GridPane::showCount(const QString& sideboardText)
{
    // A grid the user closed has no total to show.
    const int32_t n = std::max<int32_t>(slot_.Count(), 0);
    countBox_->setText(sideboardText.isEmpty() ? QStringLiteral(" No Cards") : CardCountText(n, sideboardText));
    countBox_->setToolTip(QStringLiteral("# of Cards in Loaded Database"));
    countBox_->setAccessibleDescription(QString());
    // A count is shown whole.
    countBox_->setMinimumWidth(countBox_->sizeHint().width());
    countBox_->adjustSize();
}

void GridPane::announceStep(int rows)
{
    const int row = grid_->Row();
    const QString what = rows == 1 && row >= 0 && qtyColumn_ >= 0
                             ? QStringLiteral("Qty ") + grid_->Model()->Text(row, qtyColumn_)
                             : QStringLiteral("%1 rows stepped").arg(rows);
    Announce(what + QStringLiteral(", ") + countBox_->text().trimmed());
}

void GridPane::showCountError(const QString& errorText)
{
    // An error (a damaged file at a long path) takes what room the header
    // has, never more of the window than a count needs: its whole text is
    // its tool tip and its description.
    countBox_->setText(QStringLiteral(" ") + errorText);
    countBox_->setToolTip(errorText);
    countBox_->setAccessibleDescription(errorText);
    countBox_->setMinimumWidth(std::min(countBox_->sizeHint().width(),
                                        countBox_->fontMetrics().horizontalAdvance(QStringLiteral(" 000,000 Cards + 000 SB"))));
    countBox_->adjustSize();
}

void GridPane::clearSearchBox()
{
    const QSignalBlocker block(search_);
    search_->clear();
}
