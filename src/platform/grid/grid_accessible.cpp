#include "platform/grid/grid_accessible.h"

#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"
#include "platform/grid/shown_rows_model.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QTableView>
#include <algorithm>

namespace {

class GridTable;

// The grid a pane belongs to (null for any other table view).
DataGrid* GridOfPane(const QObject* object)
{
    auto* grid = object ? qobject_cast<DataGrid*>(object->parent()) : nullptr;
    return grid && (object == grid->View() || object == grid->FrozenView()) ? grid : nullptr;
}

// One cell of a grid's table: a row of the whole set and a visible column.
class GridCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    GridCell(GridTable* table, int row, int column) : table_(table), row_(row), column_(column) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

private:
    GridTable* table_;
    int row_;
    int column_;
};

// A pane of a grid as a table of the grid's whole set.
class GridTable : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridTable(QTableView* pane) : QAccessibleWidget(pane, QAccessible::Table), pane_(pane) {}
    ~GridTable() override { Forget(); }

    DataGrid* Grid() const { return GridOfPane(pane_); }
    QTableView* Pane() const { return pane_; }
    // The grid's column shown at a column of the table (-1 none).
    int GridColumn(int column) const
    {
        const DataGrid* g = Grid();
        const QList<int> shown = g ? g->ShownColumns() : QList<int>();
        return column >= 0 && column < shown.size() ? shown[column] : -1;
    }
    // The table's column of a grid column (-1 when it is not shown).
    int TableColumn(int gridColumn) const
    {
        const DataGrid* g = Grid();
        return g ? int(g->ShownColumns().indexOf(gridColumn)) : -1;
    }

    bool isValid() const override { return pane_ && Grid() && QAccessibleWidget::isValid(); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && pane_)
            return pane_->accessibleName();
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    // The cells, row by row.
    int childCount() const override { return rowCount() * columnCount(); }
    QAccessibleInterface* child(int index) const override
    {
        const int columns = columnCount();
        return index >= 0 && columns > 0 && index < childCount() ? cellAt(index / columns, index % columns) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child || child->parent() != this)
            return -1;
        const QAccessibleTableCellInterface* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
        return cell ? cell->rowIndex() * columnCount() + cell->columnIndex() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const DataGrid* g = Grid();
        if (!g)
            return nullptr;
        const QPoint at = pane_->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex shown = pane_->indexAt(at);
        const QModelIndex cell = g->ShownRows()->MapToSource(shown);
        return cell.isValid() ? cellAt(cell.row(), TableColumn(cell.column())) : nullptr;
    }
    // The grid's current cell.
    QAccessibleInterface* focusChild() const override
    {
        const DataGrid* g = Grid();
        if (!g || g->Col() < 0)
            return nullptr;
        const int row = g->OnAddRow() ? g->Rows() : g->Row();
        return row < 0 ? nullptr : cellAt(row, TableColumn(g->Col()));
    }

    QAccessibleInterface* cellAt(int row, int column) const override
    {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
            return nullptr;
        const qint64 key = (qint64(row) << 16) | column;
        auto it = cells_.constFind(key);
        if (it != cells_.constEnd())
            return QAccessible::accessibleInterface(it.value());
        // A screen reader asks for the cells it reads: the ones kept are
        // let go now and then, as the rows they stand for may have changed.
        if (cells_.size() >= MaxCells)
            const_cast<GridTable*>(this)->Forget();
        auto* cell = new GridCell(const_cast<GridTable*>(this), row, column);
        cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QString columnDescription(int column) const override
    {
        const DataGrid* g = Grid();
        const int c = GridColumn(column);
        return g && c >= 0 ? g->Model()->headerData(c, Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override
    {
        const DataGrid* g = Grid();
        return g ? int(g->ShownColumns().size()) : 0;
    }
    // Every row of the set (and the line for a new row).
    int rowCount() const override
    {
        const DataGrid* g = Grid();
        return g ? g->Model()->rowCount() : 0;
    }
    int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override
    {
        const DataGrid* g = Grid();
        return g ? g->SelBookmarkCount() : 0;
    }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> out;
        const int columns = columnCount();
        for (int row : selectedRows())
            for (int c = 0; c < columns; ++c)
                out.append(cellAt(row, c));
        return out;
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        const DataGrid* g = Grid();
        if (!g)
            return rows;
        for (int i = 0; i < g->SelBookmarkCount(); ++i) {
            const int row = g->Model()->RowOf(g->SelBookmark(i));
            if (row >= 0)
                rows.append(row);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override
    {
        const DataGrid* g = Grid();
        return g && g->IsRowSelected(g->Model()->BookmarkAt(row));
    }
    bool selectRow(int row) override
    {
        DataGrid* g = Grid();
        const Bookmark b = g ? g->Model()->BookmarkAt(row) : NoBookmark;
        if (b == NoBookmark)
            return false;
        g->SelBookmarkAdd(b);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override
    {
        DataGrid* g = Grid();
        if (!g)
            return false;
        for (int i = 0; i < g->SelBookmarkCount(); ++i)
            if (g->SelBookmark(i) == g->Model()->BookmarkAt(row)) {
                g->SelBookmarkRemove(i);
                return true;
            }
        return false;
    }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { Forget(); }

private:
    static constexpr int MaxCells = 4096;

    void Forget()
    {
        const auto ids = cells_.values();
        cells_.clear();
        for (QAccessible::Id id : ids)
            QAccessible::deleteAccessibleInterface(id);
    }

    QPointer<QTableView> pane_;
    mutable QHash<qint64, QAccessible::Id> cells_;
};

bool GridCell::isValid() const
{
    return table_ && table_->isValid() && row_ < table_->rowCount() && column_ < table_->columnCount();
}

QWindow* GridCell::window() const { return table_->window(); }

QAccessibleInterface* GridCell::parent() const { return table_; }

QAccessibleInterface* GridCell::table() const { return table_; }

QString GridCell::text(QAccessible::Text t) const
{
    const DataGrid* g = table_->Grid();
    const int column = table_->GridColumn(column_);
    if (!g || column < 0)
        return {};
    switch (t) {
    case QAccessible::Name:
    case QAccessible::Value:
        return g->Model()->Text(row_, column);
    case QAccessible::Description:
        return table_->columnDescription(column_);
    default:
        return {};
    }
}

QRect GridCell::rect() const
{
    const DataGrid* g = table_->Grid();
    const int column = table_->GridColumn(column_);
    if (!g || column < 0)
        return {};
    // A cell is on the screen while its row is in sight, in the pane that
    // shows its column.
    QTableView* pane = g->FrozenView()->isVisible() && !g->FrozenView()->isColumnHidden(column) ? g->FrozenView() : g->View();
    const QModelIndex shown = g->ShownRows()->MapFromSource(g->Model()->index(row_, column));
    const QRect r = shown.isValid() ? pane->visualRect(shown) : QRect();
    return r.isEmpty() ? QRect() : QRect(pane->viewport()->mapToGlobal(r.topLeft()), r.size());
}

bool GridCell::isSelected() const { return table_->isRowSelected(row_); }

QAccessible::State GridCell::state() const
{
    QAccessible::State s;
    s.selectable = true;
    s.focusable = true;
    s.selected = isSelected();
    const DataGrid* g = table_->Grid();
    if (g) {
        const int row = g->OnAddRow() ? g->Rows() : g->Row();
        const bool current = row == row_ && g->Col() == table_->GridColumn(column_);
        s.focused = current && table_->Pane()->hasFocus();
        s.invisible = rect().isEmpty();
        s.offscreen = s.invisible;
        s.editable = g->AllowUpdate();
    }
    return s;
}

QAccessibleInterface* GridAccessibleFactory(const QString&, QObject* object)
{
    if (!GridOfPane(object))
        return nullptr;
    return new GridTable(static_cast<QTableView*>(object));
}

} // namespace

void InstallGridAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(GridAccessibleFactory);
        return true;
    }();
    (void)installed;
}

namespace {

// Hands each pane of a grid to tell, while a technology listens.
template <class Tell>
void tellPanes(DataGrid& grid, Tell tell)
{
    if (!QAccessible::isActive())
        return;
    for (QTableView* pane : {grid.FrozenView(), grid.View()})
        tell(pane);
}

} // namespace

void TellAccessibleCurrentCell(DataGrid& grid)
{
    tellPanes(grid, [](QTableView* pane) {
        QAccessibleInterface* table = pane->hasFocus() ? QAccessible::queryAccessibleInterface(pane) : nullptr;
        if (QAccessibleInterface* cell = table ? table->focusChild() : nullptr) {
            QAccessibleEvent event(cell, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    });
}

void TellAccessibleSelection(DataGrid& grid)
{
    tellPanes(grid, [](QTableView* pane) {
        QAccessibleEvent event(pane, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&event);
    });
}

void TellAccessibleRows(DataGrid& grid)
{
    tellPanes(grid, [](QTableView* pane) {
        QAccessibleTableModelChangeEvent event(pane, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&event);
    });
}
