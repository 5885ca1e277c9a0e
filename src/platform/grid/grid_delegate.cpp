#include "platform/grid/grid_delegate.h"

#include "platform/grid/grid_model.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

GridDelegate::GridDelegate(GridModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

QRect GridDelegate::ButtonRect(const QRect& cell)
{
    const int w = std::min(ButtonWidth, cell.width());
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const int column = index.column();
    if (column < 0 || column >= int(model_->Columns().size()))
        return;
    if (model_->Columns()[column].Style != ColumnStyle::EditButton || !isCurrent_ || !isCurrent_(index))
        return;
    QStyleOptionButton button;
    button.rect = ButtonRect(option.rect);
    button.text = QStringLiteral("...");
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    const int column = index.column();
    if (column >= 0 && column < int(model_->Columns().size())) {
        const GridColumn& c = model_->Columns()[column];
        if (c.FieldLen > 0)
            edit->setMaxLength(c.FieldLen);
        edit->setAlignment(c.Alignment == ColumnAlignment::Right ? Qt::AlignRight : Qt::AlignLeft);
    }
    if (watcher_)
        edit->installEventFilter(watcher_);
    editor_ = edit;
    return edit;
}

void GridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (editor == editor_)
        editor_ = nullptr;
    if (storing_ > 0) {
        editor->hide();
        doomed_.append(editor);
        return;
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    struct Storing {
        const GridDelegate* d;
        explicit Storing(const GridDelegate* delegate) : d(delegate) { ++d->storing_; }
        ~Storing()
        {
            if (--d->storing_ > 0)
                return;
            for (const QPointer<QWidget>& w : std::as_const(d->doomed_))
                if (w)
                    w->deleteLater();
            d->doomed_.clear();
        }
    } storing(this);
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && editorKey_ && object == editor_) {
        auto* e = static_cast<QKeyEvent*>(event);
        switch (e->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (editorKey_(e))
                return true;
            break;
        default:
            break;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void GridDelegate::CommitEditor()
{
    // While the editor's value is being stored (a refusal's message box is
    // up, and the focus has left the grid for it), it is not stored again:
    // the store under way closes the editor when it returns.
    if (!editor_ || storing_ > 0)
        return;
    const QPointer<QLineEdit> e = editor_;
    emit commitData(e);
    // The store may have made the view let the editor go already (its row
    // left the view): then there is nothing left to close.
    if (e && editor_ == e)
        emit closeEditor(e, QAbstractItemDelegate::NoHint);
}

void GridDelegate::DropEditor()
{
    if (!editor_)
        return;
    QLineEdit* e = editor_;
    emit closeEditor(e, QAbstractItemDelegate::RevertModelCache);
}
