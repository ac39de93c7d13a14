/*
 * Hands the terminal to an external command and takes it back afterwards. The wrappers for the
 * user's shell, the editor and the tracking of new files set a few globals or the working
 * directory and then go through runshell(), which saves the screen, releases tables and help, lets
 * xec() start the command, and rebuilds the state. What a run leaves behind travels in globals:
 * errorlevel, shellpath when trackpath is set, and lastoutput while an UnattendedOutput lives.
 * Since runshell() ends in the program directory, a caller that needs another one must change back
 * itself.
 */
#include "app/extprog.h"

#include <filesystem>
#include <memory>
#include <random>
#include <set>

#include "app/appscreen.h"
#include "app/cmdline.h"
#include "app/runstate.h"
#include "app/startchecks.h"
#include "app/upcalls.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/upcalls.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "dwlib/charsets/charset_codec.h"
#include "msgbase/handles.h"
#include "platform/clock.h"
#include "platform/conswait.h"
#include "platform/path.h"
#include "platform/screen.h"
#include "platform/shellsubst.h"
#include "platform/system.h"
#include "platform/terminal.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyhelp.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "base/resets.h"

namespace dunrik {

std::int32_t errorlevel = 0;
bool shellkey = false;
bool trackpath = false;
bool disabledos = false;

double chance() { return clock().wallnow().msec % 1000 / 1000.0; }

namespace {

int keepoutput = 0;      // UnattendedOutput alive
std::string lastoutput;  // what the last program run under one wrote

// Text in code page 437 for the terminal the program left behind.
void toconsole(const std::string& s)
{
  consolewrite(recodecharset(s, csCP437, csUTF8));
}

// Shows the command line before it runs, for at most 15 seconds.
void showpar(const std::string& c)
{
  savecursor();
  cursor(curoff);
  const auto lines = showparlines(c);
  if (lines.size() == 1) {
    message(lines[0]);
  } else {
    int x = 1, y = 1;
    msgbox(76, 4, "", x, y);
    wrt(x + 2, y + 1, lines[0]);
    wrt(x + 2, y + 2, lines[1]);
  }
  wkey(15, false);
  closebox();
  restcursor();
}

// Starts the command through /bin/sh -c with the debug log closed.
long xec(const std::string& c)
{
  debuglog("dw1s", "Xec, command:<" + c + ">, prompt:>[DW]>", 3);
  const std::string cmd = trim(c);
  // An empty command leaves before the log is closed, so the close and reopen below stay paired.
  if (cmd.empty()) return -100;
  // blankpos() counts from 1: for "ls -l" it gives 3, so prog is the first 2 characters, "ls", and
  // par is what follows the blank, "-l". Both serve the log line only; the shell gets cmd whole.
  const int b = blankpos(cmd);
  const std::string prog = b > 0 ? cmd.substr(0, static_cast<std::size_t>(b - 1)) : cmd;
  const std::string par = b > 0 ? trim(cmd.substr(static_cast<std::size_t>(b))) : "";
  tempcloselog(false);
  long rc;
  // The tracking run captures no output, so lastoutput keeps its former content here. An empty cwd
  // leaves the last known shellpath in place.
  if (trackpath) {
    std::string cwd;
    rc = sysshelltrackcwd(cmd, cwd);
    if (!cwd.empty()) shellpath = cwd;
  } else {
    rc = sysshell(cmd, unattendedprograms() || keepoutput > 0, keepoutput > 0 ? &lastoutput : nullptr);
  }
  tempcloselog(true);
  debuglog("dw1s", "called program \"" + prog + "\" with parameters \"" + par + "\": result " + std::to_string(rc),
           rc == 0 ? 3 : 1);
  return rc;
}

bool clears(int m)
{
  // The modes that clear the whole screen. Modes 3 and -3 clear a window only, and 0 and 5 clear
  // nothing.
  return m == 1 || m == 2 || m == 4 || m == -1 || m == -2 || m == -4;
}

// Sets up the screen for mode m while it still belongs to this program. It may switch m2t off and
// shrink the screen to 25 lines, so runshell() notes the clock before calling it and sets the
// screen size again afterwards.
void prepare(int m)
{
  if (clears(m)) {
    clrscr();
    m2t = false;
    if (m == 2 || m == -1) {
      if (shell25 && screenlines > 25) syssetscreensize(25, 80);
      if (m == 2) {
        wrt(1, 1, getres(113));
        gotoxy(1, 2);
      }
    }
  } else if (m == 3 || m == -3) {
    debuglog("dw1s", "shell, calling clwin(1,ScreenWidth,4,screenlines-2)", 3);
    clwin(1, static_cast<std::uint16_t>(screenwidth), 4, static_cast<std::uint16_t>(screenlines - 2));
    gotoxy(1, 5);
  }
  cursor(curnorm);
}

void waitafter()
{
  std::string prompt = getres(12);
  // The joke prompt appears when the clock's milliseconds are 980 to 999, about one call in fifty.
  if (deutsch && chance() >= 0.98) prompt = "Pressen Sie einen Schl\x81ssel ...";
  m2t = false;
  appscreenanswers->pushhp(51);
  // With the terminal open, the wait runs while it is suspended, so prompt and key go directly
  // through the console. Otherwise the normal screen output and key input are used, with forwarded
  // keys dropped first so that they cannot answer the prompt.
  if (terminalisopen()) {
    toconsole(prompt);
    consolewaitkey();
    toconsole("\r\n");
  } else {
    wrt2(prompt);
    forwardkeys.clear();
    taste t;
    get(t, curon);
  }
  appscreenanswers->pophp();
  // Makes shellkey a one-shot request: the next program waits only if it is set again.
  shellkey = false;
}

std::string currentdir()
{
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? std::string() : p.string();
}

bool changedir(const std::string& dir)
{
  // An empty or vanished directory gives false without an exception, which dosshell() uses to fall
  // back to the program directory.
  if (dir.empty()) return false;
  std::error_code ec;
  std::filesystem::current_path(dospath(dir), ec);
  return !ec;
}

// Plain files of the working directory.
std::set<std::string> dirfiles()
{
  // A directory that cannot be read, or stops being readable midway, yields the names gathered so
  // far. The separate ec2 keeps a failure on one entry from ending the loop; such an entry counts
  // as a file.
  std::set<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (!it->is_directory(ec2)) names.insert(it->path().filename().string());
  }
  return names;
}

}  // namespace

