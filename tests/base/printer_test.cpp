#include "base/printer.h"
#include "base/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "../platform/scratch.h"
#include "base/debug.h"
#include "platform/system.h"

namespace dunrik {
namespace {

using test::Scratch;

TEST(Printer, PrintStringNotation)
{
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
  EXPECT_FALSE(lst().close());
  EXPECT_EQ(ioresult(), 159);
}

// A missing print command prints nothing and says nothing on the terminal;
// the shell's complaint goes to the debug log.
TEST_F(PrinterOutput, MissingPrintCommandWritesToTheLogOnly)
{
  setprintcommand("dunrik-no-such-lpr-command");
  std::fflush(stderr);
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

TEST_F(PrinterOutput, OtherNamesAreFiles)
{
  druckprog = s / "druck";
  openlst(1);
  lst().writeln("zeile");
  closelst();
  EXPECT_EQ(test::slurp(s / "druck1"), "zeile\r\n");
  EXPECT_EQ(test::permsof(s / "druck1"), 0600u);

  druckprog = s / "nodir\\druck";
  openlst(1);  // an open error is ignored
  EXPECT_EQ(ioresult(), 0);
  EXPECT_FALSE(lst().writeln("lost"));
  ioresult();
}

}  // namespace
}  // namespace dunrik
