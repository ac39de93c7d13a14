/*
 * Keeps the two passwords as masked 16-bit checksums in user words of mbase and runs the dialogs
 * that ask for and change them. Every read and write of a slot passes through u8(), so word 8 must
 * hold its final value before a slot is written. Typed text goes from enterpassword() through
 * csum() and is compared only as a checksum, where 0 stands for nothing entered or nothing set.
 * password() tries the command-line forms before it opens a box, and pw_active lets a nested call
 * pass.
 */
#include "app/startpassword.h"

#include <algorithm>
#include <ctime>
#include <random>

#include "app/colours.h"
#include "app/extprog.h"
#include "app/toolkit.h"
#include "app/startup.h"
#include "base/upcalls.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "dwlib/console.h"
#include "msgbase/schema.h"
#include "app/cmdline.h"
#include "ui/cursor.h"
#include "ui/keyhelp.h"
#include "ui/keyloop.h"
#include "ui/menu.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

// enterpassword() must hold its text to this length: the padding kMaxLen - s.size() is unsigned
// and would wrap to a huge count beyond it.
constexpr int kMaxLen = 16;

// A check is running: the screen-saver lock must not ask again meanwhile.
bool pw_active = false;

// Each shift-and-xor step can be undone, so different words give different masks. The left shifts
// are cut to 16 bits so that no high bits come back through the right shift. Example: 1 becomes
// 0x81, then 0x8181, and the final xor makes it 0xDB42.
std::uint16_t mix(std::uint16_t w)
{
  std::uint32_t m = w;
  m ^= (m << 7) & 0xFFFF;
  m ^= m >> 9;
  m ^= (m << 8) & 0xFFFF;
  return static_cast<std::uint16_t>((m ^ 0x5AC3) & 0xFFFF);
}

int slot(bool main) { return main ? 1 : 2; }

// Lets the resource file carry box sizes and line counts as plain text.
int resnumber(const std::string& s) { return static_cast<int>(ival(trim(s))); }

// Every return of password() ends the check: the shell key works again and
// the next check may ask.
struct CheckGuard {
  CheckGuard()
  {
    pw_active = true;
    disabledos = true;
  }
  ~CheckGuard() { end(); }
  void end()
  {
    if (!active) return;
    active = false;
    disabledos = false;
    pw_active = false;
  }
  // Makes end() work once, so the destructor does nothing after an explicit end().
  bool active = true;
};

}  // namespace

void initpwsystem()
{
  std::random_device rd;
  const auto w = static_cast<std::uint16_t>(std::uniform_int_distribution<int>(1, 65535)(rd));
  // Word 8 has to be written first, because u8() reads it back. A slot that holds the bare mask
  // unmasks to 0, which means no password.
  dbwriteuserflag(mbase, 8, w);
  dbwriteuserflag(mbase, 1, u8());
  dbwriteuserflag(mbase, 2, u8());
}

std::uint16_t u8() { return mix(dbreaduserflag(mbase, 8)); }

std::uint16_t readpassword(bool main)
{
  return static_cast<std::uint16_t>(dbreaduserflag(mbase, static_cast<std::uint8_t>(slot(main))) ^ u8());
}

void writepassword(bool main, std::uint16_t p)
{
  dbwriteuserflag(mbase, static_cast<std::uint8_t>(slot(main)), static_cast<std::uint16_t>(p ^ u8()));
  message(getres(p != 0 ? 504 : 505));
  dbflushclose(mbase);
  wkey(1, false);
  closebox();
}

std::uint16_t csum(const std::string& s)
{
  // The factor i + 1 makes the order of the characters count: "AB" gives 66*1*16 + 67*2*16 = 3200,
  // "BA" gives 3184.
  std::uint32_t sum = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const std::uint32_t c = static_cast<unsigned char>(s[i]);
    sum += ((c + 1) % 256) * static_cast<std::uint32_t>(i + 1) * (c / 4);
  }
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

std::uint32_t enterpassword(const std::string& prompt, bool& cancelled)
{
  const int len = static_cast<int>(prompt.size());
  const int width = len + 27, height = 5;
  int x = 0, y = 0;
  appdialogs->diabox(width, height, "", x, y);
  mausaus();
  fwrt(x + 3, y + 2, prompt + ":");
  attrtxt(col.coldiainp);
  // The field has 18 columns: up to 16 characters from x + 7 + len on, with a blank at either
  // side.
  fwrt(x + 6 + len, y + 2, std::string(18, ' '));
  mausan();
  std::string s;
  cancelled = false;
  {
    SensitiveInput secret;  // the keys of a password never reach the log
    for (;;) {
      attrtxt(col.coldiainp);
      fwrt(x + 7 + len, y + 2, std::string(s.size(), '*') + std::string(kMaxLen - s.size(), ' '));
      gotoxy(x + 7 + len + static_cast<int>(s.size()), y + 2);
      taste t;
      get(t, curnorm);
      // A click inside the box is ignored. Outside it, the left button acts as Enter and the right
      // one as Esc.
      if (t == mauslup || t == mausrup) {
        const int mx = _mausx(), my = _mausy();
        const bool inside = mx >= x && mx < x + width && my >= y && my < y + height;
        if (inside) continue;
        t = t == mauslup ? keycr : keyesc;
      }
      if (t == keycr) break;
      if (t == keyesc) {
        cancelled = true;
        break;
      }
      if (t == keybs || t == keyleft) {
        if (s.empty())
          errsound();
        else
          s.pop_back();
      } else if (t == "\x19" || t == keyhome) {
        s.clear();
      } else if (t.size() == 1 && static_cast<unsigned char>(t[0]) >= 32) {
        if (static_cast<int>(s.size()) < kMaxLen)
          s += t;
        else
          errsound();
      }
    }
  }
  closebox();
  const std::uint32_t r = cancelled || s.empty() ? 0 : csum(s);
  // Overwrites the typed characters before the string gives up its memory.
  s.assign(s.size(), '\0');
  return r;
}

