#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

// A finished printout on its way to a printer queue: the spooled PDF file,
// the queue it goes to, its title and the queue's options (copies, sides,
// colour and what the printer's own properties page set).
struct PrintJob {
    QString Queue;
    QString File;
    QString Title;
    std::vector<std::pair<QByteArray, QByteArray>> Options;
};

// Hands finished printouts to the printing system. Its answer is the
// printout's: a job the system refuses (a queue that does not accept jobs, a
// server that is gone, a full spool) is a failed printout.
class PrintJobSubmitter {
public:
    virtual ~PrintJobSubmitter() = default;
    // False when the job was not taken; `error` then says why.
    virtual bool Submit(const PrintJob& job, QString& error) = 0;
};

// The printing system's submitter (CUPS, when its library can be loaded);
// null when there is none.
std::shared_ptr<PrintJobSubmitter> SystemPrintJobSubmitter();
