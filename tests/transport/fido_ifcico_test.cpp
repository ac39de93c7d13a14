// The Fido mailer against ifcico (Debian's ifcico) answering on a socket
// line with a configuration of its own in a temporary directory: an EMSI
// session that sends two files and receives the two ifcico has queued for
// the point, compared byte for byte both ways; batches of many files and of
// empty files; calls with nothing to send; then a session with a wrong
// password, which ifcico refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "../objcom/testline.h"
#include "fido_process.h"
#include "fido_rig.h"
#include "platform/path.h"
#include "../platform/shortsleeps.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::readfile;
using test::writerandom;

constexpr const char* ifcico = "/usr/lib/ifmail/ifcico";

// The file in dir whose name equals name without regard to case.
fs::path findnocase(const fs::path& dir, const std::string& name)
{
  for (const auto& e : fs::directory_iterator(dir))
    if (fnupper(e.path().filename().string()) == fnupper(name)) return e.path();
  return {};
}

class FidoIfcico : public ::testing::Test {
 protected:
  void SetUp() override
  {
    if (::access(ifcico, X_OK) != 0)
      GTEST_SKIP() << "ifcico not installed (scripts/packages.d/test/ifcico.txt)";
    root = fs::temp_directory_path() /
           ("fidoifcico" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    for (auto d : {"ours/out", "ours/in", "node/in", "node/outb/139c03e7.pnt", "node/files", "node/pub"})
      fs::create_directories(root / d);
    writerandom(root / "ours/out/0000FFFF.PKT", 7000, 1);
    writerandom(root / "ours/out/REQUEST.TXT", 300, 2);
    writerandom(root / "node/files/139C03E7.PKT", 9000, 3);
    writerandom(root / "node/files/NODELIST.Z01", 20000, 4);
    nodeholds({"139C03E7.PKT", "NODELIST.Z01"});
    outgoing = {(root / "ours/out/0000FFFF.PKT").string(), (root / "ours/out/REQUEST.TXT").string()};
    std::string n = (root / "node").string();
    std::ofstream(root / "node/config") << "logfile " << n << "/iflog\n"
                                        << "debugfile " << n << "/ifdebug\n"
                                        << "address 2:5020/999\n"
                                        << "password 2:5020/999.1 secret\n"
                                        << "inbound " << n << "/in\n"
                                        << "listinbound " << n << "/in\n"
                                        << "protinbound " << n << "/in\n"
                                        << "outbound " << n << "/outb\n"
                                        << "public " << n << "/pub\n"
                                        << "nodelist " << n << "/nodelist\n"
                                        << "database " << n << "/ifdbm\n"
                                        << "sequencer " << n << "/seq\n"
                                        << "Name Answering Node\n"
                                        << "Location Nowhere\n"
                                        << "SysOp Node Sysop\n"
                                        << "Phone -Unpublished-\n"
                                        << "Speed 9600\n"
                                        << "Flags XA\n";
  }
  void TearDown() override
  {
    if (!HasFailure()) { std::error_code ec; fs::remove_all(root, ec); }
  }

  int32_t session(const std::string& password, bool useemsi = true)
  {
    // The mailer's pauses between frames (half a second after each file
    // offer and block it waits on) take a tenth of their time.
    test::ShortSleeps quick(10);
    ClockGuard clockguard(quick);
    test::TestLine line(test::TestLine::Kind::socketpair);
    auto stream = line.openstream();
    test::PeerProcess node(line.peerfd(), root / "node", root / "node/stderr",
                           {ifcico, "-I" + (root / "node/config").string(), "-r", "0"});
    test::FidoRig rig(stream.get());
    rig.mailer.password = password;
    rig.mailer.useemsi = useemsi;
    rig.mailer.slogfilename("*" + (root / "NETCALL.LOG").string());
    rig.mailer.outgoingfiles = outgoing;
    rig.mailer.incomingdir = (root / "ours/in").string() + "/";
    int32_t r = rig.mailer.performnetcall();
    rec = rig.rec;
    received = rig.mailer.incomingfiles;
    stream->close();
    node.wait(r == fidook ? 10s : 300ms);
    return r;
  }
  std::string nodelog() { return readfile(root / "node/iflog"); }
  // The files of node/files ifcico holds for 2:5020/999.1 (its flow file).
  void nodeholds(const std::vector<std::string>& names)
  {
    std::ofstream flo(root / "node/outb/139c03e7.pnt/00000001.flo");
    for (const auto& n : names) flo << (root / "node/files" / n).string() << "\n";
  }
  // A session with the right password; both batches compared.
  void exchange(bool useemsi);
  // Each name arrived in dir with the bytes of the file in from.
  void arrived(const fs::path& dir, const fs::path& from, const std::vector<std::string>& names)
  {
    for (const auto& name : names) {
      fs::path got = findnocase(dir, name);
      ASSERT_FALSE(got.empty()) << name << " missing in " << dir << "\n" << rec.all() << nodelog();
      EXPECT_TRUE(readfile(got) == readfile(from / name)) << name;
    }
  }

  fs::path root;
  std::vector<std::string> outgoing;  // what we send
  std::vector<std::string> received;  // the mailer's list after the call
  test::Recorded rec;
};

void FidoIfcico::exchange(bool useemsi)
{
  EXPECT_EQ(session("secret", useemsi), fidook) << rec.all() << nodelog();
  if (useemsi) {
    EXPECT_TRUE(rec.haslog("  sType: EMSI"));
    EXPECT_TRUE(rec.haslog("  AKA: 2:5020/999"));
  } else {
    EXPECT_TRUE(rec.haslog("  sType: FTS-0006 (YooHoo)"));
    EXPECT_TRUE(rec.haslog("  Node: Answering Node"));
  }
  for (auto name : {"0000FFFF.PKT", "REQUEST.TXT"}) {
    fs::path got = findnocase(root / "node/in", name);
    ASSERT_FALSE(got.empty()) << name << " not in ifcico's inbound\n" << nodelog();
    EXPECT_TRUE(readfile(got) == readfile(root / "ours/out" / name)) << name;
  }
  for (auto name : {"139C03E7.PKT", "NODELIST.Z01"}) {
    fs::path got = findnocase(root / "ours/in", name);
    ASSERT_FALSE(got.empty()) << name << " not received\n" << rec.all();
    EXPECT_TRUE(readfile(got) == readfile(root / "node/files" / name)) << name;
  }
  // The netcall log has a line per file moved and no password.
  std::string log = readfile(root / "NETCALL.LOG");
  EXPECT_NE(log.find("  Sent 0000FFFF.PKT, 7000b"), std::string::npos) << log;
  EXPECT_NE(log.find("  Sent REQUEST.TXT, 300b"), std::string::npos);
  EXPECT_NE(log.find("  starting mail transfer"), std::string::npos);
  EXPECT_NE(fnupper(log).find("  RCVD NODELIST.Z01, 20000B"), std::string::npos) << log;
  EXPECT_EQ(log.find("secret"), std::string::npos);
}

TEST_F(FidoIfcico, EmsiSessionMovesFilesBothWays) { exchange(true); }

TEST_F(FidoIfcico, YooHooSessionMovesFilesBothWays) { exchange(false); }

// Batches of many files and of empty files, each way, over EMSI. ifcico
// ends its batch after sending an empty file unless the receiver skips it.
TEST_F(FidoIfcico, EmsiBatchesOfManyAndOfEmptyFilesEachWay)
{
  struct Case {
    const char* what;
    int files;
    std::size_t size;
  };
  for (const Case& c : {Case{"twenty files", 20, 3000}, Case{"empty files", 3, 0}}) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> ours, theirs;
    outgoing.clear();
    for (int i = 0; i < c.files; ++i) {
      ours.push_back("OUT" + std::to_string(i) + ".PKT");
      theirs.push_back("IN" + std::to_string(i) + ".PKT");
      writerandom(root / "ours/out" / ours.back(), c.size + 37 * i * (c.size > 0), 100 + i);
      writerandom(root / "node/files" / theirs.back(), c.size + 53 * i * (c.size > 0), 200 + i);
      outgoing.push_back((root / "ours/out" / ours.back()).string());
    }
    for (auto d : {"ours/in", "node/in"}) {
      fs::remove_all(root / d);
      fs::create_directories(root / d);
    }
    nodeholds(theirs);
    EXPECT_EQ(session("secret"), fidook) << rec.all() << nodelog();
    arrived(root / "ours/in", root / "node/files", theirs);
    EXPECT_EQ(received.size(), theirs.size());
    if (c.size > 0) {
      arrived(root / "node/in", root / "ours/out", ours);
    } else {
      // ifcico takes no empty file: each is logged as not sent.
      for (const auto& name : ours)
        EXPECT_TRUE(rec.haslog("% skipped by the peer, not sent: " + (root / "ours/out" / name).string()))
            << rec.all();
    }
  }
}

