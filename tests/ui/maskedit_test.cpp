// The masked editor: scripted keys in, the edited value, the ending and the
// screen cells out.
#include "ui/maskedit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/numfmt.h"
#include "inout_fixture.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/keys.h"

namespace dunrik {
namespace {

// Feeds scripted keys to the date, time and month editors and compares the edited string, the
// ending code and the drawn cells. A test queues its keys first, since the editor called next
// takes them from that queue until one ends the edit. The string and art carry values both in and
// out. SetUp hooks multi3 so that a script lacking an ending key throws instead of waiting for
// ever.
class MaskEdit : public test::InoutUi {
 protected:
  void SetUp() override
  {
    InoutUi::SetUp();
    multi3 = [] {
      if (!keypressed()) throw std::logic_error("out of keys");
    };
  }
  void TearDown() override
  {
    multi3 = nullptr;
    // The prompt is a global, and the month test counts on exactly this text in its cells.
    edm_str = "Monat: ";
    InoutUi::TearDown();
  }
  static void keys(const std::vector<taste>& ks)
  {
    for (const auto& k : ks) pushkey(k);
  }
  static std::string cells(int x, int y, int n)
  {
    std::string s;
    for (int i = 0; i < n; ++i) s += copychr(x + i, y);
    return s;
  }
};

TEST_F(MaskEdit, DateDigitsAreCheckedAndCorrected)
{
  // Digits overwrite the start value in place, so the start decides the result: 3 over 15 makes
  // 35, which becomes 30, and 2 over 1999 would make 2999, which becomes 2000.
  struct Case {
    const char* name;
    std::string start;
    std::vector<taste> keys;
    std::string want;
  } cases[] = {
      {"4 as first day digit refused", "15.06.2004", {"4", keycr}, "15.06.2004"},
      {"3 gives 35, corrected to 30", "15.06.2004", {"3", keycr}, "30.06.2004"},
      {"month 00 becomes 01", "15.01.2004", {".", keyrght, "0", keycr}, "15.01.2004"},
      {"month digit 9 refused", "15.01.2004", {".", "9", keycr}, "15.01.2004"},
      {"month digit 1 then 5 gives 10", "15.01.2004", {".", "1", "5", keycr}, "15.10.2004"},
      {"year 3 refused", "15.01.2004", {keyend, keyleft, keyleft, keyleft, keyleft, "3", keycr}, "15.01.2004"},
      {"year 0 refused", "15.01.2004", {keyend, keyleft, keyleft, keyleft, keyleft, "0", keycr}, "15.01.2004"},
      {"year 2 over the maximum keeps 2 and zeros", "15.01.1999", {".", ".", "2", keycr}, "15.01.2000"},
      {"typing runs over the separators", "15.01.2004", {"2", "8", "0", "2", "1", "9", "9", "9", keycr},
       "28.02.1999"},
      {"backspace skips the separator", "15.01.2004", {".", keybs, "2", keycr}, "12.01.2004"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string d = c.start;
    std::int8_t art = 0;
    keys(c.keys);
    eddate(5, 5, d, art);
    EXPECT_EQ(d, c.want);
    EXPECT_EQ(art, 0);
    EXPECT_EQ(cells(5, 5, 10), c.want);
  }
}

TEST_F(MaskEdit, EmptyDateIsTodayAndEmptyTimeIsNow)
{
  std::string d;
  std::int8_t art = 0;
  keys({keycr});
  eddate(1, 1, d, art);
  EXPECT_EQ(d, date());
  std::string t;
  keys({keycr});
  edtime(1, 2, t, art);
  EXPECT_EQ(t, time());
}

TEST_F(MaskEdit, TimeTakesHourTwentyFourAndKeepsSeconds)
{
  std::string t = "12:34:56";
  std::int8_t art = 0;
  // Four digits fill hour and minute; the fifth, 9, must alter neither them nor the hidden
  // seconds.
  keys({"2", "4", "0", "5", "9", keycr});
  edtime(3, 3, t, art);
  EXPECT_EQ(t, "24:05:56");
  EXPECT_EQ(cells(3, 3, 6), "24:05 ");  // only hours and minutes shown
}

TEST_F(MaskEdit, EndingsStandAloneAndInAForm)
{
  // With art 0 the arrows up and down do not end the edit and Enter gives 0. With art 1 the code
  // tells which key left the field, and Right leaves only from the end.
  struct Case {
    std::int8_t art;
    std::vector<taste> keys;
    std::int8_t want;
  } cases[] = {
      {0, {keyup, keydown, keyesc}, -1}, {0, {keyup, keycr}, 0},   {1, {keyup}, 1},
      {1, {keydown}, 2},                 {1, {keyleft}, 3},        {1, {keyend, keyrght}, 4},
      {1, {keycr}, 5},                   {1, {keypgdn}, 6},        {1, {keyesc}, -1},
  };
  for (const auto& c : cases) {
    std::string d = "01.02.2003";
    std::int8_t art = c.art;
    keys(c.keys);
    eddate(1, 1, d, art);
    EXPECT_EQ(art, c.want) << int(c.art);
    EXPECT_EQ(d, "01.02.2003");
  }
}

TEST_F(MaskEdit, MonthEditsAfterThePromptAndReturnsMonthAndYear)
{
  std::string m;
  std::int32_t defm = 3, defj = 2004;
  // Starts at 5 so that the 0 expected below must come from edmonth.
  std::int8_t art = 5;
  keys({"1", "2", "2", "0", "1", "0", keycr});
  edmonth(2, 4, m, defm, defj, art);
  EXPECT_EQ(m, "12/2010");
  EXPECT_EQ(art, 0);
  // Seven cells of prompt plus seven of value.
  EXPECT_EQ(cells(2, 4, 14), "Monat: 12/2010");
}

}  // namespace
}  // namespace dunrik
