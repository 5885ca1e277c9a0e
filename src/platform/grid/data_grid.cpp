// The grid: its construction, binding, look, permissions, points, whole-set
// walks and the event filter that hands its panes' events to the parts:
// columns (data_grid_columns.cpp), panes and scrolling (data_grid_panes.cpp),
// keys (data_grid_keys.cpp), selected rows (data_grid_selection.cpp) and the
// current row and its edits (data_grid_editing.cpp).
#include "platform/grid/data_grid.h"
#include "platform/text/text_file_writer.h"
#include "platform/text/vb_color.h"

#include "platform/grid/key_codes.h"

#include "platform/grid/data_control.h"
#include "platform/grid/grid_accessible.h"
#include "platform/grid/grid_delegate.h"
#include "platform/grid/grid_export.h"
#include "platform/grid/grid_model.h"
#include "platform/grid/grid_table_view.h"
#include "platform/grid/shown_rows_model.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"
#include "platform/text/caught.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QSaveFile>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStringDecoder>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cstdlib>
#include <optional>

namespace {

// A negative colour means "not set" and gives an invalid QColor. ApplyPalette tests isValid() to
// fall back to the application's colour, so the invalid value must stay invalid on its way there.
QColor ToQColor(qint32 color)
{
    if (color < 0)
        return QColor();
    return vb::ToQColor(color);
}



// Buttons other than left, right and middle give 0, so a press of a side button still raises
// MouseDown, with button 0.
int ButtonCode(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// A pane's look and behaviour: no selection of its own, edited by typing,
// F2 or a click on the current cell (a double click is left to the
// handlers), rows that never scroll by themselves (the grid scrolls them: a
// pane scrolls by pixels only to show a row cut at the top, as at the end of
// the set), and its events seen by the grid first.
void SetUpPane(QTableView* v, QAbstractItemDelegate* delegate, QObject* watcher)
{
    v->setItemDelegate(delegate);
    v->setSelectionMode(QAbstractItemView::NoSelection);
    // Clicks are not among the triggers: the click that opens an editor is worked out in
    // eventFilter, where the press remembers the current cell and the release calls edit().
    v->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setAutoScroll(false);
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->setFrameShape(QFrame::NoFrame);
    v->setWordWrap(false);
    // Fixed sections keep the user from dragging single rows taller, so every row has the default
    // section size that RowHeight reports and SetRowHeight sets in both panes.
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->setMinimumSectionSize(4);
    v->verticalHeader()->setFixedWidth(16);
    // A minimum of 0 lets a column be as narrow as its stored width asks; the style's own minimum
    // would widen it.
    v->horizontalHeader()->setMinimumSectionSize(0);
    v->horizontalHeader()->setHighlightSections(false);
    // A scroll area's mouse, wheel and paint events arrive at its viewport and its keys at the
    // view itself, so both are watched. The headers are scroll areas too, which is why their
    // viewports are named here.
    for (QObject* o : {static_cast<QObject*>(v), static_cast<QObject*>(v->viewport()),
                       static_cast<QObject*>(v->horizontalHeader()->viewport()), static_cast<QObject*>(v->verticalHeader()->viewport())})
        o->installEventFilter(watcher);
}

} // namespace

// --- DataGrid: construction --------------------------------------------------

DataGrid::DataGrid(const QString& objectName, QWidget* parent) : QWidget(parent)
{
    InstallGridAccessibility();
    setObjectName(objectName);
    model_ = new GridModel(this);
    cursor_ = new QItemSelectionModel(model_, this);
    shownRows_ = new ShownRowsModel(model_, this);
    // A delegate per pane: a view acts on the commits and closes of every
    // editor of its delegate, and warns about those of the other pane's.
    delegate_ = new GridDelegate(model_, this);
    frozenDelegate_ = new GridDelegate(model_, this);
    for (GridDelegate* d : {delegate_, frozenDelegate_}) {
        d->SetEditorWatcher(this);
        // While PaneKey is set, the key that opened the editor has already been through HandleKey.
        // The hook then answers false, so that the same key is not handled a second time.
        d->SetEditorKeyHook([this](QKeyEvent* e) { return within_.PaneKey ? false : EditorKey(e); });
        // The delegate works with indexes of the rows in sight, while Current() is an index of the
        // whole set; ToSource brings both to the same model before they are compared.
        d->SetCurrentTest([this](const QModelIndex& i) { return Current() == ToSource(i); });
    }

    caption_ = new QLabel(this);
    caption_->setObjectName(objectName + QStringLiteral("Caption"));
    caption_->setAlignment(Qt::AlignCenter);
    caption_->hide();

    frozenView_ = new GridTableView(&within_.PaneKey, this);
    frozenView_->setObjectName(objectName + QStringLiteral("Frozen"));
    view_ = new GridTableView(&within_.PaneKey, this);
    view_->setObjectName(objectName + QStringLiteral("View"));

    // Both views show the rows in sight and no others (FitRows), from the
    // place of a scroll bar of the grid's own: a view keeps an item for
    // every row of its model, which a million rows make megabytes.
    view_->setModel(shownRows_);
    frozenView_->setModel(shownRows_);
    for (QTableView* v : {frozenView_, view_}) {
        SetUpPane(v, v == view_ ? delegate_ : frozenDelegate_, this);
        static_cast<GridTableView*>(v)->SetMover(
            [this](int action, Qt::KeyboardModifiers modifiers) { return MoveInPane(action, modifiers); });
    }
    // The main view takes a first cell when it gets the focus with none
    // current, as a table view does.
    static_cast<GridTableView*>(view_)->SetOwnMoves([this] { return !Current().isValid(); });
    view_->horizontalHeader()->setSectionsMovable(true);
    // Both panes need the same row height, or the frozen cells would not line up with the rest of
    // their rows. SetRowHeight keeps this up by setting both.
    frozenView_->verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
    frozenView_->hide();
    // The grid is one table: the keyboard focus stays with the main pane,
    // a click into the frozen columns included (their cell editors open
    // where they are shown and take the focus while they are open).
    frozenView_->setFocusPolicy(Qt::ClickFocus);
    frozenView_->setFocusProxy(view_);
    // The frozen pane keeps a fixed width and takes no share of spare room; the main view, added
    // below with stretch 1, gets it.
    frozenView_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    // The rows' scroll bar stands beside the main view's rows (PlaceRowBar).
    rowBarBox_ = new QWidget(this);
    rowBar_ = new QScrollBar(Qt::Vertical, rowBarBox_);
    rowBar_->setObjectName(objectName + QStringLiteral("Rows"));
    rowBarBox_->setFixedWidth(rowBar_->sizeHint().width());

    auto* rows = new QHBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(frozenView_);
    rows->addWidget(view_, 1);
    rows->addWidget(rowBarBox_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(caption_);
    layout->addLayout(rows, 1);
    setFocusProxy(view_);

    // Scrolling the rows means moving this bar: its value is the first row shown, and FitRows
    // brings the panes into line with it.
    connect(rowBar_, &QScrollBar::valueChanged, this, &DataGrid::FitRows);
    for (QTableView* v : {frozenView_, view_}) {
        connect(v->verticalScrollBar(), &QScrollBar::valueChanged, this, &DataGrid::OnPaneScrolled);
        // A view makes a new selection model in setModel, so this connection must come after the
        // panes have got shownRows_. Made earlier, it would listen to an object the view no longer
        // uses.
        connect(v->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current, const QModelIndex&) { OnPaneCurrentChanged(current); });
    }
    connect(cursor_, &QItemSelectionModel::currentChanged, this, &DataGrid::OnCurrentChanged);
    connect(shownRows_, &ShownRowsModel::WindowChanged, this, &DataGrid::SyncPaneCurrents);
    // Rows that come or go change the scroll bar's range; after a reset the
    // rows are fitted once it is told to every listener.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { within_.ModelReset = true; });
    // The flag is cleared before the fit is queued. Inserted and removed rows, unlike a reset, are
    // fitted at once in the handlers below.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        within_.ModelReset = false;
        QueueFit();
        TellAccessibleRows(*this, GridRowsChange::Reset);
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        FitRows();
        TellAccessibleRows(*this, GridRowsChange::Inserted, first, last);
    });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        FitRows();
        TellAccessibleRows(*this, GridRowsChange::Removed, first, last);
    });

    // Shared by both panes' headers. A resize made while the grid lays out its columns is passed
    // over, since ApplyLayout would otherwise be called again from inside itself; a user's drag
    // stores the new width in pixels and lays out both panes.
    auto resized = [this](int logical, int, int newSize) {
        if (within_.LayingOutColumns || logical < 0 || logical >= int(model_->Columns().size()))
            return;
        model_->Columns()[logical].Width = newSize;
        ApplyLayout();
    };
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, resized);
    connect(frozenView_->horizontalHeader(), &QHeaderView::sectionResized, this, resized);
    connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int, int) {
        if (!within_.LayingOutColumns)
            ApplyLayout();
    });
    // A plain click leaves the clicked column as the one selected; with Ctrl the others keep their
    // state. With columns 1 and 3 selected, a click on 2 leaves 2 alone, and a Ctrl click on 2
    // gives 1, 2 and 3. Ctrl on a column already selected does not take it out.
    auto headClick = [this](int logical) {
        if (logical < 0 || logical >= Cols())
            return;
        const bool add = QApplication::keyboardModifiers() & Qt::ControlModifier;
        for (int i = 0; i < Cols(); ++i) {
            const bool want = i == logical ? true : (add ? model_->Columns()[i].Selected : false);
            // The header is told just for columns whose state changes; the cells are repainted
            // once, after the loop.
            if (model_->Columns()[i].Selected != want) {
                model_->Columns()[i].Selected = want;
                model_->HeaderChanged(i);
            }
        }
        model_->RepaintAll();
        emit HeadClick(logical);
    };
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, headClick);
    connect(frozenView_->horizontalHeader(), &QHeaderView::sectionClicked, this, headClick);

    // The model asks the grid for each bookmark rather than holding a selection of its own, so
    // selectedSet_ is the one place that decides how a row is shown.
    model_->SetRowSelectedTest([this](Bookmark b) { return selectedSet_.contains(b); });
    // The model gets the address of the map. AddStyleSet and SetStyleSetFont therefore change the
    // map and ask for a repaint, without handing the fonts over again.
    model_->SetStyleSetFonts(&styleSets_);
    // A cell is written by the model through its store; the grid tells what
    // became of it.
    connect(model_, &GridModel::CellStored, this, &DataGrid::CellStored);
    connect(model_, &GridModel::RowsUnreadable, this, &DataGrid::RowsUnreadable);
    connect(model_, &GridModel::CellRefused, this,
            [this](int number, const QString& description, int column, const QVariant& typed) {
                // The refused cell is set before Error is raised and emptied right after, so
                // RefusedCell() has a meaning just while the Error handlers run. A handler that
                // needs it later must copy it.
                refusal_ = {column, typed.toString()};
                RaiseError(number, description);
                refusal_ = {};
            });
    connect(qApp, &QApplication::focusChanged, this, &DataGrid::OnFocusChanged);

    // Both calls work on the panes, their headers and the model, so they come after all of these
    // have been made and connected.
    ApplyPalette();
    ApplyLayout();
}

