#include "transfer/ui/transfer_wiring.h"
#include "history/append_question.h"

#include "db/file_requests.h"
#include "db/master_list.h"
#include "app/app_state.h"
#include "app/file_choosers.h"
#include "app/services.h"
#include "app/ui/ui_command_questions.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "db/slot_database.h"
#include "mainwin/ui/main_window.h"
#include "transfer/database_text_commands.h"
#include "transfer/deck_list_commands.h"
#include "mainwin/ui/fields_form.h"
#include "transfer/field_text_commands.h"
#include "transfer/price_merge.h"
#include "transfer/value_tools.h"
#include "transfer/ui/addsubinv_form.h"
#include "transfer/ui/card_data_form.h"
#include "transfer/card_data_import.h"
#include "transfer/ui/log_viewer.h"
#include "transfer/ui/edition_form.h"

#include <QAction>
#include <QPointer>
#include <functional>

namespace {

QString appFolder(const AppState& st)
{
    QString d = st.AppDir;
    if (d.endsWith(QLatin1Char('/')))
        d.chop(1);
    return d;
}

// The field chooser asked for one field of a database's kind.
FieldPicker fieldPicker(QPointer<Main> owner)
{
    return [owner](AppState& s, bool forImport, const QString& path) {
        FieldsRequest request;
        request.Mode = forImport ? PickImportField : PickExportField;
        request.Text = path;
        const FieldsAnswer answer = FieldsForm::ShowModal(s, request, nullptr, owner);
        return answer.Ok ? answer.Text.trimmed() : QString();
    };
}

// Tools > Import Card Prices: the merge, its end told, then the closing
// question and the log when the user asks for it.
void importPrices(AppState& state, int index, const QPointer<Main>& owner)
{
    UiCommandQuestions questions(state);
    const PriceMergeResult r = ImportPricesCommand(state, questions, index, [owner](AppState& s, const QString& path) {
        return EditionForm::Choose(s, EditionChooserMode::MergeCloister, path, owner);
    });
    TellOutcome(state, r.End);
    if (!r.End.Done() || r.Updated < 0)
        return;
    if (AskMessage(state, MergeCompleteQuestion(r), msgstyle::YesNo | msgstyle::Information) == msgresult::Yes)
        ShowLogFile(state, owner, r.LogPath);
}

// Database > Import > Field(s) from Text: the import, its end told, then the
// closing question and the log when the user asks for it.
void importField(AppState& state, const QPointer<Main>& owner)
{
    UiCommandQuestions questions(state);
    const FieldImportResult r = ImportFieldFromText(state, questions, fieldPicker(owner));
    TellOutcome(state, r.End);
    if (!r.End.Done() || r.Updated < 0)
        return;
    if (AskMessage(state, FieldImportCompleteQuestion(r), msgstyle::YesNo | msgstyle::Information) == msgresult::Yes)
        ShowLogFile(state, owner, r.LogPath);
}

// Tools > Import Card Data: the file or folder asked for, the import, its
// end told, then the closing message's question and the log when asked for.
void importCardData(AppState& state, const QPointer<Main>& owner)
{
    const std::optional<CardDataRequest> request = CardDataForm::Ask(state, owner);
    if (!request)
        return;
    UiCommandQuestions questions(state);
    const CardDataImportResult r = ImportCardData(state, questions, *request);
    TellOutcome(state, r.End);
    if (!r.End.Done())
        return;
    // The master list is no longer the sample.
    state.MasterIsSample = false;
    if (owner)
        owner->ShowSampleNotice(false);
    if (AskMessage(state, CardDataCompleteQuestion(r.Counts), msgstyle::YesNo | msgstyle::Information) == msgresult::Yes)
        ShowLogFile(state, owner, r.LogPath);
}

} // namespace

