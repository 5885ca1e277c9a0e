/*
 * Plays the user for code that asks through UiServices. Each call takes the next queued answer, or
 * a fallback when the queue is empty, and records what was asked. The file and folder choosers can
 * also be made to fail once.
 */
#include "platform/ui/scripted_ui_services.h"

#include "platform/text/vb_error.h"

#include <utility>

namespace {
template <typename T>
T takeFront(std::deque<T>& queue, const T& fallback)
{
    // Copied out before the pop, which destroys the front element.
    T value = queue.empty() ? fallback : queue.front();
    if (!queue.empty())
        queue.pop_front();
    return value;
}
} // namespace

int ScriptedUiServices::MessageBox(const QString& prompt, int style, const QString& title)
{
    const MessageButtons buttons = ButtonsOfStyle(style);
    int answer = buttons.Default;
    // A box with one button leaves the queue alone, so an answer meant for a later question is not
    // used up by a plain message.
    if (buttons.Count > 1)
        answer = takeFront(MessageAnswers, buttons.Default);
    Messages.push_back({prompt, style, title, answer});
    return answer;
}

void ScriptedUiServices::Beep()
{
    ++BeepCount;
}

template <typename T>
void ScriptedUiServices::failChooser(const std::deque<T>& answers)
{
    // With one answer queued, the first call returns it, the second throws and the third reads as
    // a cancel.
    if (ChooserFailure.isEmpty() || !answers.empty())
        return;
    // Emptied before the throw, so the failure happens once.
    const QString why = std::exchange(ChooserFailure, QString());
    throw VbError(vberr::PathAccess, why);
}

QString ScriptedUiServices::ChooseOpenFile(const FileDialogRequest& request)
{
    ++OpenFileCount;
    LastOpenRequest = request;
    // Comes after the recording, so a failed call is still counted, and before the queue is read,
    // where an empty queue would pass for a cancel.
    failChooser(OpenFileAnswers);
    return takeFront(OpenFileAnswers, QString());
}

QString ScriptedUiServices::ChooseSaveFile(const FileDialogRequest& request)
{
    ++SaveFileCount;
    LastSaveRequest = request;
    failChooser(SaveFileAnswers);
    return takeFront(SaveFileAnswers, QString());
}

QString ScriptedUiServices::InputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    Inputs.push_back({prompt, title, defaultText});
    return takeFront(InputAnswers, QString());
}

QString ScriptedUiServices::BrowseForFolder(const QString& title)
{
    LastFolderTitle = title;
    failChooser(FolderAnswers);
    return takeFront(FolderAnswers, QString());
}

std::optional<int32_t> ScriptedUiServices::ChooseColor(int32_t initial)
{
    LastColorInitial = initial;
    return takeFront(ColorAnswers, std::optional<int32_t>());
}

std::optional<FontChoice> ScriptedUiServices::ChooseFont(const FontChoice& initial)
{
    LastFontInitial = initial;
    return takeFront(FontAnswers, std::optional<FontChoice>());
}

std::optional<PrinterDialogAnswer> ScriptedUiServices::ChoosePrinter(const PrinterDialogRequest& request)
{
    ++PrinterCount;
    LastPrinterRequest = request;
    // PrinterAnswers stays untouched while a chooser is set.
    if (PrinterChooser)
        return PrinterChooser(request);
    return takeFront(PrinterAnswers, std::optional<PrinterDialogAnswer>());
}