DataGrid::~DataGrid()
{
    // The child widgets are deleted by the base class after this body has run, and deleting one
    // that has the focus can emit focusChanged. Without the disconnect, OnFocusChanged could be
    // called on a grid whose own members are gone.
    disconnect(qApp, nullptr, this, nullptr);
}

// A device that reports no resolution gets vb::DesignDpi, which keeps the twips conversions from
// dividing by zero.
double DataGrid::Dpi(bool horizontal) const
{
    const int dpi = horizontal ? logicalDpiX() : logicalDpiY();
    return dpi > 0 ? dpi : vb::DesignDpi;
}

double DataGrid::TwipsPerPixelX() const { return vb::TwipsPerPixel(Dpi(true)); }
double DataGrid::TwipsPerPixelY() const { return vb::TwipsPerPixel(Dpi(false)); }

// --- Binding ------------------------------------------------------------------

void DataGrid::SetDataSource(const DataControl* control)
{
    // The connections to the earlier control go first. This also matters when the same control is
    // set again: two connections would bind the grid twice for each RecordsetChanged.
    if (control_)
        disconnect(control_, nullptr, this, nullptr);
    control_ = control;
    if (control_) {
        connect(control_, &DataControl::RecordsetChanged, this, &DataGrid::ReBind);
        // When the records close, a pending edit is dropped, not stored. The edit and the
        // selection go before the model lets go of the records they refer to.
        connect(control_, &DataControl::RecordsetClosed, this, [this] {
            CancelEdit();
            SelBookmarksClear();
            model_->DropRecords();
            ApplyLayout();
        });
    }
    ReBind();
}

