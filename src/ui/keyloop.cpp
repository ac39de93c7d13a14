#include "ui/keyloop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "base/settings.h"
#include "base/debug.h"
#include "platform/keys_console.h"
#include "platform/keys_decoder.h"
#include "platform/screen.h"
#include "ui/keyhelp.h"
#include "ui/mouse.h"
#include "ui/nochar.h"
#include "ui/screenoutput.h"
#include "ui/screenshift.h"
#include "ui/relayout.h"
#include "ui/windows.h"
#include "base/resets.h"

namespace dunrik {

taste lastkey;
bool hotkeys = true;
taste retonfn;
std::array<std::array<Proc, 11>, 4> fnproc;
std::array<std::array<bool, 11>, 4> fnpactive{};
std::array<AltProcEntry, 11> altproc;
Proc multi3;
std::function<void()> nocharproc;
Proc scsaveadr;
std::int32_t scsavetime = 0;
std::int32_t scsavecnt = 0;
std::array<std::int32_t, 6> zaehler{};
std::array<Proc, 6> zaehlproc;
bool getactive = false;
bool m2t = false;
std::int8_t timex = 0;
std::int8_t timey = 0;
bool timeflash = false;
std::string clocktext = "  :  :  ";
bool autoup = false, autodown = false;
bool autoupenable = true, autodownenable = true;
bool autobremse = false;
bool iomaus = true;
std::uint8_t mausst = 3;
char mausl = '\r', mausr = '\x1b';
std::int32_t mausfx = 2, mausfy = 1;
bool mauszur = true, mauszul = true, mauszuu = true, mauszuo = true;

namespace {

using std::chrono::milliseconds;

// The second the idle step saw last (the wall clock's count of seconds);
// none at start, so that the first call counts as a new second.
std::int64_t lastsecond = -1;
// The Alt entries being run, innermost last.
std::array<int, 10> altstack{};
int altdepth = 0;
std::int32_t lastautotick = 0;
int sensitivedepth = 0;

// The ticker's origin: the clock it was taken from, the monotonic time and
// the ticker value (64 bits, not yet wrapped) at that moment.
Clock* tickclock = nullptr;
MonoTime tickorigin{};
std::int64_t tickbase = 0;

// The DOS timer tick: 1,193,180 Hz / 65,536.
constexpr MonoDuration kClockTick{54925401};

const taste kConsumed = "!!";

// Whether get() waited for the key it read last (false: it was typed
// ahead, or pasted with the keys before it), and how many keys it has
// read after waiting.
bool keywaited = false;
std::uint32_t pauses = 0;

// The note over the last row (lastrownote): the cells it covers and its
// own.
struct RowNote {
  bool up = false;
  std::int32_t row = 0, cols = 0, lines = 0;
  std::vector<std::uint8_t> under, shown;
};
RowNote rownote;

// Puts back what the note covered where the note still shows (what was
// drawn over it since stays), unless the screen has changed size since
// (then it was built anew without it).
void takebacknote()
{
  if (!rownote.up) return;
  rownote.up = false;
  if (rownote.cols != pagecols() || rownote.lines != pagelines()) return;
  const ScreenCoordinates onscreen;
  const std::uint8_t ta = textattr;
  moff();
  std::vector<std::uint8_t> now;
  readscreenrect(1, rownote.cols, rownote.row, rownote.row, now);
  for (std::size_t i = 0; i + 1 < now.size() && i + 1 < rownote.under.size(); i += 2) {
    if (now[i] != rownote.shown[i] || now[i + 1] != rownote.shown[i + 1]) continue;
    const std::int32_t x = static_cast<std::int32_t>(i / 2) + 1;
    writescreenrect(x, x, rownote.row, rownote.row, {rownote.under[i], rownote.under[i + 1]});
  }
  mon();
  textattr = ta;
}

std::int64_t daysfromcivil(int y, int m, int d)
{
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - static_cast<int>(era * 400);
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::tm localtm(std::time_t t)
{
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// Unwinds the running flags and the cursor of a dispatched procedure also
// when it throws; the exception goes on to get()'s caller. The procedure
// reads its keys without the waiting loop's keyrelayout, and lays itself
// out for the screen as it is, not where the windows under it moved when
// the screen changed size.
class DispatchFrame {
 public:
  DispatchFrame(bool& active) : active_(active), saved_(retonfn)
  {
    active_ = true;
    savecursor();
    retonfn.clear();
  }
  ~DispatchFrame()
  {
    retonfn = saved_;
    restcursor();
    active_ = false;
  }
  DispatchFrame(const DispatchFrame&) = delete;
  DispatchFrame& operator=(const DispatchFrame&) = delete;

 private:
  bool& active_;
  taste saved_;
  RelayoutShield shield_;
  ScreenLayer layer_;
};

void dofunc(int row, int col, taste& z)
{
  const std::uint8_t ta = textattr;
  normtxt();
  if (!fnproc[row][col] || fnpactive[row][col]) {
    textattr = ta;
    return;
  }
  {
    DispatchFrame frame(fnpactive[row][col]);
    // A copy: the procedure may assign its own table entry while it runs.
    Proc proc = fnproc[row][col];
    try {
      proc();
    } catch (...) {
      textattr = ta;
      throw;
    }
  }
  z = retonfn.empty() ? kConsumed : retonfn;
  textattr = ta;
}

void doaltfunc(int i)
{
  if (altdepth < static_cast<int>(altstack.size())) altstack[altdepth] = i;
  ++altdepth;
  struct Pop {
    ~Pop() { --altdepth; }
  } pop;
  DispatchFrame frame(altproc[i].aktiv);
  window(1, 1, static_cast<std::uint8_t>(screenwidth), static_cast<std::uint8_t>(screenlines));
  Proc proc = altproc[i].funktion;
  proc();
}

void dispatch(taste& z)
{
  if (z.size() == 2 && z[0] == '\0') {
    const int scan = static_cast<unsigned char>(z[1]);
    if (scan >= 59 && scan <= 68) {
      dofunc(0, scan - 58, z);
      return;
    }
    if (scan >= 84 && scan <= 113) {
      dofunc((scan - 74) / 10, (scan - 84) % 10 + 1, z);
      return;
    }
  }
  for (int i = 1; i <= 10; ++i) {
    if (altproc[i].funktion && z == altproc[i].schluessel && !altproc[i].aktiv) {
      doaltfunc(i);
      // retonfn is the caller's again here.
      z = retonfn.empty() ? kConsumed : retonfn;
    }
  }
}

void logkey(const taste& z)
{
  if (sensitivedepth > 0) {
    debuglog("inout", "Get: (hidden input)", 5);
    return;
  }
  char buf[64];
  const unsigned c1 = static_cast<unsigned char>(z[0]);
  if (z.size() == 1) {
    if (c1 > ' ')
      std::snprintf(buf, sizeof buf, "Get: #%u $%X '%c'", c1, c1, z[0]);
    else
      std::snprintf(buf, sizeof buf, "Get: #%u $%X", c1, c1);
  } else {
    const unsigned c2 = static_cast<unsigned char>(z[1]);
    if (c2 > ' ')
      std::snprintf(buf, sizeof buf, "Get: #%u#%u $%X $%X '%c'", c1, c2, c1, c2, z[1]);
    else
      std::snprintf(buf, sizeof buf, "Get: #%u#%u $%X $%X", c1, c2, c1, c2);
  }
  debuglog("inout", buf, 5);
}

// The time to the next second of the wall clock.
MonoDuration tonextsecond()
{
  const WallTime w = clock().wallnow();
  return milliseconds(1000 - w.msec);
}

// Clears getactive also when the idle step throws.
struct ActiveIdle {
  ActiveIdle() { getactive = true; }
  ~ActiveIdle() { getactive = false; }
};

}  // namespace

std::int32_t ticker()
{
  Clock& c = clock();
  const MonoTime now = c.now();
  if (tickclock != &c) {
    const WallTime w = c.wallnow();
    const std::tm tm = localtm(w.sec);
    const std::int64_t days =
        daysfromcivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) - daysfromcivil(2006, 1, 1);
    tickbase = days * 8640000 + (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * 100 + w.msec / 10;
    tickorigin = now;
    tickclock = &c;
  }
  const std::int64_t t =
      tickbase + std::chrono::duration_cast<milliseconds>(now - tickorigin).count() / 10;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(t));
}

bool waitforkey(MonoDuration max)
{
  Clock& c = clock();
  const MonoTime deadline = c.now() + max;
  while (true) {
    const MonoTime now = c.now();
    if (now >= deadline) return keypressed();
    if (keypressed()) return true;
    const auto ms = std::chrono::ceil<milliseconds>(deadline - now).count();
    if (conswaitkey(static_cast<int>(std::min<long long>(ms, 1000000)))) return true;
    // A change of the screen's size that a window on top follows ends the
    // wait at once.
    if (relayoutdue()) return keypressed();
    // A back end that does not wait (the headless one) leaves the time to
    // the clock's sleep, which a fake clock only counts; in slices, so that
    // a key is seen soon.
    const MonoTime after = c.now();
    if (after < deadline) c.sleep(std::min<MonoDuration>(deadline - after, milliseconds(100)));
  }
}

void get(taste& z, CurType cur)
{
  if (autoup || autodown) {
    if (autobremse) {
      while (ticker() == lastautotick) sleepfor(milliseconds(5));
    }
    if (autoup && autoupenable)
      z = keyup;
    else if (autodown && autodownenable)
      z = keydown;
    else
      z = taste("\0\0", 2);
    lastautotick = ticker();
    return;
  }
  while (true) {
    cursor(cur);
    initscs();
    bool waited = false;
    while (!keypressed()) {
      waited = true;
      {
        ActiveIdle active;
        multi2();
      }
      if (keypressed()) break;
      if (relayoutdue()) {
        relayoutgiven();
        rownote.up = false;  // the screen is laid out anew
        z = keyrelayout;
        return;
      }
      waitforkey(tonextsecond());
      if (relayoutdue()) {
        relayoutgiven();
        rownote.up = false;
        z = keyrelayout;
        return;
      }
    }
    z = taste(1, readkey());
    if (z[0] == '\0') z += readkey();
    keywaited = waited;
    if (waited) ++pauses;
    // A note stays while keys typed ahead (a paste) come in, and goes with
    // the first key typed after it could be read.
    if (waited) takebacknote();
    cursor(curoff);
    lastkey = z;
    if (z.size() == 2 && z[0] == '\0' && static_cast<std::uint8_t>(z[1]) == kNoGlyphScan) {
      if (!nocharproc) throw std::logic_error("get: no handler for a character without code page 437 form");
      nocharproc();
      continue;
    }
    if (hotkeys) dispatch(z);
    if (z == kConsumed) continue;
    logkey(z);
    return;
  }
}

void multi2()
{
  const WallTime w = clock().wallnow();
  if (w.sec != lastsecond) {
    disp_dt();
    lastsecond = w.sec;
    if (getactive && scsavecnt != 0) {
      --scsavecnt;
      if (scsavecnt == 0 && scsaveadr) {
        Proc saver = scsaveadr;
        saver();
      }
    }
    for (int i = 1; i <= 5; ++i) {
      if (zaehler[i] > 0) {
        --zaehler[i];
        if (zaehler[i] == 0 && zaehlproc[i]) {
          Proc proc = zaehlproc[i];
          proc();
        }
      }
    }
  }
  if (multi3) {
    Proc idle = multi3;
    idle();
  }
}

void initscs() { scsavecnt = scsavetime; }

bool lastkeywaited() { return keywaited; }

std::uint32_t keypauses() { return pauses; }

void lastrownote(const std::string& text)
{
  takebacknote();
  const ScreenCoordinates onscreen;
  const std::uint8_t ta = textattr;
  rownote.row = std::min<std::int32_t>(screenlines, pagelines());
  rownote.cols = pagecols();
  rownote.lines = pagelines();
  moff();
  readscreenrect(1, rownote.cols, rownote.row, rownote.row, rownote.under);
  textattr = colkeyshigh;
  std::string line = " " + text;
  line.resize(static_cast<std::size_t>(std::max<std::int32_t>(std::min<std::int32_t>(screenwidth, rownote.cols), 0)),
              ' ');
  fwrt(1, rownote.row, line);
  readscreenrect(1, rownote.cols, rownote.row, rownote.row, rownote.shown);
  mon();
  textattr = ta;
  rownote.up = true;
}

void setseconds(bool sec, bool flash)
{
  clocktext = sec ? "  :  :  " : "  :  ";
  timeflash = flash;
}

void disp_dt()
{
  if (!m2t) return;
  const ScreenCoordinates onscreen;
  const WallTime w = clock().wallnow();
  const std::tm tm = localtm(w.sec);
  char two[3];
  std::snprintf(two, sizeof two, "%02d", tm.tm_hour);
  clocktext.replace(0, 2, two);
  std::snprintf(two, sizeof two, "%02d", tm.tm_min);
  if (clocktext.size() >= 5) clocktext.replace(3, 2, two);
  if (clocktext.size() == 8) {
    std::snprintf(two, sizeof two, "%02d", tm.tm_sec);
    clocktext.replace(6, 2, two);
  } else if (timeflash && clocktext.size() >= 3) {
    clocktext[2] = tm.tm_sec % 2 ? ':' : ' ';
  }
  disphard(timex + screenwidth - 80, timey, " " + clocktext + " ");
}

void mdelay(std::uint16_t msec)
{
  const long n = std::lround(msec / 54.925401155);
  if (n == 0) return;  // the idle call, which has nothing to do here
  Clock& c = clock();
  for (long i = 0; i < n; ++i) {
    multi2();
    // Until the next tick of the clock has begun.
    const MonoDuration since = c.now().time_since_epoch();
    const MonoDuration next = (since / kClockTick + 1) * kClockTick;
    while (c.now().time_since_epoch() < next) c.sleep(next - c.now().time_since_epoch());
  }
}

void testbrk(bool& brk)
{
  brk = false;
  if (!forwardkeys.empty() && forwardkeys.front() == '\x1b') return;
  if (!keypressed()) return;
  const char c = readkey();
  if (c == '\x1b')
    brk = true;
  else if (c == '\0')
    readkey();
}

void waitkey(std::int32_t x, std::int32_t y)
{
  mwrt(x, y, "Dr\x81" "cken Sie eine Taste ...");
  taste t;
  get(t, curon);
}

SensitiveInput::SensitiveInput() { ++sensitivedepth; }
SensitiveInput::~SensitiveInput() { --sensitivedepth; }
bool sensitiveinput() { return sensitivedepth > 0; }

void resetkeyloop()
{
  lastkey.clear();
  hotkeys = true;
  retonfn.clear();
  for (auto& row : fnproc) row.fill(dummyfn);
  for (auto& row : fnpactive) row.fill(false);
  for (auto& e : altproc) e = AltProcEntry{};
  multi3 = dummyfn;
  nocharproc = dummyfn;
  scsaveadr = dummyfn;
  scsavetime = 0;
  scsavecnt = 0;
  zaehler.fill(0);
  zaehlproc.fill(dummyfn);
  getactive = false;
  m2t = false;
  timex = 0;
  timey = 0;
  timeflash = false;
  clocktext = "  :  :  ";
  autoup = autodown = false;
  autoupenable = autodownenable = true;
  autobremse = false;
  iomaus = true;
  mausst = 3;
  mausl = '\r';
  mausr = '\x1b';
  mausfx = 2;
  mausfy = 1;
  mauszur = mauszul = mauszuu = mauszuo = true;
  lastsecond = -1;
  altstack.fill(0);
  altdepth = 0;
  lastautotick = 0;
  tickclock = nullptr;
  rownote = RowNote{};
  keywaited = false;
  pauses = 0;
}

namespace {

const ResetRegistration registeredreset{"ui/keyloop", resetkeyloop};

}  // namespace

}  // namespace dunrik
