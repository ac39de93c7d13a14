// The simple pick list: scripted keys in, the chosen entry and screen cells
// out; the list sort.
#include "ui/picklist.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "inout_fixture.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik {
namespace {

// Runs wslct on keys queued beforehand and checks the entry number it returns, its break flag and
// the cells it leaves on the page. A test fills the list, opens a window with wpull, queues its
// keys and only then calls wslct, handing it the handle wpull gave back. The multi3 hook set up
// here turns a key script that runs dry into a failure. The sort test needs only the list, neither
// window nor keys.
class PickList : public test::InoutUi {
 protected:
  void SetUp() override
  {
    InoutUi::SetUp();
    initpicklist();
    // Runs while the list waits for a key; with nothing queued it throws, so a script without a
    // closing key fails instead of waiting for ever.
    multi3 = [] {
      if (!keypressed()) throw std::logic_error("out of keys");
    };
    list = std::make_unique<slcta>();
  }
  void TearDown() override
  {
    initpicklist();
    multi3 = nullptr;
    InoutUi::TearDown();
  }
  // Entries count from 1, like the numbers wslct returns; slot 0 stays untouched. A test that
  // wants a different entry changes it after this call.
  void fill(int n)
  {
    for (int i = 1; i <= n; ++i) {
      (*list)[i].EL = "entry " + std::to_string(i);
      (*list)[i].ZU = true;
    }
  }
  // Opens a window of 10 rows (frame 1..10), picks with keys; returns n.
  int pick(int anz, const std::vector<taste>& ks, bool& brk, std::uint16_t pos = 1)
  {
    std::uint16_t h = 0;
    wpull(10, 40, 1, 10, "", h);
    // All keys are queued before wslct starts, because it comes back only when one of them ends
    // the choice.
    for (const auto& k : ks) pushkey(k);
    std::uint16_t n = 0;
    wslct(anz, list.get(), h, pos, false, n, brk);
    return n;
  }
  static std::string cells(int x, int y, int n)
  {
    std::string s;
    for (int i = 0; i < n; ++i) s += copychr(x + i, y);
    return s;
  }
  static std::uint8_t attrat(int x, int y)
  {
    char c;
    std::uint16_t a;
    getscreenchar(x, y, c, a);
    return static_cast<std::uint8_t>(a);
  }
  std::unique_ptr<slcta> list;
};

// With 8 entries per page, PgDn takes entry 1 to 1 + 8 = 9. In a list of 20, digit 1 (End) goes to
// the page's last row, entry 8, so two Downs reach 10, while Ctrl-End goes straight to 20.
TEST_F(PickList, KeysMoveAsTheTableSays)
{
  // The window has rows 2..9 inside: 8 entries per page.
  struct Case {
    const char* name;
    int anz;
    std::vector<taste> keys;
    int want;
  } cases[] = {
      {"end of a short list", 3, {keyend, keycr}, 3},
      {"down stays at the end", 3, {keyend, keydown, keydown, keycr}, 3},
      {"digit 1 is End", 3, {"1", keycr}, 3},
      {"digit 2 is Down", 20, {"2", "2", keycr}, 3},
      {"digit 8 is Up", 20, {"2", "2", "8", keycr}, 2},
      {"up stops at 1", 20, {keyup, "8", keycr}, 1},
      {"digit 7 is Home", 20, {"2", "2", "7", keycr}, 1},
      {"digit 3 is PgDn", 20, {"3", keycr}, 9},
      {"digit 9 is PgUp", 20, {"3", "9", keycr}, 1},
      {"PgDn on the last page goes to the end", 8, {"2", keypgdn, keycr}, 8},
      {"PgDn keeps the row on the next page", 10, {keypgdn, keycr}, 9},
      {"Tab and Ctrl-Tab", 20, {keytab, keytab, keystab, keycr}, 2},
      {"down scrolls past the page", 20, {"1", keydown, keydown, keycr}, 10},
      {"Ctrl-End", 20, {keycend, keycr}, 20},
      {"Ctrl-PgDn then Ctrl-Home", 20, {keycpgd, keychom, keycr}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // pick leaves its window open, so the window unit starts afresh for each case.
    initwindwunit();
    fill(c.anz);
    // Starts as true so that the check below proves wslct cleared it.
    bool brk = true;
    EXPECT_EQ(pick(c.anz, c.keys, brk), c.want);
    EXPECT_FALSE(brk);
  }
}

TEST_F(PickList, DrawsPageHighlightsCurrentAndScrollMarks)
{
  fill(20);
  (*list)[3].ZU = false;
  warrows = true;
  std::vector<const slcttyp*> seen;
  // Keeps addresses, so the checks below compare the entries themselves and not their texts.
  selp = [&](const slcttyp& e) { seen.push_back(&e); };
  bool brk = false;
  std::uint16_t h = 0;
  wpull(10, 40, 1, 10, "", h);
  // Probe the screen after a PgDn: entries 9..16, the current one inverse.
  pushkey(keypgdn);
  pushkey(keyesc);
  std::uint16_t n = 0;
  wslct(20, list.get(), h, 1, false, n, brk);
  EXPECT_TRUE(brk);
  // Esc sets brk, yet n still tells the current entry.
  EXPECT_EQ(n, 9);
  EXPECT_EQ(cells(12, 2, 9), "entry 9  ");
  EXPECT_EQ(cells(12, 9, 8), "entry 16");
  EXPECT_EQ(attrat(12, 2), invattr);
  EXPECT_EQ(attrat(12, 3), normattr);
  EXPECT_EQ(copychr(10, 2), '\x1e');  // more above
  EXPECT_EQ(copychr(10, 9), '\x1f');  // more below
  // Every entry fitted to the window width minus 3.
  EXPECT_EQ((*list)[1].EL.size(), 28u);
  // One call for the starting entry and one after PgDn; Esc adds none.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], &(*list)[1]);
  EXPECT_EQ(seen[1], &(*list)[9]);
}

TEST_F(PickList, NotSelectableEntryDrawnHighAndHomeStepsPast)
{
  fill(5);
  (*list)[1].ZU = false;
  bool brk = true;
  std::uint16_t h = 0;
  wpull(10, 40, 1, 10, "", h);
  pushkey("2");
  pushkey(keyhome);
  pushkey(keycr);
  std::uint16_t n = 0;
  wslct(5, list.get(), h, 1, false, n, brk);
  // Home aims at entry 1, which cannot be chosen, and lands on 2.
  EXPECT_EQ(n, 2);
  EXPECT_EQ(attrat(12, 2), highattr);
}

TEST_F(PickList, StartPositionBeyondPageAndHeading)
{
  fill(20);
  bool brk = true;
  std::uint16_t h = 0;
  wpull(10, 40, 1, 10, "", h);
  pushkey(keycr);
  std::uint16_t n = 0;
  wslct(20, list.get(), h, 15, true, n, brk);
  // Seven rows ending with entry 15 begin at 15 - 6 = 9.
  EXPECT_EQ(n, 15);
  // Under a heading line the page is rows 3..9 (7 rows); 15 on the last.
  EXPECT_EQ(cells(12, 9, 8), "entry 15");
  EXPECT_EQ(attrat(12, 9), invattr);
}

TEST_F(PickList, EmptyListReturnsAtOnceDrawingNothing)
{
  std::uint16_t h = 0;
  wpull(10, 40, 1, 10, "", h);
  // Columns 10 to 40, the whole width of the window with its frame. No key is queued, so a wslct
  // that waited would throw.
  const std::string before = cells(10, 2, 31);
  bool brk = false;
  std::uint16_t n = 7;
  wslct(0, list.get(), h, 1, false, n, brk);
  EXPECT_TRUE(brk);
  EXPECT_EQ(cells(10, 2, 31), before);
}

TEST_F(PickList, SortIsCaseBlindAndStable)
{
  const char* in[] = {"beta", "Alpha", "ALPHA", "gamma", "alpha"};
  for (int i = 0; i < 5; ++i) {
    (*list)[i + 1].EL = in[i];
    (*list)[i + 1].NU = i + 1;
  }
  sort_list(list.get(), 5);
  // The three spellings of alpha keep their input order 2, 3, 5; beta (1) and gamma (4) follow.
  const int want[] = {2, 3, 5, 1, 4};
  for (int i = 0; i < 5; ++i) EXPECT_EQ((*list)[i + 1].NU, want[i]) << i;
}

}  // namespace
}  // namespace dunrik
