#pragma once

#include "app/command_questions.h"

#include <deque>
#include <vector>

// CommandQuestions for logic tests: answers come from queues, and everything
// asked is recorded. An empty queue gives the style's default button for a
// message box and a cancel for a chooser; a queued chooser answer may be a
// failure (an Outcome::FailedWith).
class ScriptedQuestions final : public CommandQuestions {
public:
    struct Asked {
        QString Prompt;
        int Style = 0;
    };
    std::deque<int> Answers;
    std::deque<FileChoice> Files;
    std::vector<Asked> Asks;
    std::vector<FileDialogRequest> Choosers;
    // Printer dialog answers (an empty queue: Cancel) and the requests asked.
    std::deque<std::optional<PrinterDialogAnswer>> Printers;
    std::vector<PrinterDialogRequest> PrinterRequests;

    int Ask(const QString& prompt, int style) override
    {
        Asks.push_back({prompt, style});
        if (Answers.empty())
            return ButtonsOfStyle(style).Default;
        const int a = Answers.front();
        Answers.pop_front();
        return a;
    }
    FileChoice ChooseFile(const FileDialogRequest& request, bool) override
    {
        Choosers.push_back(request);
        if (Files.empty())
            return {QString(), Outcome::Stopped()};
        FileChoice c = Files.front();
        Files.pop_front();
        return c;
    }
    std::optional<PrinterDialogAnswer> ChoosePrinter(const PrinterDialogRequest& request) override
    {
        PrinterRequests.push_back(request);
        if (Printers.empty())
            return std::nullopt;
        std::optional<PrinterDialogAnswer> a = Printers.front();
        Printers.pop_front();
        return a;
    }
};
