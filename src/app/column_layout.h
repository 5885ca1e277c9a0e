#pragma once

#include "app/database_kinds.h"
#include <QString>
#include <array>
#include <cstdint>

// The grid layout of one database kind: per display position the Cards field
// shown, its width in twips (-1 keeps the grid's own) and visibility (not 0 shown).
struct ColumnLayout {
    static constexpr int Size = 18;
    std::array<QString, Size> Name;
    std::array<int16_t, Size> Width{};
    std::array<int16_t, Size> Visible{};
};

// One layout per kind 1..4 (index 0 unused).
using ColumnSettingsType = std::array<ColumnLayout, 5>;

// Entries in use per kind: Deck 18, Inventory 17, Master 17, Language 10; 0 for other kinds.
int ColumnEntryCount(DatabaseKind kind);

// The kind's built-in layout (an empty layout for a kind outside 1..4).
ColumnLayout BuiltInColumnLayout(DatabaseKind kind);

// The kind's built-in sort order (""), for kinds 1..4.
QString BuiltInSortOrder(DatabaseKind kind);

// The trade list's sort orders: the current built-in one and the one that
// replaces it for settings files of an older format.
QString TradeListSortOrder();
QString OldTradeListSortOrder();

// A column entry as stored: "Name,Width,Visible".
QString ColumnEntryText(const ColumnLayout& layout, int entry);

// Reads a stored column entry into `layout` at `entry`: the name before the
// first comma (as it stands), the width between the first and the second
// comma, the absolute visibility after the last comma. Parts that need a
// missing comma are left as they were. False when the width cannot be held
// in 16 bits (nothing is then changed).
bool ReadColumnEntry(const QString& text, ColumnLayout& layout, int entry);
