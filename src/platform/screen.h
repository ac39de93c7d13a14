// The screen page in place of the text-mode video memory: a page of cells
// (a code-page-437 character byte and an attribute byte each), stored row
// after row, with the hardware cursor's position and shape. Everything the
// user interface draws goes into this page; a back end shows it. The
// terminal back end (terminal.h) draws it through ncursesw, the headless
// one (screen_headless.h) keeps it for tests; until one is installed the
// headless back end of this unit serves.
//
// The page is global, as video memory was: one page for the whole run,
// resized by syssetscreensize(). Coordinates are 1-based (column 1..
// pagecols(), row 1..pagelines()); cells outside the page are never
// written. Pointers into the page live until the next resize.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace dunrik {

// One cell. The character is a byte of code page 437; when the console
// charset changes, only this type and the back ends' glyph lookup change.
struct ScreenCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;  // bits 0-3 foreground, 4-6 background, 7 blink or bright background
  bool operator==(const ScreenCell&) const = default;
};

enum class CursorShape : std::uint8_t { hidden, underline, block };

// What shows the page and supplies the keyboard's bytes.
class ScreenBackend {
 public:
  ScreenBackend() = default;
  ScreenBackend(const ScreenBackend&) = delete;
  ScreenBackend& operator=(const ScreenBackend&) = delete;
  // One that ends while installed puts the built-in back end back.
  virtual ~ScreenBackend();
  // Columns and lines of the display (the terminal's window).
  virtual void displaysize(int& cols, int& lines) = 0;
  // Shows the page: the cells that differ from what is shown, the cursor.
  virtual void present() = 0;
  // The next byte typed, waiting at most timeout_ms milliseconds (0: only
  // one already waiting; negative: until one comes); -1 when none came.
  virtual int readinput(int timeout_ms) = 0;
};

// --- the page ----------------------------------------------------------------

int pagecols();
int pagelines();
// The cells, pagecols() × pagelines(), row after row.
ScreenCell* pagecells();
// The cell at (x, y), or a blank in attribute 0 outside the page.
ScreenCell pagecell(int x, int y);
// Stores the bytes of s in consecutive cells from (x, y) on with one
// attribute; a string that passes the right edge goes on in column 1 of
// the next row. Cells before the page's start or after its end are left out.
void putcells(int x, int y, const char* s, std::size_t n, std::uint8_t attr);
// Stores n cells (character and attribute each) from (x, y) on, likewise.
void putcellrun(int x, int y, const ScreenCell* cells, std::size_t n);

// The hardware cursor (1-based; may lie outside the page, then it is not shown).
void setcursorpos(int x, int y);
int cursorx();
int cursory();
void setcursorshape(CursorShape shape);
CursorShape cursorshape();

// Attribute bit 7: false (at start) blinking, true bright background.
bool backintensity();

// Hands the page to the back end. The key reading flushes before it waits.
void screenflush();

// Called with the display's new size after the terminal window changed
// size (the page keeps its size; the back end shows what fits).
extern std::function<void(int cols, int lines)> screenresizehook;

// The back end in use; nullptr puts the built-in headless one back. The
// caller keeps ownership of what it installs.
void setscreenbackend(ScreenBackend* backend);
ScreenBackend& screenbackend();

// Installs a back end for its own lifetime and then puts back the one in
// use before. Declare it after the back end it installs, so that it ends
// first; installers nest like scopes. A back end that ends while an
// installer would put it back is replaced there by the built-in one.
class ScreenBackendScope {
 public:
  explicit ScreenBackendScope(ScreenBackend& backend);
  ~ScreenBackendScope();
  ScreenBackendScope(const ScreenBackendScope&) = delete;
  ScreenBackendScope& operator=(const ScreenBackendScope&) = delete;

 private:
  friend class ScreenBackend;
  ScreenBackend* previous_;
  ScreenBackendScope* outer_;
};

// The page as text: one line per row, each cell's glyph as UTF-8, trailing
// blanks kept. And as attributes: per row pagecols() pairs of hex digits.
std::string pagetext(int row);
std::string pageattrs(int row);
std::string pagedump();  // every row's text, each ended by "\n"

// Tests: an 80 × 25 page of blanks in attribute 7, cursor (1, 1) as an
// underline, blinking attributes, no resize hook, the headless back end.
void resetscreenpage();

// --- the text mode (as the video BIOS offered it) ------------------------------

std::int32_t sysgetscreenlines();
std::int32_t sysgetscreencols();
// The largest page the display can show: its own size, but never less
// than 80 × 25.
void sysgetmaxscreensize(std::int32_t& lines, std::int32_t& cols);
// Makes the page lines × cols when that is at least 80 × 25 and the
// display can show it (sysgetmaxscreensize); otherwise the page becomes
// 80 × 25. Either way the
// page is cleared to blanks in attribute 7, as a mode switch clears it.
void syssetscreensize(std::int32_t lines, std::int32_t cols);
// Attribute bit 7 selects a bright background instead of blinking.
void syssetbackintensity();
// The code page of the cells (the console's code page): 437.
int sysconsolecodepage();

}  // namespace dunrik
