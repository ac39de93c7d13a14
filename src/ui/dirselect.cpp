// The directory-tree selector window.
#include "ui/dirselect.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "base/numfmt.h"
#include "base/strings.h"
#include "base/resource.h"
#include "platform/dosfile.h"
#include "platform/path.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/lineedit.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik {

std::string pslctroot = "/";
DISKSTAT pdiskstat;

void pdummyproc() {}

namespace {

// Must equal the mark character in dirtree.cpp, because pslcted tests for that one.
constexpr char kMark = '\x10';

// The Linux path of a tree directory ("\A\B\" below the drive's root).
std::string treepath(const std::string& name)
{
  // With the root "/data", the name "\A\B\" is joined as "/data/A\B\" before dospath converts it;
  // an empty name gives the root itself.
  std::string root = pslctroot;
  if (root.empty() || root.back() != '/') root += '/';
  std::string rel = name;
  while (!rel.empty() && isdirsepa(rel.front())) rel.erase(0, 1);
  return dospath(root + rel);
}

// A new directory's name is one plain name: it stays inside the tree.
bool plainname(const std::string& s)
{
  if (s.empty() || s == "." || s == "..") return false;
  return std::none_of(s.begin(), s.end(), [](char c) { return isdirsepa(c) || c == ':' || c == '\0'; });
}

// Position of the connector of a line of level d (0-based).
std::size_t connector(std::int32_t d) { return static_cast<std::size_t>(3 * d - 2); }

// The prefix columns of a child of line: the line's own prefix with its
// branch turned into a continuation ("├" to "│", "└" and "─" to blanks).
std::string childcolumns(const std::string& line)
{
  const std::int32_t d = pdepth(line);
  if (d == 0) return "";
  // A level 1 line has its connector at index 1, a level 2 line at index 4. The copy takes the 3 *
  // d prefix columns, so "├──" yields "│  " for the children.
  std::string cols = line.substr(1, connector(d) + 2);
  for (char& c : cols) {
    if (c == '\xc3') c = '\xb3';
    else if (c == '\xc4' || c == '\xc0') c = ' ';
  }
  return cols;
}

// Inserts a line for name as the first child of line p.
void insertchild(std::int32_t p, const std::string& name)
{
  const std::string& cur = pa[static_cast<std::size_t>(p - 1)];
  const std::int32_t d = pdepth(cur);
  // If the line after p is one level deeper, p already has children; the new line goes before them
  // and needs the branch "├", otherwise it is the last child and gets "└".
  const bool sibling = p < pnum() && pdepth(pa[static_cast<std::size_t>(p)]) == d + 1;
  std::string shown = name;
  upstring(shown);
  // The line is complete before the insert, which may move the strings and leave cur dangling.
  const std::string line = " " + childcolumns(cur) + (sibling ? '\xc3' : '\xc0') + "\xc4\xc4" + shown;
  pa.insert(pa.begin() + p, line);
}

// Removes line p; a previous sibling that is now the last child gets the
// end connector, and its subtree loses the continuation column.
void removeline(std::int32_t p)
{
  const std::string gone = pa[static_cast<std::size_t>(p - 1)];
  const std::int32_t d = pdepth(gone);
  pa.erase(pa.begin() + (p - 1));
  // Only a line with "└" was the last child; after any other, a later sibling remains and no
  // connector changes.
  if (d == 0 || gone[connector(d)] != '\xc0') return;
  const std::size_t c = connector(d);
  // Walks up to the previous sibling, passing over its subtree; a shallower line is the parent, so
  // there was no such sibling. Removing C from "├──A", "│  └──B", "└──C" turns A's connector into
  // "└" and blanks the "│" before B.
  for (std::int32_t i = p - 1; i >= 1; --i) {
    std::string& l = pa[static_cast<std::size_t>(i - 1)];
    const std::int32_t ld = pdepth(l);
    if (ld < d) return;
    if (ld > d) continue;
    if (l.size() > c && l[c] == '\xc3') l[c] = '\xc0';
    for (std::int32_t k = i + 1; k <= pnum(); ++k) {
      std::string& below = pa[static_cast<std::size_t>(k - 1)];
      if (pdepth(below) <= d) break;
      if (below.size() > c && below[c] == '\xb3') below[c] = ' ';
    }
    return;
  }
}

}  // namespace

