#pragma once

#include "platform/dao/database.h"

#include <QDialog>
#include <QStringList>

struct AppState;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The sealed-deck practice window "Generate Practice Sealed Deck": opens
// random packs of an edition into the list of opened cards (the pool),
// sorts it, shows a line's card in the card view, prints it, writes it to a
// text file and saves it as a deck or inventory. With "Use Inventory" on,
// packs are drawn from a temporary copy of the default inventory, which is
// removed however the window closes. Modeless, one per program (ShowSealedDeck).
class SealedDeck : public QDialog {
    Q_OBJECT
public:
    SealedDeck(AppState& state, QWidget* owner);
    ~SealedDeck() override;

    QListWidget* CardList() const { return cardList_; }
    QComboBox* PackType() const { return packType_; }
    QPushButton* InvCheck() const { return invCheck_; }
    // The list's lines, in order.
    QStringList Lines() const;
    bool UsingInventory() const { return tempInventory_ != nullptr; }

    // The buttons.
    void BuyCardsBtn_Click();
    void ClearBtn_Click();
    void SortByColor_Click();
    void Print_Click();
    void SaveText_Click();
    void SaveDeck_Click(int Index);
    void InvCheck_Click();
    void OK_Button_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void deal(const QString& line);
    void closeInventoryCopy();
    void viewLine(QListWidgetItem* item, bool show);

    AppState& state_;
    int PackBusy = 0;
    int ListMouseDown = 0;
    DatabasePtr tempInventory_;

    QComboBox* packType_ = nullptr;
    QListWidget* cardList_ = nullptr;
    QPushButton* invCheck_ = nullptr;
};

// Shows the sealed-deck window (the open one when there is one). Without a
// master list it says so and shows nothing (returns nullptr).
SealedDeck* ShowSealedDeck(AppState& state, QWidget* owner);
// The open sealed-deck window of a state, or nullptr.
SealedDeck* OpenSealedDeck(AppState& state);
