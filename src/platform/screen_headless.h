// The headless back end: shows the page to nobody, for tests. It keeps a
// copy of the page as of the last flush (what a terminal would show), the
// cursor as shown, a display size a test chooses, and a queue of keyboard
// bytes a test pushes (terminal sequences, decoded as a terminal's are).
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace dunrik {

class HeadlessScreen : public ScreenBackend {
 public:
  HeadlessScreen() = default;

  void displaysize(int& cols, int& lines) override;
  void present() override;
  // Serves the pushed bytes; never waits (an empty queue is a time-out).
  // A read without time limit on an empty queue is a test that ran out of
  // keys: it throws std::logic_error rather than hang.
  int readinput(int timeout_ms) override;

  // The display's size (80 × 25 at start); a change calls screenresizehook
  // as a terminal's resize would.
  void setdisplaysize(int cols, int lines);
  void pushinput(std::string_view bytes);
  bool inputempty() const { return input_.empty(); }

  // What the last flush showed.
  int presents() const { return presents_; }
  int shownx() const { return shownx_; }
  int showny() const { return showny_; }
  CursorShape shownshape() const { return shownshape_; }
  ScreenCell showncell(int x, int y) const;  // blank in attribute 0 outside
  std::string showntext(int row) const;      // glyphs as UTF-8

  void reset();

 private:
  int cols_ = 80, lines_ = 25;
  std::deque<unsigned char> input_;
  int presents_ = 0;
  int shownx_ = 1, showny_ = 1;
  CursorShape shownshape_ = CursorShape::underline;
  int showncols_ = 0, shownlines_ = 0;
  std::vector<ScreenCell> shown_;
};

}  // namespace dunrik
