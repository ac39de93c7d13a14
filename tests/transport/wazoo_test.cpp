// The WaZOO batch exchange: no common protocol, a carrier lost while
// sending (scripted line, FakeClock), and against lrzsz on a socket line
// an empty batch of ours followed by the peer's file, and a batch whose
// second of three files fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../objcom/testline.h"
#include "fido_process.h"
#include "fido_rig.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::readfile;
using test::writerandom;
using test::FidoRig;
using test::ScriptLine;

// Each test drives wazoosession() on a FidoRig mailer and judges it by aresult, the recorded log
// and the files left on disk. The fixture supplies a private tree: "out" holds what we send, "in"
// what we receive, and "peer" is the directory handed to the lrzsz process. The first test needs
// no external program; the other two skip without lrzsz.
class WaZOO : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // Process id plus test name keeps test processes running side by side out of each other's
    // files.
    root = fs::temp_directory_path() / ("wazoo" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A failed run leaves its tree behind, and a later process can get the same id.
    fs::remove_all(root);
    for (auto d : {"out", "in", "peer"}) fs::create_directories(root / d);
    // Each file is filled with its own first letter, so A.PKT is 1500 times 'A' and mixed-up
    // contents would show.
    for (auto [name, size] : {std::pair{"A.PKT", 1500}, {"C.PKT", 2500}, {"PEER.PKT", 4000}})
      std::ofstream(root / (std::string(name) == "PEER.PKT" ? "peer" : "out") / name, std::ios::binary)
          << std::string(static_cast<std::size_t>(size), name[0]);
  }
  void TearDown() override
  {
    // The tree of a failed test stays for inspection; the error_code overload keeps a failed
    // removal from throwing.
    if (!HasFailure()) { std::error_code ec; fs::remove_all(root, ec); }
  }
  // Only /usr/bin is looked at, so lrzsz installed elsewhere counts as absent.
  bool havelrzsz() { return ::access("/usr/bin/sz", X_OK) == 0 && ::access("/usr/bin/rz", X_OK) == 0; }

  fs::path root;
};

TEST_F(WaZOO, NoCommonProtocolAndCarrierLostWhileSending)
{
  FakeClock fake;
  ClockGuard guard(fake);
  {
    ScriptLine line;
    FidoRig rig(&line);
    rig.mailer.hello.h.capabilities = hello_wazoo;  // XModem only
    rig.mailer.outgoingfiles = {(root / "out/A.PKT").string()};
    rig.mailer.wazoosession();
    EXPECT_EQ(rig.mailer.aresult, fidohandshakefailed);
    // The session has to give up before a single byte goes out.
    EXPECT_TRUE(line.out.empty());
    EXPECT_TRUE(rig.rec.haslog("+ starting mail transfer"));
    EXPECT_TRUE(rig.rec.haslog("% no common transfer protocol"));
    EXPECT_EQ(rig.count("mcError: "), 1);
  }
  {
    ScriptLine line;
    FidoRig rig(&line);
    // The loss is set one second ahead on the current clock, so it strikes after the session has
    // begun.
    line.dropat = clock().now() + seconds(1);
    rig.mailer.hello.h.capabilities = hello_zmodem;
    rig.mailer.outgoingfiles = {(root / "out/A.PKT").string(), (root / "out/C.PKT").string()};
    rig.mailer.wazoosession();
    EXPECT_EQ(rig.mailer.aresult, fidosendfailed);
    EXPECT_TRUE(rig.rec.has("mcError: carrier lost")) << rig.rec.all();
    EXPECT_TRUE(rig.rec.haslog("% carrier lost"));
    EXPECT_FALSE(rig.rec.haslog("* Sent"));
    EXPECT_TRUE(rig.mailer.incomingfiles.empty());
  }
}

TEST_F(WaZOO, EmptyBatchThenThePeersFile)
{
  if (!havelrzsz()) GTEST_SKIP() << "lrzsz not installed";
  test::TestLine line(test::TestLine::Kind::socketpair);
  auto stream = line.openstream();
  // The && starts sz only if rz exits with 0, so our empty batch must be closed properly before
  // PEER.PKT is offered.
  test::PeerProcess peer(line.peerfd(), root / "peer", root / "peer.err",
                         {"sh", "-c", "rz -b -q && sz -b -q PEER.PKT"});
  FidoRig rig(stream.get());
  rig.mailer.hello.h.capabilities = hello_zedzap;
  rig.mailer.incomingdir = (root / "in").string() + "/";
  rig.mailer.wazoosession();
  EXPECT_EQ(rig.mailer.aresult, fidook) << rig.rec.all();
  EXPECT_EQ(peer.wait(10s), 0);
  // An assertion, because the lines below index element 0.
  ASSERT_EQ(rig.mailer.incomingfiles.size(), 1u);
  // Comparing inside EXPECT_TRUE keeps 4000 bytes of content out of a failure message.
  EXPECT_TRUE(readfile(rig.mailer.incomingfiles[0]) == readfile(root / "peer/PEER.PKT"));
  EXPECT_TRUE(rig.rec.haslog("* Rcvd " + rig.mailer.incomingfiles[0]));
  EXPECT_FALSE(rig.rec.haslog("* Sent"));
}

TEST_F(WaZOO, SecondOfThreeFilesFails)
{
  if (!havelrzsz()) GTEST_SKIP() << "lrzsz not installed";
  test::TestLine line(test::TestLine::Kind::socketpair);
  auto stream = line.openstream();
  test::PeerProcess peer(line.peerfd(), root / "peer", root / "peer.err", {"rz", "-b", "-q"});
  FidoRig rig(stream.get());
  rig.mailer.hello.h.capabilities = hello_zmodem | hello_zedzap;
  rig.mailer.incomingdir = (root / "in").string() + "/";
  std::string a = (root / "out/A.PKT").string(), b = (root / "out/B.PKT").string(),
              c = (root / "out/C.PKT").string();  // B.PKT does not exist
  rig.mailer.outgoingfiles = {a, b, c};
  rig.mailer.wazoosession();
  EXPECT_EQ(rig.mailer.aresult, fidosendfailed);
  EXPECT_TRUE(rig.rec.haslog("* Sent " + a));
  EXPECT_TRUE(rig.rec.haslog("% not sent: " + b));
  // The batch stops at B.PKT instead of skipping it, so C.PKT is never mentioned.
  EXPECT_FALSE(rig.rec.haslog(c));
  EXPECT_TRUE(rig.rec.haslog("% transfer aborted"));
  EXPECT_TRUE(rig.mailer.incomingfiles.empty());
  // After the aborted batch rz may still be waiting for more; ending it first means the files
  // checked below no longer change.
  peer.kill();
  // rz stores an all-capitals name in lower case, hence a.pkt and c.pkt here.
  EXPECT_TRUE(readfile(root / "peer/a.pkt") == readfile(a));
  EXPECT_FALSE(fs::exists(root / "peer/c.pkt"));
}

}  // namespace
}  // namespace dunrik
