#include "transfer/inventory_transfer.h"
#include "platform/dao/change_log.h"

#include "db/master_list.h"
#include "app/app_state.h"
#include "app/path_helpers.h"
#include "app/services.h"
#include "db/card_database.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "db/db_paths.h"
#include "db/slot_database.h"
#include "app/slot_state.h"
#include "maintenance/maintenance_common.h"
#include "platform/dao/database.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/recordset.h"
#include "platform/dao/transaction_guard.h"
#include "platform/text/caught.h"
#include "platform/text/line_ends.h"
#include "platform/text/text_file_writer.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "transfer/transfer_batch.h"

#include <QHash>
#include <algorithm>
#include <QScopeGuard>
#include <vector>

namespace {

// The look-up of the transfer match; the values are bound, never pasted.
const QString MatchCriteria =
    QStringLiteral("[Name] = ? AND [Edition] = ? AND [Rarity] = ? AND [PrintFormat] = ?");
// The printings of a card ("Mountain (1)", "Mountain (2)" for "Mountain"):
// the names that begin with the card's name and " (".
const QString PrintingCriteria = QStringLiteral(
    "[Edition] = ? AND [Rarity] = ? AND [PrintFormat] = ? AND [Name] >= ? AND [Name] < ?");

// Whether a row's name is one of the card's printings: its name without the
// " (n)" of the printing is the card's (a deck keeps a card by that name, as
// the deck-list import stores it).
bool isPrintingOf(const QString& rowName, const QString& name)
{
    return rowName.compare(name, Qt::CaseInsensitive) != 0 && CardBaseName(rowName).compare(name, Qt::CaseInsensitive) == 0;
}

// One deck row as the transfer reads it.
struct DeckRow {
    int Number = 0;         // 1-based, in table order
    QString Name;
    QString Edition;        // the looked-for code
    QString Rarity;
    QString PrintFormat;
    QString Label;
    int Qty = 0;            // empty counts as 0
    QStringList Missing;    // fields that are empty (Null) and keep the row from being matched

    QVariantList Keys() const { return {Name, Edition, Rarity, PrintFormat}; }
    QVariantList PrintingKeys() const
    {
        const QString printing = Name + QStringLiteral(" (");
        return {Edition, Rarity, PrintFormat, printing, PrefixRangeEnd(printing)};
    }
    QString IncompleteLine() const
    {
        return QStringLiteral("Deck row %1 (%2) has no %3 and is left out.")
            .arg(Number)
            .arg(Name.isEmpty() ? QStringLiteral("no name") : Name, Missing.join(QStringLiteral(" or ")));
    }
};

// The fields of the deck that the transfer reads; a deck without one of
// them is of the old format.
const char* const DeckFields[] = {"Qty", "Name", "Edition", "Rarity", "PrintFormat"};

struct OldFormatDeck {
    QString Field;
};

void checkDeckFields(const Recordset& deck)
{
    for (const char* f : DeckFields)
        if (deck.FieldIndex(QString::fromLatin1(f)) < 0)
            throw OldFormatDeck{QString::fromLatin1(f)};
}

int qtyOf(const QVariant& v) { return v.isNull() ? 0 : v.toInt(); }

DeckRow readDeckRow(const Recordset& deck, int number)
{
    DeckRow r;
    r.Number = number;
    r.Name = deck.Value(QStringLiteral("Name")).toString();
    auto field = [&](const char* name, QString& into) {
        const QVariant v = deck.Value(QString::fromLatin1(name));
        if (v.isNull())
            r.Missing << QString::fromLatin1(name);
        into = v.toString();
    };
    QString edition;
    field("Edition", edition);
    field("Rarity", r.Rarity);
    field("PrintFormat", r.PrintFormat);
    r.Edition = TransferEdition(edition);
    r.Label = PrintFormatLabel(r.PrintFormat);
    r.Qty = qtyOf(deck.Value(QStringLiteral("Qty")));
    return r;
}

// The first inventory row of the card: of its name, or else of one of its
// printings ("Mountain (1)" for a deck's "Mountain").
bool findMatch(Recordset& inventory, const DeckRow& row)
{
    inventory.FindFirst(MatchCriteria, row.Keys());
    if (!inventory.NoMatch())
        return true;
    const QVariantList keys = row.PrintingKeys();
    for (inventory.FindFirst(PrintingCriteria, keys); !inventory.NoMatch(); inventory.FindNext(PrintingCriteria, keys))
        if (isPrintingOf(inventory.Value(QStringLiteral("Name")).toString(), row.Name))
            return true;
    return false;
}

QString cardText(const DeckRow& r) { return r.Label + QLatin1Char(' ') + r.Name + QStringLiteral("(s) from ") + r.Edition + QLatin1Char('.'); }

// A number with the sign position: a blank before one that is not negative.
QString signed_(int n) { return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n); }

