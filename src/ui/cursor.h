// Cursor shape, the ring of saved cursor positions and window bounds, text
// attributes by role, the protected write, the one-key yes/no question, two
// cell queries, the console text output, and the start of the input unit.
//
// The screen itself (cells, cursor position, current attribute) belongs to
// screenoutput.h; this unit sets and saves its state. Screens never pass
// literal colours: they set normattr and the others from the colour set and
// call normtxt(), hightxt() or invtxt() before writing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dunrik {

// curnorm: normal cursor; curoff: none; cureinf: big (insert mode);
// curnone: none.
enum CurType : std::uint8_t { curnorm = 0, curoff = 1, cureinf = 2, curnone = 3 };

extern CurType lastcur;  // the shape set last (curoff at start)
extern CurType curon;    // the shape simple readers pass to get() (curnorm)

// Attributes (bits 0-3 foreground, 4-6 background, 7 blink).
extern std::uint8_t normattr;  // 7
extern std::uint8_t highattr;  // $0F
extern std::uint8_t invattr;   // $70
extern std::uint8_t lowattr;   // 0
extern std::uint8_t dphback;   // 7: attribute of protected writes (the clock)
extern std::uint8_t lastattr;  // the attribute last set through attrtxt()
extern bool forcecolor;        // attrtxt() changes nothing while set
// A colour screen, a CGA adapter: nothing sets them; modules start from
// their monochrome defaults until the user's colour set is applied.
extern bool color;
extern bool cga;

// The allowed-character sets of the line editor, [1] to [5] ([0] unused).
extern std::array<std::string, 6> chml;

void cursor(CurType t);
// x, y := the cursor's column and row; a and e stay as they are.
void getcur(std::int32_t& a, std::int32_t& e, std::int32_t& x, std::int32_t& y);

// Records the window bounds (state that savecursor/restcursor carry;
// nothing is drawn or clipped).
void window(std::uint8_t l, std::uint8_t o, std::uint8_t r, std::uint8_t u);
void getwindow(std::uint8_t& l, std::uint8_t& o, std::uint8_t& r, std::uint8_t& u);

// The ring of 50 saved cursor positions with their window bounds. A save
// advances the ring (the 51st save without a restore overwrites the
// oldest); a restore switches the cursor off, puts the bounds and position
// of the current entry back and steps back. The shape is not restored.
void savecursor();
void restcursor();

// Unless forcecolor: foreground := attr and $8F, background := (attr and
// $7F) shr 4, lastattr := attr.
void attrtxt(std::uint8_t attr);
void normtxt();
void hightxt();
void invtxt();
void lowtxt();

// Writes s at (x, y) in dphback; the current attribute stays as it was.
void disphard(std::int32_t x, std::int32_t y, std::string_view s);

// The console text output at the cursor, as the run-time's text file
// wrote: text goes to the screen at the cursor (backspace moves the cursor
// left, CR to column 1, LF a row down, BEL is passed over); after
// dosoutput() it goes to standard output instead, recoded for the console.
void textout(std::string_view s);
// From now on textout() writes to standard output (for the command-line
// help, which may be redirected).
void dosoutput();
bool dosoutputactive();

// The yes/no key reader: shows " (J/N) ? " and the default ch at the
// cursor, then reads keys until Enter, Esc, J or N (either case); ch is
// that character (J and N upper case, and then also written at the cursor).
void jnread(char& ch);
// ch := def, then jnread; Enter and Esc give def.
void jn(char& ch, char def);
// ch := def, then jnread; Enter gives def; Esc gives Esc and brk true.
void jnesc(char& ch, char def, bool& brk);

// The character shown in cell (x, y).
char copychr(std::int32_t x, std::int32_t y);
// Offset of cell (x, y) in a text page of screenwidth columns.
std::uint16_t memadr(std::int32_t x, std::int32_t y);

// Start of the input unit (cursor ring, attributes, the key loop's hooks,
// countdowns and clock, window bounds over the whole screen); also its
// reset for tests. The exit puts the cursor shape curon back.
void initinoutunit();
void exitinoutunit();

}  // namespace dunrik
