#include "search/ui/grid_search.h"

#include "app/ui/announce.h"
#include "app/ui/ui_command_questions.h"
#include "app/app_state.h"
#include "app/services.h"
#include "db/busy_cursor.h"
#include "db/grid_slot.h"
#include "db/record_selection.h"
#include "db/slot_database.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"
#include "platform/text/vb_error.h"
#include "search/find_criteria.h"
#include "search/prefix_search.h"
#include "search/ui/find_form.h"
#include "search/ui/search_host.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
#include <memory>

GridSearch::GridSearch(AppState& state, SearchHost& host, QObject* parent) : QObject(parent), state_(state), host_(host)
{
}

void GridSearch::AttachSearchBox(GridSlot& slot, QLineEdit* box)
{
    if (!box)
        return;
    boxes_.push_back(Box{&slot, box, false});
    box->installEventFilter(this);
    // What the box starts runs as a command does, under the progress box: a
    // user query's search takes Cancel, and no other input meanwhile.
    connect(box, &QLineEdit::textChanged, this, [this, &slot] { RunCommand(state_, [this, &slot] { DBSearch_Change(slot); }); });
}

GridSearch::Box* GridSearch::boxOf(const GridSlot& slot)
{
    for (Box& b : boxes_)
        if (b.Slot == &slot)
            return &b;
    return nullptr;
}

const GridSearch::Box* GridSearch::boxOf(const GridSlot& slot) const
{
    for (const Box& b : boxes_)
        if (b.Slot == &slot)
            return &b;
    return nullptr;
}

GridSearch::Box* GridSearch::boxOf(const QObject* edit)
{
    for (Box& b : boxes_)
        if (b.Edit == edit)
            return &b;
    return nullptr;
}

QLineEdit* GridSearch::SearchBox(const GridSlot& slot) const
{
    const Box* b = boxOf(slot);
    return b ? b->Edit : nullptr;
}

bool GridSearch::SearchTextSelected(const GridSlot& slot) const
{
    const Box* b = boxOf(slot);
    return b && b->Selected;
}

void GridSearch::SearchGrid(GridSlot& slot)
{
    if (slot.Path().isEmpty())
        return;
    DataGrid* g = host_.Grid ? host_.Grid(slot) : nullptr;
    QLineEdit* box = SearchBox(slot);
    if (!g || g->Rows() == 0)
        return;
    std::unique_ptr<BusyCursor> busy;
    try {
        RecordsetPtr rs = slot.Records().Recordset();
        if (!rs)
            return;
        const QString text = box ? box->text().trimmed() : QString();
        if (text.isEmpty()) {
            rs->MoveFirst();
            g->MoveFirst();
            return;
        }
        busy = std::make_unique<BusyCursor>();
        const Bookmark kept = g->CurrentBookmark();

        const int first = g->ColumnAtPosition(0);
        const QString field =
            PrefixSearchField(IsOn(state_.Settings.SearchNameOnly), first >= 0 ? g->Column(first).DataField() : QString());
        const QString criteria = BuildPrefixSearchCriteria(field, text);
        bool found = false;
        if (!criteria.isEmpty()) {
            rs->FindFirst(criteria);
            found = !rs->NoMatch();
        }
        if (!found) {
            if (kept != NoBookmark)
                rs->SetBookmark(kept);
            Announce(QStringLiteral("No match"));
        } else {
            const Bookmark b = rs->GetBookmark();
            g->SelBookmarksClear();
            g->SetCurrentBookmark(b);
            // The found row becomes the first row shown.
            g->SetFirstRow(b);
            g->SelBookmarkAdd(b);
            g->Model()->DeferIdleKeysetRead();
            // What the search found, for a screen reader: the row's search
            // field and where it stands.
            const int row = g->Model()->RowOf(b);
            const int column = g->ColumnIndexOf(field);
            if (row >= 0)
                Announce(QStringLiteral("%1, row %2 of %3")
                             .arg(column >= 0 ? g->Model()->Text(row, column) : QString())
                             .arg(QLocale().toString(row + 1), QLocale().toString(g->Rows())));
        }
    } catch (const VbError& e) {
        busy.reset();
        if (!StoppedByUser(e))
            ShowMessage(state_, QStringLiteral("Search Error ") + QString::number(e.number()) + QStringLiteral(": ") + e.description(),
                        msgstyle::Critical);
    }
}