Outcome oldFormatDeck()
{
    return Outcome::FailedWith(QStringLiteral("This Deck is an old-format. Please convert it by loading into the grid.") +
                               CRLF + signed_(vberr::ItemNotFound) +
                               QStringLiteral(": Item not found in this collection."));
}

Outcome transferFailure(const QString& description, int number = 0)
{
    return Outcome::FailedWith(QStringLiteral("Transfer Error") + CR + description, number);
}

// The deck must be a deck, the inventory an inventory, and the two must be
// different files; otherwise the refusal that says so (nothing is read or
// written).
Outcome transferFilesFit(const QString& deckPath, const QString& inventoryPath)
{
    if (deckPath.compare(inventoryPath, Qt::CaseInsensitive) == 0 || SamePath(deckPath, inventoryPath))
        return Outcome::RefusedBecause(QStringLiteral("The deck and the inventory must be two different files.") + CR +
                                       deckPath + QStringLiteral(" was chosen for both."));
    // Each file must be of its kind; a file that is not there is told when
    // it is opened.
    auto ofKind = [](const QString& path, DatabaseKind kind, const QString& isNot, const QString& choose) {
        if (!FileExists(path))
            return Outcome::Finished();
        const CardFileKindFound found = CheckedCardFileKind(path);
        if (!found.End.Done())
            return found.End;
        if (found.Kind != kind)
            return Outcome::RefusedBecause(path + isNot + CR + choose);
        return Outcome::Finished();
    };
    const Outcome deck = ofKind(deckPath, DatabaseKind::Deck, QStringLiteral(" is not a deck."),
                                QStringLiteral("Choose a deck database as the deck of the transfer."));
    if (!deck.Done())
        return deck;
    return ofKind(inventoryPath, DatabaseKind::Inventory, QStringLiteral(" is not an inventory."),
                  QStringLiteral("Choose an inventory database as the inventory of the transfer."));
}

// The key under which deck rows of one card are added up: the values the
// transfer match compares, case ignored.
QString cardKey(const DeckRow& r)
{
    const QChar sep(0x1F);
    return r.Name.toCaseFolded() + sep + r.Edition.toCaseFolded() + sep + r.Rarity.toCaseFolded() + sep +
           r.PrintFormat.toCaseFolded();
}

