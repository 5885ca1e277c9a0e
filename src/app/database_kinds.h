#pragma once

#include <cstdint>

// The kind of a card file, told by the first two field names of its Cards table.
enum DatabaseKind : int16_t {
    NoKind = 0,
    Deck = 1,
    Inventory = 2,
    Master = 3,
    Language = 4,
};
