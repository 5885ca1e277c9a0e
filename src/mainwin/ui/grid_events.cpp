#include "mainwin/ui/grid_events.h"

#include "app/array_index.h"
#include "db/grid_slot.h"
#include "db/slot_database.h"

#include "app/app_state.h"
#include "app/path_helpers.h"
#include "app/services.h"
#include "app/ui/ui_command_questions.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "mainwin/grid_logic.h"
#include "mainwin/grid_rows.h"
#include "mainwin/ui/main_window.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"
#include "platform/dao/transaction_guard.h"
#include "platform/text/line_ends.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "platform/text/caught.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QTableView>
#include <optional>

namespace {

constexpr int KeyPgUp = 33, KeyPgDn = 34, KeyEnd = 35, KeyHome = 36, KeyLeft = 37, KeyUp = 38, KeyRight = 39,
              KeyDown_ = 40, KeyDelete = 46, KeyMenu = 93, KeyF10 = 121;

bool is(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// The size of a Text field of the kind's Cards layout; 0 when it has none.
int fieldSize(DatabaseKind kind, const char* field)
{
    for (const CardFieldDef& f : CardsLayout(kind))
        if (qstricmp(f.Name, field) == 0)
            return f.Type == CardFieldType::Text ? f.Size : 0;
    return 0;
}

// A refusal of the engine, told on its own: the field and the value typed
// into it (when a cell was refused), then the engine's error on a line of
// its own.
QString refusalText(DataGrid* grid, int number, const QString& description)
{
    const QString error = QStringLiteral("Error %1: %2").arg(number).arg(description);
    const DataGrid::Refusal& cell = grid->RefusedCell();
    if (cell.Column < 0 || cell.Column >= grid->Cols())
        return error;
    return TypedValueRefusalText(grid->Column(cell.Column).DataField(), cell.Typed, number, description);
}

QString deleteQuestion(int rows)
{
    return (rows == 1 ? QStringLiteral("Delete 1 row?") : QStringLiteral("Delete %1 rows?").arg(QLocale().toString(rows))) + CR
           + QStringLiteral("Deleted rows cannot be restored.");
}

} // namespace

GridEvents::GridEvents(Main& main) : QObject(&main), main_(main) {}

GridEvents::~GridEvents()
{
    // The data controls are the grids' slots', which outlive the window.
    for (const QPointer<DataControl>& control : controls_)
        if (control)
            control->SetValidator({});
}

void GridEvents::Connect(int index, DataGrid* grid, DataControl* control)
{
    connect(grid, &DataGrid::InitColumnProps, this, [this, index] { InitColumnProps(index); });
    grid->SetKeyDown([this, index](int key, int shift) { return KeyDown(index, key, shift); });
    grid->SetKeyPress([this, index](int ascii) { return KeyPress(index, ascii); });
    connect(grid, &DataGrid::Click, this, [this, index] { Click(index); });
    connect(grid, &DataGrid::DblClick, this, [this, index] { DblClick(index); });
    connect(grid, &DataGrid::MouseDown, this,
            [this, index](int button, int shift, double x, double y) { MouseDown(index, button, shift, x, y); });
    connect(grid, &DataGrid::BtnClick, this, [this, index] { BtnClick(index); });
    grid->SetCellStore(&GridSlotOf(main_.State(), index));
    grid->SetBeforeColUpdate([this, index](int column, const QVariant& oldValue, const QVariant& newValue) {
        return BeforeColUpdate(index, column, oldValue, newValue);
    });
    connect(grid, &DataGrid::HeadClick, this, [this, index](int column) { HeadClick(index, column); });
    connect(grid, &DataGrid::RowColChange, this,
            [this, index](Bookmark lastRow, int lastColumn) { RowColChange(index, lastRow, lastColumn); });
    connect(grid, &DataGrid::GotFocus, this, [this, index] { GotFocus(index); });
    connect(grid, &DataGrid::LostFocus, this, [this, index] { LostFocus(index); });
    connect(grid, &DataGrid::Error, this, [this, grid](int number, const QString& description) {
        ShowMessage(main_.State(), refusalText(grid, number, description), msgstyle::Critical);
    });
    grid->SetDeleteConfirmation([this](int rows) {
        return AskMessage(main_.State(), deleteQuestion(rows), msgstyle::YesNo | msgstyle::Question | msgstyle::DefaultButton2)
               == msgresult::Yes;
    });
    control->SetValidator([this, index](int action) { return CardData_Validate(index, action); });
    controls_.append(control);
}

// --- Helpers ---------------------------------------------------------------------------

bool GridEvents::QtyKind(const GridSlot& slot) const
{
    const DatabaseKind kind = slot.Kind();
    return !slot.Path().isEmpty()
           && (kind == DatabaseKind::Deck || kind == DatabaseKind::Inventory);
}

bool GridEvents::MasterLocked(const GridSlot& slot) const
{
    return slot.Kind() == DatabaseKind::Master && !IsOn(main_.State().Settings.AllowEdits);
}

bool GridEvents::RefusedAsReadOnly(GridSlot& slot)
{
    if (!main_.Grid(slot.Grid())->RecordsReadOnly())
        return false;
    const DatabasePtr db = slot.Records().Database();
    const QString why = db ? db->ReadOnlyReason() : QString();
    ShowMessage(main_.State(), why.isEmpty() ? QStringLiteral("Cannot update. Database or object is read-only.") : why,
                msgstyle::Exclamation);
    return true;
}

bool GridEvents::LockButtonDown(const GridSlot& slot) const
{
    QAction* lock = main_.ToolbarButton(slot.Grid(), QStringLiteral("Lock"));
    return lock && lock->isChecked();
}

bool GridEvents::IsNumericColumn(DataGrid* grid, int column) const
{
    if (column < 0 || column >= grid->Cols())
        return false;
    return grid->Column(column).DataType() == ColumnType::Long;
}

void GridEvents::StoreField(GridSlot& slot, Bookmark row, const QString& field, const QVariant& value)
{
    DataControl* c = &slot.Records();
    if (StoreRowField(slot, c->Recordset(), row, field, value, [c] { return c->ValidateUpdate(); }))
        rowWritten(slot, row);
}

void GridEvents::StepField(GridSlot& slot, Bookmark row, const QString& field, int step)
{
    DataControl* c = &slot.Records();
    const RowStep r = StepRowField(slot, c->Recordset(), row, field, slot.Kind(), step, [c] { return c->ValidateUpdate(); });
    if (r.Stored)
        rowWritten(slot, row);
}

void GridEvents::rowWritten(GridSlot& slot, Bookmark row)
{
    GridModel* model = main_.Grid(slot.Grid())->Model();
    model->RowWritten(model->RowOf(row));
}

void GridEvents::ClearSearchBox(GridSlot& slot)
{
    QLineEdit* box = main_.DBSearch(slot.Grid());
    const QSignalBlocker block(box);
    box->clear();
}

// --- Handlers ------------------------------------------------------------------------------

void GridEvents::InitColumnProps(int index)
{
    DataGrid* g = main_.Grid(index);
    if (g->Mode() != DataGrid::DataMode::Bound) {
        DoEvents(main_.State());
        return;
    }
    if (g->Cols() > 0)
        main_.InitGridColumns(GridSlotOf(main_.State(), index));
}

void GridEvents::Click(int index) { main_.ActivateGrid(index); }
void GridEvents::GotFocus(int index) { main_.ActivateGrid(index); }

void GridEvents::LostFocus(int index)
{
    DataGrid* g = main_.Grid(index);
    if (g->DataChanged())
        g->CommitEdit();
}

int GridEvents::KeyPress(int index, int keyAscii)
{
    AppState& st = main_.State();
    GridSlot& slot = GridSlotOf(st, index);
    DataGrid* g = main_.Grid(index);
    try {
        if (QtyKind(slot) && g->Cols() > 1) {
            if (g->Col() < 0)
                g->SetCol(1);
            const int col = g->Col();
            const QString field = col >= 0 ? g->Column(col).DataField() : QString();
            if (is(field, "Type"))
                return keyAscii;
            int step = 0;
            if (keyAscii == '+' || keyAscii == '=')
                step = 1;
            else if (keyAscii == '-')
                step = -1;
            if (step != 0 && !is(field, "Name") && RefusedAsReadOnly(slot))
                return 0;
            if (step != 0) {
                const Bookmark current = g->CurrentBookmark();
                if (current != NoBookmark)
                    g->SelBookmarkAdd(current);
                if (!is(field, "Name") && !StepSelectedRows(slot, step))
                    return keyAscii; // an empty row ended the steps; the character goes on
                return 0;
            }
        }
        if (keyAscii == 13) {
            keyAscii = 0;  // taken, whether the move is made or not
            g->MoveNext();
        }
    } catch (const VbError& e) {
        ShowMessage(st, e.description(), msgstyle::Critical);
    }
    return keyAscii;
}

bool GridEvents::StepSelectedRows(GridSlot& slot, int step)
{
    const int index = slot.Grid();
    DataGrid* g = main_.Grid(index);
    DataControl* c = &slot.Records();
    const RecordsetPtr rs = c->Recordset();
    if (!rs)
        return true;
    // One command, one transaction: the steps of all the rows are stored
    // together, or none of them when the engine refuses one.
    std::optional<TransactionGuard> tx;
    if (const DatabasePtr db = c->Database())
        tx.emplace(db);
    try {
        for (int n = 0; n < g->SelBookmarkCount(); ++n) {
            const Bookmark b = g->SelBookmark(n);
            g->SetCurrentBookmark(b);
            if (RowIsEmpty(*rs, b, QStringLiteral("Qty"))) {
                // An empty row ends the steps; those made so far stand.
                if (tx)
                    tx->Commit();
                return false;
            }
            // The slot counts the step as it stores it.
            StepField(slot, b, QStringLiteral("Qty"), step);
            if (!main_.DBSearch(index)->text().isEmpty())
                main_.DBSearch(index)->setFocus();
            ClearSearchBox(slot);
        }
        if (tx)
            tx->Commit();
    } catch (const VbError&) {
        if (tx)
            tx->Rollback();
        // The grid and its count show the file as it is again.
        try {
            rs->Requery();
        } catch (const VbError&) {
            // The refusal is told by the caller; a set that cannot be read
            // again fails on its next read, and tells that.
            TraceCaught("reading the grid's rows again after a refused step");
        }
        g->Model()->Reload();
        main_.UpdateCardCount(slot);
        throw;
    }
    return true;
}

int GridEvents::KeyDown(int index, int key, int shift)
{
    DataGrid* g = main_.Grid(index);
    if (key == KeyDelete && shift == 1) {
        DeleteRows(index);
        return 0;
    }
    // The keyboard's way to the column pop-up: the Menu key or Shift+F10
    // opens it for the current column, under its heading (a cell being
    // edited keeps the keys for its own text).
    if (((key == KeyMenu && shift == 0) || (key == KeyF10 && shift == 1)) && !g->ActiveCellEditor()) {
        const int column = g->Col();
        if (column >= 0) {
            QTableView* pane = g->View()->isColumnHidden(column) ? g->FrozenView() : g->View();
            QHeaderView* heads = pane->horizontalHeader();
            g->ShowCell(std::max(0, g->Row()), column);
            ShowColumnPopup(index, column, heads->viewport()->mapToGlobal(QPoint(heads->sectionViewportPosition(column), heads->height())));
        }
        return 0;
    }
    if (key == KeyLeft || key == KeyRight) {
        const GridSlot& slot = GridSlotOf(main_.State(), index);
        if (slot.Kind() == DatabaseKind::Master && LockButtonDown(slot) && !g->DataChanged()) {
            g->Scroll(key == KeyLeft ? -1 : 1, 0);
            return 0;
        }
        return key;
    }
    if (key != KeyPgUp && key != KeyPgDn && key != KeyEnd && key != KeyHome && key != KeyUp && key != KeyDown_)
        return key;
    if (g->DataChanged())
        return key;
    if (shift == 1) {
        // The current row (the one clicked last) is where the selection starts.
        if (const Bookmark anchor = g->CurrentBookmark(); anchor != NoBookmark)
            g->SelBookmarkAdd(anchor);
        switch (key) {
        case KeyUp:
        case KeyDown_: {
            g->MoveRecords(key == KeyUp ? -1 : 1);
            const Bookmark b = g->CurrentBookmark();
            if (b != NoBookmark)
                g->SelBookmarkAdd(b);
            break;
        }
        case KeyPgUp:
        case KeyPgDn: {
            const int dir = key == KeyPgUp ? -1 : 1;
            const int rows = std::max(1, g->VisibleRows());
            for (int n = 1; n <= rows; ++n) {
                const Bookmark b = g->RelativeBookmark(dir * n);
                if (b != NoBookmark)
                    g->SelBookmarkAdd(b);
            }
            g->MoveRecords(dir * rows);
            break;
        }
        default: {
            const int dir = key == KeyHome ? -1 : 1;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            for (int n = 1; n <= 9999; ++n) {
                const Bookmark b = g->RelativeBookmark(dir * n);
                if (b == NoBookmark)
                    break;
                g->SelBookmarkAdd(b);
            }
            g->MoveRecords(dir * 9999);
            QApplication::restoreOverrideCursor();
            break;
        }
        }
        return 0;
    }
    if ((key == KeyUp || key == KeyDown_) && g->SelBookmarkCount() == 1) {
        g->MoveRecords(key == KeyUp ? -1 : 1);
        g->SelBookmarksClear();
        return 0;
    }
    return key;
}

void GridEvents::DeleteRows(int index)
{
    DataGrid* g = main_.Grid(index);
    if (!g->AllowDelete()) {
        SoundBeep(main_.State(), msgstyle::Exclamation);
        return;
    }
    g->DeleteSelectedRows();
}

// A column head pressed with the right or middle button (or the column
// pop-up's key): the column is current and selected while the column pop-up
// is shown.
void GridEvents::ShowColumnPopup(int index, int column, const QPoint& at)
{
    DataGrid* g = main_.Grid(index);
    g->SetCol(column);
    g->Column(column).SetSelected(true);
    QMenu* popup = main_.Popup();
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = connect(popup, &QMenu::aboutToHide, this, [this, index, column, conn] {
        disconnect(*conn);
        DataGrid* grid = main_.Grid(index);
        if (column < grid->Cols())
            grid->Column(column).SetSelected(false);
    });
    if (OnShowPopup)
        OnShowPopup(index, at);
    else
        popup->popup(at);
}

void GridEvents::MouseDown(int index, int button, int shift, double x, double y)
{
    AppState& st = main_.State();
    GridSlot& slot = GridSlotOf(st, index);
    DataGrid* g = main_.Grid(index);
    leftButtonDown_ = button == 1;
    try {
        const DataGrid::Hit hit = g->HitTest(x, y);
        switch (hit.part) {
        case DataGrid::HitColumnHeader:
            if (button != 1 && hit.column >= 0)
                ShowColumnPopup(index, hit.column, QCursor::pos());
            return;
        case DataGrid::HitNone:
        case DataGrid::HitCaption:
            return;
        case DataGrid::HitBelowRows:
            g->SelBookmarksClear();
            break;
        default:
            break;
        }
        if (button == 1)
            return;
        if (!main_.CardData(index)->Recordset() || g->Rows() == 0)
            return;
        g->MakeCurrentAt(x, y);
        QApplication::processEvents();
        leftButtonDown_ = false;
        if (g->Row() < 0 && !g->OnAddRow())
            return;
        int column = -1;
        for (int pos = 0; pos < g->Cols(); ++pos) {
            const int c = g->ColumnAtPosition(pos);
            if (c < 0)
                continue;
            GridColumnRef ref = g->Column(c);
            if (!ref.Visible())
                continue;
            const double left = ref.Left();
            if (left >= 0 && left < x && left + ref.Width() > x) {
                column = c;
                break;
            }
        }
        if (column < 0)
            return;
        const QString field = g->Column(column).DataField();
        if (g->OnAddRow()) {
            g->MoveLast();
            return;
        }
        const Bookmark row = g->CurrentBookmark();
        RecordsetPtr rs = main_.CardData(index)->Recordset();
        if (!field.isEmpty() && RowIsEmpty(*rs, row, field)) {
            g->MoveLast();
            return;
        }
        if (IsNumericColumn(g, column)) {
            if (MasterLocked(slot)) {
                ShowMessage(st, QStringLiteral("Cannot edit master database with Allow Edits unchecked"), msgstyle::Exclamation);
                return;
            }
            const int step = button == 2 ? 1 : (button == 4 ? -1 : 0);
            if (step == 0 || RefusedAsReadOnly(slot))
                return;
            // The slot counts the step as it stores it (a step of Sideboard
            // changes the sideboard total).
            StepField(slot, row, field, step);
            g->SetCol(column == 0 ? 1 : 0);
            QApplication::processEvents();
            g->SetCol(column);
            ClearSearchBox(slot);
            return;
        }
        if (OnEditCard)
            OnEditCard(index);
    } catch (const VbError& e) {
        // Told as a step by key is ("Overflow" past 32767).
        ShowMessage(st, e.description(), msgstyle::Critical);
    } catch (...) {
        TellCaught(st, QStringLiteral("Grid"));
    }
}

void GridEvents::BtnClick(int index)
{
    AppState& st = main_.State();
    GridSlot& slot = GridSlotOf(st, index);
    DataGrid* g = main_.Grid(index);
    if (!g->AllowUpdate() || MasterLocked(slot)) {
        SoundBeep(st, msgstyle::Question);
        return;
    }
    try {
        FileDialogRequest req;
        req.Title = QStringLiteral("Choose a Picture File for this Card");
        req.Filter = QStringLiteral("Picture(*.bmp;*.gif;*.jpg)|*.bmp;*.gif;*.jpg|All Files (*.*)|*.*");
        req.Flags = 4100;
        req.DefaultExt = QStringLiteral("BMP");
        req.InitDir = GetDirectory(lastPicturePath_);
        const QString path = st.Ui ? st.Ui->ChooseOpenFile(req) : QString();
        if (path.isEmpty())
            return; // cancelled
        lastPicturePath_ = path;
        if (!FileExists(path))
            return;
        const QString value = PictureValueFor(path, st.Settings.PicturePath);
        const int limit = fieldSize(slot.Kind(), "Picture");
        if (limit > 0 && value.size() > limit) {
            // A shortened path would name another file: store nothing.
            ShowMessage(st,
                        QStringLiteral("The picture's path is too long to be stored (at most %1 characters):\r").arg(limit)
                            + value
                            + QStringLiteral("\rPut the picture into the picture folder or choose a shorter path."),
                        msgstyle::Exclamation);
            return;
        }
        const Bookmark row = g->CurrentBookmark();
        if (row == NoBookmark)
            throw VbError(vberr::NoCurrentRecord, QStringLiteral("No current record."));
        StoreField(slot, row, QStringLiteral("Picture"), value);
        lastPicturePath_ = PictureFileFor(value, st.Settings.PicturePath);
        // The handler shows the picture in the open card view (true when none is open).
        if (OnShowPicture && !OnShowPicture(index, lastPicturePath_))
            ShowMessage(st, QStringLiteral("Error loading picture\r") + lastPicturePath_, msgstyle::Critical);
    } catch (const VbError& e) {
        ShowMessage(st, QStringLiteral("Error loading picture\r") + e.description(), msgstyle::Critical);
    }
}

CellUpdate GridEvents::BeforeColUpdate(int index, int column, const QVariant&, const QVariant& newValue)
{
    // A cleared number is stored as Null.
    DataGrid* g = main_.Grid(index);
    return IsNumericColumn(g, column) && newValue.toString().trimmed().isEmpty() ? QVariant() : newValue;
}

void GridEvents::HeadClick(int index, int column)
{
    DataGrid* g = main_.Grid(index);
    if (column < 0 || column >= g->Cols())
        return;
    if (g->Col() != column)
        g->SetCol(column);
    else
        g->Column(column).SetSelected(false);
}

void GridEvents::RowColChange(int index, Bookmark, int)
{
    AppState& st = main_.State();
    GridSlot& slot = GridSlotOf(st, index);
    try {
        const bool cardView = main_.CardViewShown();
        if (cardView) {
            if (main_.OnRefreshCardView)
                main_.OnRefreshCardView(slot);
            main_.activateWindow();
        }
        // The chart follows the grid the card view shows, else the active grid.
        if (main_.ManaCurveShown() && main_.OnRedrawManaCurve) {
            main_.OnRedrawManaCurve(cardView ? index : st.ActiveGrid, false);
            main_.activateWindow();
        }
    } catch (...) {
        TellCaught(st, QStringLiteral("Grid"));
    }
    if (slot.Kind() == DatabaseKind::Master || slot.QtyColumn() < 0 || slot.Path().isEmpty())
        return;
    // Another row is current: the rows are as they were, so is the count.
    slot.ShowCount();
}

void GridEvents::DblClick(int index)
{
    AppState& st = main_.State();
    if (IsOn(st.Settings.DebugLog))
        st.Trace.Write(QStringLiteral("Row Double-clicked for card view!"));
    DataGrid* g = main_.Grid(index);
    try {
        if (g->Cols() == 0)
            return;
        const QString first = g->Column(0).DataField();
        if (first.isEmpty() || first == QLatin1String("Column 0"))
            return;
    } catch (...) {
        // A grid whose columns are being laid out anew shows no card yet:
        // the double click has nothing to open, and nothing failed.
        return;
    }
    if (!leftButtonDown_)
        return;
    if (OnShowCardView)
        OnShowCardView(index);
    leftButtonDown_ = false;
}

bool GridEvents::CardData_Validate(int index, int action)
{
    if (action == DataControl::ActionUpdate)
        GridSlotOf(main_.State(), index).MarkChanged();
    else if (action == DataControl::ActionClose)
        main_.Grid(index)->Scroll(-99, 0);
    return true;
}
