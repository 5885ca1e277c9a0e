#pragma once

#include "platform/dao/jet_sql.h"

#include <QElapsedTimer>
#include <QString>

class UiServices;

// The watch of user queries: once a query of a command the progress box runs
// (ProgressBox::RunWork) has run for a short time the box shows with its
// Cancel button, its loop runs now and then (ProgressBox::Step), and Cancel
// (or Esc) interrupts the query, which then fails with error 3059 and leaves
// its caller to carry on without it. A query that runs under an operation's
// own progress box keeps that box, and its Cancel stops the query alike.
class QueryProgress : public dao::QueryWatch {
public:
    explicit QueryProgress(UiServices& ui, int delayMs = 400);

    void Begin() override;
    bool Continue() override;
    void End() override;

    static QString Text();

private:
    UiServices& ui_;
    int delayMs_;
    QElapsedTimer started_;
    QElapsedTimer pumped_;
    bool shown_ = false;     // this watch showed the box
    bool borrowed_ = false;  // the query runs under an operation's box
    bool cancelled_ = false;
};

// Installs a watch for the life of the object, and puts the one before back.
class QueryWatchInstall {
public:
    explicit QueryWatchInstall(dao::QueryWatch* watch) : before_(dao::CurrentQueryWatch()) { dao::SetQueryWatch(watch); }
    ~QueryWatchInstall() { dao::SetQueryWatch(before_); }
    QueryWatchInstall(const QueryWatchInstall&) = delete;
    QueryWatchInstall& operator=(const QueryWatchInstall&) = delete;

private:
    dao::QueryWatch* before_;
};
