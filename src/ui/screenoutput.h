// Screen output and the output charset. Every character the program shows
// goes through fwrt(): it puts a string into consecutive cells of the
// screen page (platform/screen.h) with the current attribute `textattr`;
// positioned writes, fills and clearing build on it, and rectangles of
// cells can be read and written back. Coordinates are 1-based; a string
// that passes the right edge goes on in column 1 of the next row; nothing
// is clipped to the window, but no cell outside the page is ever written.
//
// The output charset: text is handed over in a logical charset (code page
// 437 unless a viewer switches it, say to UTF-8) and converted to the
// console's charset, which is fixed at start (the cells hold code page 437).
// The converters are built on the first write after a change and kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dwlib/charsets/charset.h"

namespace dunrik {

// The current text attribute: bits 0-3 foreground, 4-6 background, 7 blink
// or bright background. Every write uses it for every cell it writes.
extern std::uint8_t textattr;
// The logical cursor that the writes move; gotoxy() keeps the hardware
// cursor with it.
extern std::int32_t wherex;
extern std::int32_t wherey;

// Writes s (after wrt_convert) from (x, y) on; the cursor stays.
void fwrt(std::int32_t x, std::int32_t y, std::string_view s);
// fwrt, then the cursor behind the text (by the length of s as given).
void wrt(std::int32_t x, std::int32_t y, std::string_view s);
// wrt at the cursor.
void wrt2(std::string_view s);
void sdisp(std::uint16_t x, std::uint16_t y, std::string_view s);
// count copies of c from (x, y) on; nothing when count <= 0.
void fillscreenline(std::int32_t x, std::int32_t y, char c, std::int32_t count);
// Columns l..r of rows o..u become blanks in textattr.
void clwin(std::uint16_t l, std::uint16_t r, std::uint16_t o, std::uint16_t u);
// The whole screen (screenwidth × screenlines) becomes blanks; cursor to 1, 1.
void clrscr();
// Blanks from the cursor to the last column but one; the last column of the
// row keeps its content.
void clreol();

// textattr := (color and $8F) or (textattr and $70).
void textcolor(std::uint8_t color);
// textattr := ((color and 7) shl 4) or (textattr and $8F).
void textbackground(std::uint8_t color);
void gotoxy(std::int32_t x, std::int32_t y);
// Every write, read and cursor position above lands dx columns right and dy
// rows down of the coordinates given (0, 0 at start): a window that moved
// when the screen changed size keeps the coordinates it was drawn with.
void setdrawshift(std::int32_t dx, std::int32_t dy);
std::int32_t drawshiftx();
std::int32_t drawshifty();

// The character and attribute of a cell (a blank in attribute 0 outside).
void getscreenchar(std::int32_t x, std::int32_t y, char& c, std::uint16_t& attr);
// Copies columns l..r of rows o..u into buffer, row by row, two bytes per
// cell (character as the screen holds it, attribute); the buffer is sized
// to (r - l + 1) × (u - o + 1) × 2 bytes (empty for an empty rectangle).
void readscreenrect(std::int32_t l, std::int32_t r, std::int32_t o, std::int32_t u,
                    std::vector<std::uint8_t>& buffer);
// Writes such a buffer back to the rectangle unconverted, run by run of
// equal attributes; textattr is left at the attribute of the last run. A
// buffer shorter than the rectangle fills only the cells it holds.
void writescreenrect(std::int32_t l, std::int32_t r, std::int32_t o, std::int32_t u,
                     const std::vector<std::uint8_t>& buffer);

// s converted from the logical to the console's charset (unchanged when
// the two are equal). The result may be longer or shorter than s.
std::string wrt_convert(std::string_view s);
// Builds the converters for the current pair of charsets (once per change).
void makeconverters();
TMIMECharsets getlogicaloutputcharset();
void setlogicaloutputcharset(TMIMECharsets cs);
TMIMECharsets getconsoleoutputcharset();
// Accepted and ignored: the console's charset is fixed for the run.
void setconsoleoutputcharset(TMIMECharsets cs);
// The charset of a code page number; csUnknown for those not listed.
TMIMECharsets getcharsetfromcp(std::int32_t cp);
// The console's charset, from the platform's console code page.
TMIMECharsets sysgetconsolecodepage();

// Start of the charset system: logical charset code page 437, the
// console's charset from its code page (the platform's, or the one given),
// no converters yet. Stop: frees the converters.
void initcharsetsystem();
void initcharsetsystem(std::int32_t codepage);
void exitcharsetsystem();
// Whether converters exist (they do only while the two charsets differ).
bool outputconverting();

// Tests: attribute 7, the cursor at (1, 1), the charsets at their start.
void resetscreenoutput();

}  // namespace dunrik
