#pragma once

#include "analysis/deck_tools.h"
#include "analysis/statistics_report.h"

#include <QDialog>
#include <QStringList>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTextEdit;
struct AppState;
class GridSlot;

// The statistics window: the six panes of the statistics report of grid
// `grid` and, for a deck, the deck tools (starting hand and draws, the
// inventory check, the text mana curve, the draw probabilities and the
// legality check), which write into the message list statslist.
class StatsForm : public QDialog {
    Q_OBJECT
public:
    StatsForm(AppState& state, GridSlot& grid, QWidget* owner = nullptr);
    // The grid whose file the window reports.
    const GridSlot& GridShown() const { return grid_; }

    // The load step: caption, report, tools for a deck, dates. False when
    // the report refused or failed (the window is then not to be shown).
    bool Form_Load();
    // Shows the panes (RTF) in the six boxes.
    void Apply(const StatsPanes& panes);

    void ShuffleAndDraw7_Click();
    void Draw1Card_Click();
    void CheckInvBtn_Click();
    void ProbBtn_Click();
    void ManaCurve_Click();
    void TypeCombo_Click(int index);
    void OK_Button_Click();

    QTextEdit* rtbstats() const { return panes_[0]; }
    QTextEdit* rtbcolor() const { return panes_[1]; }
    QTextEdit* rtbtype() const { return panes_[2]; }
    QTextEdit* rtbrarity() const { return panes_[3]; }
    QTextEdit* rtbedition() const { return panes_[4]; }
    QTextEdit* rtbcc() const { return panes_[5]; }
    QListWidget* statslist() const { return statslist_; }
    QListWidget* SortList() const { return sortList_; }

    // The loaded copies (empty: nothing loaded) and the next card to draw.
    const std::vector<DeckCopy>& DeckCopies() const { return copies_; }
    int NextCard() const { return nextCard_; }

private:
    void addLines(const QStringList& lines);
    void scrollToEnd();
    bool listFull();
    bool isDeck() const;

    AppState& state_;
    GridSlot& grid_;
    QTextEdit* panes_[6] = {};
    QGroupBox* tourneyFrame_ = nullptr;
    QComboBox* typeCombo_ = nullptr;
    QPushButton* shuffle_ = nullptr;
    QPushButton* checkInv_ = nullptr;
    QPushButton* draw1_ = nullptr;
    QPushButton* prob_ = nullptr;
    QPushButton* manaCurve_ = nullptr;
    QPushButton* ok_ = nullptr;
    QListWidget* statslist_ = nullptr;
    QListWidget* sortList_ = nullptr;
    QLabel* dateCreated_ = nullptr;
    QLabel* lastUpdated_ = nullptr;

    std::vector<DeckCopy> copies_;
    bool loaded_ = false;   // copies_ holds the deck
    bool shuffled_ = false; // a starting hand was drawn
    int nextCard_ = 0;
};
