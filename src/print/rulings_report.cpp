/*
 * Prints the rulings of the cards in a chosen database, to a printer or a text file. PrintRulings
 * asks for the source and the target, then RulingsReport::Run walks the sorted card names and
 * looks up each new base name in the rulings table already open in the application state. On a
 * printer, y_ is the shared position: headings and drawRow move it down, and newPage sets it back
 * to the top. Both the normal end and a failure part-way go through finish.
 */
#include "print/rulings_report.h"

#include "app/app_state.h"
#include "app/command_questions.h"
#include "app/file_choosers.h"
#include "db/file_requests.h"
#include "app/services.h"
#include "db/card_vocabulary.h"
#include "app/slot_state.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"
#include "platform/print/printer.h"
#include "platform/text/caught.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "print/card_list_printout.h"
#include "print/report_cells.h"
#include "print/report_output.h"

#include <algorithm>
#include <vector>

namespace {

using report::BottomEdge;
using report::CellFlags;
using report::PageUnits;
using report::ReportUnits;

using report::RoundInt;

// One object serves one call of Run, because finish ends the output and releases the database.
class RulingsReport {
public:
    RulingsReport(AppState& st, const QString& source, std::shared_ptr<Printer> device, QString filePath)
        : st_(st), source_(source), device_(std::move(device)), out_(device_.get(), filePath)
    {
    }

    Outcome Run();

private:
    void headings();
    void newPage();
    // The height of a text in a cell of the given width, as drawRow draws it.
    int measure(const QString& text, int width) const
    {
        return report::DrawCell(*p_, QRect(0, 0, width, BottomEdge), text, CellFlags | drawtext::CalcRect);
    }
    void printerEntry(const QString& name, const QString& rulings);
    void drawRow(const QString& name, const QString& rulings, bool last);
    void fileEntry(const QString& name, const QString& rulings);
    // Ends the output: failed when it could not be ended.
    Outcome finish();

    AppState& st_;
    const QString source_;
    std::shared_ptr<Printer> device_;
    // The order of these members matters: out_ takes its pointer from device_, and p_, toFile_ and
    // file_ are in turn initialized from out_.
    ReportOutput out_;
    Printer* const p_ = out_.Device();
    const bool toFile_ = out_.ToFile();
    TextFilePrinter& file_ = out_.File();
    DatabasePtr db_;
    RecordsetPtr rs_;

