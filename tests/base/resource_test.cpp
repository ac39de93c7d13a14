/*
 * Tests the resource reader on file images built in memory: block and page lay out texts with
 * their offsets, image puts headers in front, and put16 then spoils single fields. A Resource
 * checks its bytes when constructed, so damaged images must throw there, while sound ones go on to
 * the lookups and the page cache. The later tests use real files, first with sources compiled by
 * rescomp, then with the program-wide functions around openresource, which share one open file.
 */
#include "base/resource.h"
#include "../deathstyle.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dunrik {
namespace {

// Builds resource file images field by field, so tests can make both
// sound and damaged files.
struct RawBlock {
  // The offset counts from the start of the block's text area, not of the file.
  std::vector<std::pair<uint16_t, uint16_t>> index;  // number (with flag), offset
  std::string text;
  // The upper bound for the numbers in the block; it may lie above the last entry, as 10 does in
  // edgefile, whose first block holds only text 5.
  uint16_t lastnr = 0;
};

// Overwrites two bytes in place, low byte first, so the string must already reach pos + 1. Bits
// above the lower 16 are dropped.
void put16(std::string& s, size_t pos, uint32_t v)
{
  s[pos] = static_cast<char>(v & 0xFF);
  s[pos + 1] = static_cast<char>(v >> 8 & 0xFF);
}

// The layout is 128 bytes of head, the block count at 128, 16-byte block headers from 144 and the
// contents from 208. That leaves room for (208 - 144) / 16 = 4 headers; a fifth would overwrite
// the first index. A blockcount of 0 or more is written in place of the true one, for damaged
// files.
std::string image(const std::vector<RawBlock>& blocks, int blockcount = -1)
{
  std::string f(208, '\0');
  put16(f, 128, blockcount < 0 ? blocks.size() : static_cast<uint32_t>(blockcount));
  for (size_t b = 0; b < blocks.size(); ++b) {
    const size_t h = 144 + 16 * b;
    put16(f, h, blocks[b].index.size());
    // The size is taken before this block's index is appended, so it is where the index will
    // start: 208 for the first block. It is stored as a low and a high 16-bit half.
    put16(f, h + 2, f.size() & 0xFFFF);
    put16(f, h + 4, f.size() >> 16);
    put16(f, h + 6, blocks[b].text.size());
    put16(f, h + 8, blocks[b].lastnr);
    for (auto [nr, off] : blocks[b].index) {
      // Grows the file by one empty entry first, as put16 can only fill bytes that exist.
      f += std::string(4, '\0');
      put16(f, f.size() - 4, nr);
      put16(f, f.size() - 2, off);
    }
    f += blocks[b].text;
  }
  return f;
}

// Adds texts back to back to a block.
RawBlock block(const std::vector<std::pair<uint16_t, std::string>>& texts, uint16_t lastnr)
{
  RawBlock b;
  b.lastnr = lastnr;
  for (const auto& [nr, t] : texts) {
    // The offset is the area's length before the text goes in: "abc" and "def" get 0 and 3. It has
    // 16 bits, so the texts before it must stay below 64 KB.
    b.index.emplace_back(nr, static_cast<uint16_t>(b.text.size()));
    b.text += t;
  }
  return b;
}

// Builds a split page: a line count, four bytes per line for number and offset, then the texts,
// with offsets counted from the first text. Lines "ab" and "cd" take 2 + 4 * 2 = 10 bytes of
// table, have offsets 0 and 2, and make a page of 14 bytes.
std::string page(const std::vector<std::pair<uint16_t, std::string>>& lines)
{
  std::string p(2 + 4 * lines.size(), '\0');
  put16(p, 0, lines.size());
  std::string area;
  for (size_t i = 0; i < lines.size(); ++i) {
    put16(p, 2 + 4 * i, lines[i].first);
    put16(p, 4 + 4 * i, area.size());
    area += lines[i].second;
  }
  return p + area;
}

constexpr uint16_t kSplit = kResSplitFlag;

// Block 1 holds a single text; block 2 two pages, a short text and a long
// last text that runs to the end of the text area.
std::string edgefile()
{
  const std::string longline(300, 'P');
  return image({block({{5, "five"}}, 10),
                block({{20, "a"},
                       {21 | kSplit, page({{1, "x"}, {2, "yy"}, {7, "last line runs to the end"}})},
                       {23 | kSplit, page({{1, "other"}, {2, longline}})},
                       {24, std::string(300, 'L')}},
                      30)});
}

TEST(Resource, LookupEdgeCases)
{
  Resource r(edgefile());
  const std::string l255(255, 'L'), p255(255, 'P');
  struct Case {
    int nr, line;  // line -1: getres
    std::string want;
  };
  const Case cases[] = {
      {5, -1, "five"},                      // the only entry of its block
      {20, -1, "a"},
      {24, -1, l255},                       // runs to the end of the area, cut to 255
      {7, -1, "fehlt: [7] "},               // inside block 1's range, not in it
      {25, -1, "fehlt: [25] "},
      {31, -1, "fehlt: [31] "},             // above the last block
      {0, -1, "fehlt: [0] "},
      {40000, -1, "fehlt: [40000] "},
      {21, 1, "x"},
      {21, 2, "yy"},
      {21, 7, "last line runs to the end"}, // last line of the page
      {21, 3, "fehlt: [21.3] "},
      {21, 8, "fehlt: [21.8] "},
      {23, 2, p255},
      {99, 1, "fehlt: [99.1] "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nr) + "." + std::to_string(c.line));
    EXPECT_EQ(c.line < 0 ? r.getres(c.nr) : r.getres2(c.nr, c.line), c.want);
  }
  EXPECT_EQ(r.res2anz(21), 3);
  EXPECT_EQ(r.res2anz(23), 2);
  EXPECT_EQ(r.res2anz(99), 0);
  // Text 5 is not a page, yet res2anz reads a count from it: "fi" is 0x66 and 0x69, low byte
  // first, so 0x6966 = 26982. getres2 throws for the same text.
  EXPECT_EQ(r.res2anz(5), 'f' | 'i' << 8);  // the first two bytes of any text
  EXPECT_TRUE(r.isres(5));
  EXPECT_TRUE(r.isres(21));
  EXPECT_FALSE(r.isres(7));
  // The numbers come back without the split flag that 21 and 23 carry in the index.
  EXPECT_EQ(r.numbers(), (std::vector<int>{5, 20, 21, 23, 24}));
  EXPECT_EQ(r.pagelines(21), (std::vector<int>{1, 2, 7}));
  EXPECT_THROW(r.getres2(5, 1), ResourceError);
}