void DataGrid::SetDataMode(DataMode mode)
{
    mode_ = mode;
    ReBind();
}

// Binds from scratch: it forgets the edit, the selection and the last position, gives the model
// the control's records (or none when unbound or without a control), sets what may be added and
// edited, lays out the columns and makes the first cell current. SetDataSource, SetDataMode, Reset
// and the control's RecordsetChanged all end here.
void DataGrid::ReBind()
{
    CancelEdit();
    // The list keeps the order of selection and the set answers lookups; they hold the same
    // bookmarks and must be emptied together. Bookmarks of the former records would mean nothing
    // in the new ones.
    selection_.clear();
    selectedSet_.clear();
    anchorRow_ = -1;
    lastBookmark_ = NoBookmark;
    lastColumn_ = -1;
    RecordsetPtr rs;
    if (mode_ == DataMode::Bound && control_)
        rs = control_->Recordset();
    // The add line is taken away while the records are exchanged and comes back below, once
    // Updatable() can answer for the new ones.
    model_->SetAddRow(false);
    try {
        model_->SetRecordset(rs);
    } catch (const VbError&) {
        // Records that can no longer be read (the file was closed): none shown.
        rs.reset();
        // The model is set again with no records, so that it does not stay half way into a set
        // that failed to load. With rs empty too, InitColumnProps is not raised below.
        model_->SetRecordset(nullptr);
    }
    model_->SetAddRow(allowAddNew_ && model_->Updatable());
    model_->SetEditable(allowUpdate_);
    ApplyLayout();
    if (model_->RecordCount() > 0)
        SetCurrentRow(0, 0);
    // Raised last, so that handlers find the columns laid out and the first row current. The test
    // is on the record set and not on its count: an empty set raises it too.
    if (mode_ == DataMode::Bound && control_ && rs)
        emit InitColumnProps();
}

