#pragma once

#include "platform/dao/database.h"

#include <QDialog>
#include <QDateTime>
#include <functional>

struct AppState;
class GridSlot;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The notes editor of a deck or inventory: the title and comments of its
// Info row, with the creation date of its Cards table and the time of the
// grid's last change. OK stores both texts; a store that fails is reported
// and the window stays open with the typed text.
class NotesForm : public QDialog {
    Q_OBJECT
public:
    // The notes of the file the grid's slot holds.
    NotesForm(AppState& state, const GridSlot& slot, QWidget* owner);

    // Builds, loads and shows the window modally. Returns false when the Info
    // table could not be opened (reported; no window was shown).
    static bool ShowModal(AppState& state, const GridSlot& slot, QWidget* owner);

    // Loads the Info row and the dates; false (after the message) when the
    // Info table cannot be opened.
    bool Form_Load();
    void OK_Button_Click();
    void Cancel_Button_Click() { reject(); }

    QLineEdit* TitleBox() const { return titleBox_; }
    QPlainTextEdit* CommentsBox() const { return commentsBox_; }
    QLabel* DateCreatedLabel() const { return dateCreated_; }
    QLabel* LastUpdatedLabel() const { return lastUpdated_; }
    QPushButton* OKButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    // The window's own open Info table of the file (null before Form_Load).
    RecordsetPtr InfoRecords() const { return info_; }

    // The general date format: short date and time; no date part for a value
    // without one, no time part at midnight; a null value reads as midnight.
    static QString GeneralDate(const QDateTime& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppState& state_;
    const GridSlot& slot_;
    RecordsetPtr info_;
    QLineEdit* titleBox_;
    QPlainTextEdit* commentsBox_;
    QLabel* dateCreated_;
    QLabel* lastUpdated_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
