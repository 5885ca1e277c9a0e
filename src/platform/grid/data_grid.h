#pragma once

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/grid/cell_store.h"
#include "platform/grid/data_control.h"
#include "platform/grid/grid_column.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

class DataGrid;
class GridDelegate;
class GridModel;
class ShownRowsModel;
class QHeaderView;
class QItemSelectionModel;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QScrollBar;
class QTableView;

// One column of a DataGrid, reached by index (DataGrid::Column). Widths and
// edges are in twips. A handle stays usable while the grid keeps its columns.
class GridColumnRef {
public:
    GridColumnRef(DataGrid* grid, int index) : grid_(grid), index_(index) {}
    int Index() const { return index_; }

    QString DataField() const;
    void SetDataField(const QString& field);   // re-binds the column to another field
    QString Caption() const;
    void SetCaption(const QString& caption);
    double CaptionWidth() const;               // twips the caption needs in the column's heading
    double TextWidth(const QString& text) const; // twips a text needs in the column's cells
    double Width() const;                      // twips
    void SetWidth(double twips);               // a negative width leaves the width as it is
    bool Visible() const;
    void SetVisible(bool on);
    int Position() const;                      // display position, 0 leftmost
    void SetPosition(int position);
    int Alignment() const;                     // ColumnAlignment
    void SetAlignment(int alignment);
    int DataType() const;                      // ColumnType
    void SetDataType(int type);
    int FieldLen() const;
    void SetFieldLen(int length);
    int Style() const;                         // ColumnStyle
    void SetStyle(int style);
    QString StyleSet() const;
    void SetStyleSet(const QString& name);
    bool Selected() const;
    void SetSelected(bool on);
    double Left() const;                       // left edge in the grid, twips (-1 when not shown)
    // The current row's cell: its text (the editor's text while it is edited)
    // and stored value.
    QString Text() const;
    QVariant Value() const;

private:
    GridColumn& Col() const;
    DataGrid* grid_;
    int index_;
};

