#pragma once

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/grid/cell_store.h"
#include "platform/grid/grid_column.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QMap>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

// A lazy table model over a dynaset: the number of rows comes from the
// dynaset's keyset, field values are read in pages as rows are shown, and
// only a bounded number of pages is kept. One column per GridColumn; an
// empty "new row" line follows the rows while adding is allowed. The model
// owns what the grid writes: an edited cell (setData), a step of rows and a
// delete of rows each go to its CellStore as one command the store holds in
// one transaction, and the model then tells its views what changed (the rows
// written, the rows removed where they stood, or, after a refusal, the set
// read again). A dynaset
// reads its keyset as rows are reached; what is left of it its loader reads
// on a thread of its own, and the model takes those rows in small steps
// while the program is idle, each time the loader tells it (a queued call
// tagged with the set's generation) that it has read more.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Rows read together for the views, and the pages kept (3,072 rows).
    // Small: each row of a large set lies on a page of the file of its own,
    // so a jump to a far row (a find) reads little more than it shows.
    static constexpr int PageSize = 16;
    static constexpr int MaxPages = 192;
    // Keyset rows taken per idle step, the time an idle slice of steps may
    // take (a key pressed meanwhile waits for the slice under way, so it is
    // short next to the time a key may take), and the wait after the user
    // moved the grid. Once the keyset is read the model reads nothing while
    // idle.
    static constexpr int IdleKeysetRows = 1024;
    static constexpr int IdleKeysetSliceMs = 4;
    static constexpr int IdleKeysetDelayMs = 50;
    // The wait for a set's first paint, after which its reader starts all
    // the same (a grid not shown).
    static constexpr int UnpaintedKeysetDelayMs = 500;

    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    // A new recordset (null: no rows); columns are rebuilt from its fields.
    // VbError from a recordset that cannot be read; the model stays as it was.
    void SetRecordset(RecordsetPtr rs);
    // The recordset was closed: its rows go, the columns stay (a new set on
    // the same control follows soon, as a reset).
    void DropRecords();
    bool Updatable() const { return updatable_; }
    const RecordsetPtr& Recordset() const { return rs_; }
    // Drops the loaded pages and reads the row count again (rows added
    // through the recordset, rows deleted, values changed).
    void Reload();
    // Drops the loaded pages; the row count stays (values changed).
    void DropPages();
    // One row's values changed (a cell written): that row is read again and
    // repainted.
    void RowWritten(int row);
    // The user just moved the grid: the next idle slice of keyset reading
    // waits, so the move is painted first.
    void DeferIdleKeysetRead();
    // A view has painted the set's rows: a keyset reader still waiting for
    // the first paint starts as soon as that paint is done.
    void RowsPainted();

    std::vector<GridColumn>& Columns() { return columns_; }
    const std::vector<GridColumn>& Columns() const { return columns_; }
    // Resolves a column's DataField against the recordset and repaints it.
    void ColumnChanged(int column);
    void HeaderChanged(int column);

    int RecordCount() const { return count_; }
    bool IsAddRow(int row) const { return addRow_ && row == count_; }
    Bookmark BookmarkAt(int row) const;
    int RowOf(Bookmark bookmark) const;
    // The stored value of a cell (Null for the add line and unbound columns).
    QVariant Value(int row, int column) const;
    // A row's values as the grid last read them to show them (in the set's
    // field order), read from nothing; empty when none are kept.
    QVariantList ShownRow(int row) const;
    // The text a cell shows.
    QString Text(int row, int column) const;
    static QString FormatValue(const QVariant& value, int dataType);

    void SetAddRow(bool on);
    void SetEditable(bool on);
    bool Editable() const { return editable_; }

    // Appearance.
    void SetRowColors(const QColor& foreEven, const QColor& backEven, const QColor& foreOdd, const QColor& backOdd);
    void SetSelectionColors(const QColor& fore, const QColor& back);
    void SetStyleSetFonts(const QMap<QString, QFont>* fonts) { styleSets_ = fonts; }
    void RepaintAll();

    // Whether a row's bookmark is in the grid's row selection.
    void SetRowSelectedTest(std::function<bool(Bookmark)> test) { rowSelected_ = std::move(test); }

    // Writing: where cells, steps and deletes are stored (none: the grid
    // takes no edit and no delete) and the handler asked before a cell is
    // stored.
    void SetCellStore(CellStore* store) { store_ = store; }
    CellStore* Store() const { return store_; }
    void SetBeforeUpdate(BeforeCellUpdate before) { beforeUpdate_ = std::move(before); }
    // Writes a cell as typed (text is read as the column's type): the
    // before-update handler's answer is stored through the store; the row is
    // read again (an added row: the count). Returns whether it was stored.
    bool WriteCell(int row, int column, const QVariant& input);
    // Writes a value into the field of that name of a row through the store;
    // the row is read again and repainted.
    CellWritten WriteField(Bookmark row, const QString& field, const QVariant& value);
    // Steps the number field of that name of rows by +1 or -1 through the
    // store, as one command: the rows stepped are read again and repainted;
    // a refused step leaves every row as it was and the set is read again.
    RowsStepped StepRows(const QList<Bookmark>& rows, const QString& field, int step);
    // Deletes rows through the store, as one command: the rows are deleted
    // from the file first, then each block of them is told as rows removed
    // where they stood (so the places kept after them, a current cell and a
    // view's rows, follow their rows); a refused delete leaves every row and
    // the set is read again.
    RowsDeleted DeleteRows(const QList<Bookmark>& rows);

    // Test hook: rows read from the recordset so far.
    qint64 FetchedRowCount() const { return fetched_; }
    void ResetFetchedRowCount() { fetched_ = 0; }
    // Test hook: the set's keyset reader waits for the first paint; when it
    // is not painted, it starts once the idle wait (ms) is over.
    bool KeysetReaderAwaitsPaint() const { return readerAwaitsPaint_; }
    int KeysetIdleWaitMs() const { return keysetTimer_.isActive() ? keysetTimer_.interval() : -1; }

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // A written cell was stored (stored: the row's bookmark, a new one for
    // the add line).
    void CellStored(int column, Bookmark stored, bool newRow);
    // The engine refused a written cell: nothing was stored (the column and
    // the value as typed).
    void CellRefused(int number, const QString& description, int column, const QVariant& typed);
    // Rows to be shown could not be read because the file is damaged (the
    // engine's error, naming the file): told once a set, after the paint
    // that met it; the rows show blank.
    void RowsUnreadable(int number, const QString& description);

