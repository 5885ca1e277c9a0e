#include "transfer/price_merge.h"
#include "platform/dao/change_log.h"

#include "app/app_dir.h"
#include "app/app_state.h"
#include "app/command_questions.h"
#include "app/file_choosers.h"
#include "db/file_requests.h"
#include "app/path_helpers.h"
#include "app/services.h"
#include "app/settings_file.h"
#include "db/card_database.h"
#include "db/card_vocabulary.h"
#include "db/grid_slot.h"
#include "db/slot_database.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/recordset.h"
#include "platform/dao/table_def.h"
#include "platform/dao/workspace.h"
#include "platform/print/text_file_printer.h"
#include "platform/text/line_ends.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "transfer/price_list.h"
#include "transfer/transfer_batch.h"
#include "transfer/value_tools.h"

#include <QFile>
#include <QHash>

namespace {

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
        entry(line.Name,
              line.Tag.isEmpty() ? QStringLiteral("Edition=(none)") : QStringLiteral("Edition=") + line.Tag);
    }
    // A line whose price field is no number, or a number that reads two ways.
    void NoNumber(const PriceLine& line, int lineNumber)
    {
        if (!line.Readings.isEmpty())
            entry(line.Name, QStringLiteral("Price \"%1\" reads two ways: %2 (line %3)")
                                 .arg(line.PriceText, line.Readings)
                                 .arg(lineNumber));
        else
            entry(line.Name, QStringLiteral("Price \"%1\" is no number (line %2)").arg(line.PriceText).arg(lineNumber));
    }
    // A line whose price comes out as 0: passed over, named by its line.
    void ZeroPrice(const PriceLine& line, int lineNumber)
    {
        entry(line.Name, QStringLiteral("Price %1 is 0: passed over (line %2)").arg(line.PriceText).arg(lineNumber));
    }
    // A line that is no price line of the list's kind, and why.
    void NotPriceLine(const QString& text, int lineNumber, const QString& why)
    {
        out_.Write(QStringLiteral("Line %1 is no price line (%2): ").arg(lineNumber).arg(why) + text);
        out_.EndLine();
    }
    // A line that gives a card an earlier line priced otherwise; its price is kept.
    void Repriced(const PriceLine& line, int lineNumber, const QString& earlierPrice, int earlierLine)
    {
        entry(line.Name, QStringLiteral("Price %1 (line %2) replaces %3 of line %4")
                             .arg(line.PriceText)
                             .arg(lineNumber)
                             .arg(earlierPrice)
                             .arg(earlierLine));
    }
    void Close(const PriceMergeResult& r)
    {
        if (r.ZeroPrice > 0 || r.NotPriceLine > 0 || r.Repeated > 0 || !r.ReadAs.isEmpty())
            out_.WriteLine();
        if (!r.ReadAs.isEmpty())
            out_.WriteLine(QStringLiteral("The list was read ") + r.ReadAs + QLatin1Char('.'));
        if (r.ZeroPrice > 0)
            out_.WriteLine(QStringLiteral("Lines passed over for a price of 0: %1").arg(r.ZeroPrice));
        if (r.NotPriceLine > 0)
            out_.WriteLine(QStringLiteral("Lines passed over as no price line: %1").arg(r.NotPriceLine));
        if (r.Repeated > 0)
            out_.WriteLine(QStringLiteral("Lines pricing a card of an earlier line: %1").arg(r.Repeated));
        out_.WriteLine(QStringLiteral("--- end of list ---"));
        out_.Close();
    }

private:
    // The name, then from column 30 what became of it.
    void entry(const QString& name, const QString& what)
    {
        out_.Write(name);
        out_.Tab(30);
        out_.Write(what);
        out_.EndLine();
    }
    TextFilePrinter out_;
};

// The prices of a price list put into the Value of the matching rows of a
// card file's selection, each multiplied by the settings' value factor.
class PriceMerge {
public:
    PriceMerge(AppState& state, CommandQuestions& questions, int listKind, QString listPath, QString selection,
               PriceLog& log, PriceMergeResult& result)
        : state_(state), questions_(questions), listKind_(listKind), listPath_(std::move(listPath)), selection_(std::move(selection)),
          log_(log), result_(result),
          printFormat_(listKind == NonFoilList ? QStringLiteral("NF")
                       : listKind == FoilList  ? QStringLiteral("F")
                                               : QString()),
          criteria_(criteriaOf(listKind)),
          factor_(state.Settings.CardValueFactor)
    {
    }

    // Merges every line of the list; false when the user cancelled.
    bool Run(const DatabasePtr& db);

