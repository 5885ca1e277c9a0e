#pragma once

#include <cstddef>
#include <cstdint>

// The kind of a card file, told by the first two field names of its Cards
// table. The numbers are stored (settings keys per kind, saved filters), so
// they never change.
enum class DatabaseKind : int16_t {
    None = 0,
    Deck = 1,
    Inventory = 2,
    Master = 3,
    Language = 4,
};

// The number a kind is stored and indexed by (1 to 4; 0 for none).
constexpr int KindNumber(DatabaseKind kind) { return static_cast<int>(kind); }
constexpr std::size_t KindIndex(DatabaseKind kind) { return static_cast<std::size_t>(kind); }

// The kind a stored number names; None for any number that names no kind.
constexpr DatabaseKind KindFromNumber(int number)
{
    return number >= 1 && number <= 4 ? static_cast<DatabaseKind>(number) : DatabaseKind::None;
}

// A deck or an inventory: the kinds a user keeps cards in.
constexpr bool IsCardCollection(DatabaseKind kind) { return kind == DatabaseKind::Deck || kind == DatabaseKind::Inventory; }
