// The key input loop: dispatch of function and Alt keys, the idle step with
// the clock, the screen saver and the countdowns on a fake clock, the delay
// routine's ticks, the break test, the ticker across its wrap, the key log
// and its silence for secrets, and that waiting sleeps.
#include "ui/keyloop.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "inout_fixture.h"
#include "ui/keyhelp.h"
#include "ui/nochar.h"
#include "ui/relayout.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik {
namespace {

using KeyLoop = test::InoutUi;

taste ext(int scan) { return taste{'\0', static_cast<char>(scan)}; }

taste getkey()
{
  taste t;
  get(t, curnorm);
  return t;
}

TEST_F(KeyLoop, FunctionKeysReachTheirProcedures)
{
  struct Case {
    const char* what;
    int scan;
    int row, col;
  } const cases[] = {
      {"F1", 59, 0, 1},          {"F10", 68, 0, 10},       {"Shift-F1", 84, 1, 1},
      {"Shift-F10", 93, 1, 10},  {"Ctrl-F1", 94, 2, 1},    {"Ctrl-F10", 103, 2, 10},
      {"Alt-F1", 104, 3, 1},     {"Alt-F10", 113, 3, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startunits();
    std::vector<std::pair<int, int>> ran;
    for (int row = 0; row < 4; ++row)
      for (int col = 1; col <= 10; ++col) fnproc[row][col] = [&ran, row, col] { ran.emplace_back(row, col); };
    pushkey(ext(c.scan));
    pushkey("x");
    // The procedure runs, get() goes on waiting and returns the next key.
    EXPECT_EQ(getkey(), "x");
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0], std::make_pair(c.row, c.col));
    EXPECT_EQ(lastkey, "x");
  }
}

TEST_F(KeyLoop, ReturnKeyUnassignedKeysAndHotkeysOff)
{
  int runs = 0;
  fnproc[0][1] = [&] { ++runs; };
  // With retonfn set (inside the line editor), get() returns it.
  retonfn = "\x01\x01";
  pushkey(ext(59));
  EXPECT_EQ(getkey(), "\x01\x01");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(retonfn, "\x01\x01");
  retonfn.clear();
  // F5 has no procedure: it is returned.
  pushkey(ext(63));
  EXPECT_EQ(getkey(), ext(63));
  // With hotkeys off every key comes back as read.
  hotkeys = false;
  pushkey(ext(59));
  EXPECT_EQ(getkey(), ext(59));
  EXPECT_EQ(runs, 1);
}

TEST_F(KeyLoop, ProcedureRunsWithCursorSavedAndIsNotReentered)
{
  gotoxy(7, 9);
  textattr = 0x1E;
  normattr = 0x17;
  std::vector<taste> seen;
  fnproc[0][1] = [&] {
    EXPECT_TRUE(fnpactive[0][1]);
    EXPECT_TRUE(retonfn.empty()) << "its own dialogs read keys normally";
    EXPECT_EQ(textattr, 0x17) << "runs in the normal attribute";
    gotoxy(40, 20);
    // F1 inside help goes to the help dialog itself.
    _keyboard(ext(59));
    seen.push_back(getkey());
    textattr = 0x4F;
  };
  pushkey(ext(59));
  pushkey("q");
  EXPECT_EQ(getkey(), "q");
  EXPECT_EQ(seen, std::vector<taste>{ext(59)});
  EXPECT_FALSE(fnpactive[0][1]);
  EXPECT_EQ(wherex, 7);
  EXPECT_EQ(wherey, 9);
  EXPECT_EQ(textattr, 0x1E);
}

TEST_F(KeyLoop, AltKeysDispatchInOrder)
{
  std::string trace;
  altproc[2] = {"\x01", [&] {
                  trace += "2";
                  retonfn = "ignored";  // its own value is dropped at its end
                }};
  altproc[5] = {"!!", [&] { trace += "5"; }};
  altproc[7] = {"\x01", [&] {
                  trace += "7";
                  EXPECT_TRUE(altproc[7].aktiv);
                  std::uint8_t l, o, r, u;
                  getwindow(l, o, r, u);
                  EXPECT_EQ(r, 80);
                  EXPECT_EQ(u, 25);
                  // Its own key inside it is an ordinary key.
                  pushkey("\x01");
                  EXPECT_EQ(getkey(), "\x01");
                }};
  window(5, 5, 20, 10);
  pushkey("\x01");
  pushkey("z");
  // Entry 2 runs, leaves the marker "!!", which entry 5 then matches; entry
  // 7 no longer matches.
  EXPECT_EQ(getkey(), "z");
  EXPECT_EQ(trace, "25");
  std::uint8_t l, o, r, u;
  getwindow(l, o, r, u);
  EXPECT_EQ(l, 5);
  EXPECT_EQ(u, 10);
  trace.clear();
  altproc[2] = {};
  retonfn = "\x01\x01";
  pushkey("\x01");
  EXPECT_EQ(getkey(), "\x01\x01");
  EXPECT_EQ(trace, "7");
  EXPECT_FALSE(altproc[7].aktiv);
}

