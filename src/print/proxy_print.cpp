#include "print/proxy_print.h"

#include "db/master_list.h"
#include "app/app_state.h"
#include "app/command_questions.h"
#include "app/services.h"
#include "cardview/view_card_builder.h"
#include "db/busy_cursor.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "platform/dao/recordset.h"
#include "platform/dao/value_text.h"
#include "platform/print/printer.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "print/print_card.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

namespace {

constexpr int PrinterDialogCancelled = 32755;
constexpr int PageOpen = 396;
// A sheet of proxies in design units (1/300 inch), from the corner of the
// printable area of a portrait page.
constexpr double SheetWidth = 2400;
constexpr double SheetHeight = 3150;


QString fieldText(Recordset& rs, const char* name) { return ValueText(rs.Value(QString::fromLatin1(name))); }

// The name of the card in the grid row's language: the grid row of that
// base name and edition (found by value, never as a pattern), when its Name
// is the base name exactly.
QString languageName(Recordset* rows, const QString& baseName, const QString& edition)
{
    if (!rows)
        return QString();
    rows->FindFirst(QStringLiteral("[Name] = ? AND [Edition] = ?"), {baseName, edition});
    if (rows->NoMatch() || fieldText(*rows, "Name") != baseName)
        return QString();
    return fieldText(*rows, "LangName");
}

} // namespace

ProxyQueueParts SplitProxyQueueEntry(const QString& entry)
{
    ProxyQueueParts p;
    const qsizetype first = entry.indexOf(u'\t');
    if (first < 0) {
        p.Name = entry;
        return p;
    }
    p.Name = entry.left(first);
    const qsizetype second = entry.indexOf(u'\t', first + 1);
    if (second < 0) {
        p.Edition = entry.mid(first + 1);
        return p;
    }
    p.Edition = entry.mid(first + 1, second - first - 1);
    p.Rarity = entry.mid(second + 1);
    return p;
}

