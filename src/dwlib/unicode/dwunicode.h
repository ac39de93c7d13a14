// Display widths of code points and UTF-8 text, and the UTF-8 iteration
// primitives used by the width functions, the list viewer and the string
// formatting routines.
//
// Positions are 1-based byte positions into the string, as the callers
// count them. Nothing here allocates or keeps references.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dunrik {

// A code point, 0 to U+10FFFF.
using TUnicodeChar = std::uint32_t;
// The code point of each byte of an 8-bit code page (0 = unassigned).
using T8BitTable = std::array<TUnicodeChar, 256>;
using P8BitTable = const T8BitTable*;

inline constexpr TUnicodeChar unicode_replacement_char = 0xFFFD;

// Display width of c: 0 (NUL, combining and zero-width characters),
// -1 (C0 and C1 controls), 2 (East Asian wide), otherwise 1.
std::int32_t unicodecharacterwidth(TUnicodeChar c);

// Sum of the widths of the code points of s (a control counts -1).
std::int32_t utf8stringwidth(std::string_view s);

// Decodes the character at position and moves position past it. A broken
// sequence gives U+FFFD: cut off by the end of s, position is one past the
// end; interrupted by a byte that is no continuation byte, position stays
// on that byte. A position outside s gives U+FFFD and one past the end.
TUnicodeChar utf8getcharnext(std::string_view s, std::ptrdiff_t& position);

// The same without moving position.
TUnicodeChar utf8getchar(std::string_view s, std::ptrdiff_t position);

// Moves position to the start of the next character (over continuation
// bytes); an empty s or a position below 1 gives 1. Returns whether
// position is within s.
bool utf8nextchar(std::string_view s, std::ptrdiff_t& position);

// Moves position back to the start of the previous character when it is
// above 0. Returns whether it is still above 0.
bool utf8prevchar(std::string_view s, std::ptrdiff_t& position);

}  // namespace dunrik
