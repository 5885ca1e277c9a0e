#include "print/trade_list.h"

#include "app/app_dir.h"
#include "app/app_state.h"
#include "app/file_choosers.h"
#include "app/services.h"
#include "db/slots.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"
#include "platform/print/printer.h"
#include "platform/print/text_file_printer.h"
#include "platform/text/caught.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "search/filter_dialog_state.h"

#include <QLocale>
#include <algorithm>
#include <array>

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

constexpr int ReportUnits = 2415;
constexpr int PageUnits = 3150;
constexpr int BottomEdge = 20000;
constexpr int CellFlags = drawtext::WordBreak | drawtext::NoPrefix;

int roundInt(double v) { return int(vb::RoundHalfEven(v)); }

// A report that ends without a message (a cancelled dialog).
struct Quiet {};

class TradeListReport {
public:
    TradeListReport(AppState& st, std::shared_ptr<Printer> device, QString filePath)
        : st_(st), device_(std::move(device)), filePath_(std::move(filePath)), toFile_(!filePath_.isEmpty())
    {
        p_ = toFile_ ? nullptr : device_.get();
    }

    void Run();

private:
    bool cancelled()
    {
        DoEvents(st_);
        return st_.CancelRequested != 0;
    }
    int left() const { return columnLeft_ == 0 ? margin_ : columnLeft_; }
    QString cellText(const QString& field, const QVariant& v) const;
    // Returns false when the report was cancelled.
    bool section(const QString& title, const QString& countField);
    void headings(const QString& countField);
    void fileRow(const QString& countField, const Recordset& rs);
    void printerRow(const QString& countField, const Recordset& rs);
    // Ends the output; a failure to end it is reported unless `report` is false.
    void finish(bool report = true);

    AppState& st_;
    std::shared_ptr<Printer> device_;
    Printer* p_ = nullptr;
    const QString filePath_;
    const bool toFile_;
    TextFilePrinter file_;
    DatabasePtr db_;
    RecordsetPtr rs_;

    float f_ = 1;
    std::array<int, 6> widths_{};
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
    if (field == QLatin1String("Value") && IsOn(st_.Settings.UseCurrencyFormat)) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok)
            return QLocale().toCurrencyString(d);
    }
    return v.toString();
}

void TradeListReport::headings(const QString& countField)
{
    if (!IsOn(st_.Settings.PrintHeader))
        return;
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
        return;
    }
    int x = left();
    int h = 0;
    p_->SetFontUnderline(true);
    for (size_t i = 0; i < Columns.size(); ++i) {
        const QString name = fieldOf(int(i), countField);
        // The whole name where the column holds it (its width scaled with the
        // page, so any resolution gives the same headings), else three letters.
        QString heading = widths_[i] >= 90 * f_ && p_->TextWidth(name) <= widths_[i] ? name : name.left(3);
        if (heading == QLatin1String("Buy") || heading == QLatin1String("Sel"))
            heading = QStringLiteral("Qty");
        h = p_->DrawText(QRect(x, y_, widths_[i], BottomEdge - y_), heading, CellFlags);
        x += widths_[i];
    }
    p_->SetFontUnderline(false);
    y_ = roundInt(y_ + h + p_->ScaleHeight() * 10.0 / PageUnits);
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

void TradeListReport::printerRow(const QString& countField, const Recordset& rs)
{
    int x = left();
    int rowHeight = 0;
    for (size_t i = 0; i < Columns.size(); ++i) {
        const QString field = fieldOf(int(i), countField);
        const QString text = cellText(field, rs.Value(field));
        if (!text.isEmpty()) {
            const bool nameFont = field == QLatin1String("Name") && IsOn(st_.Settings.ListMagicFont)
                                  && IsOn(st_.NameFontInstalled);
            int dy = 0;
            if (nameFont) {
                p_->SetFontName(QStringLiteral("Goudy Medieval"));
                p_->SetFontSize(9);
                dy = roundInt(p_->TextHeight(QStringLiteral("A")) / 11);
                y_ += dy;
            }
            rowHeight = std::max(rowHeight, p_->DrawText(QRect(x, y_, widths_[i], BottomEdge - y_), text, CellFlags));
            if (nameFont) {
                y_ -= dy;
                p_->SetFontName(QStringLiteral("Arial"));
                p_->SetFontSize(8);
            }
        }
        x += widths_[i];
    }
    y_ += rowHeight;
    if (y_ + 100 > p_->ScaleHeight()) {
        if (columnLeft_ == 0) {
            y_ = listTop_;
            columnLeft_ = roundInt(p_->ScaleWidth() / 2.0);
        } else {
            p_->NewPage();
            y_ = 0;
            listTop_ = 0;
            columnLeft_ = 0;
        }
        headings(countField);
    }
}

