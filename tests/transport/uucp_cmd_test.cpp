/*
 * Checks the text side of the UUCP conversation: command lines split into fields, replies with
 * their reason codes, and the number formats both use. The parser tests are tables of a line and
 * the complete result expected from it, so a field that should stay unset is checked as well. Only
 * the reason texts need the resource file.
 */
#include "transport/uucp_cmd.h"

#include <gtest/gtest.h>

#include "uucp_fixture.h"

namespace dunrik {
namespace {

// Expected state after parse(). A field the line does not supply keeps its default: empty text,
// mode 0, and -1 for size and restart, since 0 is a valid value for both.
struct CmdCase {
  const char* line;
  const char* cmd;
  const char* src;
  const char* dest;
  const char* user;
  const char* opts;
  const char* temp;
  int32_t mode;
  const char* ntfy;
  int32_t size;
  int32_t restart;
  const char* exec;
};

TEST(UUCPCommand, ParsesTheLineLayouts)
{
  // Options lose their leading dash, so "-dc" gives "dc" and "-" alone gives nothing. Modes are
  // octal: 0644 is 6*64 + 4*8 + 4 = 420. In an R line, "dummy" makes the next number the size;
  // otherwise mode, notify, temporary name and restart position follow, and size stays -1.
  const CmdCase cases[] = {
      // S with nothing after the mode
      {"S D.x D.x news - D.x 0666", "S", "D.x", "D.x", "news", "", "D.x", 438, "", -1, -1, ""},
      // old-style line without options: nothing after them is read
      {"S D.x D.y news D.x 0666 \"\" 99", "S", "D.x", "D.y", "news", "", "", 0, "", -1, -1, ""},
      // E: the command keeps its blanks
      {"E D.a D.b joe -C D.a 0644 \"\" 1234 rmail a@b.example  c@d.example", "E", "D.a", "D.b", "joe", "C",
       "D.a", 420, "\"\"", 1234, -1, "rmail a@b.example  c@d.example"},
      // fields separated by tabs and runs of blanks
      {"S\tsrc  dst\tu -dc tmp\t0600 ntfy 0x10", "S", "src", "dst", "u", "dc", "tmp", 384, "ntfy", 16, -1, ""},
      // R with "dummy" and a size
      {"R /pub/f ~/f joe -d dummy 2048", "R", "/pub/f", "~/f", "joe", "d", "", 0, "", 2048, -1, ""},
      // R with mode, notify, temporary name and start position
      {"R /pub/f ~/f joe -d x 0644 nt tmp 0x400", "R", "/pub/f", "~/f", "joe", "d", "tmp", 420, "nt", -1, 1024, ""},
      // X and H read no further than the options
      {"X a b c -d 0666", "X", "a", "b", "c", "d", "", 0, "", -1, -1, ""},
      {"H", "H", "", "", "", "", "", 0, "", -1, -1, ""},
      // unknown command: nothing else is read
      {"Q a b c -d", "Q", "", "", "", "", "", 0, "", -1, -1, ""},
      // a leading blank: empty command
      {" S a b c -d t 0666", "", "", "", "", "", "", 0, "", -1, -1, ""},
      // mode without leading 0 above 511: taken as decimal
      {"S a b c - t 666", "S", "a", "b", "c", "", "t", 666, "", -1, -1, ""},
  };
  for (const CmdCase& k : cases) {
    // A new object for each line, so that no value from the previous case can hide a missing
    // default.
    TUUCPCommand c;
    c.parse(k.line);
    SCOPED_TRACE(k.line);
    EXPECT_EQ(c.cmd, k.cmd);
    EXPECT_EQ(c.src, k.src);
    EXPECT_EQ(c.dest, k.dest);
    EXPECT_EQ(c.user, k.user);
    EXPECT_EQ(c.opts, k.opts);
    EXPECT_EQ(c.temp, k.temp);
    EXPECT_EQ(c.mode, k.mode);
    EXPECT_EQ(c.ntfy, k.ntfy);
    EXPECT_EQ(c.size, k.size);
    EXPECT_EQ(c.restart, k.restart);
    EXPECT_EQ(c.exec, k.exec);
  }
}

// The second letter decides the result. After N comes the reason, 0 if it is no number; after SY
// or EY the number is a restart position, while RY has the mode before it. "SY 0x0" gives restart
// 0, but a bare "SY" gives -1.
TEST(UUCPResponse, ParsesReplies)
{
  struct {
    const char* line;
    bool ok;
    const char* cmd;
    int32_t reason, mode, restart;
  } const cases[] = {
      {"SN7", false, "S", 7, 0, -1},     {"SY 0x0", true, "S", 0, 0, 0},  {"SY", true, "S", 0, 0, -1},
      {"RY 0644 2048", true, "R", 0, 420, 2048}, {"CY", true, "C", 0, 0, -1}, {"CN5", false, "C", 5, 0, -1},
      {"HN", false, "H", 0, 0, -1},       {"SNx", false, "S", 0, 0, -1},  {"EY 0x400", true, "E", 0, 0, -1},
      {"", false, "", 0, 0, -1},          {"SY 0x400", true, "S", 0, 0, 1024},
  };
  for (const auto& k : cases) {
    TUUCPResponse r;
    SCOPED_TRACE(k.line);
    EXPECT_EQ(r.parse(k.line), k.ok);
    EXPECT_EQ(r.cmd, k.cmd);
    EXPECT_EQ(r.reason, k.reason);
    EXPECT_EQ(r.mode, k.mode);
    EXPECT_EQ(r.restart, k.restart);
  }
}

TEST(UUCPResponse, ReasonTexts)
{
  // Keeps the resource file open for the whole test; getres2() and reasonmsg() below read from it.
  const auto english = test::openenglishresource();
  TUUCPResponse r;
  const std::string general = getres2(2300, 100);
  // Codes without a text of their own, including negative and too large ones, fall back to the
  // general message.
  for (int n : {0, 1, 3, 11, 99, -4}) {
    r.reason = n;
    EXPECT_EQ(r.reasonmsg(), general) << n;
  }
  for (int n : {2, 4, 5, 6, 7, 8, 9, 10}) {
    r.reason = n;
    EXPECT_EQ(r.reasonmsg(), getres2(2300, 100 + n)) << n;
    // Without this, a resource that merely repeated the general text would pass.
    EXPECT_NE(r.reasonmsg(), general) << n;
  }
}

// The prefix picks the base, as in C: "0666" is octal 438, "666" stays decimal, and "010" is 8. An
// empty position gives -1, distinct from an explicit 0.
TEST(UUCPNumbers, ModesAndPositions)
{
  EXPECT_EQ(modestr(438), "0666");
  EXPECT_EQ(modestr(0), "0000");
  EXPECT_EQ(modestr(511), "0777");
  EXPECT_EQ(modestr(420), "0644");
  EXPECT_EQ(modeval("0666"), 438);
  EXPECT_EQ(modeval("666"), 666);
  EXPECT_EQ(modeval("0x1ff"), 511);
  EXPECT_EQ(modeval("0"), 0);
  EXPECT_EQ(fposval(""), -1);
  EXPECT_EQ(fposval("0x0"), 0);
  EXPECT_EQ(fposval("0x400"), 1024);
  EXPECT_EQ(fposval("010"), 8);
  EXPECT_EQ(fposval("2500"), 2500);
}

}  // namespace
}  // namespace dunrik
