/*
 * Runs a hand-driven session over one serial or telnet line. terminal() and telnet() build a
 * connection string, open the line and pass it to a TTerminalMode, whose run() calls start(), then
 * step() until it returns false, then finish(). Each step() checks the carrier, feeds arrived
 * bytes to the screen emulator and handles at most one key. start() replaces the F9 procedure and
 * pushes a help page, so finish() must follow it to put both back. A null line_ means the line was
 * released; reopen() makes a new one from the stored string.
 */
#include "netcall/terminal.h"

#include <poll.h>

#include <chrono>
#include <cmath>

#include "base/settings.h"
#include "ui/keys.h"
#include "base/uihooks.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "objcom/connstring.h"
#include "objcom/fdstream.h"
#include "platform/clock.h"
#include "platform/path.h"
#include "platform/screen.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/screenoutput.h"
#include "base/resets.h"

namespace dunrik {

Seam<TerminalAnswers> terminalanswers(nullimpl<NullTerminalAnswers>(), "netcall/terminal/terminalanswers");

namespace {

// Keys of terminal mode (NUL and the scan code).
const taste keyaltx{"\0\x2d", 2};
const taste keyalth{"\0\x23", 2};
const taste keyaltl{"\0\x26", 2};
const taste keyaltd{"\0\x20", 2};
const taste keyalto{"\0\x18", 2};
const taste keymouseclick{"\0\xf0", 2};
const taste keymouseopts{"\0\xf2", 2};

constexpr double ticklen = 54.925401155;  // ms per tick of the input loop's timer
constexpr int32_t maxbatch = 4096;        // received bytes shown per pass

// The capture file name shown in the status line.
constexpr int lognamecol = 53;
constexpr int lognamewidth = 12;

}  // namespace

namespace {

void idlestep() { terminalanswers->idle(); }

// The plain-F9 procedure of the input loop while terminal mode runs.
Proc savedf9;

void suspendf9(bool suspend) { terminalanswers->suspendf9(suspend); }

}  // namespace

void TerminalAnswers::idle() { multi2(); }

void TerminalAnswers::drawclock() { disp_dt(); }

void TerminalAnswers::suspendf9(bool suspend)
{
  // Calls must come in pairs: a second true before the false would save the no-op itself, and the
  // real procedure would be lost.
  if (suspend) {
    savedf9 = fnproc[0][9];
    fnproc[0][9] = dummyfn;
  } else {
    fnproc[0][9] = savedf9;
    savedf9 = dummyfn;
  }
}

TTerminalMode::TTerminalMode(std::unique_ptr<TCommStream> line, bool istelnet, bool igncd,
                             std::string connstr, std::string capturename)
    : line_(std::move(line)),
      istelnet_(istelnet),
      igncd_(igncd),
      connstr_(std::move(connstr)),
      capturename_(std::move(capturename))
{
  // The callbacks hold this, so the object must stay where it was built; the deleted copy
  // operations ensure that.
  ansi_.reply = [this](const std::string& s) { send(s); };
  // The capture log holds what came as text: a control character in it
  // (a bell, a shift to another character set) is shown, not kept to act
  // again when the log is shown in a terminal.
  ansi_.captureline = [this](const std::string& s) {
    if (logfile_.isopen() && !logfile_.writeln(visiblecontrols(s))) ioresult();
  };
  ansi_.bell = [] { errsound(); };
}

TTerminalMode::~TTerminalMode()
{
  // Frees the log and the line even if finish() did not run. The F9 procedure and the help page
  // are restored by finish() alone.
  closelog();
  releaseline();
  shellreleased_ = false;
}

void TTerminalMode::send(std::string_view s)
{
  // There is no line after releaseline(), so keys and emulator replies are dropped here.
  if (!line_ || s.empty()) return;
  try {
    line_->sendstring(std::string(s), false);
  } catch (const ENetcall& e) {
    // A stuck or dead line: the keys are lost, terminal mode goes on.
    debuglog("DWFM", std::string("Terminal: send failed: ") + e.what(), 2);
  }
}

void TTerminalMode::announce(int nr)
{
  ansi_.newline();
  ansi_.print(getres(nr), 15);
  ansi_.newline();
}

void TTerminalMode::layout()
{
  // The status line takes row 1. On a 25-line screen the emulator gets 24 lines from row 2 with
  // it, and 25 from row 1 without.
  int lines = termstatus ? screenlines - 1 : screenlines;
  ansi_.setarea(termstatus ? 2 : 1, lines);
}

void TTerminalMode::drawstatusline()
{
  uint8_t keep = textattr;
  textattr = terminalanswers->menucolor();
  fwrt(1, 1, forms(istelnet_ ? " Tamrix-Telnet" : " Tamrix-Term", screenwidth));
  int x = 17;
  // Each part moves x on by its own length, so the captions follow one another whatever the
  // resource texts measure.
  auto part = [&](const std::string& s, uint8_t attr) {
    textattr = attr;
    fwrt(x, 1, s);
    x += static_cast<int>(s.size());
  };
  part("F1", terminalanswers->menuhighcolor());
  part(" " + getres2(2000, 1) + " ", terminalanswers->menucolor());
  part("Alt-O", terminalanswers->menuhighcolor());
  part(" " + getres2(2000, 2), terminalanswers->menucolor());
  textattr = keep;
}

void TTerminalMode::start(bool connected)
{
  connected_ = connected;
  quit_ = false;
  textattr = 7;
  clrscr();
  if (termstatus) drawstatusline();
  layout();
  ansi_.setcursor(1, 1);
  ansi_.setattr(7);
  terminalanswers->drawclock();
  cursor(curon);
  ansi_.newline();
  ansi_.print(getres(istelnet_ ? 2008 : 2005), 15);
  ansi_.newline();
  ansi_.newline();
  ansi_.synccursor();
  // Only a serial line has a modem to set up: a CR first, a short wait that shows any answer, then
  // the configured commands.
  if (!istelnet_ && line_) {
    send("\r");
    mdelay(200, true);
    if (!terminit.empty()) sendmstr(terminit);
  }
  closelog();
  terminalanswers->pushhp(66);
  suspendf9(true);
  ansi_.reset();
  lastflush_ = monotonicnow();
}

bool TTerminalMode::step()
{
  if (quit_) return false;
  bool busy = false;
  // Clearing connected_ makes the message appear once per loss. The line stays open and the
  // session goes on, and a port that ignores the carrier never gets here.
  if (line_ && connected_ && !igncd_ && !line_->carrier()) {
    announce(2006);
    connected_ = false;
  } else {
    idlestep();
    if (line_ && line_->charavail()) {
      receive();
      busy = true;
    }
    if (keysource.keypressed && keysource.keypressed()) {
      taste key(1, keysource.readkey());
      // Function and Alt keys arrive as NUL and a scan code, so a leading NUL means a second
      // character must be fetched.
      if (key[0] == 0) key += keysource.readkey();
      if (key == keyf6) {
        uint8_t attr = textattr;
        savecursor();
        terminalanswers->makroliste(7);
        restcursor();
        textattr = attr;
      }
      // The macros run before the click is translated, so they see the click key itself and not
      // the character under the pointer.
      terminalanswers->xmakro(key, 0x40);
      if (key == keymouseclick) key = taste(1, terminalanswers->mousechar());
      handlekey(key);
      busy = true;
    }
  }
  // Also notes the first carrier of a serial session, which starts as not connected; from then on
  // its loss is announced.
  if (line_ && !connected_ && line_->carrier()) connected_ = true;
  // The screen goes to the display now and then while data flows, and at
  // once when the line is quiet.
  MonoTime now = monotonicnow();
  if (!busy || now - lastflush_ > std::chrono::milliseconds(40)) {
    ansi_.synccursor();
    screenflush();
    lastflush_ = now;
  }
  if (!busy && !quit_) {
    // Nothing to do: sleep until the line has something, briefly.
    if (auto* fd = dynamic_cast<TFdStream*>(line_.get()); fd && fd->isopen()) {
      // The poll watches the line only, not the keyboard, so the 10 ms limit also bounds how long
      // a key can wait.
      pollfd p{fd->fd(), POLLIN, 0};
      clock().pollfds(&p, 1, std::chrono::milliseconds(10));
    } else {
      sleepfor(std::chrono::milliseconds(5));
    }
  }
  return !quit_;
}

void TTerminalMode::finish()
{
  closelog();
  // Undoes the end of start() in reverse order; the main screen is rebuilt last, when the line is
  // already free.
  suspendf9(false);
  terminalanswers->pophp();
  releaseline();
  terminalanswers->showscreen();
}

void TTerminalMode::run(bool connected)
{
  start(connected);
  while (step()) {
  }
  finish();
}

void TTerminalMode::receive()
{
  if (!line_) return;
  try {
    // The limit protects buf and lets step() look at the keys between batches: 10000 waiting bytes
    // take three passes of 4096, 4096 and 1808.
    int32_t n = std::min(line_->charcount(), maxbatch);
    if (n <= 0) return;
    char buf[maxbatch];
    int32_t got = 0;
    line_->readblock(buf, n, got);
    // The read may deliver less than asked for; a negative count is taken as nothing.
    received_ += std::max(got, 0);
    ansi_.write(std::string_view(buf, static_cast<std::size_t>(std::max(got, 0))));
  } catch (const ENetcall& e) {
    debuglog("DWFM", std::string("Terminal: receive failed: ") + e.what(), 2);
  }
}

void TTerminalMode::handlekey(const taste& key)
{
  if (key == keycr) {
    send(istelnet_ ? "\r\n" : "\r");
  } else if (key == keyup) {
    send("\x1b[A");
  } else if (key == keydown) {
    send("\x1b[B");
  } else if (key == keyrght) {
    send("\x1b[C");
  } else if (key == keyleft) {
    send("\x1b[D");
  } else if (key == keyhome) {
    send("\x1b[H");
  } else if (key == keyend) {
    send("\x1b[K");
  } else if (key == keydel) {
    send("\x7f");
  } else if (key == keyaltx) {
    quit_ = true;
  } else if (key == keyalth) {
    hangup();
  } else if (key == keyaltl) {
    switchlogfile();
  } else if (key == keychom) {
    ansi_.clearscreen();
  } else if (key == keypgup || key == keypgdn || key == keyf9) {
  } else if (key == keyaltd) {
    togglestatus();
  } else if (key == keyalto || key == keymouseopts) {
    terminalanswers->options();
    // Read afresh after the window closes, so a carrier that changed meanwhile is not announced by
    // step().
    connected_ = line_ && line_->carrier();
  } else if (!key.empty()) {
    TermFkeyContext ctx;
    ctx.releaseline = [this] { releaseline(); };
    ctx.getfilename = [] {
      rfehler(2003);
      return std::string();
    };
    bool ran = terminalanswers->testfkeys(key, ctx);
    if (ran) {
      // The program may have taken the line: open it again, or end.
      if (shellreleased_ && !line_ && !reopen()) quit_ = true;
    } else if (key[0] != 0) {
      // Only the first byte is sent. A NUL key that no program claimed is dropped, as is a click
      // that gave no character.
      send(key.substr(0, 1));
    }
  }
}

void TTerminalMode::releaseline()
{
  // A second call finds no line and changes nothing, so finish() and the destructor can both call
  // this.
  if (line_) {
    line_->close();
    line_.reset();
    shellreleased_ = true;
  }
}

bool TTerminalMode::reopen()
{
  // On failure line_ stays null and shellreleased_ stays set; the caller then ends the session.
  line_ = comminit(connstr_);
  if (!line_) {
    if (istelnet_) tfehler(objcom::errorstr, 30);
    else trfehler(744, 30);
    return false;
  }
  shellreleased_ = false;
  connected_ = line_->carrier();
  return true;
}

void TTerminalMode::togglestatus()
{
  termstatus = !termstatus;
  int y = ansi_.y();
  layout();
  ansi_.setcursor(ansi_.x(), y);
  ansi_.synccursor();
}

void TTerminalMode::mdelay(int ms, bool show)
{
  // Rounds to whole ticks: 200 ms is 3.64 ticks, hence 4, about 220 ms. Up to 27 ms rounds to
  // none, which leaves one idle step at most.
  long ticks = std::lround(ms / ticklen);
  if (ticks <= 0) {
    if (show) idlestep();
    return;
  }
  const MonoTime until = monotonicnow() + seconds(static_cast<double>(ticks) * ticklen / 1000);
  for (MonoTime now = monotonicnow(); now < until; now = monotonicnow()) {
    if (show) {
      idlestep();
      if (line_ && line_->charavail()) receive();
    }
    // The last sleep is cut to the time left, so the wait does not overrun by a full slice.
    sleepfor(std::min<MonoDuration>(until - now, std::chrono::milliseconds(5)));
  }
  if (show) ansi_.synccursor();
}

void TTerminalMode::sendmstr(std::string s)
{
  // "ATZ\\ATE1" sends ATZ and ATE1, each with its own CR. A remainder of a single character ends
  // the loop unsent.
  for (s = trim(s); s.size() > 1; s = trim(s)) {
    std::size_t p = s.find("\\\\");
    send(trim(std::string_view(s).substr(0, p)) + "\r");
    s = p == std::string::npos ? std::string() : s.substr(p + 2);
  }
}

void TTerminalMode::hangup()
{
  announce(2004);
  ansi_.synccursor();
  if (!line_) return;
  TCommStream& l = *line_;
  // A line that ignores the carrier counts as down here, which skips the repeated waits below but
  // not the commands.
  auto carrierup = [&] { return line_ && !l.ignorecd && l.carrier(); };
  try {
    l.purgeinbuffer();
    // Dropping DTR asks the modem to hang up. The carrier then gets the first wait and up to six
    // more, about 3.5 seconds in all.
    l.setdtr(false);
    mdelay(500, true);
    for (int i = 0; i < 6 && carrierup(); ++i) mdelay(500, true);
    l.setdtr(true);
    mdelay(500, true);
    if (l.readytosend(3)) {
      // The usual modem escape to command mode, so that the hang-up command after it is not taken
      // as data. Both are sent even if dropping DTR has already ended the call, each only when the
      // line has room for its 3 or 6 characters.
      l.sendstring("+++", false);
      for (int i = 0; i < 4 && carrierup(); ++i) mdelay(500, true);
      mdelay(100, true);
    }
    if (l.readytosend(6)) {
      l.sendstring("AT H0\r", true);
      mdelay(1000, true);
    }
  } catch (const ENetcall& e) {
    debuglog("DWFM", std::string("Terminal: hangup: ") + e.what(), 2);
  }
}

void TTerminalMode::waitbox()
{
  // The box stays up to a second, or until a key.
  const MonoTime until = monotonicnow() + std::chrono::seconds(1);
  // The key is only tested, not read, so it stays for the next step(). The box closed below is the
  // one the caller opened with rmessage().
  while (monotonicnow() < until && !(keysource.keypressed && keysource.keypressed()))
    sleepfor(std::chrono::milliseconds(10));
  closebox();
}

void TTerminalMode::closelog()
{
  if (logfile_.isopen()) {
    logfile_.close();
    ioresult();
  }
}

bool TTerminalMode::openlog(std::string name)
{
  name = trim(name);
  // A bare name goes into logpath; one with a drive or a directory is used as given. The validity
  // test follows, so it sees the full name.
  if (name.find(':') == std::string::npos && name.find_first_of("\\/") == std::string::npos)
    name = logpath + name;
  if (!validfilename(name)) {
    rfehler(2001);
    return false;
  }
  rmessage(2001);
  logfile_.assign(name);
  bool ok = logfile_.append(0600);
  ioresult();
  if (ok) {
    uint8_t keep = textattr;
    textattr = terminalanswers->menucolor();
    // Only the part after the last separator is shown, in 12 columns, enough for a name of 8
    // characters, a dot and 3 more.
    std::size_t sep = name.find_last_of("\\/:");
    std::string shown = sep == std::string::npos ? name : name.substr(sep + 1);
    fwrt(lognamecol, 1, forms(fnupper(shown), lognamewidth));
    textattr = keep;
  }
  waitbox();
  if (!ok) rfehler(2001);
  return ok;
}

void TTerminalMode::switchlogfile()
{
  // The question, the name input and the boxes move the cursor and change the colour, so both are
  // kept for the way out.
  int x = wherex, y = wherey;
  uint8_t attr = textattr;
  if (logfile_.isopen()) {
    if (terminalanswers->readjn(getres(2003), true)) {
      rmessage(2002);
      closelog();
      textattr = terminalanswers->menucolor();
      fillscreenline(lognamecol, 1, ' ', lognamewidth);
      waitbox();
    }
  } else {
    std::string name = capturename_;
    if (terminalanswers->readfilename("Logfile", name)) openlog(name);
  }
  textattr = attr;
  gotoxy(x, y);
  ansi_.synccursor();
}

namespace {

TermBoxParams defaultboxparams()
{
  return terminalanswers->readdefaultbox();
}

}  // namespace

void terminal(bool direct)
{
  debuglog("DWFM", "Terminal called", 1);
  if (!direct) {
    trfehler(799, 30);
    return;
  }
  TermBoxParams bp = defaultboxparams();
  // A nonzero termcom or termbaud overrides the default server's value. This must precede the
  // carrier lookup, which goes by the final port.
  if (termcom != 0) bp.bport = termcom;
  if (termbaud != 0) bp.baud = termbaud;
  bool igncd = terminalanswers->comignorecd(bp.bport);
  std::string connstr =
      "serial port:" + std::to_string(bp.bport) + " speed:" + std::to_string(bp.baud);
  std::unique_ptr<TCommStream> line = comminit(connstr);
  if (!line) {
    trfehler(744, 30);
    return;
  }
  TTerminalMode t(std::move(line), false, igncd, connstr, bp.o_logfile);
  t.run(false);
}

void telnet()
{
  debuglog("DWFM", "Telnet called", 1);
  std::string host = "localhost";
  int port = 23;
  if (!terminalanswers->telnetdialog(getres2(2009, 0), getres2(2009, 1), getres2(2009, 2), host, port)) return;
  // The host goes into a connection string: blanks would start options.
  std::string h;
  // "my host" becomes "myhost". The cast keeps bytes above 127, which a signed char would make
  // negative and drop.
  for (char c : host)
    if (static_cast<unsigned char>(c) > ' ') h += c;
  // Out-of-range ports move to the nearest limit: 0 becomes 1, 70000 becomes 65535.
  port = std::clamp(port, 1, 65535);
  std::string connstr = "telnet " + h + ":" + std::to_string(port);
  std::unique_ptr<TCommStream> line = comminit(connstr);
  if (!line) {
    tfehler(objcom::errorstr, 30);
    return;
  }
  TTerminalMode t(std::move(line), true, false, connstr, defaultboxparams().o_logfile);
  // An opened telnet line counts as connected from the start, so a missing carrier is announced at
  // the first step.
  t.run(true);
}

}  // namespace dunrik
