// The directory part of the start-up checks: program and start directories,
// the write test, the autostart window, the configured and fixed
// directories, temporary files, disk space and the user-list columns.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <filesystem>
#include <iostream>
#include <ostream>

#include "app/appscreen.h"
#include "app/boxes.h"
#include "app/cmdline.h"
#include "app/startchecks.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fatal.h"
#include "base/fileio.h"
#include "base/upcalls.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "database/dberror.h"
#include "dwlib/charsets/charset_codec.h"
#include "platform/dosfile.h"
#include "platform/fileenv.h"
#include "platform/find.h"
#include "platform/path.h"
#include "platform/system.h"
#include "platform/terminal.h"
#include "ui/cursor.h"
#include "ui/keyhelp.h"
#include "ui/keyloop.h"
#include "ui/screenoutput.h"

namespace dunrik {

std::string libdir;
std::string shellpath;
std::string editname;
std::string highlightname;
std::int32_t locgruppe = 0;
std::uint8_t usrfeldpos1 = 1, usrfeldpos2 = 2;
std::int32_t lastdz = 0;

namespace {

std::string withslash(std::string d) { return d.empty() || isdirsepa(d.back()) ? d : d + "/"; }

// A console line before the screen exists: code page 437 shown as UTF-8.
void conwrite(const std::string& cp437)
{
  std::cout << recodecharset(cp437, csCP437, csUTF8) << '\n' << std::flush;
}

// Ends the start with text lines on the user's terminal: the full screen
// is closed first, so that the lines are seen.
[[noreturn]] void refuse(const std::vector<std::string>& lines, int code)
{
  fatalcleanupnow();
  for (const std::string& l : lines) conwrite(l);
  fatalexit(code);
}

// The directory of the language and help files: beside the program, or
// the share directory of an installed one.
std::string resourcedirectory(const std::string& exedir)
{
  if (!dosfind(exedir + "tamrix-*.res", 0).empty()) return exedir;
  const std::string share = exedir + "../share/dunrik/";
  if (!dosfind(share + "tamrix-*.res", 0).empty()) return share;
  return exedir;
}

std::string currentdirectory()
{
  std::error_code ec;
  return withslash(std::filesystem::current_path(ec).string());
}

bool isdir(const std::string& d) { return ispath(d); }

// A directory name without its trailing separator.
std::string bare(const std::string& d)
{
  return !d.empty() && isdirsepa(d.back()) ? d.substr(0, d.size() - 1) : d;
}

bool makedir(const std::string& d) { return ::mkdir(dospath(d).c_str(), 0700) == 0 || isdir(d); }

// Creates d (below the program directory when own) unless it exists; an
// internal error when that fails.
void testdir(const std::string& d, bool own)
{
  const std::string p = (own ? ownpath : std::string()) + bare(d);
  if (p.empty() || isdir(p)) return;
  if (!makedir(p)) interr(getreps(203, p) + "\x07");
}

// "hh:mm:ss" of the number hhmm, the seconds given.
std::string windowtime(const std::string& s, const char* secs)
{
  const int32_t n = ival(s);
  return formi(n / 100, 2) + ":" + formi(n % 100, 2) + ":" + secs;
}

}  // namespace

std::string programdirectory()
{
  std::string home = dunrik::getenv("DUNRIK_HOME");
  if (home.empty()) home = withslash(dunrik::getenv("HOME")) + ".dunrik";
  // A relative home is taken from the directory the program was started
  // in; the program then works inside it, so the variable is made absolute
  // for every later look (and for the programs it starts).
  if (!home.empty() && home[0] != '/') {
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(home, ec);
    if (!ec) {
      home = abs.lexically_normal().string();
      if (!dunrik::getenv("DUNRIK_HOME").empty()) ::setenv("DUNRIK_HOME", home.c_str(), 1);
    }
  }
  return withslash(home);
}

void initdirs()
{
  std::error_code ec;
  tamrixexepath = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  ownpath = programdirectory();
  std::filesystem::create_directories(bare(ownpath), ec);
  libdir = resourcedirectory(ownexedir());
  docdir = libdir;
  testcd();
  shellpath = currentdirectory();
  if (shellpath != ownpath) std::filesystem::current_path(bare(ownpath), ec);
}

void testcd()
{
  const std::string fn = ownpath + "dwtest.tmp";
  TextFile t(fn);
  if (t.rewrite(0600) && t.close()) {
    ::unlink(dospath(fn).c_str());
    return;
  }
  ioresult();
  refuse({"", dw_dw + " kann nicht von einem schreibgesch\x81tzten Laufwerk gestartet",
          "werden. Kopieren Sie das Programm bitte auf Festplatte."},
         1);
}

std::string lockholder()
{
  std::string pid;
  TextFile f(ownpath + kLockFile);
  if (f.reset()) {
    f.readln(pid);
    f.close();
  }
  ioresult();
  return pid.substr(0, pid.find_first_not_of("0123456789"));
}

void lockhome()
{
  static int held = -1;
  if (held >= 0) return;
  const std::string fn = dospath(ownpath + kLockFile);
  const int fd = ::open(fn.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    debuglog("start", "no lock file " + fn + ": " + std::strerror(errno), 1);
    return;
  }
  // The lock belongs to the open file: it ends with the process, so a file
  // left by a program that is gone is taken over here.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    const std::string pid = lockholder();
    const std::string line2 = getreps2(207, 2, pid.empty() ? "?" : pid);
    refuse({"", getreps2(207, 1, bare(ownpath)), line2, ""}, 1);
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
    debuglog("start", "cannot write the lock file " + fn, 1);
  held = fd;
}

void testautostart()
{
  const std::string& w = parautost;
  const size_t p = w.find('-');
  if (p == std::string::npos) return;
  const std::string f = windowtime(w.substr(0, p), "00");
  const std::string t = windowtime(w.substr(p + 1), "59");
  const std::time_t now = wallclock();
  std::tm tm{};
  localtime_r(&now, &tm);
  const std::string c = formi(tm.tm_hour, 2) + ":" + formi(tm.tm_min, 2) + ":" + formi(tm.tm_sec, 2);
  if (f < t)
    quit = quit || c < f || c > t;
  else
    quit = quit || (c < f && c > t);
}

void test_pfade()
{
  std::string* const dirs[] = {&logpath, &temppath, &extractpath, &sendpath};
  const int errors[] = {204, 201, 202, 203};
  for (std::string* d : dirs) testdir(*d, false);
  for (int i = 0; i < 4; ++i) {
    std::string& d = *dirs[i];
    if (d.empty())
      d = ownpath;
    else if (!isdir(bare(d)))
      trfehler(errors[i], 60);
  }
  editname = sendpath + "*.*";
  for (const char* d : {"SPOOL\\", "SPOOL\\JANUS\\", "FIDO\\", "AUTOEXEC\\", "BAD\\"}) testdir(d, true);
  if (!filepath.empty() && !isdir(bare(filepath)) && !makedir(bare(filepath))) {
    filepath = ownpath + "FILES\\";
    testdir("FILES\\", true);
  }
}

void deltmpfiles(const std::string& mask) { erase_mask(mask); }

void testdiskspace()
{
  if (parnomem) return;
  const std::int64_t f = fileenv().diskfree(dospath(ownpath));
  if (f <= 0) return;
  if (f < kMinFreeBytes) {
    errsound();
    errsound();
    const std::string text = getreps(205, ownpath);
    fatalcleanupnow();
    dosoutput();
    exitscreen(0);
    refuse({text, ""}, 1);
  }
  if (f / 1048576 < minmb) {
    int x = 0, y = 0;
    msgbox(51, 8, "", x, y);
    wrt(x + 3, y + 1, getres2(206, 1));
    wrt(x + 3, y + 3, getreps2(206, 2, strsr(static_cast<double>(f / 1048576), 1)));
    wrt(x + 3, y + 4, getreps2(206, 3, ownpath));
    wrt(x + 3, y + 6, getres(12));
    freeres();
    errsound();
    errsound();
    // The shell key stays off while the warning waits.
    Proc shell = fnproc[0][9];
    fnproc[0][9] = dummyfn;
    wkey(30, false);
    fnproc[0][9] = shell;
    closebox();
  }
}

void openbaseatstart(const std::function<void()>& open)
{
  try {
    open();
  } catch (const DbIoError& e) {
    if (e.code() != 101) throw;
    debuglog("start", std::string("message base: disk full: ") + e.what(), 1);
    errsound();
    errsound();
    const std::string line1 = getreps2(208, 1, ownpath);
    const std::string line2 = getres2(208, 2);
    fatalcleanupnow();
    dosoutput();
    exitscreen(0);
    refuse({"", line1, line2, ""}, 1);
  }
}

void endontablefailure(int code, const std::string& what)
{
  debuglog("start", "the message base could not be written: " + what, 1);
  const std::string line1 = getreps2(2900, 1, ioerror(code, what));
  const std::string line2 = getres2(2900, 2);
  const std::string line3 = code == 101 ? getreps2(2900, 3, ownpath) : std::string();
  logerror(line1);
  if (terminalisopen()) {
    const int width = static_cast<int>(std::max({line1.size(), line2.size(), line3.size()})) + 6;
    int x = 0, y = 0;
    msgbox(std::min(width, 78), 8, "", x, y);
    wrt(x + 3, y + 1, line1.substr(0, 72));
    wrt(x + 3, y + 3, line2.substr(0, 72));
    wrt(x + 3, y + 4, line3.substr(0, 72));
    wrt(x + 3, y + 6, getres(12));
    freeres();
    errsound();
    wkey(60, false);
    closebox();
  }
  fatalcleanupnow();
  dosoutput();
  exitscreen(0);
  refuse({"", line1, line2, line3, ""}, 1);
}

void getusrfeldpos()
{
  usrfeldpos1 = 1;
  usrfeldpos2 = 2;
  for (char c : usrfeldtausch) {
    if (c == 'A') break;
    switch (c) {
      case 'B': usrfeldpos1 += 10; break;
      case 'F': usrfeldpos1 += 5; usrfeldpos2 += 4; break;
      case 'G': usrfeldpos1 += 3; break;
      case 'H': usrfeldpos1 += 7; break;
      case 'K': usrfeldpos1 += 31; usrfeldpos2 += 31; break;
      default: break;
    }
  }
  if (usrfeldpos2 == 33) usrfeldpos2 = 32;
}

}  // namespace dunrik