    // The rows whose Value was set, each counted once.
    int Updated() const { return int(priced_.size()); }

private:
    // The line that priced a row last.
    struct Priced {
        int Line = 0;
        double Price = 0;
        QString PriceText;
    };
    // The selection as the set reads it.
    QString mergedColumns(const DatabasePtr& db) const;
    void openRows(const DatabasePtr& db);
    void mergeLine(const PriceLine& line, int lineNumber);
    // Sets the price on the rows of the line's card; how many took it.
    int updateRows(const PriceLine& line, int lineNumber, double price);

    AppState& state_;
    CommandQuestions& questions_;
    const int listKind_;
    const QString listPath_;
    const QString selection_;
    PriceLog& log_;
    PriceMergeResult& result_;
    const QString printFormat_;
    const QString criteria_;
    const float factor_;
    RecordsetPtr rs_;
    int nameAt_ = -1, editionAt_ = -1, valueAt_ = -1, printFormatAt_ = -1;
    QHash<Bookmark, Priced> priced_;
};

bool PriceMerge::Run(const DatabasePtr& db)
{
    QFile file(listPath_);
    if (!file.open(QIODevice::ReadOnly))
        throw VbError(vberr::FileNotFoundRuntime, file.errorString());
    PriceListLines lines(file.readAll());
    file.close();
    result_.ReadAs = lines.ReadAs();
    openRows(db);
    while (!lines.AtEnd()) {
        ProgressStep(state_);
        if (DialogBoxCancelled(state_))
            return false;
        const QString text = lines.Next();
        const int lineNumber = lines.LineNumber();
        if (text.trimmed().isEmpty())
            continue;
        const std::optional<PriceLine> line = ParsePriceLine(listKind_, text);
        if (!line || line->Name.isEmpty()) {
            ++result_.NotPriceLine;
            log_.NotPriceLine(text, lineNumber, PriceLineProblem(listKind_, text));
        } else if (!line->PriceRead) {
            ++result_.NoNumber;
            log_.NoNumber(*line, lineNumber);
        } else {
            mergeLine(*line, lineNumber);
        }
    }
    rs_->Close();
    return true;
}

QString PriceMerge::mergedColumns(const DatabasePtr& db) const
{
    // The set reads each row it visits: of every column of the card list
    // only those the merge looks at, when the selection is all the columns
    // of the cards and the file has them all.
    static const QLatin1String allCards("SELECT * FROM Cards ");
    if (!selection_.startsWith(allCards, Qt::CaseInsensitive))
        return selection_;
    QStringList columns{QStringLiteral("Name"), QStringLiteral("Edition"), QStringLiteral("Value")};
    if (!printFormat_.isEmpty())
        columns << QStringLiteral("PrintFormat");
    const TableDef cards = db->TableDef(QStringLiteral("Cards"));
    for (const QString& c : std::as_const(columns))
        if (cards.FieldIndex(c) < 0)
            return selection_;
    return QStringLiteral("SELECT [") + columns.join(QStringLiteral("], [")) + QStringLiteral("] FROM Cards ") +
           selection_.mid(allCards.size());
}

void PriceMerge::openRows(const DatabasePtr& db)
{
    rs_ = db->OpenRecordset(mergedColumns(db) + QStringLiteral(" ORDER BY Name"), RecordsetType::Dynaset);
    nameAt_ = rs_->FieldIndex(QStringLiteral("Name"));
    editionAt_ = rs_->FieldIndex(QStringLiteral("Edition"));
    valueAt_ = rs_->FieldIndex(QStringLiteral("Value"));
    printFormatAt_ = rs_->FieldIndex(QStringLiteral("PrintFormat"));
    if (nameAt_ < 0 || editionAt_ < 0 || valueAt_ < 0 || (!printFormat_.isEmpty() && printFormatAt_ < 0))
        throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
}

void PriceMerge::mergeLine(const PriceLine& line, int lineNumber)
{
    // Scaled as Scale Values scales: a price keeps the cents the list gives.
    const double price = ScaledValue(line.Price, factor_);
    if (price == 0.0) {
        ++result_.ZeroPrice;
        log_.ZeroPrice(line, lineNumber);
        return;
    }
    if (updateRows(line, lineNumber, price) > 0)
        return;
    SetDialogBoxText(state_, line.Tag.isEmpty() ? QStringLiteral("Did not find this card: ") + CRLF + line.Name
                                                : QStringLiteral("Did not find card: ") + line.Name + CRLF +
                                                      QStringLiteral("in Edition: ") + line.Tag);
    log_.Card(line);
    ++result_.NotFound;
}

