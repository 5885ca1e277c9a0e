#pragma once

#include "transfer/inventory_transfer.h"

#include <QDialog>
#include <optional>

struct AppState;
class QKeyEvent;
class QLabel;
class QListWidget;
class QPushButton;

// The transfer results window: what the first pass of "Deck from Inventory"
// or "Deck into Inventory" found, with Finish (runs the final pass), Copy to
// Clipboard and Cancel. Modal over the main window; closed after Finish or
// Cancel.
class addsubinvfrm : public QDialog {
    Q_OBJECT
public:
    addsubinvfrm(AppState& state, const QString& deckPath, const QString& inventoryPath,
                 const TransferFindings& findings, QWidget* owner = nullptr);

    // Finish: confirms, runs the final pass, offers its log and closes.
    void cmdFinish_Click();
    // Puts the list on the clipboard, each line ended by a CR.
    void cmdcopy_Click();
    void cmdCancel_Click();

    // The final pass's outcome once Finish ran it.
    const std::optional<TransferOutcome>& Outcome() const { return outcome_; }
    QStringList Lines() const;

protected:
    // Esc presses Copy to Clipboard (when it is enabled), not Cancel.
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppState& state_;
    QString deckPath_;
    QString inventoryPath_;
    TransferDirection direction_;
    std::optional<TransferOutcome> outcome_;

    QLabel* label1_;
    QLabel* lbldname_;
    QLabel* lbl2_;
    QLabel* lblstatus_;
    QListWidget* lstresults_;
    QPushButton* cmdFinish_;
    QPushButton* cmdcopy_;
    QPushButton* cmdCancel_;
};

// Runs a transfer between the deck and the inventory: the first pass, then
// the results window modally over owner (which runs the final pass).
void RunInventoryTransfer(AppState& state, TransferDirection direction, const QString& deckPath,
                          const QString& inventoryPath, QWidget* owner);

// Database > Export > Deck from Inventory and Database > Import > Deck into
// Inventory: ask for the deck and the inventory, then run the transfer.
void DeckInventoryTransferCommand(AppState& state, TransferDirection direction, QWidget* owner);
