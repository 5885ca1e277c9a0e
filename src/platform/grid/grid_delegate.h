#pragma once

#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

class QKeyEvent;
class QLineEdit;
class GridModel;

// Cell painting and editing of a DataGrid: the current cell of a column
// with an edit button shows the button, and the cell editor keeps to the
// column's text length.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int ButtonWidth = 18;

    GridDelegate(GridModel* model, QObject* parent);

    // Widgets whose keys the grid watches (the editors it creates).
    void SetEditorWatcher(QObject* watcher) { watcher_ = watcher; }
    QLineEdit* ActiveEditor() const { return editor_; }
    // Keys of the open editor that the grid takes before the delegate's own
    // handling (Tab, Backtab, Enter, Return): true when the grid took it.
    void SetEditorKeyHook(std::function<bool(QKeyEvent*)> hook) { editorKey_ = std::move(hook); }
    // Whether the current cell is known (to paint its button).
    void SetCurrentTest(std::function<bool(const QModelIndex&)> test) { isCurrent_ = std::move(test); }
    // The button's area in a cell's rectangle.
    static QRect ButtonRect(const QRect& cell);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    bool eventFilter(QObject* object, QEvent* event) override;

    // Commits or drops the open editor (no-op when none, and a commit is
    // a no-op while the editor's value is being stored).
    void CommitEditor();
    // Whether the open editor's value is being stored now.
    bool Storing() const { return storing_ > 0; }
    void DropEditor();

private:
    GridModel* model_;
    // While a value is stored: the store may show a message box, whose event
    // loop may see the editor closed; the view still uses it once the store
    // returns, so it is deleted only then.
    mutable int storing_ = 0;
    mutable QList<QPointer<QWidget>> doomed_;
    QObject* watcher_ = nullptr;
    mutable QPointer<QLineEdit> editor_;
    std::function<bool(const QModelIndex&)> isCurrent_;
    std::function<bool(QKeyEvent*)> editorKey_;
};
