// Code page 437, the character set of the program's screen.
#pragma once

#include <optional>

namespace rescomp {

// The code page 437 byte of a Unicode code point: ASCII as itself, the
// upper half as in the code page, and the screen glyphs of the control
// bytes (such as "↑" for 18h or "§" for 15h) as those bytes. Nothing for a
// character the code page lacks.
std::optional<unsigned char> tocp437(char32_t cp);

}  // namespace rescomp