bool testpassword(bool main, bool edit)
{
  const std::uint16_t p = readpassword(main);
  if (p == 0) return true;
  const std::string prompt =
      (edit ? getres(506) : std::string()) + getres(main ? 507 : edit ? 508 : 509);
  bool cancelled = false;
  // A cancelled or empty entry yields 0, which cannot match here because p is not 0.
  return enterpassword(prompt, cancelled) == p;
}

std::string requestcode(std::uint16_t r)
{
  // The multiplier is odd, so no two checksums share a request code. Example: 1 gives 0x2F59 +
  // 0x1D3B, the code "4C94".
  const std::uint32_t v = (static_cast<std::uint32_t>(r) * 0x2F59u + 0x1D3Bu) & 0xFFFF;
  return hex(static_cast<int32_t>(v), 1);
}

std::uint16_t resetcode(const std::string& request, int day)
{
  const std::uint32_t key = pwresetkey;
  std::uint32_t x = (static_cast<std::uint32_t>(hexval(request)) ^ key) & 0xFFFF;
  // Rotates the 16-bit value left by 5 bits.
  x = ((x << 5) | (x >> 11)) & 0xFFFF;
  x = (x * static_cast<std::uint32_t>(day + 31) + key) & 0xFFFF;
  // Never returns 0, since password() takes a code of 0 as no code at all.
  return static_cast<std::uint16_t>(x == 0 ? (key | 1) : x);
}

bool password()
{
  if (pw_active) return true;
  CheckGuard guard;
  std::uint16_t r = readpassword(true);
  // The request code comes from the main password's checksum when there is one, else from that of
  // the start password.
  if (r == 0) r = readpassword(false);
  if (r == 0) return true;
  const std::string request = requestcode(r);
  if (parpass == "*") {
    // orderlyexit() does not return, and std::exit runs no destructors of local objects, so the
    // guard is ended by hand.
    guard.end();
    startsteps.exitscreen(0);
    toolwrite(request + "\r\n");
    orderlyexit(0);
  }
  if (!parpass.empty()) {
    const auto v = static_cast<std::uint32_t>(hexval(parpass));
    const std::time_t t = wallclock();
    std::tm now{};
    localtime_r(&t, &now);
    // A code that does not match is no refusal: the checks below still follow.
    if (v != 0 && v == resetcode(request, now.tm_mday)) {
      writepassword(true, 0);
      writepassword(false, 0);
      return true;
    }
  }
  if (!parpasswd.empty()) {
    const std::uint16_t start = readpassword(false);
    return start == 0 || csum(parpasswd) == start;
  }
  return testpassword(false, false);
}

void editpassword()
{
  {
    const int width = resnumber(getres2(510, 19));
    const int n = resnumber(getres2(510, 21));
    int x = 0, y = 0;
    msgbox(width, n + 6, "", x, y);
    mausaus();
    attrtxt(col.colmboxhigh);
    fwrt(x + 3, y + 1, getres2(510, 20));
    attrtxt(col.colmbox);
    // With n = 3, texts 22 to 24 land on rows y + 3 to y + 5 and the closing line on y + 7, inside
    // a box of height 9.
    for (int i = 1; i <= n; ++i) fwrt(x + 3, y + 2 + i, getres2(510, 21 + i));
    fwrt(x + 3, y + 4 + n, getres(12));
    mausan();
    appdialogs->wait();
    closebox();
  }
  bool brk = false;
  const std::string question = getres2(510, 1);
  const int which =
      appdialogs->readit(std::max(42, static_cast<int>(question.size()) + 5), question, getres2(510, 2), 1, brk);
  if (brk || which == 0) {
    menurestart = true;
    freeres();
    return;
  }
  const bool main = which == 1;
  const std::string name = getres(main ? 507 : 508);
  // The main password guards both entries; changing the start password asks for that one as well.
  // A password that is not set passes without a box.
  if (!testpassword(true, true) || (!main && !testpassword(false, true))) {
    freeres();
    return;
  }
  bool cancelled = false;
  const std::uint32_t p = enterpassword(name + getres2(510, 3), cancelled);
  if (!cancelled) {
    // An empty entry removes the password, with a question first only if one is set.
    if (p == 0) {
      if (readpassword(main) == 0)
        writepassword(main, 0);
      else if (appdialogs->readjn(reps(getres2(510, 4), name), true))
        writepassword(main, 0);
    } else {
      const std::uint32_t q = enterpassword(reps(getres2(510, 5), name), cancelled);
      if (!cancelled && q == p)
        writepassword(main, static_cast<std::uint16_t>(p));
      else if (!cancelled)
        fehler(getres2(510, 6));
    }
  }
  freeres();
}

}  // namespace dunrik
