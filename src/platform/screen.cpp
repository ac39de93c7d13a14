/*
 * Keeps one global page of character cells and passes it to whichever back end is in force.
 * Drawing calls change only the page and its cursor; nothing reaches a display until screenflush()
 * asks the back end to present it. The back end is a plain pointer, where null selects a built-in
 * headless one, and scope objects form a linked list so that nested installations can be undone.
 * Resizing asks the back end for its display size first, then clears the page.
 */
#include "platform/screen.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/screen_glyphs.h"
#include "platform/screen_headless.h"

namespace dunrik {

std::function<void(int cols, int lines)> screenresizehook;

namespace {

struct Page {
  int cols = 80;
  int lines = 25;
  std::vector<ScreenCell> cells = std::vector<ScreenCell>(80 * 25);
  int curx = 1;
  int cury = 1;
  CursorShape shape = CursorShape::underline;
  bool bright = false;
};

Page page;

HeadlessScreen& builtinbackend()
{
  // Constructed on the first call, so a back end is available however early one is asked for.
  static HeadlessScreen headless;
  return headless;
}

ScreenBackend* backend = nullptr;

// Cursor position, shape and the bright flag survive a resize, so the cursor may end up outside a
// smaller page.
void resizepage(int cols, int lines)
{
  page.cols = cols;
  page.lines = lines;
  page.cells.assign(static_cast<std::size_t>(cols) * lines, ScreenCell{});
}

// Offset of (x, y) from the page's start; may lie outside the page.
long long offset(int x, int y)
{
  // An x beyond the right edge runs on into the next row: with 80 columns, (81, 1) and (1, 2) both
  // give 80.
  return (static_cast<long long>(y) - 1) * page.cols + (static_cast<long long>(x) - 1);
}

}  // namespace

int pagecols() { return page.cols; }
int pagelines() { return page.lines; }
ScreenCell* pagecells() { return page.cells.data(); }

ScreenCell pagecell(int x, int y)
{
  // Both coordinates are checked because the offset alone would accept x = 81 and return a cell of
  // the next row.
  if (x < 1 || x > page.cols || y < 1 || y > page.lines) return ScreenCell{' ', 0};
  return page.cells[offset(x, y)];
}

void putcells(int x, int y, const char* s, std::size_t n, std::uint8_t attr)
{
  long long pos = offset(x, y);
  const long long size = static_cast<long long>(page.cells.size());
  std::size_t i = 0;
  // Skips the bytes that fall before the page: from (-2, 1) pos is -3, so s[3] lands in the first
  // cell.
  if (pos < 0) {
    if (static_cast<unsigned long long>(-pos) >= n) return;
    i = static_cast<std::size_t>(-pos);
    pos = 0;
  }
  if (pos >= size) return;
  ScreenCell* cell = page.cells.data() + pos;
  const std::size_t end = std::min(n, i + static_cast<std::size_t>(size - pos));
  for (; i < end; ++i, ++cell) *cell = ScreenCell{static_cast<std::uint8_t>(s[i]), attr};
}

void putcellrun(int x, int y, const ScreenCell* cells, std::size_t n)
{
  long long pos = offset(x, y);
  const long long size = static_cast<long long>(page.cells.size());
  for (std::size_t i = 0; i < n; ++i, ++pos)
    if (pos >= 0 && pos < size) page.cells[pos] = cells[i];
}

void setcursorpos(int x, int y)
{
  page.curx = x;
  page.cury = y;
}
int cursorx() { return page.curx; }
int cursory() { return page.cury; }
void setcursorshape(CursorShape shape) { page.shape = shape; }
CursorShape cursorshape() { return page.shape; }
bool backintensity() { return page.bright; }

void screenflush() { screenbackend().present(); }

void setscreenbackend(ScreenBackend* b) { backend = b; }

ScreenBackend& screenbackend() { return backend ? *backend : builtinbackend(); }

namespace {
// The installers in force, innermost first (linked through outer_).
ScreenBackendScope* innermost = nullptr;
}  // namespace

// Clears the pointer in force and each scope's saved one, so no later restore brings back a
// destroyed back end.
ScreenBackend::~ScreenBackend()
{
  if (backend == this) backend = nullptr;
  for (ScreenBackendScope* s = innermost; s; s = s->outer_)
    if (s->previous_ == this) s->previous_ = nullptr;
}

// The initializers save the old back end and list head before the body overwrites them.
ScreenBackendScope::ScreenBackendScope(ScreenBackend& b) : previous_(backend), outer_(innermost)
{
  backend = &b;
  innermost = this;
}

ScreenBackendScope::~ScreenBackendScope()
{
  backend = previous_;
  for (ScreenBackendScope** s = &innermost; *s; s = &(*s)->outer_)
    if (*s == this) {
      *s = outer_;
      break;
    }
}

std::string pagetext(int row)
{
  std::string out;
  if (row < 1 || row > page.lines) return out;
  for (int x = 1; x <= page.cols; ++x) out += glyphutf8(cp437glyph(page.cells[offset(x, row)].ch));
  return out;
}

std::string pageattrs(int row)
{
  std::string out;
  if (row < 1 || row > page.lines) return out;
  // Two digits and the terminating NUL.
  char hex[3];
  for (int x = 1; x <= page.cols; ++x) {
    std::snprintf(hex, sizeof hex, "%02X", page.cells[offset(x, row)].attr);
    out += hex;
  }
  return out;
}

std::string pagedump()
{
  std::string out;
  for (int y = 1; y <= page.lines; ++y) out += pagetext(y) + "\n";
  return out;
}

void resetscreenpage()
{
  page = Page{};
  screenresizehook = nullptr;
  backend = nullptr;
  builtinbackend().reset();
}

std::int32_t sysgetscreenlines() { return page.lines; }
std::int32_t sysgetscreencols() { return page.cols; }

void sysgetmaxscreensize(std::int32_t& lines, std::int32_t& cols)
{
  int c = 0, l = 0;
  screenbackend().displaysize(c, l);
  lines = std::max(l, 25);
  cols = std::max(c, 80);
}

void syssetscreensize(std::int32_t lines, std::int32_t cols)
{
  std::int32_t maxlines = 0, maxcols = 0;
  sysgetmaxscreensize(maxlines, maxcols);
  // One dimension out of range rejects both: on a 120 × 40 display, 50 lines by 100 columns gives
  // 80 × 25.
  if (lines >= 25 && lines <= maxlines && cols >= 80 && cols <= maxcols)
    resizepage(cols, lines);
  else
    resizepage(80, 25);
}

void syssetbackintensity() { page.bright = true; }

int sysconsolecodepage() { return 437; }

}  // namespace dunrik
