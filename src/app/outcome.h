#pragma once

#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"

#include <QString>

// How a command's work ended. Logic returns it; the window that started the
// command tells the user (TellOutcome, app/ui/ui_command_questions.h): the
// Reason in a message box of the Style, nothing when there is no Reason.
struct Outcome {
    enum class Ending {
        Done,      // the work ran to its end
        Cancelled, // the user stopped it; nothing was kept
        Refused,   // not started: Reason says why (a file of another kind, ...)
        Failed,    // it failed part-way: Reason is the error's description
    };

    Ending End = Ending::Done;
    // Refused: why; Failed: the error's description; Done or Cancelled: a
    // notice the user is told ("Export complete", "... canceled"), or "".
    QString Reason;
    int ErrorNumber = 0; // the engine's or the file system's error number, 0 for none
    int Style = msgstyle::OkOnly; // the message box style Reason is told in
    bool Quiet = false; // told without the Sound setting's beep

    static Outcome Finished() { return {}; }
    static Outcome Stopped() { return {Ending::Cancelled, {}, 0}; }
    static Outcome RefusedBecause(const QString& reason, int style = msgstyle::Exclamation)
    {
        return {Ending::Refused, reason, 0, style};
    }
    // A query the user stopped (error 3059) ends as the user asked: cancelled,
    // with nothing to tell.
    static Outcome FailedWith(const QString& description, int number = 0, int style = msgstyle::Critical)
    {
        if (number == vberr::QueryCanceled)
            return Stopped();
        return {Ending::Failed, description, number, style};
    }
    // Done or Cancelled with a notice to tell.
    static Outcome FinishedWith(const QString& notice, int style) { return {Ending::Done, notice, 0, style}; }
    static Outcome StoppedWith(const QString& notice, int style) { return {Ending::Cancelled, notice, 0, style}; }
    // The same outcome told without the beep.
    Outcome Quietly() const
    {
        Outcome o = *this;
        o.Quiet = true;
        return o;
    }

    bool Done() const { return End == Ending::Done; }
    bool Cancelled() const { return End == Ending::Cancelled; }
    // A refusal, failure or notice the user must be told of: one with a
    // Reason (a failure already told on the way carries none).
    bool ToTell() const { return !Reason.isEmpty(); }
};

// How a command that changes or writes rows ended: the rows (-1 when nothing
// was kept) and the outcome the window tells.
struct RowsOutcome {
    int Rows = -1;
    Outcome End;
};
