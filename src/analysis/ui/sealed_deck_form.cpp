/*
 * Deals random card packs into a list window and lets the user sort, print, save or look up the
 * cards dealt. The constructor builds the controls and fills the pack box; a buy then finds the
 * chosen pack and deals it line by line, from the master list or, with the inventory button down,
 * from a temporary copy of the default inventory. The list widget itself holds the pool, and
 * sorting, printing and saving read it through Lines(). Both closing and destruction close the
 * inventory copy first and then remove its file.
 */
#include "analysis/ui/sealed_deck_form.h"

#include "db/file_requests.h"
#include "db/master_list.h"
#include "app/ui/field_label.h"
#include "analysis/sealed_packs.h"
#include "analysis/sealed_save.h"
#include "app/app_dir.h"
#include "app/app_state.h"
#include "app/file_choosers.h"
#include "app/random_source.h"
#include "app/services.h"
#include "app/ui/place_form.h"
#include "app/ui/tab_stop_delegate.h"
#include "app/ui/ui_command_questions.h"
#include "app/ui/window_metrics.h"
#include "app/ui/window_registry.h"
#include "cardview/ui/view_card_form.h"
#include "db/busy_cursor.h"
#include "db/database_kind.h"
#include "app/slot_state.h"
#include "db/grid_slot.h"
#include "platform/text/caught.h"
#include "platform/text/line_ends.h"
#include "platform/text/vb_error.h"
#include "print/sealed_print.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextOption>