TEST_F(KeyLoop, ExceptionOfAProcedureReachesTheCallerAndUnwinds)
{
  gotoxy(3, 4);
  fnproc[0][2] = [] {
    gotoxy(50, 20);
    retonfn = "zz";
    throw std::runtime_error("boom");
  };
  altproc[1] = {"\x02", [] { throw std::runtime_error("alt"); }};
  pushkey(ext(60));
  EXPECT_THROW(getkey(), std::runtime_error);
  EXPECT_FALSE(fnpactive[0][2]) << "the key works again afterwards";
  EXPECT_TRUE(retonfn.empty());
  EXPECT_EQ(wherex, 3);
  EXPECT_EQ(wherey, 4);
  pushkey("\x02");
  EXPECT_THROW(getkey(), std::runtime_error);
  EXPECT_FALSE(altproc[1].aktiv);
  EXPECT_FALSE(getactive);
}

TEST_F(KeyLoop, KeyLogAndSensitiveInput)
{
  struct {
    taste key;
    const char* line;
  } const cases[] = {
      {"\r", "inout: Get: #13 $D"},
      {"a", "inout: Get: #97 $61 'a'"},
      {ext(59), "inout: Get: #0#59 $0 $3B ';'"},
      {ext(15), "inout: Get: #0#15 $0 $F"},
  };
  for (const auto& c : cases) {
    pushkey(c.key);
    EXPECT_EQ(getkey(), c.key);
    EXPECT_TRUE(logged(c.line)) << c.line;
  }
  {
    SensitiveInput secret;
    EXPECT_TRUE(sensitiveinput());
    keyboard("s3cr");
    for (int i = 0; i < 4; ++i) getkey();
  }
  EXPECT_FALSE(sensitiveinput());
  for (const auto& line : lastlogmessages()) {
    EXPECT_EQ(line.find("'s'"), std::string::npos) << line;
    EXPECT_EQ(line.find("#51"), std::string::npos) << line;
  }
  EXPECT_TRUE(logged("inout: Get: (hidden input)"));
}

TEST_F(KeyLoop, WaitingSetsTheCursorAndRunsTheIdleStep)
{
  int idle = 0;
  CursorShape shown = CursorShape::hidden;
  multi3 = [&] {
    if (++idle == 3) {
      shown = cursorshape();
      screen.pushinput("k");
    }
  };
  taste t;
  get(t, cureinf);
  EXPECT_EQ(t, "k");
  EXPECT_EQ(idle, 3);
  EXPECT_EQ(shown, CursorShape::block);
  EXPECT_EQ(cursorshape(), CursorShape::hidden) << "off after the key";
  EXPECT_EQ(lastcur, curoff);
  // The idle step ran once a second: two seconds of waiting.
  EXPECT_NEAR(elapsed(), 2.0, 0.01);
  // A waiting key is read without an idle step.
  pushkey("w");
  getkey();
  EXPECT_EQ(idle, 3);
}

