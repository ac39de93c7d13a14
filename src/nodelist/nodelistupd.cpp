/*
 * Brings the configured nodelists up to date from difference files or complete lists, and opens
 * the lookup index at start. dodiffs makes one DiffRun per call: run walks the global nodelist,
 * attempt works out the next issue number, finds or unpacks the update and hands it to applydiff
 * or copylist. The new number is saved once the list is in place. The index is rebuilt after the
 * walk, so that several updates cost one rebuild. initnodelist has to come first, since a run
 * without the global nodelist ends at once with kDiffNothing.
 */
#include "nodelist/nodelistupd.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/archive.h"
#include "app/boxes.h"
#include "app/extprog.h"
#include "app/filehelpers.h"
#include "app/toolkit.h"
#include "app/unpack.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/uihooks.h"
#include "base/upcalls.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "nodelist/nodeindex.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelistdlg.h"
#include "nodelist/nodelookup.h"
#include "nodelist/saprel.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "platform/system.h"

namespace dunrik {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBadge = "dwfidonl";

bool isleap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool statpath(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode); }

// The first line of a text file, without its line end; "" when missing.
std::string firstline(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  std::string line;
  // getline removes the LF but leaves the CR of a DOS line; the loop below takes that off, and a
  // 0x1A end mark too, so that headers from differently ended files compare equal.
  std::getline(f, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == '\x1A')) line.pop_back();
  return line;
}

// A name the configuration gives for an update or a list: a plain file
// name, nothing that leads into another directory.
bool plainname(const std::string& name)
{
  // Backslash and colon are plain characters in a Linux name but separate directories and drives
  // in DOS paths, so they are refused in addition to what safeentryname rejects.
  return safeentryname(name) && name.find_first_of("\\:") == std::string::npos;
}

// One run of the update: the log, the name filter and the result marks.
class DiffRun {
 public:
  DiffRun(const std::string& files, bool autorun) : autorun_(autorun)
  {
    // Splits the picked path after its last separator of either style: "IN/NODEDIFF.A07" gives
    // directory "IN/" and filter "NODEDIFF.A07". The separator stays in dir_ because names are
    // appended to it directly.
    std::size_t p = files.find_last_of("/\\");
    dir_ = p == std::string::npos ? std::string() : files.substr(0, p + 1);
    filter_ = p == std::string::npos ? files : files.substr(p + 1);
    if (filter_ == "*.*" || filter_ == "*") filter_.clear();
    tickdir_ = dospath(dir_) == dospath(filepath) ? filepath + "TICK\\" : std::string();
  }

  std::uint8_t run();

 private:
  void log(const std::string& text);
  // An error box; timed in unattended runs, so that they go on.
  void error(int nr) const
  {
    if (autorun_) trfehler(nr, 20);
    else rfehler(nr);
  }
  bool passes(const std::string& name) const { return filter_.empty() || fnupper(name) == fnupper(filter_); }
  // The path of name in the update directory (or the TICK directory
  // below the file directory); "" when it is in neither.
  std::string find(const std::string& name) const
  {
    if (name.empty() || !plainname(name)) return {};
    std::vector<std::string> dirs{dir_};
    if (!tickdir_.empty()) dirs.push_back(tickdir_);
    for (const std::string& d : dirs) {
      const std::string p = dospath(d + name);
      struct stat st{};
      if (statpath(p, st)) return p;
    }
    return {};
  }
  bool attempt(long index, long& trynr);
  bool applydiff(long index, const std::string& update, long next);
  bool copylist(long index, const std::string& update, long next);

  bool autorun_;
  std::string dir_, filter_, tickdir_;
  bool logged_ = false;
  bool any_ = false;
  std::uint8_t last_ = kDiffNothing;
};

void DiffRun::log(const std::string& text)
{
  debuglog(kBadge, text, 1);
  std::ofstream f(nodelistlogname(), std::ios::binary | std::ios::app);
  if (!f) return;
  if (!logged_) f << "\r\n";
  logged_ = true;
  const std::tm t = localnow();
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "%02d.%02d.%02d %02d:%02d:%02d  ", t.tm_mday, t.tm_mon + 1, t.tm_year % 100,
                t.tm_hour, t.tm_min, t.tm_sec);
  f << stamp << text << "\r\n";
}

