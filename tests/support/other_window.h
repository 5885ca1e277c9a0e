#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

namespace qvtest {

// Another window of the program, shown, with a button that counts its
// clicks. A test of long work posts a click on it as the work begins (made
// while the work began, waiting for the program) and then looks whether the
// button took it.
class OtherWindow {
public:
    OtherWindow() : button_(new QPushButton(QStringLiteral("Other"), &window_))
    {
        QObject::connect(button_, &QPushButton::clicked, [this] { ++clicks_; });
        window_.show();
        QApplication::processEvents();
    }

    void PostClick()
    {
        const QPoint at = button_->rect().center();
        QCoreApplication::postEvent(button_, new QMouseEvent(QEvent::MouseButtonPress, at, button_->mapToGlobal(at),
                                                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(button_, new QMouseEvent(QEvent::MouseButtonRelease, at, button_->mapToGlobal(at),
                                                             Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }

    int Clicks() const { return clicks_; }

private:
    QWidget window_;
    QPushButton* button_;
    int clicks_ = 0;
};

} // namespace qvtest
