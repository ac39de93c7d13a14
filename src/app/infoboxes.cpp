/*
 * Draws the program's own boxes from resource texts. A box function takes its size from the number
 * of text lines or the length of the version text and opens the box, which hands back the corner
 * x, y that rows are placed from. The drawing stands between mausaus and mausan, and the wait for
 * a button or key follows it. closebox and freeres come last, once no more text of the page is
 * needed.
 */
#include "app/infoboxes.h"

#include "app/colours.h"
#include "app/toolkit.h"
#include "app/startup.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "ui/cursor.h"
#include "ui/keyhelp.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

constexpr int kHelpPage = 1550;

// The two lines of the program's logo, as the boxes show it.
const char* const kLogo[2] = {
    "\xdc\xdc\xdc  \xdc   \xdc \xdc\xdc  \xdc \xdc\xdc\xdc\xdc  \xdc \xdc  \xdc",
    "\xdb  \xdb \xdb   \xdb \xdb \xdb \xdb \xdb\xdc\xdc\xdf  \xdb \xdb\xdc\xdf ",
};
// The credit lines, in the user's language.
std::string credit1() { return getres2(520, 31); }
std::string credit2() { return getres2(520, 32); }
constexpr const char* kContact = "https://dunrik.invalid/";

int pagecount(int page) { return static_cast<int>(ival(trim(getres2(page, 0)))); }

// Rows 1 and 2 of the information box and the beta notice: the product and
// version, then the credit line.
void headerrows(int x, int y)
{
  attrtxt(col.colmboxhigh);
  fwrt(x + 3, y + 1, dw_dw + " " + verstr + " (Linux) beta");
  attrtxt(col.colmbox);
  fwrt(x + 3, y + 2, credit1() + " - " + credit2());
}

// A row of buttons with the boxes' help page, the first one preselected.
int buttonrow(int x, int y, const std::string& buttons)
{
  return appdialogs->readbutton(x, y, buttons, 1, kHelpPage);
}

}  // namespace

void writestarred(int x, int y, const std::string& line, unsigned char normal, unsigned char high)
{
  // The line is cut at the stars and the colour flips at each. "Press *F1* now" at x = 4 puts
  // "Press " at 4 in normal, "F1" at 10 in high and " now" at 12 in normal. Columns advance by
  // bytes, so one byte must be one cell.
  bool hi = false;
  size_t start = 0;
  for (;;) {
    const size_t star = line.find('*', start);
    const std::string part = line.substr(start, star == std::string::npos ? std::string::npos : star - start);
    attrtxt(hi ? high : normal);
    fwrt(x, y, part);
    x += static_cast<int>(part.size());
    if (star == std::string::npos) break;
    hi = !hi;
    start = star + 1;
  }
  // An odd number of stars leaves hi set; the colour still ends as normal.
  attrtxt(normal);
}

void tamrixinfo()
{
  const int n = pagecount(520);
  int x = 0, y = 0;
  msgbox(70, n + 8, "", x, y);
  mausaus();
  headerrows(x, y);
  // Text rows run from y + 5 to y + n + 4, which leaves a row free before the buttons at y + n +
  // 6.
  for (int i = 1; i <= n; ++i) writestarred(x + 3, y + 4 + i, getres2(520, i), col.colmbox, col.colmboxhigh);
  attrtxt(col.colmbox);
  fwrt(x + 3, y + n + 6, std::string(65, ' '));
  mausan();
  buttonrow(x + 3, y + n + 6, "*" + getres2(520, 30));
  closebox();
  freeres();
}

void betamessage()
{
  const int n = pagecount(530);
  int x = 0, y = 0;
  msgbox(73, n + 7, "", x, y);
  mausaus();
  headerrows(x, y);
  attrtxt(col.colmbox);
  for (int i = 1; i <= n; ++i) fwrt(x + 3, y + 3 + i, getres2(530, i));
  mausan();
  // Assigned rather than only set: the first button also clears an earlier quit.
  quit = buttonrow(x + 45, y + n + 5, "*" + getres2(530, 30)) != 1;
  closebox();
  freeres();
}

AboutLayout aboutlayout(const std::string& v)
{
  AboutLayout l;
  const int len = static_cast<int>(v.size());
  const bool odd = len % 2 == 1;
  if (len > 28) {
    // widen comes out even for either parity, so shift is its exact half: length 30 gives width 36
    // and shift 1, length 31 gives width 38 and shift 2.
    const int widen = odd ? len - 27 : len - 28;
    l.width += widen;
    l.shift = widen / 2;
    l.vcol = 3;
  } else {
    // Centres v in the 28 columns between the margins: length 20 starts at 3 + 4 = 7, length 21 at
    // 3 + 3 = 6.
    l.vcol = 3 + (odd ? (27 - len) / 2 : (28 - len) / 2);
  }
  return l;
}

void showaboutdialog()
{
  const std::string v = dw_dw + " " + verstr + " beta";
  const AboutLayout l = aboutlayout(v);
  int x = 0, y = 0;
  appdialogs->diabox(l.width, 18, "", x, y);
  mausaus();
  attrtxt(col.colmboxhigh);
  for (int i = 0; i < 2; ++i) fwrt(x + 3 + l.shift, y + 2 + i, kLogo[i]);
  fwrt(x + l.vcol, y + 5, v);
  const std::string snap = "Snapshot";
  // Centred under v: a version text of 20 characters moves the 8 of this word in by 6. A shorter v
  // would give a negative offset, which max stops at 0.
  fwrt(x + l.vcol + std::max(0, (static_cast<int>(v.size()) - static_cast<int>(snap.size())) / 2), y + 6, snap);
  attrtxt(col.colmbox);
  fwrt(x + 3, y + 8, credit1());
  fwrt(x + 3, y + 9, credit2());
  fwrt(x + 3, y + 12, kContact);
  mausan();
  appdialogs->readbutton(x + 12 + l.shift, y + 15, "*   ^OK   ", 1, kHelpPage);
  closebox();
  freeres();
}

void dw32welcome()
{
  const int n = res2anz(511);
  int x = 0, y = 0;
  msgbox(62, n + 6, "", x, y);
  mausaus();
  attrtxt(col.colmboxhigh);
  fwrt(x + 3, y + 2, reps(reps(getres2(511, 1), dw_dw), verstr + " beta"));
  attrtxt(col.colmbox);
  for (int i = 2; i <= n; ++i) fwrt(x + 3, y + 2 + i, getres2(511, i));
  fwrt(x + 3, y + n + 4, getres(12));
  mausan();
  appdialogs->wait();
  closebox();
  freeres();
}

}  // namespace dunrik
