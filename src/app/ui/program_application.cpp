#include "app/ui/program_application.h"

#include "app/ui/drawn_icon.h"
#include "app/ui/place_form.h"
#include "platform/text/caught.h"
#include "platform/text/vb_error.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QThreadPool>
#include <QToolButton>
#include <QWidget>

namespace {

EscapedErrorReporter& reporter()
{
    static EscapedErrorReporter r;
    return r;
}

// A caption as the user reads it: mnemonic marks and a closing "..." taken out.
QString shownCaption(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.trimmed();
}

QString actionCaption(const QAction* a)
{
    if (!a)
        return {};
    const QString text = shownCaption(a->text());
    return text.isEmpty() ? shownCaption(a->toolTip()) : text;
}

// The description of the failure being handled, as a message gives it.
QString caughtDescription()
{
    try {
        throw;
    } catch (const VbError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

// Called inside the catch block of notify.
void report(QObject* receiver) noexcept
{
    try {
        const QString command = CommandOfReceiver(receiver);
        const QString description = caughtDescription();
        if (const EscapedErrorReporter& r = reporter()) {
            r(command, description);
            return;
        }
        const QByteArray where = (command.isEmpty() ? QStringLiteral("an event handler")
                                                    : QStringLiteral("the command \"%1\"").arg(command))
                                     .toUtf8();
        TraceCaught(where.constData());
        qCritical("%s failed: %s", where.constData(), qPrintable(description));
    } catch (...) {
        // The report itself failed; the program still goes on.
        return;
    }
}

// The picture of a toolbar's button that shows the buttons it has no room
// for: two chevrons pointing the way the toolbar runs, in the buttons' text
// colour.
QIcon moreButtonsIcon(bool vertical)
{
    return DrawnIcon([vertical](QPainter& p, bool disabled) {
        p.translate(8, 8);
        if (vertical)
            p.rotate(90);
        const QColor ink = QGuiApplication::palette().color(disabled ? QPalette::Disabled : QPalette::Active,
                                                           QPalette::ButtonText);
        p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const double x : {-4.0, 0.5})
            p.drawPolyline(QPolygonF{{x, -3.5}, {x + 3.5, 0}, {x, 3.5}});
    });
}

// The platform's style, but for that picture: the style reads its own from
// image files, and the first image read loads every image format the
// system has, at the start, for a button that shows only on a toolbar too
// narrow for its buttons.
class ProgramStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
            return moreButtonsIcon(icon == SP_ToolBarVerticalExtensionButton);
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

QString CommandOfReceiver(const QObject* receiver)
{
    if (const auto* action = qobject_cast<const QAction*>(receiver))
        return actionCaption(action);
    if (const auto* menu = qobject_cast<const QMenu*>(receiver)) {
        const QString item = actionCaption(menu->activeAction());
        return item.isEmpty() ? shownCaption(menu->title()) : item;
    }
    if (const auto* tool = qobject_cast<const QToolButton*>(receiver); tool && tool->defaultAction())
        return actionCaption(tool->defaultAction());
    if (const auto* button = qobject_cast<const QAbstractButton*>(receiver)) {
        const QString text = shownCaption(button->text());
        if (!text.isEmpty())
            return text;
        if (!button->toolTip().isEmpty())
            return shownCaption(button->toolTip());
    }
    if (const auto* widget = qobject_cast<const QWidget*>(receiver))
        return widget->window()->windowTitle();
    return {};
}

ProgramApplication::ProgramApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    KeepWindowFramesOnScreen(this);
    // Qt splits the filling of a large area and the conversion of a large
    // image over the threads of its global pool, one per core, each made
    // when first needed. For the program's paints the threads cost more than
    // they save: the first paint made all of them, and every later page the
    // process gives back to the system stops each core one of them ran on.
    // One thread of the pool does that work.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    setStyle(new ProgramStyle);
}

bool ProgramApplication::notify(QObject* receiver, QEvent* event)
{
    // The handler that fails may have deleted the receiver on its way.
    const QPointer<QObject> target(receiver);
    try {
        return QApplication::notify(receiver, event);
    } catch (const VbError& e) {
        // A query the user stopped ends the command that ran it, as asked:
        // it is no failure, and nothing is told.
        if (!StoppedByUser(e))
            report(target.data());
        return false;
    } catch (...) {
        report(target.data());
        return false;
    }
}

EscapedErrorScope::EscapedErrorScope(EscapedErrorReporter r) : previous_(std::move(reporter()))
{
    reporter() = std::move(r);
}

EscapedErrorScope::~EscapedErrorScope()
{
    reporter() = std::move(previous_);
}
