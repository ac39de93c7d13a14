#include "config/colours/previews.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "app/colours.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "ui/cursor.h"
#include "ui/keyhelp.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik::colourcfg {

namespace {

constexpr int kLeft = 31;  // first column of the preview area

// The width of the lines that span the preview area.
int len() { return screenwidth - 30; }

// text at (x, y) in attribute a; nothing below the last row.
void put(int x, int y, std::uint8_t a, std::string_view text)
{
  if (y < 1 || y > screenlines) return;
  at(a);
  fwrt(x, y, text);
}
// A line spanning the area: text padded to n (default len()).
void line(int y, std::uint8_t a, std::string_view text, int n = 0) { put(kLeft, y, a, forms(text, n ? n : len())); }
void clear(int from, int to, std::uint8_t a)
{
  to = std::min(to, screenlines);
  if (from > to) return;
  at(a);
  clwin(kLeft, static_cast<std::uint16_t>(screenwidth), static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(to));
}

// Draws while the mouse pointer is hidden.
template <class F>
void hidden(F draw)
{
  moff();
  draw();
  mon();
}

// The preview's texts: line n of the preview page of the language.
std::string text(int n) { return getres2(244, n); }

// The parts of a list text, split at sep.
std::vector<std::string> parts(const std::string& s, char sep = ',')
{
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t i; (i = s.find(sep, from)) != std::string::npos; from = i + 1) out.push_back(s.substr(from, i - from));
  out.push_back(s.substr(from));
  return out;
}
std::vector<std::string> parts(int n, char sep = ',') { return parts(text(n), sep); }

// An entry with "^" before its hot letter: the text and the hot letter's
// offset in it (none: -1).
struct Hot {
  std::string text;
  int at = -1;
};
Hot hotof(std::string s)
{
  const auto p = s.find('^');
  if (p == std::string::npos || p + 1 >= s.size()) return {std::move(s), -1};
  s.erase(p, 1);
  return {std::move(s), static_cast<int>(p)};
}
int width(const std::string& s) { return static_cast<int>(s.size()); }

// The entry e at (x, y): its text in a, the hot letter in high; the width.
int puthot(int x, int y, std::uint8_t a, std::uint8_t high, const Hot& e)
{
  put(x, y, a, e.text);
  if (e.at >= 0) put(x + e.at, y, high, std::string_view(e.text).substr(static_cast<std::size_t>(e.at), 1));
  return width(e.text);
}

// A text of segments parted by '|' from x on row y: the even ones in a,
// the odd ones in b.
void alternating(int x, int y, std::uint8_t a, std::uint8_t b, const std::string& s)
{
  bool odd = false;
  for (const std::string& seg : parts(s, '|')) {
    put(x, y, odd ? b : a, seg);
    x += width(seg);
    odd = !odd;
  }
}

// The program menu entry of the bar, six columns.
std::string progentry() { return forms(dw_dw, 6); }

// The single-line box characters.
constexpr char kH = '\xC4', kLT = '\xC3', kRT = '\xB4';

// A frame-crossing line of width w.
std::string crossing(int w) { return hbar(w); }

// The menu bar on row 1: the program entry from column 33, the others two
// columns apart after it; the hot letters in high.
void menubar(std::uint8_t a, std::uint8_t high)
{
  line(1, a, "");
  put(33, 1, a, progentry());
  put(33, 1, high, progentry().substr(0, 1));
  int x = 41;
  for (const std::string& e : parts(1)) x += puthot(x, 1, a, high, hotof(e)) + 2;
}

void drawshowcol()
{
  const ColRec& c = col;
  menubar(c.colmenu[0], c.colmenuhigh[0]);
  wrkeys(false);
  line(3, c.coltline, dup(len(), '\xDF'));
  line(screenlines - 1, c.coltline, dup(len(), '\xDC'));
  const auto boards = parts(4);
  // Rows 4 to 12: six boards of the net (the third selected, the fifth
  // marked), a separator, two private boards.
  static constexpr int kRow[] = {4, 5, 6, 7, 8, 9, 11, 12};
  for (std::size_t i = 0; i < boards.size() && i < 8; ++i) {
    std::uint8_t a = c.colbretter;
    std::string t = "  " + boards[i];
    if (i == 2) a = c.colbretterinv, t += "  " + text(5);
    if (i == 4) a = c.colbretterhi, t += "  " + text(6);
    line(kRow[i], a, t);
  }
  const std::string sep = text(7);
  line(10, c.colbrettertr, "  " + dup(len() - 4 - width(sep), '-') + " " + sep + " ");
  clear(13, screenlines - 2, c.colbretter);
}

