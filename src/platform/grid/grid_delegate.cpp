#include "platform/grid/grid_delegate.h"

#include "platform/grid/grid_model.h"
#include "platform/text/vb_color.h"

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
    const bool current = isCurrent_ && isCurrent_(index);
    // The style's own focus mark is faint, and lost on a selected row: the
    // current cell gets a frame of its own instead.
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    QStyleOptionViewItem cell(plain);
    initStyleOption(&cell, index);
    if (!paintTextCell(painter, cell))
        QStyledItemDelegate::paint(painter, plain, index);
    if (current)
        paintCurrentFrame(painter, option, index);
    const int column = index.column();
    if (column < 0 || column >= int(model_->Columns().size()))
        return;
    if (model_->Columns()[column].Style != ColumnStyle::EditButton || !current)
        return;
    QStyleOptionButton button;
    button.rect = ButtonRect(option.rect);
    button.text = QStringLiteral("...");
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

bool GridDelegate::paintTextCell(QPainter* painter, const QStyleOptionViewItem& cell)
{
    if ((cell.features & (QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration))
        || (cell.state & QStyle::State_Editing) || cell.text.contains(QLatin1Char('\n')) || cell.text.contains(QChar::LineSeparator))
        return false;
    const QWidget* widget = cell.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    painter->save();
    painter->setClipRect(cell.rect);
    // The panel as the style paints it: the background, the selection.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    if (!cell.text.isEmpty()) {
        QPalette::ColorGroup group = (cell.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(cell.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(cell.palette.color(group, (cell.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(cell.font);
        // The style's margins, and its cut of a text too long for the cell.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect area = cell.rect.adjusted(margin, 0, -margin, 0);
        // A text that fits even in the widest of the font's characters is
        // not measured.
        const bool fits = cell.text.size() * qsizetype(cell.fontMetrics.maxWidth()) <= area.width()
                          || cell.fontMetrics.horizontalAdvance(cell.text) <= area.width();
        const QString shown = fits ? cell.text : cell.fontMetrics.elidedText(cell.text, cell.textElideMode, area.width());
        painter->drawText(area, int(QStyle::visualAlignment(cell.direction, cell.displayAlignment)) | Qt::TextSingleLine, shown);
    }
    painter->restore();
    return true;
}

// The current cell's frame, in the style's focus colours: the highlight,
// or on a row whose background it does not stand out from (a selected row,
// a row coloured by the settings) the highlighted text's colour or the text
// colour, whichever stands out more.
void GridDelegate::paintCurrentFrame(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QPalette& palette = option.palette;
    const QVariant back = index.data(Qt::BackgroundRole);
    const int32_t behind = vb::FromQColor(back.isValid() ? back.value<QColor>() : palette.color(QPalette::Base));
    const auto contrast = [behind](QPalette::ColorRole role, const QPalette& p) {
        return vb::ContrastRatio(vb::FromQColor(p.color(QPalette::Active, role)), behind);
    };
    QPalette::ColorRole role = QPalette::Highlight;
    if (contrast(role, palette) < MinFrameContrast)
        role = contrast(QPalette::HighlightedText, palette) >= contrast(QPalette::Text, palette) ? QPalette::HighlightedText
                                                                                                : QPalette::Text;
    const QColor color = palette.color(QPalette::Active, role);
    const QRect r = option.rect;
    const int w = std::min({FrameWidth, r.width() / 2, r.height() / 2});
    if (w <= 0)
        return;
    painter->fillRect(QRect(r.left(), r.top(), r.width(), w), color);
    painter->fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), color);
    painter->fillRect(QRect(r.left(), r.top(), w, r.height()), color);
    painter->fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), color);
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
    shown_ = edit->text();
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

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // A cell repainted while it is edited keeps what was typed into it.
    if (editor == editor_ && Changed())
        return;
    QStyledItemDelegate::setEditorData(editor, index);
    if (editor == editor_)
        shown_ = editor_->text();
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
    // The grid stores or keeps the value when the focus leaves the editor
    // (its LostFocus, a click on another cell, a command): the editor
    // itself does not end the edit then.
    if (event->type() == QEvent::FocusOut && object == editor_)
        return false;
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

void GridDelegate::StoreEditor()
{
    // While the editor's value is being stored (a refusal's message box is
    // up, and the focus has left the grid for it), it is not stored again.
    if (!editor_ || storing_ > 0)
        return;
    emit commitData(editor_);
}

void GridDelegate::CloseEditor()
{
    // The store may have made the view let the editor go already (its row
    // left the view): then there is nothing left to close.
    if (editor_)
        emit closeEditor(editor_, QAbstractItemDelegate::NoHint);
}

void GridDelegate::DropEditor()
{
    if (!editor_)
        return;
    QLineEdit* e = editor_;
    emit closeEditor(e, QAbstractItemDelegate::RevertModelCache);
}
