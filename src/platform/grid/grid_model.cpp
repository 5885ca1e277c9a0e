#include "platform/grid/grid_model.h"

#include "platform/text/number_text.h"
#include "platform/text/caught.h"
#include "platform/text/vb_error.h"
#include "platform/ui/work_fiber.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>

namespace {
// Starts reading the rest of the set's keyset on its loader's thread
// (taking what is read already), so a far row asked for soon is found
// without reading up to it then.
void StartKeysetReader(Recordset& rs)
{
    try {
        if (!rs.KeysetComplete())
            rs.ReadKeyset(1);
    } catch (const VbError&) {
        // the rows that are needed report it when they are read
    }
}
} // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent)
{
    keysetTimer_.setSingleShot(true);
    connect(&keysetTimer_, &QTimer::timeout, this, &GridModel::TakeKeysetRows);
}

GridModel::~GridModel()
{
    Unwatch();
}

void GridModel::Watch()
{
    // The set's loader tells the model when it has rows, by a queued call
    // tagged with the set's generation: a call that comes after the model
    // took another set (or none) is for a set it no longer has.
    // (Queued by name, so that the call and its argument are made and
    // handed over by Qt's own code under its event queue's lock: a functor
    // made on the loader's thread would be handed over past ThreadSanitizer,
    // which does not see that lock.)
    const quint64 generation = ++generation_;
    rs_->OnKeysetRows([this, generation] {
        QMetaObject::invokeMethod(this, "loaderHasRows", Qt::QueuedConnection, Q_ARG(quint64, generation));
    });
}

void GridModel::loaderHasRows(quint64 generation)
{
    if (generation == generation_ && !keysetTimer_.isActive() && !readerAwaitsPaint_)
        TakeKeysetRows();
}

void GridModel::Unwatch()
{
    ++generation_;
    if (rs_)
        rs_->OnKeysetRows(nullptr);
}

void GridModel::TakeKeysetRows()
{
    readerAwaitsPaint_ = false;
    if (!rs_ || rs_->KeysetComplete())
        return;
    // Takes the rows the loader has read, in small steps until the time
    // slice is used, so input and painting wait no longer than one slice and
    // never for the query. The loader tells the model when it has more.
    QElapsedTimer slice;
    slice.start();
    try {
        int before = rs_->KeysetRowsRead();
        bool took = false;
        do {
            rs_->ReadKeyset(IdleKeysetRows);
            const int now = rs_->KeysetRowsRead();
            took = now != before;
            before = now;
        } while (took && !rs_->KeysetComplete() && slice.elapsed() < IdleKeysetSliceMs);
    } catch (const VbError&) {
        return;  // the rows that are needed report it when they are read
    }
    // Rows left over when the slice ended: taken at the next idle turn.
    if (!rs_->KeysetComplete() && rs_->KeysetRowsWaiting() > 0)
        keysetTimer_.start(0);
}

static int ColumnTypeOf(FieldType type)
{
    switch (type) {
    case FieldType::Boolean: return ColumnType::Boolean;
    case FieldType::Byte:
    case FieldType::Integer: return ColumnType::Integer;
    case FieldType::Long: return ColumnType::Long;
    case FieldType::Currency: return ColumnType::Currency;
    case FieldType::Single: return ColumnType::Single;
    case FieldType::Double: return ColumnType::Double;
    case FieldType::Date: return ColumnType::Date;
    case FieldType::Text:
    case FieldType::Memo: return ColumnType::Text;
    }
    return ColumnType::Text;
}

std::vector<GridColumn> GridModel::ColumnsOf(const ::Recordset& rs)
{
    std::vector<GridColumn> columns;
    const int n = rs.FieldCount();
    columns.reserve(n);
    for (int i = 0; i < n; ++i) {
        GridColumn c;
        c.DataField = rs.FieldName(i);
        c.Caption = c.DataField;
        c.DataType = ColumnTypeOf(rs.FieldInfo(i).Type);
        c.FieldIndex = i;
        columns.push_back(c);
    }
    return columns;
}

