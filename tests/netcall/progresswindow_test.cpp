// The progress window of a netcall on a headless screen and a fake clock:
// which lines stay, scroll or give way, the clock in the frame, the
// headline, the lingering at the end, and the split dialog variant.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../ui/screen_fixture.h"
#include "app/colours.h"
#include "netcall/progresswindow.h"
#include "platform/clock.h"

namespace dunrik {

namespace {

class ProgressWindowTest : public test::HeadlessUi {
 protected:
  void SetUp() override
  {
    HeadlessUi::SetUp();
    setclock(&fake);
    defaultcolors();
  }
  void TearDown() override
  {
    setclock(nullptr);
    HeadlessUi::TearDown();
  }
  // Row y of the page as code page 437 bytes, and its attributes.
  static std::string pagetext(int y)
  {
    std::string r;
    for (int x = 1; x <= pagecols(); ++x) r += static_cast<char>(pagecell(x, y).ch);
    return r;
  }
  static std::string pageattrs(int y)
  {
    std::string r;
    for (int x = 1; x <= pagecols(); ++x) r += static_cast<char>(pagecell(x, y).attr);
    return r;
  }
  // The rows of the window's box, frame included, as code page 437 text.
  std::vector<std::string> box(const TProgressOutputWindow& w, int width, int height)
  {
    std::vector<std::string> rows;
    for (int y = w.posy(); y < w.posy() + height + 2; ++y)
      rows.push_back(pagetext(y).substr(static_cast<std::size_t>(w.posx() - 1), static_cast<std::size_t>(width + 3)));
    return rows;
  }
  // The text area of the window: each row's width columns.
  std::vector<std::string> area(const TProgressOutputWindow& w, int width, int height)
  {
    std::vector<std::string> rows;
    for (int y = w.posy() + 1; y <= w.posy() + height; ++y)
      rows.push_back(pagetext(y).substr(static_cast<std::size_t>(w.posx() + 1), static_cast<std::size_t>(width)));
    return rows;
  }
  std::string clock(const TProgressOutputWindow& w, int width)
  {
    return pagetext(w.posy()).substr(static_cast<std::size_t>(w.posx() + width - 8), 8);
  }