// One row of the message list.
std::string msgrow(char mark, char flag, const std::string& size, const std::string& date, const std::string& from,
                   const std::string& subject)
{
  return std::string(1, mark) + flag + rforms(size, 7) + " " + date + " " + forms(from, 24) + subject;
}

// A pull-down menu of level n from column l, row o: its entries (text
// "-": a separator), the entry disabled and the one selected; as wide as
// its longest entry needs, a key name (after '|') right-aligned.
void pulldown(int n, int l, int o, const std::vector<std::string>& entries, std::size_t disabled, std::size_t selected)
{
  const ColRec& c = col;
  int inner = 0;
  for (const std::string& e : entries) {
    const auto k = parts(e, '|');
    inner = std::max(inner, width(hotof(k[0]).text) + (k.size() > 1 ? width(k[1]) + 2 : 0) + 2);
  }
  const int r = l + inner + 1, u = o + static_cast<int>(entries.size()) + 1;
  wwin(l, r, o, u, "", c.colmenu[n], c.colmenu[n]);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int y = o + 1 + static_cast<int>(i);
    if (entries[i] == "-") {
      put(l, y, c.colmenu[n], crossing(inner + 2));
      continue;
    }
    const auto k = parts(entries[i], '|');
    const Hot e = hotof(k[0]);
    std::uint8_t a = c.colmenu[n], high = c.colmenuhigh[n];
    if (i == disabled) a = high = c.colmenudis[n];
    if (i == selected) a = c.colmenuinv[n], high = c.colmenuinvhi[n];
    put(l + 1, y, a, forms(" " + e.text, inner - (k.size() > 1 ? width(k[1]) + 1 : 0)) + (k.size() > 1 ? k[1] + " " : ""));
    if (i != disabled) puthot(l + 2, y, a, high, e);
  }
}

// The three menu levels: the first entry (level 1), the fourth, the third
// disabled; the second, the sixth, the fourth selected.
void drawmenus1() { pulldown(1, 32, 2, parts(9), 0, 1); }
void drawmenus2() { pulldown(2, 34, 5, parts(10), 3, 5); }
void drawmenus3() { pulldown(3, 36, 12, parts(11), 2, 3); }

}  // namespace

void at(std::uint8_t c) { attrtxt(c); }

void wwin(int l, int r, int o, int u, const std::string& txt, std::uint8_t rahmen, std::uint8_t text)
{
  // The frame and its title stay in rahmen whatever the drawing asks.
  const std::uint8_t oldnorm = normattr;
  normattr = rahmen;
  at(rahmen);
  forcecolor = true;
  qrahmen(l, r, o, u, 1, rahmen, false);
  wshadow(l + 1, r + 1, o + 1, u + 1);
  if (!txt.empty()) fwrt(l + 2, o, " " + txt + " ");
  forcecolor = false;
  normattr = oldnorm;
  at(text);
  if (r - l > 1 && u - o > 1)
    clwin(static_cast<std::uint16_t>(l + 1), static_cast<std::uint16_t>(r - 1), static_cast<std::uint16_t>(o + 1),
          static_cast<std::uint16_t>(u - 1));
}

void wrkeys(bool high)
{
  const ColRec& c = col;
  line(2, c.colkeys, "");
  int x = 33;
  const auto entries = parts(2);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Hot e = hotof(entries[i]);
    if (high && i == 4) {
      put(x - 1, 2, c.colkeysact, " " + e.text + " ");
      puthot(x, 2, c.colkeysact, c.colkeysacthi, e);
    } else {
      puthot(x, 2, c.colkeys, c.colkeyshigh, e);
    }
    x += width(e.text) + 2;
  }
  // The function keys, their names after the '-' of each; the program's
  // name at the right end.
  line(screenlines, c.colkeys, "");
  x = 31;
  for (const std::string& k : parts(3)) {
    const auto dash = k.find('-');
    put(x, screenlines, c.colkeys, k);
    put(x, screenlines, c.colkeyshigh, k.substr(0, dash));
    x += width(k) + 2;
  }
  put(screenwidth - 9, screenlines, c.colkeys, rforms(dw_dw, 10));
}

