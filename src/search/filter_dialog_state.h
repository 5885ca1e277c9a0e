#pragma once

#include "app/database_kinds.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

struct AppState;

// Rows of the edition and language tables in use (counts held within the tables).
int EditionRows(const AppState& state);
int LanguageRows(const AppState& state);

// What a filter dialog edits: a database kind (by its number), or the trade list.
enum FilterTarget : int16_t {
    FilterDeck = KindNumber(DatabaseKind::Deck),
    FilterInventory = KindNumber(DatabaseKind::Inventory),
    FilterMaster = KindNumber(DatabaseKind::Master),
    FilterLanguage = KindNumber(DatabaseKind::Language),
    TradeList = FilterLanguage + 1,
};

constexpr int FilterColorCount = 8;
constexpr int SpellTypeCount = 9;
constexpr int RarityCount = 3;
constexpr int PrintFormatCount = 2;
constexpr int QuantityRowCount = 3;
constexpr int CreatureSpellType = 5; // index of "Creature" in the spell-type list

// The colour codes of ColorBox(0..7) and their captions.
extern const std::array<const char*, FilterColorCount> FilterColorCodes;
extern const std::array<const char*, FilterColorCount> FilterColorCaptions;
// The entries of the spell-type list, and the text that marks each in a
// stored filter.
extern const std::array<const char*, SpellTypeCount> SpellTypeEntries;
extern const std::array<const char*, SpellTypeCount> SpellTypeMarkers;
// Captions (and field names) of the quantity rows.
extern const std::array<const char*, QuantityRowCount> QuantityFieldNames;

// One quantity row: the check box QtyBox(k), the operator button
// QtyOperator(k) and the number box QtyText(k).
struct QuantityRow {
    bool Checked = false;
    QString Operator = QStringLiteral(">"); // "<", "=" or ">"
    QString Text = QStringLiteral("0");

    bool operator==(const QuantityRow&) const = default;
};

// The state of the filter dialog's controls, everything the filter grammar
// reads and the read-back of stored strings fills. A default state is the
// dialog as designed, before anything is read back: every group fully
// chosen, the quantity rows unchecked with ">" and "0", both joining words
// "or".
struct FilterDialogState {
    // SortList: field names without brackets, in sort order.
    QStringList SortList;
    // EditionsList: one flag per EditionDefs row (0 .. EditionCount - 1).
    std::vector<bool> EditionsList;
    // The quick edition choice OptFilterBy(i) shown (5 "All", 0 "None" ...).
    int16_t EditionQuickChoice = 5;
    // ColorBox(0..7): B, U, G, R, W, Gld, Art, Lnd.
    std::array<bool, FilterColorCount> ColorBox{true, true, true, true, true, true, true, true};
    // Quantity rows 0 Qty, 1 Buy, 2 Sell.
    std::array<QuantityRow, QuantityRowCount> Quantity;
    // Captions of AndOrBtn(1) and AndOrBtn(2) ("and" or "or"); index 0 unused.
    std::array<QString, QuantityRowCount> AndOrBtn{QString(), QStringLiteral("or"), QStringLiteral("or")};
    // SpellType list entries, in SpellTypeEntries order.
    std::array<bool, SpellTypeCount> SpellType{true, true, true, true, true, true, true, true, true};
    // RarityBox(0..2): Common, Uncommon, Rare.
    std::array<bool, RarityCount> RarityBox{true, true, true};
    // PFBox(0) Foil, PFBox(1) Non-Foil.
    std::array<bool, PrintFormatCount> PFBox{true, true};
    // LangList: one flag per LanguageDefs row (0 .. LanguageCount - 1).
    std::vector<bool> LangList;

    bool operator==(const FilterDialogState&) const = default;
};

// The language list is in use for decks and inventories only.
inline bool LanguageListEnabled(int16_t target) { return target == FilterDeck || target == FilterInventory; }
// The spell-type list is fixed in trade-list mode.
inline bool SpellTypeListEnabled(int16_t target) { return target != TradeList; }
// How many sort fields the sort list takes: 10 for languages, 17 otherwise.
inline int MaxSortFields(int16_t target) { return target == FilterLanguage ? 10 : 17; }
