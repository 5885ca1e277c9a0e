#pragma once

#include "app/outcome.h"
#include "platform/print/printer.h"
#include "platform/print/text_file_printer.h"
#include "platform/text/vb.h"

#include <QString>
#include <memory>
#include <optional>

struct AppState;
class CommandQuestions;
class VbError;

// Where the user sends a report: the printer chosen, or the text file chosen
// when the printer dialog's "Print to file" was ticked.
struct ReportTarget {
    std::shared_ptr<Printer> Device; // null for a file
    QString FilePath;                // "" for the printer
};
// Asks the printer dialog (title, document name) and, for a file, the file
// chooser with defaultFile; none when the user cancelled either. A chooser's
// failure is thrown.
std::optional<ReportTarget> ChooseReportTarget(AppState& state, CommandQuestions& questions, const QString& title,
                                               const QString& document, const QString& defaultFile);

// Where a report goes: a plain text file when a path is given, else the
// printer. The report opens it, writes through File() or Device(), and ends
// it once with Finish (or drops it with Abandon after a failure).
class ReportOutput {
public:
    ReportOutput(Printer* printer, const QString& filePath);

    bool ToFile() const { return toFile_; }
    // The printer; null when the report goes to a file.
    Printer* Device() const { return printer_; }
    TextFilePrinter& File() { return file_; }

    // Opens the file and writes the title between blank lines; VbError
    // PathAccess with the reason when it cannot be opened. Nothing for a printer.
    void Open(const QString& title);

    // Ends the output: an open file is closed, or the printer's last line is
    // ended and its document sent. False when that failed; ErrorString() says why.
    [[nodiscard]] bool Finish();
    QString ErrorString() const { return error_; }

    // After Finish failed: failed with "The <what> was not printed" and why.
    [[nodiscard]] Outcome NotPrinted(const QString& what) const;

    // After a failure: a document begun on the printer is dropped, never
    // sent; the file is closed.
    void Abandon(bool documentBegun);

private:
    Printer* printer_;
    const QString filePath_;
    const bool toFile_;
    TextFilePrinter file_;
    QString error_;
};

// A report that failed part-way: "Error <number>: <description>".
Outcome ReportFailure(const VbError& e);

// The layout of the printed reports: a page is drawn in design units
// (ReportUnits wide, PageUnits high) scaled to the printer.
namespace report {
inline constexpr int ReportUnits = 2415;
inline constexpr int PageUnits = 3150;
// The bottom a cell is measured against (far below any page).
inline constexpr int BottomEdge = 20000;
inline constexpr int CellFlags = drawtext::WordBreak | drawtext::NoPrefix;
// A position in printer units: rounded half to even.
inline int RoundInt(double v) { return int(vb::RoundHalfEven(v)); }
} // namespace report