TransferFindings firstPass(AppState& state, TransferDirection direction, const QString& deckPath,
                           const QString& inventoryPath)
{
    const bool exporting = direction == TransferDirection::FromInventory;
    TransferFindings found;
    found.Direction = direction;
    const QString possible = QStringLiteral("Possible missing cards. See results below.");
    found.End = transferFilesFit(deckPath, inventoryPath);
    if (!found.End.Done())
        return found;
    try {
        DatabasePtr deckDb = OpenDatabase(deckPath, false, true);
        RecordsetPtr deck = deckDb->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Table, RecordsetOption::ReadOnly);
        checkDeckFields(*deck);
        DatabasePtr invDb = OpenDatabase(inventoryPath, false, true);
        RecordsetPtr inv = invDb->OpenRecordset(exporting ? QStringLiteral("SELECT * FROM Cards WHERE qty > 0")
                                                          : QStringLiteral("SELECT * FROM Cards"),
                                                RecordsetType::Snapshot, RecordsetOption::ReadOnly);
        if (deck->RecordCount() == 0) {
            found.End = Outcome::RefusedBecause(QStringLiteral("You have selected an empty Deck DB!"),
                                                msgstyle::Information);
            return found;
        }
        if (exporting && inv->RecordCount() == 0) {
            found.End = Outcome::RefusedBecause(QStringLiteral("You have selected an Inventory DB containing 0 cards!"),
                                                msgstyle::Information);
            return found;
        }
        found.Status = exporting ? QStringLiteral("Preliminary Export Analysis...")
                                 : QStringLiteral("Preliminary Import Analysis...");
        // Rows of one card are added up first: the final pass takes each
        // row's copies from the same inventory row, so the inventory must
        // hold them all. Each card is told once, where its first row stands.
        std::vector<DeckRow> deckCards;
        QHash<QString, size_t> cardIndex;
        int number = 0;
        deck->MoveFirst();
        while (!deck->Eof()) {
            DeckRow row = readDeckRow(*deck, ++number);
            if (row.Missing.isEmpty()) {
                const QString key = cardKey(row);
                const auto at = cardIndex.constFind(key);
                if (at != cardIndex.constEnd()) {
                    deckCards[at.value()].Qty += row.Qty;
                    deck->MoveNext();
                    continue;
                }
                cardIndex.insert(key, deckCards.size());
            }
            deckCards.push_back(std::move(row));
            deck->MoveNext();
        }
        for (const DeckRow& row : deckCards) {
            if (!row.Missing.isEmpty()) {
                found.Lines << row.IncompleteLine();
                found.Status = possible;
            } else if (!findMatch(*inv, row)) {
                found.Lines << (exporting ? QStringLiteral("Missing ") + QString::number(row.Qty) + QLatin1Char(' ') +
                                                cardText(row)
                                          : row.Label + QLatin1Char(' ') + row.Name + QStringLiteral(" from ") +
                                                row.Edition + QStringLiteral(" not found in Inventory ."));
                found.Status = possible;
            } else if (exporting) {
                const int have = qtyOf(inv->Value(QStringLiteral("Qty")));
                if (have < row.Qty) {
                    found.Lines << QStringLiteral("Inventory short ") + signed_(row.Qty - have) + QLatin1Char(' ') +
                                       cardText(row);
                    found.Status = possible;
                }
            }
        }
        inv->Close();
        deck->Close();
        invDb->Close();
        deckDb->Close();
    } catch (const OldFormatDeck&) {
        UnloadDialogBox(state);
        found.End = oldFormatDeck();
        return found;
    } catch (const VbError& e) {
        found.End = transferFailure(e.description(), e.number());
        return found;
    }
    if (found.Lines.isEmpty())
        found.Status = exporting ? QStringLiteral("Preliminary Export Analysis...SUCCESSFUL!")
                                 : QStringLiteral("Preliminary Import Analysis...SUCCESSFUL!");
    return found;
}

// The log of a final pass: five header lines, then one line per entry: of
// "Deck from Inventory" the cards the inventory lacked; of "Deck into
// Inventory" the cards added, as its title says, then under a heading of
// their own the cards not added.
// Done, with a notice to tell when the log could not be written.
Outcome writeLog(const QString& path, const QString& deckPath, bool exporting, const QStringList& lines,
                 const QStringList& added)
{
    const QString rule(exporting ? 77 : 59, QLatin1Char('-'));
    QStringList out;
    out << QStringLiteral("DeckName: ") + deckPath << rule
        << (exporting ? QStringLiteral("Error Log of Cards that your Inventory didn't have / was short:")
                      : QStringLiteral("Log of Cards that were added to your Inventory:"))
        << rule << QString();
    if (exporting) {
        out += lines;
    } else {
        out += added;
        if (!lines.isEmpty())
            out << QString() << QStringLiteral("Cards that were not added to your Inventory:") << QString() << lines;
    }
    QString error;
    if (!WriteTextFile(path, out, &error))
        return Outcome::FinishedWith(QStringLiteral("Could not write the log ") + path + CR + error,
                                     msgstyle::Exclamation);
    return Outcome::Finished();
}