TEST(Resource, SplitPageCache)
{
  Resource r(edgefile());
  EXPECT_EQ(r.cachedpage(), 0);
  r.getres2(21, 1);
  r.getres2(21, 2);
  r.getres2(21, 9);  // a missing line keeps the page
  EXPECT_EQ(r.pageloads(), 1);
  EXPECT_EQ(r.cachedpage(), 21);
  EXPECT_EQ(r.getres2(23, 1), "other");
  EXPECT_EQ(r.pageloads(), 2);
  EXPECT_EQ(r.cachedpage(), 23);
  EXPECT_EQ(r.getres2(21, 2), "yy");
  // The cache holds one page, so going from 21 to 23 and back costs a load each time: 1, 2, 3.
  EXPECT_EQ(r.pageloads(), 3);
  r.getres(20);  // plain texts leave the cache alone
  EXPECT_EQ(r.cachedpage(), 21);
  r.freeres();
  EXPECT_EQ(r.cachedpage(), 0);
  // Freeing an empty cache does nothing; the next lookup loads the page anew, which makes 4.
  r.freeres();
  EXPECT_EQ(r.getres2(21, 1), "x");
  EXPECT_EQ(r.pageloads(), 4);
}

TEST(Resource, Reps)
{
  EXPECT_EQ(reps("no placeholder", "x"), "no placeholder");
  EXPECT_EQ(reps("a %s b %s c", "X"), "a X b %s c");
  EXPECT_EQ(reps("%s", ""), "");
  EXPECT_EQ(reps("100%", "x"), "100%");
  // Only the first "%s" is replaced and the inserted text is not searched again, so the result
  // equals the input here.
  EXPECT_EQ(reps("%s%s", "%s"), "%s%s");
}

