#include "print/card_list_printout.h"

#include "db/grid_slot.h"
#include "platform/dao/value_text.h"
#include "print/card_list_print_command.h"
#include "analysis/statistics_report.h"
#include "app/app_state.h"
#include "app/command_questions.h"
#include "app/services.h"
#include "db/busy_cursor.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"
#include "platform/print/printer.h"
#include "platform/text/number_text.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "print/report_cells.h"
#include "print/report_output.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int NoObject = 91; // an error the printout ends on without a message
constexpr int StatsStop = 26; // character columns between the stops of a printed statistics row

struct PrintField {
    QString Name;
    int16_t TabStop = 0;
    int Width = 0; // design units, then printer pixels
    QString Heading; // the field's name, or its first three letters in a narrow column
};

using report::RoundInt;


// The paper-size correction of the two scale factors (multiplier, divisor).
struct PaperFactor {
    int hm = 1, hd = 1, vm = 1, vd = 1;
};
PaperFactor paperFactor(int code)
{
    switch (code) {
    case papersize::A3: return {216, 297, 279, 420};
    case papersize::A4:
    case papersize::A4Small: return {216, 210, 279, 297};
    case papersize::A5: return {216, 148, 279, 210};
    case papersize::B5: return {216, 182, 279, 257};
    default: return {};
    }
}

// A Value as the grid shows it: in the user's locale, as an amount of the
// locale's currency when "Use Currency Format" is on.
QString valueText(const QVariant& v, bool currency)
{
    bool ok = false;
    const double d = v.isNull() ? 0 : v.toDouble(&ok);
    return ok ? ShownNumber(d, currency) : ValueText(v);
}

// The comments of a deck or inventory file's Info table ("" when it has no row).
QString fileComments(const QString& path) { return InfoRowField(path, QStringLiteral("Comments")).value_or(QString()); }

// One record's field values by name.
class RecordValues {
public:
    RecordValues(const QStringList& names, const QVariantList& values) : names_(names), values_(values) {}
    QVariant Value(const QString& name) const
    {
        for (qsizetype i = 0; i < names_.size(); ++i)
            if (names_[i].compare(name, Qt::CaseInsensitive) == 0)
                return i < values_.size() ? values_[i] : QVariant();
        throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
    }

private:
    const QStringList& names_;
    const QVariantList& values_;
};

class CardListPrintout {
public:
    CardListPrintout(AppState& st, CommandQuestions& questions, GridSlot& grid, const QString& title, const QString& filePath,
                     int16_t selectedOnly, const PrintFormatType& format, Printer* device, GridSelection* selection)
        : st_(st), questions_(questions), grid_(grid), title_(title), selectedOnly_(selectedOnly != 0), format_(format),
          out_(device, filePath), selection_(selection)
    {
    }

    Outcome Run();

private:
    void trace(const QString& line) { st_.Trace.Write(line); }
    // The steps of Run: the grid's file and query; whether there is a row to
    // print; the print format's fields (their sum of widths); the left
    // margin; the printer's scale; the title (and, on paper, the first
    // page's headings); the rows (false when cancelled); the deck's notes.
    // The checks end the printout unless they are done.
    Outcome readSource();
    Outcome hasRows();
    // The sum of the fields' widths; nothing when the format cannot be
    // printed (refusal_ says why).
    std::optional<int> readFormat();
    int leftMargin(int sum);
    // Returns false when the printout was cancelled meanwhile.
    bool scalePrinter(int left);
    void beginPage();
    bool printRecords();
    void endList(const QString& comments);
    bool cancelled()
    {
        ProgressStep(st_);
        return DialogBoxCancelled(st_);
    }
    // The widest word of each field's values as printed, in its cell's font
    // (pixels); nothing when the printout was cancelled meanwhile.
    std::optional<std::vector<double>> widestWords();
    void fitRowToPage(const std::vector<double>& widestWords);
    // The font a cell of field f is drawn in: the list's, or the symbol or
    // card-name face one point larger (set on the printer); true for the
    // symbol face, whose cells move a little up and left.
    bool useCellFont(const PrintField& f);
    void pageSetUp();
    void headings();
    void nextColumnOrPage();
    void printRecord(const RecordValues& r);
    QString cellValue(const PrintField& f, const QVariant& raw) const;
    // Draws (or with drawtext::CalcRect measures) a value in the cell of
    // field f at (left, top); returns its height.
    int drawCell(const PrintField& f, const QString& value, int left, int top, int flags);
    // The height of a row of these values.
    int rowHeight(const std::vector<QString>& values);
    // Draws a row of these values at the current top; returns its height.
    int drawRow(const std::vector<QString>& values, bool underlines);
    void textRecord(const RecordValues& r);
    Outcome finish();
    // The statistics report's last row for the printed grid (0: none).
    int statsRows();
    void statistics();
    void forEachRecord(const std::function<bool(const RecordValues&)>& fn);

