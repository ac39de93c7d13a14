/*
 * Stands in for a terminal. present() copies the current page, cursor and size into this object,
 * and the shown queries read that copy, so later drawing stays unseen until the next present().
 * Keys run through a byte queue that pushinput() fills and readinput() drains in order.
 */
#include "platform/screen_headless.h"

#include <stdexcept>

#include "platform/screen_glyphs.h"

namespace dunrik {

void HeadlessScreen::displaysize(int& cols, int& lines)
{
  cols = cols_;
  lines = lines_;
}

void HeadlessScreen::present()
{
  ++presents_;
  showncols_ = pagecols();
  shownlines_ = pagelines();
  shown_.assign(pagecells(), pagecells() + static_cast<std::size_t>(showncols_) * shownlines_);
  shownx_ = cursorx();
  showny_ = cursory();
  shownshape_ = cursorshape();
}

int HeadlessScreen::readinput(int timeout_ms)
{
  if (input_.empty()) {
    if (timeout_ms < 0) throw std::logic_error("headless screen: a key was read, but none is queued");
    return -1;
  }
  // The queue holds unsigned char, so byte 0xFF comes out as 255 and stays apart from the
  // time-out's -1.
  int b = input_.front();
  input_.pop_front();
  return b;
}

void HeadlessScreen::setdisplaysize(int cols, int lines)
{
  cols_ = cols;
  lines_ = lines;
  if (screenresizehook) screenresizehook(cols, lines);
}

void HeadlessScreen::pushinput(std::string_view bytes)
{
  for (unsigned char b : bytes) input_.push_back(b);
}

ScreenCell HeadlessScreen::showncell(int x, int y) const
{
  if (x < 1 || x > showncols_ || y < 1 || y > shownlines_) return ScreenCell{' ', 0};
  // Rows lie end to end and coordinates start at 1: with 80 columns, x 3, y 2 is index 80 + 2 =
  // 82.
  return shown_[static_cast<std::size_t>(y - 1) * showncols_ + (x - 1)];
}

std::string HeadlessScreen::showntext(int row) const
{
  std::string out;
  for (int x = 1; x <= showncols_; ++x) out += glyphutf8(cp437glyph(showncell(x, row).ch));
  return out;
}

// Sets the size directly, so screenresizehook is not called.
void HeadlessScreen::reset()
{
  cols_ = 80;
  lines_ = 25;
  input_.clear();
  presents_ = 0;
  shownx_ = showny_ = 1;
  shownshape_ = CursorShape::underline;
  showncols_ = shownlines_ = 0;
  shown_.clear();
}

}  // namespace dunrik