  FakeClock fake{2026, 12, 15, 10, 0, 0};
};

std::string pad(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

}  // namespace

TEST_F(ProgressWindowTest, LinesScrollGiveWayAndStay)
{
  struct Step {
    TMsgClass cls;
    std::string text;
    std::vector<std::string> shown;  // the text area afterwards, top down
  };
  const std::vector<Step> steps = {
      {mcInfo, "Dialling", {"Dialling", "", ""}},
      {mcVerbose, "v1", {"Dialling", "v1", ""}},
      {mcVerbose, "v2", {"Dialling", "v2", ""}},
      {mcDebug, "v3", {"Dialling", "v3", ""}},
      {mcError, "No carrier", {"Dialling", "v3", "No carrier"}},
      {mcDebug, "d1", {"v3", "No carrier", "d1"}},
      {mcInfo, "Connected", {"v3", "No carrier", "Connected"}},
      {mcInfo, "Login", {"No carrier", "Connected", "Login"}},
      {mcFatal, "fatal", {"Connected", "Login", "fatal"}},
  };
  TProgressOutputWindow w(30, 3, "Netcall", true);
  for (const Step& s : steps) {
    w.writefmt(s.cls, s.text, {});
    std::vector<std::string> want;
    for (const std::string& l : s.shown) want.push_back(pad(l, 30));
    EXPECT_EQ(area(w, 30, 3), want) << s.text;
    // The newest line stands out.
    const int last = static_cast<int>(w.lines().size());
    EXPECT_EQ(static_cast<uint8_t>(pageattrs(w.posy() + last)[static_cast<std::size_t>(w.posx() + 1)]),
              col.colmailerhi2)
        << s.text;
    if (last > 1) {
      EXPECT_EQ(static_cast<uint8_t>(pageattrs(w.posy() + 1)[static_cast<std::size_t>(w.posx() + 1)]),
                col.colmailer)
          << s.text;
    }
  }
  EXPECT_TRUE(w.erroroccurred());
}

TEST_F(ProgressWindowTest, FormatsArgumentsAndEmptyFormatOnlyTicks)
{
  TProgressOutputWindow w(30, 2, "Netcall", true);
  EXPECT_EQ(clock(w, 30), "00:00:00");
  w.writefmt(mcInfo, "%s: %d bytes", {"file.zip", 1024});
  fake.advance(75.0);
  w.writefmt(mcInfo, "", {});
  EXPECT_EQ(w.lines(), std::vector<std::string>{"file.zip: 1024 bytes"});
  EXPECT_EQ(clock(w, 30), "00:01:15");
  // Time left on another timer.
  TTimer t;
  t.settimeout(3725);
  w.timertouse = &t;
  w.timerdisplay = TimerDisplay::mwtimeout;
  w.display(false);
  EXPECT_EQ(clock(w, 30), "01:02:05");
  // No clock: the last text stays.
  w.timerdisplay = TimerDisplay::mwnone;
  fake.advance(10.0);
  w.display(false);
  EXPECT_EQ(clock(w, 30), "01:02:05");
  w.timertouse = &w.timer();
}

TEST_F(ProgressWindowTest, HeadlineIsCutInTheFrameAndKeptWhole)
{
  TProgressOutputWindow w(30, 2, "A headline much too long for it", true);
  // Width 30 leaves 19 columns for the title.
  EXPECT_EQ(box(w, 30, 2)[0].substr(3, 19), "A headline much too");
  w.sheadline("Short");
  EXPECT_EQ(w.headline(), "Short");
  // The rest of the old title up to the clock becomes frame again.
  EXPECT_EQ(box(w, 30, 2)[0].substr(3, 21), "Short " + std::string(14, '\xc4') + "0");
  const std::string longer = "Another title that is long";
  w.sheadline(longer);
  EXPECT_EQ(w.headline(), longer);
  EXPECT_EQ(box(w, 30, 2)[0].substr(3, 20), longer.substr(0, 19) + " ");
}

TEST_F(ProgressWindowTest, ClosingLingersLongerAfterAnError)
{
  for (const bool error : {false, true}) {
    const MonoTime start = fake.now();
    {
      auto w = std::make_unique<TProgressOutputWindow>(30, 2, "Netcall", true);
      w->writefmt(error ? mcError : mcInfo, "last", {});
      const int x = w->posx(), y = w->posy();
      w.reset();
      // The box is gone again: the screen under it is blank.
      EXPECT_EQ(pagetext(y).substr(static_cast<std::size_t>(x - 1), 33), std::string(33, ' '));
    }
    EXPECT_DOUBLE_EQ(toseconds(fake.now() - start), error ? 4.0 : 1.0);
  }
}

TEST_F(ProgressWindowTest, TheEndIsOnTheScreenForTheWholeWait)
{
  auto w = std::make_unique<TProgressOutputWindow>(40, 3, "Netcall", true);
  const int x = w->posx(), y = w->posy();
  w->writefmt(mcInfo, "Sending mail 1", {});
  fake.advance(75.0);
  w->writefmt(mcError, "The server broke the connection off.", {});
  w.reset();
  // The terminal was handed the page before the wait (closing the box
  // afterwards is shown by whatever draws next).
  auto shown = [&](int from, int row, int n) {
    std::string r;
    for (int i = from; i < from + n; ++i) r += static_cast<char>(screen.showncell(i, row).ch);
    return r;
  };
  EXPECT_EQ(shown(x + 2, y + 1, 40), pad("Sending mail 1", 40));
  EXPECT_EQ(shown(x + 2, y + 2, 40), pad("The server broke the connection off.", 40));
  EXPECT_EQ(shown(x + 2 + 40 - 9, y, 8), "00:01:15");
}

TEST_F(ProgressWindowTest, ManyImportantLinesDropTheOldest)
{
  TProgressOutputWindow w(20, 10, "Netcall", true);
  for (int i = 1; i <= 11; ++i) w.writefmt(mcInfo, "line %d", {i});
  ASSERT_EQ(w.lines().size(), 10u);
  EXPECT_EQ(w.lines().front(), "line 2");
  EXPECT_EQ(area(w, 20, 10).back(), pad("line 11", 20));
}

TEST_F(ProgressWindowTest, SplitDialogScrollsBelowTheLastBar)
{
  TProgressOutputWindowDialog w(30, 4, "UUCP", true);
  w.resizesplit(30, {1, 3, 1, 2});
  // Parts of 1, 3, 1 and 2 lines, each with its bar: 11 rows.
  ASSERT_EQ(box(w, 30, 11).size(), 13u);
  EXPECT_EQ(w.posy2(), w.posy() + 2 + 4 + 2);
  const std::string bar = '\xc3' + std::string(31, '\xc4') + '\xb4';
  for (int y : {w.posy() + 2, w.posy() + 6, w.posy() + 8})
    EXPECT_EQ(pagetext(y).substr(static_cast<std::size_t>(w.posx() - 1), 33), bar) << y;
  w.wrttext(3, 1, "Files");
  w.wrtdata(10, 1, "ABC", 12, true);
  EXPECT_EQ(pagetext(w.posy() + 1).substr(static_cast<std::size_t>(w.posx() + 2), 19), "Files  " + std::string(8, ' ') + "ABC ");
  EXPECT_EQ(static_cast<uint8_t>(pageattrs(w.posy() + 1)[static_cast<std::size_t>(w.posx() + 9)]), col.colmailerhigh);
  w.wrtdata(10, 3, "a long text", 8, false);
  EXPECT_EQ(pagetext(w.posy() + 3).substr(static_cast<std::size_t>(w.posx() + 9), 8), " a long ");
  // The scrolling lines: top-aligned while few, the newest when many.
  w.writefmt(mcInfo, "one", {});
  const int first = w.posy2() + 1;
  EXPECT_EQ(pagetext(first).substr(static_cast<std::size_t>(w.posx() + 1), 30), pad("one", 30));
  EXPECT_EQ(pagetext(first + 1).substr(static_cast<std::size_t>(w.posx() + 1), 30), pad("", 30));
  for (const char* l : {"two", "three", "four"}) w.writefmt(mcInfo, l, {});
  EXPECT_EQ(pagetext(first).substr(static_cast<std::size_t>(w.posx() + 1), 30), pad("two", 30));
  EXPECT_EQ(pagetext(first + 2).substr(static_cast<std::size_t>(w.posx() + 1), 30), pad("four", 30));
  for (const char* l : {"5", "6", "7", "8", "9", "10", "11", "12"}) w.writefmt(mcInfo, l, {});
  EXPECT_EQ(pagetext(first).substr(static_cast<std::size_t>(w.posx() + 1), 30), pad("10", 30));
  EXPECT_EQ(pagetext(first + 2).substr(static_cast<std::size_t>(w.posx() + 1), 30), pad("12", 30));
  // The fixed parts above keep what their owner wrote.
  EXPECT_EQ(pagetext(w.posy() + 1).substr(static_cast<std::size_t>(w.posx() + 2), 5), "Files");
}

}  // namespace dunrik