    AppState& st_;
    CommandQuestions& questions_;
    GridSlot& grid_;
    const QString title_;
    const bool selectedOnly_;
    const PrintFormatType& format_;
    ReportOutput out_;
    Printer* const p_ = out_.Device();
    const bool toFile_ = out_.ToFile();
    TextFilePrinter& file_ = out_.File();
    GridSelection* selection_;

    DatabaseKind kind_ = DatabaseKind::None;
    std::vector<PrintField> fields_;
    int widest_ = -1;
    int cellFlags_ = 0;
    QString fontName_;
    int16_t fontSize_ = 8;
    int16_t columns_ = 1;
    bool landscape_ = false;
    float hf_ = 1, vf_ = 1;
    int left_ = 0, top_ = 0;
    int gap_ = 0; // kept free at the right of each cell's text
    qint64 rowTop_ = 0, columnTop_ = 0;
    qint64 listTop_ = 0; // where the rows of the current list column begin (under its headings)
    int column_ = 1;
    int offset_ = 0;
    int page_ = 1;
    QString source_;
    QString path_;
    Outcome refusal_;
};

void CardListPrintout::forEachRecord(const std::function<bool(const RecordValues&)>& fn)
{
    if (selectedOnly_) {
        selection_->ForEachSelectedRow(grid_, [&](const QStringList& names, const QVariantList& values) {
            return fn(RecordValues(names, values));
        });
        return;
    }
    // The grid's selection as its data control runs it, read from the file
    // once from front to back: one statement walks the rows.
    Workspace ws;
    DatabasePtr db = ws.OpenDatabase(path_, false, true);
    RecordsetPtr rs = db->OpenRecordset(source_, RecordsetType::Snapshot,
                                        RecordsetOption::Untrusted | RecordsetOption::ReadOnly | RecordsetOption::ForwardOnly);
    QStringList names;
    const int nf = rs->FieldCount();
    for (int i = 0; i < nf; ++i)
        names << rs->FieldName(i);
    QVariantList row;
    for (; !rs->Eof(); rs->MoveNext()) {
        row.clear();
        for (int i = 0; i < nf; ++i)
            row.append(rs->Value(i));
        if (!fn(RecordValues(names, row)))
            break;
    }
    rs->Close();
    db->Close();
}

