#pragma once

#include "platform/dao/recordset.h"
#include "platform/grid/cell_store.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>

class DataControl;
struct QtyStep;
class DataGrid;
class GridSlot;
class Main;

// The event handlers of the main window's two grids and their data controls:
// quantity steps by key and by mouse, the card total across cell edits, steps
// and deletes, the picture chooser, keyboard row selection, column scrolling in
// a locked master grid, the column pop-up, double click, row changes, the
// column set-up hook and the edit stamping of the data controls. Each handler
// takes the grid's index (1 top, 2 bottom) first, as its event gives it, looks
// the grid's slot up once and hands the slot to the helpers.
class GridEvents : public QObject {
    Q_OBJECT
public:
    explicit GridEvents(Main& main);
    ~GridEvents() override;

    // Connects the grid's and the data control's events to the handlers; the
    // grid writes its cells through the grid's slot.
    void Connect(int index, DataGrid* grid, DataControl* control);

    void InitColumnProps(int index);
    // A key the grid got: the key left to the grid, 0 when taken here.
    int KeyDown(int index, int keyCode, int shift);
    // A character typed into the grid: the character left, 0 when taken here.
    int KeyPress(int index, int keyAscii);
    void Click(int index);
    void DblClick(int index);
    void MouseDown(int index, int button, int shift, double x, double y);
    void BtnClick(int index);
    // The value to store for an edited cell (a cleared number is Null); the
    // grid's slot stores it and counts what it changes.
    CellUpdate BeforeColUpdate(int index, int column, const QVariant& oldValue, const QVariant& newValue);
    void HeadClick(int index, int column);
    void RowColChange(int index, Bookmark lastRow, int lastColumn);
    void GotFocus(int index);
    void LostFocus(int index);
    // The data control's validator: the file marked changed before an update
    // is stored (always stored), the grid scrolled home before it closes.
    bool CardData_Validate(int index, int action);

    // The Edit menu's Delete Row for a grid (Shift+Del).
    void DeleteRows(int index);

    // State of the handlers.
    bool LeftButtonDown() const { return leftButtonDown_; }
    QString LastPicturePath() const { return lastPicturePath_; }

    // Where a double click, a text-cell right click and the column pop-up go
    // once their windows exist; unset ones do nothing.
    std::function<void(int index)> OnShowCardView;
    std::function<void(int index)> OnEditCard;
    // A picture file was stored for the current row (the card view shows it).
    // False when the file could not be shown.
    std::function<bool(int index, const QString& file)> OnShowPicture;
    std::function<void(int index, const QPoint& globalPos)> OnShowPopup;

private:
    // The column pop-up for a column, at a point of the screen.
    void ShowColumnPopup(int index, int column, const QPoint& at);
    bool QtyKind(const GridSlot& slot) const;
    bool MasterLocked(const GridSlot& slot) const;
    // True, after telling the user why, when the grid's file takes no change
    // this run (read-only media, objects of someone else in it).
    bool RefusedAsReadOnly(GridSlot& slot);
    bool LockButtonDown(const GridSlot& slot) const;
    // Writes a stepped or edited field of the current record and refreshes the grid.
    void StoreField(GridSlot& slot, Bookmark row, const QString& field, const QVariant& value);
    // Steps the Qty of the selected rows by +1 or -1 in one transaction (all
    // or, on an engine error, which is thrown, none); false when an empty
    // row ended the steps.
    bool StepSelectedRows(GridSlot& slot, int step);
    // Steps a numeric field of a row by +1 or -1 and stores it as StoreField does.
    void StepField(GridSlot& slot, Bookmark row, const QString& field, int step);
    // A row written by a handler is read again and repainted.
    void rowWritten(GridSlot& slot, Bookmark row);
    void ClearSearchBox(GridSlot& slot);
    bool IsNumericColumn(DataGrid* grid, int column) const;

    Main& main_;
    // The data controls whose validator this is (cleared when it goes).
    QList<QPointer<DataControl>> controls_;
    bool leftButtonDown_ = false;
    QString lastPicturePath_;
};