void showcol() { hidden(drawshowcol); }

void skeys()
{
  hidden([] {
    drawshowcol();
    wrkeys(true);
  });
}

void showmsgs()
{
  hidden([] {
    const ColRec& c = col;
    line(4, c.colmsgsinfo, " " + parts(4)[2]);
    // Eight messages: flag ">" a reply, "\xFE" high the unread ones, the
    // sixth selected.
    static constexpr std::pair<const char*, char> meta[] = {{"812", ' '},  {"1433", '>'}, {"12k", ' '},  {"655", ' '},
                                                            {"2301", '>'}, {"98k", ' '},  {"377", ' '},  {"5120", '>'}};
    const auto rows = parts(8);
    for (std::size_t i = 0; i < 8 && i < rows.size(); ++i) {
      const auto f = parts(rows[i], '|');
      const bool unread = i == 2 || i == 4;
      const std::uint8_t a = i == 5 ? c.colmsgsinv : unread ? c.colmsgshigh : c.colmsgs;
      const std::string date = "0" + std::to_string(i + 2) + ".11.26";
      line(5 + static_cast<int>(i), a,
           msgrow(unread ? '\xFE' : ' ', meta[i].second, meta[i].first, date, f[0], f.size() > 1 ? f[1] : ""));
    }
    clear(13, screenlines - 2, c.colmsgs);
  });
}

void showmenus0()
{
  hidden([] {
    const ColRec& c = col;
    menubar(c.colmenu[0], c.colmenuhigh[0]);
    put(33, 1, c.colmenuinv[0], " " + progentry() + " ");
    put(34, 1, c.colmenuinvhi[0], progentry().substr(0, 1));
  });
}

void showmenus1() { hidden(drawmenus1); }
void showmenus2() { hidden(drawmenus2); }
void showmenus3() { hidden(drawmenus3); }

void smsgbox()
{
  hidden([] {
    const ColRec& c = col;
    wwin(40, 70, 10, 15, text(12), c.colmboxrahmen, c.colmbox);
    put(43, 12, c.colmbox, text(13));
    put(43, 13, c.colmboxhigh, text(14));
  });
}

void sdialog()
{
  hidden([] {
    const ColRec& c = col;
    wwin(32, 78, 10, 20, text(15), c.coldiarahmen, c.coldialog);
    put(35, 14, c.coldialog, forms(text(16), 20));
    put(35, 16, c.coldialog, forms(text(17), 20));
    put(72, 16, c.coldialog, "\x19");
    put(42, 18, c.coldialog, text(18));
    put(35, 12, c.coldiahigh, text(14));
    put(56, 14, c.coldiainp, " ");
    put(57, 14, c.coldiamarked, forms(text(19), 17));
    put(74, 14, c.coldiainp, "  ");
    const std::string pick = " " + text(20) + " ";
    put(56, 16, c.coldiainp, forms(" " + text(20), 15));
    put(71, 16, c.coldiaarrows, "\x10");
    wwin(56, 76, 17, 21, "", c.coldiasel, c.coldiasel);
    for (int i = 1; i <= 3; ++i)
      put(57, 17 + i, i == 1 ? c.coldiaselbar : c.coldiasel, forms(pick + std::to_string(i), 19));
    put(35, 18, c.coldiabuttons, " [x] ");
  });
}

void sel1()
{
  hidden([] {
    const ColRec& c = col;
    const auto entries = parts(21);
    int inner = 0;
    for (const std::string& e : entries) inner = std::max(inner, width(hotof(e).text) + 2);
    wwin(49, 50 + inner, 10, 11 + static_cast<int>(entries.size()), "", c.colselrahmen, c.colselbox);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const int y = 11 + static_cast<int>(i);
      const Hot e = hotof(entries[i]);
      if (i == 1) {
        put(50, y, c.colselbar, forms("\xFB" + e.text, inner));
        continue;
      }
      put(50, y, c.colselbox, forms(" " + e.text, inner));
      puthot(51, y, c.colselbox, c.colselhigh, e);
    }
  });
}

