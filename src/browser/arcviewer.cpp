#include "browser/arcviewer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/appscreen.h"
#include "app/archive.h"
#include "app/boxes.h"
#include "app/colours.h"
#include "app/files.h"
#include "app/filehelpers.h"
#include "app/fkeyprog.h"
#include "app/listfile.h"
#include "app/unpack.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/browserhooks.h"
#include "browser/mimeparts.h"
#include "browser/reader.h"
#include "msgbase/viewstate.h"
#include "platform/path.h"
#include "platform/system.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyhelp.h"
#include "ui/keys.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik {

namespace {

constexpr int kHelpViewer = 67;
constexpr std::size_t kMaxLevels = 3;

struct Level {
  int8_t typ;
  std::string name;
};
std::vector<Level> abuf;  // one per open viewer level
std::string exdir;        // target of an "X" run; empty while looking into an entry
std::string lastextracted;  // where the last entry of an "X" run landed

std::string dt(uint16_t d, uint16_t t)
{
  auto two = [](int v) { return formi(v, 2); };
  return two(d & 31) + "." + two((d >> 5) & 15) + "." + two(((d >> 9) + 80) % 100) + "  " + two(t >> 11) + ":" +
         two((t >> 5) & 63) + ":" + two((t & 31) * 2);
}

std::string prozent(int64_t org, int64_t comp)
{
  if (org <= 0 || org < comp) return sp(5);
  return strsrnp(static_cast<double>(comp) / static_cast<double>(org) * 100.0, 3, 1).substr(0, 5);
}

std::string num11(int64_t v)
{
  std::string s = std::to_string(v);
  return s.size() < 11 ? sp(static_cast<int>(11 - s.size())) + s : s;
}

void headerrow(int typ)
{
  attrtxt(col.colarcstat);
  wrt(1, 4, forms(getres(464), screenwidth));
  wrt(77, 4, arcname(std::abs(typ)));
}

// Deletes the regular files (and links, never their targets) below dir,
// then the emptied directories and dir itself.
void clearprivatedir(const std::string& dir)
{
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      const std::string p = dir + "/" + n;
      struct stat st{};
      if (::lstat(p.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode))
        clearprivatedir(p);
      else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
        ::unlink(p.c_str());
    }
    ::closedir(d);
  }
  ::rmdir(dir.c_str());
}

// A fresh private directory for looking into one entry.
std::string lookdir()
{
  std::string base = privatetempdir();
  if (base.empty()) return {};
  std::string tmpl = base + "arcXXXXXX";
  if (!::mkdtemp(tmpl.data())) return {};
  return tmpl + "/";
}

void showarch(const std::string& line);

// The extension of an entry's name when it is a plain one (".txt"), else
// nothing.
std::string plainext(const std::string& name)
{
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos || dot + 1 == name.size() || name.size() - dot > 5)
    return {};
  const std::string ext = name.substr(dot);
  return std::all_of(ext.begin() + 1, ext.end(), [](unsigned char c) { return std::isalnum(c) != 0; }) ? ext : std::string();
}

void showentry(const std::string& file, const std::string& name)
{
  int kind = arctype(file);
  if (arcrestricted(kind)) kind = 0;
  if (kind == 0) {
    std::string d, n, ext;
    fsplit(name, d, n, ext);
    TMessageViewer viewer;
    viewer.getfromextension(ext);
    if (viewer.isinternal())
      listfile(file, name, true, false, false, 0);
    else
      viewer.viewfile(file, false);
  } else if (abuf.size() >= kMaxLevels) {
    rfehler(432);
  } else {
    viewarchive(file, kind);
  }
}