namespace {

// Fields whose values are one short word (a count, a price, a code): their
// columns keep the room their values need before others do.
bool shortValues(const QString& field)
{
    static const QStringList fields = {"Qty",  "Buy", "Sell", "Used", "Sideboard", "Value", "Rarity", "Edition",
                                       "Color", "Cost", "P/T", "Lang", "Mana",      "Seq",   "PrintFormat"};
    return fields.contains(field, Qt::CaseInsensitive);
}

// The words of a value: what lies between blanks and line ends.
QStringList wordsOf(const QString& value)
{
    return value.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

} // namespace

bool CardListPrintout::useCellFont(const PrintField& f)
{
    const bool cost = f.Name.compare(QLatin1String("Cost"), Qt::CaseInsensitive) == 0;
    const bool name = f.Name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0;
    p_->SetFontName(fontName_);
    p_->SetFontSize(fontSize_);
    if (cost && IsOn(st_.Settings.ListManaFont) && IsOn(st_.SymbolFontInstalled)) {
        p_->SetFontName(QStringLiteral("MagicSymbols"));
        p_->SetFontSize(fontSize_ + 1);
        return true;
    }
    if (name && IsOn(st_.Settings.ListMagicFont) && IsOn(st_.NameFontInstalled)) {
        p_->SetFontName(QStringLiteral("Goudy Medieval"));
        p_->SetFontSize(fontSize_ + 1);
    }
    return false;
}

std::optional<std::vector<double>> CardListPrintout::widestWords()
{
    // The words each column prints, each once, then measured.
    std::vector<QSet<QString>> words(fields_.size());
    int seen = 0;
    bool stopped = false;
    forEachRecord([&](const RecordValues& r) {
        for (size_t i = 0; i < fields_.size(); ++i)
            for (const QString& w : wordsOf(cellValue(fields_[i], r.Value(fields_[i].Name))))
                words[i].insert(w);
        if (++seen % 256 == 0 && cancelled()) {
            stopped = true;
            return false;
        }
        return true;
    });
    if (stopped)
        return std::nullopt;
    p_->SetFontBold(false);
    std::vector<double> widest(fields_.size(), 0.0);
    for (size_t i = 0; i < fields_.size(); ++i) {
        useCellFont(fields_[i]);
        for (const QString& w : words[i])
            widest[i] = std::max(widest[i], p_->TextWidth(w));
    }
    p_->SetFontName(fontName_);
    p_->SetFontSize(fontSize_);
    return widest;
}

void CardListPrintout::fitRowToPage(const std::vector<double>& widestWords)
{
    // A row never passes the printable width nor runs into the next list
    // column, and a word of a heading or a value is never cut: each column
    // is at least as wide as its widest word (a column designed narrower
    // widens), and when the columns are wider than the page, those with
    // room beyond that narrow, in proportion to it. When not even that
    // fits, words are drawn smaller where it matters least first: those of
    // the columns of text (names, types, rules), to half their size at most;
    // then the short values other than prices (counts, codes); the prices
    // last, when every column narrows.
    const double usable = p_->ScaleWidth() - (IsOn(st_.Settings.PrintMargin) ? 120 * hf_ : 0);
    double allowed = p_->ScaleWidth() - RoundInt(usable / columns_ * (columns_ - 1)) - left_;
    if (columns_ > 1)
        allowed = std::min(allowed, usable / columns_);
    allowed = std::max(0.0, allowed);
    p_->SetFontName(fontName_);
    p_->SetFontSize(fontSize_);
    p_->SetFontBold(false);
    gap_ = report::CellGap(*p_);
    std::vector<int> widths, least;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const PrintField& f = fields_[i];
        double word = widestWords[i];
        for (const QString& w : wordsOf(f.Heading))
            word = std::max(word, p_->TextWidth(w));
        // Strictly wider than the word: a line that needs the whole width breaks.
        const int need = int(std::floor(word)) + 1 + gap_;
        least.push_back(need);
        widths.push_back(std::max(f.Width, need));
    }
    // The least widths, step by step: all words whole; the text columns'
    // words at half size; then the short values' other than prices.
    auto isPrice = [&](size_t i) { return fields_[i].Name.compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0; };
    std::vector<std::vector<int>> floors{least};
    floors.push_back(least);
    for (size_t i = 0; i < fields_.size(); ++i)
        if (!shortValues(fields_[i].Name))
            floors.back()[i] = (least[i] + 1) / 2;
    floors.push_back(floors.back());
    for (size_t i = 0; i < fields_.size(); ++i)
        if (shortValues(fields_[i].Name) && !isPrice(i))
            floors.back()[i] = (least[i] + 1) / 2;
    bool fitted = false;
    for (const std::vector<int>& floor : floors) {
        int sum = 0;
        for (int w : floor)
            sum += w;
        if (sum <= allowed) {
            report::NarrowToFit(widths, floor, int(allowed));
            fitted = true;
            break;
        }
        widths = floor;
    }
    if (!fitted) // every column narrows in proportion
        report::NarrowToFit(widths, std::vector<int>(widths), int(allowed));
    for (size_t i = 0; i < fields_.size(); ++i)
        fields_[i].Width = widths[i];
}

void CardListPrintout::pageSetUp()
{
    p_->SetFontName(fontName_);
    p_->SetFontSize(fontSize_);
    p_->SetFontBold(false);
    p_->EndLine();
    rowTop_ = RoundInt(80 * vf_ + top_);
}

