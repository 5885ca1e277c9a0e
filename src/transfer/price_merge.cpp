#include "transfer/price_merge.h"

#include "app/app_dir.h"
#include "app/app_state.h"
#include "app/file_choosers.h"
#include "app/services.h"
#include "db/card_vocabulary.h"
#include "db/slot_database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/transaction_guard.h"
#include "platform/dao/workspace.h"
#include "platform/print/text_file_printer.h"
#include "platform/text/line_ends.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "transfer/deck_list.h"
#include "transfer/price_list.h"

#include <QFile>
#include <QSet>

namespace {

// Every name that begins with a name sorts between it and this end (the
// Name column compares without regard to ASCII case).
QString rangeEnd(const QString& name) { return name + QChar(0xDBFF) + QChar(0xDFFF); }

QString criteriaOf(int kind)
{
    QString c = QStringLiteral("[Name] >= ? AND [Name] < ?");
    if (kind == NonFoilList)
        c += QStringLiteral(" AND [PrintFormat] = 'NF'");
    else if (kind == FoilList)
        c += QStringLiteral(" AND [PrintFormat] = 'F'");
    return c;
}

class PriceLog {
public:
    explicit PriceLog(const QString& path)
    {
        QFile::remove(path);
        out_.Open(path);
        out_.WriteLine(QStringLiteral("Error Log of Cards that could not be updated"));
        out_.WriteLine();
    }
    void Card(const PriceLine& line)
    {
        out_.Write(line.Name);
        out_.Tab(30);
        out_.Write(line.Tag.isEmpty() ? QStringLiteral("Edition=(none)") : QStringLiteral("Edition=") + line.Tag);
        out_.EndLine();
    }
    void Close(const PriceMergeResult& r)
    {
        if (r.ZeroPrice > 0 || r.Repeated > 0)
            out_.WriteLine();
        if (r.ZeroPrice > 0)
            out_.WriteLine(QStringLiteral("Lines passed over for a price of 0: %1").arg(r.ZeroPrice));
        if (r.Repeated > 0)
            out_.WriteLine(QStringLiteral("Lines naming a card of an earlier line: %1").arg(r.Repeated));
        out_.WriteLine(QStringLiteral("--- end of list ---"));
        out_.Close();
    }

private:
    TextFilePrinter out_;
};

} // namespace

PriceMergeResult MergePriceListFile(AppState& state, int ListKind, const QString& listPath,
                                    const QString& databasePath, const QString& selection)
{
    PriceMergeResult result;
    result.LogPath = state.AppDir + QStringLiteral("PriceErr.txt");
    ShowDialogBox(state, QStringLiteral("Updating Card List Prices..."), -1, 0);
    int updated = 0;
    bool cancelled = false;
    QString failure;
    PriceLog log(result.LogPath);
    try {
        QFile file(listPath);
        if (!file.open(QIODevice::ReadOnly))
            throw VbError(vberr::FileNotFoundRuntime, file.errorString());
        const QByteArray bytes = file.readAll();
        file.close();
        Workspace ws;
        DatabasePtr db = ws.OpenDatabase(databasePath);
        RecordsetPtr rs = db->OpenRecordset(selection + QStringLiteral(" ORDER BY Name"), RecordsetType::Dynaset);
        const int nameAt = rs->FieldIndex(QStringLiteral("Name"));
        const int editionAt = rs->FieldIndex(QStringLiteral("Edition"));
        const int valueAt = rs->FieldIndex(QStringLiteral("Value"));
        const int printFormatAt = rs->FieldIndex(QStringLiteral("PrintFormat"));
        const QString printFormat = ListKind == NonFoilList ? QStringLiteral("NF")
                                    : ListKind == FoilList  ? QStringLiteral("F")
                                                            : QString();
        if (nameAt < 0 || editionAt < 0 || valueAt < 0 || (!printFormat.isEmpty() && printFormatAt < 0))
            throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
        const QString criteria = criteriaOf(ListKind);
        const float factor = state.Settings.CardValueFactor;
        QSet<QString> seen;
        TransactionGuard tx(db);
        qsizetype pos = 0;
        while (pos < bytes.size()) {
            DoEvents(state);
            if (state.CancelRequested != 0) {
                cancelled = true;
                break;
            }
            const QString text = ReadFileLine(bytes, pos);
            if (text.isEmpty())
                continue;
            const std::optional<PriceLine> line = ParsePriceLine(ListKind, text);
            if (!line || line->Name.isEmpty())
                continue;
            const float price = line->Price * factor;
            if (price == 0.0f) {
                ++result.ZeroPrice;
                continue;
            }
            const QString key = line->Name.toCaseFolded();
            if (seen.contains(key))
                ++result.Repeated;
            else
                seen.insert(key);

            const QVariantList params{line->Name, rangeEnd(line->Name)};
            int accepted = 0;
            // The set is in name order, so the rows whose names begin with the
            // line's name follow the first one found; the walk ends at the
            // first row past them.
            rs->FindFirst(criteria, params);
            if (!rs->NoMatch()) {
                for (; !rs->Eof(); rs->MoveNext()) {
                    const QString rowName = rs->Value(nameAt).toString();
                    if (!rowName.startsWith(line->Name, Qt::CaseInsensitive))
                        break;
                    if (!printFormat.isEmpty() &&
                        rs->Value(printFormatAt).toString().compare(printFormat, Qt::CaseInsensitive) != 0)
                        continue;
                    if (!line->Tag.isEmpty() &&
                        rs->Value(editionAt).toString().compare(line->Tag, Qt::CaseInsensitive) != 0)
                        continue;
                    if (CardBaseName(rowName).compare(line->Name, Qt::CaseInsensitive) != 0)
                        continue;
                    try {
                        rs->Edit();
                        rs->SetValue(valueAt, double(price));
                        rs->Update();
                        ++updated;
                        ++accepted;
                        SetDialogBoxText(state, QStringLiteral("Merging... #") + QString::number(updated) + CRLF +
                                                    line->Name);
                    } catch (const VbError& e) {
                        if (e.number() != vberr::TypeMismatch)
                            throw;
                        rs->CancelUpdate();
                        ShowMessage(state, QStringLiteral("Could not update this card:") + CR + line->Name,
                                    msgstyle::Exclamation);
                    }
                    DoEvents(state);
                }
            }
            if (accepted == 0) {
                SetDialogBoxText(state, line->Tag.isEmpty()
                                            ? QStringLiteral("Did not find this card: ") + CRLF + line->Name
                                            : QStringLiteral("Did not find card: ") + line->Name + CRLF +
                                                  QStringLiteral("in Edition: ") + line->Tag);
                log.Card(*line);
                ++result.NotFound;
            }
        }
        if (cancelled) {
            tx.Rollback();
        } else {
            rs->Close();
            tx.Commit();
        }
        ws.Close();
    } catch (const VbError& e) {
        failure = e.description();
    }
    log.Close(result);
    UnloadDialogBox(state);
    if (!failure.isEmpty()) {
        ShowMessage(state, QStringLiteral("Price Merge Error") + CR + failure, msgstyle::Critical);
        return result;
    }
    if (cancelled) {
        ShowMessage(state, QStringLiteral("Update prices canceled") + CR + QStringLiteral("No prices were changed"),
                    msgstyle::Exclamation);
        return result;
    }
    result.Updated = updated;
    return result;
}