// The steps after xec() largely mirror those before it: resume the terminal, set the screen size,
// put back screen, clock, cursor and mouse, and finally reopen the tables. A new early return in
// between would leave the terminal suspended or the tables closed.
long runshell(const std::string& c, int /*space*/, int m)
{
  debuglog("dw1s", "shell, prog:<" + c + ">, cls:<" + std::to_string(m) + ">", 3);
  debuglog("dw1s",
           "shell, screenlines:" + std::to_string(screenlines) + ",ScreenWidth:" + std::to_string(screenwidth),
           3);
  if ((pardebflags & 1) || shellshowpar) showpar(c);
  const std::int32_t mx = _maus ? mausx() : -1, my = _maus ? mausy() : -1;
  dw_maus_aus();
  const bool save = m != 4 && m != 5;
  std::unique_ptr<SavedScreen> sp;
  if (save) {
    debuglog("dw1s", "shell, calling sichern(sp)", 4);
    sichern(sp);
    savecursor();
  }
  tempclose();
  freehelp();
  // Must be read before prepare(), which clears m2t in the clearing modes; waitafter() clears it
  // as well.
  const bool clock = m2t;
  attrtxt(7);
  prepare(m);
  screenflush();
  terminalsuspend();
  // prepare() drew on the program's own screen. Now that it is suspended, the clearing and the
  // line for mode 2 are repeated directly on the console the command will use.
  if (terminalisopen()) {
    if (clears(m)) consolewrite("\x1b[H\x1b[2J");
    if (m == 2) toconsole(getres(113) + "\r\n");
  }
  debuglog("dw1s", "shell, calling Xec(" + c + ">", 3);
  errorlevel = static_cast<std::int32_t>(xec(c));
  debuglog("dw1s", "shell, Xec returns Errowlevel:" + std::to_string(errorlevel), 3);
  // Nobody is there to press the key while programs run unattended.
  if ((shellkey || (pardebflags & 2) || shellwaitkey) && !unattendedprograms()) waitafter();
  terminalresume();
  syssetbackintensity();
  debuglog("dw1s",
           "shell, calling SetScreenSize, ScreenLines:" + std::to_string(screenlines) +
               ", ScreenWidth:" + std::to_string(screenwidth),
           3);
  setscreensize();
  debuglog("dw1s",
           "shell, after calling SetScreenSize, ScreenLines:" + std::to_string(screenlines) +
               ", ScreenWidth:" + std::to_string(screenwidth),
           3);
  cursor(curoff);
  if (save) holen(sp);
  m2t = clock;
  disp_dt();
  if (save) restcursor();
  dw_maus_an(mx, my);
  // A negative result means nothing ran: -2 is shown as error 2, and the -100 of an empty command
  // as error 100. Exit codes of a program that ran are left to the caller.
  if (errorlevel < 0 && errorlevel != -4) fehler(ioerror(-errorlevel, getres(115)));
  // Has to come before the change to ownpath: if no directory was ever reported, the one the shell
  // was started in is remembered.
  if (trackpath && shellpath.empty()) shellpath = currentdir();
  changedir(ownpath);
  tempopen();
  return errorlevel;
}