void sel2()
{
  hidden([] {
    const ColRec& c = col;
    wwin(33, 78, 7, 19, "", c.colsel2rahmen, c.colsel2box);
    const auto kinds = parts(22);
    static constexpr std::pair<const char*, std::size_t> rows[] = {{"ARC", 0}, {"ARJ", 0}, {"LZH", 0},
                                                                   {"ZIP", 0}, {"ZOO", 0}, {"TXT", 1},
                                                                   {"GIF", 2}, {"WAV", 3}, {"EXE", 4}};
    for (int i = 0; i < 9; ++i) {
      const std::string kind = rows[i].second < kinds.size() ? kinds[rows[i].second] : "";
      put(34, 8 + i, 8 + i == 11 ? c.colsel2bar : c.colsel2box, forms(" " + forms(rows[i].first, 8) + kind, 44));
    }
    put(33, 17, c.colsel2rahmen, crossing(46));
    // The buttons two columns apart, the first one's arrows around it.
    int x = 36;
    bool first = true;
    for (const std::string& b : parts(23)) {
      const Hot e = hotof(b);
      const int pad = first ? 1 : 2;
      put(x, 18, c.colbutton, sp(pad) + e.text + sp(pad));
      puthot(x + pad, 18, c.colbutton, c.colbuttonhigh, e);
      if (first) {
        put(x - 1, 18, c.colbuttonarr, "\x10");
        put(x + width(e.text) + 2, 18, c.colbuttonarr, "\x11");
      }
      x += width(e.text) + 2 * pad + (first ? 3 : 2);
      first = false;
    }
  });
}

void subox()
{
  hidden([] {
    const ColRec& c = col;
    wwin(35, 75, 10, 18, text(24), c.colutility, c.colutility);
    put(40, 12, c.colutility, text(13));
    put(40, 14, c.colutihigh, text(14));
    put(40, 16, c.colutiinv, text(25));
  });
}

void shelp()
{
  hidden([] {
    const ColRec& c = col;
    wwin(35, 76, 12, 18, "", c.colhelp, c.colhelp);
    alternating(37, 14, c.colhelp, c.colhelphigh, text(26));
    alternating(37, 15, c.colhelp, c.colhelpqvw, text(27));
    alternating(37, 16, c.colhelp, c.colhelpslqvw, text(28));
  });
}

// A quote line of level l: ">" l times, the level's name, a highlighted
// word in its own colour.
void quoteline(int y, int l, std::uint8_t a, std::uint8_t high, int n)
{
  const std::string head = dup(l, '>') + " " + text(32) + " " + std::to_string(l) + "  (";
  put(31, y, a, forms(head + text(33) + ")", n));
  put(31 + width(head), y, high, text(33));
}

void slister()
{
  hidden([] {
    const ColRec& c = col;
    line(1, c.colliststatus, "    1    20       \x1F    " + parts(3)[0]);
    const auto head = parts(29);
    const std::string values[] = {parts(4)[2], parts(parts(8)[0], '|').back(), "anna@example.org (Anna Berger)",
                                  "02.11.26, 14:05"};
    for (std::size_t i = 0; i < 4 && i < head.size(); ++i)
      line(2 + static_cast<int>(i), c.collistheader, forms(head[i], 11) + ": " + values[i]);
    line(6, c.collistheader, dup(len(), '-'));
    clear(7, screenlines, c.collisttext);
    put(31, 18, c.collisttext, "- " + text(13) + " -");
    for (int l = 9; l >= 1; --l) quoteline(17 - l, l, c.collistquote[l], c.collistqhigh[l], len() - 1);
    put(31, 20, c.collistselbar, forms("- " + text(34) + " -", len() - 1));
    put(31, 22, c.collistmarked, forms("- " + text(35) + " -", len()));
    alternating(31, 24, c.collisttext, c.collistfound, text(36));
    alternating(31, 25, c.collisttext, c.collisthigh, text(37));
    put(31, 27, c.collistsignatur, "--");
    put(31, 28, c.collistsignatur, text(38));
    for (int y = 2; y <= screenlines; ++y) put(screenwidth, y, c.collistscroll, y >= 6 && y <= 10 ? "\xDB" : "\xB0");
  });
}

