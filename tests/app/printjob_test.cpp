// Print jobs written to a file device: the exact bytes of init string,
// margin, page ends, exit string and the closing Ctrl-Z.
#include "app/printjob.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../base/basefakes.h"
#include "../platform/scratch.h"
#include "base/printer.h"
#include "base/settings.h"

namespace dunrik {
namespace {

// Each test sets the printer globals, runs a job through initprinter, printline and exitprinter,
// and compares the raw bytes; resetsettings on both sides keeps one test's values out of the next.
class PrintJob : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resetsettings();
    druckprog = dir.path() + "out";
    drucklpt = 1;
  }
  void TearDown() override { resetsettings(); }
  std::string printed()
  {
    // The device name is druckprog followed by drucklpt, so "out" and 1 give out1.
    std::ifstream f(dir.path() + "out1", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  test::Scratch dir;
};

TEST_F(PrintJob, PageLength60MarginZero)
{
  druckformlen = 60;
  drucklira = 0;
  druckinit = "^[E";
  druckff = "^L";
  druckexit = "#27#64";
  initprinter();
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x
  // escape.
  std::string want = "\x1b" "E";
  for (int i = 1; i <= 61; ++i) {
    printline("line " + std::to_string(i));
    want += "line " + std::to_string(i) + "\r\n";
    if (i == 60) want += "\f";
  }
  EXPECT_EQ(printlines, 1);
  exitprinter();
  want += "\x1b@\x1a";
  EXPECT_EQ(printed(), want);
}

TEST_F(PrintJob, MarginNoPageEndsEmptyStrings)
{
  // Length 0 turns automatic page ends off: 100 lines pass without a form feed.
  druckformlen = 0;
  drucklira = 3;
  druckinit = "";
  druckexit = "";
  initprinter();
  for (int i = 0; i < 100; ++i) printline("x");
  printpage();  // the caller's own page end
  printline("");
  exitprinter();
  std::string want;
  for (int i = 0; i < 100; ++i) want += "   x\r\n";
  // An empty line still gets its three-blank margin.
  want += "\f   \r\n\x1a";
  EXPECT_EQ(printed(), want);
}

TEST_F(PrintJob, MissingDeviceWritesNothingAndSaysSo)
{
  druckprog = dir.path() + "no/such/dir/out";
  std::vector<int> said;
  fakescreen().rfehler1_ = [&said](int nr, const std::string&) { said.push_back(nr); };
  initprinter();
  printline("lost");
  exitprinter();
  // The hook refers to the local said, so it must not outlive this test.
  fakescreen().rfehler1_ = nullptr;
  EXPECT_EQ(dir.entries(), 0);
  EXPECT_EQ(said, std::vector<int>{kErrPrintFile});
}

}  // namespace
}  // namespace dunrik
