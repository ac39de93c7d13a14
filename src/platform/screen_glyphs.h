// The glyphs of the screen's cells: every code-page-437 byte, the control
// range included, as the Unicode character a terminal shows for it. Every
// glyph is printable (none lies in C0, C1 or DEL), so no cell byte can act
// on the terminal, whatever a message put into it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dunrik {

// The Unicode character shown for the cell byte b (0x00 shows as a blank).
char32_t cp437glyph(std::uint8_t b);

// The byte whose glyph is c, for characters typed on the keyboard: ASCII
// stands for itself, the upper half of code page 437 is found through its
// glyphs; -1 when code page 437 has no such character. The control-range
// glyphs are not mapped back, so typing a smiley never yields Ctrl-A.
int cp437fromglyph(char32_t c);

// The text in code page 437 nearest to a character it lacks: the letter
// without its accent, "-" for a dash, "EUR" for the euro sign. Empty when
// there is none (and for a character code page 437 has).
std::string cp437nearest(char32_t c);

// UTF-8 form of a character (up to U+10FFFF).
std::string glyphutf8(char32_t c);

// The glyphs of the bytes of s, as UTF-8 (for dumps of the screen).
std::string cp437glyphsutf8(std::string_view s);

}  // namespace dunrik