void GridModel::SetRecordset(RecordsetPtr rs)
{
    // Read everything first: a recordset that cannot be read leaves the
    // model as it was.
    int count = 0;
    std::vector<GridColumn> columns;
    bool updatable = false;
    if (rs) {
        count = rs->RecordCount();
        columns = ColumnsOf(*rs);
        updatable = rs->Updatable();
    }
    beginResetModel();
    Unwatch();
    rs_ = std::move(rs);
    pages_.clear();
    pageOrder_.clear();
    unreadableTold_ = false;
    count_ = count;
    columns_ = std::move(columns);
    updatable_ = updatable;
    endResetModel();
    keysetTimer_.stop();
    readerAwaitsPaint_ = false;
    if (!rs_ || rs_->KeysetComplete())
        return;
    Watch();
    // The rest of the keyset is read on the loader's thread, started once
    // the set's first rows are painted, so it is not in the way of showing
    // it. (A find of a far row before they reach it counts the rows
    // from the nearest place the set marked, see RecordsetOption::MarkPlaces.)
    readerAwaitsPaint_ = true;
    // (A set that is not painted soon starts its reader when idle.)
    keysetTimer_.start(UnpaintedKeysetDelayMs);
}

void GridModel::RowsPainted()
{
    if (!readerAwaitsPaint_)
        return;
    readerAwaitsPaint_ = false;
    // Started once this paint is done.
    QMetaObject::invokeMethod(this, [this] {
        if (rs_ && !rs_->KeysetComplete() && keysetTimer_.isActive()) {
            keysetTimer_.stop();
            StartKeysetReader(*rs_);
        }
    }, Qt::QueuedConnection);
}

void GridModel::DropRecords()
{
    keysetTimer_.stop();
    readerAwaitsPaint_ = false;
    const int rows = rowCount();
    if (rows > 0)
        beginRemoveRows(QModelIndex(), 0, rows - 1);
    Unwatch();
    rs_.reset();
    pages_.clear();
    pageOrder_.clear();
    untold_.clear();
    count_ = 0;
    addRow_ = false;
    updatable_ = false;
    if (rows > 0)
        endRemoveRows();
}

void GridModel::Reload()
{
    ReadCount();
    RepaintAll();
}

void GridModel::ReadCount()
{
    // Rows come and go at the end only, so the header keeps its column
    // order, widths and hidden columns (a model reset would lose them).
    int now = 0;
    try {
        now = rs_ ? rs_->RecordCount() : 0;
    } catch (const VbError&) {
        now = 0;  // the records can no longer be read
    }
    pages_.clear();
    pageOrder_.clear();
    if (now < count_) {
        beginRemoveRows(QModelIndex(), now, count_ - 1);
        count_ = now;
        endRemoveRows();
    } else if (now > count_) {
        beginInsertRows(QModelIndex(), count_, now - 1);
        count_ = now;
        endInsertRows();
    }
    if (rs_ && !rs_->KeysetComplete() && !readerAwaitsPaint_ && !keysetTimer_.isActive())
        StartKeysetReader(*rs_);  // requeried
}

void GridModel::DeferIdleKeysetRead()
{
    if (rs_ && !rs_->KeysetComplete())
        keysetTimer_.start(IdleKeysetDelayMs);  // the loader's calls wait for it
}

void GridModel::DropPages()
{
    pages_.clear();
    pageOrder_.clear();
    RepaintAll();
}

void GridModel::RowWritten(int row)
{
    if (row < 0 || row >= count_)
        return;
    const int page = row / PageSize;
    pages_.remove(page);
    pageOrder_.removeOne(page);
    if (!columns_.empty())
        emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
}

void GridModel::tellRowsDeleted(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([this](int r) { return r < 0 || r >= count_; });
    pages_.clear();
    pageOrder_.clear();
    // Told from the last block up: the rows not told yet all stand before
    // the block being told, and every other row reads where the set has it.
    untold_.assign(rows.begin(), rows.end());
    while (!untold_.empty()) {
        size_t from = untold_.size() - 1;
        while (from > 0 && untold_[from - 1] == untold_[from] - 1)
            --from;
        const int first = untold_[from];
        const int last = untold_.back();
        beginRemoveRows(QModelIndex(), first, last);
        untold_.resize(from);
        count_ -= last - first + 1;
        endRemoveRows();
    }
    // The set has the last word on how many rows it holds.
    if (rs_ && rs_->RecordCount() != count_)
        ReadCount();
}

int GridModel::PlaceInSet(int row) const
{
    if (untold_.empty())
        return row;
    return row - int(std::lower_bound(untold_.begin(), untold_.end(), row) - untold_.begin());
}

