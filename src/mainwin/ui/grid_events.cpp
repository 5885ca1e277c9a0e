// The events of a grid pane's grid: quantity steps by key and by mouse,
// deletes, the picture chooser, keyboard row selection, column scrolling in a
// locked master grid, the column pop-up, double click and row changes. What
// a handler writes goes through the grid's model, which holds each command
// as one write of the pane's slot.
#include "mainwin/ui/grid_pane.h"

#include "app/app_state.h"
#include "app/path_helpers.h"
#include "app/services.h"
#include "app/ui/ui_command_questions.h"
#include "db/card_database.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "db/master_list.h"
#include "mainwin/grid_logic.h"
#include "mainwin/ui/main_window.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"
#include "platform/text/caught.h"
#include "platform/text/line_ends.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTableView>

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

QString deleteQuestion(int rows)
{
    return (rows == 1 ? QStringLiteral("Delete 1 row?") : QStringLiteral("Delete %1 rows?").arg(QLocale().toString(rows))) + CR
           + QStringLiteral("Deleted rows cannot be restored.");
}

// Whether the row at `row` is an empty one: no Name and no value in `field`.
bool rowIsEmpty(Recordset& rs, Bookmark row, const QString& field)
{
    rs.SetBookmark(row);
    return rs.Value(QStringLiteral("Name")).isNull() && rs.Value(field).isNull();
}

} // namespace

// --- Helpers ---------------------------------------------------------------------------

void GridPane::tellRefusal(int number, const QString& description)
{
    // The field and the value typed into it (when a cell was refused), then
    // the engine's error on a line of its own.
    const QString error = QStringLiteral("Error %1: %2").arg(number).arg(description);
    const DataGrid::Refusal& cell = grid_->RefusedCell();
    ShowMessage(main_.State(),
                cell.Column < 0 || cell.Column >= grid_->Cols()
                    ? error
                    : TypedValueRefusalText(grid_->Column(cell.Column).DataField(), cell.Typed, number, description),
                msgstyle::Critical);
}

void GridPane::tellUnreadableRows(int number, const QString& description)
{
    if (!slot_.DamageFound().isEmpty())
        return;
    ShowMessage(main_.State(), DbErrorText(number, description), msgstyle::Critical);
}

QString GridPane::stepRefusal(const QString& field, const VbError& e)
{
    // A step past what the field holds says so, the field and its limit named.
    if (e.number() == vberr::Overflow)
        return QStringLiteral("%1 holds at most 32767: the step was not stored.").arg(field) + CR +
               QStringLiteral("Error %1: %2").arg(e.number()).arg(e.description());
    return QStringLiteral("The step of %1 was not stored.").arg(field) + CR +
           QStringLiteral("Error %1: %2").arg(e.number()).arg(e.description());
}

bool GridPane::confirmDelete(int rows)
{
    return AskMessage(main_.State(), deleteQuestion(rows), msgstyle::YesNo | msgstyle::Question | msgstyle::DefaultButton2)
           == msgresult::Yes;
}

bool GridPane::qtyKind() const
{
    const DatabaseKind kind = slot_.Kind();
    return !slot_.Path().isEmpty() && (kind == DatabaseKind::Deck || kind == DatabaseKind::Inventory);
}

bool GridPane::masterLocked() const
{
    return slot_.Kind() == DatabaseKind::Master && !IsOn(main_.State().Settings.AllowEdits);
}

bool GridPane::refusedAsReadOnly()
{
    if (!grid_->RecordsReadOnly())
        return false;
    const DatabasePtr db = slot_.Records().Database();
    const QString why = db ? db->ReadOnlyReason() : QString();
    ShowMessage(main_.State(), why.isEmpty() ? QStringLiteral("Cannot update. Database or object is read-only.") : why,
                msgstyle::Exclamation);
    return true;
}

bool GridPane::isNumericColumn(int column) const
{
    if (column < 0 || column >= grid_->Cols())
        return false;
    return grid_->Column(column).DataType() == ColumnType::Long;
}

bool GridPane::stepSelectedRows(int step)
{
    QList<Bookmark> rows;
    for (int n = 0; n < grid_->SelBookmarkCount(); ++n)
        rows.append(grid_->SelBookmark(n));
    if (rows.isEmpty() || !grid_->Model()->Recordset())
        return true;
    // One command: the model has the slot store every step in one
    // transaction, or none of them when the engine refuses one.
    const RowsStepped done = grid_->Model()->StepRows(rows, QStringLiteral("Qty"), step);
    if (done.Failed())
        throw VbError(done.ErrorNumber, done.Description);
    const Bookmark last = done.EmptyRow != NoBookmark ? done.EmptyRow : done.Stepped.value(done.Stepped.size() - 1, NoBookmark);
    if (last != NoBookmark)
        grid_->SetCurrentBookmark(last);
    if (!done.Stepped.isEmpty()) {
        if (!search_->text().isEmpty())
            search_->setFocus();
        clearSearchBox();
        announceStep(int(done.Stepped.size()));
    }
    // An empty row ended the steps: the character goes on to it.
    return done.EmptyRow == NoBookmark;
}