namespace {

// A buy that ends with this error number stops without a message; a VbError with another number is
// shown to the user.
constexpr int InvalidPropertyValue = 380;

// The parent owns the new control, so the raw pointer needs no delete. The object name is more
// than a label: the constructor finds OK_Button through it.
template <class T>
T* control(QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    T* w = new T(parent);
    w->setObjectName(name);
    PlaceControl(w, left, top, width, height);
    return w;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                    int height, bool bold = false)
{
    auto* b = control<QPushButton>(parent, name, left, top, width, height);
    b->setText(caption);
    b->setFont(ArialFont(bold));
    // In a dialog Qt lets an auto-default button take over Enter while it has the focus. With this
    // off, Enter stays with the one button that build() makes the default.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// build() has to come before the rest, which uses its controls: the scroll helper is given
// OK_Button, and the pack names go into packType_.
SealedDeck::SealedDeck(AppState& state, QWidget* owner) : QDialog(owner), state_(state)
{
    setObjectName(QStringLiteral("SealedDeck"));
    setWindowTitle(QStringLiteral("Generate Practice Sealed Deck"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFont(SansSerifFont(true));
    build();
    SizeWindowToDesign(this, 4620, 6195);
    // On a screen lower than the window, its controls scroll with OK in sight.
    ScrollWhenLargerThanScreen(this, {findChild<QPushButton*>(QStringLiteral("OK_Button"))});
    CenterForm(this);
    // Without a default inventory there is nothing to copy, so packs can then come from the master
    // list only.
    if (state_.Slots.DefaultInventoryPath.isEmpty())
        invCheck_->setEnabled(false);
    // An error while the pack names are collected is told and not passed on, so the window still
    // opens, with an empty pack box.
    try {
        packType_->clear();
        packType_->addItems(SealedPackNames(state_.EditionDefs, state_.EditionCount));
        if (packType_->count() > 0)
            packType_->setCurrentIndex(0);
    } catch (const std::exception&) {
        TellCaught(state_, QStringLiteral("Sealed Deck"));
    }
}

// Repeats the clean-up of closeEvent for a window destroyed without being closed, for example
// together with its owner. After an ordinary close the handle is already gone and
// closeInventoryCopy returns at once.
SealedDeck::~SealedDeck()
{
    closeInventoryCopy();
    RemoveSealedTempInventory(state_.AppDir);
}

// Places are left, top, width and height in twips, inside the 4620 by 6195 design that the
// constructor sizes the window to. The OK button, for example, starts at 5748 and ends at 5748 +
// 360 = 6108, just above the lower edge.
void SealedDeck::build()
{
    auto* caption = control<QLabel>(this, QStringLiteral("SpellTypeCap"), 288, 168, 1344, 192);
    caption->setText(QStringLiteral("Select a Pack:"));
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setFont(ArialFont(true));
    packType_ = control<QComboBox>(this, QStringLiteral("PackType"), 1644, 120, 2676, 330);
    packType_->setEditable(false);
    packType_->setFont(ArialFont());
    TieLabel(caption, packType_);
    auto* buy = button(this, QStringLiteral("BuyCardsBtn"), QStringLiteral("&Buy Cards"), 72, 495, 4476, 348, true);
    auto* label = control<QLabel>(this, QStringLiteral("Label1"), 48, 972, 2568, 192);
    label->setText(QStringLiteral("Cards:"));
    label->setFont(ArialFont(true));
    cardList_ = control<QListWidget>(this, QStringLiteral("CardList"), 45, 1176, 3252, 4050);
    cardList_->setFont(ArialFont());
    TieLabel(label, cardList_);
    // Tab stops in dialog units of the window's font.
    cardList_->setItemDelegate(new TabStopDelegate({.At = {15, 95, 109}, .Columns = true, .UnitsOf = this}, cardList_));
    cardList_->setStyleSheet(QStringLiteral("QListWidget { background: palette(button); }"));
    auto* clear = button(this, QStringLiteral("ClearBtn"), QStringLiteral("&Clear"), 3372, 1176, 1176, 324);
    auto* print = button(this, QStringLiteral("Print"), QStringLiteral("&Print"), 3372, 1548, 1176, 324);
    auto* saveText = button(this, QStringLiteral("SaveText"), QStringLiteral("&Save as Text"), 3372, 1920, 1176, 324);
    auto* saveDeck = button(this, QStringLiteral("SaveDeck0"), QStringLiteral("Save as &Deck"), 3372, 2292, 1176, 324);
    auto* saveInv = button(this, QStringLiteral("SaveDeck1"), QStringLiteral("Save as &Inv"), 3375, 2670, 1176, 324);
    auto* sort = button(this, QStringLiteral("SortByColor"), QStringLiteral("Sort &by Color"), 3372, 3270, 1176, 360);
    invCheck_ = button(this, QStringLiteral("InvCheck"), QStringLiteral("Use Inventory"), 3372, 4425, 1212, 900);
    // A checkable button changes its state before clicked is sent, so InvCheck_Click reads the new
    // state from isChecked().
    invCheck_->setCheckable(true);
    auto* ok = button(this, QStringLiteral("OK_Button"), QStringLiteral("&OK"), 1380, 5748, 1860, 360, true);
    ok->setDefault(true);

    connect(buy, &QPushButton::clicked, this, [this] { BuyCardsBtn_Click(); });
    connect(clear, &QPushButton::clicked, this, [this] { ClearBtn_Click(); });
    connect(print, &QPushButton::clicked, this, [this] { Print_Click(); });
    connect(saveText, &QPushButton::clicked, this, [this] { SaveText_Click(); });
    connect(saveDeck, &QPushButton::clicked, this, [this] { SaveDeck_Click(0); });
    connect(saveInv, &QPushButton::clicked, this, [this] { SaveDeck_Click(1); });
    connect(sort, &QPushButton::clicked, this, [this] { SortByColor_Click(); });
    connect(invCheck_, &QPushButton::clicked, this, [this] { InvCheck_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { OK_Button_Click(); });
    // Mouse events of a list view go to its viewport, not to the list widget, so the filter has to
    // be installed there.
    cardList_->viewport()->installEventFilter(this);
    // A single press only refreshes a card view that is already open; it takes a double click to
    // open one.
    connect(cardList_, &QListWidget::itemPressed, this, [this](QListWidgetItem* item) {
        if (OpenViewCard(state_))
            viewLine(item, false);
    });
    connect(cardList_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // ListMouseDown is -1 after a press of the left button and 0 after another one, so a
        // double click with the right button opens nothing. The reset below makes each opening
        // need a new left press.
        if (ListMouseDown == 0)
            return;
        viewLine(item, true);
        ListMouseDown = 0;
    });
}

// The press is noted and passed on, not swallowed, so the list still selects the line and sends
// itemPressed.
bool SealedDeck::eventFilter(QObject* watched, QEvent* event)
{
    // The button of a press on the list, before the list selects the line.
    if (watched == cardList_->viewport() && event->type() == QEvent::MouseButtonPress)
        ListMouseDown = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton ? -1 : 0;
    return QDialog::eventFilter(watched, event);
}

// The empty line that ends each completed pack is included, so sorting, printing and saving
// receive those lines too.
QStringList SealedDeck::Lines() const
{
    QStringList lines;
    for (int i = 0; i < cardList_->count(); ++i)
        lines << cardList_->item(i)->text();
    return lines;
}

// The request carries nothing but the line's text, and a null item is ignored. Errors are told
// here because this runs from signal handlers, and Qt does not support exceptions that leave a
// slot.
void SealedDeck::viewLine(QListWidgetItem* item, bool show)
{
    if (!item)
        return;
    const ViewCardRequest request = ViewCardRequest::SealedDeck(item->text());
    try {
        if (show)
            ShowViewCard(state_, request, parentWidget());
        else
            RefreshViewCard(state_, request);
    } catch (const std::exception&) {
        TellCaught(state_, QStringLiteral("View Card"));
    }
}

// Repaints at once, because an ordinary update would wait until control is back in the event loop,
// after the whole pack. This way the cards appear one after another, with the newest scrolled
// towards the top.
void SealedDeck::deal(const QString& line)
{
    cardList_->addItem(line);
    cardList_->scrollToItem(cardList_->item(cardList_->count() - 1), QAbstractItemView::PositionAtTop);
    cardList_->viewport()->repaint();
}

void SealedDeck::BuyCardsBtn_Click()
{
    // Refuses a buy that arrives while a pack is still being dealt. Both early returns below set
    // PackBusy back to 0; one that did not would leave later buys refused without a word.
    if (PackBusy == 1)
        return;
    PackBusy = 1;
    // The limit is tested before a pack and not during it, so a list that holds exactly
    // SealedListLimit lines still takes one more whole pack and ends above the limit.
    if (cardList_->count() > SealedListLimit) {
        ShowMessage(state_, QStringLiteral("List Box is full") + CR + QStringLiteral("Click the \"Clear\" button"),
                    msgstyle::Information);
        PackBusy = 0;
        return;
    }
    BusyCursor busy;
    const std::optional<SealedPack> pack =
        FindSealedPack(state_.EditionDefs, state_.EditionCount, packType_->currentText());
    if (!pack) {
        SoundBeep(state_, msgstyle::Exclamation);
        PackBusy = 0;
        return;
    }
    try {
        // Both conditions are needed: the button shows what the user wants, the handle that a copy
        // is really open. If either is missing, the pack comes from the master list.
        const bool inventoryMode = tempInventory_ && invCheck_->isChecked();
        const EditionInfo& edition = state_.EditionDefs[size_t(pack->Edition)];
        const auto dealLine = [this](const QString& line) { deal(line); };
        // Each slot dealt shows at once.
        const auto afterSlot = [this] { cardList_->repaint(); };
        if (inventoryMode)
            OpenSealedPack(edition, pack->Kind, *tempInventory_, true, ProgramRandom(state_), dealLine, afterSlot);
        else
            OpenSealedPackFromMaster(edition, pack->Kind, state_.Slots.Master().Path(), ProgramRandom(state_),
                                     dealLine, afterSlot);
        // An empty line keeps packs bought one after another apart. A pack broken off by an error
        // does not get one, and the lines dealt up to then stay in the list.
        cardList_->addItem(QString());
        cardList_->scrollToItem(cardList_->item(cardList_->count() - 1), QAbstractItemView::PositionAtTop);
    } catch (const VbError& e) {
        if (e.number() != InvalidPropertyValue)
            ShowMessage(state_,
                        QStringLiteral("Buy Cards Error ") + QString::number(e.number()) + CR + e.description(),
                        msgstyle::Critical);
    }
    PackBusy = 0;
}

void SealedDeck::ClearBtn_Click() { cardList_->clear(); }

// The sorted copy must be complete before the list is cleared, because the widget is the only
// place where the pool is kept.
void SealedDeck::SortByColor_Click()
{
    const QStringList sorted = SortSealedList(Lines());
    cardList_->clear();
    cardList_->addItems(sorted);
}

// Uses the same routine as SaveText_Click, but without a file chosen by the user.
void SealedDeck::Print_Click()
{
    QString path;
    RunAndTell(state_, [&](CommandQuestions& questions) { return PrintSealedDeck(state_, questions, Lines(), path); });
}

// An empty pool is refused with a beep before a file is asked for. An empty path from the chooser
// ends the command with nothing written; otherwise the print routine writes the file.
void SealedDeck::SaveText_Click()
{
    if (cardList_->count() == 0) {
        SoundBeep(state_, msgstyle::Question);
        return;
    }
    QString path = ChooseSaveFile(*state_.Ui, QStringLiteral("Choose file to save to"), QString(),
                                  QStringLiteral("sealed.txt"),
                                  ActiveGridPath(state_),
                                  state_.Slots.Master().Path(), AppFolderWithoutSlash(state_.AppDir)).PathOrThrow();
    if (!path.isEmpty())
        RunAndTell(state_, [&](CommandQuestions& questions) { return PrintSealedDeck(state_, questions, Lines(), path); });
}

// Index 0 saves the pool as a deck, any other value as an inventory; the two buttons pass 0 and 1.
void SealedDeck::SaveDeck_Click(int Index)
{
    const QStringList lines = Lines();
    if (lines.isEmpty()) {
        SoundBeep(state_, msgstyle::Question);
        return;
    }
    UiCommandQuestions questions(state_);
    TellOutcome(state_, SaveSealedPool(state_, questions, lines, Index == 0 ? DatabaseKind::Deck : DatabaseKind::Inventory).End);
    activateWindow();
}

// May be called whether or not a copy is open. The handle is dropped even when Close throws a
// std::exception, so UsingInventory() is false afterwards. The file stays on disk until
// RemoveSealedTempInventory is called.
void SealedDeck::closeInventoryCopy()
{
    if (!tempInventory_)
        return;
    try {
        tempInventory_->Close();
    } catch (const std::exception&) {
        // A copy of the program's own that is only read: its close loses nothing.
        TraceCaught("closing the sealed-deck inventory copy");
    }
    tempInventory_.reset();
}

// Each click first drops the copy in use. Switching off ends there; switching on makes a new copy,
// so later changes to the inventory are picked up by turning the button off and on again.
void SealedDeck::InvCheck_Click()
{
    closeInventoryCopy();
    if (!invCheck_->isChecked())
        return;
    bool copied = false;
    {
        // The block around this cursor ends it before the closing message waits for the user.
        BusyCursor busy;
        const Outcome copy = CopyInventory(state_);
        TellOutcome(state_, copy);
        copied = copy.Done();
        if (copied) {
            try {
                tempInventory_ = OpenSealedTempInventory(state_.AppDir);
            } catch (const VbError& e) {
                ShowMessage(state_, QStringLiteral("Error ") + QString::number(e.number()) + QStringLiteral(": ") +
                                        e.description(),
                            msgstyle::Critical);
                // A copy that was made but cannot be opened counts as no copy, so the button comes
                // up again below.
                copied = false;
            }
        }
    }
    // setChecked does not send clicked, so putting the button back does not run this handler a
    // second time.
    if (!copied) {
        // Without a copy the packs keep coming from the master list.
        invCheck_->setChecked(false);
        return;
    }
    ShowMessage(state_, QStringLiteral("Now using ") + state_.Slots.DefaultInventoryPath +
                            QStringLiteral(" to generate packs"),
                msgstyle::Exclamation);
}

void SealedDeck::OK_Button_Click() { close(); }

// The handle has to be closed before the file is removed, since Windows normally refuses to delete
// a file that is still open. ShowSealedDeck sets WA_DeleteOnClose, so the destructor follows
// later.
void SealedDeck::closeEvent(QCloseEvent* event)
{
    closeInventoryCopy();
    RemoveSealedTempInventory(state_.AppDir);
    QDialog::closeEvent(event);
}

// The registry keeps a QPointer, which becomes null by itself when the window is destroyed, so a
// closed and deleted window is not returned here.
SealedDeck* OpenSealedDeck(AppState& state) { return OpenWindow<SealedDeck>(state).data(); }

// The master list is asked for only when a new window has to be made. An open window is just
// brought to the front and keeps its pool.
SealedDeck* ShowSealedDeck(AppState& state, QWidget* owner)
{
    QPointer<SealedDeck>& open = OpenWindow<SealedDeck>(state);
    if (!open) {
        if (state.Slots.Master().Path().isEmpty()) {
            ShowMessage(state,
                        QStringLiteral("There is no Master Database defined.") + CR +
                            QStringLiteral("You must load a Master Database first."),
                        msgstyle::Information);
            return nullptr;
        }
        open = new SealedDeck(state, owner);
        open->setAttribute(Qt::WA_DeleteOnClose);
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open.data();
}