void GridModel::ColumnChanged(int column)
{
    if (column < 0 || column >= int(columns_.size()))
        return;
    GridColumn& c = columns_[column];
    c.FieldIndex = (rs_ && !c.DataField.isEmpty()) ? rs_->FieldIndex(c.DataField) : -1;
    if (count_ > 0 || addRow_)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void GridModel::HeaderChanged(int column)
{
    emit headerDataChanged(Qt::Horizontal, column, column);
}

Bookmark GridModel::BookmarkAt(int row) const
{
    if (!rs_ || row < 0 || row >= count_)
        return NoBookmark;
    try {
        return rs_->BookmarkAt(PlaceInSet(row));
    } catch (const VbError&) {
        return NoBookmark;
    }
}

int GridModel::RowOf(Bookmark bookmark) const
{
    if (!rs_ || bookmark == NoBookmark)
        return -1;
    try {
        return rs_->PositionOf(bookmark);
    } catch (const VbError&) {
        return -1;
    }
}

const QList<QVariantList>* GridModel::Page(int page) const
{
    auto it = pages_.constFind(page);
    if (it != pages_.constEnd())
        return &it.value();
    const int first = page * PageSize;
    const int n = std::min(PageSize, count_ - first);
    static const QList<QVariantList> none;
    QList<QVariantList> rows;
    if (n > 0) {
        // A read for a view runs to its end: a command whose work asked
        // for it does not give the progress box a turn in the middle of it.
        const WorkFiber::Staying staying;
        try {
            rows = rs_->FetchRows(first, n);
        } catch (const VbError& e) {
            // Not kept: the rows are read again when next shown (a stopped
            // wait for the keyset's reader, or rows asked for while the set
            // is being read, leaves them to come later). Rows of a damaged
            // file are told, once, after the paint that asked for them.
            if (e.number() == vberr::UnrecognizedFormat && !unreadableTold_) {
                unreadableTold_ = true;
                auto* self = const_cast<GridModel*>(this);
                QMetaObject::invokeMethod(
                    self, [self, number = e.number(), text = e.description()] { emit self->RowsUnreadable(number, text); },
                    Qt::QueuedConnection);
            }
            return &none;
        }
        fetched_ += rows.size();
    }
    if (pageOrder_.size() >= MaxPages) {
        pages_.remove(pageOrder_.takeFirst());
    }
    pageOrder_.append(page);
    return &pages_.insert(page, rows).value();
}

QVariant GridModel::Value(int row, int column) const
{
    if (!rs_ || row < 0 || row >= count_ || column < 0 || column >= int(columns_.size()))
        return {};
    const int field = columns_[column].FieldIndex;
    if (field < 0)
        return {};
    if (!untold_.empty()) {
        // Deleted rows being told: a row read where the set has it now.
        const WorkFiber::Staying staying;
        try {
            const QVariantList values = rs_->RowAt(PlaceInSet(row));
            return field < values.size() ? values[field] : QVariant();
        } catch (const VbError&) {
            return {};
        }
    }
    const QList<QVariantList>* page = Page(row / PageSize);
    const int at = row % PageSize;
    if (at >= page->size() || field >= (*page)[at].size())
        return {};
    return (*page)[at][field];
}

QVariantList GridModel::ShownRow(int row) const
{
    if (!rs_ || row < 0 || row >= count_ || !untold_.empty())
        return {};
    const auto it = pages_.constFind(row / PageSize);
    if (it == pages_.constEnd() || row % PageSize >= it->size())
        return {};
    return it->at(row % PageSize);
}

QString GridModel::FormatValue(const QVariant& value, int dataType)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (dataType) {
    case ColumnType::Currency: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        return ok ? ShownNumber(v, true) : value.toString();
    }
    case ColumnType::Single:
    case ColumnType::Double: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        return ok ? ShownNumber(v, false, dataType == ColumnType::Single ? 7 : 15) : value.toString();
    }
    case ColumnType::Integer:
    case ColumnType::Long: {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        if (ok)
            return QString::number(v);
        const double d = value.toDouble(&ok);
        return ok ? QString::number(d, 'g', 15) : value.toString();
    }
    case ColumnType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QString GridModel::Text(int row, int column) const
{
    if (column < 0 || column >= int(columns_.size()))
        return QString();
    return FormatValue(Value(row, column), columns_[column].DataType);
}