void CardListPrintout::headings()
{
    if (p_ && IsOn(st_.Settings.PrintHeader)) {
        trace(QStringLiteral("print heading"));
        int l = offset_ + left_;
        int h = 0;
        p_->SetFontUnderline(true);
        // Each heading whole: on a second line where it has two words and
        // its column holds only one of them (a word wider than its column
        // drawn smaller); the rows begin under the tallest.
        for (const PrintField& f : fields_) {
            const int width = std::max(1, f.Width - gap_);
            h = std::max(h, report::DrawCell(*p_, QRect(l, int(rowTop_), width, int(20000 - rowTop_)), f.Heading,
                                             drawtext::NoPrefix | drawtext::WordBreak));
            l += f.Width;
        }
        p_->SetFontUnderline(false);
        rowTop_ = RoundInt(double(rowTop_) + h + 10 * vf_);
    }
    listTop_ = rowTop_;
}

QString CardListPrintout::cellValue(const PrintField& f, const QVariant& raw) const
{
    if (f.Name.compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0 && !raw.isNull())
        return valueText(raw, IsOn(st_.Settings.UseCurrencyFormat));
    // Rules text as a reader reads it: its lines and its mana symbols, not
    // the markup that stores them. Symbols side by side stay one word on
    // paper (a word joiner between them: a line breaks at a blank, never
    // inside "{G}{G}").
    if (f.Name.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0)
        return ReadableCardText(ValueText(raw)).replace(QStringLiteral("}{"), QStringLiteral("}\u2060{"));
    return ValueText(raw);
}

int CardListPrintout::drawCell(const PrintField& f, const QString& value, int left, int top, int flags)
{
    if (value.isEmpty())
        return 0;
    QRect cell(left, top, std::max(1, f.Width - gap_), 20000 - top);
    if (useCellFont(f)) {
        const int dx = RoundInt(p_->TextWidth(QStringLiteral("A")) / 3);
        const int dy = RoundInt(p_->TextHeight(QStringLiteral("A")) / 7);
        cell.translate(-dx, -dy);
    }
    // A value is drawn whole: a word wider than its cell (a long cost or a
    // price in a narrow column) is drawn smaller rather than broken.
    const int h = report::DrawCell(*p_, cell, value, flags);
    p_->SetFontName(fontName_);
    p_->SetFontSize(fontSize_);
    return h;
}

int CardListPrintout::rowHeight(const std::vector<QString>& values)
{
    int l = offset_ + left_;
    int h = 0;
    for (size_t i = 0; i < fields_.size(); ++i) {
        h = std::max(h, drawCell(fields_[i], values[i], l, 0, cellFlags_ | drawtext::CalcRect));
        l += fields_[i].Width;
    }
    return h;
}

int CardListPrintout::drawRow(const std::vector<QString>& values, bool underlines)
{
    int l = offset_ + left_;
    int h = 0;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const PrintField& f = fields_[i];
        trace(QStringLiteral("print field ") + QString::number(i) + QStringLiteral(" r.left=") + QString::number(l));
        const bool countColumn = f.Name.compare(QLatin1String("Buy"), Qt::CaseInsensitive) == 0
                                 || f.Name.compare(QLatin1String("Sell"), Qt::CaseInsensitive) == 0
                                 || f.Name.compare(QLatin1String("Used"), Qt::CaseInsensitive) == 0
                                 || (kind_ == DatabaseKind::Inventory && f.Name.compare(QLatin1String("Qty"), Qt::CaseInsensitive) == 0);
        if (underlines && IsOn(st_.Settings.PrintUnderlines) && countColumn) {
            p_->SetFontUnderline(true);
            p_->DrawText(QRect(l, int(rowTop_), std::max(1, f.Width - gap_), int(20000 - rowTop_)),
                         QStringLiteral("     "), drawtext::NoPrefix);
            p_->SetFontUnderline(false);
        }
        h = std::max(h, drawCell(f, values[i], l, int(rowTop_), cellFlags_));
        l += f.Width;
    }
    return h;
}

void CardListPrintout::nextColumnOrPage()
{
    if (columns_ <= 1 || column_ == columns_) {
        trace(QStringLiteral("end of page"));
        p_->NewPage();
        ++page_;
        SetDialogBoxText(st_, QStringLiteral("Printing Page #") + QString::number(page_));
        pageSetUp();
        rowTop_ = top_;
        columnTop_ = top_;
        column_ = 1;
        offset_ = 0;
    } else {
        trace(QStringLiteral("new page"));
        rowTop_ = columnTop_;
        const double usable = p_->ScaleWidth() - (IsOn(st_.Settings.PrintMargin) ? 120 * hf_ : 0);
        offset_ = RoundInt(usable / columns_ * column_);
        ++column_;
    }
    if (IsOn(st_.Settings.DoubleSided) && IsOn(st_.Settings.PrintMargin)) {
        if (page_ % 2 == 1) {
            if (!landscape_)
                left_ = RoundInt(120 * hf_);
        } else {
            left_ = 0;
        }
    }
    headings();
}