void DataGrid::Refresh()
{
    CancelEdit();
    // The place is kept as a position, not a bookmark, and must be read before Reload. If row 9
    // was current and 5 records are left, row 4 becomes current. On the add line Row() is -1 and
    // no row is set here.
    const int row = Row();
    const int col = Col();
    model_->Reload();
    if (row >= 0 && model_->RecordCount() > 0)
        SetCurrentRow(std::min(row, model_->RecordCount() - 1), col);
}

void DataGrid::Reset()
{
    mode_ = DataMode::Unbound;
    ReBind();
}

// --- Look ---------------------------------------------------------------------

QString DataGrid::Caption() const { return caption_->text(); }

// Gives each part a name built from the grid's, so that two panes with the same kind of parts can
// be told apart.
void DataGrid::SetAccessibleName(const QString& name)
{
    setAccessibleName(name);
    view_->setAccessibleName(name);
    frozenView_->setAccessibleName(name + QStringLiteral(", frozen columns"));
    for (QTableView* v : {frozenView_, view_}) {
        // Read back from the pane, so the frozen pane's parts carry its suffix: a grid named
        // "Orders" gives "Orders, frozen columns, row selectors".
        const QString pane = v->accessibleName();
        v->verticalHeader()->setAccessibleName(pane + QStringLiteral(", row selectors"));
        v->horizontalHeader()->setAccessibleName(pane + QStringLiteral(", column headings"));
        v->horizontalScrollBar()->setAccessibleName(pane + QStringLiteral(", columns"));
        v->verticalScrollBar()->setAccessibleName(pane + QStringLiteral(", rows"));
        // The button in the corner between the headers is a private child of QTableView without an
        // accessor, so it is looked up by type, and nothing is named when there is none.
        if (QWidget* corner = v->findChild<QAbstractButton*>())
            corner->setAccessibleName(pane + QStringLiteral(", select all"));
    }
    rowBar_->setAccessibleName(name + QStringLiteral(", rows"));
}

void DataGrid::SetCaption(const QString& caption)
{
    caption_->setText(caption);
    // An empty caption hides the label, which then takes no room in the layout and is not found by
    // HitTestPixels.
    caption_->setVisible(!caption.isEmpty());
}

// Computed from the whole pixels in use, so it can differ from the height that was set. At 96 dpi,
// with 15 twips to a pixel, 250 twips become 17 pixels and are read back as 255.
double DataGrid::RowHeight() const
{
    return vb::PixelsToTwips(view_->verticalHeader()->defaultSectionSize(), Dpi(false));
}

void DataGrid::SetRowHeight(double twips)
{
    if (twips < 0)
        return;
    // The floor of 4 pixels matches the minimum section size given to the row headers in
    // SetUpPane; a height of 0 thus gives rows of 4 pixels.
    const int px = std::max(4, int(std::lround(vb::TwipsToPixels(twips, Dpi(false)))));
    for (QTableView* v : {frozenView_, view_})
        v->verticalHeader()->setDefaultSectionSize(px);
    // Another row height changes how many rows are in sight, so the window of shown rows must be
    // fitted again.
    FitRows();
}

void DataGrid::SetForeColor(qint32 color)
{
    foreColor_ = color;
    ApplyPalette();
}

void DataGrid::SetForeColorEven(qint32 color) { rowColors_[0] = color; UpdateRowColors(); }
void DataGrid::SetBackColorEven(qint32 color) { rowColors_[1] = color; UpdateRowColors(); }
void DataGrid::SetForeColorOdd(qint32 color) { rowColors_[2] = color; UpdateRowColors(); }
void DataGrid::SetBackColorOdd(qint32 color) { rowColors_[3] = color; UpdateRowColors(); }

void DataGrid::UpdateRowColors()
{
    // The order is text and background of even rows, then text and background of odd rows, as the
    // four setters fill the array. Entries of -1 reach the model as invalid colours.
    model_->SetRowColors(ToQColor(rowColors_[0]), ToQColor(rowColors_[1]), ToQColor(rowColors_[2]), ToQColor(rowColors_[3]));
}

