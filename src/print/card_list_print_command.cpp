#include "print/card_list_print_command.h"

#include "db/master_list.h"
#include "app/app_state.h"
#include "app/command_questions.h"
#include "app/file_choosers.h"
#include "db/file_requests.h"
#include "app/path_helpers.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "platform/dao/recordset.h"
#include "platform/dao/value_text.h"
#include "platform/dao/workspace.h"
#include "platform/print/printer.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "print/card_list_printout.h"

#include <QFileInfo>

QString MissingInfoTableText(const QString& path)
{
    return QStringLiteral("The card list ") + GetFileName(path)
           + QStringLiteral(" has no Info table (its title and comments): it was not printed.");
}

std::optional<QString> InfoRowField(const QString& path, const QString& field)
{
    Workspace ws;
    DatabasePtr db = ws.OpenDatabase(path, false, true);
    if (!db->HasTable(QStringLiteral("Info"))) {
        db->Close();
        throw VbError(vberr::TableNotFound, MissingInfoTableText(path));
    }
    RecordsetPtr info = db->OpenRecordset(QStringLiteral("Info"), RecordsetType::Snapshot, RecordsetOption::ReadOnly);
    std::optional<QString> value;
    if (!info->Eof())
        value = ValueText(info->Value(field));
    info->Close();
    db->Close();
    return value;
}

QString CardListPrintTitle(AppState&, const GridSlot& grid)
{
    const DatabaseKind kind = grid.Kind();
    if (kind == DatabaseKind::Language)
        return QStringLiteral("Quorvane Language MtG Card List");
    if (kind == DatabaseKind::Master)
        return QStringLiteral("Quorvane Master MtG Card List");
    const QString path = grid.Path();
    const std::optional<QString> stored = InfoRowField(path, QStringLiteral("Title"));
    QString title;
    if (!stored) {
        title = kind == DatabaseKind::Deck ? QStringLiteral("MtG Deck - ") : QStringLiteral("MtG Inventory List - ");
    } else {
        title = *stored;
        if (!title.isEmpty())
            title += QStringLiteral(" - ");
    }
    return title + GetFileName(path);
}

namespace {

// The printer dialog of the card-list print command for the grid of this kind.
PrinterDialogRequest cardListPrinterRequest(const GridSlot& grid, DatabaseKind kind, const CardListPrintHost& host)
{
    PrinterDialogRequest request;
    switch (kind) {
    case DatabaseKind::Deck: request.Title = QStringLiteral("Print User Deck"); break;
    case DatabaseKind::Inventory: request.Title = QStringLiteral("Print Inventory List"); break;
    case DatabaseKind::Master: request.Title = QStringLiteral("Print Master Card List"); break;
    case DatabaseKind::Language: request.Title = QStringLiteral("Print Language"); break;
    default: break;
    }
    // A PDF of the list takes the card list's own name (its file's name).
    request.DocumentName = QFileInfo(grid.Path()).completeBaseName();
    request.SelectionChosen = host.Selection && host.Selection->SelBookmarkCount(grid) > 1;
    return request;
}

} // namespace

Outcome StartCardListPrint(AppState& state, CommandQuestions& questions, GridSlot& grid, CardListPrintHost& host)
{
    SlotState& s = state.Slots;
    if (grid.Path().isEmpty())
        return Outcome::RefusedBecause(QStringLiteral("No card list defined"));
    try {
        const DatabaseKind kind = grid.Kind();
        const std::optional<PrinterDialogAnswer> answer = questions.ChoosePrinter(cardListPrinterRequest(grid, kind, host));
        if (!answer)
            return Outcome::Stopped();
        const int16_t selectedOnly = answer->Selection ? 1 : 0;

        QString filePath;
        if (answer->PrintToFile) {
            filePath = questions
                           .ChooseFile(BuildSaveFileRequest(QStringLiteral("Choose file to print to"), QString(),
                                                            QStringLiteral("cardlist.txt"),
                                                            grid.Path(), s.Master().Path(), state.AppDir),
                                       true)
                           .PathOrThrow();
            if (filePath.isEmpty())
                return Outcome::Stopped();
        }

        QString title;
        try {
            title = CardListPrintTitle(state, grid);
        } catch (const VbError& e) {
            if (e.number() != vberr::TableNotFound)
                throw;
            // A file without its Info table: named, and nothing goes to the printer.
            if (answer->Device)
                answer->Device->KillDoc();
            return Outcome::RefusedBecause(e.description());
        }
        // The kind's UseFormat is both the remembered choice and the answer:
        // 0 after a cancelled dialog, which the next dialog reads as built-in.
        int16_t none = 0;
        int16_t& use = kind != DatabaseKind::None ? state.PrintFormats.UseFormat[KindIndex(kind)] : none;
        const PrintFormatRequest formatRequest{title, use};
        use = 0;
        if (host.ShowPrintFormat) {
            if (const std::optional<PrintFormatAnswer> chosen = host.ShowPrintFormat(formatRequest)) {
                use = chosen->UseFormat;
                title = chosen->Title;
            }
        }

        Printer* device = filePath.isEmpty() ? answer->Device.get() : nullptr;
        if (use == 1) {
            PrintFormatType builtIn;
            SetDefaultPrintFormat(kind, builtIn);
            return PrintCardList(state, questions, grid, title, filePath, selectedOnly, builtIn, device,
                                 host.Selection);
        }
        if (use == 2)
            return PrintCardList(state, questions, grid, title, filePath, selectedOnly, state.PrintFormats, device,
                                 host.Selection);
        // Cancelled: the printer gets no document.
        if (device)
            device->KillDoc();
        return Outcome::Stopped();
    } catch (const VbError& e) {
        return Outcome::FailedWith(QStringLiteral("Print Error\r") + e.description(), e.number());
    }
}
