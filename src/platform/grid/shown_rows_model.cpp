/*
 * Shows a run of consecutive source rows as a table numbered from 0, so that a view deals with
 * only those rows. Row r here is source row first_ + r; size_ is the number of rows asked for and
 * count_ the number held, which is smaller when the source ends sooner. Source signals are clipped
 * to the window and renumbered, while reads, flags and edits are mapped back to the source.
 * moving_ stays above zero while rows are being reset, removed, shifted or added.
 */
#include "platform/grid/shown_rows_model.h"

#include "platform/grid/grid_model.h"

#include <algorithm>

ShownRowsModel::ShownRowsModel(GridModel* source, QObject* parent) : QAbstractTableModel(parent), source_(source)
{
    // A reset spans two source signals: moving_ is raised here and lowered in the modelReset
    // handler. Being a count rather than a flag, it stays raised when a change nests inside
    // another.
    connect(source_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        ++moving_;
        beginResetModel();
    });
    // The window returns to the top but size_ is kept, so it fills again with as many rows as were
    // asked for before.
    connect(source_, &QAbstractItemModel::modelReset, this, [this] {
        first_ = 0;
        count_ = std::clamp(source_->rowCount(), 0, size_);
        endResetModel();
        --moving_;
        emit WindowChanged();
    });
    // Rows come at the source's end: the window keeps its place and takes
    // what is there now. Rows that go, go where they stood: those in the
    // window are removed from it, those above it move it up, so every row
    // kept stays where it is shown; then the window is filled again.
    connect(source_, &QAbstractItemModel::rowsInserted, this, [this] { SetWindow(first_, size_); });
    connect(source_, &QAbstractItemModel::rowsAboutToBeRemoved, this, &ShownRowsModel::SourceRowsGoing);
    connect(source_, &QAbstractItemModel::rowsRemoved, this, &ShownRowsModel::SourceRowsGone);
    connect(source_, &QAbstractItemModel::dataChanged, this, &ShownRowsModel::SourceDataChanged);
    connect(source_, &QAbstractItemModel::headerDataChanged, this, &ShownRowsModel::SourceHeaderChanged);
}

// Changes the window in a fixed order: shrink, shift, grow. With 100 source rows, going from 20
// rows at 80 to 20 at 95 gives want = 5, so 15 rows go before the shift; going back, the 15 are
// added after it. Either way no step maps a row past the source's end.
void ShownRowsModel::SetWindow(int first, int size)
{
    first = std::max(0, first);
    size_ = std::max(0, size);
    const int want = std::clamp(source_->rowCount() - first, 0, size_);
    // size_ is already stored by now, so a larger size asked for at the source's end still takes
    // effect when rows are added.
    if (want == count_ && first == first_)
        return;
    ++moving_;
    if (want < count_) {
        beginRemoveRows(QModelIndex(), want, count_ - 1);
        count_ = want;
        endRemoveRows();
    }
    if (first != first_) {
        // Rows move, columns stay: a view's column heads keep their sizes
        // and places.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Taken after layoutAboutToBeChanged, because views may save their indexes as persistent
        // ones in answer to that signal.
        const QModelIndexList from = persistentIndexList();
        const int shift = first_ - first;
        first_ = first;
        QModelIndexList to;
        to.reserve(from.size());
        // Keeps each persistent index on its source row. Moving first_ from 10 to 13 makes shift
        // -3: row 5 (source row 15) becomes row 2, while row 1 has left the window and its index
        // turns invalid.
        for (const QModelIndex& i : from) {
            const int row = i.row() + shift;
            to.append(row >= 0 && row < count_ ? index(row, i.column()) : QModelIndex());
        }
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        // The row heads come from source rows first_ + section, so after a shift the same sections
        // stand for other rows.
        if (count_ > 0)
            emit headerDataChanged(Qt::Vertical, 0, count_ - 1);
    }
    if (want > count_) {
        beginInsertRows(QModelIndex(), count_, want - 1);
        count_ = want;
        endInsertRows();
    }
    --moving_;
    emit WindowChanged();
}

