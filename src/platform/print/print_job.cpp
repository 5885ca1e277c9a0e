/*
 * Sends a finished printout to CUPS through functions looked up in its client library at run time.
 * SystemPrintJobSubmitter() loads the library on its first call and keeps one shared submitter for
 * the life of the program. Submit() turns the job into the plain C strings and option array that
 * cupsPrintFile takes, and turns a refusal into a message.
 */
#include "platform/print/print_job.h"

#include <QLibrary>
#include <mutex>

namespace {

// The few calls of the CUPS client library that a job needs, loaded at run
// time so that the program runs (and builds) without the library.
class CupsSubmitter : public PrintJobSubmitter {
public:
    // Passed straight to the C library, so the order and types of the fields must stay those of
    // cups_option_t.
    struct Option {
        char* Name;
        char* Value;
    };
    using PrintFileFn = int (*)(const char* queue, const char* file, const char* title, int count, Option* options);
    using LastErrorFn = const char* (*)();

    CupsSubmitter(PrintFileFn printFile, LastErrorFn lastError) : printFile_(printFile), lastError_(lastError) {}

    bool Submit(const PrintJob& job, QString& error) override
    {
        // Each option takes two entries here, its name and then its value. data() on the stored
        // copy gives it a writable buffer of its own, so the job's options stay untouched.
        std::vector<QByteArray> texts; // keeps the option texts alive for the call
        texts.reserve(job.Options.size() * 2);
        std::vector<Option> options;
        for (const auto& [name, value] : job.Options) {
            texts.push_back(name);
            char* n = texts.back().data();
            texts.push_back(value);
            options.push_back(Option{n, texts.back().data()});
        }
        const QByteArray queue = job.Queue.toLocal8Bit();
        const QByteArray file = job.File.toLocal8Bit();
        const QByteArray title = job.Title.toUtf8();
        const int id = printFile_(queue.constData(), file.constData(), title.constData(), int(options.size()),
                                  options.empty() ? nullptr : options.data());
        // cupsPrintFile answers with the id of the new job, or 0 when it failed.
        if (id > 0)
            return true;
        const char* why = lastError_ ? lastError_() : nullptr;
        error = QStringLiteral("The printer ") + job.Queue + QStringLiteral(" did not accept the printout");
        if (why && *why)
            error += QStringLiteral(": ") + QString::fromLocal8Bit(why);
        return false;
    }

private:
    PrintFileFn printFile_;
    // May be null; the message then goes without the library's reason.
    LastErrorFn lastError_;
};

} // namespace

std::shared_ptr<PrintJobSubmitter> SystemPrintJobSubmitter()
{
    static std::once_flag once;
    static std::shared_ptr<PrintJobSubmitter> submitter;
    // Runs once even when threads race here. A failed load is not tried again, and later calls get
    // null too.
    std::call_once(once, [] {
        QLibrary cups(QStringLiteral("cups"), 2);
        if (!cups.load())
            return;
        auto printFile = reinterpret_cast<CupsSubmitter::PrintFileFn>(cups.resolve("cupsPrintFile"));
        auto lastError = reinterpret_cast<CupsSubmitter::LastErrorFn>(cups.resolve("cupsLastErrorString"));
        // The function pointers outlive `cups`: destroying a QLibrary does not unload the library.
        if (printFile)
            submitter = std::make_shared<CupsSubmitter>(printFile, lastError);
    });
    return submitter;
}
