/*
 * Turns the rows of a Cards table into in-memory lists and works on those. LoadDeckCopies expands
 * each row into single copies, from which LibraryNames takes those outside the sideboard;
 * SortKeyShuffle orders entries by a random prefix that WithoutSortKey cuts off again.
 * SumDeckByName instead totals the rows by base name, and InventoryCheckLines compares the totals
 * with holdings such as InventoryHoldingOf reads. Recordsets and databases passed in stay open for
 * the caller to close.
 */
#include "analysis/deck_tools.h"

#include "app/random_source.h"
#include "db/card_vocabulary.h"
#include "mainwin/grid_logic.h"
#include "platform/dao/database.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/recordset.h"
#include "platform/dao/value_text.h"
#include "platform/text/vb_error.h"

#include <algorithm>

namespace {

// Raises an error for a missing column, so callers can use the index without checking for a
// negative value.
int fieldOf(Recordset& rs, const char* name)
{
    const int i = rs.FieldIndex(QString::fromLatin1(name));
    if (i < 0)
        throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
    return i;
}


} // namespace

std::vector<DeckCopy> LoadDeckCopies(Recordset& cards, const TourneyLookup& tourney)
{
    std::vector<DeckCopy> copies;
    const int fName = fieldOf(cards, "Name");
    const int fEdition = fieldOf(cards, "Edition");
    const int fQty = fieldOf(cards, "Qty");
    const int fSideboard = fieldOf(cards, "Sideboard");
    // In DAO, MoveFirst on a recordset without rows is an error, so an empty table goes straight
    // to the loop, which ends at once.
    if (cards.RecordCount() > 0)
        cards.MoveFirst();
    while (!cards.Eof()) {
        const int n = WholeNumber(cards.Value(fQty));
        if (n > 0) {
            const int s = int(SplitDeckRow(n, WholeNumber(cards.Value(fSideboard))).Sideboard);
            const QString name = ValueText(cards.Value(fName));
            DeckCopy copy;
            copy.BaseName = CardBaseName(name);
            // Looked up once per row with the full name, not the base name, and shared by all
            // copies of the row; without a lookup the text is empty.
            copy.MasterTourney = tourney ? tourney(name, ValueText(cards.Value(fEdition)).trimmed()) : QString();
            for (int i = 0; i < n; ++i) {
                // The sideboard copies come first: with n 4 and s 1, copy 0 is in the sideboard
                // and copies 1 to 3 are in the library.
                copy.InSideboard = i < s;
                copies.push_back(copy);
            }
        }
        cards.MoveNext();
    }
    return copies;
}

QStringList LibraryNames(const std::vector<DeckCopy>& copies)
{
    QStringList names;
    for (const DeckCopy& c : copies)
        if (!c.InSideboard)
            names.append(c.BaseName);
    return names;
}

QStringList SortKeyShuffle(const QStringList& entries, RandomSource& random)
{
    QStringList keyed;
    keyed.reserve(entries.size());
    for (const QString& e : entries) {
        // A random value of 0.5 gives 550. The key must keep exactly three digits, both for text
        // order to equal number order and for WithoutSortKey to cut the right length.
        const int key = std::clamp(int(random.Next() * 900 + 100), 100, 999);
        keyed.append(QLatin1Char(' ') + QString::number(key) + e);
    }
    // Entries with equal keys fall back to alphabetical order, because the comparison runs on into
    // the entry text.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return keyed;
}

// Drops the space and the three digits, so " 550Forest" becomes "Forest".
QString WithoutSortKey(const QString& keyedLine) { return keyedLine.mid(4); }

int StartingHandSize(int librarySize) { return std::clamp(librarySize, 0, 7); }

std::vector<DeckNeed> SumDeckByName(Recordset& cards)
{
    std::vector<DeckNeed> needs;
    const int fName = fieldOf(cards, "Name");
    const int fQty = fieldOf(cards, "Qty");
    if (cards.RecordCount() > 0)
        cards.MoveFirst();
    while (!cards.Eof()) {
        const QString name = CardBaseName(ValueText(cards.Value(fName)));
        const int64_t q = WholeNumber(cards.Value(fQty));
        // Names must match exactly, and the list keeps the order of first appearance. Qty is added
        // whole, sideboard copies included.
        auto it = std::find_if(needs.begin(), needs.end(), [&](const DeckNeed& n) { return n.Name == name; });
        if (it == needs.end())
            needs.push_back(DeckNeed{name, q});
        else
            it->Qty += q;
        cards.MoveNext();
    }
    return needs;
}

QStringList InventoryCheckLines(const std::vector<DeckNeed>& needs, const InventoryLookup& inventory)
{
    QStringList lines;
    bool short_ = false;
    for (const DeckNeed& n : needs) {
        const InventoryHolding h = inventory(n.Name);
        if (h.Have < n.Qty) {
            lines.append(QStringLiteral("\tNeed %1 %2 (%3 listed in 'Buy' column)").arg(n.Qty - h.Have).arg(n.Name).arg(h.Buy));
            short_ = true;
        } else if (h.Have - h.Used < n.Qty) {
            // Enough are owned but too many are in use: needing 4 with 4 held and 2 used leaves 2
            // free, so the line asks for 2.
            lines.append(QStringLiteral("\tNeed %1 %2 (%3 listed in 'Used' column)")
                             .arg(n.Qty - (h.Have - h.Used))
                             .arg(n.Name)
                             .arg(h.Used));
            short_ = true;
        }
    }
    lines.append(short_ ? QStringLiteral("\tDone checking your inventory") : QStringLiteral("\tAll cards are in your inventory"));
    return lines;
}

InventoryHolding InventoryHoldingOf(Database& inventory, const QString& baseName)
{
    InventoryHolding h;
    RecordsetPtr rs = inventory.OpenRecordset(QStringLiteral("SELECT Name, Qty, Buy, Used FROM Cards WHERE Name Like ?"),
                                              RecordsetType::Snapshot, RecordsetOption::ReadOnly,
                                              {EscapeJetPattern(baseName) + QLatin1Char('*')});
    while (!rs->Eof()) {
        // The pattern matches every name that starts with the base name, so Island also brings
        // Island Sanctuary; this comparison keeps only rows with the same base name, and their
        // quantities are added up.
        if (CardBaseName(ValueText(rs->Value(0))) == baseName) {
            h.Have += WholeNumber(rs->Value(1));
            h.Buy += WholeNumber(rs->Value(2));
            h.Used += WholeNumber(rs->Value(3));
        }
        rs->MoveNext();
    }
    rs->Close();
    return h;
}
