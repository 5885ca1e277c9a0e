#pragma once

#include "app/ui/dialog_box.h"
#include "platform/ui/progress_box.h"

#include <QPointer>

class QWidget;

// The progress box and notice shown in a DialogBox window. The window is
// built (and centred) when the box loads and dropped when it unloads. While
// shown as a progress box it blocks input to the program's other windows;
// its button and Esc still work. Keystrokes and clicks that wait for the
// program when it shows (made while its work began) are the box's too: Esc
// among them presses Esc in the box, and the rest reach no other window.
class DialogBoxProgress : public ProgressBox {
public:
    explicit DialogBoxProgress(QWidget* owner = nullptr);
    ~DialogBoxProgress() override;

    void SetOwner(QWidget* owner) { owner_ = owner; }
    // The window while the box is loaded, else null.
    DialogBox* Window() const { return window_; }

protected:
    void Sync() override;
    void RunModal() override;

private:
    QPointer<QWidget> owner_;
    QPointer<DialogBox> window_;
};