void AddEditionsToInventory(AppState& state, QWidget* owner)
{
    SlotState& s = state.Slots;
    if (s.Master().Path().isEmpty()) {
        ShowMessage(state, QStringLiteral("There is no Master Database defined.") + QLatin1Char('\r') +
                               QStringLiteral("Choose one in the Setup dialog first."),
                    msgstyle::Information);
        return;
    }
    if (!state.Ui)
        return;
    UiCommandQuestions questions(state);
    // An inventory that holds rows is added to only when the user says so.
    const FileChoice chosen = ChooseFileToAddTo(
        questions,
        BuildOpenFileRequest(QStringLiteral("Choose an inventory database to add whole editions to"), 0,
                             ActiveGridPath(state), s.Master().Path(), appFolder(state)),
        false, [] { return RowsToAdd{-1, QStringLiteral("the editions you choose next"), QStringLiteral("cards")}; },
        [&](const QString& path) {
            return GetDBKind(path, questions) == DatabaseKind::Inventory
                       ? Outcome::Finished()
                       : Outcome::RefusedBecause(QStringLiteral("This database is not an inventory database"),
                                                 msgstyle::Information);
        });
    if (!chosen.Chosen()) {
        TellOutcome(state, chosen.End);
        return;
    }
    const QString& path = chosen.Path;
    const int16_t flags = CloseDatabaseFile(state, path, questions);
    EditionForm::Choose(state, EditionChooserMode::AddEditions, path, owner);
    ReopenDatabases(state, flags, -1, path, questions);
}

void ConnectTransferCommands(Main& main)
{
    AppState& st = main.State();
    QPointer<Main> owner(&main);
    AppState* state = &st;

    main.ConnectMenuItem(QStringLiteral("mnuImportAppr"), ToldCommand(st, ImportApprenticeDeckCommand));
    main.ConnectMenuItem(QStringLiteral("mnuImportCardData"), [state, owner] { importCardData(*state, owner); });
    main.ConnectMenuItem(QStringLiteral("mnuExportWizAppr"), ToldCommand(st, ExportApprenticeDeck));
    main.ConnectMenuItem(QStringLiteral("mnuexport"), [state, owner] {
        RunAndTell(*state, [&](CommandQuestions& questions) {
            return ExportDatabaseToText(*state, questions, [owner](AppState& s) {
                return EditionForm::Choose(s, EditionChooserMode::ExportText, QString(), owner);
            });
        });
    });
    for (int kind : {1, 2, 3, 4})
        main.ConnectMenuItem(QStringLiteral("mnuimport%1").arg(kind), [state, kind] {
            RunAndTell(*state, [&](CommandQuestions& q) { return ImportTextToDatabase(*state, q, KindFromNumber(kind)); });
        });
    main.ConnectMenuItem(QStringLiteral("mnuAddEditions2Inv"), [state, owner] { AddEditionsToInventory(*state, owner); });
    main.ConnectMenuItem(QStringLiteral("mnuexportfield"), [state, owner] {
        RunAndTell(*state, [&](CommandQuestions& q) { return ExportFieldToText(*state, q, fieldPicker(owner)).End; });
    });
    main.ConnectMenuItem(QStringLiteral("mnuimportfield"), [state, owner] { importField(*state, owner); });
    main.ConnectMenuItem(QStringLiteral("mnuValueConv"), [state, owner] {
        RunAndTell(*state, [&](CommandQuestions& questions) {
            return ScaleValues(*state, questions, [owner](AppState& s) {
                       return EditionForm::Choose(s, EditionChooserMode::ValueConv, QString(), owner);
                   }).End;
        });
    });
    main.ConnectMenuItem(QStringLiteral("mnuCopyPrices"), [state] {
        RunAndTell(*state, [&](CommandQuestions& q) { return CopyPrices(*state, q).End; });
    });
    for (int index : {0, 1, 3})
        main.ConnectMenuItem(QStringLiteral("mnuimportprices%1").arg(index),
                             [state, owner, index] { importPrices(*state, index, owner); });
    main.ConnectMenuItem(QStringLiteral("mnuinv2deck"), [state, owner] {
        DeckInventoryTransferCommand(*state, TransferDirection::FromInventory, owner);
    });
    main.ConnectMenuItem(QStringLiteral("mnudeck2inv"), [state, owner] {
        DeckInventoryTransferCommand(*state, TransferDirection::IntoInventory, owner);
    });
}