TEST_F(KeyLoop, ScreenSaverOnlyAfterItsTimeWithinOneWait)
{
  struct {
    int scsavetime;
    double keyafter;  // seconds of waiting before a key comes
    int runs;
  } const cases[] = {{0, 300, 0}, {60, 58, 0}, {60, 200, 1}, {5, 3, 0}, {5, 4, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scsavetime << " s, key after " << c.keyafter);
    startunits();
    scsavetime = c.scsavetime;
    int runs = 0;
    double at = -1;
    const double start = elapsed();
    scsaveadr = [&] {
      ++runs;
      at = elapsed() - start;
    };
    multi3 = [&] {
      if (elapsed() - start >= c.keyafter && forwardkeys.empty()) keyboard("x");
    };
    EXPECT_EQ(getkey(), "x");
    EXPECT_EQ(runs, c.runs);
    if (runs) {
      EXPECT_GE(at, c.scsavetime - 1.0);
      EXPECT_LE(at, c.scsavetime);
    }
  }
  // Each get() starts the countdown anew; waits outside get() do not count.
  startunits();
  scsavetime = 3;
  int runs = 0;
  scsaveadr = [&] { ++runs; };
  for (int i = 0; i < 10; ++i) multi2(), fake.advance(1.0);
  EXPECT_EQ(runs, 0);
  double start = 0;
  multi3 = [&] {
    if (elapsed() - start >= 1 && forwardkeys.empty()) keyboard("y");
  };
  for (int i = 0; i < 3; ++i) {
    start = elapsed();
    getkey();
  }
  EXPECT_EQ(runs, 0);
}

TEST_F(KeyLoop, CountdownsRunOutOnTheirSecond)
{
  std::vector<std::pair<int, int>> fired;  // countdown, second
  int second = 0;
  for (int i = 1; i <= 5; ++i) zaehlproc[i] = [&fired, &second, i] { fired.emplace_back(i, second); };
  zaehler[1] = 3;
  zaehler[4] = 1;
  zaehler[5] = 0;  // not running
  for (second = 1; second <= 6; ++second) {
    multi2();
    multi2();  // the same second again counts nothing
    fake.advance(1.0);
  }
  EXPECT_EQ(fired, (std::vector<std::pair<int, int>>{{4, 1}, {1, 3}}));
  EXPECT_EQ(zaehler[1], 0) << "stays 0 until set again";
  // A countdown without procedure just stops.
  zaehlproc[2] = dummyfn;
  zaehler[2] = 2;
  multi2(), fake.advance(1.0), multi2();
  EXPECT_EQ(zaehler[2], 0);
  // A procedure may queue a key that the waiting get() then returns.
  zaehler[5] = 2;
  zaehlproc[5] = [] { keyboard("\x1b"); };
  const double start = elapsed();
  EXPECT_EQ(getkey(), "\x1b");
  EXPECT_NEAR(elapsed() - start, 2.0, 0.01);
}

TEST_F(KeyLoop, DelayTicksAndIdleCalls)
{
  struct {
    std::uint16_t msec;
    int ticks;
  } const cases[] = {{0, 0}, {20, 0}, {27, 0}, {28, 1}, {60, 1}, {200, 4}, {1000, 18}, {4000, 73}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.msec);
    int calls = 0;
    multi3 = [&] { ++calls; };
    const double start = elapsed();
    mdelay(c.msec);
    EXPECT_EQ(calls, c.ticks);
    const double took = elapsed() - start;
    // n ticks: the first may be cut short by the tick boundary.
    EXPECT_LE(took, c.ticks * 0.054925401155 + 1e-6);
    if (c.ticks) {
      EXPECT_GT(took, (c.ticks - 1) * 0.054925401155);
    }
  }
}

