/*
 * Edits a working copy of the saved queries, with the names held in the list's items and the SQL
 * texts in texts_ under the same row numbers, so adding, deleting and moving must change both.
 * Selecting a row fills the two boxes through showSelection, and typing in them writes back to the
 * current row; showing_ tells the two directions apart. AppState's queries and the Query menu
 * change when OK is pressed, while a test runs the working text on the active grid straight away.
 * The event filter turns mouse moves into drag steps and limits typing.
 */
#include "search/ui/sql_form.h"

#include "app/ui/field_label.h"
#include "app/ui/button_box.h"
#include "app/ui/window_registry.h"
#include "app/app_state.h"
#include "app/services.h"
#include "app/ui/place_form.h"
#include "db/grid_slot.h"
#include "db/busy_cursor.h"
#include "db/slot_database.h"
#include "platform/dao/database.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"
#include "search/ui/search_host.h"
#include "platform/text/caught.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace {


// Counts the characters as shown. Each "&" is doubled when stored, so a stored name can be longer
// than this.
constexpr int MaxNameLength = 40;
// Held in two places: eventFilter stops typed characters, and the SQL box's textChanged handler
// cuts what a paste adds.
constexpr int MaxSqlLength = 1000;

// A stored name is a menu caption, where "&&" stands for one "&"; the list
// and the name box show the name itself.
QString ShownQueryName(QString stored)
{
    // Pairs are replaced from left to right, so "R&&D" gives "R&D" and "&&&&" gives "&&".
    return stored.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// The inverse of ShownQueryName: "R&D" is stored as "R&&D", and loading it again gives back the
// same name.
QString StoredQueryName(QString shown)
{
    return shown.replace(QStringLiteral("&"), QStringLiteral("&&"));
}
const QString NewQueryText = QStringLiteral("SELECT * FROM Cards WHERE ");

// The button carries an icon and no text, so the tip also serves as the name a screen reader
// announces. The parent owns the button.
QToolButton* pictureButton(QWidget* parent, const char* name, const QString& tip, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(false);
    return b;
}

} // namespace

