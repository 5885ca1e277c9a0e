#pragma once

#include <QDialog>

struct AppState;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Asks for the printout's title and whether the built-in or the custom print
// format of the kind of CurGrid is used. Loading clears that kind's UseFormat
// (a cancelled dialog leaves 0: do not print); OK sets it to 1 (built-in) or
// 2 (custom) and stores the title in AppState::PrintTitle.
class PrintFormat : public QDialog {
    Q_OBJECT
public:
    PrintFormat(AppState& state, QWidget* owner = nullptr);

    // Builds the dialog and shows it modally.
    static void ShowModal(AppState& state, QWidget* owner = nullptr);

    void OK_Button_Click();
    void Cancel_Button_Click();

    QLineEdit* TitleBox() const { return titleBox_; }
    QRadioButton* FormatOption(int i) const { return i == 0 ? option0_ : option1_; }
    QPushButton* OKButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int16_t& useFormat();

    AppState& state_;
    QLineEdit* titleBox_;
    QRadioButton* option0_;
    QRadioButton* option1_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
