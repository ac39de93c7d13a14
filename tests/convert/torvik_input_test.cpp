// The converter's buffered line input: line ends, lines across blocks,
// Ctrl-Z, empty lines and files, and the file offset the batch readers use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "base/settings.h"
#include "torvik_test.h"

namespace dunrik {
namespace {

using test::Scratch;
using test::TorvikProbe;

struct Line {
  std::string s;
  int32_t eol;
  bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Line& l) { return o << '"' << l.s << "\"/" << l.eol; }

std::vector<Line> readall(const std::string& content)
{
  Scratch dir;
  std::string fn = dir.put("in", content);
  TorvikProbe t;
  t.openfile(fn);
  std::vector<Line> lines;
  do {
    t.readstring();
    lines.push_back({t.s, t.eol});
  } while (!t.inputusedup());
  return lines;
}

TEST(TorvikInput, LinesTable)
{
  struct Case {
    const char* name;
    std::string content;
    std::vector<Line> want;
  } cases[] = {
      {"CR LF", "a\r\nbc\r\n", {{"a", 2}, {"bc", 2}}},
      {"LF", "a\nbc\n", {{"a", 1}, {"bc", 1}}},
      {"empty lines", "\n\r\n", {{"", 1}, {"", 2}}},
      {"last line without LF", "a\nlast", {{"a", 1}, {"last", 1}}},
      {"CR inside the line", "a\rb\r\r\n", {{"ab", 4}}},
      {"Ctrl-Z", std::string("x\x1Ay\n", 4), {{"x?y", 1}}},
      {"NUL stays", std::string("x\0y\n", 4), {{std::string("x\0y", 3), 1}}},
      {"empty file", "", {{"", 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(readall(c.content), c.want) << c.name;
}

TEST(TorvikInput, LongLinesSpanBlocks)
{
  // A line of three blocks and a bit.
  std::string big(3 * kTorvikBlockSize + 4625, 'q');
  big[0] = 'A';
  big.back() = 'Z';
  // A CR LF whose CR ends a block and whose LF starts the next: big + CR
  // LF and "short" LF take big.size() + 8 bytes, followed by the line that
  // runs up to the end of the next block but one byte.
  const size_t before = big.size() + 8;
  const size_t blockend = (before / kTorvikBlockSize + 1) * kTorvikBlockSize;
  std::string split(blockend - 1 - before, 's');
  std::vector<Line> lines = readall(big + "\r\n" + "short\n" + split + "\r\nnext\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].s, big);
  EXPECT_EQ(lines[0].eol, 2);
  EXPECT_EQ(lines[1], (Line{"short", 1}));
  EXPECT_EQ(lines[2], (Line{split, 2}));
  EXPECT_EQ(lines[3], (Line{"next", 1}));
}

TEST(TorvikInput, PositionsAndBlocks)
{
  Scratch dir;
  std::string body(kTorvikBlockSize + 4465, 'b');
  std::string fn = dir.put("in", "head\r\n" + body + "\nrest\n");
  TorvikProbe t;
  t.openfile(fn);
  EXPECT_EQ(t.bufanz, kTorvikBlockSize);
  EXPECT_EQ(t.inputpos(), 0);
  t.readstring();
  EXPECT_EQ(t.inputpos(), 6);
  t.readstring();
  EXPECT_EQ(t.inputpos(), static_cast<int64_t>(6 + body.size() + 1));
  EXPECT_EQ(t.s.size(), body.size());
  t.readstring();
  EXPECT_EQ(t.s, "rest");
  EXPECT_TRUE(t.inputusedup());
  // At the end the reader keeps delivering empty lines.
  t.readstring();
  EXPECT_EQ(t.s, "");
  EXPECT_TRUE(t.inputusedup());
}

TEST(TorvikInput, MissingFile)
{
  Scratch dir;
  TorvikProbe t;
  EXPECT_THROW(t.openfile(dir / "nothing"), TORVIKException);
}

}  // namespace
}  // namespace dunrik

namespace dunrik {
namespace {

// A line beyond the limit is read to its end and its start kept, and the
// input says so (its message is set aside); a line of exactly the limit is
// read whole, and so is one of some MiB at the default limit.
TEST(TorvikInput, LineLongerThanTheLimitIsReadToItsEndAndMarked)
{
  const std::string huge(3 << 20, 'h');
  Scratch dir;
  TorvikProbe t;
  t.openfile(dir.put("in", huge + "\nnext\n"));
  t.readstring();
  EXPECT_EQ(t.s, huge);
  EXPECT_FALSE(t.inputlinetoolong);
  const int32_t saved = maxmsgline;
  maxmsgline = 5000;
  EXPECT_EQ(readall(std::string(5000, 'x') + "\nnext\n").front().s.size(), 5000u);
  TorvikProbe u;
  u.openfile(dir.put("in2", "first\n" + std::string(200000, 'x') + "\nnext\n"));
  u.readstring();
  EXPECT_FALSE(u.inputlinetoolong);
  u.readstring();
  EXPECT_EQ(u.s, std::string(5000, 'x'));
  EXPECT_TRUE(u.inputlinetoolong);
  u.readstring();
  EXPECT_EQ(u.s, "next");
  maxmsgline = saved;
}

}  // namespace
}  // namespace dunrik