bool TradeListReport::section(const QString& title, const QString& countField)
{
    if (toFile_) {
        file_.WriteLine(title);
        file_.WriteLine(QString(title.size(), QLatin1Char('-')));
        file_.EndLine();
    } else {
        p_->SetFontSize(12);
        p_->WriteLine(title);
        p_->SetFontSize(8);
        p_->EndLine();
        y_ = int(p_->CurrentY());
    }
    const QString sql = TradeListSql(st_.Paths.SelectFilter[5], st_.Paths.SortOrder[5], countField);
    // Read once from front to back: one statement walks the rows.
    rs_ = db_->OpenRecordset(sql, RecordsetType::Snapshot,
                             RecordsetOption::Untrusted | RecordsetOption::ReadOnly | RecordsetOption::ForwardOnly);
    if (rs_->Bof() && rs_->Eof()) {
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
            if (toFile_)
                fileRow(countField, *rs_);
            else
                printerRow(countField, *rs_);
            rs_->MoveNext();
            if (cancelled())
                return false;
        }
    }
    rs_->Close();
    rs_.reset();
    return true;
}

void TradeListReport::Run()
{
    // Preparation.
    if (p_)
        p_->SetOrientation(Printer::PageOrientation::Portrait);
    if (device_) {
        f_ = float(device_->ScaleWidth()) / float(ReportUnits);
        for (size_t i = 0; i < Columns.size(); ++i)
            widths_[i] = roundInt(Columns[i].Width * double(f_));
        margin_ = roundInt(120 * double(f_));
    }
    const QString inventory = st_.Slots.DBName[DefaultInventory];
    if (inventory.isEmpty()) {
        ShowMessage(st_, QStringLiteral("No Inventory Card List defined"), msgstyle::Exclamation);
        return;
    }
    bool begun = false;
    try {
        Workspace ws;
        db_ = ws.OpenDatabase(inventory, false, false);
        ShowDialogBox(st_, QStringLiteral("Printing..."), -1, -1);
        begun = true;
        if (cancelled()) {
            finish();
            return;
        }
        // Title.
        if (toFile_) {
            if (!file_.Open(filePath_))
                throw VbError(vberr::PathAccess, file_.OpenErrorText());
            file_.EndLine();
            file_.WriteLine(QStringLiteral("MtG Trade List"));
            file_.EndLine();
        } else {
            p_->SetFontName(QStringLiteral("Arial"));
            p_->SetFontSize(14);
            p_->SetCurrentX(margin_);
            p_->WriteLine(QStringLiteral("MtG Trade List"));
            p_->EndLine();
            p_->SetCurrentX(margin_);
            p_->SetFontBold(false);
            columnLeft_ = 0;
            listTop_ = roundInt(p_->ScaleHeight() * 80.0 / PageUnits);
        }
        const int16_t flags = st_.Settings.TradeListBuySell;
        if (flags & 2) {
            if (!section(QStringLiteral("I Have"), QStringLiteral("Sell"))) {
                finish();
                return;
            }
            if (toFile_) {
                file_.EndLine();
                file_.EndLine();
                file_.EndLine();
            } else {
                p_->SetCurrentY(y_);
                p_->EndLine();
                p_->SetCurrentX(left());
            }
        }
        if (flags & 1) {
            if (!section(QStringLiteral("I Want"), QStringLiteral("Buy"))) {
                finish();
                return;
            }
        }
        finish();
    } catch (const VbError& e) {
        ShowMessage(st_, QStringLiteral("Error ") + QString::number(e.number()) + QStringLiteral(": ") + e.description(),
                    msgstyle::Critical);
        // One message for one failure: the finish adds none of its own.
        if (begun)
            finish(false);
        else if (db_)
            db_->Close();
    }
}

void TradeListReport::finish(bool report)
{
    bool ok = true;
    QString error;
    if (toFile_) {
        ok = file_.Close();
        error = file_.ErrorString();
    } else if (p_) {
        p_->EndLine();
        ok = p_->EndDoc();
        error = p_->ErrorString();
    }
    UnloadDialogBox(st_);
    if (rs_)
        rs_->Close();
    rs_.reset();
    if (db_)
        db_->Close();
    db_.reset();
    if (!ok && report)
        ShowMessage(st_, QStringLiteral("The trade list was not printed\r") + error, msgstyle::Critical);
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

void PrintTradeList(AppState& state, const std::function<void()>& chooseFilter)
{
    try {
        PrinterDialogRequest request;
        request.Title = QStringLiteral("Print Trade List");
        std::optional<PrinterDialogAnswer> answer = state.Ui->ChoosePrinter(request);
        if (!answer || (!answer->PrintToFile && !answer->Device))
            return;
        QString filePath;
        if (answer->PrintToFile) {
            filePath = ChooseSaveFile(*state.Ui, QStringLiteral("Choose file to print to"), QString(),
                                      QStringLiteral("tradelst.txt"), state.Slots.DBName[state.ActiveGrid == BottomGrid ? BottomGrid : TopGrid],
                                      state.Slots.DBName[MasterDatabase], AppFolderWithoutSlash(state.AppDir));
            if (filePath.isEmpty())
                return;
        }
        // The filter dialog in trade-list mode answers through CurGrid: still
        // -1 afterwards means it was cancelled. The grid acted on before is
        // given back either way.
        const int curGrid = state.CurGrid;
        state.CurGrid = -1;
        state.FilterKind = TradeList;
        if (chooseFilter)
            chooseFilter();
        const bool chosen = state.CurGrid != -1;
        state.CurGrid = curGrid;
        if (!chosen)
            return;
        TradeListReport(state, answer->Device, filePath).Run();
    } catch (const VbError&) {
        // A failing dialog ends the report without output, as a cancel does.
        TraceCaught("asking for the trade list's printer and filter");
    }
}
