#pragma once

#include <exception>
#include <functional>
#include <memory>

// A piece of work run on a call stack of its own, so that it can stop in the
// middle (Yield) and carry on later (Resume) where it stopped. The progress
// box runs a command this way: the command stops between its steps, the
// box's own modal loop runs (it paints, takes Cancel and keeps input from the
// other windows) and then resumes the command. The work runs on the thread
// that resumes it; only one runs at a time.
class WorkFiber {
public:
    explicit WorkFiber(std::function<void()> work);
    ~WorkFiber();
    WorkFiber(const WorkFiber&) = delete;
    WorkFiber& operator=(const WorkFiber&) = delete;

    // Runs the work until it yields or ends; true once it has ended. What it
    // threw is kept in Error.
    bool Resume();
    bool Ended() const { return ended_; }
    // What escaped the work, if anything.
    std::exception_ptr Error;

    // The fiber whose work runs now, or null (the thread's own stack).
    static WorkFiber* Current();
    // From inside the work: back to the caller of Resume; nothing while a
    // Staying scope is open.
    static void Yield();
    // Whether the work may yield now (it runs, and no Staying scope is open).
    static bool CanYield();

    // Code that uses state the program's loop may change (a model reading
    // its set for a view) holds the work where it is while it runs: a step
    // of the work inside it does not yield, so nothing else runs meanwhile.
    class Staying {
    public:
        Staying();
        ~Staying();
        Staying(const Staying&) = delete;
        Staying& operator=(const Staying&) = delete;
    };

private:
    struct Context;
    static void entry();

    std::function<void()> work_;
    std::unique_ptr<Context> context_;
    bool started_ = false;
    bool ended_ = false;
};