void seditor()
{
  hidden([] {
    const ColRec& c = col;
    const auto head = parts(29);
    line(1, c.coledithead, forms(forms(head[0], 9) + ": " + parts(4)[2], len() - 6) + "14:05 ");
    line(2, c.coledithead, forms(head.size() > 1 ? head[1] : "", 9) + ": " + parts(parts(8)[0], '|').back());
    line(3, c.coleditstatus, " " + text(39));
    clear(4, screenlines, c.coledittext);
    put(31, 7, c.coledittext, "- " + text(13) + " -");
    for (int l = 3; l >= 1; --l) put(31, 12 - l, c.coleditquote[l], dup(l, '>') + " " + text(32) + " " + std::to_string(l));
    put(31, 11, c.coleditquote[1], "> " + text(40));
    put(31, 13, c.coleditmarked, "- " + text(41) + " -");
    put(31, 14, c.coleditendmark, "\x04");
    // The pop-up menu from column 57, row 7: its entries with their keys
    // right-aligned, the first selected.
    const std::uint8_t m = c.coleditmenu;
    const auto entries = parts(43);
    int inner = width(text(42)) + 4;
    for (const std::string& e : entries) {
      const auto k = parts(e, '|');
      inner = std::max(inner, width(hotof(k[0]).text) + (k.size() > 1 ? width(k[1]) + 3 : 0) + 2);
    }
    const std::string title = " " + text(42) + " ";
    const int left = (inner - width(title)) / 2;
    put(57, 7, m, "\xDA" + dup(left, kH) + title + dup(inner - left - width(title), kH) + "\xBF");
    int y = 8;
    for (std::size_t i = 0; i < entries.size(); ++i, ++y) {
      if (entries[i] == "-") {
        put(57, y, m, std::string(1, kLT) + dup(inner, kH) + kRT);
        continue;
      }
      const auto k = parts(entries[i], '|');
      const Hot e = hotof(k[0]);
      const std::string keys = k.size() > 1 ? k[1] + " " : "";
      const std::string row = forms(" " + e.text, inner - width(keys)) + keys;
      put(57, y, m, "\xB3" + row + "\xB3");
      if (i == 0) {
        put(58, y, c.coleditmenuinv, row);
        puthot(59, y, c.coleditmenuinv, c.coledithiinv, e);
      } else {
        puthot(59, y, m, c.coleditmenuhi, e);
      }
    }
    put(57, y, m, "\xC0" + dup(inner, kH) + "\xD9");
    wshadow(58, 58 + inner + 1, 8, y + 1);
  });
}

void smailer()
{
  hidden([] {
    const ColRec& c = col;
    wwin(31, 78, 6, 19, "", c.colmailer, c.colmailer);
    put(31, 8, c.colmailer, crossing(48));
    put(31, 17, c.colmailer, crossing(48));
    put(69, 7, c.colmailer, "00:02:17");
    // The labels: send, file size, sent, time left (left column), block
    // size, throughput, its unit, errors (right column); each column's
    // values after its longest label.
    const auto l = parts(44);
    auto label = [&l](std::size_t i) { return i < l.size() ? l[i] : std::string(); };
    const int w1 = std::max({width(label(1)), width(label(2)), width(label(3))});
    const int w2 = std::max({width(label(4)), width(label(5)), width(label(7))});
    const int x1 = 33 + w1 + 1, x2 = x1 + 9 + 3, x3 = x2 + w2 + 1;
    put(33, 9, c.colmailer, label(0));
    put(33, 11, c.colmailer, label(1));
    put(33, 12, c.colmailer, label(2));
    put(33, 14, c.colmailer, label(3));
    put(x2, 11, c.colmailer, label(4));
    put(x2, 12, c.colmailer, label(5));
    put(x3 + 6, 12, c.colmailer, label(6));
    put(x2, 14, c.colmailer, label(7));
    put(33, 7, c.colmailerhi2, "\x10 " + text(45) + ", 2:240/999");
    put(x1 - 1, 9, c.colmailerhigh, "NODEDIFF.A12");
    put(x1, 11, c.colmailerhigh, rforms("48213", 9));
    put(x1, 12, c.colmailerhigh, rforms("20480", 9));
    put(x1, 14, c.colmailerhigh, rforms("0:09", 9));
    put(x3 - 1, 9, c.colmailerhigh, "CRC-32");
    put(x3, 11, c.colmailerhigh, rforms("1024", 5));
    put(x3, 12, c.colmailerhigh, rforms("2850", 5));
    put(x3, 14, c.colmailerhigh, rforms("0", 5));
    put(33, 16, c.colmailerhigh, dup(20, '\xB1'));
  });
}

}  // namespace dunrik::colourcfg
