// Cutting UTF-8 text by characters and by display columns, for views that
// show UTF-8 text in fixed-width screen columns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dunrik {

// s from its n-th character (1-based) to the end; n <= 1 gives s.
std::string utf8mid(std::string_view s, std::int32_t n);

// The display columns startcolumn .. startcolumn + columns - 1 of s,
// exactly columns cells wide: a double-width character cut by the left
// edge shows as "<", one cut by the right edge as ">", and blanks fill
// what the text leaves. A control character counts one column.
std::string utf8forms(std::string_view s, std::int32_t startcolumn,
                      std::int32_t columns);
std::string utf8forms(std::string_view s, std::int32_t columns);

}  // namespace dunrik
