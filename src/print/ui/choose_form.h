#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The request a ChooseForm serves and its answers.
enum ChooseFormMode : int {
    PrintWhich = 1,  // answers 0 none, 1 top grid, 2 bottom grid, 3 both
    UpdateWhich = 2, // as PrintWhich
    CreateKind = 3,  // answers 1 Deck, 2 Inventory, 0 cancelled
};

// The small chooser of grids (print or update which) or of a kind to create.
class ChooseForm : public QDialog {
    Q_OBJECT
public:
    ChooseForm(int chooseMode, QWidget* owner = nullptr);

    // Shows the chooser modally for the mode and returns the answer.
    [[nodiscard]] static int Ask(int chooseMode, QWidget* owner = nullptr);

    // The answer (ChooseMode) after the dialog closed.
    int ChooseMode() const { return mode_; }

    void OK_Click();
    void Cancel_Click();

    QLabel* ChooseCaption() const { return caption_; }
    QCheckBox* Check3D1() const { return check1_; }
    QCheckBox* Check3D2() const { return check2_; }
    QRadioButton* Option3D1() const { return option1_; }
    QRadioButton* Option3D2() const { return option2_; }

private:
    int mode_;
    QLabel* caption_;
    QCheckBox* check1_;
    QCheckBox* check2_;
    QRadioButton* option1_;
    QRadioButton* option2_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
