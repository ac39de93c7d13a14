/*
 * Keeps the newest message lines of a netcall in flines_ and paints them into a text-mode box.
 * writefmt decides which line gives way and then calls the virtual display, which the dialog
 * overrides to paint below its fixed parts. Lines are collected while the box is hidden too and
 * appear once it opens. Positions are counted from fposx_ and fposy_, the box corner, so nothing
 * may be painted before open has run.
 */
#include "netcall/progresswindow.h"

#include <algorithm>
#include <cstdio>

#include "app/colours.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "ui/boxes.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

// Pads as well as cuts, so that a shorter text wipes what stood in the field before.
std::string fit(const std::string& s, int32_t width)
{
  if (width <= 0) return {};
  std::string r = s.substr(0, static_cast<std::size_t>(width));
  r.resize(static_cast<std::size_t>(width), ' ');
  return r;
}

std::string cut(const std::string& s, int32_t width)
{
  return s.substr(0, static_cast<std::size_t>(std::max(0, width)));
}

// Seconds as hh:nn:ss of one day.
std::string clocktext(double secs)
{
  // Negative times count as 0 and whole days drop out: 90000 seconds show as 01:00:00.
  long s = static_cast<long>(std::max(0.0, secs)) % 86400;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

}  // namespace

TProgressOutputWindow::TProgressOutputWindow(int32_t width, int32_t height, const std::string& headline,
                                             bool visible)
    : timertouse(&timer_), fwidth_(width), fheight_(height), fheadline_(headline)
{
  timer_.start();
  svisible(visible);
}

TProgressOutputWindow::~TProgressOutputWindow()
{
  // A blank rather than an empty format, since writefmt adds no line for an empty one.
  writefmt(mcInfo, " ", {});
  // What the window says at the end (the error above all) is seen for
  // the whole wait.
  screenflush();
  sleepfor(seconds(erroroccurred_ ? 4.0 : 1.0));
  svisible(false);
}

void TProgressOutputWindow::open(const std::string& title)
{
  diabox(fwidth_ + 3, fheight_ + 2, title, fposx_, fposy_);
  fvisible_ = true;
}

void TProgressOutputWindow::svisible(bool visible)
{
  if (visible == fvisible_) return;
  if (visible) {
    // The headline starts at column 3 and the clock at fwidth_ - 7. With width 40 the 29
    // characters left end at column 31, which leaves one blank before the clock at 33.
    open(cut(fheadline_, fwidth_ - 11));
    // Forgetting the last time makes displayclock paint it into the new frame even if it has not
    // changed.
    lasttime_.clear();
    display(true);
  } else {
    boxes::closebox();
    fvisible_ = false;
  }
}

void TProgressOutputWindow::sheadline(const std::string& text)
{
  if (fvisible_) {
    const std::string now = cut(text, fwidth_ - 11);
    const std::string old = cut(fheadline_, fwidth_ - 11);
    fwrt(fposx_ + 3, fposy_, now + " ");
    if (now.size() < old.size())
      fillscreenline(fposx_ + 3 + static_cast<int32_t>(now.size()) + 1, fposy_, '\xc4',
                     fwidth_ - 11 - static_cast<int32_t>(now.size()));
  }
  // Kept uncut, so that a wider box can show more of it later.
  fheadline_ = text;
}

void TProgressOutputWindow::resize(int32_t width, int32_t height)
{
  svisible(false);
  fwidth_ = width;
  fheight_ = height;
  svisible(true);
}

void TProgressOutputWindow::writefmt(TMsgClass cls, const std::string& format, const FmtArgs& args)
{
  const std::string text = formatline(format, args);
  if (format.empty()) {
    display(false);
    return;
  }
  // With height 3 and the lines A, B and a debug line C, an info line D leaves A, B, D, but an
  // error D leaves B, C, D.
  if (lastmsgunimportant_ && cls < mcError) {
    if (!flines_.empty()) flines_.pop_back();
  } else if (static_cast<int32_t>(flines_.size()) >= fheight_ && !flines_.empty()) {
    flines_.erase(flines_.begin());
  }
  lastmsgunimportant_ = cls == mcDebug || cls == mcVerbose;
  erroroccurred_ = erroroccurred_ || cls >= mcError;
  flines_.push_back(text);
  display(true);
}

