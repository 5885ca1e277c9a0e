#pragma once

#include <cstddef>

// An int index (a database kind, a column) as the index of the
// state's arrays.
constexpr std::size_t at(int i) { return static_cast<std::size_t>(i); }