void DataGrid::ApplyPalette()
{
    const QColor text = ToQColor(foreColor_);
    for (QWidget* w : {static_cast<QWidget*>(frozenView_), static_cast<QWidget*>(view_), static_cast<QWidget*>(caption_)}) {
        QPalette p = w->palette();
        // An unset colour is taken from the application's palette and not from the widget's own,
        // which may still hold a text colour set earlier. This is what makes setting -1 undo a
        // colour.
        const QPalette base = QApplication::palette(w);
        p.setColor(QPalette::Text, text.isValid() ? text : base.color(QPalette::Text));
        p.setColor(QPalette::WindowText, text.isValid() ? text : base.color(QPalette::WindowText));
        w->setPalette(p);
    }
    // Header sections draw their text in the ButtonText role, which the loop above does not touch.
    for (QTableView* v : {frozenView_, view_}) {
        QPalette p = v->horizontalHeader()->palette();
        p.setColor(QPalette::ButtonText, text.isValid() ? text : QApplication::palette(v).color(QPalette::ButtonText));
        v->horizontalHeader()->setPalette(p);
    }
    const QPalette p = view_->palette();
    model_->SetSelectionColors(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight));
    model_->RepaintAll();
}

void DataGrid::SetSplitterPos(int columns)
{
    // A negative count is taken as 0, no frozen columns. A count larger than the number of columns
    // is kept as given.
    frozen_ = std::max(0, columns);
    ApplyLayout();
}

QFont DataGrid::GridFont() const { return view_->font(); }

void DataGrid::SetGridFont(const QFont& font)
{
    for (QTableView* v : {frozenView_, view_})
        v->setFont(font);
}

bool DataGrid::HasStyleSet(const QString& name) const { return styleSets_.contains(name); }

// A name already there gets the new font, as insert replaces the entry. SetStyleSetFont, in
// contrast, throws for a name that was not added before.
void DataGrid::AddStyleSet(const QString& name, const QFont& font)
{
    styleSets_.insert(name, font);
    model_->RepaintAll();
}

QFont DataGrid::StyleSetFont(const QString& name) const { return styleSets_.value(name, GridFont()); }

void DataGrid::SetStyleSetFont(const QString& name, const QFont& font)
{
    if (!styleSets_.contains(name))
        throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
    styleSets_[name] = font;
    model_->RepaintAll();
}

// --- Permissions --------------------------------------------------------------

void DataGrid::SetAllowAddNew(bool on)
{
    // The owner's wish is kept even when the present records take no change. ReBind combines it
    // with Updatable() again, so it takes effect once updatable records are bound.
    allowAddNew_ = on;
    model_->SetAddRow(on && model_->Updatable());
}

// With no record set this is false, so the Allow... getters then answer just what the owner set.
bool DataGrid::RecordsReadOnly() const
{
    return mode_ == DataMode::Bound && model_->Recordset() && !model_->Updatable();
}

void DataGrid::SetAllowUpdate(bool on)
{
    allowUpdate_ = on;
    // A pending edit is thrown away, not stored, and its editor is closed before the model stops
    // offering cells for editing.
    if (!on)
        CancelEdit();
    model_->SetEditable(on);
}

// --- Columns ------------------------------------------------------------------

// --- Points -------------------------------------------------------------------

DataGrid::Hit DataGrid::HitTestPixels(const QPoint& pos) const
{
    // childAt gives the innermost visible widget, so a point in a pane is recognised by the
    // viewport under it. Points over other parts, such as the scroll bars, keep HitNone with row
    // and column -1.
    Hit hit;
    QWidget* w = childAt(pos);
    if (!w)
        return hit;
    if (w == caption_) {
        hit.part = HitCaption;
        return hit;
    }
    for (QTableView* v : {frozenView_, view_}) {
        if (w == v->horizontalHeader()->viewport() || w == v->horizontalHeader()) {
            const QPoint p = v->horizontalHeader()->viewport()->mapFrom(this, pos);
            hit.part = HitColumnHeader;
            // A logical index, which is the column's index in the model wherever the user has
            // moved it; right of the last column it is -1, with the part still HitColumnHeader.
            hit.column = v->horizontalHeader()->logicalIndexAt(p.x());
            return hit;
        }
        if (w == v->verticalHeader()->viewport() || w == v->verticalHeader()) {
            const QPoint p = v->verticalHeader()->viewport()->mapFrom(this, pos);
            // The header's sections count the rows in sight, so RowOfSection turns them into rows
            // of the whole set. No row there gives -1, which is told as HitBelowRows.
            hit.row = RowOfSection(v->verticalHeader()->logicalIndexAt(p.y()));
            hit.part = hit.row >= 0 ? HitRowSelector : HitBelowRows;
            return hit;
        }
        if (w == v->viewport()) {
            const QPoint p = v->viewport()->mapFrom(this, pos);
            const QModelIndex idx = ToSource(v->indexAt(p));
            if (!idx.isValid()) {
                hit.part = HitBelowRows;
                // The column is told even below the last row. Right of the last column there is no
                // cell either: the part is HitBelowRows as well, with column -1.
                hit.column = v->columnAt(p.x());
                return hit;
            }
            hit.part = HitCell;
            hit.row = idx.row();
            hit.column = idx.column();
            return hit;
        }
    }
    return hit;
}

