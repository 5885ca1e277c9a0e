#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <utility>

namespace qvtest {

// Runs `act` on the next window of the program's that is shown as the modal
// window (QApplication::activeModalWidget) and that `accepts`, once the event
// loop that shows it runs (the modal dialog's own, in its exec): the answer
// comes when the window is asked, never after a time. A window shown that is
// not taken leaves the watch on for the next one; nothing is answered once
// the object is gone.
class ModalWatch : public QObject {
public:
    ModalWatch(std::function<bool(QWidget&)> accepts, std::function<void(QWidget&)> act)
        : accepts_(std::move(accepts)), act_(std::move(act))
    {
        qApp->installEventFilter(this);
    }
    ~ModalWatch() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

    bool answered() const { return answered_; }
    void SetAct(std::function<void(QWidget&)> act) { act_ = std::move(act); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (answered_ || event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* shown = static_cast<QWidget*>(watched);
        if (!shown->isWindow())
            return false;
        // Once the showing is done and the window's loop runs.
        QMetaObject::invokeMethod(this, [this, window = QPointer<QWidget>(shown)] {
            if (answered_ || !window || QApplication::activeModalWidget() != window || !accepts_(*window))
                return;
            answered_ = true;
            qApp->removeEventFilter(this);
            act_(*window);
        }, Qt::QueuedConnection);
        return false;
    }

private:
    std::function<bool(QWidget&)> accepts_;
    std::function<void(QWidget&)> act_;
    bool answered_ = false;
};

// The same without an object to keep: the next modal window that `accepts`
// (any, unless given) gets `act`, and the watch then goes. A test that arms
// one shows the window it answers.
inline void answerNextModal(std::function<void(QWidget&)> act,
                            std::function<bool(QWidget&)> accepts = [](QWidget&) { return true; })
{
    auto* watch = new ModalWatch(std::move(accepts), {});
    watch->SetAct([watch, act = std::move(act)](QWidget& w) {
        watch->deleteLater();
        act(w);
    });
}

// Runs the dialog modally in its own loop (exec), as the real one runs, with
// `act` playing the user once it is shown; exec's result.
inline int execAnswered(QDialog& dialog, const std::function<void(QDialog&)>& act)
{
    ModalWatch watch([&dialog](QWidget& w) { return &w == &dialog; }, [&dialog, &act](QWidget&) { act(dialog); });
    return dialog.exec();
}

// Plays the user in the next modal dialog of type T that the code under test
// opens: once it is shown, `act` runs on it, and a dialog still open
// afterwards is cancelled. Nothing is answered once the scope ends.
//
//     qvtest::ModalAnswer<FieldsForm> answer([](FieldsForm& f) { f.OKBtn_Click(); });
//     SetCardLanguage(main);
//     EXPECT_TRUE(answer.answered());
template <class T>
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(T&)> act)
        : watch_([](QWidget& w) { return qobject_cast<T*>(&w) != nullptr; },
                 [act = std::move(act)](QWidget& w) {
                     T& dialog = *qobject_cast<T*>(&w);
                     act(dialog);
                     if (dialog.isVisible())
                         dialog.reject();
                 })
    {
    }
    bool answered() const { return watch_.answered(); }

private:
    ModalWatch watch_;
};

} // namespace qvtest
