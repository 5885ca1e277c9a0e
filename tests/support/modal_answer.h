#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <utility>

namespace qvtest {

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
    explicit ModalAnswer(std::function<void(T&)> act) : act_(std::move(act))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    bool answered() const { return answered_; }

private:
    void poll()
    {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || answered_)
            return;
        answered_ = true;
        timer_.stop();
        act_(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    }

    std::function<void(T&)> act_;
    QTimer timer_;
    bool answered_ = false;
};

} // namespace qvtest