// --- Handlers ------------------------------------------------------------------------------

void GridPane::InitColumnProps()
{
    if (grid_->Mode() != DataGrid::DataMode::Bound)
        return;
    if (grid_->Cols() > 0)
        InitColumns();
}

void GridPane::Click() { main_.ActivateGrid(*this); }
void GridPane::GotFocus() { main_.ActivateGrid(*this); }

void GridPane::LostFocus()
{
    if (grid_->DataChanged())
        grid_->CommitEdit();
}

int GridPane::KeyPress(int keyAscii)
{
    AppState& st = main_.State();
    DataGrid* g = grid_;
    try {
        if (qtyKind() && g->Cols() > 1) {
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
            if (step != 0 && !is(field, "Name") && refusedAsReadOnly())
                return 0;
            if (step != 0) {
                const Bookmark current = g->CurrentBookmark();
                if (current != NoBookmark)
                    g->SelBookmarkAdd(current);
                if (!is(field, "Name")) {
                    try {
                        if (!stepSelectedRows(step))
                            return keyAscii; // an empty row ended the steps; the character goes on
                    } catch (const VbError& e) {
                        // A refused step ends the key: nothing is typed into the cell.
                        ShowMessage(st, stepRefusal(QStringLiteral("Qty"), e), msgstyle::Critical);
                    }
                }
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

int GridPane::KeyDown(int key, int shift)
{
    DataGrid* g = grid_;
    if (key == KeyDelete && shift == 1) {
        DeleteRows();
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
            showColumnPopup(column, heads->viewport()->mapToGlobal(QPoint(heads->sectionViewportPosition(column), heads->height())));
        }
        return 0;
    }
    if (key == KeyLeft || key == KeyRight) {
        if (slot_.Kind() == DatabaseKind::Master && Locked() && !g->DataChanged()) {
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

void GridPane::DeleteRows()
{
    if (!grid_->AllowDelete()) {
        SoundBeep(main_.State(), msgstyle::Exclamation);
        return;
    }
    grid_->DeleteSelectedRows();
}

// A column head pressed with the right or middle button (or the column
// pop-up's key): the column is current and selected while the column pop-up
// is shown.
void GridPane::showColumnPopup(int column, const QPoint& at)
{
    grid_->SetCol(column);
    grid_->Column(column).SetSelected(true);
    QMenu* popup = main_.Popup();
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = connect(popup, &QMenu::aboutToHide, this, [this, column, conn] {
        disconnect(*conn);
        if (column < grid_->Cols())
            grid_->Column(column).SetSelected(false);
    });
    if (main_.OnShowPopup)
        main_.OnShowPopup(*this, at);
    else
        popup->popup(at);
}

void GridPane::MouseDown(int button, int shift, double x, double y)
{
    AppState& st = main_.State();
    DataGrid* g = grid_;
    leftButtonDown_ = button == 1;
    try {
        const DataGrid::Hit hit = g->HitTest(x, y);
        switch (hit.part) {
        case DataGrid::HitColumnHeader:
            if (button != 1 && hit.column >= 0)
                showColumnPopup(hit.column, QCursor::pos());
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
        const RecordsetPtr rs = slot_.Records().Recordset();
        if (!rs || g->Rows() == 0)
            return;
        g->MakeCurrentAt(x, y);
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
        if (!field.isEmpty() && rowIsEmpty(*rs, row, field)) {
            g->MoveLast();
            return;
        }
        if (isNumericColumn(column)) {
            if (masterLocked()) {
                ShowMessage(st, QStringLiteral("Cannot edit master database with Allow Edits unchecked"), msgstyle::Exclamation);
                return;
            }
            const int step = button == 2 ? 1 : (button == 4 ? -1 : 0);
            if (step == 0 || refusedAsReadOnly())
                return;
            // The model has the slot store the step and count it (a step of
            // Sideboard changes the sideboard total).
            const RowsStepped done = g->Model()->StepRows({row}, field, step);
            if (done.Failed()) {
                ShowMessage(st, stepRefusal(field, VbError(done.ErrorNumber, done.Description)), msgstyle::Critical);
                return;
            }
            g->SetCol(column);
            clearSearchBox();
            return;
        }
        if (main_.OnEditCard)
            main_.OnEditCard(*this);
    } catch (const VbError& e) {
        ShowMessage(st, e.description(), msgstyle::Critical);
    } catch (...) {
        TellCaught(st, QStringLiteral("Grid"));
    }
}

void GridPane::BtnClick()
{
    AppState& st = main_.State();
    DataGrid* g = grid_;
    if (!g->AllowUpdate() || masterLocked()) {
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
        const int limit = fieldSize(slot_.Kind(), "Picture");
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
        const CellWritten written = g->Model()->WriteField(row, QStringLiteral("Picture"), value);
        if (!written.Stored)
            throw VbError(written.ErrorNumber, written.Description);
        lastPicturePath_ = PictureFileFor(value, st.Settings.PicturePath);
        // The handler shows the picture in the open card view (true when none is open).
        if (main_.OnShowPicture && !main_.OnShowPicture(*this, lastPicturePath_))
            ShowMessage(st, QStringLiteral("Error loading picture\r") + lastPicturePath_, msgstyle::Critical);
    } catch (const VbError& e) {
        ShowMessage(st, QStringLiteral("Error loading picture\r") + e.description(), msgstyle::Critical);
    }
}

CellUpdate GridPane::BeforeColUpdate(int column, const QVariant&, const QVariant& newValue)
{
    // A cleared number is stored as Null.
    return isNumericColumn(column) && newValue.toString().trimmed().isEmpty() ? QVariant() : newValue;
}

QStringList GridPane::CellChoices(int column, int row, const QString& typed) const
{
    const DatabaseKind kind = slot_.Kind();
    if ((kind != DatabaseKind::Deck && kind != DatabaseKind::Inventory) || column < 0 || column >= grid_->Cols())
        return {};
    const MasterList& master = main_.State().Slots.Master();
    const QString field = grid_->Column(column).DataField();
    try {
        if (is(field, "Name"))
            return master.NamesStartingWith(typed);
        if (is(field, "Edition") && row >= 0) {
            const int nameColumn = grid_->ColumnIndexOf(QStringLiteral("Name"));
            if (nameColumn < 0)
                return {};
            QStringList editions = master.EditionsOf(grid_->Model()->Value(row, nameColumn).toString());
            editions.removeIf([&typed](const QString& e) { return !e.startsWith(typed.trimmed(), Qt::CaseInsensitive); });
            return editions;
        }
    } catch (const VbError&) {
        // Nothing offered: the cell still takes what is typed, and a master
        // list that cannot be read fails where it is read for the card.
        TraceCaught("offering the master list's names");
    }
    return {};
}

void GridPane::HeadClick(int column)
{
    if (column < 0 || column >= grid_->Cols())
        return;
    if (grid_->Col() != column)
        grid_->SetCol(column);
    else
        grid_->Column(column).SetSelected(false);
}

void GridPane::RowColChange(Bookmark, int)
{
    AppState& st = main_.State();
    try {
        const bool cardView = main_.CardViewShown();
        if (cardView) {
            if (main_.OnRefreshCardView)
                main_.OnRefreshCardView(slot_);
            main_.activateWindow();
        }
        // The chart follows the grid the card view shows, else the active grid.
        if (main_.ManaCurveShown() && main_.OnRedrawManaCurve) {
            main_.OnRedrawManaCurve(cardView ? slot_ : main_.ActivePane().Slot(), false);
            main_.activateWindow();
        }
    } catch (...) {
        TellCaught(st, QStringLiteral("Grid"));
    }
    if (slot_.Kind() == DatabaseKind::Master || qtyColumn_ < 0 || slot_.Path().isEmpty())
        return;
    // Another row is current: the rows are as they were, so is the count.
    slot_.ShowCount();
}

void GridPane::DblClick()
{
    AppState& st = main_.State();
    if (IsOn(st.Settings.DebugLog))
        st.Trace.Write(QStringLiteral("Row Double-clicked for card view!"));
    try {
        if (grid_->Cols() == 0)
            return;
        const QString first = grid_->Column(0).DataField();
        if (first.isEmpty() || first == QLatin1String("Column 0"))
            return;
    } catch (...) {
        // A grid whose columns are being laid out anew shows no card yet:
        // the double click has nothing to open, and nothing failed.
        return;
    }
    if (!leftButtonDown_)
        return;
    if (main_.OnShowCardView)
        main_.OnShowCardView(*this);
    leftButtonDown_ = false;
}
