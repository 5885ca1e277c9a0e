#include "platform/grid/data_grid.h"
#include "platform/text/vb_color.h"

#include "platform/grid/key_codes.h"

#include "platform/grid/data_control.h"
#include "platform/grid/grid_accessible.h"
#include "platform/grid/grid_delegate.h"
#include "platform/grid/grid_export.h"
#include "platform/grid/grid_model.h"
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

QColor ToQColor(qint32 color)
{
    if (color < 0)
        return QColor();
    return vb::ToQColor(color);
}



int ButtonCode(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// A table view that tells while it is handling a key itself: a key that
// opens the cell editor is handed on to the editor, and must not be
// reported to the handlers a second time.
class GridTableView : public QTableView {
public:
    explicit GridTableView(bool* busy, QWidget* parent) : QTableView(parent), busy_(busy) {}
    // Lays out the rows now when a change left that for later.
    void LayOutNow() { executeDelayedItemsLayout(); }
    // Cursor moves made by the grid (over the whole set: the view holds
    // only the rows in sight); the action is a CursorAction.
    using QTableView::CursorAction;
    using QTableView::MoveUp;
    using QTableView::MoveDown;
    using QTableView::MoveLeft;
    using QTableView::MoveRight;
    using QTableView::MoveHome;
    using QTableView::MoveEnd;
    using QTableView::MovePageUp;
    using QTableView::MovePageDown;
    using QTableView::MoveNext;
    using QTableView::MovePrevious;
    using Mover = std::function<QModelIndex(int action, Qt::KeyboardModifiers)>;
    void SetMover(Mover mover) { mover_ = std::move(mover); }
    // Whether the view may make a move of its own now (a first cell when it
    // takes the focus with none current).
    void SetOwnMoves(std::function<bool()> allowed) { ownMoves_ = std::move(allowed); }

protected:
    // With a mover, the view moves its cursor itself only to the next or
    // previous cell after an edit (Tab in the editor); the grid takes the
    // cursor keys, and other moves stay put unless own moves are allowed.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (!mover_)
            return QTableView::moveCursor(action, modifiers);
        if (closing_)
            return mover_(action, modifiers);
        return ownMoves_ && ownMoves_() ? QTableView::moveCursor(action, modifiers) : currentIndex();
    }
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        closing_ = true;
        QTableView::closeEditor(editor, hint);
        closing_ = false;
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        const bool was = *busy_;
        *busy_ = true;
        QTableView::keyPressEvent(e);
        *busy_ = was;
    }

private:
    bool* busy_;
    Mover mover_;
    std::function<bool()> ownMoves_;
    bool closing_ = false;
};

// A pane's look and behaviour: no selection of its own, edited by typing,
// F2 or a click on the current cell (a double click is left to the
// handlers), rows that never scroll by themselves (the grid scrolls them: a
// pane scrolls by pixels only to show a row cut at the top, as at the end of
// the set), and its events seen by the grid first.
void SetUpPane(QTableView* v, QAbstractItemDelegate* delegate, QObject* watcher)
{
    v->setItemDelegate(delegate);
    v->setSelectionMode(QAbstractItemView::NoSelection);
    v->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setAutoScroll(false);
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->setFrameShape(QFrame::NoFrame);
    v->setWordWrap(false);
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->setMinimumSectionSize(4);
    v->verticalHeader()->setFixedWidth(16);
    v->horizontalHeader()->setMinimumSectionSize(0);
    v->horizontalHeader()->setHighlightSections(false);
    for (QObject* o : {static_cast<QObject*>(v), static_cast<QObject*>(v->viewport()),
                       static_cast<QObject*>(v->horizontalHeader()->viewport()), static_cast<QObject*>(v->verticalHeader()->viewport())})
        o->installEventFilter(watcher);
}

} // namespace

// --- GridColumnRef ------------------------------------------------------------

GridColumn& GridColumnRef::Col() const { return grid_->ColumnData(index_); }

QString GridColumnRef::DataField() const { return Col().DataField; }

void GridColumnRef::SetDataField(const QString& field)
{
    Col().DataField = field;
    grid_->model_->ColumnChanged(index_);
}

QString GridColumnRef::Caption() const { return Col().Caption; }

void GridColumnRef::SetCaption(const QString& caption)
{
    Col().Caption = caption;
    grid_->model_->HeaderChanged(index_);
}

double GridColumnRef::CaptionWidth() const
{
    const QHeaderView* h = grid_->view_->horizontalHeader();
    const int margins = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    return vb::PixelsToTwips(QFontMetrics(h->font()).horizontalAdvance(Col().Caption) + margins, grid_->Dpi(true));
}

double GridColumnRef::Width() const
{
    const GridColumn& c = Col();
    const int px = c.Width >= 0 ? c.Width : grid_->view_->horizontalHeader()->defaultSectionSize();
    return vb::PixelsToTwips(px, grid_->Dpi(true));
}

void GridColumnRef::SetWidth(double twips)
{
    if (twips < 0)
        return;
    Col().Width = std::max(0, int(std::lround(vb::TwipsToPixels(twips, grid_->Dpi(true)))));
    grid_->ApplyLayout();
}

bool GridColumnRef::Visible() const { return Col().Visible; }

void GridColumnRef::SetVisible(bool on)
{
    Col().Visible = on;
    grid_->ApplyLayout();
}

int GridColumnRef::Position() const
{
    Col();
    return grid_->view_->horizontalHeader()->visualIndex(index_);
}

void GridColumnRef::SetPosition(int position)
{
    Col();
    QHeaderView* h = grid_->view_->horizontalHeader();
    position = std::clamp(position, 0, h->count() - 1);
    const int from = h->visualIndex(index_);
    if (from != position) {
        grid_->syncing_ = true;
        h->moveSection(from, position);
        grid_->syncing_ = false;
    }
    grid_->ApplyLayout();
}

int GridColumnRef::Alignment() const { return Col().Alignment; }

void GridColumnRef::SetAlignment(int alignment)
{
    Col().Alignment = alignment;
    grid_->model_->ColumnChanged(index_);
}

int GridColumnRef::DataType() const { return Col().DataType; }

void GridColumnRef::SetDataType(int type)
{
    Col().DataType = type;
    grid_->model_->ColumnChanged(index_);
}

int GridColumnRef::FieldLen() const { return Col().FieldLen; }
void GridColumnRef::SetFieldLen(int length) { Col().FieldLen = std::max(0, length); }

int GridColumnRef::Style() const { return Col().Style; }

void GridColumnRef::SetStyle(int style)
{
    Col().Style = style;
    grid_->model_->ColumnChanged(index_);
}

QString GridColumnRef::StyleSet() const { return Col().StyleSet; }

void GridColumnRef::SetStyleSet(const QString& name)
{
    Col().StyleSet = name;
    grid_->model_->ColumnChanged(index_);
}

bool GridColumnRef::Selected() const { return Col().Selected; }

void GridColumnRef::SetSelected(bool on)
{
    Col().Selected = on;
    grid_->model_->ColumnChanged(index_);
}

