#include "analysis/ui/list_copy_keys.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextOption>

namespace {

class CopyKeys : public QObject {
public:
    CopyKeys(QListWidget* list, bool withInsert) : QObject(list), list_(list), withInsert_(withInsert) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept();
            return true;
        }
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            const int key = k->key();
            if (key == Qt::Key_C || key == Qt::Key_X || (withInsert_ && key == Qt::Key_Insert)) {
                QGuiApplication::clipboard()->setText(SelectedLinesText(list_));
            } else if (key == Qt::Key_A) {
                list_->selectAll();
            }
        }
        return true;
    }

private:
    QListWidget* list_;
    bool withInsert_;
};

} // namespace

void InstallListCopyKeys(QListWidget* list, bool withInsert) { list->installEventFilter(new CopyKeys(list, withInsert)); }

QString SelectedLinesText(const QListWidget* list)
{
    QString text;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            text += list->item(i)->text() + QStringLiteral("\r\n");
    return text;
}

void ScrollLastLineToTop(QListWidget* list)
{
    if (list->count() > 0)
        list->scrollToItem(list->item(list->count() - 1), QAbstractItemView::PositionAtTop);
}

namespace {

class TabStopDelegate : public QStyledItemDelegate {
public:
    TabStopDelegate(QListWidget* list, QList<int> stops, int every)
        : QStyledItemDelegate(list), stops_(std::move(stops)), every_(every)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        // The bar character of the text curve (code 127) shows as a block.
        QString text = o.text;
        text.replace(QChar(127), QChar(0x2588));
        o.text.clear();
        const QWidget* w = o.widget;
        QStyle* style = w ? w->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &o, painter, w);
        const double unit = o.fontMetrics.averageCharWidth() / 4.0;
        QTextOption to;
        to.setWrapMode(QTextOption::NoWrap);
        QList<QTextOption::Tab> tabs;
        double last = 0;
        for (int s : stops_)
            tabs.append(QTextOption::Tab(last = s * unit, QTextOption::LeftTab));
        // Enough regular stops after the last given one for any line.
        for (int i = 1; i <= 64 && every_ > 0; ++i)
            tabs.append(QTextOption::Tab(last + i * every_ * unit, QTextOption::LeftTab));
        to.setTabs(tabs);
        QRectF r = style ? style->subElementRect(QStyle::SE_ItemViewItemText, &o, w) : QRectF(o.rect);
        painter->save();
        painter->setFont(o.font);
        painter->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(r, text, to);
        painter->restore();
    }

private:
    QList<int> stops_;
    int every_;
};

} // namespace

void SetListTabStops(QListWidget* list, const QList<int>& stops, int every)
{
    list->setItemDelegate(new TabStopDelegate(list, stops, every));
}
