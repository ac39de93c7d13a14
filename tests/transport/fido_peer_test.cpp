// Whole Fido sessions against the scripted answering mailer
// tests/transport/fido_peer.py on a socket line, in real time: YooHoo with a
// rejected first hello, EMSI with a NAK, repeated requests, an
// acknowledgement with the data on one line, a banner and a CRC error,
// each followed by the WaZOO batches through lrzsz, compared byte for
// byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "../objcom/testline.h"
#include "fido_process.h"
#include "fido_rig.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::readfile;
using test::writerandom;

class FidoPeer : public ::testing::Test {
 protected:
  void SetUp() override
  {
    if (::access("/usr/bin/python3", X_OK) != 0 || ::access("/usr/bin/rz", X_OK) != 0)
      GTEST_SKIP() << "python3 or lrzsz missing (scripts/packages.d/test/zmodem.txt)";
    root = fs::temp_directory_path() /
           ("fidopeer" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    for (auto d : {"out", "in", "peer", "peerout"}) fs::create_directories(root / d);
    writerandom(root / "out" / "0000FFFF.PKT", 3000, 1);
    writerandom(root / "peerout" / "FROMPEER.PKT", 5000, 2);
  }
  void TearDown() override
  {
    if (!HasFailure()) { std::error_code ec; fs::remove_all(root, ec); }
  }

  // One session; the peer's report as key and value.
  std::map<std::string, std::string> session(std::vector<std::string> peerargs)
  {
    test::TestLine line(test::TestLine::Kind::socketpair);
    auto stream = line.openstream();
    std::vector<std::string> argv = {"python3", std::string(DUNRIK_SOURCE_DIR) + "/tests/transport/fido_peer.py"};
    argv.insert(argv.end(), peerargs.begin(), peerargs.end());
    argv.push_back((root / "peerout" / "FROMPEER.PKT").string());
    test::PeerProcess peer(line.peerfd(), root / "peer", root / "peer.err", argv);
    test::FidoRig rig(stream.get());
    rig.mailer.outgoingfiles = {(root / "out" / "0000FFFF.PKT").string()};
    rig.mailer.incomingdir = (root / "in").string() + "/";
    result = rig.mailer.performnetcall();
    rec = rig.rec;
    peer.wait(result == fidook ? 10s : 200ms);
    std::map<std::string, std::string> report;
    std::ifstream f(root / "peer" / "report");
    for (std::string k, v; f >> k >> v;) report[k] = v;
    return report;
  }
  void filesmatch()
  {
    EXPECT_TRUE(readfile(root / "peer" / "0000ffff.pkt") ==  // rz writes names in lower case
                 readfile(root / "out" / "0000FFFF.PKT"))
        << "sent file differs";
    EXPECT_TRUE(readfile(root / "in" / "FROMPEER.PKT") == readfile(root / "peerout" / "FROMPEER.PKT"))
        << "received file differs";
    EXPECT_TRUE(rec.haslog("* Sent " + (root / "out" / "0000FFFF.PKT").string()));
    EXPECT_TRUE(rec.haslog("* Rcvd "));
  }

  fs::path root;
  int32_t result = -1;
  test::Recorded rec;
};

TEST_F(FidoPeer, YooHooWithARejectedFirstHello)
{
  auto r = session({"yoohoo", "report", "--nak-hello"});
  EXPECT_EQ(result, fidook) << rec.all() << readfile(root / "peer.err");
  EXPECT_EQ(r["offer"], "yoohoo");
  EXPECT_EQ(r["hellotries"], "2");
  EXPECT_EQ(r["calleraddr"], "2:5020/999.1");
  EXPECT_EQ(r["callerpassword"], "secret");
  EXPECT_EQ(r["callercaps"], "000C");
  EXPECT_TRUE(rec.has("mcError: ")) << rec.all();
  EXPECT_TRUE(rec.haslog("  Node: Scripted Node"));
  filesmatch();
}

TEST_F(FidoPeer, EmsiWithNakRepeatedRequestsAndDataBehindTheAck)
{
  auto r = session({"emsi", "report", "--nak-first", "--req-repeats", "4", "--ack-data-one-line", "--banner"});
  EXPECT_EQ(result, fidook) << rec.all() << readfile(root / "peer.err");
  EXPECT_EQ(r["offer"], "emsi");
  EXPECT_EQ(r["dats"], "2");         // the NAK made us send again
  EXPECT_EQ(r["inqafterreq"], "2");  // after the third and the fourth request
  EXPECT_EQ(r["callerpassword"], "secret");
  EXPECT_EQ(r["calleraddr"], "2:5020/999.1@fidonet");
  EXPECT_TRUE(rec.haslog("  AKA: 2:5020/999"));
  filesmatch();
}

TEST_F(FidoPeer, EmsiWithACrcErrorAndAWrongPassword)
{
  auto r = session({"emsi", "report", "--bad-crc-first"});
  EXPECT_EQ(result, fidook) << rec.all() << readfile(root / "peer.err");
  EXPECT_EQ(r["nakreceived"], "1");
  filesmatch();

  // The peer answers with another password: no transfer, result 4.
  fs::remove_all(root / "in");
  fs::create_directories(root / "in");
  session({"emsi", "report", "--password", "other"});
  EXPECT_EQ(result, fidohandshakefailed) << rec.all();
  EXPECT_TRUE(rec.haslog("% password error"));
  EXPECT_TRUE(fs::is_empty(root / "in"));
}

}  // namespace
}  // namespace dunrik
