#pragma once

#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

class QKeyEvent;
class QLineEdit;
class GridModel;

// Cell painting and editing of a DataGrid: the current cell is framed in
// the style's focus colours, the current cell of a column with an edit
// button shows the button, and the cell editor keeps to the column's text
// length. The grid decides when an editor's value is stored and when the
// editor closes: the editor losing the focus neither stores nor closes it.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int ButtonWidth = 18;
    // Pixels of the current cell's frame, and the least contrast it keeps
    // with the cell's background.
    static constexpr int FrameWidth = 2;
    static constexpr double MinFrameContrast = 3.0;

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
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    bool eventFilter(QObject* object, QEvent* event) override;

    // Whether the open editor holds a change: text other than the cell's
    // (an editor opened with nothing typed holds none).
    bool Changed() const { return editor_ && editor_->text() != shown_; }
    // Hands the open editor's value to the model (no-op when none, or while
    // its value is being stored); the editor stays open.
    void StoreEditor();
    // Whether the open editor's value is being stored now.
    bool Storing() const { return storing_ > 0; }
    // Closes the open editor, its value stored or not.
    void CloseEditor();
    void DropEditor();

private:
    // A cell of one line of text (no icon, no check box, not being edited)
    // painted as the style paints it, with its text laid out once: the
    // style's own painting lays a cell's text out again for its size, most of
    // the time a grid's repaint takes. False (nothing painted) for any other
    // cell. cell holds the index's data (initStyleOption).
    static bool paintTextCell(QPainter* painter, const QStyleOptionViewItem& cell);
    void paintCurrentFrame(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    GridModel* model_;
    // While a value is stored: the store may show a message box, whose event
    // loop may see the editor closed; the view still uses it once the store
    // returns, so it is deleted only then.
    mutable int storing_ = 0;
    mutable QList<QPointer<QWidget>> doomed_;
    QObject* watcher_ = nullptr;
    mutable QPointer<QLineEdit> editor_;
    // The text the open editor started with: the cell's.
    mutable QString shown_;
    std::function<bool(const QModelIndex&)> isCurrent_;
    std::function<bool(QKeyEvent*)> editorKey_;
};
