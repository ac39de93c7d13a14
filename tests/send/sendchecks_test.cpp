// The length check for ProNET and the quote warning of board messages.
#include <gtest/gtest.h>

#include <fstream>

#include "base/resource.h"
#include "copy_fixture.h"
#include "send/sendchecks.h"

namespace dunrik::send::test {
namespace {

class SendChecks : public CopyTest {
 protected:
  std::string lines(int n, int quoted, const std::string& q = "> ")
  {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i < quoted ? q : std::string()) + "line\r\n";
    const std::string p = dir + "/t.txt";
    std::ofstream(p, std::ios::binary) << s.substr(0, s.size() - 2);  // no line end after the last
    return p;
  }
};

TEST_F(SendChecks, ProNetTakes495Lines)
{
  EXPECT_TRUE(sizeok(lines(495, 0)));
  EXPECT_TRUE(errors.empty());
  bool shown = false;
  play({keyesc}, [&] { shown = shown || findrow("ProNET") > 0; });
  EXPECT_FALSE(sizeok(lines(496, 0)));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(sizeok(dir + "/missing.txt"));
}

TEST_F(SendChecks, QuotedLinesAreCounted)
{
  struct Row {
    std::string text;
    std::string qchar;
    int lines, quoted;
  };
  const Row rows[] = {
      {"a\r\n> b\r\nxx> c\r\nxxxx> d", "", 4, 2},   // ">" among the first four only
      {"QT: a\r\nb\r\nqt: c", "QT:", 3, 1},          // the prefix with case
      {"", "", 1, 0},                               // an empty file is one line
  };
  for (const Row& r : rows) {
    const std::string p = dir + "/q.txt";
    std::ofstream(p, std::ios::binary) << r.text;
    const QuoteCount c = countquotes(p, r.qchar);
    EXPECT_EQ(c.lines, r.lines) << r.text;
    EXPECT_EQ(c.quoted, r.quoted) << r.text;
  }
}

TEST_F(SendChecks, HalfQuotedWarnsAndTheUserChooses)
{
  // Below half: no box. Half: the box with "50"; Send, Back, Esc.
  EXPECT_TRUE(quoteok(lines(10, 4), "> "));
  EXPECT_TRUE(quoteok(lines(10, 10), " "));  // an empty prefix switches it off
  const std::pair<std::string, bool> choices[] = {{"\r", false}, {"s", true}, {"\x1b", false}};
  for (const auto& [key, want] : choices) {
    bool shown = false;
    play({taste(key)}, [&] { shown = shown || findrow("50 percent") > 0; });
    EXPECT_EQ(quoteok(lines(10, 5), "> "), want) << key;
    EXPECT_TRUE(shown);
  }
}

}  // namespace
}  // namespace dunrik::send::test