// The master list row of a card the inventory lacks, or nothing.
class MasterLookup {
public:
    explicit MasterLookup(QString path) : path_(std::move(path)) {}
    ~MasterLookup()
    {
        try {
            if (db_)
                db_->Close();
        } catch (...) {
            // The master list was only read: its close loses nothing.
            TraceCaught("closing the master list after a transfer");
        }
    }
    // Why the master list could not be searched, the first time it could
    // not; "" while it could.
    const QString& Failure() const { return failure_; }
    RecordsetPtr Find(const DeckRow& row)
    {
        if (path_.isEmpty())
            return nullptr;
        try {
            if (!db_)
                db_ = OpenDatabase(path_, false, true);
            // The card by its name, else its first printing in name order,
            // as the deck-list import found it ("Mountain (1)" for "Mountain").
            RecordsetPtr rs = db_->OpenRecordset(QStringLiteral("SELECT * FROM Cards WHERE ") + MatchCriteria,
                                                 RecordsetType::Snapshot, RecordsetOption::ReadOnly, row.Keys());
            if (rs->RecordCount() > 0) {
                rs->MoveFirst();
                return rs;
            }
            rs = db_->OpenRecordset(QStringLiteral("SELECT * FROM Cards WHERE ") + PrintingCriteria +
                                        QStringLiteral(" ORDER BY [Name]"),
                                    RecordsetType::Snapshot, RecordsetOption::ReadOnly, row.PrintingKeys());
            if (rs->RecordCount() == 0)
                return nullptr;
            for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
                if (isPrintingOf(rs->Value(QStringLiteral("Name")).toString(), row.Name))
                    return rs;
            return nullptr;
        } catch (...) {
            // A master list that cannot be opened or searched finds nothing,
            // and the transfer lists why.
            if (failure_.isEmpty())
                failure_ = CaughtText();
            return nullptr;
        }
    }

private:
    QString path_;
    DatabasePtr db_;
    QString failure_;
};

void addFromMaster(Recordset& inv, const Recordset& master, const Recordset& deck, int qty)
{
    inv.AddNew();
    inv.SetValue(QStringLiteral("Qty"), qty);
    for (const char* f : {"Name", "Color", "Type", "Rarity", "Edition", "Value", "Misc", "Seq", "Artist", "PrintFormat"}) {
        const QString name = QString::fromLatin1(f);
        const QVariant v = master.Value(name);
        if (!v.isNull())
            inv.SetValue(name, v);
    }
    for (const char* f : {"Note", "LangName", "Lang"}) {
        const QString name = QString::fromLatin1(f);
        if (deck.FieldIndex(name) < 0)
            continue;
        const QVariant v = deck.Value(name);
        if (!v.isNull())
            inv.SetValue(name, v);
    }
    inv.Update();
}

// The last pass of a transfer: each deck row's quantity taken from (export)
// or added to (import) the inventory; what cannot be done is listed in the outcome.
class FinalPass {
public:
    FinalPass(AppState& state, bool exporting, QString deckPath, bool addMissing, TransferOutcome& out)
        : state_(state), exporting_(exporting), deckPath_(std::move(deckPath)), addMissing_(addMissing), out_(out),
          master_(state.Slots.Master().Path())
    {
    }

