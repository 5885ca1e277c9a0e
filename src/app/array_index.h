#pragma once

#include <cstddef>

// An int index (a grid, a database kind, a column) as the index of the
// state's arrays.
constexpr std::size_t at(int i) { return static_cast<std::size_t>(i); }

// A grid number that names one of the two grids (1 top, 2 bottom).
constexpr bool IsGrid(int i) { return i == 1 || i == 2; }
