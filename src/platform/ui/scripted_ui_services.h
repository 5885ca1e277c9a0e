#pragma once

#include "platform/ui/scripted_progress_box.h"
#include "platform/ui/ui_services.h"

#include <QString>
#include <deque>
#include <functional>
#include <vector>

// UiServices for tests: answers come from queues, and everything asked is
// recorded. An empty answer queue gives the style's default button for a
// message box and a cancel ("" or nothing) for a chooser.
class ScriptedUiServices : public UiServices {
public:
    struct Message {
        QString Prompt;
        int Style = 0;
        QString Title;
        int Answer = 0;
    };

    // Queued answers, taken front first.
    std::deque<int> MessageAnswers;        // for boxes with more than one button
    std::deque<QString> OpenFileAnswers;
    std::deque<QString> SaveFileAnswers;
    std::deque<QString> FolderAnswers;
    std::deque<std::optional<int32_t>> ColorAnswers;
    std::deque<std::optional<FontChoice>> FontAnswers;
    // Printer dialog answers; an empty queue cancels.
    std::deque<std::optional<PrinterDialogAnswer>> PrinterAnswers;
    // When set, the printer dialog is this chooser instead (the real one, in
    // tests that answer the system print dialog itself).
    std::function<std::optional<PrinterDialogAnswer>(const PrinterDialogRequest&)> PrinterChooser;
    std::deque<QString> InputAnswers;      // "" (also an empty queue) is a cancel
    // When not empty, the first file or folder chooser whose answers are used
    // up fails with this description (a VbError of PathAccess), as a dialog
    // that cannot be shown; then it is cleared.
    QString ChooserFailure;

    // What happened.
    std::vector<Message> Messages;
    int BeepCount = 0;
    int OpenFileCount = 0;
    int SaveFileCount = 0;
    FileDialogRequest LastOpenRequest;
    FileDialogRequest LastSaveRequest;
    QString LastFolderTitle;
    int32_t LastColorInitial = 0;
    FontChoice LastFontInitial;
    int PrinterCount = 0;
    PrinterDialogRequest LastPrinterRequest;
    struct InputRequest {
        QString Prompt;
        QString Title;
        QString Default;
    };
    std::vector<InputRequest> Inputs;

    ScriptedProgressBox Box;

    int MessageBox(const QString& prompt, int style, const QString& title) override;
    void Beep() override;
    QString ChooseOpenFile(const FileDialogRequest& request) override;
    QString ChooseSaveFile(const FileDialogRequest& request) override;
    QString BrowseForFolder(const QString& title) override;
    std::optional<int32_t> ChooseColor(int32_t initial) override;
    std::optional<FontChoice> ChooseFont(const FontChoice& initial) override;
    std::optional<PrinterDialogAnswer> ChoosePrinter(const PrinterDialogRequest& request) override;
    QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    ProgressBox& Progress() override { return Box; }

private:
    template <typename T>
    void failChooser(const std::deque<T>& answers);
};