SQLForm::SQLForm(AppState& state, SearchHost& host, QWidget* parent) : QDialog(parent), state_(state), host_(host)
{
    setObjectName(QStringLiteral("SQLForm"));
    setWindowTitle(QStringLiteral("Edit Custom SQL Query"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("SQLList"));
    list_->setAccessibleName(QStringLiteral("Saved queries"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list_->setMinimumWidth(180);
    // An item view receives its mouse events on the viewport, so a filter on the list itself would
    // miss the drag.
    list_->viewport()->installEventFilter(this);

    auto* add = pictureButton(this, "AddBtn", QStringLiteral("Add"), QStyle::SP_FileDialogNewFolder);
    auto* del = pictureButton(this, "DeleteBtn", QStringLiteral("Delete"), QStyle::SP_TrashIcon);
    auto* test = pictureButton(this, "TestBtn", QStringLiteral("Test"), QStyle::SP_MediaPlay);
    connect(add, &QToolButton::clicked, this, &SQLForm::AddBtn_Click);
    connect(del, &QToolButton::clicked, this, &SQLForm::DeleteBtn_Click);
    // The query runs under the progress box (its loop takes Cancel).
    connect(test, &QToolButton::clicked, this, [this] { RunCommand(state_, [this] { TestBtn_Click(); }); });

    nameBox_ = new QLineEdit(this);
    nameBox_->setObjectName(QStringLiteral("NameBox"));
    nameBox_->setMaxLength(MaxNameLength);
    nameBox_->installEventFilter(this);
    sqlBox_ = new QPlainTextEdit(this);
    sqlBox_->setObjectName(QStringLiteral("SQLBox"));
    sqlBox_->installEventFilter(this);
    sqlBox_->setMinimumSize(360, 160);

    connect(list_, &QListWidget::currentRowChanged, this, [this] { showSelection(); });
    connect(nameBox_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (showing_)
            return;
        // With no entry selected there is no item to rename, and the typed name goes nowhere.
        if (QListWidgetItem* item = list_->currentItem())
            item->setText(text);
    });
    connect(sqlBox_, &QPlainTextEdit::textChanged, this, [this] {
        if (showing_)
            return;
        // A paste is held to the length that typing is held to: what goes
        // past it is dropped from the end of the inserted text.
        const int excess = int(sqlBox_->toPlainText().size()) - MaxSqlLength;
        // The cursor stands behind the pasted text, so the cut runs backwards from it. With 990
        // characters and 30 pasted at position 100, the size is 1020, the excess 20 and the cursor
        // at 130: positions 110 to 129 go, and the first ten pasted characters stay.
        if (excess > 0) {
            QTextCursor c = sqlBox_->textCursor();
            const int end = c.position();
            c.setPosition(std::max(0, end - excess));
            c.setPosition(end, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            sqlBox_->setTextCursor(c);
            return; // the removal comes back through this handler
        }
        const int row = list_->currentRow();
        if (row >= 0 && row < texts_.size())
            texts_[row] = sqlBox_->toPlainText();
    });

    auto* load = new QPushButton(QStringLiteral("&Load Current Query from Grid"), this);
    load->setObjectName(QStringLiteral("LoadQuery"));
    // Push buttons in a dialog are auto-default unless told otherwise; with the focus on this one,
    // Enter would then load the grid's query instead of pressing OK.
    load->setAutoDefault(false);
    auto* buttons = new ButtonBox(this);
    auto* ok = buttons->add(QStringLiteral("OK_Button"), QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    auto* cancel = buttons->add(QStringLiteral("Cancel_Button"), QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setAutoDefault(false);
    connect(load, &QPushButton::clicked, this, &SQLForm::LoadQuery_Click);
    connect(ok, &QPushButton::clicked, this, &SQLForm::OK_Button_Click);
    connect(cancel, &QPushButton::clicked, this, &SQLForm::Cancel_Button_Click);

    auto* tools = new QHBoxLayout;
    tools->addWidget(add);
    tools->addWidget(del);
    tools->addWidget(test);
    tools->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(tools);
    left->addWidget(list_, 1);
    auto* right = new QVBoxLayout;
    auto* nameLabel = new QLabel(QStringLiteral("Name:"), this);
    auto* sqlLabel = new QLabel(QStringLiteral("SQL SELECT String :"), this);
    TieLabel(nameLabel, nameBox_);
    TieLabel(sqlLabel, sqlBox_);
    right->addWidget(nameLabel);
    right->addWidget(nameBox_);
    right->addWidget(sqlLabel);
    right->addWidget(sqlBox_, 1);
    right->addWidget(load, 0, Qt::AlignLeft);
    right->addWidget(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    // Load: a copy of the stored queries, at most 30 of them.
    const int count = std::clamp<int>(state_.Settings.QueryCount, 0, std::min<int>(MaxEntries, QuerySlots));
    // The stored count is clamped first, so a negative one loads nothing and one that is too large
    // stops at the end of the arrays.
    for (int i = 0; i < count; ++i) {
        list_->addItem(ShownQueryName(state_.QueryName[size_t(i)]));
        texts_ << state_.QueryText[size_t(i)];
    }
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    showSelection();
    // Centred once it holds what it shows, at the size it opens with.
    CenterForm(this);
}

int SQLForm::EntryCount() const
{
    return list_->count();
}

QString SQLForm::EntryName(int i) const
{
    // An index out of range gives an empty string; item(i) would return null there.
    return i >= 0 && i < list_->count() ? list_->item(i)->text() : QString();
}

QString SQLForm::EntryText(int i) const
{
    return i >= 0 && i < texts_.size() ? texts_[i] : QString();
}

void SQLForm::showSelection()
{
    const int row = list_->currentRow();
    if (row < 0 || row >= texts_.size())
        return;
    // The boxes send textChanged from inside these calls. The flag marks the change as the
    // program's own, so the handlers do not take it for an edit.
    showing_ = true;
    nameBox_->setText(list_->item(row)->text());
    sqlBox_->setPlainText(texts_[row]);
    showing_ = false;
}

void SQLForm::AddBtn_Click()
{
    if (list_->count() >= MaxEntries) {
        SoundBeep(state_, msgstyle::Exclamation);
        return;
    }
    // The text must be in place before the row is selected, because the selection change reads
    // texts_ at that row through showSelection.
    texts_ << NewQueryText;
    list_->addItem(QStringLiteral("New"));
    list_->setCurrentRow(list_->count() - 1);
    showSelection();
}

void SQLForm::DeleteBtn_Click()
{
    const int i = list_->currentRow();
    if (i >= 0) {
        showing_ = true;
        // takeItem gives up ownership, hence the delete. It can also move the current row while
        // texts_ still holds the deleted entry's text, which is why the boxes are filled again at
        // the end, once both agree.
        delete list_->takeItem(i);
        texts_.removeAt(i);
        showing_ = false;
        // The row number is kept where possible: deleting row 1 of five selects the former row 2,
        // now row 1, and deleting row 4 selects row 3.
        if (list_->count() > 0)
            list_->setCurrentRow(std::min(i, list_->count() - 1));
        else
            list_->setCurrentRow(-1);
    }
    showSelection();
}

// Runs the selected entry's working text on the real grid, in three steps: check, set the source,
// refresh. After a success the grid stays on the tested query; after an error it goes back to the
// source it had.
void SQLForm::TestBtn_Click()
{
    // The query is tried on the grid the user activated last.
    if (!host_.ActiveGrid)
        return;
    GridSlot& slot = host_.ActiveGrid();
    DataGrid* g = host_.Grid ? host_.Grid(slot) : nullptr;
    if (g)
        g->Scroll(-99, 0);
    const int row = list_->currentRow();
    if (row < 0 || row >= texts_.size()) {
        SoundBeep(state_, msgstyle::Question);
        return;
    }
    if (slot.Path().isEmpty()) {
        ShowMessage(state_, QStringLiteral("No card list defined"), msgstyle::Exclamation);
        return;
    }
    const QString sql = texts_[row];
    // Taken before the first step, as the source to return to when a later one fails.
    const QString previous = slot.RecordSource();
    BusyCursor busy;
    // Each step runs under the error rule: 3265 passes on to the next step,
    // any other error ends the test with a message; the user's own stop of
    // the query (Cancel or Esc in its progress box) ends it without one.
    auto step = [&](const std::function<void()>& work) {
        try {
            work();
            return true;
        } catch (const VbError& e) {
            // True means "go on", so a missing item counts as a finished step.
            if (e.number() == vberr::ItemNotFound)
                return true;
            if (!StoppedByUser(e))
                ShowMessage(state_,
                            QStringLiteral("SQL Error ") + QString::number(e.number()) + QLatin1Char('\r') + e.description(),
                            msgstyle::Critical);
        }
        // The grid keeps showing what it showed before.
        if (slot.RecordSource() != previous) {
            // Reached only when the source has really changed; a query refused by the check leaves
            // the grid alone, without another read.
            try {
                slot.SetRecordSource(previous);
                slot.Refresh();
            } catch (const VbError&) {
                // The query's error is told above; a grid that cannot show
                // its earlier rows again fails on its next read, and tells it.
                TraceCaught("showing the grid's earlier rows again");
            }
        }
        return false;
    };
    // A saved query is the user's own text: it must be one read-only SELECT
    // before the grid runs it.
    if (!step([&] {
            // A missing database is thrown as an error too, so that it takes the same path through
            // step as a refused query: one message, and the test ends.
            if (DatabasePtr db = slot.Handle())
                CheckReadOnlySelect(db, sql);
            else
                throw VbError(vberr::QueryRefused, QStringLiteral("No database is open for the grid."));
        }))
        return;
    // Kept apart from the refresh, so that an ItemNotFound raised here still lets the refresh run.
    if (!step([&] {
            slot.SetRecordSource(sql);
        }))
        return;
    // The grid shows the query's rows: its count label counts them.
    if (step([&] { slot.Refresh(); }) && host_.UpdateCardCount)
        host_.UpdateCardCount(slot);
}

// showing_ is off here, so a query within the length limit is stored in the selected entry by the
// textChanged handler, just as if it had been typed.
void SQLForm::LoadQuery_Click()
{
    // The query of the grid the user activated last.
    if (host_.ActiveGrid)
        sqlBox_->setPlainText(host_.ActiveGrid().Records().RecordSource());
}

void SQLForm::OK_Button_Click()
{
    const int n = std::min(list_->count(), MaxEntries);
    state_.Settings.QueryCount = int16_t(n);
    for (int i = 0; i < n; ++i) {
        // The menu gets the stored form with doubled "&", since a single one would be read as the
        // mark of an access key.
        state_.QueryName[size_t(i)] = StoredQueryName(list_->item(i)->text());
        state_.QueryText[size_t(i)] = texts_.value(i);
        if (host_.SetQueryMenuItem)
            host_.SetQueryMenuItem(i, state_.QueryName[size_t(i)], true);
    }
    // Items past the last entry are hidden: with 12 queries, items 12 to 29. Names left in the
    // arrays there do no harm, as loading stops at QueryCount.
    for (int i = n; i < MaxEntries; ++i)
        if (host_.SetQueryMenuItem)
            host_.SetQueryMenuItem(i, i < QuerySlots ? state_.QueryName[size_t(i)] : QString(), false);
    accept();
}

// Drops the working copy but does not undo a test: the grid keeps the query it was last given.
void SQLForm::Cancel_Button_Click()
{
    reject();
}

void SQLForm::SQLList_BeginDrag()
{
    const int row = list_->currentRow();
    if (row < 0)
        return;
    dragging_ = true;
    dragIndex_ = row;
    dragText_ = texts_.value(row);
    // The pointer positions come in twips, so the row height is converted as well. At 96 dpi a
    // pixel is 15 twips, and a row of 18 pixels becomes 270. Both lower bounds of 1 keep the later
    // division from a zero or negative height.
    const int rowPx = std::max(1, list_->sizeHintForRow(0));
    dragRowHeight_ = std::max(1, int(std::lround(vb::PixelsToTwips(rowPx, logicalDpiY()))));
}

void SQLForm::SQLList_DragOver(double yTwips)
{
    const int count = list_->count();
    QScrollBar* bar = list_->verticalScrollBar();
    const double heightTwips = vb::PixelsToTwips(list_->viewport()->height(), logicalDpiY());
    // Within 100 twips of the upper or lower edge the list scrolls by one row per call. The bar
    // counts rows, not pixels, because the list scrolls per item.
    if (yTwips <= 100 && bar->value() > 0)
        bar->setValue(bar->value() - 1);
    if (yTwips > heightTwips - 100 && list_->currentRow() + 1 < count)
        bar->setValue(bar->value() + 1);
    // First visible row plus the whole rows above the pointer: with the bar at 3, y at 600 and
    // rows of 270, this is 3 + 2 = 5. The division rounds towards zero, so a pointer slightly
    // above the list still means the first visible row.
    const int target = bar->value() + int(std::lround(yTwips)) / std::max(1, dragRowHeight_);
    if (target < 0 || target >= count || target == dragIndex_ || dragIndex_ < 0 || dragIndex_ >= count)
        return;
    // The entry moves to a neighbouring row or not at all: dragged from row 2, a pointer over row
    // 4 does nothing until it comes back to row 3 or 1. An entry without a name stays put.
    if (list_->item(dragIndex_)->text().isEmpty() || std::abs(target - dragIndex_) > 1)
        return;
    // For neighbours, swapping the texts gives the same order as taking the item out and inserting
    // it at the target, so names and texts stay paired.
    texts_[dragIndex_] = texts_[target];
    texts_[target] = dragText_;
    showing_ = true;
    QListWidgetItem* item = list_->takeItem(dragIndex_);
    list_->insertItem(target, item);
    showing_ = false;
    // Taking the item out moved the selection elsewhere; this brings it back to the dragged entry
    // and its text into the boxes.
    list_->setCurrentRow(target);
    dragIndex_ = target;
}

bool SQLForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->buttons() == Qt::LeftButton) {
                // The drag begins with the first move, not the press, so the list has already
                // selected the pressed row by then. With no row selected, dragging_ stays false.
                if (!dragging_)
                    SQLList_BeginDrag();
                if (dragging_)
                    SQLList_DragOver(vb::PixelsToTwips(me->position().y(), logicalDpiY()));
                // Keeps the move from the list, which would otherwise drag its own selection along
                // and change the current row under the drag.
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            SQLList_EndDrag();
        }
    } else if (event->type() == QEvent::KeyPress) {
        // Enter in the name box is swallowed, or it would press the default OK button. At the SQL
        // limit, printable keys are stopped unless they replace a selection; Backspace and other
        // keys without printable text pass.
        auto* ke = static_cast<QKeyEvent*>(event);
        if (watched == nameBox_ && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter))
            return true;
        // The SQL box takes at most 1000 typed characters.
        if (watched == sqlBox_ && !ke->text().isEmpty() && ke->text().at(0).isPrint()
            && !sqlBox_->textCursor().hasSelection() && sqlBox_->toPlainText().size() >= MaxSqlLength)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

SQLForm* SQLForm::ShowEditor(AppState& state, SearchHost& host)
{
    // A reference to the pointer kept for the program's state. QPointer turns null when the form
    // is destroyed, so a closed editor is built anew from the stored queries, while an open one
    // comes forward with its unsaved edits.
    QPointer<SQLForm>& open = OpenWindow<SQLForm>(state);
    if (open) {
        open->show();
        open->raise();
        open->activateWindow();
        return open.data();
    }
    auto* f = new SQLForm(state, host, host.Window);
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->setModal(false);
    open = f;
    f->show();
    return f;
}
