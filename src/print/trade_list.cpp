#include "print/trade_list.h"

#include "app/app_state.h"
#include "app/command_questions.h"
#include "app/file_choosers.h"
#include "app/services.h"
#include "app/slot_state.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"
#include "platform/print/printer.h"
#include "platform/text/caught.h"
#include "platform/text/number_text.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "print/report_cells.h"
#include "print/report_output.h"
#include "search/filter_dialog_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// The report's columns: the field read, the printed width in report units
// (2415 across the page), the text-file column, and the file's heading and
// underline. Column 0 reads Sell in "I Have" and Buy in "I Want".
struct TradeColumn {
    const char* Field;
    int Width;
    int Stop;
    const char* Heading;
    const char* Underline;
};
constexpr std::array<TradeColumn, 6> Columns{{
    {"Sell", 60, 0, "Qty", "---"},
    {"Name", 400, 5, "Name", "----"},
    {"Value", 120, 34, "Value", "-----"},
    {"Rarity", 60, 42, "Rar.", "----"},
    {"Edition", 80, 47, "Edit.", "-----"},
    {"Color", 60, 54, "Color", "-----"},
}};

using report::BottomEdge;
using report::CellFlags;
using report::PageUnits;
using report::ReportUnits;

using report::RoundInt;

// A report that ends without a message (a cancelled dialog).
struct Quiet {};

class TradeListReport {
public:
    TradeListReport(AppState& st, std::shared_ptr<Printer> device, QString filePath)
        : st_(st), device_(std::move(device)), out_(device_.get(), filePath)
    {
    }

    Outcome Run();

private:
    bool cancelled()
    {
        ProgressStep(st_);
        return DialogBoxCancelled(st_);
    }
    int left() const { return columnLeft_ == 0 ? margin_ : columnLeft_; }
    // Where a row must end: above the reserve at the foot of the page.
    int bottom() const { return p_->ScaleHeight() - RoundInt(p_->ScaleHeight() * 100.0 / PageUnits); }
    QString cellText(const QString& field, const QVariant& v) const;
    // The column widths: the report units at the page's scale, never
    // narrower than on a Letter page (the text keeps its size on any paper),
    // narrowed to fit a half page.
    void scaleColumns();
    // Returns false when the report was cancelled.
    bool section(const QString& title, const QString& countField);
    // Draws the headings at y (or, measuring, draws nothing); returns how far
    // they move the rows on.
    int headings(const QString& countField, bool measure = false);
    // The right-hand list, or a new page; then the headings unless told not to.
    void nextColumnOrPage(const QString& countField, bool withHeadings = true);
    void fileRow(const QString& countField, const Recordset& rs);
    std::array<QString, 6> rowValues(const QString& countField, const Recordset& rs) const;
    // Draws (or with drawtext::CalcRect measures) a row of values at y; returns its height.
    int printerRow(const QString& countField, const std::array<QString, 6>& values, int flags);
    // Ends the output: failed when it could not be ended.
    Outcome finish();

    AppState& st_;
    std::shared_ptr<Printer> device_;
    ReportOutput out_;
    Printer* const p_ = out_.Device();
    const bool toFile_ = out_.ToFile();
    TextFilePrinter& file_ = out_.File();
    DatabasePtr db_;
    RecordsetPtr rs_;

    float f_ = 1;
    float columnF_ = 1; // the scale of the column widths
    std::array<int, 6> widths_{};
    int gap_ = 0;
    int margin_ = 0;
    int y_ = 0;
    int columnLeft_ = 0;
    int listTop_ = 0;
};

QString fieldOf(int column, const QString& countField)
{
    return column == 0 ? countField : QString::fromLatin1(Columns[size_t(column)].Field);
}

QString TradeListReport::cellText(const QString& field, const QVariant& v) const
{
    if (v.isNull())
        return {};
    if (field == QLatin1String("Value")) {
        // As the grid shows it, in the user's locale.
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok)
            return ShownNumber(d, IsOn(st_.Settings.UseCurrencyFormat));
    }
    return v.toString();
}

int TradeListReport::headings(const QString& countField, bool measure)
{
    if (!IsOn(st_.Settings.PrintHeader))
        return 0;
    if (toFile_) {
        for (const TradeColumn& c : Columns) {
            file_.Tab(c.Stop);
            file_.Write(QString::fromLatin1(c.Heading));
        }
        file_.EndLine();
        for (const TradeColumn& c : Columns) {
            file_.Tab(c.Stop);
            file_.Write(QString::fromLatin1(c.Underline));
        }
        file_.EndLine();
        return 0;
    }
    int x = left();
    int h = 0;
    p_->SetFontUnderline(true);
    for (size_t i = 0; i < Columns.size(); ++i) {
        const QString name = fieldOf(int(i), countField);
        // The whole name where the column holds it (its width scaled with the
        // page, so any resolution gives the same headings), else three letters;
        // always on one line.
        const int width = std::max(1, widths_[i] - gap_);
        QString heading = widths_[i] >= 90 * columnF_ ? name : name.left(3);
        if (heading == QLatin1String("Buy") || heading == QLatin1String("Sel"))
            heading = QStringLiteral("Qty");
        heading = report::FittedHeading(*p_, heading, width);
        h = std::max(h, p_->DrawText(QRect(x, y_, width, BottomEdge - y_), heading,
                                     drawtext::NoPrefix | (measure ? drawtext::CalcRect : 0)));
        x += widths_[i];
    }
    p_->SetFontUnderline(false);
    const int advance = RoundInt(y_ + h + p_->ScaleHeight() * 10.0 / PageUnits) - y_;
    if (!measure)
        y_ += advance;
    return advance;
}