void CardListPrintout::printRecord(const RecordValues& r)
{
    std::vector<QString> values;
    for (const PrintField& f : fields_)
        values.push_back(cellValue(f, r.Value(f.Name)));
    // The row goes where all of it fits: the tallest of its cells, measured
    // as they are drawn, decides, before anything is drawn.
    const double bottom = p_->ScaleHeight() - 50 * vf_;
    int needed = rowHeight(values);
    if (double(rowTop_) + needed > bottom && rowTop_ != listTop_)
        nextColumnOrPage();
    // A row taller than a whole list column: as much of each cell as fits,
    // the rest in the next column or on the next page, under the headings.
    bool underlines = true;
    while (double(rowTop_) + needed > bottom) {
        const int room = int(bottom - double(rowTop_));
        std::vector<QString> piece(values.size()), rest(values.size());
        bool any = false;
        int l = offset_ + left_;
        for (size_t i = 0; i < fields_.size(); ++i) {
            qsizetype n = values[i].size();
            if (drawCell(fields_[i], values[i], l, 0, cellFlags_ | drawtext::CalcRect) > room)
                n = report::FittingLength(*p_, QRect(l, 0, std::max(1, fields_[i].Width - gap_), 20000), values[i],
                                          room, cellFlags_);
            piece[i] = values[i].left(n);
            rest[i] = values[i].mid(n < values[i].size() ? n + 1 : n);
            any = any || n > 0;
            l += fields_[i].Width;
        }
        if (!any)
            break; // not one line of it fits a whole column: drawn as it is
        drawRow(piece, underlines);
        underlines = false;
        values = rest;
        nextColumnOrPage();
        needed = rowHeight(values);
    }
    rowTop_ += drawRow(values, underlines);
}

void CardListPrintout::textRecord(const RecordValues& r)
{
    int column = 1;
    for (const PrintField& f : fields_) {
        const bool wrapped = f.Name.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0
                             || f.Name.compare(QLatin1String("Flavor"), Qt::CaseInsensitive) == 0;
        if (wrapped) {
            if (kind_ != DatabaseKind::Inventory) {
                file_.EndLine();
                const int width = f.TabStop > 79 ? 70 : f.TabStop;
                int16_t indent = int16_t(80 - width);
                const QString value = ValueText(r.Value(f.Name));
                const bool rules = f.Name.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0;
                PrintWrappedText(rules ? ReadableCardText(value) : value, width, indent, true,
                                 IsOn(st_.Settings.PrintMargin), file_);
                column = 1;
            }
        } else {
            const QVariant raw = r.Value(f.Name);
            QString value = ValueText(raw);
            if (f.Name.compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0 && !value.isEmpty())
                value = valueText(raw, IsOn(st_.Settings.UseCurrencyFormat));
            if (!value.isEmpty()) {
                file_.Tab(column);
                file_.Write(value);
            }
        }
        column += f.TabStop;
    }
    file_.EndLine();
}

int CardListPrintout::statsRows()
{
    const GridStats made = StatsOfGrid(st_, grid_);
    // A report that failed (or was refused) says so and the list is sent
    // without it; old rows are not printed.
    questions_.Tell(made.End);
    return made.LastRow;
}