// Rounds to the nearest pixel: at 15 twips to a pixel, 100 twips are 6.67 and hit pixel 7. The
// coordinates MouseDown carries can be passed in as they are.
DataGrid::Hit DataGrid::HitTest(double xTwips, double yTwips) const
{
    return HitTestPixels(QPoint(int(std::lround(xTwips / TwipsPerPixelX())), int(std::lround(yTwips / TwipsPerPixelY()))));
}

// A point on a row selector names a row but no column, so -1 is passed on. Points on the caption,
// the headings or below the rows change nothing.
void DataGrid::MakeCurrentAt(double xTwips, double yTwips)
{
    const Hit hit = HitTest(xTwips, yTwips);
    if ((hit.part == HitCell || hit.part == HitRowSelector) && hit.row >= 0)
        SetCurrentRow(hit.row, hit.part == HitCell ? hit.column : -1);
}

// --- Whole record source --------------------------------------------------------

void DataGrid::ForEachRecord(bool selectedOnly, const std::function<bool(Bookmark, const QVariantList&)>& fn) const
{
    const RecordsetPtr& rs = model_->Recordset();
    if (!rs)
        return;
    if (selectedOnly) {
        for (Bookmark b : selection_) {
            // A selected bookmark whose row is no longer in the set has no position and is passed
            // over; the walk goes on with the next.
            const int pos = rs->PositionOf(b);
            if (pos < 0)
                continue;
            if (!fn(b, rs->RowAt(pos)))
                return;
        }
        return;
    }
    // Rows are fetched in blocks, so a large set is never held in memory as a whole. For 1200
    // records the fetches are 0 to 511, 512 to 1023 and 1024 to 1199, the last cut to 176 by
    // std::min.
    constexpr int Chunk = 512;
    const int n = rs->RecordCount();
    for (int first = 0; first < n; first += Chunk) {
        const QList<QVariantList> rows = rs->FetchRows(first, std::min(Chunk, n - first));
        // Runs over the rows the fetch returned, not the number asked for, so a short answer does
        // not lead to reading past the list.
        for (int i = 0; i < rows.size(); ++i)
            if (!fn(rs->BookmarkAt(first + i), rows[i]))
                return;
    }
}