TEST(Resource, DamagedFilesAreRefused)
{
  // Each image must fail in the constructor with a message naming its own fault. In the line table
  // case the count 0x40 = 64 would need 2 + 4 * 64 = 258 bytes, but the page has 10; its length is
  // passed explicitly because the literal contains a zero byte.
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  std::string fileadr = edgefile();
  // 146 is the first block header at 144 plus 2, the low half of the index position.
  put16(fileadr, 146, 0xFFF0);  // block 1's index far past the end
  std::string offsets = image({block({{1, "abc"}, {2, "def"}}, 5)});
  // The index starts at 208 with 4 bytes per entry, so entry 2 lies at 212 and its offset at 214.
  put16(offsets, 208 + 6, 7);   // text 2 starts beyond the 6-byte area
  std::string backwards = image({block({{1, "abc"}, {2, "def"}, {3, "g"}}, 5)});
  // Entry 3 has its offset at 208 + 8 + 2; the new 1 lies before text 2, which starts at 3.
  put16(backwards, 208 + 10, 1);  // text 3 before text 2
  std::string badpage = page({{1, "ab"}, {2, "cd"}});
  put16(badpage, 8, 9);            // line 2 beyond the page's 4 text bytes
  std::vector<std::pair<uint16_t, std::string>> many;
  // The numbers run in order up to the block's lastnr of 5000, so only their count is wrong.
  for (uint16_t i = 1; i <= 5000; ++i) many.emplace_back(i, "t");
  const Case cases[] = {
      {"short file", std::string(150, '\0'), "shorter than its header"},
      {"7 blocks", image({block({{1, "a"}}, 1)}, 7), "7 blocks"},
      {"0 blocks", image({block({{1, "a"}}, 1)}, 0), "0 blocks"},
      {"5000 entries", image({block(many, 5000)}), "5000 entries"},
      {"index past the file", fileadr, "past the end of the file"},
      {"offset past the area", offsets, "outside the text area"},
      {"offsets backwards", backwards, "outside the text area"},
      {"numbers unsorted", image({block({{3, "a"}, {2, "b"}}, 5)}), "out of order"},
      {"number above lastnr", image({block({{3, "a"}, {9, "b"}}, 5)}), "outside the block"},
      {"page line table past its end", image({block({{4 | kSplit, std::string("\x40\x00xxxxxxxx", 10)}}, 5)}),
       "line table runs past the page"},
      {"page line outside", image({block({{4 | kSplit, badpage}}, 5)}), "outside the page"},
      {"page without count", image({block({{4 | kSplit, "x"}, {5, "y"}}, 5)}), "no line count"},
      {"page lines unsorted", image({block({{4 | kSplit, page({{2, "a"}, {1, "b"}})}}, 5)}),
       "out of order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Resource r(c.bytes);
      // Reached only if the constructor did not throw.
      ADD_FAILURE() << "accepted";
    } catch (const ResourceError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
  // An empty block and an empty page are sound.
  EXPECT_NO_THROW(Resource(image({RawBlock{}})));
  // The page is just a count of 0, so a lookup misses instead of throwing.
  EXPECT_EQ(Resource(image({block({{4 | kSplit, page({})}}, 5)})).getres2(4, 1), "fehlt: [4.1] ");
}

// Owns a fresh directory that is deleted with its contents when the object goes, so paths taken
// from it must not be used longer.
class TempDir {
 public:
  TempDir()
  {
    std::string t = ::testing::TempDir() + "dunrik-res-XXXXXX";
    // mkdtemp replaces the X's in t's own buffer, so t then holds the real name. On failure the
    // path stays empty.
    path_ = mkdtemp(t.data()) ? t : "";
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string file(const std::string& name, const std::string& content) const
  {
    const std::string p = path_ + "/" + name;
    // The temporary stream closes at the end of the statement, so the content is written before
    // the path is returned. Binary mode keeps line ends and zero bytes as they are.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string kResComp = std::string(DUNRIK_BINARY_DIR) + "/tools/rescomp/rescomp";

// Sources generated at random compile to a file whose every text and line
// come back unchanged (in code page 437) through the reader.
TEST(Resource, CompiledSourcesComeBack)
{
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // Characters with their code page 437 bytes.
  const std::vector<std::pair<std::string, char>> pool = {
      {"a", 'a'}, {"Z", 'Z'}, {" ", ' '}, {"%", '%'}, {"^", '^'}, {"ä", '\x84'},
      {"ö", '\x94'}, {"ü", '\x81'}, {"ß", '\xE1'}, {"Ä", '\x8E'}, {"§", '\x15'},
      {"↑", '\x18'}, {"»", '\xAF'}, {"─", '\xC4'}, {"#", '#'}, {"\t", '\t'}};
  // The fixed seed gives the same sources on every run, so a failure can be repeated. Adding or
  // moving an rng() call changes everything generated after it.
  std::mt19937 rng(4711);
  std::map<int, std::string> texts;
  std::map<int, std::map<int, std::string>> pages;
  std::string src[2];
  // Appends 0 to 30 random characters to the source line, which already holds its number, and
  // returns the same text in code page 437. An "ä" adds two bytes to the source but the single
  // byte 0x84 to the expected text.
  auto gen = [&](std::string& utf8) {
    std::string cp;
    const int len = static_cast<int>(rng() % 31);
    for (int i = 0; i < len; ++i) {
      const auto& c = pool[rng() % pool.size()];
      utf8 += c.first;
      cp += c.second;
    }
    return cp;
  };
  // 9000 numbers: more than two blocks' worth of entries.
  for (int nr = 1; nr <= 9000; ++nr) {
    // The numbers are spread over two sources with gaps in each, so the full run checked below
    // needs both merged.
    std::string& out = src[rng() % 2];
    if (rng() % 20 == 0) {
      std::set<int> lines;
      for (int k = static_cast<int>(rng() % 6); k >= 0; --k) lines.insert(static_cast<int>(rng() % 40));
      for (int l : lines) {
        std::string utf8 = std::to_string(nr) + "." + std::to_string(l) + " ";
        pages[nr][l] = gen(utf8);
        out += utf8 + (rng() % 2 ? "\r\n" : "\n");
      }
    } else {
      std::string utf8 = std::to_string(nr) + " ";
      texts[nr] = gen(utf8);
      out += utf8 + "\n";
    }
    if (rng() % 50 == 0) out += "# comment\n\n";
  }
  const std::string header = dir.file("header", "one\ntwo\nthree\n");
  const std::string a = dir.file("a.txt", src[0]), b = dir.file("b.txt", src[1]);
  const std::string out = dir.path() + "/OUT.RES";
  ASSERT_EQ(std::system((kResComp + " --header " + header + " -o " + out + " " + a + " " + b).c_str()), 0);

  Resource r = Resource::fromfile(out);
  std::vector<int> all;
  for (int nr = 1; nr <= 9000; ++nr) all.push_back(nr);
  EXPECT_EQ(r.numbers(), all);
  for (const auto& [nr, t] : texts) {
    ASSERT_EQ(r.getres(nr), t) << nr;
    EXPECT_FALSE(r.issplit(nr));
  }
  for (const auto& [nr, lines] : pages) {
    ASSERT_EQ(r.res2anz(nr), static_cast<int>(lines.size())) << nr;
    for (const auto& [l, t] : lines) ASSERT_EQ(r.getres2(nr, l), t) << nr << "." << l;
    EXPECT_EQ(r.getres2(nr, 40), "fehlt: [" + std::to_string(nr) + ".40] ");
  }
  std::ifstream in(out, std::ios::binary);
  std::string head(128, '\0');
  in.read(head.data(), 128);
  // The compiler turns each "\n" of the header into "\r\n", which gives 5 + 5 + 7 = 17 bytes.
  EXPECT_EQ(head.substr(0, 17), "one\r\ntwo\r\nthree\r\n");
}

// The program's own handling: fatal misuse ends it with "<RES> Error:".
TEST(ResourceDeathTest, FatalErrors)
{
  const dunrik::test::DeathStyle style;
  TempDir dir;
  const std::string good = dir.file("GOOD.RES", edgefile());
  const std::string bad = dir.file("BAD.RES", image({block({{1, "a"}}, 1)}, 7));
  // EXPECT_EXIT runs its statement in a child process, so a file opened in one check is not open
  // in the next.
  EXPECT_EXIT(openresource(dir.path() + "/missing.res"), ::testing::ExitedWithCode(1),
              "^<RES> Error: File not found\n");
  EXPECT_EXIT(openresource(bad), ::testing::ExitedWithCode(1), "<RES> Error: .*7 blocks");
  EXPECT_EXIT(closeresource(), ::testing::ExitedWithCode(1), "<RES> Error: no resource file open");
  EXPECT_EXIT(
      {
        openresource(good);
        openresource(good);
      },
      ::testing::ExitedWithCode(1), "<RES> Error: Resource file already open");
  EXPECT_EXIT(
      {
        openresource(good);
        getres2(5, 1);
      },
      ::testing::ExitedWithCode(1), "<RES> Error: \\[5\\]: no split page");
}

TEST(Resource, OpenAndCloseTheProgramFile)
{
  TempDir dir;
  const std::string good = dir.file("GOOD.RES", edgefile());
  // The texts are one per process: a test before may have left the
  // program's own file open.
  if (resisopen()) closeresource();
  initresourceunit();
  EXPECT_FALSE(resisopen());
  // Without an open file lookups answer as for a missing number, while closeresource would end the
  // program; hence the resisopen check above.
  EXPECT_EQ(getres(5), "fehlt: [5] ");
  EXPECT_EQ(getres2(21, 1), "fehlt: [21.1] ");
  EXPECT_EQ(res2anz(21), 0);
  EXPECT_FALSE(isres(5));
  openresource(good, 340000);
  EXPECT_TRUE(resisopen());
  EXPECT_EQ(getres(5), "five");
  EXPECT_EQ(getres2(21, 2), "yy");
  EXPECT_EQ(getreps(5, "x"), "five");
  EXPECT_EQ(res2anz(21), 3);
  EXPECT_TRUE(isres(24));
  freeres();
  // The getres2 call above had left page 21 in the cache.
  EXPECT_EQ(openresourcefile()->cachedpage(), 0);
  closeresource();
  EXPECT_FALSE(resisopen());
  EXPECT_EQ(getres(5), "fehlt: [5] ");
  EXPECT_EQ(openresourcefile(), nullptr);
}

}  // namespace
}  // namespace dunrik
