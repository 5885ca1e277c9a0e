#pragma once

#include <QString>
#include <functional>

// The small box with a text and one button that long operations show while
// they run (button "Cancel") and that also serves as a modal notice (button
// "&OK"). It holds the rules; a subclass shows them (a window, or nothing in
// tests). The box is either unloaded, or loaded and shown; unloading drops
// the window so the next use builds it afresh.
class ProgressBox {
public:
    virtual ~ProgressBox() = default;

    // True once the button or Esc was used since the box was last shown: the
    // work that showed the box reads it to stop. It keeps the outcome after
    // the box is unloaded, until the box is shown again.
    bool CancelPressed() const { return cancelPressed_; }

    // Loads the box when absent and shows it without waiting: the progress
    // use. Clears CancelPressed. It blocks input to other windows while it is
    // shown; its own button and Esc still work.
    void Show(const QString& text, const QString& buttonCaption, bool buttonVisible, bool onTop);
    // Loads the box with the button shown and waits until it is unloaded:
    // the notice use. Clears CancelPressed first (both ways of closing it set it).
    void ShowModal(const QString& text, const QString& buttonCaption);

    // Changes the text while the operation runs; nothing happens when the box
    // is not loaded (for example after Esc closed it).
    void SetText(const QString& text);
    // Removes the box; nothing happens when it is not loaded.
    void Unload();

    // What the user does. The button sets CancelPressed and unloads the box when
    // its caption is "&OK" or the text is "" (a progress box with text stays
    // until its operation unloads it); Esc sets it and unloads at once.
    void ButtonClicked();
    void EscPressed();

    // Runs a command that may show the box as a progress box. Its work calls
    // Step between its steps; while the box is shown, the box's own modal
    // loop runs there (it paints, takes the button and Esc, keeps input from
    // the other windows) and then the work goes on. What the work throws
    // comes out here. Without a window the work simply runs.
    virtual void RunWork(const std::function<void()>& work) { work(); }
    // Between two steps of work run by RunWork (elsewhere nothing happens).
    virtual void Step() {}
    // True while Step can run the box's loop: the work runs under RunWork.
    virtual bool CanStep() const { return false; }

    bool IsLoaded() const { return loaded_; }
    bool IsModal() const { return modal_; }
    QString Text() const { return text_; }
    QString ButtonCaption() const { return caption_; }
    bool ButtonVisible() const { return buttonVisible_; }
    bool OnTop() const { return onTop_; }

protected:
    // Brings the display in line with the state above (creates, updates or
    // removes the window).
    virtual void Sync() = 0;
    // Shows the loaded box modally and returns once IsLoaded() is false.
    virtual void RunModal() = 0;

private:
    bool cancelPressed_ = false;
    bool loaded_ = false;
    bool modal_ = false;
    QString text_;
    QString caption_;
    bool buttonVisible_ = true;
    bool onTop_ = false;
};
