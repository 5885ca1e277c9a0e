/*
 * Settles whether a report goes to a printer or a text file, and then opens and ends that output.
 * ChooseReportTarget answers with either a device or a path, and a ReportOutput built from that
 * answer keeps to the one choice. A file needs Open before anything is written to it; Finish
 * stores the reason for a failure, which NotPrinted then puts into its message.
 */
#include "print/report_output.h"

#include "app/command_questions.h"
#include "db/file_requests.h"
#include "platform/print/printer.h"
#include "platform/text/vb_error.h"

std::optional<ReportTarget> ChooseReportTarget(AppState& state, CommandQuestions& questions, const QString& title,
                                               const QString& document, const QString& defaultFile)
{
    PrinterDialogRequest request;
    request.Title = title;
    request.DocumentName = document;
    const std::optional<PrinterDialogAnswer> answer = questions.ChoosePrinter(request);
    if (!answer)
        return std::nullopt;
    if (!answer->PrintToFile) {
        if (!answer->Device)
            return std::nullopt;
        return ReportTarget{answer->Device, QString()};
    }
    const QString path =
        questions.ChooseFile(SaveFileRequest(state, QStringLiteral("Choose file to print to"), QString(), defaultFile), true)
            .PathOrThrow();
    if (path.isEmpty())
        return std::nullopt;
    return ReportTarget{nullptr, path};
}

// A path wins over a printer: the pointer is dropped, so Device() is null for a file. The printer
// is only borrowed and must outlive this object's use of it.
ReportOutput::ReportOutput(Printer* printer, const QString& filePath)
    : printer_(filePath.isEmpty() ? printer : nullptr), filePath_(filePath), toFile_(!filePath.isEmpty())
{
}

void ReportOutput::Open(const QString& title)
{
    if (!toFile_)
        return;
    if (!file_.Open(filePath_))
        throw VbError(vberr::PathAccess, file_.OpenErrorText());
    file_.EndLine();
    file_.WriteLine(title);
    file_.EndLine();
}

bool ReportOutput::Finish()
{
    bool ok = true;
    if (toFile_) {
        // A file that is not open, as after Open threw, counts as ended without failure, so Finish
        // can still be called while cleaning up.
        if (file_.IsOpen()) {
            ok = file_.Close();
            error_ = file_.ErrorString();
        }
    } else if (printer_) {
        printer_->EndLine();
        ok = printer_->EndDoc();
        error_ = printer_->ErrorString();
    }
    return ok;
}

Outcome ReportOutput::NotPrinted(const QString& what) const
{
    return Outcome::FailedWith(QStringLiteral("The ") + what + QStringLiteral(" was not printed\r") + error_);
}

Outcome ReportFailure(const VbError& e)
{
    return Outcome::FailedWith(QStringLiteral("Error ") + QString::number(e.number()) + QStringLiteral(": ") + e.description(),
                               e.number());
}

void ReportOutput::Abandon(bool documentBegun)
{
    if (printer_ && documentBegun)
        printer_->KillDoc();
    if (toFile_)
        file_.Close();
}
