// The window a netcall shows its progress in: a framed box of text lines
// with a headline and a clock in its top frame line. Debug and verbose
// lines give way to the next line (unless that is an error); the others
// scroll. The dialog variant splits off fields above the scrolling lines,
// which its owner writes itself.
//
// A front end makes the window and hands it to its transport, which owns it
// from then on. Ending the window shows a last blank line and keeps the box
// up one second (four after an error line) before it closes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "transport/netcall.h"
#include "transport/timer.h"

namespace dunrik {

enum class TimerDisplay { mwelapsedtime, mwtimeout, mwnone };

class TProgressOutputWindow : public TProgressOutput {
 public:
  TProgressOutputWindow(int32_t width, int32_t height, const std::string& headline, bool visible);
  ~TProgressOutputWindow() override;

  void writefmt(TMsgClass cls, const std::string& format, const FmtArgs& args) override;
  // The clock and, with refresh, the lines.
  virtual void display(bool refresh);
  // Opens or closes the box.
  virtual void svisible(bool visible);
  void sheadline(const std::string& text);
  // Closes the box, takes the new size and opens it again.
  virtual void resize(int32_t width, int32_t height);

  bool visible() const { return fvisible_; }
  bool erroroccurred() const { return erroroccurred_; }
  const std::vector<std::string>& lines() const { return flines_; }
  const std::string& headline() const { return fheadline_; }
  int32_t posx() const { return fposx_; }
  int32_t posy() const { return fposy_; }

  // The timer whose time the clock shows (the window's own at first) and
  // what it shows of it; the modem dial-up points it at its own wait.
  TTimer* timertouse;
  TimerDisplay timerdisplay = TimerDisplay::mwelapsedtime;
  TTimer& timer() { return timer_; }

 protected:
  // The text of line i of the text area at row y, in the colours of the
  // window (newest line highlighted).
  void writeline(int32_t row, int32_t i);
  void open(const std::string& title);
  void displayclock();

  bool fvisible_ = false;
  bool lastmsgunimportant_ = false;
  bool erroroccurred_ = false;
  int32_t fposx_ = 0, fposy_ = 0;
  int32_t fwidth_ = 0, fheight_ = 0;
  std::string fheadline_;
  std::string lasttime_;
  std::vector<std::string> flines_;
  TTimer timer_;
};

// With fixed parts above the scrolling lines (resizesplit), written by the
// owner through wrttext and wrtdata.
class TProgressOutputWindowDialog : public TProgressOutputWindow {
 public:
  using TProgressOutputWindow::TProgressOutputWindow;

  void display(bool refresh) override;
  void resize(int32_t width, int32_t height) override;
  // Width and the heights of the parts; the last part scrolls.
  void resizesplit(int32_t width, const std::vector<int32_t>& heights);
  void wrttext(int32_t x, int32_t y, const std::string& text);
  // A field of exactly length columns: the text cut to length - 2, with one
  // blank at the side it is aligned to.
  void wrtdata(int32_t x, int32_t y, const std::string& text, int32_t length, bool rightaligned);

  int32_t posy2() const { return fposy2_; }

 private:
  int32_t fposy2_ = 0;
};

}  // namespace dunrik