// A call with nothing to send still picks up what the node holds, with
// either handshake.
TEST_F(FidoIfcico, NothingToSendStillPicksUpTheNodesFiles)
{
  for (bool useemsi : {true, false}) {
    SCOPED_TRACE(useemsi ? "EMSI" : "YooHoo");
    fs::remove_all(root / "ours/in");
    fs::create_directories(root / "ours/in");
    nodeholds({"139C03E7.PKT", "NODELIST.Z01"});
    outgoing.clear();
    EXPECT_EQ(session("secret", useemsi), fidook) << rec.all() << nodelog();
    arrived(root / "ours/in", root / "node/files", {"139C03E7.PKT", "NODELIST.Z01"});
  }
}

// An empty file ifcico skips is logged as not sent; the rest of our batch
// and the node's batch still go through.
TEST_F(FidoIfcico, FileTheNodeSkipsDoesNotEndTheSession)
{
  std::ofstream(root / "ours/out/EMPTY.PKT");
  outgoing = {(root / "ours/out/0000FFFF.PKT").string(), (root / "ours/out/EMPTY.PKT").string(),
              (root / "ours/out/REQUEST.TXT").string()};
  EXPECT_EQ(session("secret"), fidook) << rec.all() << nodelog();
  arrived(root / "node/in", root / "ours/out", {"0000FFFF.PKT", "REQUEST.TXT"});
  arrived(root / "ours/in", root / "node/files", {"139C03E7.PKT", "NODELIST.Z01"});
}

TEST_F(FidoIfcico, WrongPasswordEndsTheHandshake)
{
  EXPECT_EQ(session("wrong"), fidohandshakefailed) << rec.all() << nodelog();
  EXPECT_TRUE(rec.haslog("% login handshake failed"));
  EXPECT_NE(nodelog().find("bad password"), std::string::npos) << nodelog();
  EXPECT_TRUE(fs::is_empty(root / "ours/in"));
  for (const auto& e : fs::recursive_directory_iterator(root / "node/in"))
    EXPECT_FALSE(e.is_regular_file()) << e.path();
}

}  // namespace
}  // namespace dunrik