    int page_ = 1;
    int nameWidth_ = 0;
    int rulingsWidth_ = 0;
    int margin_ = 0;
    int y_ = 0;
    // Printer pixels per design unit across the page. Vertical gaps do not use it; they are scaled
    // by ScaleHeight over PageUnits.
    float f_ = 1;
    bool doubleSided_ = false;
};

void RulingsReport::headings()
{
    if (!IsOn(st_.Settings.PrintHeader) || toFile_)
        return;
    p_->SetFontUnderline(true);
    p_->DrawText(QRect(margin_, y_, nameWidth_, BottomEdge - y_), QStringLiteral("Name"), CellFlags);
    const int h = p_->DrawText(QRect(margin_ + nameWidth_, y_, rulingsWidth_, BottomEdge - y_), QStringLiteral("Rulings"),
                               CellFlags);
    p_->SetFontUnderline(false);
    y_ = RoundInt(y_ + h + p_->ScaleHeight() * 10.0 / PageUnits);
}

void RulingsReport::newPage()
{
    p_->NewPage();
    ++page_;
    SetDialogBoxText(st_, QStringLiteral("Printing Page ") + QString::number(page_));
    y_ = 0;
    // Set before headings draws, so that the headings line up with the rows of this page. Odd
    // pages are shifted right, even ones start at the edge.
    if (doubleSided_)
        margin_ = page_ % 2 == 1 ? RoundInt(120 * double(f_)) : 0;
    headings();
}

void RulingsReport::drawRow(const QString& name, const QString& rulings, bool last)
{
    int rowHeight = 0;
    if (!name.isEmpty())
        rowHeight = report::DrawCell(*p_, QRect(margin_, y_, nameWidth_, BottomEdge - y_), name, CellFlags);
    rowHeight = std::max(rowHeight, report::DrawCell(*p_, QRect(margin_ + nameWidth_, y_, rulingsWidth_, BottomEdge - y_),
                                                     rulings, CellFlags));
    // The gap of 15 design units closes an entry, so a piece that continues on the next page gets
    // none. On a page 6300 pixels high it is 30 pixels.
    if (last)
        y_ = RoundInt(y_ + rowHeight + p_->ScaleHeight() * 15.0 / PageUnits);
    else
        y_ += rowHeight;
}

void RulingsReport::printerEntry(const QString& name, const QString& rulings)
{
    // The row is as tall as its tallest cell: a long name wraps to more
    // lines than short rulings take.
    const int nameHeight = name.isEmpty() ? 0 : measure(name, nameWidth_);
    const int h = std::max(nameHeight, measure(rulings, rulingsWidth_));
    bool fresh = false;
    // An entry is moved whole to a new page before any splitting is tried. With a page height of
    // 3000, y_ at 2900 and h of 150, the sum 3050 is too much; below the new page's headings the
    // entry is drawn in one row if it fits there.
    if (y_ + h > p_->ScaleHeight()) {
        newPage();
        fresh = true;
    }
    if (y_ + h <= p_->ScaleHeight()) {
        drawRow(name, rulings, true);
        return;
    }
    // Taller than a whole page: as much as fits on each page, broken at a
    // blank or a line end, the name beside the first piece.
    QString rest = rulings;
    QString rowName = name;
    for (;;) {
        const int room = p_->ScaleHeight() - y_;
        qsizetype end = report::FittingLength(*p_, QRect(0, 0, rulingsWidth_, BottomEdge), rest, room, CellFlags);
        if (!rowName.isEmpty() && nameHeight > room)
            end = 0; // the name does not fit beside it here
        if (end == 0 && !fresh) {
            newPage();
            fresh = true;
            continue;
        }
        if (end == 0) {
            // Not one line fits a whole page: the first word goes on it all the same.
            end = rest.size();
            for (qsizetype i = 0; i < rest.size(); ++i)
                if (rest.at(i) == QLatin1Char(' ') || rest.at(i) == QLatin1Char('\n')) {
                    end = i;
                    break;
                }
        }
        const bool last = end >= rest.size();
        QString piece = rest.left(end);
        // A break at the line feed of a CR LF pair leaves the carriage return at the end of the
        // piece.
        if (piece.endsWith(QLatin1Char('\r')))
            piece.chop(1);
        drawRow(rowName, piece, last);
        if (last)
            return;
        rowName.clear();
        // Skipping the blank or line end at the break makes the rest shorter on each pass, even
        // when end is 0, so the loop comes to an end. "Tap it now" broken at 6 gives "Tap it" and
        // leaves "now".
        rest = rest.mid(end + 1);
        newPage();
        fresh = true;
    }
}

void RulingsReport::fileEntry(const QString& name, const QString& rulings)
{
    file_.WriteLine(name);
    int16_t indent = 10;
    PrintWrappedText(rulings, 70, indent, true, IsOn(st_.Settings.PrintMargin), file_);
    file_.EndLine();
}

Outcome RulingsReport::Run()
{
    // Stays false if showing the box itself throws; no output or database is open yet, so the
    // catch leaves finish out.
    bool begun = false;
    try {
        ShowDialogBox(st_, QStringLiteral("Printing Page 1"), -1, -1);
        begun = true;
        if (device_) {
            // The paper's orientation is the one chosen in the printer dialog.
            f_ = float(device_->ScaleWidth()) / float(ReportUnits);
            // With a ScaleWidth of 4830, f_ is 2 and the columns are 700 and 4100 pixels wide. A
            // margin of 240 is taken from the rulings column, leaving 3860, so the right edge
            // stays at 4800.
            nameWidth_ = RoundInt(350 * double(f_));
            rulingsWidth_ = RoundInt(2050 * double(f_));
            if (IsOn(st_.Settings.PrintMargin)) {
                margin_ = RoundInt(120 * double(f_));
                rulingsWidth_ = RoundInt(rulingsWidth_ - 120 * double(f_));
            }
        }
        // Needs PrintMargin as well: without it the rulings column was not narrowed, and the shift
        // on odd pages would push it to the right.
        doubleSided_ = (st_.Settings.DoubleSided & st_.Settings.PrintMargin) != 0;

        if (toFile_) {
            out_.Open(QStringLiteral("Card Rulings"));
        } else {
            p_->SetFontName(QStringLiteral("Arial"));
            p_->SetFontSize(14);
            p_->SetCurrentX(120 * double(f_));
            p_->WriteLine(QStringLiteral("Card Rulings"));
            p_->SetFontBold(false);
            p_->SetFontSize(8);
            p_->EndLine();
            // Rows are placed by y_ and not by the printer's own cursor, so the first one has to
            // start where the title lines ended.
            y_ = RoundInt(p_->CurrentY());
        }

        Workspace ws;
        db_ = ws.OpenDatabase(source_, false, false);
        rs_ = db_->OpenRecordset(QStringLiteral("Select DISTINCT Name From Cards Order By Name"), RecordsetType::Dynaset);
        headings();

        // An empty table gives an empty report.
        if (!(rs_->Bof() && rs_->Eof()))
            rs_->MoveFirst();
        QString previous;
        bool first = true;
        while (!rs_->Eof()) {
            ProgressStep(st_);
            // Cancel only leaves the loop. The output is still ended by finish, so the entries
            // done so far are kept.
            if (DialogBoxCancelled(st_))
                break;
            const QVariant raw = rs_->Value(QStringLiteral("Name"));
            const QString name = CardBaseName(raw.isNull() ? QString() : raw.toString());
            // Only the preceding base name is compared, so duplicates are dropped because the
            // query's order puts them side by side. The flag lets a first name that is empty
            // through, since previous starts out empty too.
            if (first || name != previous) {
                first = false;
                previous = name;
                const QString rulings = RulingsOfCard(st_, name);
                if (toFile_)
                    fileEntry(name, rulings);
                else
                    printerEntry(name, rulings);
            }
            rs_->MoveNext();
        }
        return finish();
    } catch (const VbError& e) {
        UnloadDialogBox(st_);
        // One message for one failure: the finish adds none of its own.
        if (begun)
            (void)finish();
        return ReportFailure(e);
    }
}

Outcome RulingsReport::finish()
{
    bool ok = true;
    try {
        // The output is ended before the database is closed, so a failing close can neither hold
        // back the report nor change ok. Either pointer may still be null when Run failed early.
        ok = out_.Finish();
        if (rs_)
            rs_->Close();
        if (db_)
            db_->Close();
    } catch (const VbError&) {
        // The rulings file was only read: its close loses nothing, and the
        // report's output is told by its own outcome.
        TraceCaught("releasing the rulings report's database");
    }
    rs_.reset();
    db_.reset();
    UnloadDialogBox(st_);
    return ok ? Outcome::Finished() : out_.NotPrinted(QStringLiteral("rulings report"));
}

} // namespace