void DataGrid::ExportRows(int type, int flags, const QString& outputFile, const QString& templateFile) const
{
    using namespace GridExport;
    // Arguments, the existing target and the template are checked before the output is opened, and
    // the text is complete before that too. An error thrown on the way leaves a file already at
    // the target as it was.
    if (type != TypeText && type != TypeHtml)
        throw VbError(vberr::InvalidCall, QStringLiteral("Invalid procedure call or argument"));
    if (QFile::exists(outputFile) && !(flags & Overwrite))
        throw VbError(vberr::FileExists, QStringLiteral("File already exists"));

    // Columns in display order.
    QList<int> columns;
    QStringList headers;
    QList<bool> right;
    QHeaderView* h = view_->horizontalHeader();
    // The main view's header covers all the columns, frozen ones included, and gives their order
    // after moves: logicalIndex(0) == 2 means column 2 is written first. The three lists are
    // filled together, so entry i of each is the same column.
    for (int pos = 0; pos < Cols(); ++pos) {
        const int c = h->logicalIndex(pos);
        const GridColumn& col = model_->Columns()[c];
        if ((flags & VisibleColumns) && !col.Visible)
            continue;
        columns.append(c);
        headers.append(col.Caption);
        right.append(col.Alignment == ColumnAlignment::Right);
    }

    TemplateParts parts;
    if (type == TypeHtml) {
        QFile in(templateFile);
        if (templateFile.isEmpty() || !in.open(QIODevice::ReadOnly))
            throw VbError(vberr::FileNotFoundRuntime, QStringLiteral("File not found: ") + templateFile);
        const QByteArray bytes = in.readAll();
        // The template is read as UTF-8 first. Bytes that are not valid UTF-8 make the decoder
        // report an error, and the whole file is then read as Latin-1, which has a character for
        // every byte.
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8.decode(bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(bytes);
        parts = SplitTemplate(text, Caption());
    }

    QString out;
    if (type == TypeHtml) {
        out += parts.before;
        out += HtmlTableStart();
        if (flags & ColumnHeaders)
            out += HtmlRow(headers);
    } else if (flags & ColumnHeaders) {
        out += TextLine(headers);
    }
    // Without AllRows the selected rows are written, in the order they were selected. With none
    // selected the output has no data rows, just the headings and template parts asked for.
    ForEachRecord(!(flags & AllRows), [&](Bookmark, const QVariantList& values) {
        QStringList cells;
        cells.reserve(columns.size());
        for (int c : columns) {
            const GridColumn& col = model_->Columns()[c];
            // A column without a field in the record gives an empty cell instead of being left
            // out, which keeps the cells under their headings.
            cells.append(col.FieldIndex >= 0 && col.FieldIndex < values.size()
                             ? GridModel::FormatValue(values[col.FieldIndex], col.DataType)
                             : QString());
        }
        out += type == TypeHtml ? HtmlRow(cells, right) : TextLine(cells);
        return true;
    });
    if (type == TypeHtml) {
        out += HtmlTableEnd();
        out += parts.after;
    }

    // QSaveFile writes to a temporary file and puts it in the target's place at commit(), so a
    // failure before that leaves an existing file whole.
    QSaveFile file(outputFile);
    if (!file.open(QIODevice::WriteOnly))
        throw VbError(vberr::PathAccess, QStringLiteral("Path/File access error: ") + outputFile);
    // The result is not looked at here because QSaveFile remembers a write error and then refuses
    // to commit.
    file.write(out.toUtf8());
    // The data is flushed and synced before commit() renames the file, so the new name does not
    // stand for contents still on their way to the disk. The message from SyncToDisk is used when
    // it gives one.
    if (QString why; !file.flush() || !SyncToDisk(file, outputFile, &why)) {
        file.cancelWriting();
        throw VbError(vberr::DiskFull, why.isEmpty() ? QStringLiteral("Disk full or file not written: ") + outputFile : why);
    }
    if (!file.commit())
        throw VbError(vberr::DiskFull, QStringLiteral("Disk full or file not written: ") + outputFile);
}

void DataGrid::SetGridFocus() { view_->setFocus(Qt::OtherFocusReason); }

// --- Events ---------------------------------------------------------------------

bool DataGrid::IsGridView(QObject* o) const { return ViewOf(o) != nullptr; }

// Gives null for the headers, their viewports and cell editors. The mouse cases of eventFilter
// rely on this: a view found with watched different from it means the cell area.
QTableView* DataGrid::ViewOf(QObject* o) const
{
    for (QTableView* v : {frozenView_, view_})
        if (o == v || o == v->viewport())
            return v;
    return nullptr;
}

void DataGrid::OnFocusChanged(QWidget* old, QWidget* now)
{
    // The table taking the keyboard focus (also as its window is activated)
    // tells its current cell as the focus, once the press or key that moved
    // the focus has made its cell current.
    if (now == view_ && old != view_) {
        // Queued, so that it runs after the current press or key is done. The captured count is
        // compared then: if the cell was told meanwhile, or the focus has moved on, nothing is
        // told.
        QMetaObject::invokeMethod(
            this,
            [this, told = cellsTold_] {
                if (cellsTold_ == told && QApplication::focusWidget() == view_)
                    TellAccessibleCurrentCell(*this);
            },
            Qt::QueuedConnection);
    }
    // isAncestorOf does not count the widget itself, hence the separate comparison. Moving between
    // a pane and its cell editor is inside on both sides and raises neither signal.
    const bool wasIn = old && (old == this || isAncestorOf(old));
    const bool isIn = now && (now == this || isAncestorOf(now));
    // hasFocus_ makes GotFocus and LostFocus alternate, even if the focus changes again from
    // within one of their handlers.
    if (!wasIn && isIn && !hasFocus_) {
        hasFocus_ = true;
        emit GotFocus();
    } else if (wasIn && !isIn && hasFocus_) {
        hasFocus_ = false;
        emit LostFocus();
    }
}

// Sees the events of both panes, their headers and the cell editor before those do. Returning true
// ends the event here; otherwise the widget still handles it, so most cases add the grid's work
// and let the event go on.
bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        // The order counts: HandleKey comes first, then the pane's own moves, then keys for a
        // frozen cell. The first that answers true ends the chain and keeps the key from the view.
        if (IsGridView(watched))
            return HandleKey(e) || PaneKey(e) || FrozenCellKey(ViewOf(watched), e);
        // A key typed into the open editor goes through HandleKey as well, except while PaneKey is
        // set, when the pane has already reported that key.
        if (watched == ActiveCellEditor() && !within_.PaneKey)
            return HandleKey(e);
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w)
            break;
        // A press in the grid off the cell being edited leaves that cell: its
        // value is stored first, and a value refused keeps the press from acting.
        if (watched != ActiveCellEditor() && !CommitEdit())
            return true;
        // Brought to the grid's own coordinates whichever part was pressed. MouseDown is raised
        // before the press changes the selection, so its handlers still see the former one.
        const QPoint pos = w->mapTo(this, e->position().toPoint());
        emit MouseDown(ButtonCode(e->button()), ShiftState(e->modifiers()), pos.x() * TwipsPerPixelX(), pos.y() * TwipsPerPixelY());
        for (QTableView* v : {frozenView_, view_}) {
            if (watched == v->verticalHeader()->viewport() && e->button() == Qt::LeftButton) {
                // The press is taken here, so the header does not start a selection of its own.
                OnRowSelectorPress(RowOfSection(v->verticalHeader()->logicalIndexAt(e->position().toPoint().y())), e->modifiers());
                return true;
            }
            if (watched == v->viewport() && e->button() == Qt::LeftButton) {
                const QModelIndex at = v->indexAt(e->position().toPoint());
                const QModelIndex idx = ToSource(at);
                // Leaves just the loop over the panes; the press then goes on to the pane as
                // usual.
                if (!idx.isValid())
                    break;
                // The button of a button-style cell.
                const GridColumn& col = model_->Columns()[idx.column()];
                // The button works in the cell that is already current. A press on the button of
                // another cell counts as an ordinary press.
                if (col.Style == ColumnStyle::EditButton && Current() == idx &&
                    GridDelegate::ButtonRect(v->visualRect(at)).contains(e->position().toPoint())) {
                    emit BtnClick();
                    return true;
                }
                // Remembers a cell that was current before this press. A first click on a cell
                // finds another one current and stores nothing; a second click finds it current,
                // and its release opens the editor. A press with Shift, Ctrl or Alt stores nothing
                // either.
                pressedCurrent_ = e->modifiers() == Qt::NoModifier && idx == Current() ? idx : QModelIndex();
                // The add line stands at row Rows() and has no bookmark to select, so a press on
                // it leaves the selection alone.
                if (idx.row() < Rows()) {
                    if (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
                        // In the cells, Ctrl and Shift presses select rows as they do on the row
                        // selectors, but here the event also goes on to the pane.
                        OnRowSelectorPress(idx.row(), e->modifiers());
                    } else {
                        // A plain click starts a new selection from its row.
                        SelBookmarksClear();
                        // The row of a plain click becomes the anchor, which OnRowSelectorPress
                        // needs for a later press with Shift.
                        anchorRow_ = idx.row();
                    }
                }
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        QTableView* v = ViewOf(watched);
        // Restricted to the cell area: ViewOf is null for the headers, and the view itself is shut
        // out by the last test. A release on a heading or row selector raises no Click.
        if (e->button() == Qt::LeftButton && v && watched != v) {
            const QModelIndex at = v->indexAt(e->position().toPoint());
            const QModelIndex idx = ToSource(at);
            // Press and release must be on the same cell, still current and with no edit pending.
            // This is settled before Click is raised, and the remembered cell is cleared so that
            // one press opens one editor at most.
            const bool edit = idx.isValid() && idx == pressedCurrent_ && idx == Current() && !DataChanged();
            pressedCurrent_ = QModelIndex();
            emit Click();
            // Two indexes of the same cell are in use: idx belongs to the grid's model, which
            // knows whether the cell takes edits, and at to the rows in sight, which is what the
            // view's edit() needs.
            if (edit && (model_->flags(idx) & Qt::ItemIsEditable))
                v->edit(at);
        }
        break;
    }
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || watched == ActiveCellEditor())
            break;
        // As for a single press, a refused value keeps the double click from acting.
        if (!CommitEdit())
            return true;
        // The second press of a quick pair comes as a double click: it is a
        // press all the same (two quick right clicks step twice).
        const QPoint pos = w->mapTo(this, e->position().toPoint());
        emit MouseDown(ButtonCode(e->button()), ShiftState(e->modifiers()), pos.x() * TwipsPerPixelX(), pos.y() * TwipsPerPixelY());
        // DblClick is raised for the cell area alone; a double click on a header gives just the
        // MouseDown above.
        if (ViewOf(watched) && watched != ViewOf(watched))
            emit DblClick();
        break;
    }
    case QEvent::Wheel: {
        // The wheel over the rows scrolls them (the views hold only the
        // rows in sight).
        auto* e = static_cast<QWheelEvent*>(event);
        // A wheel turned mostly sideways is left to the pane, which scrolls its columns. With
        // equal amounts the rows win: (0, 120) and (120, 120) go to the row bar, (120, 0) to the
        // pane.
        if ((watched == frozenView_->viewport() || watched == view_->viewport()) &&
            std::abs(e->angleDelta().y()) >= std::abs(e->angleDelta().x())) {
            QApplication::sendEvent(rowBar_, event);
            return true;
        }
        break;
    }
    case QEvent::Resize:
    case QEvent::Move:
        // The viewport changes size or place also without a resize of the grid, for instance when
        // a heading or scroll bar appears, and the rows in sight must then be fitted to it.
        if (watched == view_->viewport() || watched == frozenView_->viewport())
            FitRows();
        break;
    case QEvent::Paint:
        // The filter runs ahead of the widget, so the model is told just before the pane paints
        // its cells.
        if (watched == view_->viewport() || watched == frozenView_->viewport())
            model_->RowsPainted();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