QString ProxyQueueEntry(const QStringList& names, const QVariantList& values, DatabaseKind kind)
{
    auto value = [&](const char* field) {
        for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
            if (names[i].compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return ValueText(values[i]);
        return QString();
    };
    if (kind == DatabaseKind::Language)
        return value("Name") + QStringLiteral("\t\t");
    return value("Name") + u'\t' + value("Edition") + u'\t' + value("Rarity");
}

std::optional<QPoint> ProxyPage::SlotOrigin(int i) const
{
    if (i < 0 || i >= PerPage())
        return std::nullopt;
    const int column = i % Columns;
    const int row = i / Columns;
    return Sheet + QPoint((column + 1) * GapX + column * ProxyCardWidth, (row + 1) * GapY + row * ProxyCardHeight);
}

ProxyPage ProxyPageLayout(int n, bool spacing, double roomWidth, double roomHeight, const QMarginsF& paper)
{
    const bool wide = roomWidth > roomHeight;
    const double sheetWidth = std::min(wide ? SheetHeight : SheetWidth, roomWidth);
    const double sheetHeight = std::min(wide ? SheetWidth : SheetHeight, roomHeight);
    const int wanted = n == 4 ? 2 : 3;
    ProxyPage page;
    // Never a smaller card: fewer of them where the sheet holds fewer (one at the least).
    page.Columns = std::clamp(int(sheetWidth / ProxyCardWidth), 1, wanted);
    page.Rows = std::clamp(int(sheetHeight / ProxyCardHeight), 1, wanted);
    if (spacing) {
        page.GapX = std::max(0, int(std::lround((sheetWidth - page.Columns * ProxyCardWidth) / (page.Columns + 1))));
        page.GapY = std::max(0, int(std::lround((sheetHeight - page.Rows * ProxyCardHeight) / (page.Rows + 1))));
    }
    // The sheet's middle on the paper's middle, inside the printable area.
    auto middle = [](double room, double before, double after, double sheet) {
        const double at = (before + room + after - sheet) / 2 - before;
        return int(std::lround(std::clamp(at, 0.0, std::max(0.0, room - sheet))));
    };
    page.Sheet = QPoint(middle(roomWidth, paper.left(), paper.right(), sheetWidth),
                        middle(roomHeight, paper.top(), paper.bottom(), sheetHeight));
    return page;
}

ProxyErrorAction ClassifyProxyError(int number)
{
    switch (number) {
    case vberr::FileNotFoundRuntime:
    case vberr::PathNotFound: return ProxyErrorAction::SkipStep;
    case vberr::NoCurrentRecord:
    case vberr::ObjectNotSet:
    case PrinterDialogCancelled: return ProxyErrorAction::EndQuietly;
    case PageOpen: return ProxyErrorAction::EndDocAndContinue;
    default: return ProxyErrorAction::Report;
    }
}

namespace {

// One run of the proxy printout.
class ProxyRun {
public:
    ProxyRun(AppState& state, CommandQuestions& questions, const ProxyPrintRequest& request)
        : st_(state), questions_(questions), req_(request)
    {
    }

    ProxyPrinted Run();

private:
    void trace(const QString& line) { st_.Trace.Write(line); }
    void pause()
    {
        // The debug log's pause between steps: a notice the run goes on after.
        if (IsOn(st_.Settings.DebugLog))
            questions_.Ask(QStringLiteral("Press OK to continue"), msgstyle::OkOnly);
    }
    // Done when the run goes on; otherwise how it ends.
    Outcome handle(int number, const QString& description);
    void printEntry(int k);
    // Ends the document: failed when the printer cannot send it; done, with
    // the cards whose text was cut named, when it was sent. Kept in ended_.
    void endDoc();
    void finish();
    // The run ends here (cancelled or failed): what was drawn is dropped.
    ProxyPrinted stop(const Outcome& outcome);

    AppState& st_;
    CommandQuestions& questions_;
    const ProxyPrintRequest& req_;
    std::shared_ptr<Printer> printer_;
    std::unique_ptr<ProxyCardFace> face_;
    ProxyPage page_;
    int n_ = 4; // cards a page
    int i_ = 0;
    bool spacing_ = true;
    bool newPagePending_ = false;
    bool drawn_ = false;   // something was drawn in the open document
    bool docOpen_ = false; // a document is open (ended or dropped: false)
    bool progress_ = false;
    bool sent_ = false;    // the document was handed to the printer
    Outcome ended_;        // how the document ended (endDoc)
};

Outcome proxyError(int number, const QString& description)
{
    return Outcome::FailedWith(QStringLiteral("Print Proxy Error  ") + QString::number(number) + u'\r' + description,
                               number);
}

Outcome ProxyRun::handle(int number, const QString& description)
{
    switch (ClassifyProxyError(number)) {
    case ProxyErrorAction::SkipStep:
        return Outcome::Finished();
    case ProxyErrorAction::EndQuietly:
        return Outcome::Stopped();
    case ProxyErrorAction::EndDocAndContinue:
        endDoc();
        // Printing goes on: how the document ended is told now.
        if (ended_.ToTell())
            questions_.Ask(ended_.Reason, ended_.Style);
        ended_ = Outcome::Finished();
        return Outcome::Finished();
    case ProxyErrorAction::Report:
        break;
    }
    const Outcome failed = proxyError(number, description);
    if (!IsOn(st_.Settings.DebugLog))
        return failed;
    // With the trace on, the error is told and printing goes on.
    questions_.Ask(failed.Reason, failed.Style);
    st_.Trace.WriteError(number, description);
    return Outcome::Finished();
}

void ProxyRun::endDoc()
{
    if (!docOpen_)
        return;
    docOpen_ = false;
    if (!drawn_) {
        // Nothing was printed (every card skipped): no empty page.
        printer_->KillDoc();
        return;
    }
    if (!printer_->EndDoc()) {
        ended_ = proxyError(vberr::PrinterError, printer_->ErrorString());
        return;
    }
    sent_ = true;
    // Cards with a text that was cut: one notice for the run, a card a line.
    if (face_ && !face_->CutCards().empty()) {
        QString cards;
        for (const ProxyCardFace::CutCard& c : face_->CutCards())
            cards += u'\r' + c.Name + QStringLiteral(" (") + c.Parts.join(QStringLiteral(", ")) + u')';
        ended_ = Outcome::FinishedWith(
            QStringLiteral("Some text did not fit on these cards even at the smallest size and was cut:") + cards,
            msgstyle::Exclamation);
    }
}

void ProxyRun::printEntry(int k)
{
    const ProxyQueueParts entry = SplitProxyQueueEntry(req_.Entries.at(k));
    SetDialogBoxText(st_, QStringLiteral("Printing card #") + QString::number(k + 1) + QStringLiteral(":  ")
                              + entry.Name);
    trace(QStringLiteral("name=") + entry.Name);
    if (entry.Name.isEmpty())
        return;

    Recordset* master = st_.Slots.Master().Table().get();
    if (!master)
        throw VbError(vberr::ObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
    master->SetIndex(QStringLiteral("PrimaryKey"));
    if (!SeekMasterCard(*master, entry.Name, entry.Edition)) {
        questions_.Ask(QStringLiteral("Card '") + entry.Name + QStringLiteral("' not found in Master Database"),
                       msgstyle::Exclamation);
        return;
    }

    ProxyCard card;
    card.Name = CardBaseName(fieldText(*master, "Name"));
    card.RawType = fieldText(*master, "Type");
    card.Text = fieldText(*master, "Text");
    card.PT = fieldText(*master, "P/T") + u' ';
    card.Cost = fieldText(*master, "Cost");
    card.Color = fieldText(*master, "Color");
    card.Artist = fieldText(*master, "Artist");
    card.Picture = fieldText(*master, "Picture");
    card.Flavor = fieldText(*master, "Flavor");
    card.Edition = entry.Edition;
    card.Rarity = entry.Rarity;
    const DatabaseKind kind = req_.Grid ? req_.Grid->Kind() : DatabaseKind::None;
    if (kind == DatabaseKind::Deck || kind == DatabaseKind::Inventory)
        card.LangName = languageName(req_.GridRows.get(), card.Name, card.Edition);
    card.TypeLine = ExpandCardType(card.RawType);

    trace(QStringLiteral("type=") + card.TypeLine + QStringLiteral(" nam=") + card.Name);
    pause();
    if (IsOn(st_.Settings.ProxyColor)) {
        int16_t border = 2;
        int16_t box = 4;
        card.BorderColor = GetCardRGBColor(st_, questions_, border, card.Color);
        card.TextBoxColor = GetCardRGBColor(st_, questions_, box, card.Color);
        trace(QStringLiteral("bordercolor=") + QString::number(card.BorderColor));
        trace(QStringLiteral("textcolor=") + QString::number(card.TextBoxColor));
    } else {
        card.BorderColor = 0xFFFFFF;
        card.TextBoxColor = 0xFFFFFF;
    }

    // A page is begun only for a card that goes on it.
    if (newPagePending_) {
        printer_->NewPage();
        newPagePending_ = false;
    }
    if (const std::optional<QPoint> origin = page_.SlotOrigin(i_))
        face_->PrintCard(origin->x(), origin->y(), card);
    drawn_ = true;
    if (i_ < n_ - 1) {
        ++i_;
        return;
    }
    i_ = 0;
    if (k == req_.Entries.size() - 1)
        endDoc();
    else
        newPagePending_ = true;
}

void ProxyRun::finish()
{
    trace(QStringLiteral("done printing"));
    if (progress_)
        UnloadDialogBox(st_);
}

ProxyPrinted ProxyRun::stop(const Outcome& outcome)
{
    if (docOpen_)
        printer_->KillDoc();
    docOpen_ = false;
    finish();
    // A document sent before the run stopped is told as it ended.
    return {false, ended_.ToTell() ? ended_ : outcome};
}

ProxyPrinted ProxyRun::Run()
{
    BusyCursor busy;
    trace(QStringLiteral("PrintProxy"));
    if (st_.Slots.Master().Path().isEmpty())
        return {false, Outcome::RefusedBecause(QStringLiteral("No Master Database defined"))};
    if (!req_.Grid || req_.Grid->Path().isEmpty())
        return {false, Outcome::RefusedBecause(QStringLiteral("No User Database defined"))};

    PrinterDialogRequest dialog;
    dialog.Title = QStringLiteral("Print a Proxy");
    dialog.DocumentName = QStringLiteral("Proxy cards");
    dialog.NoSelection = true;
    dialog.NoPrintToFile = true;
    std::optional<PrinterDialogAnswer> answer = questions_.ChoosePrinter(dialog);
    if (!answer || !answer->Device)
        return {false, Outcome::Stopped()}; // Cancel: nothing printed, nothing said.
    printer_ = answer->Device;

    spacing_ = IsOn(st_.Settings.ProxySpacing);
    // The paper and its orientation are the ones chosen in the dialog.
    docOpen_ = true;
    trace(QStringLiteral("Printer.ScaleWidth=") + QString::number(printer_->ScaleWidth())
          + QStringLiteral(" Printer.ScaleHeight=") + QString::number(printer_->ScaleHeight()));
    const float sx = float(printer_->DpiX() / 300.0);
    const float sy = float(printer_->DpiY() / 300.0);
    // Cards at their real size: a paper smaller than the sheet takes fewer.
    const QMargins paper = printer_->PaperMargins();
    page_ = ProxyPageLayout(st_.Settings.ProxiesPerPage, spacing_, printer_->ScaleWidth() / double(sx),
                            printer_->ScaleHeight() / double(sy),
                            QMarginsF(paper.left() / double(sx), paper.top() / double(sy), paper.right() / double(sx),
                                      paper.bottom() / double(sy)));
    n_ = page_.PerPage();
    trace(QStringLiteral("MyScaleWidth=") + QString::number(sx) + QStringLiteral(" MyScaleHeight=")
          + QString::number(sy));
    pause();
    face_ = std::make_unique<ProxyCardFace>(st_, questions_, *printer_, sx, sy);
    face_->ResetProxyFont();

    if (req_.SelectedRows > 1) {
        trace(QStringLiteral("ShowDialogBox"));
        ShowDialogBox(st_, QStringLiteral("Printing..."), -1, -1);
        progress_ = true;
    }

    const qsizetype count = req_.Entries.size();
    for (int k = 0; k < count; ++k) {
        Outcome step = Outcome::Finished();
        try {
            printEntry(k);
        } catch (const VbError& e) {
            step = handle(e.number(), e.description());
        } catch (const std::exception& e) {
            step = handle(vberr::InvalidCall, QString::fromLocal8Bit(e.what()));
        }
        if (!step.Done())
            return stop(step);
        ProgressStep(st_);
        // Only the box this printout showed can cancel it.
        if (progress_ && DialogBoxCancelled(st_))
            return stop(Outcome::Stopped());
    }
    finish();
    endDoc();
    return {sent_, ended_};
}

} // namespace

ProxyPrinted PrintProxy(AppState& state, CommandQuestions& questions, const ProxyPrintRequest& request)
{
    ProxyRun run(state, questions, request);
    return run.Run();
}
