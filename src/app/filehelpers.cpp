/*
 * Services for dialogs that ask for files and servers, and for copying, dating and converting
 * files. Names go through dospath() before they reach the system calls. Failures come back as
 * false or an empty string, and some functions show an error box first, so a caller should not
 * assume that every false has been reported. readfilename() uses getline() for its URL and mail
 * entries, and completeboxname() is seekleftbox() with a table opened around it.
 */
#include "app/filehelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>

#include "app/toolkit.h"
#include "base/appservices.h"
#include "base/clip.h"
#include "base/datetime.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/dbindex.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "platform/dosfile.h"
#include "platform/path.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

// Accepts regular files only, following links; an empty name, a directory or a device gives false.
bool statfile(const std::string& fn, struct stat& st)
{
  return !fn.empty() && ::stat(dospath(fn).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string getline()
{
  TLister* l = lastlister;
  if (l == nullptr) return "";
  // Marked lines take precedence over the selection bar. The end marker means that no marked line
  // was found and must not reach the caller as text.
  if (l->fselcount != 0) {
    std::string s = l->firstmarked();
    return s == TLister::endmarker ? "" : s;
  }
  return l->fselbar ? l->getselection() : "";
}

bool readfilename(const std::string& txt, std::string& s, bool subs, bool& useclip)
{
  const std::string label = getres(106);
  const int width = static_cast<int>(label.size()) + 45;
  int x = 1, y = 1;
  const auto opened = masks;
  dialog(width, 3, txt, x, y);
  if (masks == opened) openmask(x, x + width - 3, y, y, false);  // a box without its own form
  if (!clipboard) useclip = false;
  s = shownpath(s);
  maddstring(3, 2, label, s, 37, 255, "");
  // Each literal is split after \xF9 because the 'C' that follows is itself a hexadecimal digit
  // and would join the escape.
  if (useclip) mappsel(false, "Clipboard\xF9" "Clipboard (URL)\xF9" "Clipboard (MAIL)");
  bool brk = false;
  readmask(brk);
  closemask();
  closebox();
  if (brk) {
    useclip = false;
    return false;
  }
  if (useclip) {
    const std::string up = fnupper(s);
    if (up == "CLIPBOARD") {
      s = tempfile(temppath);
      // No clipboard yet: an empty file, which a writer fills and hands over.
      if (!s.empty() && !existf(clipfilename())) return true;
      // On failure the temporary file is deleted here, and useclip is cleared so that the caller
      // has nothing to clean up.
      if (s.empty() || !cliptofile(s)) {
        if (!s.empty()) _era(s);
        s.clear();
        useclip = false;
        return false;
      }
      return true;
    }
    if (up == "CLIPBOARD (MAIL)") {
      string2clip(mailstring(getline(), false));
      return false;
    }
    if (up == "CLIPBOARD (URL)") {
      const std::string line = getline();
      int ux = 0, uy = 0;
      if (findurl(line, ux, uy)) string2clip(copystr(line, ux, uy - ux));
      return false;
    }
    // An ordinary name was entered. The flag has to be cleared, since a caller that still finds it
    // set deletes the file after use.
    useclip = false;
  }
  // Input that names no file becomes a mask: nothing gives "*.*" and "C:" gives "C:*.*". The
  // wildcard then leads to the file selector below; if that returns an empty name, the result is
  // false without an error message.
  if (trim(s).empty() || (s.size() == 2 && s[1] == ':') || isdirsepa(lastchar(s)))
    s += "*.*";
  else if (ispath(s))
    s = adddirsepa(s) + "*.*";
  if (s.find_first_of("*?") != std::string::npos) s = appdialogs->file_box(s, subs);
  if (!s.empty() && !validfilename(s)) {
    rfehler(3);
    s.clear();
  }
  return !s.empty();
}

namespace {

// Buttons: 1 append, 2 overwrite, 3 cancel.
bool askoverwrite(const std::string& fname, int defaultbutton, bool& brk)
{
  struct stat st{};
  if (::stat(dospath(fname).c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) {
    rfehler(9);  // read-only
    brk = true;
    return false;
  }
  int x = 1, y = 1;
  msgbox(57, 5, "", x, y);
  fwrt(x + 2, y + 1, fitpath(shownpath(fname), 28) + getres(117));
  const int button = appdialogs->readbutton(x + 2, y + 3, getres(118), defaultbutton, 76);
  closebox();
  // Leaving the box in any way other than with the first two buttons counts as cancelling.
  brk = button != 1 && button != 2;
  return button == 2;
}

}  // namespace

bool overwrite(const std::string& fname, bool replace, bool& brk)
{
  return askoverwrite(fname, replace ? 2 : 1, brk);
}

bool overwriteorcancel(const std::string& fname, bool& brk) { return askoverwrite(fname, 3, brk); }

bool filecopy(const std::string& fn1, const std::string& fn2)
{
  struct stat s1{}, s2{};
  const bool have1 = statfile(fn1, s1);
  // The same file under two names: the same device and inode, however the
  // names are written.
  if (have1 && ::stat(dospath(fn2).c_str(), &s2) == 0 && s1.st_dev == s2.st_dev && s1.st_ino == s2.st_ino)
    return true;
  if (!have1 && fnupper(rightstr(fn1, 3)) == ".PP") return false;
  int err = 0;
  if (!have1) {
    err = 2;
  } else if (!copyfile(fn1, fn2)) {
    // errno is read directly after the copy, before another call can change it; 162 stands in when
    // it holds no error.
    err = errno != 0 ? doserror(errno) : 162;
  } else {
    // Set after the copy, because writing the contents gives the target a new modification time.
    const struct timespec times[2] = {s1.st_atim, s1.st_mtim};
    ::utimensat(AT_FDCWD, dospath(fn2).c_str(), times, 0);
  }
  if (err == 0) return true;
  std::string text = getres(123);
  exchange(text, "%s", std::to_string(err));
  exchange(text, "%s", getbarefilename(fn1));
  tfehler(ioerror(err, text), 30);
  return false;
}

void seekleftbox(DB d, std::string& box)
{
  if (box.size() <= 2 && !box.empty() && !deffidobox.empty() && fnupper(box.substr(0, 1)) == fnupper(deffidobox.substr(0, 1)))
    box = deffidobox;
  if (box.empty()) {
    dbseek(d, 1, box);  // positions the table, completes nothing
    return;
  }
  seekboxname(d, box);
}

bool completeboxname(std::string& s, std::uint8_t& nt)
{
  bool known = false;
  withtable("BOXEN", [&](DB d) {
    std::string box = trim(s);
    seekleftbox(d, box);
    // The check uses the text as typed, not the name seekleftbox() may have put in its place. If
    // "fx" was replaced by a default server "FIDO", the record found does not begin with "fx" and
    // the name counts as unknown.
    if (dbeof(d) || !startswithnocase(dbreadstr(d, "boxname"), trim(s))) return;
    known = true;
    s = dbreadstr(d, "boxname");
    nt = static_cast<std::uint8_t>(dbreadint(d, "netztyp"));
  });
  return known;
}

std::string zcfiletime(const std::string& fn)
{
  struct stat st{};
  if (!statfile(fn, st)) return "";
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  return datetimetozcdatetime(
      DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

void setzcftime(const std::string& fn, const std::string& ddatum)
{
  struct stat st{};
  if (!statfile(fn, st)) return;
  DateTime dt;
  try {
    dt = zcdatetimetodatetime(ddatum);
  } catch (const DateError&) {
    return;
  }
  std::tm tm{};
  tm.tm_year = dt.year - 1900;
  tm.tm_mon = dt.month - 1;
  tm.tm_mday = dt.day;
  tm.tm_hour = dt.hour;
  tm.tm_min = dt.minute;
  tm.tm_sec = dt.second;
  // Lets mktime() work out whether summer time applied on that date; a fixed 0 would shift summer
  // dates by an hour.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return;
  // UTIME_OMIT leaves the access time as it is, so only the modification time changes.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
  ::utimensat(AT_FDCWD, dospath(fn).c_str(), times, 0);
}

bool expandtabs(const std::string& fn1, const std::string& fn2)
{
  TextFile in(fn1);
  if (!in.reset()) {
    // Clears the pending error of the failed open, so that a later ioresult() does not report it.
    ioresult();
    return true;
  }
  std::string out, line;
  while (in.readln(line)) {
    line = trimright(line);
    std::string e;
    // The fill depends on the expanded length so far: in "ab\tc" the tab adds 8 - 2 = 6 blanks and
    // c lands in column 9. A tab already on a stop adds 8.
    for (char c : line) {
      if (c == '\t')
        e.append(8 - e.size() % 8, ' ');
      else
        e += c;
    }
    out += e;
    out += "\r\n";
  }
  in.close();
  // The target is written only after the whole source was read without error, so a read failure
  // leaves an existing fn2 untouched.
  if (ioresult() != 0) return false;
  return replacefile(dospath(fn2), out, 0644);
}

}  // namespace dunrik
