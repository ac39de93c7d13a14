// The key help line (items, hot letters, regions), the function-key bar and
// the timed key wait with its countdown, headless on a fake clock.
#include "ui/keyhelp.h"

#include <gtest/gtest.h>

#include <string>

#include "base/resource.h"
#include "inout_fixture.h"
#include "ui/mouse.h"

namespace dunrik {
namespace {

class KeyHelp : public test::InoutUi {
 protected:
  void SetUp() override
  {
    InoutUi::SetUp();
    resetkeyhelp();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-D.RES");
  }
  void TearDown() override
  {
    closeresource();
    resetkeyhelp();
    multi3 = nullptr;
    InoutUi::TearDown();
  }
};

TEST_F(KeyHelp, KeyDispOffLeavesEverything)
{
  fwrt(1, 2, "untouched");
  shortkeys = 3;
  lastkeys = 7;
  keydisp = false;
  showkeys(17);
  EXPECT_EQ(cells(1, 2, 9), "untouched");
  EXPECT_EQ(shortkeys, 3);
  EXPECT_EQ(lastkeys, 7);
}

TEST_F(KeyHelp, EscOnlyAndTabQuit)
{
  showkeys(17);
  EXPECT_EQ(cells(1, 2, 75), std::string(75, ' '));
  EXPECT_EQ(cells(76, 2, 5), "Esc  ");
  EXPECT_EQ(attrat(76, 2), colkeyshigh);
  ASSERT_EQ(shortkeys, 1);
  EXPECT_EQ(shortkey[1].keypos, 76);
  EXPECT_EQ(shortkey[1].keylen, 3);
  EXPECT_EQ(shortkey[1].key, keyesc);
  EXPECT_EQ(lastkeys, 17);

  // The word for the quit key comes from the texts, right-aligned: the
  // German one is longer and starts further left.
  showkeys(1);
  EXPECT_EQ(cells(67, 2, 14), "Tab / Q=Ende  ");
  EXPECT_EQ(attrat(67, 2), colkeyshigh);
  EXPECT_EQ(attrat(70, 2), colkeys);
  EXPECT_EQ(attrat(73, 2), colkeyshigh);
  EXPECT_EQ(attrat(74, 2), colkeys);
  // "^Alle ^Brief T^extfile B^inär ^Spezial ^Lesen": six items, then Tab
  // and Quit.
  EXPECT_EQ(cells(3, 2, 13), "Alle  Brief  ");
  EXPECT_EQ(attrat(3, 2), colkeyshigh);
  EXPECT_EQ(attrat(4, 2), colkeys);
  ASSERT_EQ(shortkeys, 8);
  EXPECT_EQ(shortkey[1].key, "a");
  EXPECT_EQ(shortkey[2].key, "b");
  EXPECT_EQ(shortkey[3].key, "e");
  EXPECT_EQ(shortkey[3].keyspot, 2);
  EXPECT_EQ(shortkey[7].keypos, 67);
  EXPECT_EQ(shortkey[7].key, keytab);
  EXPECT_EQ(shortkey[8].keypos, 73);
  EXPECT_EQ(shortkey[8].keylen, 6);
  EXPECT_EQ(shortkey[8].key, "q");

  closeresource();
  openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
  showkeys(1);
  EXPECT_EQ(cells(69, 2, 12), "Tab / Quit  ");
  EXPECT_EQ(attrat(69, 2), colkeyshigh);
  EXPECT_EQ(attrat(72, 2), colkeys);
  EXPECT_EQ(attrat(75, 2), colkeyshigh);
  EXPECT_EQ(attrat(76, 2), colkeys);
  EXPECT_EQ(shortkey[8].keypos, 75);
  EXPECT_EQ(shortkey[8].keylen, 4);
}

TEST_F(KeyHelp, CtrlWordAndEnterSymbol)
{
  // Context 5: "^Spezial ^b-Antwort ~B-Zitat ...": the Ctrl item stands
  // for Ctrl-B, its caret highlighted and part of its region.
  showkeys(5);
  EXPECT_EQ(cells(3, 2, 30), "Spezial  b-Antwort  ^B-Zitat  ");
  EXPECT_EQ(attrat(12, 2), colkeyshigh);  // b
  EXPECT_EQ(attrat(23, 2), colkeyshigh);  // the caret
  EXPECT_EQ(attrat(24, 2), colkeyshigh);  // B
  EXPECT_EQ(attrat(25, 2), colkeys);
  ASSERT_GE(shortkeys, 3);
  EXPECT_EQ(shortkey[2].key, "b");
  EXPECT_EQ(shortkey[3].keypos, 23);
  EXPECT_EQ(shortkey[3].keylen, 8);
  EXPECT_EQ(shortkey[3].key, "\x02");  // Ctrl-B
  EXPECT_EQ(shortkey[3].keyspot, -2);
  // Context 14: its words, the Enter symbol, Esc.
  showkeys(14);
  EXPECT_EQ(cells(3, 2, 12), "Hinzuf\x81gen  ");
  ASSERT_EQ(shortkeys, 8);
  EXPECT_EQ(shortkey[7].key, keycr);
  EXPECT_EQ(shortkey[7].keylen, 3);
}

TEST_F(KeyHelp, FunctionKeyBar)
{
  // "Hilfe" and "Makros", no user keys: F1, F6 and F9 end in column 29.
  dispfunctionkeys(false);
  EXPECT_EQ(cells(1, 25, 30), "F1-Hilfe  F6-Makros  F9-DOS   ");
  EXPECT_EQ(attrat(1, 25), colkeyshigh);
  EXPECT_EQ(attrat(3, 25), colkeys);
  EXPECT_EQ(cells(75, 25, 6), "Tamrix");
  EXPECT_TRUE(dwdisplayed);

  // User keys follow, Shift before Ctrl.
  fkeylabels[1][2] = "Pack";
  fkeylabels[2][1] = "Mail";
  dispfunctionkeys(false);
  EXPECT_EQ(cells(1, 25, 48), "F1-Hilfe  F6-Makros  F9-DOS  S2-Pack  C1-Mail   ");
  EXPECT_EQ(attrat(30, 25), colkeyshigh);
  EXPECT_EQ(attrat(32, 25), colkeys);

  // The editor's variant.
  dispfunctionkeys(true);
  EXPECT_EQ(cells(30, 25, 8), "F10-Ende");
}

TEST_F(KeyHelp, TimedWait)
{
  {
    // No key: 00:05 counting down to 00:00 in about five seconds.
    gotoxy(10, 5);
    const double start = elapsed();
    std::string first;
    multi3 = [&] {
      if (first.empty() && cells(10, 5, 5) != "     ") first = cells(10, 5, 5);
    };
    wkey(5, true);
    EXPECT_EQ(first, "00:05");
    EXPECT_EQ(cells(10, 5, 5), "00:00");
    EXPECT_NEAR(elapsed() - start, 5.0, 0.2);
  }
  {
    // A typed key ends the wait at once and is consumed; a mouse press
    // does not end it, its release does.
    const double start = elapsed();
    int passes = 0;
    multi3 = [&] {
      if (++passes == 3) screen.pushinput("x");
    };
    wkey(10, false);
    EXPECT_LT(elapsed() - start, 1.0);
    EXPECT_FALSE(keypressed());
  }
  {
    const double start = elapsed();
    multi3 = nullptr;
    pushkey(mausleft);
    pushkey(mauslup);
    pushkey("y");
    wkey(10, false);
    EXPECT_LT(elapsed() - start, 1.0);
    // The release came from the forward buffer: it stays queued, before y.
    taste t;
    _get(t);
    EXPECT_EQ(t, mauslup);
    _get(t);
    EXPECT_EQ(t, "y");
  }
}

}  // namespace
}  // namespace dunrik