namespace {

// The one shell of the lower layers (base/upcalls.h).
class AppShell final : public BaseShell {
 public:
  long shell(const std::string& command, int space, int cls) override { return runshell(command, space, cls); }
};

AppShell appshell;

}  // namespace

void installextprog()
{
  baseshell.set(&appshell);
}


UnattendedOutput::UnattendedOutput()
{
  // A count rather than a flag, so that nested objects keep capturing until the last one is gone.
  // The text is shared, so a new object also discards what an outer one had collected.
  ++keepoutput;
  lastoutput.clear();
}
UnattendedOutput::~UnattendedOutput() { --keepoutput; }

std::string UnattendedOutput::lastline() const
{
  // The last line that says something: that is where a program tells why
  // it gave up.
  std::string line;
  std::size_t end = lastoutput.size();
  // Walks back from the end, one line per round, until a line is not blank. For "a\r\nfail\n\n"
  // the first two rounds find empty lines and the third gives "fail". A line without a newline
  // before it starts at 0 and ends the search.
  while (end > 0 && line.empty()) {
    const std::size_t nl = lastoutput.rfind('\n', end - 1);
    const std::size_t begin = nl == std::string::npos ? 0 : nl + 1;
    line = lastoutput.substr(begin, end - begin);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    line = trim(line);
    end = nl == std::string::npos ? 0 : nl;
  }
  return line;
}

long shellntracknewfiles(const std::string& c, int space, int m, std::vector<std::string>& newfiles)
{
  // The starting directory is noted because runshell() comes back in ownpath; without the return
  // to dir the second listing would compare two different directories. Only names that were absent
  // before count, so an overwritten file is not reported. The finds are appended in sorted order,
  // and entries already in newfiles stay.
  const std::string dir = currentdir();
  const std::set<std::string> before = dirfiles();
  runshell(c, space, m);
  const long el = errorlevel;
  changedir(dir);
  std::string names;
  for (const std::string& f : dirfiles()) {
    if (before.count(f)) continue;
    newfiles.push_back((std::filesystem::path(dir) / f).string());
    if (!names.empty()) names += ", ";
    names += f;
  }
  debuglog("dwnetcall", "new files created by external program: " + names, 4);
  changedir(ownpath);
  return el;
}