void showarch(const std::string& line)
{
  const Level level = abuf.back();
  const std::string name = arclinename(line);
  std::string decomp;
  if (!getdecomp(level.typ, decomp) || !unpackerinstalled(decomp)) {
    exdir.clear();
  } else if (!exdir.empty()) {
    // An entry inside a folder lands with its folder, or without it where
    // the unpacker drops folders: a file in either place is in the way.
    // The names as the unpacker writes them, not by DOS rules.
    std::vector<std::string> targets{entrypath(exdir, name)};
    if (const std::size_t slash = name.rfind('/'); slash != std::string::npos)
      targets.push_back(entrypath(exdir, name.substr(slash + 1)));
    bool go = true;
    for (const std::string& target : targets) {
      if (!go || !isregularfile(target)) continue;
      if (fnupper(exdir) == fnupper(ownpath)) {
        rfehler(429);
        go = false;
      } else if (readjn(getreps(461, fitpath(target, 40)), false)) {
        ::unlink(target.c_str());
      } else {
        go = false;
      }
    }
    // What did not arrive is said with its reason, and the run stops there.
    if (go) {
      const EntryResult r = extractentry(level.name, level.typ, exdir, name);
      if (r.how != EntryUnpack::done) {
        debuglog("dw4o", "not unpacked: " + name, 2);
        entryrefusal(r, name);
        exdir.clear();
      } else {
        lastextracted = r.file;
      }
    }
  } else {
    const std::string dir = lookdir();
    if (!dir.empty()) {
      const EntryResult r = extractentry(level.name, level.typ, dir, name);
      // Shown under a plain name of the private directory: the entry's own
      // name may be one the DOS rules read otherwise ("-ht.." is "-ht").
      const std::string shown = dir + "ENTRY" + plainext(name);
      if (r.how == EntryUnpack::done && ::rename(r.file.c_str(), dospathnew(shown).c_str()) == 0)
        showentry(shown, name);
      else
        entryrefusal(r, name);
      clearprivatedir(dir.substr(0, dir.size() - 1));
    }
  }
  headerrow(level.typ);
  keyboard(keydown);
}

// The file of a function-key program's $FILE while the viewer is open: the
// entry under the bar, unpacked into the temporary directory as Enter would
// but not shown. Empty when it could not be unpacked.
std::string a_getfilename(TLister& l)
{
  const std::string line = l.getselection();
  const std::string name = arclinename(line);
  if (name.empty() || temppath.empty()) return {};
  const std::string old = exdir, keys = forwardkeys;
  exdir = temppath;
  lastextracted.clear();
  showarch(line);
  const bool unpacked = !exdir.empty();
  exdir = old;
  forwardkeys = keys;  // the bar stays where it is
  return unpacked && isregularfile(lastextracted) ? lastextracted : std::string();
}

void arcspecial(TLister& l, taste& t)
{
  if (t == "x" || t == "X") {
    // The directory as this system writes it.
    std::string dir = shownpath(extractpath);
    int x = 1, y = 1;
    const std::string label = getres(463);
    const int width = static_cast<int>(label.size()) + 46;
    const auto opened = masks;
    dialog(width, 3, getres(462), x, y);
    if (masks == opened) openmask(x, x + width - 3, y, y, false);  // a box without its own form
    maddstring(3, 2, label, dir, 40, 79, "");
    bool brk = false;
    readmask(brk);
    closemask();
    closebox();
    if (brk) return;
    dir = adddirsepa(trim(dir));
    if (!validfilename(dir + "test.$$1") || !ispath(dir)) {
      rfehler(433);
      return;
    }
    const std::string old = exdir;
    exdir = dir;
    std::vector<std::string> lines;
    for (std::string s = l.firstmarked(); s != TLister::endmarker; s = l.nextmarked()) lines.push_back(s);
    for (const std::string& s : lines) {
      if (exdir.empty()) break;
      showarch(s);
    }
    exdir = old;
    return;
  }
  const auto outer = getfilename;
  getfilename = [&l](int, int) { return a_getfilename(l); };
  const std::string typed = forwardkeys;
  forwardkeys.clear();
  test_fkeys(t);
  keyboard(typed);
  getfilename = outer;
  listext(l, t);
}

}  // namespace

std::string arcline(const ArchRec& ar)
{
  if (ar.name.empty() && !ar.path.empty()) return forms("*" + ar.path, 80) + ar.path;
  // An entry inside a folder is named with its folder, as the unpackers
  // know it.
  std::string full = ar.path + ar.name;
  std::replace(full.begin(), full.end(), '\\', '/');
  return std::string(ar.path.empty() ? " " : "*") + forms(ar.name, 12) + num11(ar.orgsize) + num11(ar.compsize) +
         "   " + prozent(ar.orgsize, ar.compsize) + "  " + forms(ar.method, 10) + dt(ar.datum, ar.uhrzeit) + sp(7) +
         full;
}