bool DiffRun::applydiff(long index, const std::string& update, long next)
{
  TNodeListItem& it = nodelist->getitem(index);
  const std::string listname = nodelist->getfilename(index);
  const std::string listpath = fidofile(listname);
  // A difference file begins with a copy of the first line of the list it was made for, so unequal
  // first lines mean it belongs to another issue. The list and its number then stay as they are.
  if (firstline(listpath) != firstline(update)) {
    trfehler1(2111, listname, 30);
    log(getreps2(2130, 3, listname));
    return false;
  }
  const std::string newname = replnr(it.flistfile, next);
  log(listname + " + " + update + " -> " + newname);
  try {
    processlist(listpath, update);
  } catch (const SaprelError& e) {
    debuglog(kBadge, e.what(), 1);
    error(2112);
    log(getreps2(2130, 4, listname));
    return false;
  }
  // Reached when processlist did not throw, so a failed run leaves the configuration on the old
  // issue number.
  it.fnumber = static_cast<int32_t>(next);
  nodelist->saveconfigtofile();
  if (it.flistfile == "NODELIST.###") shrinknodelist(false);
  return true;
}

bool DiffRun::copylist(long index, const std::string& update, long next)
{
  TNodeListItem& it = nodelist->getitem(index);
  const std::string oldpath = fidofile(nodelist->getfilename(index));
  const std::string newpath = fidofile(replnr(it.flistfile, next));
  struct stat su{}, sn{}, so{};
  if (!statpath(update, su)) return false;
  if (statpath(newpath, sn) && sn.st_size == su.st_size && filetime(update) == filetime(newpath)) {
    last_ = kDiffIdentical;
    return false;
  }
  const std::int64_t oldsize = statpath(oldpath, so) ? so.st_size : 0;
  const std::int64_t free = diskfree(fidofile(""));
  if (free >= 0 && free + oldsize < su.st_size + 8192) {
    error(2113);
    log(getreps2(2130, 5, fs::path(update).filename().string()));
    return false;
  }
  log(update + " -> " + newpath);
  // The copy goes through a work file and a rename: the list in place
  // stays until the new one is whole.
  if (!filecopy(update, newpath)) {
    log(getreps2(2130, 6, fs::path(update).filename().string()));
    return false;
  }
  // A fixed name without # marks was overwritten in place, so there is neither an old file to
  // delete nor a number to save.
  if (replnr(it.flistfile, next) != it.flistfile) {
    // Without this test, a new issue stored under the same path as the old one would be deleted
    // right after the copy.
    if (dospath(oldpath) != dospath(newpath)) {
      std::error_code ec;
      fs::remove(oldpath, ec);
    }
    it.fnumber = static_cast<int32_t>(next);
    nodelist->saveconfigtofile();
  }
  return true;
}

bool DiffRun::attempt(long index, long& trynr)
{
  const long next = nextissue(trynr, prevyeardays());
  // Handed back to run through the reference, so that the following attempt looks one week further
  // even when this one finds nothing.
  trynr = next;
  TNodeListItem& it = nodelist->getitem(index);
  const std::string arcname = replnr(it.fupdatearc, next);
  const std::string updname = replnr(it.fupdatefile, next);
  const std::string arcpath = find(arcname);
  std::string updpath = find(updname);
  bool unpacked = false;
  if (!arcpath.empty() && passes(arcname) && !updname.empty() && plainname(updname)) {
    const std::string old = dospath(dir_ + updname);
    std::error_code ec;
    // A leftover file of this name must go first, or it could be taken for the freshly unpacked
    // one.
    if (existf(old)) fs::remove(old, ec);
    log(getreps2(2130, 1, updname + " from " + arcname));
    if (uniextract(arcpath, dir_.empty() ? "." : dir_, updname)) {
      updpath = dospath(dir_ + updname);
      unpacked = true;
    } else {
      log(getreps2(2130, 2, arcname));
      updpath.clear();
    }
    // The filter has done its work once the picked archive turned up; from here on the run also
    // takes other updates it finds.
    filter_.clear();
  }
  if (updpath.empty() || !(unpacked || passes(updname))) return false;

  if (!it.fprocessor.empty()) {
    std::string cmd = it.fprocessor;
    std::string shown = cmd;
    const std::size_t p = findplaceholder(shown, "$FILE");
    if (p != std::string::npos) shown.replace(p, 5, updpath);
    log(shown);
    // The path reaches the shell as one word, never as shell text.
    CommandValues values;
    values.putname(cmd, "$FILE", updpath, false);
    runshell(cmd, 600, 1);
  }
  const bool applied = it.fdodiff ? applydiff(index, updpath, next) : copylist(index, updpath, next);
  // The unpacked copy goes whether or not it could be applied; the archive is a separate matter,
  // decided below.
  if (unpacked) {
    std::error_code ec;
    fs::remove(updpath, ec);
  }
  if (applied) {
    any_ = true;
    last_ = kDiffApplied;
    if (autorun_ && it.fdelupdate) {
      std::error_code ec;
      if (!arcpath.empty()) fs::remove(arcpath, ec);
      if (!unpacked) fs::remove(updpath, ec);
    }
  }
  return applied;
}