// Runs while the source still has the rows, and splits them into those above the window and those
// in it. For a window of rows 10 to 14 and a removal of 8 to 11, above_ is 2 and going_ is 2, told
// as window rows 0 and 1. first_ and count_ stay unchanged until SourceRowsGone.
void ShownRowsModel::SourceRowsGoing(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    above_ = std::max(0, std::min(last, first_ - 1) - first + 1);
    const int from = std::max(first, first_), to = std::min(last, first_ + count_ - 1);
    going_ = std::max(0, to - from + 1);
    if (going_ > 0) {
        ++moving_;
        beginRemoveRows(QModelIndex(), from - first_, to - first_);
    }
}

// Completes what SourceRowsGoing began, using its above_ and going_. In that example first_
// becomes 8 and count_ 3: the kept rows, once 12 to 14, are now source rows 8 to 10. SetWindow
// then fills the window up to size_ if the source has enough rows.
void ShownRowsModel::SourceRowsGone(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    first_ -= above_;
    if (going_ > 0) {
        count_ -= going_;
        endRemoveRows();
        --moving_;
    }
    above_ = going_ = 0;
    SetWindow(first_, size_);
}

QModelIndex ShownRowsModel::MapToSource(const QModelIndex& i) const
{
    // An index of another model counts its rows from elsewhere, so adding first_ to it would name
    // the wrong row.
    if (!i.isValid() || i.model() != this)
        return {};
    return source_->index(first_ + i.row(), i.column());
}

QModelIndex ShownRowsModel::MapFromSource(const QModelIndex& i) const
{
    if (!i.isValid() || i.model() != source_ || !Holds(i.row()))
        return {};
    return index(i.row() - first_, i.column());
}

// Clips the changed rows to the window: source rows 8 to 11 against a window of 10 to 14 become
// rows 0 to 1. With no overlap, or an empty window, top exceeds bottom and nothing is told.
void ShownRowsModel::SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    const int top = std::max(topLeft.row(), first_) - first_;
    const int bottom = std::min(bottomRight.row(), first_ + count_ - 1) - first_;
    if (top <= bottom)
        emit dataChanged(index(top, topLeft.column()), index(bottom, bottomRight.column()), roles);
}

void ShownRowsModel::SourceHeaderChanged(Qt::Orientation orientation, int first, int last)
{
    // Columns are not windowed, so their sections pass through with the same numbers; only row
    // sections need clipping.
    if (orientation == Qt::Horizontal) {
        emit headerDataChanged(orientation, first, last);
        return;
    }
    const int top = std::max(first, first_) - first_;
    const int bottom = std::min(last, first_ + count_ - 1) - first_;
    if (top <= bottom)
        emit headerDataChanged(orientation, top, bottom);
}

int ShownRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

int ShownRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : source_->columnCount(); }

QVariant ShownRowsModel::data(const QModelIndex& i, int role) const
{
    const QModelIndex s = MapToSource(i);
    return s.isValid() ? source_->data(s, role) : QVariant();
}

QVariant ShownRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal)
        return source_->headerData(section, orientation, role);
    if (section < 0 || section >= count_)
        return {};
    return source_->headerData(first_ + section, orientation, role);
}

Qt::ItemFlags ShownRowsModel::flags(const QModelIndex& i) const
{
    const QModelIndex s = MapToSource(i);
    return s.isValid() ? source_->flags(s) : Qt::NoItemFlags;
}

// Hands the edit to the source and keeps no value here; the repaint comes back through the
// source's dataChanged. An index that maps to no source row is refused with false.
bool ShownRowsModel::setData(const QModelIndex& i, const QVariant& value, int role)
{
    const QModelIndex s = MapToSource(i);
    return s.isValid() && source_->setData(s, value, role);
}
