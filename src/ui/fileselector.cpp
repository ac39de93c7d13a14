/*
 * Lists the directory entries that match a mask, shows them in a framed grid of 36 cells and runs
 * the key loop until Enter or Esc. The outer loop of fsbox lists and frames one path per round;
 * the inner loop handles keys until the choice ends the box or changes the directory, which starts
 * a new round with a new path. A View carries the position between the helpers, and page plus cell
 * is the index of the current entry. The page moves by whole rows of four, so an entry keeps its
 * column while the grid scrolls.
 */
#include "ui/fileselector.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "platform/find.h"
#include "platform/path.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"
#include "base/resets.h"
#include "base/resource.h"

namespace dunrik {

bool fsb_shadow = false;
bool fsb_info = false;
std::uint8_t fsb_rcolor = 0;
bool wcursor = false;

void setwinselcursor(CurType cur) { wcursor = cur == curon; }

// Text for the grid only. fsbox builds paths from name, so the added slash or brackets never get
// into a path, but its jump by letter compares the first character of this text.
std::string FsEntry::shown() const
{
  switch (kind) {
    case dir: return name + "/";
    case parent: return "../";
    case drive: return "[" + name + ":]";
    default: return name;
  }
}

namespace {

constexpr std::int32_t kCells = 36;
constexpr std::int32_t kLeft = 2, kRight = 78;

// Takes over the separator the path already uses, so that a directory name appended to it does not
// mix the two styles; a path without any gets a slash.
char sepof(const std::string& dir) { return dir.find('\\') != std::string::npos ? '\\' : '/'; }

// A directory part that names the root of the file system (or of a drive).
bool isroot(const std::string& dir)
{
  // Besides a lone separator this accepts two or three characters with a colon second, such as
  // "C:" or "C:\".
  return dir == "/" || dir == "\\" || (dir.size() <= 3 && dir.size() >= 2 && dir[1] == ':');
}

std::string fulldir(const std::string& path)
{
  if (path.empty() || isdirsepa(path[0]) || (path.size() >= 2 && path[1] == ':')) return path;
  char buf[4096];
  std::string cwd = ::getcwd(buf, sizeof buf) ? buf : ".";
  if (cwd.empty() || cwd.back() != '/') cwd += '/';
  return cwd + path;
}

struct View {
  std::int32_t y = 0, h = 0;
  // A multiple of 4 at all times, so the first entry of a row stays in the first column.
  std::int32_t page = 0;  // index of the first entry on the page
  std::int32_t cell = 0;  // 0..35
  std::int32_t count = 0;
  std::int32_t current() const { return page + cell; }
};

// The columns start at 3, 22, 41 and 60. A cell fills 18 of its 19 columns, so the last one ends
// at 77, just inside the right border at 78.
std::int32_t cellx(std::int32_t k) { return 3 + (k % 4) * 19; }
std::int32_t celly(const View& v, std::int32_t k) { return v.y + 1 + k / 4; }

void drawcell(const View& v, const std::vector<FsEntry>& list, std::int32_t k)
{
  const std::int32_t i = v.page + k;
  // Cells behind the last entry are written as blanks, which wipes what an earlier page left
  // there.
  const std::string text = i < v.count ? " " + forms(list[i].shown(), 16) + " " : sp(18);
  fwrt(cellx(k), celly(v, k), text);
}

// Brings entry i into view by whole rows and makes it current.
void showentry(View& v, std::int32_t i)
{
  while (i < v.page) v.page -= 4;
  while (i >= v.page + kCells) v.page += 4;
  v.page = std::max(v.page, 0);
  v.cell = i - v.page;
}

std::string infoline(const std::string& dir, const FsEntry& e)
{
  if (e.kind != FsEntry::file) return " " + forms(e.shown(), 74);
  struct stat st;
  // An entry that cannot be read any more, or has become a directory, gets a mark instead of size
  // and date. A link without a target ends here too.
  if (::stat(dospath(dir + e.name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return sp(69) + "#";
  const std::string size = trim(strsrnp(static_cast<double>(st.st_size), 12, 0));
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  const std::string date = formi(tm.tm_mday, 2) + "." + formi(tm.tm_mon + 1, 2) + "." + formi(tm.tm_year + 1900, 4);
  // Name field and size share 60 columns, so a longer number narrows the name and leaves the date
  // in its place.
  return " " + forms(e.name, 60 - static_cast<int>(size.size())) + "  " + size + " " + date + " ";
}

void drawframe(const View& v, const std::string& title)
{
  // normattr is replaced only while the border is drawn; it is put back before the inside is
  // cleared, so the frame colour does not reach the entries.
  const std::uint8_t saved = normattr;
  if (fsb_rcolor != 0) normattr = fsb_rcolor;
  normtxt();
  moff();
  const std::string horiz(kRight - kLeft - 1, '\xC4');
  fwrt(kLeft, v.y, "\xDA" + horiz + "\xBF");
  // Centres the title with one blank on each side. The longest title fsbox passes, 71 characters,
  // starts at 40 - 35 - 1 = 4 and ends with its blank at 76, within the border.
  const std::int32_t tx = (kLeft + kRight + 1) / 2 - static_cast<std::int32_t>(title.size()) / 2 - 1;
  if (fsb_rcolor == 0) hightxt();
  fwrt(tx, v.y, " " + title + " ");
  normtxt();
  for (std::int32_t r = v.y + 1; r < v.y + v.h; ++r) {
    fwrt(kLeft, r, "\xB3");
    fwrt(kRight, r, "\xB3");
  }
  fwrt(kLeft, v.y + v.h, "\xC0" + horiz + "\xD9");
  if (fsb_info) fwrt(kLeft, v.y + 10, "\xC3" + horiz + "\xB4");
  normattr = saved;
  normtxt();
  clwin(10, 70, static_cast<std::uint16_t>(v.y + 1), static_cast<std::uint16_t>(v.y + 9));
  if (fsb_info) fwrt(10, v.y + 11, sp(61));
  mon();
}

// Applies a cursor key to the position and ignores other keys. It needs at least one entry, and it
// keeps current() within 0 to count - 1.
void move(View& v, const taste& t)
{
  const std::int32_t count = v.count;
  if (t == keyup) {
    if (v.cell >= 4) v.cell -= 4;
    else if (v.page > 0) v.page -= 4;
  } else if (t == keydown) {
    // Moves only if there is an entry right below; in the bottom row of the grid the page scrolls
    // and the cell stays.
    if (v.current() < count - 4) {
      if (v.cell < 32) v.cell += 4;
      else v.page += 4;
    }
  } else if (t == keyleft) {
    if (v.cell > 0) {
      --v.cell;
    } else if (v.page > 0) {
      // Scrolling back one row makes the entry before the old page start the last of the top row:
      // page - 4 + 3.
      v.page -= 4;
      v.cell = 3;
    }
  } else if (t == keyrght) {
    if (v.current() < count - 1) {
      if (v.cell < 35) {
        ++v.cell;
      } else {
        v.page += 4;
        v.cell = 32;
      }
    }
  } else if (t == keyhome) {
    v.cell = 0;
    v.page = 0;
  } else if (t == keyend) {
    // With the last entry already on the page only the cell moves. Otherwise it ends up in the
    // bottom row: for 50 entries cell 49 goes down to 33 while page rises to 16.
    if (count - v.page <= kCells) {
      v.cell = count - v.page - 1;
    } else {
      v.cell = count - 1;
      v.page = 0;
      while (v.cell >= kCells) {
        v.cell -= 4;
        v.page += 4;
      }
    }
  } else if (t == keypgup) {
    if (v.page >= kCells) {
      v.page -= kCells;
    } else {
      v.page = 0;
      v.cell %= 4;
    }
  } else if (t == keypgdn) {
    if (count - 1 - v.page >= kCells) {
      // A cell behind the end of the list goes up by rows to keep its column. With 50 entries,
      // page 0 and cell 30, page becomes 36 and the cell 10, entry 46. With fewer than four
      // entries left it steps back one by one.
      v.page += kCells;
      while (v.current() > count - 1) v.cell -= count - v.page >= 4 ? 4 : 1;
    } else {
      while (v.current() < count - 4) v.cell += 4;
    }
  }
}

}  // namespace

std::vector<FsEntry> fsboxentries(const std::string& mask, bool xdir)
{
  std::string dir, name, ext;
  fsplit(mask, dir, name, ext);
  // Mask and names are both folded to upper case before dosmatch compares them, so letter case
  // does not matter.
  const std::string pattern = fnupper(name + ext);
  const std::string path = dospath(dir);
  const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
  // One pass over the directory; the kind comes from the directory entry,
  // a stat only where the entry does not tell (links, some file systems).
  std::vector<std::pair<std::string, FsEntry>> keyed;
  bool parentfound = false;
  if (DIR* d = ::opendir(path.empty() ? "." : path.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n == ".") continue;
      if (n == "..") {
        parentfound = true;
        continue;
      }
      if (n[0] == '.') continue;  // hidden
      bool isdir = e->d_type == DT_DIR;
      if (e->d_type != DT_DIR && e->d_type != DT_REG) {
        struct stat st;
        // stat follows a link, so a link to a directory counts as one. If its target is missing,
        // lstat still finds the link itself, which is then treated as a file.
        if (::stat((prefix + n).c_str(), &st) != 0 && ::lstat((prefix + n).c_str(), &st) != 0) continue;
        isdir = S_ISDIR(st.st_mode);
      }
      std::string key = fnupper(n);
      if (isdir) {
        // Directories are not compared with the mask; "*.c" still shows all of them that are not
        // hidden.
        if (xdir) keyed.push_back({std::move(key), {FsEntry::dir, n}});
      } else if (dosmatch(pattern, key)) {
        keyed.push_back({std::move(key), {FsEntry::file, n}});
      }
    }
    ::closedir(d);
  }
  // The root has no parent to go to, whatever the directory says.
  if (xdir && (parentfound || dir.size() > 3) && !isroot(dir)) keyed.push_back({"..", {FsEntry::parent, ".."}});
  // Kinds sort by their enum values. The exact name decides last, which gives names that differ
  // only in case a fixed order.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.second.kind != b.second.kind) return a.second.kind < b.second.kind;
    if (a.first != b.first) return a.first < b.first;
    return a.second.name < b.second.name;
  });
  std::vector<FsEntry> list;
  list.reserve(keyed.size());
  for (auto& k : keyed) list.push_back(std::move(k.second));
  return list;
}

std::string fsbox(std::int32_t y, std::string path, std::string pathx, std::string vorgabe, bool xdir,
                  bool invers, bool vert)
{
  (void)pathx;
  (void)invers;
  (void)vert;
  path = trim(path);
  if (path.empty()) path = "*.*";
  path = fulldir(path);
  vorgabe = fileuppercase(vorgabe);

  View v;
  v.y = y;
  v.h = fsb_info ? 12 : 10;
  maus_pushinside(10, 70, static_cast<std::uint8_t>(y + 1), static_cast<std::uint8_t>(y + v.h - 3));
  bool opened = false;
  std::string result;
  for (;;) {
    std::string dir, name, ext;
    fsplit(path, dir, name, ext);
    const std::vector<FsEntry> list = fsboxentries(path, xdir);
    if (!opened) {
      const std::int8_t r = getrahmen();
      // The frame setting is 0 only while the window is pushed, because drawframe writes the
      // border itself.
      setrahmen(0);
      if (fsb_shadow)
        wpushs(kLeft, kRight, y, y + v.h, "");
      else
        wpush(kLeft, kRight, y, y + v.h, "");
      setrahmen(r == 0 ? 1 : r);
      opened = true;
    }
    drawframe(v, fitpath(shownpath(path), 71));
    v.count = static_cast<std::int32_t>(list.size());
    taste t;
    if (list.empty()) {
      normtxt();
      fwrt(4, y + 1, getres2(736, 2));
      get(t, curoff);
      // Any other key starts the outer loop again and so reads the directory anew.
      if (t == keyesc || t == keycr) break;
      continue;
    }
    // Preselects a file by name without regard to case; if none matches, the first entry is
    // current. The search runs again after each change of directory.
    std::int32_t sel = 0;
    for (std::int32_t i = 0; i < v.count; ++i)
      if (list[i].kind == FsEntry::file && fileuppercase(list[i].name) == vorgabe) {
        sel = i;
        break;
      }
    v.page = 0;
    v.cell = sel;
    while (v.cell >= kCells) {
      v.cell -= 4;
      v.page += 4;
    }

    // The page on the screen; -1 forces the first drawing. While the page stays the same, only the
    // cell left and the cell entered are written again.
    std::int32_t drawn = -1;
    for (;;) {
      if (v.page != drawn) {
        normtxt();
        moff();
        for (std::int32_t k = 0; k < kCells; ++k) drawcell(v, list, k);
        mon();
        drawn = v.page;
      }
      moff();
      invtxt();
      drawcell(v, list, v.cell);
      {
        const std::uint8_t saved = normattr;
        if (fsb_rcolor != 0) normattr = fsb_rcolor;
        normtxt();
        // The arrows follow the limits in move: up needs a row above the current entry, down an
        // entry four places further on.
        const std::string up = v.current() + 1 > 4 ? "\x1E" : "\xB3";
        const std::string dn = v.current() + 1 <= v.count - 4 ? "\x1F" : "\xB3";
        fwrt(kLeft, y + 1, up);
        fwrt(kRight, y + 1, up);
        fwrt(kLeft, y + 9, dn);
        fwrt(kRight, y + 9, dn);
        normattr = saved;
        normtxt();
      }
      if (fsb_info) fwrt(3, y + v.h - 1, infoline(dir, list[v.current()]));
      mon();
      if (wcursor) gotoxy(cellx(v.cell) + 4, celly(v, v.cell));
      mauszul = mauszur = mauszuo = mauszuu = true;
      get(t, wcursor ? curon : curoff);
      normtxt();
      moff();
      drawcell(v, list, v.cell);
      mon();

      // Mouse events arrive as two-byte keys. Each is replaced by Enter, Esc or an empty key, so
      // the code below never sees the event itself.
      if (t.size() == 2 && t[0] == '\0' && static_cast<unsigned char>(t[1]) >= 240 &&
          static_cast<unsigned char>(t[1]) <= 249) {
        const std::int32_t mx = _mausx(), my = _mausy();
        const bool ongrid = my >= y + 1 && my <= y + 9 && mx >= 3 && mx < 3 + 4 * 19;
        taste k;
        if (ongrid && (t == mausleft || t == mauslmoved)) {
          // Turns the position into a cell: column 45 in row y + 3 gives 2 * 4 + 42 / 19 = 10. A
          // click on an empty cell changes nothing, and a double click acts on the cell that is
          // already current.
          const std::int32_t c = (my - y - 1) * 4 + (mx - 3) / 19;
          if (v.page + c < v.count) v.cell = c;
        } else if (ongrid && t == mausldouble) {
          k = keycr;
        } else if (t == mausrup) {
          k = keyesc;
        }
        t = k;
      }
      move(v, t);
      if (t.size() == 1 && static_cast<unsigned char>(t[0]) > ' ') {
        const char c = upcase437(t[0]);
        // Starts behind the current entry and wraps round, so repeating a letter walks through its
        // matches. With 5 entries and number 3 current the order is 4, 0, 1, 2, 3.
        for (std::int32_t n = 1; n <= v.count; ++n) {
          const std::int32_t i = (v.current() + n) % v.count;
          const std::string s = list[i].shown();
          if (!s.empty() && upcase437(s[0]) == c) {
            showentry(v, i);
            break;
          }
        }
      }
      // Enter lies within 1 to 26 as well, so it counts as a letter key here only while Ctrl is
      // held.
      if (xdir && t.size() == 1 && t[0] >= 1 && t[0] <= 26 && (kb_ctrl() || t != keycr)) {
        // A drive request: this system has no drives to change to.
        errsound();
        continue;
      }
      if (t == keycr && kb_ctrl()) continue;
      if (t == keyesc || t == keycr) break;
    }

    if (t == keycr && list[v.current()].kind == FsEntry::dir) {
      path = dir + list[v.current()].name + sepof(dir) + name + ext;
      continue;
    }
    if (t == keycr && list[v.current()].kind == FsEntry::parent) {
      // Drops the closing separator, then the last name: "/a/b/" becomes "/a/". If nothing is
      // left, path stays and the same directory is listed again.
      std::string d = dir;
      if (!d.empty() && isdirsepa(d.back())) d.pop_back();
      while (!d.empty() && !isdirsepa(d.back())) d.pop_back();
      if (!d.empty()) path = d + name + ext;
      continue;
    }
    if (t == keycr) result = dir + list[v.current()].name;
    break;
  }
  // Both Esc and a choice leave through here, so the mouse area and the window pushed above are
  // popped exactly once.
  maus_popinside();
  if (opened) {
    normtxt();
    wpop();
  }
  return result;
}

void resetfileselector()
{
  fsb_shadow = false;
  fsb_info = false;
  fsb_rcolor = 0;
  wcursor = false;
}

namespace {

const ResetRegistration registeredreset{"ui/fileselector", resetfileselector};

}  // namespace

}  // namespace dunrik