void TProgressOutputWindow::displayclock()
{
  std::string t;
  if (timerdisplay == TimerDisplay::mwelapsedtime)
    t = clocktext(timertouse->elapsedsec());
  else if (timerdisplay == TimerDisplay::mwtimeout)
    t = clocktext(timertouse->secstotimeout());
  if (!t.empty() && t != lasttime_) {
    fwrt(fposx_ + 2 + fwidth_ - 9, fposy_, fit(t, 8));
    lasttime_ = t;
  }
}

// An i outside flines_ gives a blank row, which wipes old text. The colour stays changed, so
// callers set it back.
void TProgressOutputWindow::writeline(int32_t row, int32_t i)
{
  const bool have = i >= 0 && i < static_cast<int32_t>(flines_.size());
  textattr = have && i == static_cast<int32_t>(flines_.size()) - 1 ? col.colmailerhi2 : col.colmailer;
  fwrt(fposx_ + 2, row, fit(have ? flines_[static_cast<std::size_t>(i)] : std::string(), fwidth_));
}

void TProgressOutputWindow::display(bool refresh)
{
  if (!fvisible_) return;
  displayclock();
  if (!refresh) return;
  for (int32_t i = 0; i < fheight_; ++i) writeline(fposy_ + i + 1, i);
  textattr = col.colmailer;
}

void TProgressOutputWindowDialog::resize(int32_t width, int32_t height)
{
  fposy2_ = 0;
  TProgressOutputWindow::resize(width, height);
}

void TProgressOutputWindowDialog::resizesplit(int32_t width, const std::vector<int32_t>& heights)
{
  svisible(false);
  fwidth_ = width;
  fheight_ = 0;
  // Heights 3 and 5 give 10 rows: three fixed, the divider in row 4 and six that scroll.
  for (int32_t h : heights) fheight_ += h + 1;
  // Opened directly because svisible(true) would paint the lines before fposy2_ is set.
  open(fheadline_);
  lasttime_.clear();
  fposy2_ = fposy_;
  for (std::size_t i = 0; i + 1 < heights.size(); ++i) {
    fposy2_ += heights[i] + 1;
    fwrt(fposx_, fposy2_, '\xc3' + std::string(static_cast<std::size_t>(fwidth_ + 1), '\xc4') + '\xb4');
  }
  display(true);
}

void TProgressOutputWindowDialog::display(bool refresh)
{
  if (!fvisible_) return;
  if (fposy2_ < fposy_) fposy2_ = fposy_;
  displayclock();
  if (!refresh) return;
  const int32_t o = fposy2_ - fposy_;
  const int32_t k = std::min(fheight_ - static_cast<int32_t>(flines_.size()), o);
  for (int32_t i = o; i < fheight_; ++i) writeline(fposy_ + i + 1, i - k);
  textattr = col.colmailer;
}

// The text is not kept: after the box is reopened the owner has to write it again.
void TProgressOutputWindowDialog::wrttext(int32_t x, int32_t y, const std::string& text)
{
  if (fvisible_) fwrt(fposx_ + x, fposy_ + y, text);
}

void TProgressOutputWindowDialog::wrtdata(int32_t x, int32_t y, const std::string& text, int32_t length,
                                          bool rightaligned)
{
  if (!fvisible_) return;
  std::string t = static_cast<int32_t>(text.size()) > length - 2 ? cut(text, length - 2) : text;
  // For length 10, "abc" aligned right becomes six blanks, the text and one blank.
  const std::string pad(static_cast<std::size_t>(std::max<int32_t>(0, length - 1 - static_cast<int32_t>(t.size()))),
                        ' ');
  const std::string field = rightaligned ? pad + t + " " : " " + t + pad;
  textattr = col.colmailerhigh;
  fwrt(fposx_ + x, fposy_ + y, field);
  textattr = col.colmailer;
}

}  // namespace dunrik
