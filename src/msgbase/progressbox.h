// The small box of long message-base runs (upgrades, rebuilds): a label
// and a figure behind it, drawn through the index-progress hooks of
// schema.h into a box of the user interface. Open while the object lives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace dunrik {

// Waits go through mbprogress->delay (installed by the user
// interface; empty: no wait, as in tests).

class ProgressBox {
 public:
  // A box of the given size; the label at column 3 of row 2. The figure
  // goes five columns left of the label's end (labels end in blanks and
  // "%" where the figure belongs).
  ProgressBox(const std::string& label, int width, int height = 5);
  ~ProgressBox();
  ProgressBox(const ProgressBox&) = delete;
  ProgressBox& operator=(const ProgressBox&) = delete;

  // done * 100 / total, drawn only when it changed; nothing for total 0.
  void percent(int32_t done, int32_t total);
  // A running count behind the label, width columns right-aligned.
  void count(int32_t n, int width);
  // Waits before the box closes, so that its last figure can be read.
  void linger(int ms);
  // A text at an offset from the figure's column, on the label's row.
  void text(int dx, const std::string& s);

 private:
  int x_ = 0, y_ = 0, fx_ = 0, shown_ = -1;
};

}  // namespace dunrik
