// The screen saver and the screenshot.
//
// The saver draws one frame of at most 40 stars, then pauses a few clock
// ticks (at least one, on any screen height), checking before every tick
// whether a key or the end time ends it. The screenshot reads the cells of
// the screen page, so what it writes is what the user sees.
#include "browser/screensaver.h"

#include <array>
#include <cstdio>
#include <memory>
#include <random>

#include "app/appscreen.h"
#include "app/boxes.h"
#include "app/extprog.h"
#include "app/filehelpers.h"
#include "app/startpassword.h"
#include "msgbase/handles.h"
#include "base/fileio.h"
#include "base/writebeside.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "platform/path.h"
#include "platform/screen.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik {

bool scactive = false;
bool ss_active = false;

std::function<double()> scrandom = [] {
  static std::mt19937 gen{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(gen);
};

namespace {

constexpr int kMaxStars = 40;

struct Star {
  int x = 0, y = 0;
  int state = 0;  // 0 free, else counted down once per frame
  int xs = 0;     // the state at which the star is cut short
};

int rnd(int n)
{
  const int r = static_cast<int>(scrandom() * n);
  return r < 0 ? 0 : r >= n ? n - 1 : r;
}

class Saver {
 public:
  explicit Saver(const std::string& endtime) : endtime_(endtime), et_(endtime < "24") {}

  void run()
  {
    while (!endflag_) {
      showstars();
      if (et_) showresttime();
      screenflush();
      sdelay(200);
    }
  }

 private:
  void showstars()
  {
    if (blacksaver) return;
    if (color) textcolor(3);
    bool born = false;
    for (Star& s : stars_) {
      if (s.state > 0) {
        if (s.state == 6 && !(scrandom() < 0.1)) continue;
        if (--s.state == s.xs) s.state = 1;
        if (s.state > 0 && s.state < 6) textcolor(15);
        switch (s.state) {
          case 5: wrt(s.x, s.y, "\xfa"); break;
          case 4: wrt(s.x, s.y, "\xf9"); break;
          case 3: wrt(s.x, s.y, std::string(1, '\x08')); break;
          case 2: wrt(s.x, s.y, "\x0f"); break;
          case 1: wrt(s.x, s.y, " "); break;
          default: break;
        }
        if (scrandom() > 0.3) textcolor(color ? 3 : 7);
      } else if (!born) {
        born = true;
        s.x = 2 + rnd(screenwidth - 2);
        s.y = 1 + rnd(screenlines);
        wrt(s.x, s.y, "\xfa");
        s.state = 8 + rnd(40);
        s.xs = scrandom() < 0.2 ? 1 + rnd(5) : 3;
      }
    }
    textcolor(7);
  }

  void showresttime()
  {
    if (blacksaver) return;
    const std::string now = dunrik::time();
    const int32_t diff = endtime_ > now ? timediff(endtime_, now) : 0;
    const int32_t t = (diff > 0 ? diff : 0) + 1;
    textcolor(color ? 8 : 7);
    char buf[32];
    std::snprintf(buf, sizeof buf, " %2d:%2d:%2d", t / 3600 % 100, t / 60 % 60, t % 60);
    wrt(screenwidth - 8, 1, buf);
    textcolor(7);
  }

  // The pause after a frame, in clock ticks: at least one, whatever the
  // screen height (more rows drew more before, so they pause less).
  void sdelay(int n)
  {
    int steps = n / 2 / (screenlines > 0 ? screenlines : 25);
    if (steps < 1) steps = 1;
    for (int i = 0; i < steps; ++i) {
      if (endss()) return;
      mdelay(55);
    }
  }

  bool endss()
  {
    bool end = false;
    if (keypressed())
      end = et_ || !ss_passwort || scpassword();
    if (!end) end = !(dunrik::time() < endtime_);
    if (end) endflag_ = true;
    return end;
  }

  bool scpassword()
  {
    const bool oldm2t = m2t;
    m2t = false;
    zaehler[5] = 30;
    zaehlproc[5] = scsescape;
    const bool ok = password();
    zaehler[5] = 0;
    zaehlproc[5] = nullptr;
    m2t = oldm2t;
    textcolor(7);
    textbackground(0);
    return ok;
  }

  std::string endtime_;
  bool et_;
  bool endflag_ = false;
  std::array<Star, kMaxStars> stars_{};
};

}  // namespace

void scsescape() { pushkey(keyesc); }

void scsaver() { timedscsaver("99:99:99"); }

void timedscsaver(const std::string& endtime)
{
  if (scactive) {
    initscs();
    return;
  }
  scactive = true;
  struct Clear {
    ~Clear() { scactive = false; }
  } clear;
  tempclose();
  savecursor();
  moff();
  cursor(curoff);
  const uint8_t oldattr = textattr;
  textattr = 0x07;
  std::unique_ptr<SavedScreen> saved;
  sichern(saved);
  clrscr();
  Saver(endtime).run();
  // The key that ended the saver never reaches the program.
  if (keypressed() && readkey() == '\0' && keypressed()) readkey();
  initscs();
  holen(saved);
  textattr = oldattr;
  restcursor();
  tempopen();
}

bool writescreenshot(const std::string& fn, bool app)
{
  std::FILE* f = std::fopen(dospathnew(fn).c_str(), app ? "ab" : "wb");
  if (!f) return false;
  bool ok = true;
  std::string line;
  for (int y = 1; y <= screenlines; ++y) {
    line.clear();
    for (int x = 1; x <= screenwidth; ++x) {
      char c;
      uint16_t attr;
      getscreenchar(x, y, c, attr);
      line += (attr & 0x0f) == ((attr >> 4) & 0x07) ? ' ' : c;
    }
    line += "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) ok = false;
  }
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

void screenshot()
{
  if (ss_active) return;
  ss_active = true;
  pushhp(13604);
  bool useclip = true;
  std::string fn;
  if (readfilename(getres(503), fn, true, useclip)) {
    if (!useclip && fn.find(':') == std::string::npos && fn.find('\\') == std::string::npos &&
        fn.find('/') == std::string::npos)
      fn = extractpath + fn;
    bool app = false, brk = false, replace = false;
    if (!useclip && existf(fn)) {
      replace = overwrite(fn, false, brk);
      app = !replace;
    }
    if (!brk) {
      // A replaced file stays as it was until the new one is complete.
      WriteBeside out(fn, replace);
      if (out.ok() && writescreenshot(out.target(), app) && out.commit()) {
        message("OK.");
        screenflush();
        if (useclip)
          writeclipfile(fn);
        else
          mdelay(500);
        closebox();
      } else {
        if (useclip) std::remove(dospath(fn).c_str());
        rfehler1(107, fn);
      }
    }
  }
  pophp();
  ss_active = false;
}

}  // namespace dunrik
