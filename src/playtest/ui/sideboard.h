#pragma once

#include "playtest/sideboard_deck.h"

#include <QWidget>
#include <array>
#include <cstdint>

struct AppState;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTextEdit;

// The sideboard editor: each player's main deck and sideboard as lists of
// card copies, with buttons that move the selected lines between them and
// the master list's details of a clicked card. Nothing is written back to the
// deck files. While it is loaded (also hidden by "&Done") New Game takes the
// libraries from its deck lists. loaded is the window's flag: -1 after a
// successful load until the window closes.
class Sideboard : public QWidget {
    Q_OBJECT
public:
    Sideboard(AppState& state, int16_t& loaded, QWidget* owner);
    ~Sideboard() override;

    // Reads the deck pair ("path1|path2") and fills the lists.
    void Form_Load(const QString& deckPair);
    void ToSB_Click(int p);
    void FromSB_Click(int p);
    void ShowCardDetails(QListWidget* list);
    // The deck list of a player, or nothing when that player's deck was not loaded.
    bool HasDeck(int p) const { return hasDeck_[size_t(p)]; }
    QStringList DeckLines(int p) const;

    QListWidget* DeckList(int p) const { return deck_[size_t(p)]; }
    QListWidget* SideboardList(int p) const { return side_[size_t(p)]; }
    QPushButton* ToSB(int p) const { return toSB_[size_t(p)]; }
    QPushButton* FromSB(int p) const { return fromSB_[size_t(p)]; }
    QLabel* DeckQtyLabel(int p) const { return deckQty_[size_t(p)]; }
    QLabel* SideboardQtyLabel(int p) const { return sideQty_[size_t(p)]; }
    QTextEdit* TextRTB() const { return text_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Move(QListWidget* from, QListWidget* to, int p);
    void ShowCounts(int p);

    AppState& state_;
    int16_t& loaded_;
    QTabWidget* tabs_ = nullptr;
    std::array<QListWidget*, 3> deck_{};
    std::array<QListWidget*, 3> side_{};
    std::array<QPushButton*, 3> toSB_{};
    std::array<QPushButton*, 3> fromSB_{};
    std::array<QLabel*, 3> deckQty_{};
    std::array<QLabel*, 3> sideQty_{};
    std::array<bool, 3> hasDeck_{};
    QTextEdit* text_ = nullptr;
};