std::string arclinename(const std::string& line) { return line.size() > 79 ? trim(line.substr(79)) : std::string(); }

int8_t viewarchive(const std::string& fn, int typ)
{
  std::string name = fn;
  std::string copy;
  if (std::abs(typ) == arcDWC) {
    // The DWC unpacker works on a copy, never on the archive itself.
    copy = temps(static_cast<int32_t>(std::min<int64_t>(_filesize(fn), INT32_MAX)));
    if (copy.empty() || !filecopy(fn, copy)) return 0;
    name = copy;
  }
  auto lister = std::make_unique<TLister>(1, static_cast<uint8_t>(screenwidth), 5,
                                          static_cast<uint8_t>(screenlines - fnkeylines - 1), 1, "/NS/SB/M/NLR/");
  lister->FOnEnter = [](const std::string& line) { showarch(line); };
  lister->FOnKeyPressed = arcspecial;
  ArchRec ar;
  // Only the first 80 columns of a line are shown; the entry's name
  // behind them is how a line is mapped back to its entry.
  lister->FOnDisplayLine = [](std::int32_t x, std::int32_t y, std::int32_t, std::int32_t columns, std::string& line) {
    fwrt(x, y, forms(line.substr(0, std::min<std::size_t>(line.size(), 80)), columns));
  };
  openarchive(name, static_cast<int8_t>(typ), ar);
  // What the viewer covers comes back when it closes: the key line, and
  // the screen under it (a part list reopens over the message list).
  const std::int32_t keysbefore = lastkeys;
  const ScreenLayer layer;
  std::unique_ptr<SavedScreen> under;
  sichern(under);
  showkeys(11);
  abuf.push_back({static_cast<int8_t>(typ), name});
  headerrow(typ);
  // The list area under the header row and the viewer's key line, at every
  // size of the screen.
  lister->followscreen([] {},
                       [l = lister.get(), typ] {
                         showkeys(11);
                         headerrow(typ);
                         l->setsize(1, static_cast<uint8_t>(std::min(screenwidth, 255)), 5,
                                    static_cast<uint8_t>(std::min(screenlines - fnkeylines - 1, 255)));
                       });
  for (; !ar.ende; arcnext(ar)) lister->addline(arcline(ar));
  closearchive(ar);

  exdir.clear();
  const bool savedllh = llh;
  const uint8_t savedmakros = listmakros;
  llh = true;
  listexit = 0;
  listmakros = 16;
  pushhp(kHelpViewer);
  lister->show();
  pophp();
  listmakros = savedmakros;
  llh = savedllh;
  abuf.pop_back();
  lister.reset();
  holen(under);
  attrtxt(col.colkeys);
  wrt(1, 2, sp(screenwidth));
  showkeys(keysbefore);
  if (!copy.empty()) safedeletefile(copy);
  if (!abuf.empty()) headerrow(abuf.back().typ);
  aufbau = true;
  return listexit;
}

void filearcviewer(std::string fn)
{
  if (fn.empty()) fn = "*.*";
  if (fn.find_first_of("?*") != std::string::npos) {
    bool useclip = true;
    if (!readfilename(getres(465), fn, true, useclip)) return;
  }
  if (!existf(fn)) {
    rfehler1(22, fitpath(shownpath(fn), 40));
    return;
  }
  int kind = arctype(fn);
  if (arcrestricted(kind)) kind = 0;
  if (kind == 0) {
    const uint8_t saved = listmakros;
    listmakros = 16;
    while (listfile(fn, fn, true, false, false, 0) == -4) {
    }
    listmakros = saved;
  } else {
    viewarchive(fn, kind);
  }
}

void installarcviewer()
{
  installbrowsercommand("filearcviewer", [](View&, const CmdArgs& a) { filearcviewer(a.empty() ? "" : a[0]); });
  installbrowsercommand("mimedecode", [](View&, const CmdArgs&) { mimedecode(); });
}

}  // namespace dunrik