    // Runs over every deck row; false when the user cancelled.
    bool Run(const DatabasePtr& invDb);

private:
    void exportRow(const DeckRow& row);
    void importRow(const DeckRow& row, const Recordset& deck);
    void addRow(const DeckRow& row, const Recordset& deck);
    // Copies not transferred, counted under their reason.
    void notTransferred(int& reason, int copies)
    {
        reason += copies;
        out_.CardsNotTransferred += copies;
    }

    AppState& state_;
    const bool exporting_;
    const QString deckPath_;
    const bool addMissing_;
    TransferOutcome& out_;
    MasterLookup master_;
    RecordsetPtr inv_;
    bool masterFailureListed_ = false;
};

bool FinalPass::Run(const DatabasePtr& invDb)
{
    DatabasePtr deckDb = OpenDatabase(deckPath_, false, true);
    RecordsetPtr deck = deckDb->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Table, RecordsetOption::ReadOnly);
    checkDeckFields(*deck);
    inv_ = invDb->OpenRecordset(exporting_ ? QStringLiteral("SELECT * FROM Cards WHERE qty > 0")
                                           : QStringLiteral("SELECT * FROM Cards"),
                                RecordsetType::Dynaset);
    int number = 0;
    if (deck->RecordCount() > 0)
        deck->MoveFirst();
    while (!deck->Eof()) {
        const DeckRow row = readDeckRow(*deck, ++number);
        out_.CardsInDeck += row.Qty;
        if (!row.Missing.isEmpty()) {
            out_.CardsNotTransferred += row.Qty;
            out_.CardsIncomplete += row.Qty;
            out_.Lines << row.IncompleteLine();
            out_.Status = exporting_ ? QStringLiteral("Missing Cards. See Below.")
                                     : QStringLiteral("Some Cards not added. See Below.");
        } else if (exporting_) {
            exportRow(row);
        } else {
            importRow(row, *deck);
        }
        SetDialogBoxText(state_, out_.Status + CRLF + QStringLiteral("#") + QString::number(number));
        ProgressStep(state_);
        if (DialogBoxCancelled(state_))
            return false;
        deck->MoveNext();
    }
    inv_->Close();
    deck->Close();
    deckDb->Close();
    return true;
}

void FinalPass::exportRow(const DeckRow& row)
{
    if (!findMatch(*inv_, row)) {
        out_.Status = QStringLiteral("Missing Cards. See Below.");
        out_.Lines << QStringLiteral("Deck is missing ") + QString::number(row.Qty) + QLatin1Char(' ') + cardText(row);
        notTransferred(out_.CardsShort, row.Qty);
        return;
    }
    const int have = qtyOf(inv_->Value(QStringLiteral("Qty")));
    int left = have - row.Qty;
    if (have < row.Qty) {
        left = 0;
        out_.Status = QStringLiteral("Missing Cards. See Below.");
        out_.Lines << QStringLiteral("Deck is missing ") + signed_(row.Qty - have) + QLatin1Char(' ') + cardText(row);
        notTransferred(out_.CardsShort, row.Qty - have);
    }
    inv_->Edit();
    inv_->SetValue(QStringLiteral("Qty"), left == 0 ? QVariant() : QVariant(left));
    inv_->Update();
    ++out_.RowsChanged;
    out_.CardsMoved += std::min(have, row.Qty);
}

void FinalPass::importRow(const DeckRow& row, const Recordset& deck)
{
    // One deck row that cannot be handled is listed; the pass goes on. An
    // error of the disk or the file (a full disk, an inventory kept
    // read-only) ends the transfer: nothing of it is kept.
    try {
        addRow(row, deck);
    } catch (const VbError& e) {
        if (!IsRowRefusal(e))
            throw;
        try {
            inv_->CancelUpdate();
        } catch (...) {
            // The row's refusal is listed; what its cancel did goes with the
            // pass's transaction either way.
            TraceCaught("cancelling a transfer row");
        }
        out_.Status = QStringLiteral("Some Cards not added. See Below.");
        out_.Lines << QStringLiteral("Could not transfer ") + row.Name + QStringLiteral(": ") + e.description();
        notTransferred(out_.CardsRefused, row.Qty);
    }
}

