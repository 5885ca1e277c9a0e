#pragma once

#include <QDialog>
#include <QString>
#include <optional>

struct AppState;
class QComboBox;
class QLineEdit;
class QPushButton;

// The create-card dialog of the playtest table: a name (filled in from the
// master list when it names a card there exactly), P/T, colour and picture.
// Its answer is name "|" P/T "|" colour code "|" picture, or "" when it was
// cancelled or closed.
class CreateCardForm : public QDialog {
    Q_OBJECT
public:
    CreateCardForm(AppState& state, QWidget* owner = nullptr);

    void Form_Load();
    void CardNameCombo_Click();
    void Browse_Click();
    void OK_Button_Click();

    QString Answer() const { return answer_; }

    QComboBox* CardNameCombo = nullptr;
    QLineEdit* PTText = nullptr;
    QComboBox* ColorCombo = nullptr;
    QLineEdit* PictureText = nullptr;
    QPushButton* Browse = nullptr;
    QPushButton* OK_Button = nullptr;
    QPushButton* Cancel_Button = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppState& state_;
    QString answer_;
};

// Runs the dialog modally and returns its answer ("name|P/T|colour|picture"),
// nothing when it was cancelled.
[[nodiscard]] std::optional<QString> RunCreateCardForm(AppState& state, QWidget* owner);