void GridModel::SetAddRow(bool on)
{
    if (on == addRow_)
        return;
    if (on) {
        beginInsertRows(QModelIndex(), count_, count_);
        addRow_ = true;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), count_, count_);
        addRow_ = false;
        endRemoveRows();
    }
}

void GridModel::SetEditable(bool on)
{
    editable_ = on;
    RepaintAll();
}

void GridModel::SetRowColors(const QColor& foreEven, const QColor& backEven, const QColor& foreOdd, const QColor& backOdd)
{
    foreEven_ = foreEven;
    backEven_ = backEven;
    foreOdd_ = foreOdd;
    backOdd_ = backOdd;
    RepaintAll();
}

void GridModel::SetSelectionColors(const QColor& fore, const QColor& back)
{
    selFore_ = fore;
    selBack_ = back;
}

void GridModel::RepaintAll()
{
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return count_ + (addRow_ ? 1 : 0);
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    if (column >= int(columns_.size()))
        return {};
    const GridColumn& c = columns_[column];
    switch (role) {
    case Qt::DisplayRole:
        return Text(row, column);
    case Qt::EditRole: {
        const QVariant v = Value(row, column);
        if (c.DataType == ColumnType::Currency || c.DataType == ColumnType::Single || c.DataType == ColumnType::Double) {
            if (v.isNull() || !v.isValid())
                return QString();
            // Without grouping, so that the text reads back as this number.
            return TypedNumberText(v.toDouble());
        }
        return FormatValue(v, c.DataType);
    }
    case Qt::TextAlignmentRole: {
        Qt::Alignment h = c.Alignment == ColumnAlignment::Right    ? Qt::AlignRight
                          : c.Alignment == ColumnAlignment::Center ? Qt::AlignHCenter
                                                                   : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    case Qt::FontRole:
        if (!c.StyleSet.isEmpty() && styleSets_) {
            auto it = styleSets_->constFind(c.StyleSet);
            if (it != styleSets_->constEnd())
                return it.value();
        }
        return {};
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        const bool selected = c.Selected || (rowSelected_ && row < count_ && rowSelected_(BookmarkAt(row)));
        const bool back = role == Qt::BackgroundRole;
        if (selected)
            return back ? (selBack_.isValid() ? QVariant(selBack_) : QVariant()) : (selFore_.isValid() ? QVariant(selFore_) : QVariant());
        const bool even = row % 2 == 0;
        const QColor& color = back ? (even ? backEven_ : backOdd_) : (even ? foreEven_ : foreOdd_);
        return color.isValid() ? QVariant(color) : QVariant();
    }
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= int(columns_.size()))
            return {};
        if (role == Qt::DisplayRole)
            return columns_[section].Caption;
        if (role == Qt::FontRole && columns_[section].Selected) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    if (role == Qt::DisplayRole)
        return IsAddRow(section) ? QStringLiteral("*") : QString();
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn& c = columns_[index.column()];
    if (store_ && c.FieldIndex >= 0 && updatable_ && (editable_ || IsAddRow(index.row())))
        f |= Qt::ItemIsEditable;
    return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    return WriteCell(index.row(), index.column(), value);
}

QVariant GridModel::ConvertInput(const QVariant& input, int dataType)
{
    if (!input.isValid() || input.isNull())
        return {};
    if (input.typeId() != QMetaType::QString)
        return input;
    const QString text = input.toString();
    if (text.trimmed().isEmpty())
        return {};
    switch (dataType) {
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::Currency: {
        const std::optional<double> number = TypedNumber(text, dataType == ColumnType::Currency);
        if (!number)
            return text;  // the store refuses it, naming the field
        const double v = *number;
        if ((dataType == ColumnType::Integer || dataType == ColumnType::Long) && v == std::floor(v) && std::abs(v) < 9e15)
            return QVariant(qlonglong(v));
        return QVariant(v);
    }
    default:
        return text;
    }
}

void GridModel::noteReadOnly()
{
    if (updatable_ && rs_ && !rs_->Updatable()) {
        updatable_ = false;
        SetAddRow(false);
        RepaintAll();
    }
}

void GridModel::readAgain()
{
    if (rs_) {
        try {
            rs_->Requery();
        } catch (const VbError&) {
            // The refusal is told by the caller; a set that cannot be read
            // again fails on its next read, and tells that.
            TraceCaught("reading the grid's rows again after a refused write");
        }
    }
    Reload();
}

