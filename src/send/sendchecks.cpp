/*
 * Counts the lines and the quoted lines of a text file in one pass and turns the counts into two
 * verdicts: too long, or at least half quoted. Both verdicts accept a missing file and show the
 * user a message before they return false.
 */
#include "send/sendchecks.h"

#include <algorithm>
#include <cmath>

#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "platform/dosfile.h"
#include "ui/buttons.h"
#include "ui/keys.h"
#include "ui/screenoutput.h"

namespace dunrik::send {

namespace {
constexpr std::int32_t kProNetLines = 495;  // the box names 500; 495 is the limit
constexpr int kQuotePage = 606;
}  // namespace

QuoteCount countquotes(const std::string& datei, const std::string& qchar)
{
  QuoteCount c;
  TextFile t(datei);
  if (!t.reset()) {
    ioresult();
    c.lines = 1;
    return c;
  }
  std::string line;
  do {
    t.readln(line);
    // The end is tested after the read, so even an empty file counts one line, and quoteok can
    // divide by lines.
    ++c.lines;
    const bool gt = line.substr(0, 4).find('>') != std::string::npos;
    if (gt || (!qchar.empty() && line.compare(0, qchar.size(), qchar) == 0)) ++c.quoted;
  } while (!t.eof());
  t.close();
  ioresult();
  return c;
}

bool sizeok(const std::string& datei)
{
  if (!existf(datei)) return true;
  if (countquotes(datei, "").lines <= kProNetLines) return true;
  fehler(getres2(736, 19));
  return false;
}

bool quoteok(const std::string& datei, const std::string& qchar)
{
  if (!existf(datei) || trim(qchar).empty()) return true;
  const QuoteCount c = countquotes(datei, qchar);
  // Half is already too much: 4 quoted of 9 gives 8 < 9 and passes, 5 of 10 gives 10 < 10 and
  // warns.
  if (c.quoted * 2 < c.lines) return true;
  const std::string percent = std::to_string(static_cast<int>(std::lround(100.0 * c.quoted / c.lines)));
  const int l = std::max(2, ival(getres2(kQuotePage, 1)));
  int x = 0, y = 0;
  msgbox(51, l + 6, getres2(kQuotePage, 0), x, y);
  for (int i = 2; i <= l; ++i) wrt(x + 3, y + i, reps(getres2(kQuotePage, i), percent));
  wrt(x + 3, y + l + 2, getres2(kQuotePage, l + 1));
  errsound();
  taste t;
  const std::int32_t n = readbutton(x + 3, y + l + 4, 2, getres2(kQuotePage, l + 2), 2, false, t);
  closebox();
  if (n == 1) return true;
  if (n == 2) keyboard(getres2(kQuotePage, l + 3));
  return false;
}

}  // namespace dunrik::send