void TradeListReport::nextColumnOrPage(const QString& countField, bool withHeadings)
{
    if (columnLeft_ == 0) {
        y_ = listTop_;
        columnLeft_ = RoundInt(p_->ScaleWidth() / 2.0);
    } else {
        p_->NewPage();
        y_ = 0;
        listTop_ = 0;
        columnLeft_ = 0;
    }
    if (withHeadings)
        headings(countField);
}

void TradeListReport::scaleColumns()
{
    f_ = float(device_->ScaleWidth()) / float(ReportUnits);
    margin_ = RoundInt(120 * double(f_));
    if (!p_)
        return;
    // The report units of a Letter page, 8 printable inches across.
    const float letter = float(p_->DpiX() * 8.0 / ReportUnits);
    columnF_ = std::max(f_, letter);
    p_->SetFontName(QStringLiteral("Arial"));
    p_->SetFontSize(8);
    gap_ = report::CellGap(*p_);
    std::vector<int> widths, least;
    for (const TradeColumn& c : Columns) {
        widths.push_back(RoundInt(c.Width * double(columnF_)));
        least.push_back(int(std::ceil(p_->TextWidth(QString::fromLatin1(c.Field).left(3)))) + gap_);
    }
    // Each list takes at most half the page (the left one less its margin).
    report::NarrowToFit(widths, least, RoundInt(p_->ScaleWidth() / 2.0) - margin_);
    for (size_t i = 0; i < Columns.size(); ++i)
        widths_[i] = widths[i];
}

void TradeListReport::fileRow(const QString& countField, const Recordset& rs)
{
    for (size_t i = 0; i < Columns.size(); ++i) {
        const QString field = fieldOf(int(i), countField);
        const QString text = cellText(field, rs.Value(field));
        if (text.isEmpty())
            continue;
        file_.Tab(Columns[i].Stop);
        file_.Write(text);
    }
}

std::array<QString, 6> TradeListReport::rowValues(const QString& countField, const Recordset& rs) const
{
    std::array<QString, 6> values;
    for (size_t i = 0; i < Columns.size(); ++i) {
        const QString field = fieldOf(int(i), countField);
        values[i] = cellText(field, rs.Value(field));
    }
    return values;
}

int TradeListReport::printerRow(const QString& countField, const std::array<QString, 6>& values, int flags)
{
    int x = left();
    int rowHeight = 0;
    for (size_t i = 0; i < Columns.size(); ++i) {
        const QString& text = values[i];
        if (!text.isEmpty()) {
            const QString field = fieldOf(int(i), countField);
            const bool nameFont = field == QLatin1String("Name") && IsOn(st_.Settings.ListMagicFont)
                                  && IsOn(st_.NameFontInstalled);
            int dy = 0;
            if (nameFont) {
                p_->SetFontName(QStringLiteral("Goudy Medieval"));
                p_->SetFontSize(9);
                dy = RoundInt(p_->TextHeight(QStringLiteral("A")) / 11);
            }
            // A value is drawn whole, a price never split: a word wider than
            // its cell is drawn smaller rather than broken.
            const QRect cell(x, y_ + dy, std::max(1, widths_[i] - gap_), BottomEdge - y_ - dy);
            rowHeight = std::max(rowHeight, dy + report::DrawCell(*p_, cell, text, CellFlags | flags));
            if (nameFont) {
                p_->SetFontName(QStringLiteral("Arial"));
                p_->SetFontSize(8);
            }
        }
        x += widths_[i];
    }
    return rowHeight;
}

