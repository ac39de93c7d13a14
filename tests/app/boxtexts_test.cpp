// Texts that boxes of a fixed size show, in both languages: each stays
// inside its box, clear of the frame, and a label leaves room for its
// value. The columns are those the boxes draw at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/resource.h"

namespace dunrik {
namespace {

class BoxTexts : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override
  {
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/" + GetParam());
  }
  void TearDown() override
  {
    if (resisopen()) closeresource();
  }
  static int len(int nr, int line) { return static_cast<int>(getres2(nr, line).size()); }
  static int num(int nr, int line) { return std::atoi(getres2(nr, line).c_str()); }
  // The columns a row of buttons takes: " label " each, gap blanks between.
  static int buttonswidth(const std::string& buttons, int gap)
  {
    int w = 0, n = 0;
    for (char c : buttons + ",") {
      if (c == ',') {
        w += 2;
        ++n;
      } else if (c != '^') {
        ++w;
      }
    }
    return w + gap * (n - 1);
  }
};

TEST_P(BoxTexts, QuestionsAndMessageLinesStayInsideTheirBoxes)
{
  // The automatic-message editor's delete question: 31 wide, text from column 3.
  EXPECT_LE(static_cast<int>(getres(2727).size()), 27) << getres(2727);
  // The quote warning: 51 wide, lines from column 4, the percentage at most 100.
  for (int line = 2; line <= 4; ++line) {
    std::string s = getres2(606, line);
    if (const auto p = s.find("%s"); p != std::string::npos) s.replace(p, 2, "100");
    EXPECT_LE(static_cast<int>(s.size()), 46) << s;
  }
  // The header-line editor's buttons from column 3 of a box two wider than its list.
  EXPECT_LE(buttonswidth(getres2(1018, 2), 2), num(1018, 1) - 1) << getres2(1018, 2);
}

TEST_P(BoxTexts, LabelsLeaveRoomForTheirFields)
{
  // A yes/no box from column 3 puts its label at column 10 of a 38-wide form.
  EXPECT_LE(9 + len(456, 12), 37) << getres2(456, 12);
  // Find and replace: label, blank, lead, 30 characters and the overflow mark
  // from column 3, inside the form's width.
  for (const int line : {2, 12, 13}) EXPECT_LE(2 + len(2506, line) + 1 + 1 + 30 + 1, num(2506, line < 10 ? 0 : 10));
  // The substitute field (36 wide, with its pick arrow) from column 3 of the lock form.
  EXPECT_LE(2 + len(2735, 2) + 1 + 1 + 36 + 1 + 1, num(2735, 0) - 1);
  // The node lookup: each label 7 columns before its value (8 for the
  // address, e-mail and status).
  for (const int line : {2, 4, 5, 6, 8}) EXPECT_LE(len(2100, line), 6) << getres2(2100, line);
  for (const int line : {3, 9, 10}) EXPECT_LE(len(2100, line), 7) << getres2(2100, line);
}

TEST_P(BoxTexts, TheNodelistTotalRowKeepsTheColumnsOfTheZoneRows)
{
  // A zone row's region count starts in column 43 (the file name 13, "| ",
  // the zone 25, "| "); the total's is 5 wide where the zones' is 4 wide.
  EXPECT_EQ(len(2612, 2), 13 + 2 + 25 + 2 - 1) << getres2(2612, 2);
  EXPECT_EQ(getres2(2612, 2).find('|'), 13u);
  EXPECT_EQ(getres2(2612, 2).back(), '|');
}

INSTANTIATE_TEST_SUITE_P(Languages, BoxTexts, ::testing::Values("TAMRIX-D.RES", "TAMRIX-E.RES"));

}  // namespace
}  // namespace dunrik