int PriceMerge::updateRows(const PriceLine& line, int lineNumber, double price)
{
    int accepted = 0;
    // Whether an earlier line priced a row of this one, and whether the
    // repricing was told (once a line, when the prices differ).
    bool repeated = false;
    bool told = false;
    // The set is in name order, so the rows whose names begin with the
    // line's name follow the first one found; the walk ends at the first
    // row past them.
    rs_->FindFirst(criteria_, {line.Name, PrefixRangeEnd(line.Name)});
    if (rs_->NoMatch())
        return 0;
    for (; !rs_->Eof(); rs_->MoveNext()) {
        const QString rowName = rs_->Value(nameAt_).toString();
        if (!rowName.startsWith(line.Name, Qt::CaseInsensitive))
            break;
        if (!printFormat_.isEmpty() &&
            rs_->Value(printFormatAt_).toString().compare(printFormat_, Qt::CaseInsensitive) != 0)
            continue;
        if (!line.Tag.isEmpty() && rs_->Value(editionAt_).toString().compare(line.Tag, Qt::CaseInsensitive) != 0)
            continue;
        if (CardBaseName(rowName).compare(line.Name, Qt::CaseInsensitive) != 0)
            continue;
        try {
            rs_->Edit();
            rs_->SetValue(valueAt_, price);
            rs_->Update();
            ++accepted;
            Priced& row = priced_[rs_->GetBookmark()];
            if (row.Line > 0) {
                repeated = true;
                if (!told && row.Price != price) {
                    log_.Repriced(line, lineNumber, row.PriceText, row.Line);
                    told = true;
                }
            }
            row = Priced{lineNumber, price, line.PriceText};
            SetDialogBoxText(state_, QStringLiteral("Merging... #") + QString::number(Updated()) + CRLF + line.Name);
        } catch (const VbError& e) {
            if (e.number() != vberr::TypeMismatch)
                throw;
            rs_->CancelUpdate();
            questions_.Ask(QStringLiteral("Could not update this card:") + CR + line.Name, msgstyle::Exclamation);
        }
        ProgressStep(state_);
    }
    if (repeated)
        ++result_.Repeated;
    return accepted;
}

} // namespace

Outcome PriceListRefusal(int ListKind, const QString& listPath)
{
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::FailedWith(QStringLiteral("Price Merge Error") + CR + file.errorString());
    PriceListLines lines(file.readAll());
    file.close();
    const QString nothingChanged = QStringLiteral("No prices were changed.");
    if (lines.Binary())
        return Outcome::RefusedBecause(GetFileName(listPath) +
                                           QStringLiteral(" holds bytes that no text file holds: it is no price list.") +
                                           CR + nothingChanged,
                                       msgstyle::Exclamation);
    // The first lines that are not read, each with its number and why.
    constexpr int Named = 3;
    QStringList why;
    int more = 0;
    while (!lines.AtEnd()) {
        const QString text = lines.Next();
        if (IsPriceLine(ParsePriceLine(ListKind, text)))
            return Outcome::Finished();
        if (text.trimmed().isEmpty())
            continue;
        if (why.size() < Named)
            why << QStringLiteral("Line %1: ").arg(lines.LineNumber()) + PriceLineProblem(ListKind, text) +
                       QLatin1Char('.');
        else
            ++more;
    }
    if (why.isEmpty())
        why << (lines.LineNumber() == 0 ? QStringLiteral("It is empty.") : QStringLiteral("All of its lines are empty."));
    if (more > 0)
        why << QStringLiteral("(and %1 more)").arg(more);
    if (!lines.ReadAs().isEmpty())
        why << QStringLiteral("The file was read ") + lines.ReadAs() + QLatin1Char('.');
    const QString form = ListKind == GenericList
                             ? QStringLiteral("a generic price list.") + CR +
                                   QStringLiteral("None of its lines holds a card name and a price in the form") +
                                   CRLF + QStringLiteral("CardName (2 spaces) Value") + CRLF +
                                   QStringLiteral("or CardName,Value.")
                             : QStringLiteral("a Magic Traders price list.") + CR +
                                   QStringLiteral("None of its lines holds a card name and a price among the "
                                                  "eight comma-separated fields of that list.");
    return Outcome::RefusedBecause(GetFileName(listPath) + QStringLiteral(" is not ") + form + CR +
                                       why.join(CR) + CR + nothingChanged,
                                   msgstyle::Exclamation);
}

