#pragma once

#include "app/ui/dialog_box.h"
#include "platform/ui/progress_box.h"

#include <QElapsedTimer>
#include <QPointer>
#include <memory>

class QObject;
class QWidget;
class WorkFiber;

// The progress box and notice shown in a DialogBox window. The window is
// built (and centred) when the box loads and dropped when it unloads. While
// shown as a progress box it blocks input to the program's other windows;
// its button and Esc still work. Keystrokes and clicks that wait for the
// program when it shows (made while its work began) are the box's too: Esc
// among them presses Esc in the box, and the rest reach no other window.
// A command run by RunWork runs on a stack of its own (WorkFiber): at each
// Step, once a slice of time has passed (at once after the box shows), it
// stops and the box's own modal loop (exec) takes a turn, then resumes it.
// Work a window starts inside such a command (a button of a dialog the
// command shows, in the dialog's own loop) runs through RunWork too: its
// steps hand the box turns from that loop, and the box's loop ends before
// the work goes back to it.
class DialogBoxProgress : public ProgressBox {
public:
    explicit DialogBoxProgress(QWidget* owner = nullptr);
    ~DialogBoxProgress() override;

    void SetOwner(QWidget* owner) { owner_ = owner; }
    // The window while the box is loaded, else null.
    DialogBox* Window() const { return window_; }

    void RunWork(const std::function<void()>& work) override;
    void Step() override;
    bool CanStep() const override;

protected:
    void Sync() override;
    void RunModal() override;

private:
    void runInsideLoop(const std::function<void()>& work);

    QPointer<QWidget> owner_;
    QPointer<DialogBox> window_;
    std::unique_ptr<QObject> hold_;  // the other windows' input, while shown
    WorkFiber* fiber_ = nullptr;     // the work RunWork runs
    QElapsedTimer slice_;            // since the work was last resumed
    int showCount_ = 0;              // times the window was shown
    int shownSteps_ = 0;             // showCount_ at the last turn of the loop
    int resumedAtLevel_ = 0;         // the thread's loop level where the work was resumed
    bool turning_ = false;           // the work runs, resumed by a turn of the box's loop
    bool leaving_ = false;           // the work asks that loop to end
};
