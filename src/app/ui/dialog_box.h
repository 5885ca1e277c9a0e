#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The window of the progress box and of the notice: a text and one button.
// It reports the button and Esc (or closing the window) and leaves the rest
// to its controller.
class DialogBox : public QDialog {
    Q_OBJECT
public:
    explicit DialogBox(QWidget* parent = nullptr);

    QLabel* Label() const { return label_; }
    QPushButton* Button() const { return button_; }

signals:
    void buttonClicked();
    void escPressed();

public slots:
    // Esc and the window's close button come here.
    void reject() override;

private:
    QLabel* label_;
    QPushButton* button_;
};
