// The grid's columns: the column objects, their order and the ones shown.
#include "platform/grid/data_grid.h"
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

double GridColumnRef::TextWidth(const QString& text) const
{
    const QTableView* v = grid_->view_;
    // The item's text margins on both sides, and the grid line.
    const int margins = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1) + 1;
    return vb::PixelsToTwips(QFontMetrics(v->font()).horizontalAdvance(text) + margins, grid_->Dpi(true));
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
        const ScopedFlag layingOut(grid_->within_.LayingOutColumns);
        h->moveSection(from, position);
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

// --- Columns shown ---------------------------------------------------------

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