void CardListPrintout::statistics()
{
    if (kind_ == DatabaseKind::Language || !IsOn(st_.Settings.PrintStats))
        return;
    trace(QStringLiteral("print stats"));
    const int n = statsRows();
    if (n <= 0)
        return;
    const StatisticsState& s = StatisticsOf(st_);
    if (toFile_) {
        file_.EndLine();
        file_.EndLine();
        file_.WriteLine(QStringLiteral("Statistics:"));
        for (int i = 0; i <= n; ++i) {
            file_.Write(s.StatisticsLabel[size_t(i)]);
            file_.Tab(22);
            const QStringList pieces = s.StatisticsValue[size_t(i)].split(QLatin1Char('\t'));
            for (qsizetype k = 0; k < pieces.size(); ++k) {
                file_.Write(pieces[k]);
                if (k + 1 < pieces.size())
                    file_.Tab(21 * int(k + 2));
            }
            file_.EndLine();
        }
        return;
    }
    const bool margin = IsOn(st_.Settings.PrintMargin);
    p_->SetFontSize(10);
    p_->EndLine();
    if (margin)
        p_->SetCurrentX(120 * hf_);
    p_->WriteLine(QStringLiteral("Statistics:"));
    for (int i = 0; i <= n; ++i) {
        if (margin)
            p_->SetCurrentX(120 * hf_);
        p_->Write(s.StatisticsLabel[size_t(i)]);
        p_->Tab(StatsStop);
        const QStringList pieces = s.StatisticsValue[size_t(i)].split(QLatin1Char('\t'));
        int stop = 1; // the piece's stop on its line: column StatsStop x stop
        for (qsizetype k = 0; k < pieces.size(); ++k) {
            if (k > 0) {
                ++stop;
                // A piece that would pass the printable width starts the
                // next line at the first stop.
                const double x = (StatsStop * stop - 1) * p_->ColumnWidth();
                if (x + p_->TextWidth(pieces[k]) > p_->ScaleWidth()) {
                    p_->EndLine();
                    stop = 1;
                }
                p_->Tab(StatsStop * stop);
            }
            p_->Write(pieces[k]);
        }
        p_->EndLine();
    }
}