private:
    // Typed text as a value of a column type: blank text is Null, a number
    // column takes a number (a text that is none goes on as typed, for the
    // engine to refuse).
    static QVariant ConvertInput(const QVariant& input, int dataType);
    const QList<QVariantList>* Page(int page) const;
    // Reads the row count again: rows added or taken at the end are told.
    void ReadCount();
    // The set's place of a row while deleted rows are still being told
    // (the row itself otherwise).
    int PlaceInSet(int row) const;
    // Takes the keyset rows the set's loader has read (an idle slice).
    void TakeKeysetRows();
    // Asks the set's loader to tell when it has rows; Unwatch stops it.
    void Watch();
    void Unwatch();
    // The loader's word that it has rows for the set of that generation,
    // queued to the model's thread.
    Q_INVOKABLE void loaderHasRows(quint64 generation);
    // Rows deleted from the set (their places before the delete), told.
    void tellRowsDeleted(QList<int> rows);
    // The set read again as the file has it, after a refused write.
    void readAgain();
    // The set read again after a write, when another program gave the
    // file's rows new row ids (a VACUUM, a restore) since it was read.
    void readAgainWhenMoved();
    // The set turned read-only under the grid (its file removed or replaced
    // by another program): the grid takes no more edits.
    void noteReadOnly();
    static std::vector<GridColumn> ColumnsOf(const ::Recordset& rs);

    RecordsetPtr rs_;
    int count_ = 0;
    bool addRow_ = false;
    bool updatable_ = false;
    bool editable_ = true;
    std::vector<GridColumn> columns_;
    mutable QHash<int, QList<QVariantList>> pages_;
    mutable QList<int> pageOrder_;
    mutable qint64 fetched_ = 0;
    // Rows the set has deleted and the model has not told yet, in order.
    std::vector<int> untold_;
    QTimer keysetTimer_;
    bool readerAwaitsPaint_ = false;
    // Counts the sets the model was given; a loader's call carries the one
    // it was made for.
    quint64 generation_ = 0;
    // The set's damaged rows were told (RowsUnreadable).
    mutable bool unreadableTold_ = false;

    QColor foreEven_, backEven_, foreOdd_, backOdd_;
    QColor selFore_, selBack_;
    const QMap<QString, QFont>* styleSets_ = nullptr;
    std::function<bool(Bookmark)> rowSelected_;
    CellStore* store_ = nullptr;
    BeforeCellUpdate beforeUpdate_;
};