PriceMergeResult MergePriceList(AppState& state, int ListKind, const QString& PriceListPath,
                                const PriceEditionChooser& chooseEditions)
{
    PriceMergeResult none;
    if (!state.Ui || !chooseEditions)
        return none;
    const QString appFolder = AppFolderWithoutSlash(state.AppDir);
    const int g = (state.ActiveGrid == 1 || state.ActiveGrid == 2) ? state.ActiveGrid : 1;
    QString listPath = PriceListPath;
    if (listPath.isEmpty()) {
        ShowMessage(state, QStringLiteral("Card Value List must be in the format:") + CRLF +
                               QStringLiteral("CardName (2 spaces) Value"),
                    msgstyle::OkOnly);
        listPath = ChooseOpenFile(*state.Ui, QStringLiteral("Choose Generic Price List"), -1, state.Slots.DBName[g],
                                  state.Slots.DBName[MasterDatabase], appFolder);
        if (listPath.isEmpty())
            return none;
    }
    const QString db = ChooseOpenFile(*state.Ui, QStringLiteral("Choose a database to update the prices for"), 0,
                                      state.Slots.DBName[g], state.Slots.DBName[MasterDatabase], appFolder);
    if (db.isEmpty())
        return none;
    const std::optional<QString> selection = chooseEditions(state, db);
    if (!selection) {
        ShowMessage(state, QStringLiteral("Update prices canceled"), msgstyle::Exclamation);
        return none;
    }
    PriceMergeResult r = MergePriceListFile(state, ListKind, listPath, db, *selection);
    if (r.Updated < 0)
        return r;
    ReopenDatabases(state, 0, -1, db);
    for (int slot : {1, 2})
        if (state.Slots.DBName[slot].compare(db, Qt::CaseInsensitive) == 0)
            StampLastUpdated(state, slot);
    ShowMessage(state, QStringLiteral("Merge complete") + CR + QString::number(r.Updated) +
                           QStringLiteral(" cards were updated") + CRLF + CRLF +
                           QStringLiteral("Do you want to view the error file?"),
                msgstyle::YesNo | msgstyle::Information);
    r.ViewLog = state.MsgBoxResult == msgresult::Yes;
    return r;
}

PriceMergeResult ImportPricesCommand(AppState& state, int index, const PriceEditionChooser& chooseEditions)
{
    if (!state.Ui)
        return {};
    if (index == GenericList)
        return MergePriceList(state, GenericList, QString(), chooseEditions);
    if (index != NonFoilList && index != FoilList)
        return {};
    FileDialogRequest open;
    open.Title = index == NonFoilList ? QStringLiteral("Choose an Magic Traders Non-Foil Price List to load")
                                      : QStringLiteral("Choose an Magic Traders Foil Price List to load");
    open.Filter = QStringLiteral("PriceList (*.txt)|*.txt|All Files (*.*)|*.*");
    open.Flags = fileflags::FileMustExist | fileflags::HideReadOnly;
    open.InitDir = AppFolderWithoutSlash(state.AppDir);
    const QString path = state.Ui->ChooseOpenFile(open);
    if (path.isEmpty())
        return {};
    return MergePriceList(state, index, path, chooseEditions);
}