void FinalPass::addRow(const DeckRow& row, const Recordset& deck)
{
    const QString added = QStringLiteral("Added ") + QString::number(row.Qty) + QLatin1Char(' ') + cardText(row);
    if (findMatch(*inv_, row)) {
        inv_->Edit();
        inv_->SetValue(QStringLiteral("Qty"), qtyOf(inv_->Value(QStringLiteral("Qty"))) + row.Qty);
        inv_->Update();
        ++out_.RowsChanged;
        out_.CardsMoved += row.Qty;
        out_.Added << added;
        return;
    }
    if (!addMissing_) {
        // Answered No: the card stays out, and the user is told so.
        out_.Status = QStringLiteral("Some Cards not added. See Below.");
        out_.Lines << QStringLiteral("Not added, as you answered No: ") + QString::number(row.Qty) + QLatin1Char(' ') +
                          cardText(row);
        notTransferred(out_.CardsNotInInventory, row.Qty);
        return;
    }
    const RecordsetPtr m = master_.Find(row);
    if (m) {
        addFromMaster(*inv_, *m, deck, row.Qty);
        ++out_.RowsChanged;
        ++out_.RowsAdded;
        out_.CardsMoved += row.Qty;
        out_.Added << added + QStringLiteral(" (a new row)");
    } else {
        out_.Status = QStringLiteral("Some Cards not added. See Below.");
        // Why the master list found nothing, when it could not be searched: once.
        if (!master_.Failure().isEmpty() && !masterFailureListed_) {
            masterFailureListed_ = true;
            out_.Lines << QStringLiteral("The Master Database could not be searched: ") + master_.Failure();
        }
        out_.Lines << row.Name + QStringLiteral(" not found in Master Database!");
        notTransferred(out_.CardsNotInMaster, row.Qty);
    }
}

TransferOutcome finalPass(AppState& state, CommandQuestions& questions, TransferDirection direction, const QString& deckPath,
                          const QString& inventoryPath, bool addMissing)
{
    const bool exporting = direction == TransferDirection::FromInventory;
    const dao::RecordedStep step(exporting ? QStringLiteral("Deck from Inventory") : QStringLiteral("Deck into Inventory"));
    TransferOutcome out;
    out.LogPath = state.AppDir + (exporting ? QStringLiteral("exd2in.txt") : QStringLiteral("imd2in.txt"));
    out.Status = exporting ? QStringLiteral("Final Export Analysis...") : QStringLiteral("Final Import Analysis...");

    out.End = transferFilesFit(deckPath, inventoryPath);
    if (!out.End.Done())
        return out;
    const int16_t flags = CloseDatabaseFile(state, inventoryPath, questions);
    auto reopen = qScopeGuard([&] { ReopenDatabases(state, flags, 0, inventoryPath, questions); });
    FinalPass pass(state, exporting, deckPath, addMissing, out);
    BatchRequest request{out.Status, inventoryPath};
    request.OnTop = 0;
    BatchEnd end;
    try {
        end = RunBatch(state, request, [&](const DatabasePtr& invDb) { return pass.Run(invDb); });
    } catch (const OldFormatDeck&) {
        out.End = oldFormatDeck();
        return out;
    }
    if (!end.Failure.isEmpty()) {
        out.End = transferFailure(end.Failure + CR + QStringLiteral("The inventory was not changed."), end.ErrorNumber);
        return out;
    }
    if (end.Cancelled) {
        out.End = Outcome::StoppedWith(QStringLiteral("Transfer canceled") + CR +
                                           QStringLiteral("The inventory was not changed."),
                                       msgstyle::Exclamation);
        return out;
    }
    out.End = writeLog(out.LogPath, deckPath, exporting, out.Lines, out.Added);
    return out;
}

} // namespace

