/*
 * Draws centred boxes on the window stack and, for blind users, keeps a parallel stack of saved
 * screens. openbox blanks the screen before it pushes its window, and closebox undoes this in
 * reverse, so the window's pop brings back the blank screen and blindoff then the page behind it.
 * Both stacks are global state, so openings and closings must pair up in order.
 */
#include "ui/boxes.h"

#include <array>
#include <vector>

#include "base/settings.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"
#include "base/resets.h"

namespace dunrik {

namespace {

constexpr std::int32_t kBlindLevels = 20;

struct SavedPage {
  std::int32_t cols = 0, lines = 0;
  std::vector<std::uint8_t> cells;
};

std::array<SavedPage, kBlindLevels + 1> blindsaved;  // [1..20]
std::int32_t blindlevel = 0;
bool savedm2t = false;

}  // namespace

namespace {

NullUiColours nullcolours;

}  // namespace

Seam<UiColours> uicolours(nullcolours);

BoxColours boxcolours() { return uicolours->boxcolours(); }

void getpos(std::int32_t width, std::int32_t height, std::int32_t& x, std::int32_t& y)
{
  x = (screenwidth - width) / 2 + 1;
  // Integer division settles odd remainders: on 80 by 25, a box of 22 by 5 starts at column 30,
  // row 11.
  y = (screenlines - height + 1) / 2 + 1;
}

void openbox(std::int32_t width, std::int32_t height, const std::string& title, std::int32_t& x,
             std::int32_t& y, std::uint8_t c1, std::uint8_t c2)
{
  blindon(true);
  getpos(width, height, x, y);
  const std::int32_t r = x + width - 1, u = y + height - 1;
  wpushs(x, r, y, u, "-");
  attrtxt(c1);
  forcecolor = true;
  moff();
  switch (getrahmen()) {
    case 1: rahmen1(x, r, y, u, ""); break;
    case 2: rahmen2(x, r, y, u, ""); break;
    default: break;
  }
  forcecolor = false;
  if (!title.empty()) fwrt(x + 2, y, " " + title + " ");
  attrtxt(c2);
  // A box of two columns or rows is all frame and has no inside to clear.
  if (width > 2 && height > 2) clwin(x + 1, r - 1, y + 1, u - 1);
  mon();
}

void diabox(std::int32_t width, std::int32_t height, const std::string& title, std::int32_t& x,
            std::int32_t& y)
{
  const BoxColours c = boxcolours();
  openbox(width, height, title, x, y, c.diarahmen, c.dialog);
}

void blindon(bool total)
{
  if (!blind || blindlevel >= kBlindLevels) return;
  ++blindlevel;
  // Only the first level saves m2t; a nested one would save the false set here and lose the real
  // value.
  if (blindlevel == 1) {
    savedm2t = m2t;
    m2t = false;
  }
  SavedPage& p = blindsaved[blindlevel];
  p.cols = screenwidth;
  p.lines = screenlines;
  readscreenrect(1, screenwidth, 1, screenlines, p.cells);
  const bool fc = forcecolor;
  const std::uint8_t ta = textattr;
  forcecolor = false;
  textattr = 7;
  moff();
  clwin(1, static_cast<std::uint16_t>(screenwidth), total ? 1 : 2, static_cast<std::uint16_t>(screenlines));
  mon();
  textattr = ta;
  forcecolor = fc;
}

void blindoff()
{
  if (blindlevel <= 0) return;
  SavedPage& p = blindsaved[blindlevel];
  const std::uint8_t ta = textattr;
  moff();
  // A screen saved before the size changed is not put back: the screen is
  // built anew at the new size when the windows close.
  if (p.cols == screenwidth && p.lines == screenlines) writescreenrect(1, p.cols, 1, p.lines, p.cells);
  mon();
  textattr = ta;
  // Assigning an empty page releases the saved cells.
  p = SavedPage{};
  --blindlevel;
  if (blindlevel == 0) m2t = savedm2t;
  disp_dt();
}

std::int32_t winstp() { return blindlevel; }

namespace boxes {

void closebox()
{
  wpop();
  blindoff();
}

}  // namespace boxes

void resetboxes()
{
  uicolours.reset();
  for (auto& p : blindsaved) p = SavedPage{};
  blindlevel = 0;
  savedm2t = false;
}

namespace {

const ResetRegistration registeredreset{"ui/boxes", resetboxes};

}  // namespace

}  // namespace dunrik