void dosshell()
{
  if (disabledos) {
    fehler(getres(116));
    return;
  }
  if (!changedir(shellpath)) changedir(ownpath);
  std::string sh = dunrik::getenv("SHELL");
  if (sh.empty()) sh = "/bin/sh";
  // exec: the shell is the process the runner watches, so the directory
  // the user leaves it in is known afterwards.
  trackpath = true;
  CommandValues values;
  // The values object has to live until the run is over, because the command line only refers to
  // the shell's path.
  runshell(values.form("exec $SHELL", {{"$SHELL", sh}}), 640, 2);
  trackpath = false;
}

std::string repfile(const std::string& c, const std::string& n, CommandValues& values)
{
  std::string r = c;
  // Appending the placeholder first lets one substitution serve both cases: "joe" becomes "joe
  // $FILE" and is then treated like a configured line.
  if (findplaceholder(r, "$FILE") == std::string::npos) r += " $FILE";
  values.putname(r, "$FILE", dospath(n), false);
  return r;
}

std::vector<std::string> showparlines(const std::string& c)
{
  if (c.size() <= 74) return {c};
  // The break falls on the last blank at index 70 or below; a command without one there is cut
  // after 71 characters.
  std::size_t p = c.find_last_of(' ', 70);
  std::string first, rest;
  if (p == std::string::npos) {
    first = c.substr(0, 71);
    rest = c.substr(71);
  } else {
    first = c.substr(0, p);
    rest = c.substr(p + 1);
  }
  // The indent puts the second line under the first parameter. With 100 characters, the first
  // blank at position 4 and the break at index 68, the first line has 68 characters and the second
  // has 4 blanks plus the remaining 31. The second line ends at 71 characters; text beyond that is
  // not displayed.
  const int b = std::min(blankpos(c), 70);
  return {first, sp(b) + rest.substr(0, static_cast<std::size_t>(71 - b))};
}

void removeeof(const std::string& fn)
{
  const std::string path = dospath(fn);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // Leaving on size 0 also protects the size - 1 below, which would wrap round in an unsigned
  // type.
  if (ec || size == 0) return;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  int last = EOF;
  if (std::fseek(f, -1, SEEK_END) == 0) last = std::fgetc(f);
  std::fclose(f);
  if (last == 26) std::filesystem::resize_file(path, size - 1, ec);
}

void runexteditor(const std::string& name)
{
  // Mode -1 consults shell25, so the editor's own setting takes its place for this one run and the
  // old value is put back afterwards.
  const bool old25 = shell25;
  shell25 = edit25;
  CommandValues values;
  runshell(repfile(vareditor, name, values), 0, -1);
  shell25 = old25;
  removeeof(name);
}

void editfile(const std::string& name, bool message, bool reedit, bool send, std::uint8_t keeplines,
              bool convert)
{
  std::string bakext;
  // With exteditor 3 every file goes to the external editor, with 2 only messages. A vareditor
  // starting with '*' is no replacement: the internal editor runs first, and for messages the
  // command after the '*' is then run on the result.
  if ((exteditor == 3 || (exteditor == 2 && message)) && !vareditor.empty() && vareditor[0] != '*') {
    runexteditor(name);
    bakext = editorbakext;
  } else {
    if (message) appscreenanswers->pushhp(54);
    appeditor->ted(name, reedit, keeplines, convert, message, send);
    if (message) appscreenanswers->pophp();
    if (message && !vareditor.empty() && vareditor[0] == '*') {
      CommandValues values;
      runshell(repfile(vareditor.substr(1), name, values), 0, 3);
    }
    bakext = "BAK";
  }
  // Removes the editor's backup: "LETTER.TXT" with "BAK" deletes "LETTER.BAK". An empty
  // editorbakext deletes nothing.
  if (!bakext.empty()) {
    std::string dir, base, ext;
    fsplit(name, dir, base, ext);
    safedeletefile(dir + base + "." + bakext);
  }
}

void resetextprog()
{
  errorlevel = 0;
  shellkey = trackpath = disabledos = false;
  shellpath.clear();
}

namespace {

const ResetRegistration registeredreset{"app/extprog", resetextprog};

}  // namespace

}  // namespace dunrik