TEST_F(KeyLoop, BreakTest)
{
  struct {
    const char* what;
    std::string forward;
    std::string console;
    bool brk;
    std::string forwardafter;
  } const cases[] = {
      {"nothing waiting", "", "", false, ""},
      {"Esc typed", "", "\x1b", true, ""},
      {"other key swallowed", "", "a", false, ""},
      {"extended key swallowed whole", "", "\x1b[A", false, ""},
      {"forwarded Esc left alone", "\x1b" "b", "", false, "\x1b" "b"},
      {"forwarded key taken", "c\x1b", "", false, "\x1b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startunits();
    initkeysunit();
    forwardkeys = c.forward;
    screen.pushinput(c.console);
    bool brk = !c.brk;
    testbrk(brk);
    EXPECT_EQ(brk, c.brk);
    EXPECT_EQ(forwardkeys, c.forwardafter);
    EXPECT_EQ(keypressed(), !c.forwardafter.empty());
  }
}

TEST_F(KeyLoop, ClockAtItsColumnIn80And132Columns)
{
  fake.setlocal(2024, 3, 5, 9, 7, 5);
  m2t = true;
  timex = 71;
  timey = 1;
  dphback = 0x30;
  textattr = 0x1E;
  disp_dt();
  EXPECT_EQ(pagetext(1).substr(70, 10), " 09:07:05 ");
  EXPECT_EQ(pagecell(71, 1).attr, 0x30);
  EXPECT_EQ(textattr, 0x1E) << "the attribute stays";

  screen.setdisplaysize(132, 25);
  syssetscreensize(25, 132);
  screenwidth = 132;
  setseconds(false, true);
  disp_dt();  // second 5: colon shown
  EXPECT_EQ(pagetext(1).substr(70 + 52, 7), " 09:07 ");
  fake.advance(1.0);
  disp_dt();  // second 6: blank
  EXPECT_EQ(pagetext(1).substr(70 + 52, 7), " 09 07 ");
  setseconds(false, false);
  disp_dt();
  EXPECT_EQ(pagetext(1).substr(70 + 52, 7), " 09:07 ");
  // Not shown: nothing is drawn.
  m2t = false;
  fwrt(123, 1, "xxxxxxx");
  disp_dt();
  EXPECT_EQ(pagetext(1).substr(122, 7), "xxxxxxx");
  // The idle step draws it once per new second.
  m2t = true;
  setseconds(true, false);
  multi2();
  EXPECT_EQ(pagetext(1).substr(122, 10), " 09:07:06 ");
}

TEST_F(KeyLoop, TickerCountsHundredthsAndSurvivesItsWrap)
{
  // 12:00 on 1 January 2024: 6,574 days after the start of 2006.
  const std::int64_t expected = 6574LL * 8640000 + 12 * 360000;
  EXPECT_EQ(ticker(), static_cast<std::int32_t>(static_cast<std::uint32_t>(expected)));
  const std::int32_t t0 = ticker();
  fake.advance(1.234);
  EXPECT_EQ(tickdiff(ticker(), t0), 123);
  // A jump of the wall clock (daylight saving, a correction) does not move it.
  fake.setlocal(2024, 1, 1, 15, 0, 0);
  EXPECT_EQ(tickdiff(ticker(), t0), 123);

  // 2^31 hundredths after the start of 2006 is 13:13:56.48 on 6 September
  // 2006: the counter turns negative there.
  FakeClock wrap(2006, 9, 6, 13, 13, 56);
  ClockGuard g(wrap);
  const std::int32_t before = ticker();
  EXPECT_EQ(before, 2147483600);
  wrap.advance(1.0);
  const std::int32_t after = ticker();
  EXPECT_LT(after, 0);
  EXPECT_EQ(tickdiff(after, before), 100);
  // A wait of 5 seconds measured across the wrap is neither over at once
  // nor endless.
  const std::int32_t start = ticker();
  int steps = 0;
  while (tickdiff(ticker(), start) < 500 && steps < 1000) wrap.advance(0.1), ++steps;
  EXPECT_EQ(steps, 50);
}

TEST_F(KeyLoop, AutoScrollReturnsKeysWithoutWaiting)
{
  autoup = true;
  EXPECT_EQ(getkey(), keyup);
  autoupenable = false;
  EXPECT_EQ(getkey(), ext(0));
  autoup = false;
  autodown = true;
  EXPECT_EQ(getkey(), keydown);
  // Paced: at most one key per tick of the ticker.
  autobremse = true;
  const std::int32_t t0 = ticker();
  getkey();
  getkey();
  EXPECT_GE(tickdiff(ticker(), t0), 1);
  EXPECT_TRUE(lastkey.empty()) << "no key was read";
}

TEST_F(KeyLoop, WaitKeyShowsThePrompt)
{
  screen.pushinput("\r");
  waitkey(3, 24);
  const std::string prompt = "Drücken Sie eine Taste ...";
  EXPECT_EQ(pagetext(24).substr(2, prompt.size()), prompt);
  EXPECT_EQ(lastkey, "\r");
}

// A change of the screen's size ends the wait of the loop that watches for
// it, once per change, and nothing else: a function key's procedure
// waiting inside that loop's get() reads the key typed next, and a second
// wait of the loop without laying itself out waits for a key.
TEST_F(KeyLoop, AChangeOfSizeEndsOnlyItsOwnersWaitAndOnlyOnce)
{
  dotsunderwindows();
  const RelayoutWatch sized;
  std::vector<taste> inproc;
  fnproc[0][2] = [&] { inproc.push_back(getkey()); };
  int step = 0;
  taste later;  // a key typed once the test asks for it
  multi3 = [&] {
    if (step == 0) {
      ++step;
      screen.setdisplaysize(100, 30);  // while the procedure waits
    } else if (step == 1) {
      ++step;
      pushkey("a");
    } else if (!later.empty() && !keypressed()) {
      pushkey(later);
      later.clear();
    }
  };
  pushkey(ext(60));  // F2
  EXPECT_EQ(getkey(), keyrelayout);
  EXPECT_EQ(inproc, std::vector<taste>{"a"});
  later = "b";
  EXPECT_EQ(getkey(), "b") << "keyrelayout comes once for a change";
  screen.setdisplaysize(80, 25);
  EXPECT_EQ(getkey(), keyrelayout) << "and again for the next one";
  EXPECT_TRUE(forwardkeys.empty()) << "a change of size types nothing";
}

// A window centred on the screen moves with a change of size, and what is
// drawn while it is on top moves with it. A key's procedure (the editor of
// Alt-E, the notepad) lays itself out for the screen as it is: what it
// draws lands where it is drawn, also after a window of its own came and
// went; afterwards the window on top draws where it moved again.
TEST_F(KeyLoop, AKeysProcedureDrawsOnTheScreenAsItIsOverMovedWindows)
{
  dotsunderwindows();
  wpush(31, 50, 11, 15, "");
  screen.setdisplaysize(100, 30);
  const std::int32_t dx = drawshiftx(), dy = drawshifty();
  ASSERT_NE(dx, 0);
  std::string drawn;
  fnproc[0][2] = [&] {
    textattr = 7;
    fwrt(1, 1, "X");
    wpush(5, 20, 3, 6, "");
    wpop();
    fwrt(2, 1, "Y");
    drawn = cells(1, 1, 2);
  };
  pushkey(ext(60));  // F2
  pushkey("z");
  EXPECT_EQ(getkey(), "z");
  EXPECT_EQ(drawn, "XY");
  EXPECT_EQ(drawshiftx(), dx);
  EXPECT_EQ(drawshifty(), dy);
  wpop();
}

// A note over the last row stays while keys typed ahead (a paste) come in;
// the first key typed after it could be read puts back what it covered,
// but not over what was drawn on that row since.
TEST_F(KeyLoop, ANoteOverTheLastRowStaysThroughAPasteAndGoesWithTheNextKey)
{
  colkeyshigh = 0x4E;
  textattr = 0x30;
  fwrt(1, 25, "F1-Help  F6-Macros");
  lastrownote("Not typed");
  EXPECT_EQ(pagetext(25).substr(0, 12), " Not typed  ");
  EXPECT_EQ(pagecell(2, 25).attr, 0x4E);
  screen.pushinput("xy");
  EXPECT_EQ(getkey(), "x");
  EXPECT_EQ(getkey(), "y");
  EXPECT_FALSE(lastkeywaited());
  EXPECT_EQ(pagetext(25).substr(0, 12), " Not typed  ") << "typed ahead: the note stays";
  textattr = 0x07;
  fwrt(40, 25, "Z");
  multi3 = [&] {
    if (!keypressed()) screen.pushinput("z");
  };
  EXPECT_EQ(getkey(), "z");
  EXPECT_TRUE(lastkeywaited());
  EXPECT_EQ(pagetext(25).substr(0, 18), "F1-Help  F6-Macros");
  EXPECT_EQ(pagecell(1, 25).attr, 0x30);
  EXPECT_EQ(pagetext(25).substr(39, 1), "Z") << "drawn over the note: it stays";
}

// Waiting for a key on the real clock sleeps: the process uses (almost) no
// CPU while get() waits.
TEST_F(KeyLoop, WaitingSleeps)
{
  setclock(nullptr);
  using namespace std::chrono;
  const auto cpu = [] {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  };
  m2t = true;
  const auto start = steady_clock::now();
  multi3 = [&] {
    if (steady_clock::now() - start >= milliseconds(1500)) keyboard("x");
  };
  const double cpu0 = cpu();
  EXPECT_EQ(getkey(), "x");
  const double wall = duration<double>(steady_clock::now() - start).count();
  const double used = cpu() - cpu0;
  // A loop that polls uses nearly a whole core; a loaded machine and the
  // sanitizers add a few per cent to one that sleeps.
  EXPECT_LT(used / wall, 0.10) << used << " s of CPU in " << wall << " s";
  setclock(&fake);
}

}  // namespace
}  // namespace dunrik