QString TransferEdition(const QString& edition)
{
    if (edition.compare(QLatin1String("TP"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("TE");
    if (edition.compare(QLatin1String("PO"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("P1");
    return edition;
}

QString PrintFormatLabel(const QString& printFormat)
{
    if (printFormat.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Foil");
    if (printFormat.compare(QLatin1String("NF"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Non-Foil");
    return printFormat;
}

TransferFindings PrelimExportAnalysis(AppState& state, const QString& DeckPath, const QString& InventoryPath)
{
    return firstPass(state, TransferDirection::FromInventory, DeckPath, InventoryPath);
}

TransferFindings PrelimImportAnalysis(AppState& state, const QString& DeckPath, const QString& InventoryPath)
{
    return firstPass(state, TransferDirection::IntoInventory, DeckPath, InventoryPath);
}

TransferOutcome FinalExportAnalysis(AppState& state, CommandQuestions& questions, const QString& DeckPath,
                                    const QString& InventoryPath)
{
    return finalPass(state, questions, TransferDirection::FromInventory, DeckPath, InventoryPath, false);
}

TransferOutcome FinalImportAnalysis(AppState& state, CommandQuestions& questions, const QString& DeckPath,
                                    const QString& InventoryPath, bool AddMissing)
{
    return finalPass(state, questions, TransferDirection::IntoInventory, DeckPath, InventoryPath, AddMissing);
}

QString TransferCompleteText(TransferDirection direction, const TransferOutcome& outcome)
{
    const auto cards = [](int n) { return QString::number(n) + (n == 1 ? QStringLiteral(" card") : QStringLiteral(" cards")); };
    const auto rows = [](int n) { return QString::number(n) + (n == 1 ? QStringLiteral(" row") : QStringLiteral(" rows")); };
    const bool exporting = direction == TransferDirection::FromInventory;
    QString text = exporting ? QStringLiteral("Export Complete") : QStringLiteral("Import Complete");
    const QString of = QString::number(outcome.CardsMoved) + QStringLiteral(" of ") + cards(outcome.CardsInDeck);
    const bool one = outcome.CardsMoved == 1;
    if (exporting) {
        text += CR + of + (one ? QStringLiteral(" was") : QStringLiteral(" were")) +
                QStringLiteral(" taken from your Inventory.");
    } else {
        text += CR + of + (one ? QStringLiteral(" was") : QStringLiteral(" were")) +
                QStringLiteral(" added to your Inventory: ") + rows(outcome.RowsChanged - outcome.RowsAdded) +
                QStringLiteral(" raised, ") + rows(outcome.RowsAdded) + QStringLiteral(" added.");
    }
    const int n = outcome.CardsNotTransferred;
    if (n == 0)
        return text;
    text += CR + cards(n) + (n == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) +
            QStringLiteral(" not transferred:");
    const struct {
        int Count;
        const char* Why;
    } reasons[] = {
        {outcome.CardsShort, " missing or short in your Inventory"},
        {outcome.CardsNotInInventory, " not in your Inventory (you answered No to adding them)"},
        {outcome.CardsNotInMaster, " not found in the Master Database"},
        {outcome.CardsRefused, " refused by your Inventory"},
        {outcome.CardsIncomplete, " on deck rows that lack a field"},
    };
    for (const auto& r : reasons)
        if (r.Count > 0)
            text += CR + QString::number(r.Count) + QLatin1String(r.Why);
    return text;
}

QString TransferCompleteQuestion(TransferDirection direction, const TransferOutcome& outcome)
{
    return TransferCompleteText(direction, outcome) + CR + QStringLiteral("Do you want to save/print the error log?");
}

QString TransferClipboardText(const QStringList& lines)
{
    QString text;
    for (const QString& l : lines)
        text += l + CR;
    return text;
}