Outcome CardListPrintout::readSource()
{
    path_ = grid_.Path();
    if (path_.isEmpty())
        return Outcome::RefusedBecause(QStringLiteral("No card list defined"));
    kind_ = grid_.Kind();
    if (!grid_.DataDatabaseName().isEmpty())
        path_ = grid_.DataDatabaseName();
    source_ = grid_.RecordSource().trimmed();
    if (source_.isEmpty())
        source_ = QStringLiteral("SELECT * FROM Cards");
    else if (!source_.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
        source_ = QStringLiteral("SELECT * FROM [") + source_ + QStringLiteral("]");
    return Outcome::Finished();
}

Outcome CardListPrintout::hasRows()
{
    bool empty = true;
    if (selectedOnly_) {
        empty = !selection_ || selection_->SelBookmarkCount(grid_) == 0;
    } else {
        Workspace ws;
        DatabasePtr db = ws.OpenDatabase(path_, false, true);
        // Whether there is a first row: no count and no list of rows.
        RecordsetPtr rs = db->OpenRecordset(source_, RecordsetType::Snapshot,
                                            RecordsetOption::Untrusted | RecordsetOption::ReadOnly | RecordsetOption::ForwardOnly);
        empty = rs->Bof() && rs->Eof();
        rs->Close();
        db->Close();
    }
    if (empty && !selectedOnly_)
        return Outcome::RefusedBecause(QStringLiteral("Database contains no records"));
    if (empty)
        return Outcome::RefusedBecause(QStringLiteral("No rows selected"));
    return Outcome::Finished();
}

std::optional<int> CardListPrintout::readFormat()
{
    trace(QStringLiteral("Get print format data"));
    const size_t k = KindIndex(kind_);
    const int count = std::clamp<int>(format_.FieldCount[k], 0, PrintFormatType::Slots);
    int sum = 0;
    int widestWidth = 0;
    for (int i = 0; i < count; ++i) {
        if (format_.Visible[k][size_t(i)] == 0)
            continue;
        PrintField f{format_.FieldName[k][size_t(i)].trimmed(), format_.AsciiTabStop[k][size_t(i)],
                     format_.FieldLength[k][size_t(i)], QString()};
        sum += f.Width;
        if (f.Width > widestWidth) {
            widestWidth = f.Width;
            widest_ = int(fields_.size());
        }
        fields_.push_back(f);
    }
    if (fields_.empty() || (!toFile_ && widest_ < 0)) {
        refusal_ = Outcome::RefusedBecause(QStringLiteral("The print format has no field to print"));
        return std::nullopt;
    }
    if (!toFile_ && !p_) {
        refusal_ = Outcome::RefusedBecause(QStringLiteral("No printer was chosen"));
        return std::nullopt;
    }
    fontName_ = format_.FontName[k].trimmed();
    fontSize_ = format_.FontSize[k];
    columns_ = std::max<int16_t>(1, format_.Columns[k]);
    landscape_ = format_.Orientation[k].trimmed().compare(QLatin1String("L"), Qt::CaseInsensitive) == 0;
    cellFlags_ = IsOn(st_.Settings.TruncateText) ? drawtext::NoPrefix : drawtext::NoPrefix | drawtext::WordBreak;
    return sum;
}

int CardListPrintout::leftMargin(int sum)
{
    trace(QStringLiteral("set margins"));
    if (!IsOn(st_.Settings.PrintMargin) || landscape_)
        return 0;
    if (sum + 120 > 2399 && widest_ >= 0) {
        PrintField& w = fields_[size_t(widest_)];
        w.Width = std::max(60, w.Width - RoundInt(120.0 / columns_));
    }
    return 120;
}

bool CardListPrintout::scalePrinter(int left)
{
    trace(QStringLiteral("Scale printer"));
    // The list prints in its print format's orientation, whatever the
    // printer dialog chose; the user is told when the two differ.
    const Printer::PageOrientation wanted = landscape_ ? Printer::PageOrientation::Landscape
                                                       : Printer::PageOrientation::Portrait;
    if (p_->Orientation() != wanted)
        questions_.Ask(QStringLiteral("This list is printed in %1, as its print format says (Setup, Print Format): "
                                      "the %2 orientation chosen in the print dialog is not used.")
                           .arg(landscape_ ? QStringLiteral("landscape") : QStringLiteral("portrait"),
                                landscape_ ? QStringLiteral("portrait") : QStringLiteral("landscape")),
                       msgstyle::Information);
    p_->SetOrientation(wanted);
    if (landscape_) {
        hf_ = float(p_->ScaleWidth()) / 3150.0f;
        vf_ = float(p_->ScaleHeight()) / 2400.0f;
    } else {
        hf_ = float(p_->ScaleWidth()) / 2400.0f;
        vf_ = float(p_->ScaleHeight()) / 3150.0f;
    }
    trace(QStringLiteral("paper size"));
    const PaperFactor pf = paperFactor(p_->PaperSize());
    hf_ = hf_ * float(pf.hm) / float(pf.hd);
    vf_ = vf_ * float(pf.vm) / float(pf.vd);
    trace(QStringLiteral("field size"));
    for (PrintField& f : fields_) {
        f.Width = RoundInt(f.Width * double(hf_));
        f.Heading = f.Width < 90 * hf_ ? f.Name.left(3) : f.Name;
    }
    trace(QStringLiteral("margin"));
    left_ = RoundInt(left * double(hf_));
    top_ = RoundInt(100 * double(vf_));
    const std::optional<std::vector<double>> widest = widestWords();
    if (!widest)
        return false;
    fitRowToPage(*widest);
    return true;
}

void CardListPrintout::beginPage()
{
    trace(QStringLiteral("init page"));
    if (toFile_) {
        out_.Open(title_);
        return;
    }
    p_->SetFontName(QStringLiteral("Arial"));
    p_->SetFontSize(14);
    p_->SetFontBold(false);
    if (left_ > 0)
        p_->SetCurrentX(left_);
    if (top_ > 0)
        p_->SetCurrentY(top_);
    p_->WriteLine(title_);
    p_->FillRect(QRect(left_, int(p_->CurrentY()), p_->ScaleWidth() - left_, std::max(1, RoundInt(10 * vf_))),
                 Qt::black);
    pageSetUp();
    columnTop_ = rowTop_;
    column_ = 1;
    offset_ = 0;
    headings();
}

bool CardListPrintout::printRecords()
{
    trace(QStringLiteral("main loop"));
    bool stopped = false;
    forEachRecord([&](const RecordValues& r) {
        if (toFile_)
            textRecord(r);
        else
            printRecord(r);
        if (cancelled()) {
            stopped = true;
            return false;
        }
        return true;
    });
    trace(QStringLiteral("end loop"));
    return !stopped;
}

void CardListPrintout::endList(const QString& comments)
{
    if (toFile_) {
        if (IsOn(st_.Settings.PrintNotes)) {
            file_.EndLine();
            int16_t indent = 0;
            PrintWrappedText(comments, 80, indent, true, IsOn(st_.Settings.PrintMargin), file_);
        }
        return;
    }
    p_->SetCurrentY(double(rowTop_));
    if (column_ == 1)
        p_->FillRect(QRect(left_, int(rowTop_), p_->ScaleWidth() - left_, std::max(1, RoundInt(10 * vf_))), Qt::black);
    p_->EndLine();
    if (column_ != 1)
        p_->NewPage();
    if (IsOn(st_.Settings.PrintNotes)) {
        p_->SetFontSize(10);
        const bool margin = IsOn(st_.Settings.PrintMargin);
        int16_t indent = margin ? 7 : 0;
        PrintWrappedText(comments, margin ? 83 : 90, indent, false, margin, *p_);
    }
}

Outcome CardListPrintout::Run()
{
    trace(QStringLiteral("PrintCardList"));
    if (const Outcome source = readSource(); !source.Done())
        return source;
    BusyCursor busy;
    bool begun = false;
    try {
        if (const Outcome rows = hasRows(); !rows.Done())
            return rows;
        const std::optional<int> sum = readFormat();
        if (!sum)
            return refusal_;
        trace(QStringLiteral("ShowDialogBox"));
        ShowDialogBox(st_, QStringLiteral("Printing Page #1"), -1, -1);
        const int left = leftMargin(*sum);
        // From here on the printer's document is the printout's: dropped after a failure.
        begun = !toFile_;
        if (!toFile_ && !scalePrinter(left))
            return finish();
        if (cancelled())
            return finish();
        trace(QStringLiteral("deck comments"));
        QString comments;
        if (kind_ == DatabaseKind::Deck || kind_ == DatabaseKind::Inventory)
            comments = fileComments(path_);
        beginPage();
        if (printRecords()) {
            endList(comments);
            statistics();
        }
        return finish();
    } catch (const VbError& e) {
        if (IsOn(st_.Settings.DebugLog))
            st_.Trace.WriteError(e.number(), e.description());
        // The document begun is dropped, not left open.
        out_.Abandon(begun);
        UnloadDialogBox(st_);
        // One error ends the printout without a word.
        if (e.number() == NoObject)
            return Outcome::Stopped();
        return ReportFailure(e);
    }
}

Outcome CardListPrintout::finish()
{
    trace(QStringLiteral("done printing"));
    const bool ok = out_.Finish();
    UnloadDialogBox(st_);
    return ok ? Outcome::Finished() : out_.NotPrinted(QStringLiteral("card list"));
}

} // namespace

