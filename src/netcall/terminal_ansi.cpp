/*
 * Turns bytes from the line into changes of cells in an area of the screen page. While ansichar_
 * is set, testbyte hands each byte to addansi; otherwise it draws through show and put and
 * collects the byte for the capture log. addansi stores a sequence in ansiseq_ until a letter
 * starts execute, which moves, erases, replies or passes colours to rendition. makeattr then folds
 * the colour state into attr_, which later drawing and blanking use. The screen's own cursor stays
 * where it is until synccursor is called.
 */
#include "netcall/terminal_ansi.h"

#include <algorithm>
#include <cstring>

#include "base/settings.h"
#include "platform/screen.h"

namespace dunrik {

namespace {

// ANSI colours 0..7 (black, red, green, yellow, blue, magenta, cyan, white)
// as PC text colours.
constexpr int coltab[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::size_t maxseq = 40;
constexpr int maxparams = 20;
// A capture line longer than this is written out in parts (nothing lost,
// memory bounded).
constexpr std::size_t maxrecs = 65535;

}  // namespace

TAnsiTerminal::TAnsiTerminal() { setarea(1, screenlines); }

// Never below 1, because std::clamp and the column arithmetic need a range that is not empty. It
// is worked out anew at each call.
int TAnsiTerminal::width() const { return std::max(1, std::min(screenwidth, pagecols())); }

void TAnsiTerminal::setarea(int top, int lines)
{
  // top_ is clipped first, since the room for lines_ depends on it: on a 25-row page, top 20 with
  // 25 lines leaves 6. The cursor is then pulled back into the smaller area.
  top_ = std::clamp(top, 1, std::max(1, pagelines()));
  lines_ = std::clamp(lines, 1, std::max(1, pagelines() - top_ + 1));
  y_ = std::min(y_, lines_);
  x_ = std::min(x_, width());
}

void TAnsiTerminal::reset()
{
  ansichar_ = false;
  ansiseq_.clear();
  ansifg_ = 7;
  ansibg_ = 0;
  ansihigh_ = 0;
  ansirev_ = false;
  makeattr();
}

void TAnsiTerminal::setcursor(int x, int y)
{
  x_ = std::clamp(x, 1, width());
  y_ = std::clamp(y, 1, lines_);
}

void TAnsiTerminal::synccursor() const { setcursorpos(x_, top_ + y_ - 1); }

void TAnsiTerminal::blank(int row, int from, int to)
{
  from = std::max(from, 1);
  to = std::min(to, width());
  if (row < 1 || row > lines_ || from > to) return;
  // top_ and row both count from 1, hence the 2: top 3, row 1 gives page row index 2.
  ScreenCell* cells = pagecells() + static_cast<std::size_t>(top_ + row - 2) * pagecols();
  for (int c = from; c <= to; ++c) cells[c - 1] = ScreenCell{' ', attr_};
}

void TAnsiTerminal::clearscreen()
{
  for (int r = 1; r <= lines_; ++r) blank(r, 1, width());
  x_ = y_ = 1;
}

void TAnsiTerminal::scrollup()
{
  // Rows are copied from the top down, so each source row is read before it is overwritten. The
  // freed bottom row takes the current attribute, so a coloured background scrolls in with it.
  const std::size_t cols = static_cast<std::size_t>(pagecols());
  const std::size_t w = static_cast<std::size_t>(width());
  ScreenCell* first = pagecells() + static_cast<std::size_t>(top_ - 1) * cols;
  for (int r = 0; r + 1 < lines_; ++r)
    std::copy_n(first + (r + 1) * cols, w, first + r * cols);
  blank(lines_, 1, width());
}

void TAnsiTerminal::linefeed()
{
  if (y_ < lines_) {
    ++y_;
  } else {
    scrollup();
  }
}

void TAnsiTerminal::newline()
{
  x_ = 1;
  linefeed();
}

void TAnsiTerminal::put(std::uint8_t c)
{
  // The wrap below already keeps x_ in range after each character; this one catches a width that
  // has shrunk since.
  if (x_ > width()) {
    x_ = 1;
    linefeed();
  }
  pagecells()[static_cast<std::size_t>(top_ + y_ - 2) * pagecols() + (x_ - 1)] =
      ScreenCell{c, attr_};
  // The wrap comes with the last column, not with the next character: 80 characters on an
  // 80-column row followed by CR LF leave an empty row.
  if (++x_ > width()) {
    x_ = 1;
    linefeed();
  }
}

void TAnsiTerminal::show(std::uint8_t c)
{
  switch (c) {
    case '\r':
      x_ = 1;
      break;
    case '\n':
      linefeed();
      break;
    case '\b':
      if (x_ > 1) --x_;
      break;
    case '\a':
      if (bell) bell();
      break;
    default:
      put(c);
  }
}

void TAnsiTerminal::print(std::string_view text, std::uint8_t attr)
{
  std::uint8_t keep = attr_;
  attr_ = attr;
  for (char c : text) put(static_cast<std::uint8_t>(c));
  attr_ = keep;
}

void TAnsiTerminal::write(std::string_view bytes)
{
  for (char c : bytes) testbyte(static_cast<std::uint8_t>(c));
}

void TAnsiTerminal::testbyte(std::uint8_t c)
{
  // Tested first, so the bytes of a sequence are neither drawn nor captured.
  if (ansichar_) {
    addansi(c);
    return;
  }
  if (c == 0x1b) {
    ansichar_ = true;
    ansiseq_.clear();
    return;
  }
  switch (c) {
    case '\t': {
      // Column 1 and column 8 both lead to 9, by 8 blanks and by 1. The count is fixed before the
      // loop because put moves x_.
      int next = ((x_ - 1) / 8 + 1) * 8 + 1;
      for (int n = next - x_; n > 0; --n) put(' ');
      break;
    }
    case 0x0c:
      clearscreen();
      break;
    case 0:
      break;
    default:
      show(c);
  }
  // Only CR hands a line over; LF just clears, so CR LF yields one line. Other bytes are kept raw:
  // a TAB is captured as one byte, not as the blanks drawn.
  if (c == '\r' || c == '\n') {
    if (c == '\r' && captureline) captureline(recs_);
    recs_.clear();
  } else {
    if (recs_.size() >= maxrecs) {
      if (captureline) captureline(recs_);
      recs_.clear();
    }
    recs_ += static_cast<char>(c);
  }
}

void TAnsiTerminal::addansi(std::uint8_t c)
{
  if (c < 0x20 || ansiseq_.size() >= maxseq) {
    ansichar_ = false;  // ends without effect; the byte is dropped
    return;
  }
  if (c == ' ') return;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
    ansichar_ = false;
    execute(static_cast<char>(c));
    return;
  }
  ansiseq_ += static_cast<char>(c);
  if (ansiseq_[0] != '[') ansichar_ = false;
}

void TAnsiTerminal::execute(char final)
{
  std::string_view s = ansiseq_;
  // The introducer and a '?' are skipped, so both forms are read by the same cases below.
  if (!s.empty() && s[0] == '[') s.remove_prefix(1);
  if (!s.empty() && s[0] == '?') s.remove_prefix(1);
  int p[maxparams] = {};
  int count = 0;
  // Empty or non-numeric parameters become 0 and large ones 255: "5;;300" gives 5, 0, 255. The cap
  // on v keeps a long run of digits from overflowing int.
  for (;;) {
    std::size_t semi = s.find(';');
    std::string_view t = s.substr(0, semi);
    int v = 0;
    bool number = !t.empty();
    for (char ch : t) {
      if (ch < '0' || ch > '9') {
        number = false;
        break;
      }
      v = std::min(v * 10 + (ch - '0'), 100000);
    }
    if (count < maxparams) p[count++] = number ? std::min(v, 255) : 0;
    if (semi == std::string_view::npos) break;
    s.remove_prefix(semi + 1);
  }
  const int n = p[0] == 0 ? 1 : p[0];
  const int w = width();
  switch (final) {
    case 'A':
      y_ = std::max(1, y_ - n);
      break;
    case 'B':
      y_ = std::min(lines_, y_ + n);
      break;
    case 'C':
      x_ = std::min(w, x_ + n);
      break;
    case 'D':
      x_ = std::max(1, x_ - n);
      break;
    case 'H':
    case 'f':
      y_ = std::clamp(p[0] == 0 ? 1 : p[0], 1, lines_);
      x_ = std::clamp(p[1] == 0 ? 1 : p[1], 1, w);
      break;
    case 'J':
      if (p[0] == 0) {
        blank(y_, x_, w - 1);
        for (int r = y_ + 1; r <= lines_; ++r) blank(r, 1, w);
      } else if (p[0] == 1) {
        blank(y_, 1, x_);
        for (int r = 1; r < y_; ++r) blank(r, 1, w);
      } else if (p[0] == 2) {
        clearscreen();
      }
      break;
    case 'K':
      if (p[0] == 0) blank(y_, x_, w - 1);
      else if (p[0] == 1) blank(y_, 1, x_);
      else if (p[0] == 2) blank(y_, 1, w);
      break;
    case 'm':
      // count is at least 1, so a sequence without parameters runs rendition(0) and resets the
      // colours.
      for (int i = 0; i < count; ++i) rendition(p[i]);
      makeattr();
      break;
    case 'n':
      if (p[0] == 6 && reply)
        reply("\x1b[" + std::to_string(y_) + ";" + std::to_string(x_) + "R");
      break;
    case 's':
      amx_ = x_;
      amy_ = y_;
      break;
    case 'u':
      // Goes through setcursor because the area may have shrunk since the position was saved.
      setcursor(amx_, amy_);
      break;
    default:
      break;
  }
}

void TAnsiTerminal::rendition(int p)
{
  switch (p) {
    case 0:
      ansifg_ = 7;
      ansibg_ = 0;
      ansihigh_ = 0;
      ansirev_ = false;
      break;
    case 1: ansihigh_ |= 0x08; break;
    case 2: ansihigh_ = 0; break;
    case 5: ansihigh_ |= 0x80; break;
    case 7: ansirev_ = true; break;
    case 8:
      ansifg_ = ansibg_;
      ansihigh_ = 0;
      break;
    case 25: ansihigh_ &= 0x08; break;
    case 27: ansirev_ = false; break;
    default:
      if (p >= 30 && p <= 37) ansifg_ = coltab[p - 30];
      if (p >= 40 && p <= 47) ansibg_ = coltab[p - 40];
  }
}

void TAnsiTerminal::makeattr()
{
  // Bright red on blue is 1 * 16 + 4 + 8 = 28. Reverse swaps the two colours and leaves ansihigh_
  // out: 7 on 0 becomes 112.
  attr_ = ansirev_ ? static_cast<std::uint8_t>(ansifg_ * 16 + ansibg_)
                   : static_cast<std::uint8_t>(ansibg_ * 16 + ansifg_ + ansihigh_);
}

}  // namespace dunrik