void GridSearch::ClearSearchBox(GridSlot& slot)
{
    QLineEdit* box = SearchBox(slot);
    if (!box)
        return;
    const bool wasOn = IsOn(state_.Settings.SearchOnEnterOnly);
    state_.Settings.SearchOnEnterOnly = -1;
    box->setText(QString());
    state_.Settings.SearchOnEnterOnly = wasOn ? -1 : 0;
}

void GridSearch::DBSearch_Change(GridSlot& slot)
{
    if (!IsOn(state_.Settings.SearchOnEnterOnly))
        SearchGrid(slot);
}

bool GridSearch::DBSearch_KeyPress(GridSlot& slot, QChar ch)
{
    if (Box* b = boxOf(slot))
        b->Selected = false;
    const ushort code = ch.unicode();
    if (code == 13) {
        SearchGrid(slot);
        return true;
    }
    if (code == 34 || code == 91)
        return true;
    if (code == 43 || code == 45) {
        if (DataGrid* g = host_.Grid ? host_.Grid(slot) : nullptr)
            g->PassCharacter(code);
        ClearSearchBox(slot);
        return true;
    }
    return false;
}

bool GridSearch::DBSearch_KeyDown(GridSlot& slot, int key, Qt::KeyboardModifiers modifiers)
{
    if (Box* b = boxOf(slot))
        b->Selected = false;
    DataGrid* g = host_.Grid ? host_.Grid(slot) : nullptr;
    if (!g || g->Rows() == 0)
        return false;
    bool consumed = false;
    try {
        const bool shift = modifiers & Qt::ShiftModifier;
        switch (key) {
        case Qt::Key_PageUp:
            g->MoveRecords(-g->VisibleRows());
            consumed = true;
            break;
        case Qt::Key_PageDown:
            g->MoveRecords(g->VisibleRows());
            consumed = true;
            break;
        case Qt::Key_End:
            if (!shift) {
                g->MoveLast();
                consumed = true;
            }
            break;
        case Qt::Key_Home:
            if (!shift) {
                g->MoveFirst();
                consumed = true;
            }
            break;
        case Qt::Key_Up:
            g->MovePrevious();
            consumed = true;
            break;
        case Qt::Key_Down:
            g->MoveNext();
            consumed = true;
            break;
        default:
            break;
        }
        g->SelBookmarksClear();
        const Bookmark current = g->CurrentBookmark();
        if (current != NoBookmark)
            g->SelBookmarkAdd(current);
    } catch (const VbError& e) {
        if (!StoppedByUser(e))
            ShowMessage(state_, QStringLiteral("DB Search Error\r") + e.description(), msgstyle::Critical);
    }
    return consumed;
}

void GridSearch::DBSearch_MouseDown(GridSlot& slot)
{
    Box* b = boxOf(slot);
    if (!b)
        return;
    if (!b->Selected) {
        b->Edit->setSelection(0, std::min<int>(20, int(b->Edit->text().size())));
        b->Selected = true;
    } else {
        b->Edit->deselect();
        b->Selected = false;
    }
}