void GridModel::readAgainWhenMoved()
{
    bool moved = false;
    try {
        moved = rs_ && rs_->RowIdsMayHaveMoved();
    } catch (const VbError&) {
        // The next read of the set tells what fails there.
        TraceCaught("asking whether the grid's rows have moved");
    }
    if (moved)
        readAgain();
}

bool GridModel::WriteCell(int row, int column, const QVariant& input)
{
    if (!store_ || !rs_ || column < 0 || column >= int(columns_.size()))
        return false;
    const GridColumn col = columns_[column];
    if (col.FieldIndex < 0)
        return false;
    CellWrite cell;
    cell.NewRow = IsAddRow(row);
    if (!cell.NewRow && !(editable_ && updatable_))
        return false;
    const QVariant typed = ConvertInput(input, col.DataType);
    if (cell.NewRow && typed.isNull())
        return false;  // nothing typed into the add line
    const CellUpdate answer = beforeUpdate_ ? beforeUpdate_(column, Value(row, column), typed) : CellUpdate(typed);
    if (!answer)
        return false;
    cell.Rows = rs_;
    cell.Row = cell.NewRow ? NoBookmark : BookmarkAt(row);
    cell.Field = col.FieldIndex;
    cell.Value = *answer;
    if (!cell.NewRow)
        cell.Shown = ShownRow(row);
    const CellWritten written = store_->Write(cell);
    if (!written.Stored) {
        // A file kept from writing since it was shown (another program
        // removed or replaced it) takes no more edits: the grid turns
        // read-only as the refusal is told. A row another program moved or
        // changed: the set is read again, as the file has it now.
        noteReadOnly();
        if (written.ErrorNumber == vberr::WriteConflict)
            readAgain();
        if (written.ErrorNumber != 0)
            emit CellRefused(written.ErrorNumber, written.Description, column, input);
        return false;
    }
    if (cell.NewRow)
        ReadCount();
    else
        RowWritten(row);
    readAgainWhenMoved();
    emit CellStored(column, written.Row, cell.NewRow);
    return true;
}

CellWritten GridModel::WriteField(Bookmark row, const QString& field, const QVariant& value)
{
    if (!store_ || !rs_)
        return CellWritten::Failed(vberr::NoCurrentRecord, QStringLiteral("No current record."));
    const int place = RowOf(row);
    const CellWritten written = store_->Write({rs_, row, false, rs_->FieldIndex(field), value, ShownRow(place)});
    if (written.Stored) {
        RowWritten(place);
        readAgainWhenMoved();
    } else {
        noteReadOnly();
        if (written.ErrorNumber == vberr::WriteConflict)
            readAgain();
    }
    return written;
}

RowsStepped GridModel::StepRows(const QList<Bookmark>& rows, const QString& field, int step)
{
    RowsStepped out;
    if (!store_ || !rs_) {
        out.ErrorNumber = vberr::NoCurrentRecord;
        out.Description = QStringLiteral("No current record.");
        return out;
    }
    QList<QVariantList> shown;
    for (Bookmark b : rows)
        shown.append(ShownRow(RowOf(b)));
    out = store_->Step({rs_, rows, rs_->FieldIndex(field), step, shown});
    if (out.Failed()) {
        // Every row is as it was: the set shows the file as it is again.
        noteReadOnly();
        readAgain();
        return out;
    }
    for (Bookmark b : out.Stepped)
        RowWritten(RowOf(b));
    readAgainWhenMoved();
    return out;
}

RowsDeleted GridModel::DeleteRows(const QList<Bookmark>& rows)
{
    RowsDeleted out;
    if (!store_ || !rs_) {
        out.ErrorNumber = vberr::NoCurrentRecord;
        out.Description = QStringLiteral("No current record.");
        return out;
    }
    QList<int> places;  // where the rows stand before the delete
    QList<QVariantList> shown;
    places.reserve(rows.size());
    for (Bookmark b : rows) {
        places.append(RowOf(b));
        shown.append(ShownRow(places.back()));
    }
    // The file first; the views are told of the rows only once they went.
    out = store_->Delete({rs_, rows, shown});
    if (out.Failed()) {
        // The set read again as the file has it: every row is there still.
        noteReadOnly();
        readAgain();
    } else {
        tellRowsDeleted(places);
        readAgainWhenMoved();
    }
    return out;
}