// The data grid: the rows of a DataControl's dynaset in a table, read lazily
// page by page, with the column, colour, font, selection and bookmark
// operations of a bound grid and the events its handlers need.
//
// Rows are counted from 0 in record-set order. A row's bookmark comes from
// the dynaset. Key codes of the key handler are the usual virtual-key numbers
// (37 Left, 38 Up, 46 Delete, 65 'A', 112 F1 ...), the shift state 1 Shift,
// 2 Ctrl, 4 Alt added; mouse buttons 1 left, 2 right, 4 middle.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    enum class DataMode { Bound, Unbound };
    // Parts of the grid under a point.
    enum HitPart { HitNone = 0, HitCell = 1, HitColumnHeader = 2, HitRowSelector = 3, HitCaption = 4, HitBelowRows = 5 };
    struct Hit {
        HitPart part = HitNone;
        int row = -1;     // row position (the add line gives Rows())
        int column = -1;  // column index
    };

    explicit DataGrid(const QString& objectName, QWidget* parent = nullptr);
    ~DataGrid() override;

    // --- Binding ----------------------------------------------------------
    void SetDataSource(const DataControl* control);
    const DataControl* DataSource() const { return control_; }
    DataMode Mode() const { return mode_; }
    // Unbound: no rows, no columns, no column set-up. Bound: re-binds.
    void SetDataMode(DataMode mode);
    // Rebuilds the columns from the data control's records (one per field,
    // in field order) and raises InitColumnProps (bound mode only).
    void ReBind();
    // Reads the rows again (values and row count); columns stay.
    void Refresh();
    // Drops rows and columns; the grid becomes unbound (it keeps its data
    // control: SetDataMode(Bound) binds it again).
    void Reset();

    // --- Look -------------------------------------------------------------
    QString Caption() const;
    void SetCaption(const QString& caption);
    QString Tag() const { return tag_; }
    // The name assistive technology tells for the grid; its panes, row
    // selectors, column headings and scroll bars are named after it.
    void SetAccessibleName(const QString& name);
    void SetTag(const QString& tag) { tag_ = tag; }
    double RowHeight() const;                  // twips
    void SetRowHeight(double twips);           // negative: leaves it
    // Colours as R + 256 G + 65536 B; -1 = not set (the window's colours).
    qint32 ForeColor() const { return foreColor_; }
    void SetForeColor(qint32 color);
    qint32 ForeColorEven() const { return rowColors_[0]; }
    qint32 BackColorEven() const { return rowColors_[1]; }
    qint32 ForeColorOdd() const { return rowColors_[2]; }
    qint32 BackColorOdd() const { return rowColors_[3]; }
    void SetForeColorEven(qint32 color);
    void SetBackColorEven(qint32 color);
    void SetForeColorOdd(qint32 color);
    void SetBackColorOdd(qint32 color);
    // Columns frozen at the left (display positions 0 .. n-1).
    int SplitterPos() const { return frozen_; }
    void SetSplitterPos(int columns);
    QFont GridFont() const;
    void SetGridFont(const QFont& font);
    // Named style sets, each with its own font.
    int StyleSetCount() const { return int(styleSets_.size()); }
    bool HasStyleSet(const QString& name) const;
    void AddStyleSet(const QString& name, const QFont& font);
    QFont StyleSetFont(const QString& name) const;   // the grid font when missing
    void SetStyleSetFont(const QString& name, const QFont& font);

    // --- Permissions ------------------------------------------------------
    // What the owner allows, and what the bound records take: rows of a file
    // open read-only (read-only media, objects of someone else in it) or of
    // records that cannot change are never offered for editing, adding or
    // deleting, whatever the owner allows.
    bool AllowAddNew() const { return allowAddNew_ && !RecordsReadOnly(); }
    void SetAllowAddNew(bool on);
    bool AllowUpdate() const { return allowUpdate_ && !RecordsReadOnly(); }
    void SetAllowUpdate(bool on);
    bool AllowDelete() const { return allowDelete_ && !RecordsReadOnly(); }
    void SetAllowDelete(bool on) { allowDelete_ = on; }
    // Whether the grid shows bound records that take no change.
    bool RecordsReadOnly() const;
    // Asked before rows are deleted; none set = no question.
    void SetDeleteConfirmation(std::function<bool(int rows)> ask) { confirmDelete_ = std::move(ask); }

    // --- Keys for the handlers --------------------------------------------
    // Asked with each key the grid gets (its virtual-key code and shift
    // state), then with each character typed (its code; Enter 13, Esc 27,
    // Backspace 8): the answer is the key or character left to the grid, 0
    // when the handler took it.
    using KeyHandler = std::function<int(int keyCode, int shift)>;
    using CharHandler = std::function<int(int keyAscii)>;
    void SetKeyDown(KeyHandler handler) { keyDown_ = std::move(handler); }
    void SetKeyPress(CharHandler handler) { keyPress_ = std::move(handler); }
    // Hands a character typed elsewhere (a search box's + and -) to the
    // character handler as if typed into the grid: the character left.
    int PassCharacter(int keyAscii) { return keyPress_ ? keyPress_(keyAscii) : keyAscii; }

    // --- Columns ----------------------------------------------------------
    int Cols() const;
    GridColumnRef Column(int index);           // VbError 3265 when out of range
    int ColumnAtPosition(int position) const;  // column index shown there, -1 none
    int ColumnIndexOf(const QString& dataField) const;
    // The visible columns in display order, over both panes.
    QList<int> ShownColumns() const;

    // --- Rows, current row ------------------------------------------------
    int Rows() const;                          // records (the add line not counted)
    int Row() const;                           // current row position, -1 none (or the add line)
    bool OnAddRow() const;
    int Col() const;                           // current column, -1 none
    void SetCol(int column);
    Bookmark CurrentBookmark() const;          // NoBookmark when none
    void SetCurrentBookmark(Bookmark bookmark); // VbError 3159 when not a row of the grid
    Bookmark RowBookmark(int position) const;  // NoBookmark out of range
    Bookmark RelativeBookmark(int rows) const; // the row that many rows from the current one
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void MoveRecords(int rows);
    Bookmark FirstRow() const;                 // first row shown
    void SetFirstRow(Bookmark bookmark);       // scrolls so that the row is the first shown (as far as rows follow it)
    int VisibleRows() const;
    int LeftCol() const;                       // first scrollable column shown
    void Scroll(int columns, int rows);

    // --- Selected rows, in selection order ----------------------------------
    int SelBookmarkCount() const { return int(selection_.size()); }
    Bookmark SelBookmark(int i) const;         // VbError 3265 out of range
    void SelBookmarkAdd(Bookmark bookmark);    // a bookmark already there stays once
    void SelBookmarkRemove(int i);
    void SelBookmarksClear();
    bool IsRowSelected(Bookmark bookmark) const { return selectedSet_.contains(bookmark); }
    // Every row of the record source, in order (rows already selected stay in front).
    void SelectAllRows();

    // --- Editing ------------------------------------------------------------
    // Where the grid's model writes an edited cell, steps rows and deletes
    // rows (the owner's store; none: no cell takes an edit, no row is
    // deleted). An engine's refusal of a cell is raised as Error.
    void SetCellStore(CellStore* store);
    // Asked before an edited cell is stored: the handler answers the value to
    // store (it may change it, e.g. a cleared number to Null) or none to keep
    // the cell unstored.
    void SetBeforeColUpdate(BeforeCellUpdate handler);
    // What a cell being edited offers as the user types: for its column and
    // row (of the whole set; -1 for the add line) and the text typed, the
    // texts to choose from (none: nothing is offered). Set by the grid's owner.
    using CellChoices = std::function<QStringList(int column, int row, const QString& typed)>;
    void SetCellChoices(CellChoices choices);
    bool DataChanged() const;                  // a cell edit is pending
    bool CommitEdit();                         // stores the pending edit; false when refused
    void CancelEdit();
    QLineEdit* ActiveCellEditor() const;
    // Deletes the selected rows (the current row when none is selected),
    // once the confirmation agrees, through the model (one command of its
    // store): an error deletes none of them (it is raised as Error). Returns
    // the number deleted.
    int DeleteSelectedRows();
    // The last engine error of a refused edit or delete (0 none).
    int LastErrorNumber() const { return lastError_; }
    // While Error is raised for a cell the engine refused: its column and
    // the text typed into it (column -1: no cell, as for a refused delete).
    struct Refusal {
        int Column = -1;
        QString Typed;
    };
    const Refusal& RefusedCell() const { return refusal_; }

    // --- Points -------------------------------------------------------------
    Hit HitTest(double xTwips, double yTwips) const;
    Hit HitTestPixels(const QPoint& pos) const;
    // Makes the cell under a point current (as a left press would).
    void MakeCurrentAt(double xTwips, double yTwips);
    double TwipsPerPixelX() const;
    double TwipsPerPixelY() const;

    // --- Whole record source ------------------------------------------------
    // Calls fn with every row's field values (all rows in record-set order,
    // or the selected rows in selection order), read from the file, not from
    // the rows loaded so far. fn returns false to stop.
    void ForEachRecord(bool selectedOnly, const std::function<bool(Bookmark, const QVariantList&)>& fn) const;
    // Writes rows to a file: type GridExport::TypeText or TypeHtml, flags
    // GridExport::*; the HTML form is the template with the rows in place of
    // its rows placeholder. Errors are thrown as VbError.
    void ExportRows(int type, int flags, const QString& outputFile, const QString& templateFile = QString()) const;

    void SetGridFocus();

    // Scrolls a cell into view; its rectangle in the grid's own pixels
    // (empty when it cannot be shown: no such cell, or a hidden column).
    QRect ShowCell(int row, int column);

    // Parts, for the window code and tests. Both views show the model
    // ShownRows: only the rows in sight, from the row scroll bar's place.
    QTableView* View() const { return view_; }
    // The frozen columns' pane.
    QTableView* FrozenView() const { return frozenView_; }
    ShownRowsModel* ShownRows() const { return shownRows_; }
    // The scroll bar of the rows: its value is the first row shown.
    QScrollBar* RowScrollBar() const { return rowBar_; }
    // Where a row's top stands in the views' viewports (a row not in sight
    // too: above or below them).
    int RowTop(int row) const;
    // The row selectors: the frozen view's row header while columns are
    // frozen, the main view's otherwise.
    QHeaderView* RowSelectors() const;
    // The grid's row at a section of either view's row header (-1 none).
    int RowOfSection(int section) const;
    GridModel* Model() const { return model_; }

