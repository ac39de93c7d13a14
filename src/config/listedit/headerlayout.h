// The header-line layout of the header view and of extracted messages as a
// list of item codes (0 a separator line, which may occur any number of
// times; every other code at most once). The list editor works on a copy
// and stores it on OK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/settings.h"

namespace dunrik {

inline constexpr int kMaxHeaderLines = 40;

std::vector<std::uint8_t> layoutentries(const ExtHeaderType& h);
void storelayout(const std::vector<std::uint8_t>& v, ExtHeaderType& h);

// p is the 1-based row; the row after the last entry is the end mark.
// Insert: before row p; false when kMaxHeaderLines entries exist.
bool insertheaderline(std::vector<std::uint8_t>& v, int p, std::uint8_t code);
// Delete row p; false on the end-mark row.
bool delheaderline(std::vector<std::uint8_t>& v, int p);
// Moves row from onto row to; the rows between shift one place towards
// from. A move onto the end-mark row makes the entry the last one.
void moveheaderline(std::vector<std::uint8_t>& v, int from, int to);

// The shown name of an item (its line of text 222 from the first blank on).
std::string headerlinename(std::uint8_t code);
// The named items not yet in the layout, in the order of text 222.
std::vector<std::uint8_t> freeheaderitems(const std::vector<std::uint8_t>& v);

}  // namespace dunrik