std::uint8_t DiffRun::run()
{
  if (!nodelist) return kDiffNothing;
  for (long i = 0; i < nodelist->count(); ++i) {
    const std::string name = nodelist->getitem(i).flistfile;
    const bool numbered = replnr(name, 0) != name;
    long trynr = nodelist->getitem(i).fnumber;
    int attempts = 0;
    // A numbered list goes on after a success to catch up on missed weeks: from issue 100, files
    // 107 and 114 are both applied, and a missing 121 ends the loop for differences. A difference
    // needs the issue right before it, so the first gap stops it. A complete list may skip weeks,
    // so misses are passed over until five attempts, successful ones included, have been made.
    for (;;) {
      ++attempts;
      const bool applied = attempt(i, trynr);
      if (!numbered) break;
      if (applied) continue;
      if (nodelist->getitem(i).fdodiff || attempts >= 5) break;
    }
  }
  if (any_) {
    if (nodelist->fopen) closenodeindex();
    nodelist->fopen = false;
    if (makenodelistindex()) opennodeindex(fidofile("NODELIST.IDX"));
  }
  return last_;
}

}  // namespace

std::string replnr(const std::string& fn, long number)
{
  std::string s = fn;
  // The longer mark is tried first because "##" would match inside "###". With number 107, "X.###"
  // becomes "X.107" and "X.Z##" becomes "X.Z07".
  std::size_t p = s.find("###");
  if (p != std::string::npos) return s.replace(p, 3, formi(static_cast<int32_t>(number), 3));
  p = s.find("##");
  if (p != std::string::npos) return s.replace(p, 2, formi(static_cast<int32_t>(number % 100), 2));
  return s;
}

// Adds seven days and wraps at the year's end: with 365 days, 358 gives 365, and 360 gives 366 %
// 365 + 1 = 2. Taking the one out before the modulo and adding it after keeps a 0 from coming out.
long nextissue(long number, int prevyeardays) { return (number + 6) % prevyeardays + 1; }

int prevyeardays() { return isleap(localnow().tm_year + 1900 - 1) ? 366 : 365; }

std::string nodelistlogname() { return dospath(logpath + "NODELIST.LOG"); }

void initnodelist()
{
  nodelist = std::make_unique<TNodeList>();
  nodelist->loadconfigfromfile();
  for (long i = 0; i < nodelist->count(); ++i) {
    const std::string name = nodelist->getfilename(i);
    if (!existf(fidofile(name))) trfehler1(214, name, 10);
  }
  if (nodelist->count() == 0) return;
  const std::string idx = fidofile("NODELIST.IDX"), uidx = fidofile("NODEUSER.IDX"), cfg = nodelstcfgname();
  std::error_code ec;
  bool outdated = !existf(idx) || !existf(uidx);
  if (!outdated) {
    const auto tc = fs::last_write_time(cfg, ec), tu = fs::last_write_time(uidx, ec);
    if (tc > tu) {
      outdated = true;
      // A configuration dated in the future would outdate every index.
      const auto now = fs::file_time_type::clock::now();
      if (tc > now) fs::last_write_time(cfg, now, ec);
    }
  }
  if (outdated) makenodelistindex();
  const bool existed = existf(idx);
  if (!existed) return;
  opennodeindex(idx);
  // opennodeindex deletes an index it finds damaged and tries a rebuild itself; if the file is
  // still gone, one more build is made here.
  if (existed && !existf(idx)) {
    if (makenodelistindex()) opennodeindex(idx);
  }
}

std::uint8_t dodiffs(const std::string& files, bool autorun)
{
  DiffRun run(files, autorun);
  return run.run();
}

void manualdiff()
{
  std::string s = dospath(filepath) + "*.*";  // shown with the system's own separators
  bool useclip = false;
  if (!readfilename(getres(1020), s, true, useclip)) return;
  if (!existf(s)) {
    rfehler1(22, fitpath(shownpath(s), 40));
    return;
  }
  switch (dodiffs(s, false)) {
    case kDiffNothing: rfehler(1010); break;
    case kDiffIdentical: rfehler(2124); break;
    default: break;
  }
}

}  // namespace dunrik