signals:
    void InitColumnProps();
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, double xTwips, double yTwips);
    void BtnClick();
    void HeadClick(int column);
    void RowColChange(Bookmark lastRow, int lastColumn);
    void GotFocus();
    void LostFocus();
    // An engine error refused an edit, an added row or a delete.
    void Error(int number, const QString& description);
    // Rows to be shown could not be read: the file is damaged (once a set).
    void RowsUnreadable(int number, const QString& description);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class GridColumnRef;
    GridColumn& ColumnData(int index);
    void CheckColumn(int index) const;
    void ApplyLayout();
    bool FrozenViewShown() const;
    void ShowFrozenView(bool on);
    QModelIndex Current() const;
    int RowPixels() const;
    int RowAtY(int y) const;
    void SetRowRange();
    void FitRows();
    void QueueFit();
    // Ends a press on the row scroll bar (its auto-repeat stops), as the
    // release the refusal's message took would have.
    void EndRowBarPress();
    // The row bar's value that keeps a row in sight, from where it stands.
    int BarValueShowing(int row) const;
    void PlaceRowBar();
    void OnPaneScrolled(int value);
    void SyncPaneCurrents();
    void OnPaneCurrentChanged(const QModelIndex& current);
    void ScrollRowIntoView(int row);
    void ScrollCellIntoView(const QModelIndex& cell);
    QModelIndex MoveInPane(int action, Qt::KeyboardModifiers modifiers);
    bool PaneKey(QKeyEvent* event);
    bool FrozenCellKey(const QTableView* pane, QKeyEvent* event);
    QModelIndex ToSource(const QModelIndex& index) const;
    void ApplyPalette();
    void UpdateRowColors();
    void SetCurrentRow(int row, int column = -1);
    void OnCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void CellStored(int column, Bookmark stored, bool newRow);
    void SelectionChanged(Bookmark row, bool selected);
    void OnRowSelectorPress(int row, Qt::KeyboardModifiers mods);
    bool HandleKey(QKeyEvent* event);
    bool TabMove(bool forward);
    bool EditorKey(QKeyEvent* event);
    GridDelegate* EditingDelegate() const;
    bool IsGridView(QObject* o) const;
    QTableView* ViewOf(QObject* o) const;
    void OnFocusChanged(QWidget* old, QWidget* now);
    void RaiseError(int number, const QString& description);
    double Dpi(bool horizontal) const;

    QPointer<const DataControl> control_;
    DataMode mode_ = DataMode::Bound;
    GridModel* model_;
    // The grid's current cell, over the whole set (the views hold only the
    // rows in sight; each shows it while its row is there).
    QItemSelectionModel* cursor_;
    ShownRowsModel* shownRows_;
    GridDelegate* delegate_;
    GridDelegate* frozenDelegate_;
    QLabel* caption_;
    QTableView* frozenView_;
    QTableView* view_;
    QWidget* rowBarBox_;
    QScrollBar* rowBar_;
    QString tag_;
    qint32 foreColor_ = -1;
    qint32 rowColors_[4] = {-1, -1, -1, -1};
    int frozen_ = 0;
    QMap<QString, QFont> styleSets_;
    bool allowAddNew_ = false;
    bool allowUpdate_ = true;
    bool allowDelete_ = false;
    std::function<bool(int)> confirmDelete_;
    KeyHandler keyDown_;
    CharHandler keyPress_;
    QList<Bookmark> selection_;
    QSet<Bookmark> selectedSet_;
    int anchorRow_ = -1;
    Bookmark lastBookmark_ = NoBookmark;
    int lastColumn_ = -1;
    int lastError_ = 0;
    Refusal refusal_;
    // What the grid is doing itself, so that the changes it makes do not come
    // back to it as the user's (each set for its scope by a ScopedFlag, but
    // ModelReset, set while the model tells its reset).
    struct Within {
        // Columns laid out (ApplyLayout, a column moved): the heads' moves
        // and resizes are the grid's own, not the user's.
        bool LayingOutColumns = false;
        // The panes' scroll and current cell set from the grid's: their
        // signals are not the user's scrolls or clicks.
        bool SyncingPanes = false;
        // Rows being fitted (FitRows): the scrolls it makes do not fit again.
        bool FittingRows = false;
        // The model's reset is being told: rows are fitted once it is.
        bool ModelReset = false;
        // A pane handles a key itself: a key that opens the cell editor is
        // handed on to the editor and not reported to the handlers again.
        bool PaneKey = false;
    } within_;
    // A fit of the rows is queued (after a reset, a move of the rows shown).
    bool fitQueued_ = false;
    int shift_ = 0;  // pixels of the first row shown above the views' top
    bool hasFocus_ = false;
    // How many times the current cell was told to assistive technology: a
    // tell queued as the table takes the focus is dropped when the cell it
    // would tell was told since (a click that moved it).
    quint64 cellsTold_ = 0;
    QPersistentModelIndex pressedCurrent_;
};