PriceMergeResult MergePriceListFile(AppState& state, CommandQuestions& questions, int ListKind,
                                    const QString& listPath, const QString& databasePath, const QString& selection)
{
    const dao::RecordedStep step(QStringLiteral("Price Merge"));
    PriceMergeResult result;
    result.End = PriceListRefusal(ListKind, listPath);
    if (!result.End.Done())
        return result;
    result.LogPath = state.AppDir + QStringLiteral("PriceErr.txt");
    PriceLog log(result.LogPath);
    PriceMerge merge(state, questions, ListKind, listPath, selection, log, result);
    BatchRequest request{QStringLiteral("Updating Card List Prices..."), databasePath};
    request.OnTop = 0;
    // Its rows are changed in name order, all over the file.
    request.Writes = TransactionGuard::Writes::Bulk;
    const BatchEnd end = RunBatch(state, request, [&](const DatabasePtr& db) { return merge.Run(db); });
    log.Close(result);
    if (!end.Failure.isEmpty()) {
        result.End = Outcome::FailedWith(QStringLiteral("Price Merge Error") + CR + end.Failure, end.ErrorNumber);
        return result;
    }
    if (end.Cancelled) {
        result.End = Outcome::StoppedWith(
            QStringLiteral("Update prices canceled") + CR + QStringLiteral("No prices were changed"),
            msgstyle::Exclamation);
        return result;
    }
    result.Updated = merge.Updated();
    return result;
}

QString MergeCompleteQuestion(const PriceMergeResult& r)
{
    const auto count = [](int n, const char* one, const char* many) {
        return QString::number(n) + QLatin1String(n == 1 ? one : many);
    };
    return QStringLiteral("Merge complete") + CR + QString::number(r.Updated) + QStringLiteral(" cards were updated") +
           CRLF + count(r.NotFound, " card was not found", " cards were not found") + CRLF +
           count(r.PassedOver(), " line was passed over", " lines were passed over") + CRLF + CRLF +
           QStringLiteral("Do you want to view the error file?");
}

PriceMergeResult MergePriceList(AppState& state, CommandQuestions& questions, int ListKind,
                                const QString& PriceListPath, const PriceEditionChooser& chooseEditions)
{
    PriceMergeResult none;
    if (!chooseEditions)
        return none;
    QString listPath = PriceListPath;
    if (listPath.isEmpty()) {
        questions.Ask(QStringLiteral("Card Value List must be in the format:") + CRLF +
                          QStringLiteral("CardName (2 spaces) Value"),
                      msgstyle::OkOnly);
        const FileChoice list = questions.ChooseFile(
            OpenFileRequest(state, QStringLiteral("Choose Generic Price List"), -1), false);
        if (!list.Chosen()) {
            none.End = list.End;
            return none;
        }
        listPath = list.Path;
    }
    none.End = PriceListRefusal(ListKind, listPath);
    if (!none.End.Done())
        return none;
    const FileChoice db = questions.ChooseFile(
        OpenFileRequest(state, QStringLiteral("Choose a database to update the prices for"), 0),
        false);
    if (!db.Chosen()) {
        none.End = db.End;
        return none;
    }
    // The target's kind first: a file that is no card database, or one
    // whose cards have no values, is refused in one message with its cause,
    // before the editions are asked for.
    const CardFileKind target = CardFileKindOf(db.Path);
    if (target.Kind == DatabaseKind::None) {
        none.End = NoKindRefusal(db.Path, target);
        return none;
    }
    if (target.Kind == DatabaseKind::Language) {
        none.End = Outcome::RefusedBecause(db.Path + QStringLiteral(" is a language database: its cards have no "
                                                                    "values to update."),
                                           msgstyle::Exclamation);
        return none;
    }
    const std::optional<QString> selection = chooseEditions(state, db.Path);
    if (!selection) {
        none.End = Outcome::StoppedWith(QStringLiteral("Update prices canceled"), msgstyle::Exclamation);
        return none;
    }
    PriceMergeResult r = MergePriceListFile(state, questions, ListKind, listPath, db.Path, *selection);
    if (r.Updated < 0)
        return r;
    ReopenDatabases(state, 0, -1, db.Path, questions);
    for (GridSlot* slot : {&state.Slots.Top(), &state.Slots.Bottom()})
        if (slot->Path().compare(db.Path, Qt::CaseInsensitive) == 0)
            slot->MarkChanged();
    return r;
}

PriceMergeResult ImportPricesCommand(AppState& state, CommandQuestions& questions, int index,
                                     const PriceEditionChooser& chooseEditions)
{
    if (index == GenericList)
        return MergePriceList(state, questions, GenericList, QString(), chooseEditions);
    if (index != NonFoilList && index != FoilList)
        return {};
    FileDialogRequest open;
    open.Title = index == NonFoilList ? QStringLiteral("Choose an Magic Traders Non-Foil Price List to load")
                                      : QStringLiteral("Choose an Magic Traders Foil Price List to load");
    open.Filter = QStringLiteral("PriceList (*.txt)|*.txt|All Files (*.*)|*.*");
    open.Flags = fileflags::FileMustExist | fileflags::HideReadOnly;
    open.InitDir = AppFolderWithoutSlash(state.AppDir);
    const FileChoice list = questions.ChooseFile(open, false);
    if (!list.Chosen()) {
        PriceMergeResult none;
        none.End = list.End;
        return none;
    }
    return MergePriceList(state, questions, index, list.Path, chooseEditions);
}
