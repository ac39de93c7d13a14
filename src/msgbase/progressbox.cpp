/*
 * Draws a one-line progress box that opens in the constructor and closes in the destructor.
 */
#include "msgbase/upcalls.h"
#include "msgbase/progressbox.h"

#include "base/uihooks.h"
#include "base/numfmt.h"
#include "msgbase/schema.h"

namespace dunrik {


namespace {

void wrt(int x, int y, const std::string& s)
{
  mbprogress->wrt(x, y, s);
}

}  // namespace

ProgressBox::ProgressBox(const std::string& label, int width, int height)
{
  msgbox(width, height, "", x_, y_);
  wrt(x_ + 3, y_ + 2, label);
  // Percentages overwrite the label's last five columns; count writes right behind the label.
  fx_ = x_ + 3 + static_cast<int>(label.size()) - 5;
}

ProgressBox::~ProgressBox() { closebox(); }

void ProgressBox::percent(int32_t done, int32_t total)
{
  if (total <= 0) return;
  // Widened to 64 bits, as done * 100 overflows 32 bits from 21,474,837 on.
  const int32_t p = static_cast<int32_t>(int64_t{done} * 100 / total);
  // Redraws only when the whole percentage changes.
  if (p == shown_) return;
  shown_ = p;
  wrt(fx_, y_ + 2, strsn(p, 3));
  mbprogress->idle();
}

void ProgressBox::count(int32_t n, int width)
{
  wrt(fx_ + 5, y_ + 2, strsn(n, width));
  mbprogress->idle();
}

void ProgressBox::linger(int ms)
{
  mbprogress->delay(ms);
}

void ProgressBox::text(int dx, const std::string& s) { wrt(fx_ + dx, y_ + 2, s); }

}  // namespace dunrik
