/*
 * Checks how printer control strings are decoded and how a print job runs: openlst chooses the
 * target from druckprog and a number, lst() takes the text and closelst ends the job. The name
 * "lpt" pipes the job into the command given to setprintcommand, while other names are files with
 * the number appended. Both settings outlive a test, so the fixture puts them back.
 */
#include "base/printer.h"
#include "base/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "../platform/scratch.h"
#include "basefakes.h"
#include "base/debug.h"
#include "platform/system.h"

namespace dunrik {
namespace {

using test::Scratch;

TEST(Printer, PrintStringNotation)
{
  // "^" takes 64 off the next character's code: ^M is 77 - 64 = 13 and ^a is 97 - 64 = 33, "!".
  // "#" reads a decimal number, leading zeros allowed, and one above 255, such as 300, becomes
  // 255.
  struct {
    std::string in, out;
  } cases[] = {
      {"^[E#12x", "\x1b" "E\x0c" "x"},
      {"^0^#", "^#"},
      {"# ", "# "},
      {"#0065", "A"},
      {"#27#300", "\x1b\xff"},
      {"#99999999999999999999", "\xff"},
      {"^M^J", "\r\n"},
      {"^a", "!"},
      {"^@", std::string(1, '\0')},
      {"ab^", "ab^"},  // a "^" at the end stays
      {"#", "#"},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(printstring(c.in), c.out) << c.in;
}

class PrinterOutput : public ::testing::Test {
 protected:
  void TearDown() override
  {
    // Ends a job still open, as OtherNamesAreFiles leaves one, before the settings change.
    closelst();
    druckprog = "lpt";
    setprintcommand("lpr");
  }
  Scratch s;
};

TEST_F(PrinterOutput, DeviceNamesGoToThePrintCommand)
{
  setprintcommand("cat > " + shellquote(s / "capture.txt"));
  openlst(2);  // no prefix configured: lpt2
  EXPECT_EQ(lst().name(), "lpt2");
  lst().writeln("Seite 1");
  lst().write(printstring("^L"));
  closelst();
  EXPECT_EQ(test::slurp(s / "capture.txt"), "Seite 1\r\n\x0c");
  EXPECT_EQ(ioresult(), 0);
}

TEST_F(PrinterOutput, FailingPrintCommandIsReportedAtClose)
{
  setprintcommand("cat >/dev/null; exit 1");
  openlst(1);
  EXPECT_TRUE(lst().writeln("x"));
  // The command reads its input, so writeln succeeds; its exit status shows only at the close.
  EXPECT_FALSE(lst().close());
  EXPECT_EQ(ioresult(), 159);
}

// A missing print command prints nothing and says nothing on the terminal;
// the shell's complaint goes to the debug log.
TEST_F(PrinterOutput, MissingPrintCommandWritesToTheLogOnly)
{
  setprintcommand("dunrik-no-such-lpr-command");
  std::fflush(stderr);
  // The shell inherits descriptor 2, so the descriptor itself is redirected; flushing before each
  // switch keeps buffered text on its own side.
  const int saved = ::dup(STDERR_FILENO);
  const int capture = ::open((s / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(capture, STDERR_FILENO);
  ::close(capture);
  openlst(1);
  lst().writeln("x");
  closelst();
  ioresult();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  EXPECT_EQ(test::slurp(s / "stderr.txt"), "");
  bool logged = false;
  for (const std::string& l : lastlogmessages())
    logged = logged || (l.find("printer: dunrik-no-such-lpr-command: ") != std::string::npos &&
                        l.find("not found") != std::string::npos);
  EXPECT_TRUE(logged);
}

// A print job that prints nothing says so at its end, naming the cause;
// one that printed says nothing.
TEST_F(PrinterOutput, FailedOutputIsReportedWithItsCause)
{
  struct Case {
    const char* what;
    std::string command, prog;
    int error;
    std::string says;
  } cases[] = {
      {"command missing", "dunrik-no-such-lpr-command", "lpt", kErrPrintCommandMissing,
       "dunrik-no-such-lpr-command"},
      {"command fails", "cat >/dev/null; exit 1", "lpt", kErrPrintCommandFailed, "cat >/dev/null; exit 1"},
      {"command prints", "cat >/dev/null", "lpt", 0, ""},
      {"file not writable", "lpr", s / "nodir/druck", kErrPrintFile, s / "nodir/druck1: "},
      {"file written", "lpr", s / "druck", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<int, std::string>> said;
    fakescreen().rfehler1_ = [&said](int nr, const std::string& t) { said.emplace_back(nr, t); };
    setprintcommand(c.command);
    druckprog = c.prog;
    openlst(1);
    lst().writeln("x");
    closelst();
    ioresult();
    // The hook refers to this round's said, so it must go before said does.
    fakescreen().rfehler1_ = nullptr;
    if (c.error == 0) {
      EXPECT_TRUE(said.empty());
      continue;
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].first, c.error);
    // rfind from position 0 tests for a prefix; a file error must also go on past it with the
    // cause.
    EXPECT_EQ(said[0].second.rfind(c.says, 0), 0u) << said[0].second;
    EXPECT_GT(said[0].second.size(), c.error == kErrPrintFile ? c.says.size() : 0u) << "no cause";
  }
}

TEST_F(PrinterOutput, OtherNamesAreFiles)
{
  druckprog = s / "druck";
  openlst(1);
  lst().writeln("zeile");
  closelst();
  EXPECT_EQ(test::slurp(s / "druck1"), "zeile\r\n");
  EXPECT_EQ(test::permsof(s / "druck1"), 0600u);

  // The folder nodir does not exist; the failed open shows only in the writeln below.
  druckprog = s / "nodir\\druck";
  openlst(1);  // an open error is ignored
  EXPECT_EQ(ioresult(), 0);
  EXPECT_FALSE(lst().writeln("lost"));
  ioresult();
}

}  // namespace
}  // namespace dunrik
