// Code page 437, the character set of the program's screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rescomp {

// The code page 437 byte of a Unicode code point: ASCII as itself, the
// upper half as in the code page, and the screen glyphs of the control
// bytes (such as "↑" for 18h or "§" for 15h) as those bytes. Nothing for a
// character the code page lacks.
std::optional<unsigned char> tocp437(char32_t cp);

// UTF-8 text converted to code page 437; on failure err says why (bad
// UTF-8, or the character the code page lacks) and the result is empty.
std::string tocp437text(std::string_view s, std::string& err);

// The lines of a file, without line ends (LF or CR LF) and without a
// leading byte-order mark; nothing when the file cannot be read.
std::optional<std::vector<std::string>> readlines(const std::string& path);

}  // namespace rescomp
