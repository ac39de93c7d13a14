// REQUEST.DAT byte for byte after each operation, the request file of a
// node, the outbound names, the phone of a node, and the old file kept
// when the rewrite fails.
#include "nodelist/fidorequest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "../app/appbox_fixture.h"
#include "nodeindex_fixture.h"
#include "nodelist/nodelookup.h"
#include "platform/fileenv.h"

namespace dunrik {
namespace {

using test::slurp;
using test::spit;

// A std::string, so that the expected texts can be joined with + from literals.
const std::string kCrash = kCrashMarker;

// The working directory is the program directory, holding REQUEST.DAT.
class FidoRequest : public test::AppBoxUi, public test::FidoDirScope {
 protected:
  // The base SetUp comes first because root is used here. The old working directory is noted
  // before the chdir so that TearDown can return to it.
  void SetUp() override
  {
    AppBoxUi::SetUp();
    enter();
    resetnodelookup();
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    oldcwd = buf;
    ASSERT_EQ(chdir(root.c_str()), 0);
    defaultzone = 2;
  }
  // Leaves root before the base class tears down, so the process does not stand in the test's
  // directory by then.
  void TearDown() override
  {
    resetnodelookup();
    EXPECT_EQ(chdir(oldcwd.c_str()), 0);
    AppBoxUi::TearDown();
  }
  // Called only by the test that needs listed nodes; the others open no index here.
  void nodelistfixture()
  {
    nodeandbosslists();
    opennodeindex(fido("NODELIST.IDX").string());
  }
  std::string dat() { return slurp(root / kRequestDat); }
  // The directory holds REQUEST.DAT and nothing else of the rewrite.
  size_t files()
  {
    // is_regular_file() adds 0 or 1, so subdirectories do not count.
    size_t n = 0;
    for (const auto& e : test::fs::directory_iterator(root)) n += e.is_regular_file();
    return n;
  }
  std::string oldcwd;
};

// Each operation is compared with the whole file, so block order, line ends and the closing blank
// line count as much as the entries do.
TEST_F(FidoRequest, RequestDatByteForByte)
{
  // A whole block: address, crash mark, request line, and the blank line that ends it.
  const std::string block = "1:2/3\r\n" + kCrash + "\r\nA.ZIP B.ZIP\r\n\r\n";
  struct Case {
    const char* what;
    std::string before;  // "-": no file
    std::function<void()> op;
    std::string after;
  };
  // A block is rewritten by taking it out and appending it at the end. With two blocks for 1:2/3,
  // one holding A and one the crash mark, setrequest with E puts E in place of A, keeps the mark
  // and leaves one block behind 2:3/4. Only a block with neither mark nor requests vanishes.
  const Case cases[] = {
      {"requests cleared, crash mark kept", block, [] { setrequest("1:2/3", ""); },
       "1:2/3\r\n" + kCrash + "\r\n\r\n"},
      {"crash mark cleared, requests kept", block, [] { setcrash("1:2/3", false); }, "1:2/3\r\nA.ZIP B.ZIP\r\n\r\n"},
      {"crash mark set again", "1:2/3\r\nA.ZIP\r\n\r\n", [] { setcrash("1:2/3", true); },
       "1:2/3\r\n" + kCrash + "\r\nA.ZIP\r\n\r\n"},
      {"every request line of a block stays with the crash mark", "1:2/3\r\nA.ZIP\r\n>B.ZIP/pw\r\n\r\n",
       [] { setcrash("1:2/3", true); }, "1:2/3\r\n" + kCrash + "\r\nA.ZIP\r\n>B.ZIP/pw\r\n\r\n"},
      {"every request line stays when the mark goes", "1:2/3\r\n" + kCrash + "\r\nA.ZIP\r\nC.ZIP\r\n\r\n",
       [] { setcrash("1:2/3", false); }, "1:2/3\r\nA.ZIP\r\nC.ZIP\r\n\r\n"},
      {"no requests and no mark: the block goes", "1:2/3\r\nA.ZIP\r\n\r\n2:3/4\r\nB\r\n\r\n",
       [] { setrequest("1:2/3", ""); }, "2:3/4\r\nB\r\n\r\n"},
      {"the last block goes: an empty file", "1:2/3\r\nA.ZIP\r\n\r\n", [] { setrequest("1:2/3", ""); }, ""},
      {"a changed block moves to the end", "1:2/3\r\nA\r\n\r\n2:3/4\r\nB\r\n\r\n", [] { setrequest("1:2/3", "C D/x"); },
       "2:3/4\r\nB\r\n\r\n1:2/3\r\nC D/x\r\n\r\n"},
      {"two blocks of one address become one", "1:2/3\r\nA\r\n\r\n2:3/4\r\nB\r\n\r\n1:2/3\r\n" + kCrash + "\r\n\r\n",
       [] { setrequest("1:2/3", "E"); }, "2:3/4\r\nB\r\n\r\n1:2/3\r\n" + kCrash + "\r\nE\r\n\r\n"},
      {"an address with trailing blanks is found, lines trimmed", "1:2/3  \r\nX\r\n\r\n 2:3/4\r\n B \r\n\r\n",
       [] { setrequest("1:2/3", "Y"); }, "2:3/4\r\nB\r\n\r\n1:2/3\r\nY\r\n\r\n"},
      {"a crash wish into a new file", "-", [] { setcrash("1:2/3", true); }, "1:2/3\r\n" + kCrash + "\r\n\r\n"},
      {"clearing on a new file leaves an empty one", "-", [] { setcrash("1:2/3", false); }, ""},
      {"LF-only lines are read", "2:3/4\nB\n\n1:2/3\nA\n\n", [] { setcrash("1:2/3", true); },
       "2:3/4\r\nB\r\n\r\n1:2/3\r\n" + kCrash + "\r\nA\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases with "-" must start without a file, which is not the same as the empty file that some
    // operations leave.
    test::fs::remove(root / kRequestDat);
    if (c.before != "-") spit(root / kRequestDat, c.before);
    c.op();
    EXPECT_EQ(dat(), c.after);
    // Holds for the "-" cases too: even clearing a mark creates the file.
    EXPECT_EQ(files(), 1u);
  }
}

// getreqfiles adds to the string it is given, and leaves it untouched, blanks included, when there
// is no file.
TEST_F(FidoRequest, StoredRequestsOfAnAddress)
{
  struct Case {
    std::string dat;  // "-": no file
    const char* adr;
    const char* files;  // before
    const char* result;
  };
  // Requests from several blocks of one address are joined by a blank and lose a leading ">": A
  // and ">C D" give "A C D". The crash mark is left out. An address counts only as the first line
  // of a block and must match exactly, so trailing blanks hide it here.
  const Case cases[] = {
      {"1:2/3\r\n" + kCrash + "\r\nA.ZIP B.ZIP\r\n\r\n", "1:2/3", "", "A.ZIP B.ZIP"},
      {"1:2/3\r\nA\r\n\r\n2:3/4\r\nB\r\n\r\n1:2/3\r\n>C D\r\n\r\n", "1:2/3", "", "A C D"},
      {"1:2/3\r\nA\r\n\r\n", "1:2/3", "OWN", "OWN A"},
      {"1:2/3  \r\nA\r\n\r\n", "1:2/3", "", ""},
      {"2:3/4\r\n1:2/3\r\n\r\n", "1:2/3", "", ""},
      {"-", "1:2/3", " x ", " x "},
      {"1:2/3\r\n" + kCrash + "\r\n\r\n", "1:2/3", "", ""},
  };
  for (const Case& c : cases) {
    test::fs::remove(root / kRequestDat);
    if (c.dat != "-") spit(root / kRequestDat, c.dat);
    std::string files = c.files;
    getreqfiles(c.adr, files);
    EXPECT_EQ(files, c.result) << c.dat;
  }
}

// The name is net and node in hex: 1000 is 03E8, 5 is 0005. What follows the first slash of a
// request becomes " !" and the password, so X/a/b gives "X !a/b"; after the 30-character name the
// password is dropped. The name is returned whenever the file exists at the end, even if nothing
// was added, and is empty otherwise.
TEST_F(FidoRequest, RequestFileOfANode)
{
  struct Case {
    std::string dat;
    std::string before;  // of 03E80005.REQ, "-": none
    const char* result;
    std::string req;
  };
  const Case cases[] = {
      {"2:1000/5\r\nA.ZIP B.ZIP/secret\r\n\r\n", "-", "03E80005.REQ", "A.ZIP\r\nB.ZIP !secret\r\n"},
      {"2:1000/5\r\n>A.ZIP\r\n\r\n", "OLD\r\n", "03E80005.REQ", "OLD\r\nA.ZIP\r\n"},
      {"2:1000/5\r\nABCDEFGHIJKLMNOPQRSTUVWXYZ0123/pw\r\n\r\n", "-", "03E80005.REQ",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\r\n"},
      {"2:1000/5\r\nX/a/b\r\n\r\n", "-", "03E80005.REQ", "X !a/b\r\n"},
      {"2:1000/6\r\nA\r\n\r\n", "-", "", "-"},
      {"2:1000/6\r\nA\r\n\r\n", "KEEP\r\n", "03E80005.REQ", "KEEP\r\n"},
  };
  for (const Case& c : cases) {
    // The function appends, so a file left by the previous case would show up in this one's
    // result.
    test::fs::remove(root / "03E80005.REQ");
    spit(root / kRequestDat, c.dat);
    if (c.before != "-") spit(root / "03E80005.REQ", c.before);
    FidoAdr fa;
    splitfido("2:1000/5", fa, 2);
    EXPECT_EQ(fidoappendrequestfile(fa), c.result) << c.dat;
    EXPECT_EQ(test::fs::exists(root / "03E80005.REQ") ? slurp(root / "03E80005.REQ") : "-", c.req) << c.dat;
  }
}

// Zone and point do not enter the name: 7:1000/5.3 and 2:1000/5 give the same one. Net and node
// take four hex digits each, so 65535/65535 fills all eight.
TEST_F(FidoRequest, OutboundNames)
{
  struct Case {
    const char* adr;
    const char *base, *crash;
  };
  for (const Case& c : {Case{"2:1000/5", "03E80005", "03E80005.CP"}, Case{"1:65535/65535", "FFFFFFFF", "FFFFFFFF.CP"},
                        Case{"7:1000/5.3", "03E80005", "03E80005.CP"}, Case{"1000/5", "03E80005", "03E80005.CP"},
                        Case{"3:0/0", "00000000", "00000000.CP"}}) {
    FidoAdr fa;
    splitfido(c.adr, fa, 2);
    EXPECT_EQ(fidofilename(fa), c.base) << c.adr;
    EXPECT_EQ(crashfile(c.adr), c.crash) << c.adr;
  }
}

TEST_F(FidoRequest, PhoneAndCrashMarkOfListedNodes)
{
  nodelistfixture();
  // These are globals shared with other tests. Only EXPECT checks stand before they are put back,
  // since a failing ASSERT would return early and leave them changed.
  const std::string sv = vorwahl, sn = natvorwahl, si = intvorwahl;
  vorwahl = "49-40", natvorwahl = "0", intvorwahl = "00";
  struct Case {
    const char *adr, *dial, *listed;
  };
  for (const Case& c : {Case{"2:240/1", "2", "49-40-2"}, Case{"2:241/10", "0421-3", "49-421-3"},
                        Case{"3:300/1", "001-2", "1-2"}, Case{"2:240/5.9", "-Unpublished-", "-Unpublished-"},
                        Case{"2:240/99", "???", "0-0"}}) {
    FidoAdr fa;
    splitfido(c.adr, fa, 2);
    std::string listed;
    EXPECT_EQ(fidophone(fa, listed), c.dial) << c.adr;
    EXPECT_EQ(listed, c.listed) << c.adr;
  }
  vorwahl = sv, natvorwahl = sn, intvorwahl = si;
  // A point called through its boss keeps its crash mark under the boss;
  // a node and an unlisted point keep the address given.
  struct Mark {
    const char *adr, *stored;
  };
  for (const Mark& m : {Mark{"2:240/5.1", "2:240/5"}, Mark{"2:240/1", "2:240/1"}, Mark{"2:240/5.9", "2:240/5.9"}}) {
    test::fs::remove(root / kRequestDat);
    setcrash(m.adr, true);
    EXPECT_EQ(dat(), std::string(m.stored) + "\r\n" + kCrash + "\r\n\r\n") << m.adr;
  }
}

// Both operations must return false and leave the old bytes in place when the disk is full.
TEST_F(FidoRequest, AFailingRewriteKeepsTheOldFile)
{
  const std::string old = "1:2/3\r\nA.ZIP\r\n\r\n2:3/4\r\nB\r\n\r\n";
  struct Case {
    const char* what;
    std::function<bool()> op;
  };
  const Case cases[] = {
      {"setrequest", [] { return setrequest("1:2/3", "C"); }},
      {"setcrash", [] { return setcrash("2:3/4", true); }},
  };
  for (const Case& c : cases) {
    spit(root / kRequestDat, old);
    FaultyFileEnv env;
    env.failwrite(1, FaultyFileEnv::Fault::nospace);
    // The fault is in force only around the operation. It is taken out before the checks and
    // before env, a local, is destroyed.
    setfileenv(&env);
    const bool ok = c.op();
    setfileenv(nullptr);
    // Shows that the fault was really met, so the false result is not due to something else.
    EXPECT_TRUE(env.fired()) << c.what;
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(dat(), old) << c.what;
    EXPECT_EQ(files(), 1u) << c.what << ": no work file left";
  }
}

}  // namespace
}  // namespace dunrik