bool TradeListReport::section(const QString& title, const QString& countField)
{
    const QString sql = TradeListSql(st_.Paths.SelectFilter[5], st_.Paths.SortOrder[5], countField);
    // Read once from front to back: one statement walks the rows.
    rs_ = db_->OpenRecordset(sql, RecordsetType::Snapshot,
                             RecordsetOption::Untrusted | RecordsetOption::ReadOnly | RecordsetOption::ForwardOnly);
    const bool none = rs_->Bof() && rs_->Eof();
    if (toFile_) {
        file_.WriteLine(title);
        file_.WriteLine(QString(title.size(), QLatin1Char('-')));
        file_.EndLine();
    } else {
        // The section's title stays with its headings and first row.
        p_->SetFontSize(12);
        const double titleHeight = p_->TextHeight();
        p_->SetFontSize(8);
        double needed = titleHeight + 2 * p_->TextHeight();
        if (!none)
            needed += headings(countField, true) + printerRow(countField, rowValues(countField, *rs_), drawtext::CalcRect);
        if (y_ + needed > bottom() && y_ > listTop_)
            nextColumnOrPage(countField, false);
        p_->SetCurrentX(left());
        p_->SetCurrentY(y_);
        p_->SetFontSize(12);
        p_->WriteLine(title);
        p_->SetFontSize(8);
        p_->EndLine();
        y_ = int(p_->CurrentY());
    }
    if (none) {
        if (toFile_) {
            file_.WriteLine(QStringLiteral("(none)"));
            file_.EndLine();
        } else {
            p_->SetCurrentX(left());
            p_->WriteLine(QStringLiteral("(none)"));
            p_->EndLine();
            y_ = int(p_->CurrentY());
        }
    } else {
        rs_->MoveFirst();
        headings(countField);
        while (!rs_->Eof()) {
            if (toFile_) {
                fileRow(countField, *rs_);
            } else {
                // A row goes where all of it fits, before it is drawn.
                const std::array<QString, 6> values = rowValues(countField, *rs_);
                if (y_ + printerRow(countField, values, drawtext::CalcRect) > bottom())
                    nextColumnOrPage(countField);
                y_ += printerRow(countField, values, 0);
            }
            rs_->MoveNext();
            if (cancelled())
                return false;
        }
    }
    rs_->Close();
    rs_.reset();
    return true;
}

Outcome TradeListReport::Run()
{
    // Preparation (the paper's orientation is the one chosen in the printer dialog).
    if (device_)
        scaleColumns();
    const QString inventory = st_.Slots.DefaultInventoryPath;
    if (inventory.isEmpty())
        return Outcome::RefusedBecause(QStringLiteral("No Inventory Card List defined"));
    bool begun = false;
    try {
        Workspace ws;
        db_ = ws.OpenDatabase(inventory, false, false);
        ShowDialogBox(st_, QStringLiteral("Printing..."), -1, -1);
        begun = true;
        if (cancelled())
            return finish();
        // Title.
        if (toFile_) {
            out_.Open(QStringLiteral("MtG Trade List"));
        } else {
            p_->SetFontName(QStringLiteral("Arial"));
            p_->SetFontSize(14);
            p_->SetCurrentX(margin_);
            p_->WriteLine(QStringLiteral("MtG Trade List"));
            p_->EndLine();
            p_->SetCurrentX(margin_);
            p_->SetFontBold(false);
            columnLeft_ = 0;
            listTop_ = RoundInt(p_->ScaleHeight() * 80.0 / PageUnits);
            y_ = RoundInt(p_->CurrentY());
        }
        const int16_t flags = st_.Settings.TradeListBuySell;
        if (flags & 2) {
            if (!section(QStringLiteral("I Have"), QStringLiteral("Sell")))
                return finish();
            if (toFile_) {
                file_.EndLine();
                file_.EndLine();
                file_.EndLine();
            } else {
                p_->SetCurrentY(y_);
                p_->EndLine();
                p_->SetCurrentX(left());
                y_ = RoundInt(p_->CurrentY());
            }
        }
        if (flags & 1)
            section(QStringLiteral("I Want"), QStringLiteral("Buy"));
        return finish();
    } catch (const VbError& e) {
        // One message for one failure: the finish adds none of its own.
        if (begun)
            (void)finish();
        else if (db_)
            db_->Close();
        return ReportFailure(e);
    }
}

Outcome TradeListReport::finish()
{
    const bool ok = out_.Finish();
    UnloadDialogBox(st_);
    if (rs_)
        rs_->Close();
    rs_.reset();
    if (db_)
        db_->Close();
    db_.reset();
    return ok ? Outcome::Finished() : out_.NotPrinted(QStringLiteral("trade list"));
}

} // namespace

QString TradeListSql(const QString& Filter, const QString& Sort, const QString& CountField)
{
    QString sql = QStringLiteral("SELECT * FROM Cards WHERE ");
    const QString filter = Filter.trimmed();
    if (!filter.isEmpty()) {
        QString condition = filter;
        if (condition.startsWith(QLatin1String("WHERE "), Qt::CaseInsensitive))
            condition = condition.mid(6).trimmed();
        sql += QLatin1Char('(') + condition + QStringLiteral(") AND ");
    }
    sql += CountField + QStringLiteral(" > 0");
    if (!Sort.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + Sort.trimmed();
    return sql;
}

Outcome PrintTradeList(AppState& state, CommandQuestions& questions, const std::function<bool()>& chooseFilter)
{
    std::optional<ReportTarget> target;
    try {
        target = ChooseReportTarget(state, questions, QStringLiteral("Print Trade List"), QStringLiteral("MtG Trade List"),
                                    QStringLiteral("tradelst.txt"));
        if (!target)
            return Outcome::Stopped();
        // The filter dialog in trade-list mode: a cancel ends the report.
        if (!chooseFilter || !chooseFilter())
            return Outcome::Stopped();
    } catch (const VbError& e) {
        // A failing dialog ends the report without output, and says why.
        return ReportFailure(e);
    }
    return TradeListReport(state, target->Device, target->FilePath).Run();
}