void pslct(std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2, char drive, bool fenster,
           bool pvorg, bool modify, const pcrproc& crproc, const psproc& sproc, const perrproc& errproc,
           std::string& path, bool mark, bool& brk)
{
  drive = upcase437(drive);
  brk = true;
  if (fenster) wpush(x1, x2, y1, y2, std::string("Laufwerk ") + drive);
  const std::int32_t gl = std::max<std::int32_t>(1, y2 - y1 - 1);
  const std::int32_t width = std::max<std::int32_t>(1, x2 - x1 - 4);
  std::vector<std::uint8_t> bottom;
  // The bottom frame line is saved after the window is opened, because the scan message, the name
  // prompt and the errors are written over it.
  readscreenrect(x1, x2, y2, y2, bottom);
  auto restorebottom = [&] { writescreenrect(x1, x2, y2, y2, bottom); };

  // Only the drive letter is compared. After changing pslctroot, a caller must use pdel to get a
  // new scan.
  if (drive != pdrive || pa.empty()) {
    pdel();
    pdiskstat = DISKSTAT{};
    moff();
    fwrt(x1 + 2, y2, getres2(736, 3));
    mon();
    // A scan cut short at the line limit keeps the lines it has.
    pscan(treepath(""), pdiskstat);
    pdrive = drive;
    restorebottom();
  }
  // p is the selected line, counted from 1, and ps the number of lines scrolled off above; the key
  // branches keep ps < p <= ps + gl.
  std::int32_t p = 1, ps = 0;
  if (pvorg) {
    // The first two characters are dropped as drive and colon: "C:\A" becomes "\A\", the form
    // pname returns. Without a match the root stays selected.
    std::string want = path.size() > 2 ? path.substr(2) : std::string();
    upstring(want);
    want += "\\";
    for (std::int32_t i = 1; i <= pnum(); ++i)
      if (pname(i) == want) {
        p = i;
        ps = std::max(0, std::min(p - 1, p - gl + std::min<std::int32_t>(3, pnum() - p)));
        break;
      }
  }

  auto drawline = [&](std::int32_t i, bool current) {
    const std::int32_t row = y1 + 1 + (i - ps - 1);
    if (i > pnum()) {
      attrtxt(normattr);
      fillscreenline(x1 + 2, row, ' ', width);
      return;
    }
    attrtxt(current ? invattr : pslcted(i) ? highattr : normattr);
    fwrt(x1 + 2, row, forms(pa[static_cast<std::size_t>(i - 1)], width));
    normtxt();
  };
  auto drawpage = [&] {
    moff();
    for (std::int32_t i = ps + 1; i <= ps + gl; ++i) drawline(i, false);
    mon();
  };
  // A message on the bottom frame line until a key.
  auto complain = [&](const std::string& text) {
    moff();
    attrtxt(highattr);
    fwrt(x1 + 2, y2, " " + text + " ");
    normtxt();
    mon();
    if (errproc) errproc();
    taste k;
    get(k, curoff);
    restorebottom();
  };

  // No scroll position equals -1, so this value forces a full repaint on the next pass.
  std::int32_t shown = -1;
  for (;;) {
    if (sproc) sproc(pdiskstat);
    if (shown != ps) {
      drawpage();
      shown = ps;
    }
    moff();
    drawline(p, true);
    mon();
    taste t;
    get(t, curoff);
    moff();
    // Takes the highlight off while p still names the old line; the key may change p or the tree.
    drawline(p, false);
    mon();
    const std::int32_t pn = pnum();
    if (t == keyup) {
      if (p > 1) --p;
      if (p <= ps) ps = p - 1;
    } else if (t == keydown) {
      if (p < pn) ++p;
      if (p > ps + gl) ps = p - gl;
    } else if (t == keyhome) {
      p = 1;
      ps = 0;
    } else if (t == keyend) {
      p = pn;
      ps = std::max(0, pn - gl);
    } else if (t == keypgup) {
      // Paging moves gl - 1 lines, so one line of the old page stays in view.
      p = std::max(1, p - (gl - 1));
      ps = std::max(0, ps - (gl - 1));
      if (p <= ps) ps = p - 1;
    } else if (t == keypgdn) {
      for (std::int32_t i = 0; i < gl - 1 && p < pn; ++i) {
        ++p;
        if (p > ps + gl) ++ps;
      }
    } else if (t == keyins && modify) {
      moff();
      normtxt();
      fwrt(x1 + 3, y2, "Name:" + std::string(13, ' '));
      mon();
      std::string name;
      bool esc = false;
      bd(static_cast<std::uint8_t>(x1 + 9), static_cast<std::uint8_t>(y2), "", name, 12, 1, esc);
      restorebottom();
      name = trim(name);
      if (esc || name.empty()) continue;
      int res = 0;
      // The name and the line limit are checked before mkdir, so no directory is created that the
      // tree cannot show.
      if (!plainname(name)) res = 3;
      else if (pn >= kMaxTreeLines) res = 8;  // no room for its line
      else if (::mkdir(treepath(pname(p) + name).c_str(), 0777) != 0) res = doserror(errno);
      if (res == 3) complain(getres2(736, 4));
      else if (res != 0) complain(getres2(736, 5));
      else {
        insertchild(p, name);
        shown = -1;
      }
    } else if (t == keydel && modify) {
      std::string dir = pname(p);
      // The root's name is just "\" and stays whole.
      if (p > 1) dir.pop_back();  // without its trailing "\"
      // The root is refused before rmdir is called, and rmdir itself removes only empty
      // directories.
      if (p == 1 || ::rmdir(treepath(dir).c_str()) != 0) {
        complain(getres2(736, 6));
      } else {
        removeline(p);
        // Removing the last line moves the selection up; the next line then scrolls back so that
        // the window stays filled.
        if (p > pnum()) p = pnum();
        if (ps > 0 && ps > pnum() - gl) ps = std::max(0, pnum() - gl);
        shown = -1;
      }
    } else if (t == keycr) {
      // With modify set, Enter hands the directory to crproc and the loop goes on, so only Esc
      // ends the call.
      if (modify) {
        if (crproc) crproc(std::string(1, drive) + ":" + pname(p));
      } else {
        path = pname(p);
        brk = false;
        break;
      }
    } else if (t == " " && mark) {
      std::string& l = pa[static_cast<std::size_t>(p - 1)];
      // The mark sits in column 0, outside the part that pdepth and pname read, so marking does
      // not affect levels or paths.
      l[0] = l[0] == kMark ? ' ' : kMark;
      if (p < pn) ++p;
      if (p > ps + gl) ps = p - gl;
      shown = -1;
    } else if (t == keyesc) {
      path = "*esc*";
      break;
    }
  }
  if (fenster) wpop();
}

}  // namespace dunrik
