#pragma once

#include "platform/dao/database.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

struct AppState;
class GridSlot;
class GridSelection;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QGroupBox;

// The proxy queue window: the cards to print as proxies, collected from the
// selected rows of the grids, duplicated or deleted, then printed with the
// proxy options shown. Modeless; one per application state. Hiding it
// ("&Add More Cards", Enter, Esc) keeps the queue; printing or closing it
// unloads it, and the queue with it.
class ProxyWin : public QDialog {
    Q_OBJECT
public:
    // What the window needs of the main window.
    struct Host {
        // The grids' selected rows.
        GridSelection* Selection = nullptr;
    };

    // The proxy command on the grid: with ProxyMode "ADD" the loaded window
    // (loaded now when needed) is shown and appends the selected rows of the
    // grid, which the printout then takes its language names from. Without
    // a master list only the message is shown; nullptr then.
    static ProxyWin* Open(AppState& state, const Host& host, const GridSlot& grid, QWidget* owner);
    // The loaded window of a state, nullptr when none.
    static ProxyWin* Loaded(const AppState& state);

    // "ADD": the next activation appends the selected rows of the grid of the
    // last proxy command.
    QString ProxyMode;

    // Event handlers.
    void Form_Activate();
    void DupBtn_Click();
    void DeleteBtn_Click();
    void Cancel_Button_Click();
    void OK_Button_Click();

    QStringList Entries() const;
    QListWidget* ProxyQueueList() const { return list_; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    ProxyWin(AppState& state, const Host& host, QWidget* owner);
    void unload();

    AppState& state_;
    Host host_;
    const GridSlot* grid_ = nullptr; // the grid of the last proxy command
    QLabel* label3_;
    QListWidget* list_;
    QPushButton* dup_;
    QPushButton* delete_;
    QGroupBox* frame_;
    QRadioButton* four_;
    QRadioButton* nine_;
    QCheckBox* spacing_;
    QCheckBox* color_;
    QCheckBox* font_;
    QCheckBox* template_;
    QPushButton* cancel_;
    QPushButton* ok_;
};
