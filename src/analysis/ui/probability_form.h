#pragma once

#include "analysis/probability.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
struct AppState;
class GridSlot;

// The draw-probability window of the deck a grid shows: the chance of a
// combination of cards by a turn (GO!) and the table of "special" cards.
class ProbabilityForm : public QDialog {
    Q_OBJECT
public:
    ProbabilityForm(AppState& state, const GridSlot& grid, QWidget* owner = nullptr);

    // Caption, deck list, turn and mode. False when the deck cannot be
    // loaded (the window is then not to be shown).
    bool Form_Load();

    void Arrow_Click(int index);      // 0 "AND -->", 1 "OR -->"
    void PlusMinus_Click(int index);  // 0 "+", 1 "-"
    void GoBtn_Click();
    void SpecialBtn_Click();
    void RemoveSelectedDrawLines();

    QListWidget* DeckList() const { return deckList_; }
    QListWidget* DrawList() const { return drawList_; }
    QListWidget* ProbList() const { return probList_; }
    QLineEdit* TurnBox() const { return turnBox_; }
    QComboBox* ModeCombo() const { return modeCombo_; }
    int64_t DeckTotal() const { return DeckLinesTotal(deck_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDrawLines(int selected);
    int selectedDrawLine() const;

    AppState& state_;
    const GridSlot& grid_;
    QListWidget* deckList_ = nullptr;
    QListWidget* drawList_ = nullptr;
    QListWidget* probList_ = nullptr;
    QLineEdit* turnBox_ = nullptr;
    QComboBox* modeCombo_ = nullptr;
    std::vector<DeckCardLine> deck_;
    std::vector<DrawLine> lines_;
};
