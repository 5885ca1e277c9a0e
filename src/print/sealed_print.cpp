/*
 * Turns the lines of the sealed-deck list into a printed report or rows in a text file.
 * PrintSealedDeck settles the target first, then hands the lines to printRows for a device or to
 * writeFile for a path. Both parse each line with SealedPrintRowOf, so the two outputs differ only
 * in layout. A failure while writing is held back until the output has been finished, and only
 * then returned.
 */
#include "print/sealed_print.h"

#include "app/app_state.h"
#include "app/command_questions.h"
#include "app/file_choosers.h"
#include "app/services.h"
#include "db/busy_cursor.h"
#include "app/slot_state.h"
#include "platform/print/printer.h"
#include "platform/text/caught.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "print/report_output.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace {

using report::BottomEdge;
using report::CellFlags;
using report::PageUnits;
using report::ReportUnits;
constexpr int SlotColumn = 35;

using report::RoundInt;

// The text file's card text: the colour code padded to four characters, then the name.
QString fileCardText(const SealedPrintRow& r)
{
    if (r.Empty)
        return {};
    if (r.Whole)
        return r.Name;
    // The padding keeps names aligned: "WU" gets two spaces, an empty code four. The max stops a
    // code longer than four from giving a negative count; such a code pushes its name right.
    return r.Color + QString(std::max<qsizetype>(0, 4 - r.Color.size()), QLatin1Char(' ')) + r.Name;
}

// The printed card cell: the colour code, the TAB and the name.
QString printedCardText(const SealedPrintRow& r)
{
    if (r.Empty)
        return {};
    if (r.Whole)
        return r.Name;
    return r.Color + QLatin1Char('\t') + r.Name;
}

// No EndLine call parts the rows: each one starts with Tab(1), also when its texts are empty.
void writeFile(const QStringList& lines, TextFilePrinter& file)
{
    for (const QString& line : lines) {
        const SealedPrintRow r = SealedPrintRowOf(line);
        file.Tab(1);
        file.Write(fileCardText(r));
        file.Tab(SlotColumn);
        file.Write(r.Slot);
    }
}

void printRows(const QStringList& lines, Printer& p)
{
    // The paper's orientation is the one chosen in the printer dialog.
    const double f = double(float(p.ScaleWidth()) / float(ReportUnits));
    const double v = double(p.ScaleHeight()) / PageUnits;
    const int cardWidth = RoundInt(500 * f);
    const int letterWidth = RoundInt(120 * f);
    const int left = RoundInt(120 * f);
    const int reserve = RoundInt(100 * v);
    // Used for the right-hand column of the first page only; after a page change both columns
    // begin at 0.
    int columnTop = RoundInt(80 * v);
    int columnX = 0;

    p.SetFontName(QStringLiteral("Arial"));
    p.SetFontSize(14);
    p.SetCurrentX(left);
    p.WriteLine(QStringLiteral("Practice Sealed Deck"));
    p.SetFontBold(false);
    p.SetFontSize(8);
    p.EndLine();
    // From here y alone tracks the position, because the cells are drawn in explicit rectangles.
    int y = RoundInt(p.CurrentY());
    int listTop = y; // where the rows of the current column begin

    const int widths[2] = {cardWidth, letterWidth};
    // Draws (or with drawtext::CalcRect measures) a row at y; returns its height.
    auto row = [&](const SealedPrintRow& r, int flags) {
        // A columnX of 0 stands for the left column, which starts at the margin instead.
        int x = columnX == 0 ? left : columnX;
        int height = 0;
        const QString cells[2] = {printedCardText(r), r.Slot};
        for (int c = 0; c < 2; ++c) {
            // A space stands in for an empty text, so that a blank row is still measured and drawn
            // as a line.
            const QString s = cells[c].isEmpty() ? QStringLiteral(" ") : cells[c];
            height = std::max(height, p.DrawText(QRect(x, y, widths[c], BottomEdge - y), s, CellFlags | flags));
            x += widths[c];
        }
        return height;
    };
    for (const QString& line : lines) {
        const SealedPrintRow r = SealedPrintRowOf(line);
        // A row begins above the reserve at the page's foot and goes where
        // all of it fits, measured by its tallest cell before it is drawn.
        if (y > listTop && (y + reserve > p.ScaleHeight() || y + row(r, drawtext::CalcRect) > p.ScaleHeight())) {
            // The y > listTop test above lets a row too tall for any column be drawn at the
            // column's top instead of moving on forever.
            if (columnX == 0) {
                y = columnTop;
                columnX = RoundInt(p.ScaleWidth() / 2.0);
            } else {
                p.NewPage();
                y = 0;
                columnTop = 0;
                columnX = 0;
            }
            listTop = y;
        }
        y += row(r, 0);
    }
}

} // namespace

SealedPrintRow SealedPrintRowOf(const QString& line)
{
    SealedPrintRow r;
    // Matches by prefix and returns before the split, leaving Empty true.
    if (line.isEmpty() || line.startsWith(QLatin1String("(no more")))
        return r;
    r.Empty = false;
    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() < 2) {
        r.Name = line.trimmed();
        r.Whole = true;
        return r;
    }
    r.Color = fields[0].trimmed();
    r.Name = fields[1].trimmed();
    // "W TAB Name" gives an empty Slot; fields after the third are ignored.
    r.Slot = fields.size() > 2 ? fields[2].trimmed() : QString();
    return r;
}

Outcome PrintSealedDeck(AppState& state, CommandQuestions& questions, const QStringList& lines, QString& OutputPath)
{
    if (lines.isEmpty()) {
        SoundBeep(state, msgstyle::Question);
        return Outcome::Stopped();
    }
    std::shared_ptr<Printer> device;
    try {
        // A path given by the caller skips the dialog and leaves device null, which selects the
        // file branch below.
        if (OutputPath.isEmpty()) {
            const std::optional<ReportTarget> target =
                ChooseReportTarget(state, questions, QStringLiteral("Print Practiced Sealed Deck"),
                                   QStringLiteral("Practice Sealed Deck"), QStringLiteral("sealed.txt"));
            if (!target)
                return Outcome::Stopped();
            OutputPath = target->FilePath;
            device = target->Device;
        }
    } catch (const VbError& e) {
        return ReportFailure(e);
    }

    BusyCursor busy;
    // Holds a raw pointer to the printer, so device must be declared earlier and outlive it.
    ReportOutput out(device.get(), OutputPath);
    Outcome failed;
    try {
        if (device) {
            printRows(lines, *device);
        } else {
            out.Open(QStringLiteral("Practice Sealed Deck"));
            writeFile(lines, out.File());
        }
    } catch (const VbError& e) {
        // Kept rather than returned, so that Finish still runs.
        failed = ReportFailure(e);
    }
    // One message for one failure: the pages done so far are sent.
    const bool ended = out.Finish();
    if (failed.ToTell())
        return failed;
    return ended ? Outcome::Finished() : out.NotPrinted(QStringLiteral("sealed deck"));
}