Outcome PrintCardList(AppState& state, CommandQuestions& questions, GridSlot& grid, const QString& Title,
                      const QString& FilePath, int16_t SelectedOnly, const PrintFormatType& Format, Printer* device,
                      GridSelection* selection)
{
    return CardListPrintout(state, questions, grid, Title, FilePath, SelectedOnly, Format, device, selection).Run();
}

void PrintWrappedText(const QString& Content, int Width, int16_t& Indent, bool ToTextFile, bool PrintMargin,
                      LineOutput& out)
{
    if (!ToTextFile && PrintMargin && Indent < 3)
        Indent = 3;
    auto writeLine = [&](QString line) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        out.Tab(Indent);
        out.Write(line);
        out.EndLine();
    };
    const qsizetype len = Content.size();
    if (Width < 1) {
        // No width to wrap at: the lines as they are.
        qsizetype p = 0;
        while (p < len) {
            qsizetype q = Content.indexOf(QLatin1Char('\n'), p);
            if (q < 0)
                q = len;
            writeLine(Content.mid(p, q - p));
            p = q + 1;
        }
        return;
    }
    qsizetype p = 0; // 0-based position of the next character
    while (p < len) {
        const qsizetype q = Content.indexOf(QLatin1Char('\n'), p);
        if (q >= 0 && q < p + Width) {
            writeLine(Content.mid(p, q - p));
            p = q + 1;
            continue;
        }
        qsizetype n = Width;
        for (;;) {
            if (p + n >= len || Content.at(p + n) == QLatin1Char(' ')) {
                writeLine(Content.mid(p, n));
                p += n + 1;
                break;
            }
            if (--n == 0) {
                writeLine(Content.mid(p, Width));
                p += Width;
                break;
            }
        }
    }
}
