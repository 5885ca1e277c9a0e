#pragma once

#include <QDialog>
#include <QStringList>

struct AppState;
struct SearchHost;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

// The saved query editor "Edit Custom SQL Query": add, delete, rename,
// reorder and edit up to 30 named queries, try one on the active grid, take
// the grid's current query. It works on a copy; OK stores the queries and
// the Query menu's captions, Cancel stores nothing. Modeless.
class SQLForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxEntries = 30;

    SQLForm(AppState& state, SearchHost& host, QWidget* parent = nullptr);

    // Shows the one editor window, modeless (brought to the front when open).
    static SQLForm* ShowEditor(AppState& state, SearchHost& host);

    void AddBtn_Click();
    void DeleteBtn_Click();
    void TestBtn_Click();
    void LoadQuery_Click();
    void OK_Button_Click();
    void Cancel_Button_Click();

    // The working copy.
    int EntryCount() const;
    QString EntryName(int i) const;
    QString EntryText(int i) const;

    // Dragging an entry: starts on the selected entry, then each pointer
    // position (twips from the list's top) may move it one row.
    void SQLList_BeginDrag();
    void SQLList_DragOver(double yTwips);
    void SQLList_EndDrag() { dragging_ = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSelection();

    AppState& state_;
    SearchHost& host_;
    QListWidget* list_ = nullptr;
    QLineEdit* nameBox_ = nullptr;
    QPlainTextEdit* sqlBox_ = nullptr;
    // The working SQL texts, one per list entry.
    QStringList texts_;
    bool showing_ = false;
    bool dragging_ = false;
    int dragIndex_ = -1;
    QString dragText_;
    int dragRowHeight_ = 0;
};