QString RulingsOfCard(AppState& state, const QString& baseName)
{
    const RecordsetPtr table = state.Slots.RulingsTable;
    if (!state.Slots.RulingsDB || !state.Slots.RulingsDB->IsOpen() || !table)
        return {};
    // The seek lands on the first key at or after the name, which may belong to another card,
    // hence the comparison of base names below, ignoring case. It moves the current record of the
    // shared table. An empty result means that no rulings database is open, while "(none)" means
    // that no rulings were found.
    table->Seek(QStringLiteral(">="), baseName);
    if (table->NoMatch())
        return QStringLiteral("(none)");
    const QVariant found = table->Value(QStringLiteral("Name"));
    if (CardBaseName(found.isNull() ? QString() : found.toString()).toLower() != baseName.toLower())
        return QStringLiteral("(none)");
    const QVariant rulings = table->Value(QStringLiteral("Rulings"));
    return rulings.isNull() ? QStringLiteral("(none)") : rulings.toString();
}

Outcome PrintRulings(AppState& state, CommandQuestions& questions)
{
    QString source;
    std::optional<ReportTarget> target;
    try {
        source = questions.ChooseFile(OpenFileRequest(state, QStringLiteral("Print Rulings for which database"), 0), false)
                     .PathOrThrow();
        if (source.isEmpty())
            return Outcome::Stopped();
        target = ChooseReportTarget(state, questions, QStringLiteral("Print Rulings"), QStringLiteral("Card Rulings"),
                                    QStringLiteral("rulings.txt"));
        if (!target)
            return Outcome::Stopped();
    } catch (const VbError& e) {
        return ReportFailure(e);
    }
    return RulingsReport(state, source, target->Device, target->FilePath).Run();
}