bool GridSearch::eventFilter(QObject* watched, QEvent* event)
{
    const Box* box = boxOf(watched);
    if (!box)
        return QObject::eventFilter(watched, event);
    GridSlot& grid = *box->Slot;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        bool consumed = false;
        RunCommand(state_, [&] {
            if (DBSearch_KeyDown(grid, ke->key(), ke->modifiers())) {
                consumed = true;
                return;
            }
            QChar ch;
            if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
                ch = QChar(13);
            else if (ke->text().size() == 1)
                ch = ke->text().at(0);
            consumed = !ch.isNull() && DBSearch_KeyPress(grid, ch);
        });
        if (consumed)
            return true;
        break;
    }
    case QEvent::MouseButtonPress: {
        // The box places the caret first; the selection rule follows.
        QObject* box = watched;
        box->removeEventFilter(this);
        QCoreApplication::sendEvent(box, event);
        box->installEventFilter(this);
        DBSearch_MouseDown(grid);
        return true;
    }
    case QEvent::FocusIn:
        if (host_.ActivateGrid)
            host_.ActivateGrid(grid);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void GridSearch::ToggleFind(GridSlot& slot)
{
    if (findToggleBusy_)
        return;
    findToggleBusy_ = true;
    if (host_.ActivateGrid)
        host_.ActivateGrid(slot);
    if (slot.Path().isEmpty()) {
        ShowMessage(state_, QStringLiteral("No card list defined"), msgstyle::Exclamation);
    } else if (host_.FindButtonPressed && host_.FindButtonPressed(slot)) {
        FindForm form(state_, host_, slot, host_.Window);
        form.exec();
    } else {
        {
            BusyCursor busy;
            slot.KeepLayout();
            UiCommandQuestions questions(state_);
            SelectRecords(state_, slot, QString(), questions);
            if (IsOn(state_.Settings.UpdateCardCount))
                CountCards(state_, slot, QString());
            slot.SearchHeld(false);
        }
        state_.FindCriteria.clear();
        state_.FindCriteriaKind = DatabaseKind::None;
        if (DataGrid* g = host_.Grid ? host_.Grid(slot) : nullptr)
            g->SelBookmarksClear();
    }
    findToggleBusy_ = false;
}

void GridSearch::FindNextMatch(GridSlot& slot)
{
    if (host_.ActivateGrid)
        host_.ActivateGrid(slot);
    if (slot.Path().isEmpty()) {
        ShowMessage(state_, QStringLiteral("No card list defined"), msgstyle::Exclamation);
        return;
    }
    // The last find may have been made on a grid of another kind, whose
    // fields this grid may lack: its input is applied again to this kind.
    QString criteria = state_.FindCriteria;
    const DatabaseKind kind = slot.Kind();
    if (!criteria.isEmpty() && state_.FindCriteriaKind != DatabaseKind::None && state_.FindCriteriaKind != kind) {
        const FindStateType& f = state_.FindState;
        criteria = BuildFindCriteria(kind, FindDialogChecks(f, kind), f.Text1, f.Text2, f.AndOr);
    }
    if (criteria.isEmpty()) {
        slot.SearchHeld(true);
        ToggleFind(slot);
        return;
    }
    DataGrid* g = host_.Grid ? host_.Grid(slot) : nullptr;
    RecordsetPtr rs = slot.Records().Recordset();
    if (!g || !rs)
        return;
    bool found = false;
    try {
        BusyCursor busy;
        // Continue after the grid's current row.
        const Bookmark current = g->CurrentBookmark();
        if (current != NoBookmark)
            rs->SetBookmark(current);
        rs->FindNext(criteria);
        found = !rs->NoMatch();
        if (found) {
            const Bookmark b = rs->GetBookmark();
            g->SelBookmarksClear();
            g->SetCurrentBookmark(b);
            g->SelBookmarkAdd(b);
            const int row = g->Model()->RowOf(b);
            if (row >= 0)
                Announce(QStringLiteral("Row %1 of %2").arg(QLocale().toString(row + 1), QLocale().toString(g->Rows())));
        }
    } catch (const VbError& e) {
        if (!StoppedByUser(e))
            ShowMessage(state_, QStringLiteral("Find Error ") + QString::number(e.number()) + QLatin1Char('\r') + e.description(),
                        msgstyle::Critical);
        return;
    }
    if (!found)
        ShowMessage(state_, QStringLiteral("No more matching records"), msgstyle::Information);
}