double GridColumnRef::Left() const
{
    Col();
    for (QTableView* v : {grid_->frozenView_, grid_->view_}) {
        if (v->isHidden() || v->isColumnHidden(index_))
            continue;
        const int x = v->columnViewportPosition(index_);
        const QPoint p = v->viewport()->mapTo(grid_, QPoint(x, 0));
        return vb::PixelsToTwips(p.x(), grid_->Dpi(true));
    }
    return -1;
}

QString GridColumnRef::Text() const
{
    Col();
    const QModelIndex cur = grid_->Current();
    if (QLineEdit* e = grid_->ActiveCellEditor(); e && cur.isValid() && cur.column() == index_)
        return e->text();
    if (!cur.isValid())
        return QString();
    return grid_->model_->Text(cur.row(), index_);
}

QVariant GridColumnRef::Value() const
{
    Col();
    const QModelIndex cur = grid_->Current();
    if (!cur.isValid())
        return {};
    return grid_->model_->Value(cur.row(), index_);
}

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
        d->SetEditorKeyHook([this](QKeyEvent* e) { return viewKeyActive_ ? false : EditorKey(e); });
        d->SetCurrentTest([this](const QModelIndex& i) { return Current() == ToSource(i); });
    }

    caption_ = new QLabel(this);
    caption_->setObjectName(objectName + QStringLiteral("Caption"));
    caption_->setAlignment(Qt::AlignCenter);
    caption_->hide();

    frozenView_ = new GridTableView(&viewKeyActive_, this);
    frozenView_->setObjectName(objectName + QStringLiteral("Frozen"));
    view_ = new GridTableView(&viewKeyActive_, this);
    view_->setObjectName(objectName + QStringLiteral("View"));

    // Both views show the rows in sight and no others (FitRows), from the
    // place of a scroll bar of the grid's own: a view keeps an item for
    // every row of its model, which a million rows make megabytes.
    view_->setModel(shownRows_);
    frozenView_->setModel(shownRows_);
    for (QTableView* v : {frozenView_, view_}) {
        SetUpPane(v, v == view_ ? delegate_ : frozenDelegate_, this);
        static_cast<GridTableView*>(v)->SetMover(
            [this, v](int action, Qt::KeyboardModifiers modifiers) { return MoveInPane(v, action, modifiers); });
    }
    // The main view takes a first cell when it gets the focus with none
    // current, as a table view does.
    static_cast<GridTableView*>(view_)->SetOwnMoves([this] { return !Current().isValid(); });
    view_->horizontalHeader()->setSectionsMovable(true);
    frozenView_->verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
    frozenView_->hide();
    frozenView_->setFocusPolicy(Qt::ClickFocus);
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

    connect(rowBar_, &QScrollBar::valueChanged, this, &DataGrid::FitRows);
    for (QTableView* v : {frozenView_, view_}) {
        connect(v->verticalScrollBar(), &QScrollBar::valueChanged, this, &DataGrid::OnPaneScrolled);
        connect(v->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current, const QModelIndex&) { OnPaneCurrentChanged(current); });
    }
    connect(cursor_, &QItemSelectionModel::currentChanged, this, &DataGrid::OnCurrentChanged);
    connect(shownRows_, &ShownRowsModel::WindowChanged, this, &DataGrid::SyncPaneCurrents);
    // Rows that come or go change the scroll bar's range; after a reset the
    // rows are fitted once it is told to every listener.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { resetting_ = true; });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        resetting_ = false;
        QueueFit();
        TellAccessibleRows(*this);
    });
    for (auto rowsCame : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model_, rowsCame, this, [this] {
            FitRows();
            TellAccessibleRows(*this);
        });

    auto resized = [this](int logical, int, int newSize) {
        if (syncing_ || logical < 0 || logical >= int(model_->Columns().size()))
            return;
        model_->Columns()[logical].Width = newSize;
        ApplyLayout();
    };
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, resized);
    connect(frozenView_->horizontalHeader(), &QHeaderView::sectionResized, this, resized);
    connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int, int) {
        if (!syncing_)
            ApplyLayout();
    });
    auto headClick = [this](int logical) {
        if (logical < 0 || logical >= Cols())
            return;
        const bool add = QApplication::keyboardModifiers() & Qt::ControlModifier;
        for (int i = 0; i < Cols(); ++i) {
            const bool want = i == logical ? true : (add ? model_->Columns()[i].Selected : false);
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

    model_->SetRowSelectedTest([this](Bookmark b) { return selectedSet_.contains(b); });
    model_->SetStyleSetFonts(&styleSets_);
    // A cell is written by the model through its store; the grid tells what
    // became of it.
    model_->SetUpdateCheck([this] { return !control_ || control_->ValidateUpdate(); });
    connect(model_, &GridModel::CellStored, this, &DataGrid::CellStored);
    connect(model_, &GridModel::CellRefused, this,
            [this](int number, const QString& description, int column, const QVariant& typed) {
                refusal_ = {column, typed.toString()};
                RaiseError(number, description);
                refusal_ = {};
            });
    connect(qApp, &QApplication::focusChanged, this, &DataGrid::OnFocusChanged);

    ApplyPalette();
    ApplyLayout();
}

DataGrid::~DataGrid()
{
    disconnect(qApp, nullptr, this, nullptr);
}

double DataGrid::Dpi(bool horizontal) const
{
    const int dpi = horizontal ? logicalDpiX() : logicalDpiY();
    return dpi > 0 ? dpi : vb::DesignDpi;
}

double DataGrid::TwipsPerPixelX() const { return vb::TwipsPerPixel(Dpi(true)); }
double DataGrid::TwipsPerPixelY() const { return vb::TwipsPerPixel(Dpi(false)); }

// --- Binding ------------------------------------------------------------------

void DataGrid::SetDataSource(DataControl* control)
{
    if (control_)
        disconnect(control_, nullptr, this, nullptr);
    control_ = control;
    if (control_) {
        connect(control_, &DataControl::RecordsetChanged, this, &DataGrid::ReBind);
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

void DataGrid::ReBind()
{
    CancelEdit();
    selection_.clear();
    selectedSet_.clear();
    anchorRow_ = -1;
    lastBookmark_ = NoBookmark;
    lastColumn_ = -1;
    RecordsetPtr rs;
    if (mode_ == DataMode::Bound && control_)
        rs = control_->Recordset();
    model_->SetAddRow(false);
    try {
        model_->SetRecordset(rs);
    } catch (const VbError&) {
        // Records that can no longer be read (the file was closed): none shown.
        rs.reset();
        model_->SetRecordset(nullptr);
    }
    model_->SetAddRow(allowAddNew_ && model_->Updatable());
    model_->SetEditable(allowUpdate_);
    ApplyLayout();
    if (model_->RecordCount() > 0)
        SetCurrentRow(0, 0);
    if (mode_ == DataMode::Bound && control_ && rs)
        emit InitColumnProps();
}

void DataGrid::Refresh()
{
    CancelEdit();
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

void DataGrid::SetAccessibleName(const QString& name)
{
    setAccessibleName(name);
    view_->setAccessibleName(name);
    frozenView_->setAccessibleName(name + QStringLiteral(", frozen columns"));
    for (QTableView* v : {frozenView_, view_}) {
        const QString pane = v->accessibleName();
        v->verticalHeader()->setAccessibleName(pane + QStringLiteral(", row selectors"));
        v->horizontalHeader()->setAccessibleName(pane + QStringLiteral(", column headings"));
        v->horizontalScrollBar()->setAccessibleName(pane + QStringLiteral(", columns"));
        v->verticalScrollBar()->setAccessibleName(pane + QStringLiteral(", rows"));
        if (QWidget* corner = v->findChild<QAbstractButton*>())
            corner->setAccessibleName(pane + QStringLiteral(", select all"));
    }
    rowBar_->setAccessibleName(name + QStringLiteral(", rows"));
}

void DataGrid::SetCaption(const QString& caption)
{
    caption_->setText(caption);
    caption_->setVisible(!caption.isEmpty());
}

double DataGrid::RowHeight() const
{
    return vb::PixelsToTwips(view_->verticalHeader()->defaultSectionSize(), Dpi(false));
}

void DataGrid::SetRowHeight(double twips)
{
    if (twips < 0)
        return;
    const int px = std::max(4, int(std::lround(vb::TwipsToPixels(twips, Dpi(false)))));
    for (QTableView* v : {frozenView_, view_})
        v->verticalHeader()->setDefaultSectionSize(px);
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
    model_->SetRowColors(ToQColor(rowColors_[0]), ToQColor(rowColors_[1]), ToQColor(rowColors_[2]), ToQColor(rowColors_[3]));
}

void DataGrid::ApplyPalette()
{
    const QColor text = ToQColor(foreColor_);
    for (QWidget* w : {static_cast<QWidget*>(frozenView_), static_cast<QWidget*>(view_), static_cast<QWidget*>(caption_)}) {
        QPalette p = w->palette();
        const QPalette base = QApplication::palette(w);
        p.setColor(QPalette::Text, text.isValid() ? text : base.color(QPalette::Text));
        p.setColor(QPalette::WindowText, text.isValid() ? text : base.color(QPalette::WindowText));
        w->setPalette(p);
    }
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
    allowAddNew_ = on;
    model_->SetAddRow(on && model_->Updatable());
}

bool DataGrid::RecordsReadOnly() const
{
    return mode_ == DataMode::Bound && model_->Recordset() && !model_->Updatable();
}

void DataGrid::SetAllowUpdate(bool on)
{
    allowUpdate_ = on;
    if (!on)
        CancelEdit();
    model_->SetEditable(on);
}

// --- Columns ------------------------------------------------------------------

int DataGrid::Cols() const { return int(model_->Columns().size()); }

void DataGrid::CheckColumn(int index) const
{
    if (index < 0 || index >= Cols())
        throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
}

GridColumn& DataGrid::ColumnData(int index)
{
    CheckColumn(index);
    return model_->Columns()[index];
}

GridColumnRef DataGrid::Column(int index)
{
    CheckColumn(index);
    return GridColumnRef(this, index);
}

int DataGrid::ColumnAtPosition(int position) const
{
    if (position < 0 || position >= Cols())
        return -1;
    return view_->horizontalHeader()->logicalIndex(position);
}

int DataGrid::ColumnIndexOf(const QString& dataField) const
{
    for (int i = 0; i < Cols(); ++i)
        if (model_->Columns()[i].DataField.compare(dataField, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool DataGrid::FrozenViewShown() const { return !frozenView_->isHidden(); }

QHeaderView* DataGrid::RowSelectors() const
{
    return (FrozenViewShown() ? frozenView_ : view_)->verticalHeader();
}

int DataGrid::RowOfSection(int section) const
{
    return section < 0 ? -1 : shownRows_->First() + section;
}

QModelIndex DataGrid::ToSource(const QModelIndex& index) const
{
    return index.model() == shownRows_ ? shownRows_->MapToSource(index) : index;
}

QModelIndex DataGrid::Current() const { return cursor_->currentIndex(); }

int DataGrid::RowPixels() const { return std::max(1, view_->verticalHeader()->defaultSectionSize()); }

int DataGrid::RowTop(int row) const
{
    return (row - shownRows_->First()) * RowPixels() - shift_;
}

// The row at a height of the views' viewports (-1: none there).
int DataGrid::RowAtY(int y) const
{
    const qint64 h = RowPixels();
    const qint64 at = qint64(shownRows_->First()) * h + shift_ + y;
    if (at < 0 || at >= qint64(model_->rowCount()) * h)
        return -1;
    return int(at / h);
}

// While columns are frozen the frozen view shows them and the row
// selectors; otherwise it is hidden, and the main view shows the row
// selectors.
void DataGrid::ShowFrozenView(bool on)
{
    if (on == FrozenViewShown())
        return;
    if (!on) {
        // An edit open in the pane is stored; the focus stays in the grid
        // (hiding the focused pane would pass it on as a Tab key does,
        // moving the current cell).
        if (DataChanged() && frozenView_->isAncestorOf(ActiveCellEditor()))
            CommitEdit();
        if (frozenView_->hasFocus() || frozenView_->isAncestorOf(QApplication::focusWidget()))
            view_->setFocus(Qt::OtherFocusReason);
    }
    view_->verticalHeader()->setVisible(!on);
    frozenView_->setVisible(on);
    FitRows();
}

// Rows scroll one at a time: the bar's last place shows the last row
// whole, at the bottom of the views.
void DataGrid::SetRowRange()
{
    const int full = std::max(1, view_->viewport()->height() / RowPixels());
    rowBar_->setRange(0, std::max(0, model_->rowCount() - full));
    rowBar_->setPageStep(full);
    rowBar_->setSingleStep(1);
}

// The rows the views show: from the first row in sight (a row cut at the
// top included), as many as the viewport can show and one more (a key
// moving down finds the next row there). The scroll bar's value is the
// first row shown, except at the end of the set: there the last row stands
// at the bottom of the views and the first row shown may be cut.
void DataGrid::FitRows()
{
    // Never inside a reset of the model (a view's reset resizes its
    // viewport): the rows are fitted once the reset is told.
    if (resetting_ || shownRows_->Moving()) {
        QueueFit();
        return;
    }
    if (fitting_)
        return;
    fitting_ = true;
    const qint64 h = RowPixels();
    const qint64 height = view_->viewport()->height();
    int first = 0, shift = 0, size = 0;
    const auto place = [&] {
        SetRowRange();
        qint64 offset = rowBar_->value() * h;
        if (rowBar_->maximum() > 0 && rowBar_->value() == rowBar_->maximum())
            offset = std::max<qint64>(0, model_->rowCount() * h - height);
        first = int(offset / h);
        shift = int(offset - first * h);
        size = int((height + shift + h - 1) / h) + 1;
    };
    place();
    // An edit open in a view is stored before its row leaves it (the views
    // hold no other rows to keep it on); a row it adds counts then. A value
    // refused keeps its row in sight.
    const QModelIndex current = Current();
    if (ActiveCellEditor() && current.isValid() && (current.row() < first || current.row() >= first + size)) {
        if (!CommitEdit()) {
            const QSignalBlocker block(rowBar_);
            rowBar_->setValue(BarValueShowing(current.row()));
        }
        place();
    }
    shownRows_->SetWindow(first, size);
    syncingPanes_ = true;
    shift_ = shift;
    for (QTableView* v : {frozenView_, view_}) {
        // The range as the view will set it, from the viewport's size now
        // (a resize being delivered has not reached the view yet).
        static_cast<GridTableView*>(v)->LayOutNow();
        QScrollBar* own = v->verticalScrollBar();
        own->setRange(0, std::max(0, v->verticalHeader()->length() - v->viewport()->height()));
        own->setValue(shift);
    }
    syncingPanes_ = false;
    PlaceRowBar();
    fitting_ = false;
}

// The scroll bar spans the main view's rows, below its column heads.
void DataGrid::PlaceRowBar()
{
    const QWidget* rowsArea = view_->viewport();
    const int top = rowBarBox_->mapFrom(this, rowsArea->mapTo(this, QPoint(0, 0))).y();
    rowBar_->setGeometry(0, top, rowBarBox_->width(), rowsArea->height());
}

// A view scrolled by pixels by itself (to show a cell it was asked for):
// the rows scroll by as many rows as it went, at least one. A viewport
// grown taller only takes what the view can show.
void DataGrid::OnPaneScrolled(int value)
{
    if (syncingPanes_ || fitting_ || value == shift_)
        return;
    const QScrollBar* own = qobject_cast<QScrollBar*>(sender());
    if (own && value == own->maximum() && value < shift_) {
        FitRows();
        return;
    }
    const int h = RowPixels();
    const int moved = value - shift_;
    const int rows = moved > 0 ? (moved + h - 1) / h : -((-moved + h - 1) / h);
    rowBar_->setValue(std::clamp(rowBar_->value() + rows, rowBar_->minimum(), rowBar_->maximum()));
    FitRows();
}

// Each view's current cell is the grid's (none while that row is not
// shown).
void DataGrid::SyncPaneCurrents()
{
    const QModelIndex want = shownRows_->MapFromSource(Current());
    syncingPanes_ = true;
    for (QTableView* v : {frozenView_, view_})
        if (v->currentIndex() != want)
            v->selectionModel()->setCurrentIndex(want, QItemSelectionModel::NoUpdate);
    syncingPanes_ = false;
}

// A cell made current in a view (a click, a key) is the grid's current cell.
void DataGrid::OnPaneCurrentChanged(const QModelIndex& current)
{
    if (syncingPanes_ || shownRows_->Moving() || !current.isValid())
        return;
    const QModelIndex s = shownRows_->MapToSource(current);
    if (s.isValid() && s != Current())
        cursor_->setCurrentIndex(s, QItemSelectionModel::NoUpdate);
}

void DataGrid::QueueFit()
{
    if (fitQueued_)
        return;
    fitQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            fitQueued_ = false;
            FitRows();
        },
        Qt::QueuedConnection);
}

// Rows scroll one at a time: the scroll bar's value is the first row shown.
int DataGrid::BarValueShowing(int row) const
{
    const int full = rowBar_->pageStep();  // the rows in sight whole
    int first = rowBar_->value();
    if (row < first)
        first = row;
    else if (row >= first + full)
        first = row - full + 1;
    return std::clamp(first, rowBar_->minimum(), rowBar_->maximum());
}

void DataGrid::ScrollRowIntoView(int row)
{
    SetRowRange();
    rowBar_->setValue(BarValueShowing(row));
    FitRows();
}

// A cell's row in sight, and its column when the main view shows it (a
// frozen column is always in sight).
void DataGrid::ScrollCellIntoView(const QModelIndex& cell)
{
    if (!cell.isValid())
        return;
    ScrollRowIntoView(cell.row());
    const QModelIndex at = shownRows_->MapFromSource(cell);
    if (at.isValid() && !view_->isColumnHidden(cell.column()))
        view_->scrollTo(at);
}

QRect DataGrid::ShowCell(int row, int column)
{
    if (row < 0 || row >= model_->rowCount() || column < 0 || column >= Cols())
        return {};
    const QModelIndex idx = model_->index(row, column);
    ScrollCellIntoView(idx);
    QTableView* pane = FrozenViewShown() && !frozenView_->isColumnHidden(column) ? frozenView_ : view_;
    const QModelIndex at = shownRows_->MapFromSource(idx);
    const QRect r = at.isValid() ? pane->visualRect(at) : QRect();
    return r.isEmpty() ? QRect() : r.translated(pane->viewport()->mapTo(this, QPoint(0, 0)));
}

// Both views show the same columns in the same display order: the frozen
// view the first SplitterPos positions (and the row selectors), the main
// view the rest.
void DataGrid::ApplyLayout()
{
    ShowFrozenView(frozen_ > 0);
    syncing_ = true;
    QHeaderView* mh = view_->horizontalHeader();
    QHeaderView* fh = frozenView_->horizontalHeader();
    const int n = Cols();
    for (int pos = 0; pos < n && FrozenViewShown(); ++pos) {
        const int logical = mh->logicalIndex(pos);
        const int at = fh->visualIndex(logical);
        if (at != pos)
            fh->moveSection(at, pos);
    }
    int frozenWidth = 0;
    for (int c = 0; c < n; ++c) {
        const GridColumn& col = model_->Columns()[c];
        const int width = col.Width >= 0 ? col.Width : mh->defaultSectionSize();
        const bool inFrozen = mh->visualIndex(c) < frozen_;
        for (QHeaderView* h : {mh, fh})
            if (h->sectionSize(c) != width && width > 0 && (h == mh || FrozenViewShown()))
                h->resizeSection(c, width);
        view_->setColumnHidden(c, !col.Visible || inFrozen);
        if (FrozenViewShown())
            frozenView_->setColumnHidden(c, !col.Visible || !inFrozen);
        if (col.Visible && inFrozen)
            frozenWidth += width;
    }
    syncing_ = false;
    frozenView_->setFixedWidth(frozenView_->verticalHeader()->width() + frozenWidth + 1);
    frozenView_->horizontalHeader()->setVisible(true);
    // The panes take their widths now: a scroll that follows at once
    // scrolls over the columns as they are shown.
    layout()->activate();
}

// --- Rows ---------------------------------------------------------------------

int DataGrid::Rows() const { return model_->RecordCount(); }

int DataGrid::Row() const
{
    const QModelIndex cur = Current();
    if (!cur.isValid() || cur.row() >= model_->RecordCount())
        return -1;
    return cur.row();
}

bool DataGrid::OnAddRow() const
{
    const QModelIndex cur = Current();
    return cur.isValid() && model_->IsAddRow(cur.row());
}

int DataGrid::Col() const
{
    const QModelIndex cur = Current();
    return cur.isValid() ? cur.column() : -1;
}

void DataGrid::SetCol(int column)
{
    if (column < 0) {
        // No current column: keep the row.
        return;
    }
    CheckColumn(column);
    const QModelIndex cur = Current();
    SetCurrentRow(cur.isValid() ? cur.row() : (Rows() > 0 ? 0 : -1), column);
}

void DataGrid::SetCurrentRow(int row, int column)
{
    if (row < 0 || row >= model_->rowCount() || Cols() == 0)
        return;
    if (column < 0) {
        const QModelIndex cur = Current();
        column = cur.isValid() ? cur.column() : -1;
    }
    if (column < 0 || column >= Cols()) {
        column = 0;
        for (int pos = 0; pos < Cols(); ++pos) {
            const int c = ColumnAtPosition(pos);
            if (model_->Columns()[c].Visible) {
                column = c;
                break;
            }
        }
    }
    const QModelIndex idx = model_->index(row, column);
    // The cell being edited is left only once its value is stored.
    if (idx != Current() && !CommitEdit())
        return;
    cursor_->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    ScrollCellIntoView(idx);
}

Bookmark DataGrid::CurrentBookmark() const
{
    const int row = Row();
    return row < 0 ? NoBookmark : model_->BookmarkAt(row);
}

void DataGrid::SetCurrentBookmark(Bookmark bookmark)
{
    const int row = model_->RowOf(bookmark);
    if (row < 0 || row >= model_->RecordCount())
        throw VbError(vberr::InvalidBookmark, QStringLiteral("Not a valid bookmark."));
    SetCurrentRow(row);
}

Bookmark DataGrid::RowBookmark(int position) const { return model_->BookmarkAt(position); }

Bookmark DataGrid::RelativeBookmark(int rows) const
{
    const int row = Row();
    if (row < 0)
        return NoBookmark;
    return model_->BookmarkAt(row + rows);
}

void DataGrid::MoveFirst()
{
    if (Rows() > 0)
        SetCurrentRow(0);
}

void DataGrid::MoveLast()
{
    if (Rows() > 0)
        SetCurrentRow(Rows() - 1);
}

void DataGrid::MoveNext() { MoveRecords(1); }
void DataGrid::MovePrevious() { MoveRecords(-1); }

void DataGrid::MoveRecords(int rows)
{
    if (Rows() == 0)
        return;
    const QModelIndex cur = Current();
    const int from = cur.isValid() ? std::min(cur.row(), Rows()) : (rows > 0 ? -1 : Rows());
    SetCurrentRow(std::clamp(from + rows, 0, Rows() - 1));
}

Bookmark DataGrid::FirstRow() const
{
    const int row = RowAtY(0);
    return row < 0 ? NoBookmark : model_->BookmarkAt(row);
}

void DataGrid::SetFirstRow(Bookmark bookmark)
{
    const int row = model_->RowOf(bookmark);
    if (row < 0)
        return;
    // Rows scroll one item at a time: the bar's value is the first row shown.
    SetRowRange();
    rowBar_->setValue(std::clamp(row, rowBar_->minimum(), rowBar_->maximum()));
}

int DataGrid::VisibleRows() const
{
    const int h = view_->verticalHeader()->defaultSectionSize();
    return h > 0 ? view_->viewport()->height() / h : 0;
}

int DataGrid::LeftCol() const
{
    if (view_->viewport()->width() <= 0)
        return -1;
    return view_->columnAt(0);
}

void DataGrid::Scroll(int columns, int rows)
{
    if (rows != 0) {
        SetRowRange();
        rowBar_->setValue(std::clamp(rowBar_->value() + rows, rowBar_->minimum(), rowBar_->maximum()));
    }
    if (columns == 0)
        return;
    QHeaderView* h = view_->horizontalHeader();
    // The shown scrollable columns, in display order.
    QList<int> shown;
    for (int pos = 0; pos < h->count(); ++pos) {
        const int c = h->logicalIndex(pos);
        if (!h->isSectionHidden(c))
            shown.append(c);
    }
    if (shown.isEmpty())
        return;
    const int left = view_->columnAt(0);
    int at = std::max(0, int(shown.indexOf(left)));
    at = std::clamp(at + columns, 0, int(shown.size()) - 1);
    QScrollBar* hb = view_->horizontalScrollBar();
    hb->setValue(std::clamp(h->sectionPosition(shown[at]), hb->minimum(), hb->maximum()));
}

// --- Selected rows --------------------------------------------------------------

Bookmark DataGrid::SelBookmark(int i) const
{
    if (i < 0 || i >= selection_.size())
        throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
    return selection_[i];
}

void DataGrid::SelBookmarkAdd(Bookmark bookmark)
{
    if (bookmark == NoBookmark || selectedSet_.contains(bookmark))
        return;
    selection_.append(bookmark);
    selectedSet_.insert(bookmark);
    SelectionChanged();
}

void DataGrid::SelBookmarkRemove(int i)
{
    if (i < 0 || i >= selection_.size())
        throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
    selectedSet_.remove(selection_.takeAt(i));
    SelectionChanged();
}

void DataGrid::SelBookmarksClear()
{
    if (selection_.isEmpty())
        return;
    selection_.clear();
    selectedSet_.clear();
    SelectionChanged();
}

void DataGrid::SelectAllRows()
{
    const RecordsetPtr& rs = model_->Recordset();
    if (!rs)
        return;
    const int n = rs->RecordCount();
    selection_.reserve(n);
    selectedSet_.reserve(n);
    for (int i = 0; i < n; ++i) {
        const Bookmark b = rs->BookmarkAt(i);
        if (b != NoBookmark && !selectedSet_.contains(b)) {
            selection_.append(b);
            selectedSet_.insert(b);
        }
    }
    SelectionChanged();
}

void DataGrid::SelectionChanged()
{
    frozenView_->viewport()->update();
    view_->viewport()->update();
    TellAccessibleSelection(*this);
}

void DataGrid::OnRowSelectorPress(int row, Qt::KeyboardModifiers mods)
{
    if (row < 0 || row >= Rows())
        return;
    // Shift: from the row that started the selection, else (no row
    // selected) from the current row, to this one.
    const int anchor = !selection_.isEmpty() && anchorRow_ >= 0 && anchorRow_ < Rows() ? anchorRow_ : Row();
    if (mods & Qt::ShiftModifier && anchor >= 0) {
        const int step = row >= anchor ? 1 : -1;
        for (int r = anchor; r != row + step; r += step)
            SelBookmarkAdd(model_->BookmarkAt(r));
    } else if (mods & Qt::ControlModifier) {
        const Bookmark b = model_->BookmarkAt(row);
        const int at = selection_.indexOf(b);
        if (at >= 0)
            SelBookmarkRemove(at);
        else
            SelBookmarkAdd(b);
        anchorRow_ = row;
    } else {
        SelBookmarksClear();
        SelBookmarkAdd(model_->BookmarkAt(row));
        anchorRow_ = row;
    }
    SetCurrentRow(row);
}

// --- Current row and cell edits -------------------------------------------------

void DataGrid::OnCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The data control's record follows the grid's current row.
    const RecordsetPtr& rs = model_->Recordset();
    const Bookmark now = current.isValid() ? model_->BookmarkAt(current.row()) : NoBookmark;
    if (rs && now != NoBookmark) {
        try {
            // By position: the grid's row is the set's position, and finding
            // a bookmark's position would map every row read so far.
            if (rs->EditMode() == EditMode::None)
                rs->SetAbsolutePosition(current.row());
        } catch (const VbError&) {
            TraceCaught("moving the grid's set to the current row");
        }
    }
    // The current cell is scrolled into view, and the views' current cells
    // follow.
    if (!shownRows_->Moving())
        ScrollCellIntoView(current);
    SyncPaneCurrents();
    frozenView_->viewport()->update();
    view_->viewport()->update();
    const Bookmark lastRow = lastBookmark_;
    const int lastCol = lastColumn_;
    lastBookmark_ = now;
    lastColumn_ = current.isValid() ? current.column() : -1;
    if (lastRow != now || lastCol != lastColumn_) {
        TellAccessibleCurrentCell(*this);
        emit RowColChange(lastRow, lastCol);
    }
}

void DataGrid::RaiseError(int number, const QString& description)
{
    lastError_ = number;
    emit Error(number, description);
}

void DataGrid::CellStored(int column, Bookmark stored, bool newRow)
{
    lastError_ = 0;
    if (newRow) {
        // The new row becomes current, unless a key or a click has moved on
        // from the add line meanwhile (Tab to the next cell).
        const int newPlace = model_->RowOf(stored);
        if (newPlace >= 0)
            QMetaObject::invokeMethod(
                this,
                [this, newPlace, column] {
                    if (OnAddRow())
                        SetCurrentRow(newPlace, column);
                },
                Qt::QueuedConnection);
    }
    emit AfterColUpdate(column);
}

GridDelegate* DataGrid::EditingDelegate() const
{
    for (GridDelegate* d : {delegate_, frozenDelegate_})
        if (d->ActiveEditor())
            return d;
    return nullptr;
}

void DataGrid::SetCellStore(CellStore* store)
{
    if (!store)
        CancelEdit();
    model_->SetCellStore(store);
}

void DataGrid::SetBeforeColUpdate(BeforeCellUpdate handler) { model_->SetBeforeUpdate(std::move(handler)); }

bool DataGrid::DataChanged() const
{
    const GridDelegate* d = EditingDelegate();
    return d && d->Changed();
}

QLineEdit* DataGrid::ActiveCellEditor() const
{
    const GridDelegate* d = EditingDelegate();
    return d ? d->ActiveEditor() : nullptr;
}

bool DataGrid::CommitEdit()
{
    GridDelegate* d = EditingDelegate();
    // A store already under way (its refusal being told) ends the edit itself.
    if (!d || d->Storing())
        return true;
    if (!d->Changed()) {
        d->CloseEditor();  // nothing typed: nothing to store
        return true;
    }
    lastError_ = 0;
    d->StoreEditor();
    if (lastError_ != 0) {
        // Refused (and told): the typed text stays in its editor, which keeps
        // the keyboard focus, until it is put right or dropped.
        if (QLineEdit* editor = d->ActiveEditor())
            editor->setFocus(Qt::OtherFocusReason);
        return false;
    }
    d->CloseEditor();
    return true;
}

void DataGrid::CancelEdit()
{
    for (GridDelegate* d : {delegate_, frozenDelegate_})
        d->DropEditor();
}

int DataGrid::DeleteSelectedRows()
{
    // The store deletes the rows, as it writes the cells: a grid without
    // one takes no deletes.
    const RecordsetPtr rs = model_->Recordset();
    CellStore* store = model_->Store();
    if (!rs || !store || !AllowDelete())
        return 0;
    CancelEdit();
    QList<Bookmark> rows = selection_;
    if (rows.isEmpty()) {
        const Bookmark b = CurrentBookmark();
        if (b == NoBookmark)
            return 0;
        rows.append(b);
    }
    bool cancel = false;
    bool prompt = true;
    emit BeforeDelete(&cancel, &prompt);
    if (cancel)
        return 0;
    if (prompt && confirmDelete_ && !confirmDelete_(int(rows.size())))
        return 0;
    const int keepRow = std::max(0, Row());
    QList<int> places;  // where the rows stand before the delete
    places.reserve(rows.size());
    for (Bookmark b : rows)
        places.append(model_->RowOf(b));
    lastError_ = 0;
    // All the rows or none (an error is told once the file is as it was).
    const RowsDeleted done = store->Delete({rs, control_ ? control_->Database() : nullptr, rows});
    selection_.clear();
    selectedSet_.clear();
    int deleted = 0;
    if (done.Failed()) {
        // The set read again as the file has it: every row is there still.
        try {
            rs->Requery();
        } catch (const VbError&) {
            TraceCaught("reading the grid's rows again after a refused delete");
        }
        model_->Reload();
        SelectionChanged();
        RaiseError(done.ErrorNumber, done.Description);
    } else {
        deleted = int(rows.size());
        model_->RowsDeleted(places);
    }
    if (Rows() > 0) {
        SetCurrentRow(std::min(keepRow, Rows() - 1));
        try {
            rs->SetAbsolutePosition(Row());  // the data control's record is the current row's
        } catch (const VbError&) {
            TraceCaught("moving the grid's set to the current row");
        }
    }
    bool dispErr = false;
    emit AfterDelete(&dispErr);
    return deleted;
}

// --- Points -------------------------------------------------------------------

DataGrid::Hit DataGrid::HitTestPixels(const QPoint& pos) const
{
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
            hit.column = v->horizontalHeader()->logicalIndexAt(p.x());
            return hit;
        }
        if (w == v->verticalHeader()->viewport() || w == v->verticalHeader()) {
            const QPoint p = v->verticalHeader()->viewport()->mapFrom(this, pos);
            hit.row = RowOfSection(v->verticalHeader()->logicalIndexAt(p.y()));
            hit.part = hit.row >= 0 ? HitRowSelector : HitBelowRows;
            return hit;
        }
        if (w == v->viewport()) {
            const QPoint p = v->viewport()->mapFrom(this, pos);
            const QModelIndex idx = ToSource(v->indexAt(p));
            if (!idx.isValid()) {
                hit.part = HitBelowRows;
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

DataGrid::Hit DataGrid::HitTest(double xTwips, double yTwips) const
{
    return HitTestPixels(QPoint(int(std::lround(xTwips / TwipsPerPixelX())), int(std::lround(yTwips / TwipsPerPixelY()))));
}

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
            const int pos = rs->PositionOf(b);
            if (pos < 0)
                continue;
            if (!fn(b, rs->RowAt(pos)))
                return;
        }
        return;
    }
    constexpr int Chunk = 512;
    const int n = rs->RecordCount();
    for (int first = 0; first < n; first += Chunk) {
        const QList<QVariantList> rows = rs->FetchRows(first, std::min(Chunk, n - first));
        for (int i = 0; i < rows.size(); ++i)
            if (!fn(rs->BookmarkAt(first + i), rows[i]))
                return;
    }
}

void DataGrid::ExportRows(int type, int flags, const QString& outputFile, const QString& templateFile) const
{
    using namespace GridExport;
    if (type != TypeText && type != TypeHtml)
        throw VbError(vberr::InvalidCall, QStringLiteral("Invalid procedure call or argument"));
    if (QFile::exists(outputFile) && !(flags & Overwrite))
        throw VbError(vberr::FileExists, QStringLiteral("File already exists"));

    // Columns in display order.
    QList<int> columns;
    QStringList headers;
    QList<bool> right;
    QHeaderView* h = view_->horizontalHeader();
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
    ForEachRecord(!(flags & AllRows), [&](Bookmark, const QVariantList& values) {
        QStringList cells;
        cells.reserve(columns.size());
        for (int c : columns) {
            const GridColumn& col = model_->Columns()[c];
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

    QSaveFile file(outputFile);
    if (!file.open(QIODevice::WriteOnly))
        throw VbError(vberr::PathAccess, QStringLiteral("Path/File access error: ") + outputFile);
    file.write(out.toUtf8());
    if (!file.commit())
        throw VbError(vberr::DiskFull, QStringLiteral("Disk full or file not written: ") + outputFile);
}

void DataGrid::SetGridFocus() { view_->setFocus(Qt::OtherFocusReason); }

// --- Events ---------------------------------------------------------------------

bool DataGrid::IsGridView(QObject* o) const { return ViewOf(o) != nullptr; }

QTableView* DataGrid::ViewOf(QObject* o) const
{
    for (QTableView* v : {frozenView_, view_})
        if (o == v || o == v->viewport())
            return v;
    return nullptr;
}

void DataGrid::OnFocusChanged(QWidget* old, QWidget* now)
{
    const bool wasIn = old && (old == this || isAncestorOf(old));
    const bool isIn = now && (now == this || isAncestorOf(now));
    if (!wasIn && isIn && !hasFocus_) {
        hasFocus_ = true;
        emit GotFocus();
    } else if (wasIn && !isIn && hasFocus_) {
        hasFocus_ = false;
        emit LostFocus();
    }
}

bool DataGrid::HandleKey(QKeyEvent* e)
{
    int key = VirtualKey(e);
    if (key != 0) {
        emit KeyDown(&key, ShiftState(e->modifiers()));
        if (key == 0)
            return true;
    }
    int ascii = 0;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        ascii = 13;
    else if (e->key() == Qt::Key_Escape)
        ascii = 27;
    else if (e->key() == Qt::Key_Backspace)
        ascii = 8;
    else if (e->text().size() == 1 && e->text()[0].unicode() >= 32)
        ascii = e->text()[0].unicode();
    if (ascii != 0) {
        emit KeyPress(&ascii);
        if (ascii == 0)
            return true;
    }
    // The grid's own keys. Tab and Shift+Tab go to the next and previous
    // column, in both panes; Left and Right cross between the frozen columns
    // and the others.
    if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return TabMove(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
    if ((e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) && e->modifiers() == Qt::NoModifier && !DataChanged() &&
        Col() >= 0) {
        const QList<int> shown = ShownColumns();
        const int at = shown.indexOf(Col());
        const int to = at + (e->key() == Qt::Key_Right ? 1 : -1);
        if (at >= 0 && to >= 0 && to < shown.size()) {
            const bool fromFrozen = view_->isColumnHidden(Col());
            const bool toFrozen = view_->isColumnHidden(shown[to]);
            if (fromFrozen != toFrozen) {
                SetCol(shown[to]);
                (toFrozen ? frozenView_ : view_)->setFocus(Qt::OtherFocusReason);
                return true;
            }
        }
    }
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier && !DataChanged() && !selection_.isEmpty() && AllowDelete()) {
        DeleteSelectedRows();
        return true;
    }
    return false;
}

// The visible columns in display order, over both panes.
QList<int> DataGrid::ShownColumns() const
{
    QList<int> shown;
    for (int pos = 0; pos < Cols(); ++pos) {
        const int c = ColumnAtPosition(pos);
        if (model_->Columns()[c].Visible)
            shown.append(c);
    }
    return shown;
}

// Tab (forward) or Shift+Tab: an open edit is stored first, then the next or
// previous visible column of the row becomes current, past the row's end the
// first column of the next row (the add line included), before its start the
// last column of the row above; the first and last cells stay put. The pane
// that shows the column takes the focus, so that typing goes on there. A
// value typed into the add line makes a new row, and the move is made in it.
bool DataGrid::TabMove(bool forward)
{
    const QModelIndex cur = Current();
    const QList<int> shown = ShownColumns();
    if (!cur.isValid() || shown.isEmpty())
        return false;
    // Taken before the store: a row added from the add line stands where the
    // add line stood.
    const int row = cur.row();
    const int at = shown.indexOf(cur.column());
    if (!CommitEdit())
        return true;  // refused: the value stays in its cell
    const int last = model_->rowCount() - 1;
    int toRow = std::min(row, last);
    int toAt = at < 0 ? 0 : at;
    if (forward) {
        if (toAt + 1 < shown.size())
            ++toAt;
        else if (toRow < last) {
            ++toRow;
            toAt = 0;
        }
    } else {
        if (toAt > 0)
            --toAt;
        else if (toRow > 0) {
            --toRow;
            toAt = int(shown.size()) - 1;
        }
    }
    if (toRow < 0)
        return true;
    const int column = shown[toAt];
    SetCurrentRow(toRow, column);
    QTableView* pane = FrozenViewShown() && view_->isColumnHidden(column) ? frozenView_ : view_;
    if (!pane->hasFocus())
        pane->setFocus(Qt::TabFocusReason);
    return true;
}

// Keys of an open cell editor taken before the editor's own handling: Tab
// and Shift+Tab store the value and move on (TabMove); Enter and Return
// store it at once, then go to the handlers (whose Enter moves to the next
// row). The value is stored once, by this pane's view alone.
bool DataGrid::EditorKey(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        return HandleKey(e);
    }
    QTableView* pane = frozenView_->isAncestorOf(ActiveCellEditor()) ? frozenView_ : view_;
    const bool hadFocus = ActiveCellEditor() && ActiveCellEditor()->hasFocus();
    if (!CommitEdit())
        return true;  // refused: the value stays in its cell
    if (hadFocus && !pane->hasFocus())
        pane->setFocus(Qt::OtherFocusReason);
    HandleKey(e);
    return true;
}

// A cursor move in a view goes over the whole set (the views hold only the
// rows in sight): the cell it reaches is made current and scrolled into
// view. Returns it as a cell of the views.
QModelIndex DataGrid::MoveInPane(const QTableView* pane, int action, Qt::KeyboardModifiers modifiers)
{
    using A = GridTableView;
    // The cell being edited is left only once its value is stored.
    if (!CommitEdit())
        return shownRows_->MapFromSource(Current());
    // Home and End go to the ends of the whole row; the other moves keep to
    // the pane's columns (Left and Right cross between the panes first, in
    // HandleKey).
    QList<int> shown;  // the columns in display order
    if (action == A::MoveHome || action == A::MoveEnd) {
        shown = ShownColumns();
    } else {
        for (int pos = 0; pos < Cols(); ++pos) {
            const int c = ColumnAtPosition(pos);
            if (!pane->isColumnHidden(c))
                shown.append(c);
        }
    }
    const int last = model_->rowCount() - 1;
    if (shown.isEmpty() || last < 0)
        return {};
    const QModelIndex cur = Current();
    int row = cur.isValid() ? std::min(cur.row(), last) : 0;
    int at = cur.isValid() ? std::max(0, int(shown.indexOf(cur.column()))) : 0;
    const int end = int(shown.size()) - 1;
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (action) {
    case A::MoveUp: row = std::max(0, row - 1); break;
    case A::MoveDown: row = std::min(last, row + 1); break;
    case A::MovePageUp:
    case A::MovePageDown: {
        // A page up from the cell's bottom edge, down from its top edge (a
        // cell leaves its grid line out).
        const int top = RowTop(row);
        const int bottom = top + RowPixels() - (view_->showGrid() ? 2 : 1);
        const int height = view_->viewport()->height();
        const int r = RowAtY(action == A::MovePageUp ? bottom - height : top + height);
        row = r >= 0 ? r : (action == A::MovePageUp ? 0 : last);
        break;
    }
    case A::MoveHome:
        at = 0;
        if (ctrl)
            row = 0;
        break;
    case A::MoveEnd:
        at = end;
        if (ctrl)
            row = last;
        break;
    case A::MoveLeft: at = std::max(0, at - 1); break;
    case A::MoveRight: at = std::min(end, at + 1); break;
    case A::MoveNext:  // past the last column: the next row's first (after the last row, the first)
        if (at < end) {
            ++at;
        } else {
            at = 0;
            row = row < last ? row + 1 : 0;
        }
        break;
    case A::MovePrevious:
        if (at > 0) {
            --at;
        } else {
            at = end;
            row = row > 0 ? row - 1 : last;
        }
        break;
    default:
        return {};
    }
    SetCurrentRow(row, shown[at]);
    return shownRows_->MapFromSource(Current());
}

// The cursor keys of a table view, taken by the grid (the view's own
// handling would move within the rows it holds).
bool DataGrid::PaneKey(const QTableView* pane, QKeyEvent* e)
{
    using A = GridTableView;
    int action = 0;
    switch (e->key()) {
    case Qt::Key_Up: action = A::MoveUp; break;
    case Qt::Key_Down: action = A::MoveDown; break;
    case Qt::Key_Left: action = A::MoveLeft; break;
    case Qt::Key_Right: action = A::MoveRight; break;
    case Qt::Key_Home: action = A::MoveHome; break;
    case Qt::Key_End: action = A::MoveEnd; break;
    case Qt::Key_PageUp: action = A::MovePageUp; break;
    case Qt::Key_PageDown: action = A::MovePageDown; break;
    default:
        return false;
    }
    MoveInPane(pane, action, e->modifiers());
    // Typing goes on in the pane that shows the cell reached.
    const int column = Col();
    if (column >= 0 && pane->hasFocus()) {
        QTableView* to = FrozenViewShown() && view_->isColumnHidden(column) ? frozenView_ : view_;
        if (to != pane)
            to->setFocus(Qt::OtherFocusReason);
    }
    e->accept();
    return true;
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        if (IsGridView(watched))
            return HandleKey(e) || PaneKey(ViewOf(watched), e);
        if (watched == ActiveCellEditor() && !viewKeyActive_)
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
        const QPoint pos = w->mapTo(this, e->position().toPoint());
        emit MouseDown(ButtonCode(e->button()), ShiftState(e->modifiers()), pos.x() * TwipsPerPixelX(), pos.y() * TwipsPerPixelY());
        for (QTableView* v : {frozenView_, view_}) {
            if (watched == v->verticalHeader()->viewport() && e->button() == Qt::LeftButton) {
                OnRowSelectorPress(RowOfSection(v->verticalHeader()->logicalIndexAt(e->position().toPoint().y())), e->modifiers());
                return true;
            }
            if (watched == v->viewport() && e->button() == Qt::LeftButton) {
                const QModelIndex at = v->indexAt(e->position().toPoint());
                const QModelIndex idx = ToSource(at);
                if (!idx.isValid())
                    break;
                // The button of a button-style cell.
                const GridColumn& col = model_->Columns()[idx.column()];
                if (col.Style == ColumnStyle::EditButton && Current() == idx &&
                    GridDelegate::ButtonRect(v->visualRect(at)).contains(e->position().toPoint())) {
                    emit BtnClick();
                    return true;
                }
                pressedCurrent_ = e->modifiers() == Qt::NoModifier && idx == Current() ? idx : QModelIndex();
                if (idx.row() < Rows()) {
                    if (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
                        OnRowSelectorPress(idx.row(), e->modifiers());
                    } else {
                        // A plain click starts a new selection from its row.
                        SelBookmarksClear();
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
        if (e->button() == Qt::LeftButton && v && watched != v) {
            const QModelIndex at = v->indexAt(e->position().toPoint());
            const QModelIndex idx = ToSource(at);
            const bool edit = idx.isValid() && idx == pressedCurrent_ && idx == Current() && !DataChanged();
            pressedCurrent_ = QModelIndex();
            emit Click();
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
        if (!CommitEdit())
            return true;
        // The second press of a quick pair comes as a double click: it is a
        // press all the same (two quick right clicks step twice).
        const QPoint pos = w->mapTo(this, e->position().toPoint());
        emit MouseDown(ButtonCode(e->button()), ShiftState(e->modifiers()), pos.x() * TwipsPerPixelX(), pos.y() * TwipsPerPixelY());
        if (ViewOf(watched) && watched != ViewOf(watched))
            emit DblClick();
        break;
    }
    case QEvent::Wheel: {
        // The wheel over the rows scrolls them (the views hold only the
        // rows in sight).
        auto* e = static_cast<QWheelEvent*>(event);
        if ((watched == frozenView_->viewport() || watched == view_->viewport()) &&
            std::abs(e->angleDelta().y()) >= std::abs(e->angleDelta().x())) {
            QApplication::sendEvent(rowBar_, event);
            return true;
        }
        break;
    }
    case QEvent::Resize:
    case QEvent::Move:
        if (watched == view_->viewport() || watched == frozenView_->viewport())
            FitRows();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
