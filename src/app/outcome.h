#pragma once

#include <QString>

// How a command's work ended. Logic returns it; the window that started the
// command tells the user (a refusal or failure with its text, nothing for
// done or cancelled).
struct Outcome {
    enum class Ending {
        Done,      // the work ran to its end
        Cancelled, // the user stopped it; nothing was kept
        Refused,   // not started: Reason says why (a file of another kind, ...)
        Failed,    // it failed part-way: Reason is the error's description
    };

    Ending End = Ending::Done;
    QString Reason;
    int ErrorNumber = 0; // the engine's or the file system's error number, 0 for none

    static Outcome Finished() { return {}; }
    static Outcome Stopped() { return {Ending::Cancelled, {}, 0}; }
    static Outcome RefusedBecause(const QString& reason) { return {Ending::Refused, reason, 0}; }
    static Outcome FailedWith(const QString& description, int number = 0) { return {Ending::Failed, description, number}; }

    bool Done() const { return End == Ending::Done; }
    // A refusal or failure the user must be told of.
    bool ToTell() const { return End == Ending::Refused || End == Ending::Failed; }
};
