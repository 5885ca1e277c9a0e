#include "analysis/ui/list_copy_keys.h"

#include "app/ui/tab_stop_delegate.h"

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

void SetListTabStops(QListWidget* list, const QList<int>& stops, int every)
{
    TabStops tabs{.Every = double(every), .ShownFrom = QChar(127), .ShownAs = QChar(0x2588)};
    for (int s : stops)
        tabs.At.append(s);
    list->setItemDelegate(new TabStopDelegate(tabs, list));
}
