#include "transfer/ui/addsubinv_form.h"

#include "app/ui/field_label.h"
#include "app/app_dir.h"
#include "app/app_state.h"
#include "app/path_helpers.h"
#include "app/services.h"
#include "app/ui/button_box.h"
#include "app/ui/place_form.h"
#include "app/ui/ui_command_questions.h"
#include "app/ui/window_metrics.h"
#include "db/file_requests.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "platform/text/line_ends.h"
#include "transfer/ui/log_viewer.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

} // namespace

addsubinvfrm::addsubinvfrm(AppState& state, const QString& deckPath, const QString& inventoryPath,
                           const TransferFindings& findings, QWidget* owner)
    : QDialog(owner), state_(state), deckPath_(deckPath), inventoryPath_(inventoryPath),
      direction_(findings.Direction)
{
    setObjectName(QStringLiteral("addsubinvfrm"));
    setWindowTitle(QStringLiteral("Quorvane"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(SansSerifFont());
    auto place = [](QWidget* w, const char* name, int l, int t, int wd, int h) {
        w->setObjectName(QString::fromLatin1(name));
        PlaceControl(w, l, t, wd, h);
    };

    label1_ = new QLabel(QStringLiteral("DeckName:"), this);
    label1_->setFont(ArialFont(true));
    label1_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    place(label1_, "Label1", 120, 0, 990, 195);
    lbldname_ = new QLabel(deckPath, this);
    lbldname_->setFont(ArialFont());
    place(lbldname_, "lbldname", 1200, 0, 4800, 255);
    lbl2_ = new QLabel(QStringLiteral("Results:"), this);
    place(lbl2_, "lbl2", 120, 360, 615, 255);
    lblstatus_ = new QLabel(findings.Status, this);
    lblstatus_->setFont(ArialFont());
    place(lblstatus_, "lblstatus", 840, 360, 5175, 255);
    lstresults_ = new QListWidget(this);
    lstresults_->addItems(findings.Lines);
    place(lstresults_, "lstresults", 120, 600, 5895, 3570);
    TieLabel(lbl2_, lstresults_);

    const bool importing = direction_ == TransferDirection::IntoInventory;
    // Finish, Copy and Cancel in one box where the design has them, 645
    // twips apart; Cancel is the default button.
    auto* buttons = new ButtonBox(this);
    cmdFinish_ = buttons->add(QStringLiteral("cmdFinish"),
                              importing ? QStringLiteral("&Finish Import") : QStringLiteral("&Finish Export"),
                              QDialogButtonBox::AcceptRole);
    cmdFinish_->setProperty("Tag", importing ? QStringLiteral("2") : QStringLiteral("1"));
    cmdFinish_->setAutoDefault(false);
    cmdcopy_ = buttons->add(QStringLiteral("cmdcopy"), QStringLiteral("&Copy to Clipboard"), QDialogButtonBox::ActionRole);
    cmdcopy_->setAutoDefault(false);
    cmdcopy_->setEnabled(!findings.Lines.isEmpty());
    cmdCancel_ = buttons->add(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cmdCancel_->setDefault(true);
    buttons->layout()->setContentsMargins(0, 0, 0, 0);
    buttons->layout()->setSpacing(TwipsToPx(this, 645));
    const int widths[] = {1515, 1515, 1395};
    int n = 0;
    for (QPushButton* b : {cmdFinish_, cmdcopy_, cmdCancel_}) {
        b->setFont(ArialFont());
        b->setMinimumWidth(TwipsToPx(this, widths[n++]));
        b->setMinimumHeight(TwipsToPxY(this, 390));
    }
    place(buttons, "Buttons", 120, 4320, 5715, 390);

    // The pass runs under the progress box: its loop takes Cancel at the
    // pass's steps while no other input is taken.
    connect(cmdFinish_, &QPushButton::clicked, this, [this] { RunCommand(state_, [this] { cmdFinish_Click(); }); });
    connect(cmdcopy_, &QPushButton::clicked, this, [this] { cmdcopy_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    SizeWindowToDesign(this, 6135, 4995);
    // On a screen smaller than the window, its controls scroll with the buttons in sight.
    ScrollWhenLargerThanScreen(this, {buttons});
    CenterForm(this);
}

QStringList addsubinvfrm::Lines() const
{
    QStringList out;
    for (int i = 0; i < lstresults_->count(); ++i)
        out << lstresults_->item(i)->text();
    return out;
}

void addsubinvfrm::cmdCancel_Click() { reject(); }

void addsubinvfrm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (cmdcopy_->isEnabled())
            cmdcopy_->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void addsubinvfrm::cmdcopy_Click()
{
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(TransferClipboardText(Lines()));
    ShowMessage(state_, QStringLiteral("Results successfully copied to the Clipboard."), msgstyle::Information);
}

void addsubinvfrm::cmdFinish_Click()
{
    const bool problems = lstresults_->count() > 0;
    const TransferDirection direction = cmdFinish_->property("Tag").toString() == QLatin1String("2")
                                            ? TransferDirection::IntoInventory
                                            : TransferDirection::FromInventory;
    if (direction == TransferDirection::FromInventory) {
        if (problems) {
            const int answer = AskMessage(
                state_, QStringLiteral("Some cards are missing in your Inventory! Finish Export?"), msgstyle::YesNo);
            if (answer == msgresult::No) {
                reject();
                return;
            }
        }
        UiCommandQuestions questions(state_);
        outcome_ = FinalExportAnalysis(state_, questions, deckPath_, inventoryPath_);
        TellOutcome(state_, outcome_->End);
    } else {
        bool addMissing = true;
        if (problems) {
            const int answer =
                AskMessage(state_, QStringLiteral("Some cards in this deck are not in your Inventory. Add them?"),
                           msgstyle::YesNo);
            addMissing = answer != msgresult::No;
        }
        UiCommandQuestions questions(state_);
        outcome_ = FinalImportAnalysis(state_, questions, deckPath_, inventoryPath_, addMissing);
        TellOutcome(state_, outcome_->End);
    }
    lstresults_->clear();
    lstresults_->addItems(outcome_->Lines);
    lblstatus_->setText(outcome_->Status);
    // What the pass did and did not do is told whatever it found; the log
    // is offered when it lists cards not transferred.
    if (outcome_->Done() && lstresults_->count() > 0) {
        const int answer = AskMessage(state_, TransferCompleteQuestion(direction, *outcome_),
                                      msgstyle::YesNo | msgstyle::Information);
        if (answer == msgresult::Yes)
            ShowLogFile(state_, parentWidget(), outcome_->LogPath);
    } else if (outcome_->Done()) {
        ShowMessage(state_, TransferCompleteText(direction, *outcome_), msgstyle::Information);
    }
    accept();
}

void RunInventoryTransfer(AppState& state, TransferDirection direction, const QString& deckPath,
                          const QString& inventoryPath, QWidget* owner)
{
    const TransferFindings found = direction == TransferDirection::FromInventory
                                       ? PrelimExportAnalysis(state, deckPath, inventoryPath)
                                       : PrelimImportAnalysis(state, deckPath, inventoryPath);
    if (!found.End.Done()) {
        TellOutcome(state, found.End);
        return;
    }
    addsubinvfrm form(state, deckPath, inventoryPath, found, owner);
    form.exec();
}

void DeckInventoryTransferCommand(AppState& state, TransferDirection direction, QWidget* owner)
{
    if (!state.Ui)
        return;
    const QString appFolder = AppFolderWithoutSlash(state.AppDir);
    FileDialogRequest deck;
    deck.Title = direction == TransferDirection::FromInventory ? QStringLiteral("Choose a Deck to export from Inventory")
                                                               : QStringLiteral("Choose a Deck to import into Inventory");
    deck.Filter = QStringLiteral("Quorvane Deck (*.mdb)|*.mdb|All Files (*.*)|*.*");
    deck.Flags = fileflags::FileMustExist | fileflags::HideReadOnly;
    deck.InitDir = appFolder;
    const QString shown = ActiveGridPath(state);
    if (!shown.isEmpty() && CardFileKindOf(shown).Kind == DatabaseKind::Deck) {
        deck.FileName = GetFileName(shown);
        if (!GetDirectory(shown).isEmpty())
            deck.InitDir = GetDirectory(shown);
    }
    const QString deckPath = state.Ui->ChooseOpenFile(deck);
    if (deckPath.isEmpty())
        return;

    FileDialogRequest inv;
    inv.Title = QStringLiteral("Choose an Inventory to use");
    inv.Filter = QStringLiteral("Quorvane Inventory (*.mdb)|*.mdb|All Files (*.*)|*.*");
    inv.Flags = fileflags::FileMustExist | fileflags::HideReadOnly;
    inv.InitDir = appFolder;
    const QString defaultInventory = state.Slots.DefaultInventoryPath;
    if (!defaultInventory.isEmpty()) {
        inv.FileName = GetFileName(defaultInventory);
        if (!GetDirectory(defaultInventory).isEmpty())
            inv.InitDir = GetDirectory(defaultInventory);
    }
    const QString inventoryPath = state.Ui->ChooseOpenFile(inv);
    if (inventoryPath.isEmpty())
        return;
    RunInventoryTransfer(state, direction, deckPath, inventoryPath, owner);
}
