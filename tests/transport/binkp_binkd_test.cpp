// binkp sessions against binkd (Debian's package) on loopback: each test
// starts its own binkd with a configuration in a temporary directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "binkd_peer.h"
#include "binkp_session.h"
#include "objcom/connstring.h"

namespace dunrik {
namespace {

using test::BinkdPeer;
using test::SessionRig;
using test::slurp;
using test::spit;

class BinkpBinkd : public ::testing::Test {
 protected:
  void SetUp() override
  {
    if (!test::havebinkd()) GTEST_SKIP() << "binkd not installed (scripts/packages.d/test/binkp.txt)";
  }
  // Starts binkd, connects, runs setup and (when it succeeds) the
  // transfer. Our own spool lives in the peer's directory.
  struct Outcome {
    uint8_t setup = 255, transfer = 255;
  };
  Outcome call(BinkdPeer& peer, SessionRig*& rig, const std::function<void(TBinkpSession&)>& prepare)
  {
    Outcome o;
    EXPECT_TRUE(peer.up()) << "binkd did not start: " << slurp(peer.dir + "/binkd.out");
    ours = peer.dir + "/ours";
    std::filesystem::create_directories(ours + "/in");
    line_ = comminit("RAWIP 127.0.0.1:" + std::to_string(peer.port));
    EXPECT_NE(line_, nullptr) << objcom::errorstr;
    if (!line_) return o;
    rig_ = std::make_unique<SessionRig>(*line_);
    rig = rig_.get();
    rig->session.incomingdir = ours + "/in/";
    prepare(rig->session);
    o.setup = rig->session.binkpsessionsetup();
    if (o.setup == 0) o.transfer = rig->session.binkpfiletransfer();
    line_->close();
    return o;
  }
  std::string ours;

 private:
  // Open for all the test's calls: a rig replaced by the next one would
  // close the texts the new one uses.
  test::TextsUnlessOpen texts_{"TAMRIX-E.RES"};
  std::unique_ptr<TCommStream> line_;
  std::unique_ptr<SessionRig> rig_;
};

// Plain password (binkd without CRAM): files of 16,384 bytes and 1 MiB
// both ways, byte for byte; binkp/1.1 runs a second (empty) batch.
TEST_F(BinkpBinkd, PlainPasswordFilesBothWays)
{
  BinkdPeer peer("secret", true);
  peer.keep = getenv("BINKP_KEEP") != nullptr;
  const std::string a = test::randombytes(16384, 1), b = test::randombytes(1 << 20, 2);
  const std::string c = test::randombytes(16384, 3), d = test::randombytes(1 << 20, 4);
  spit(peer.dir + "/obox/FROMBOSS.PKT", c);
  spit(peer.dir + "/obox/big.zip", d);
  std::filesystem::create_directories(peer.dir + "/ours/out");
  spit(peer.dir + "/ours/out/TOBOSS.PKT", a);
  spit(peer.dir + "/ours/out/big2.zip", b);
  test::DebugLogCapture dbg(peer.dir + "/debug.txt");
  SessionRig* rig = nullptr;
  auto o = call(peer, rig, [&](TBinkpSession& s) {
    s.outgoingfiles = {ours + "/out/TOBOSS.PKT", ours + "/out/big2.zip"};
  });
  ASSERT_TRUE(rig);
  EXPECT_EQ(o.setup, 0) << rig->rec.all();
  EXPECT_EQ(o.transfer, 0) << rig->rec.all() << peer.log();
  EXPECT_TRUE(rig->rec.has("Plain text authentication successful"));
  EXPECT_TRUE(rig->rec.haslog("% Warning: password sent in plain text"));
  EXPECT_TRUE(rig->rec.has("File transfer complete"));
  EXPECT_TRUE(rig->session.multiplebatchcapability);
  EXPECT_EQ(rig->session.batches, 2);
  EXPECT_EQ(slurp(peer.dir + "/in/TOBOSS.PKT"), a);
  EXPECT_EQ(slurp(peer.dir + "/in/big2.zip"), b);
  EXPECT_EQ(slurp(ours + "/in/FROMBOSS.PKT"), c);
  EXPECT_EQ(slurp(ours + "/in/big.zip"), d);
  EXPECT_EQ(rig->session.incomingfiles.size(), 2u);
  EXPECT_TRUE(rig->rec.haslog("* Sent " + ours + "/out/TOBOSS.PKT"));
  EXPECT_TRUE(rig->rec.haslog("* Rcvd " + ours + "/in/big.zip"));
  // binkd deleted what it sent: both files were confirmed.
  EXPECT_FALSE(std::filesystem::exists(peer.dir + "/obox/big.zip"));
  // The password reaches no log line and no progress line.
  EXPECT_EQ(dbg.text().find("secret"), std::string::npos);
  EXPECT_EQ(rig->rec.all().find("secret"), std::string::npos);
}

// CRAM-MD5 (binkd's default): the answer goes out, never the password.
TEST_F(BinkpBinkd, CramMd5)
{
  BinkdPeer peer("s3cr3t");
  spit(peer.dir + "/obox/empty.txt", "");
  std::filesystem::create_directories(peer.dir + "/ours/out");
  spit(peer.dir + "/ours/out/zero.dat", "");
  test::DebugLogCapture dbg(peer.dir + "/debug.txt");
  SessionRig* rig = nullptr;
  auto o = call(peer, rig, [&](TBinkpSession& s) {
    s.password = "s3cr3t";
    s.requirecram = true;
    s.outgoingfiles = {ours + "/out/zero.dat"};
  });
  ASSERT_TRUE(rig);
  EXPECT_EQ(o.setup, 0) << rig->rec.all() << peer.log();
  EXPECT_EQ(o.transfer, 0) << rig->rec.all() << peer.log();
  EXPECT_TRUE(rig->session.cramused);
  EXPECT_TRUE(rig->rec.has("Secure authentication successful"));
  EXPECT_FALSE(rig->rec.haslog("plain text"));
  EXPECT_EQ(rig->session.password.substr(0, 9), "CRAM-MD5-");
  EXPECT_NE(peer.log().find("secure"), std::string::npos);
  // Empty files both ways.
  EXPECT_TRUE(std::filesystem::exists(ours + "/in/empty.txt"));
  EXPECT_EQ(std::filesystem::file_size(ours + "/in/empty.txt"), 0u);
  EXPECT_TRUE(std::filesystem::exists(peer.dir + "/in/zero.dat"));
  EXPECT_EQ(dbg.text().find("s3cr3t"), std::string::npos);
}

// No password on either side: "-" goes out, success without M_OK; files
// land in binkd's unprotected inbound.
TEST_F(BinkpBinkd, NoPassword)
{
  BinkdPeer peer("-");
  std::filesystem::create_directories(peer.dir + "/ours/out");
  spit(peer.dir + "/ours/out/a.pkt", "hello");
  SessionRig* rig = nullptr;
  auto o = call(peer, rig, [&](TBinkpSession& s) {
    s.password = "";
    s.outgoingfiles = {ours + "/out/a.pkt"};
  });
  ASSERT_TRUE(rig);
  EXPECT_EQ(o.setup, 0) << rig->rec.all();
  EXPECT_EQ(o.transfer, 0) << rig->rec.all() << peer.log();
  EXPECT_EQ(rig->session.password, "-");
  EXPECT_TRUE(rig->rec.has("mcInfo: Authentication successful"));
  EXPECT_EQ(slurp(peer.dir + "/inunsec/a.pkt"), "hello");
}

TEST_F(BinkpBinkd, WrongPasswordAndBusy)
{
  {
    BinkdPeer peer("secret");
    SessionRig* rig = nullptr;
    auto o = call(peer, rig, [&](TBinkpSession& s) { s.password = "wrong"; });
    ASSERT_TRUE(rig);
    EXPECT_EQ(o.setup, 2);
    // Said as a refused login, with the node's own words, in the window
    // and the log; the front end takes it into the error log.
    const std::string refused = rig->session.destaddr + " refused the login: ";
    EXPECT_TRUE(rig->rec.has("mcError: " + refused)) << rig->rec.all();
    EXPECT_TRUE(rig->rec.haslog("% " + refused)) << rig->rec.all();
    EXPECT_TRUE(rig->session.refusal.starts_with(refused)) << rig->session.refusal;
    EXPECT_GT(rig->session.refusal.size(), refused.size()) << rig->session.refusal;
  }
  {
    BinkdPeer peer("secret");
    peer.markbusy();
    SessionRig* rig = nullptr;
    auto o = call(peer, rig, [](TBinkpSession&) {});
    ASSERT_TRUE(rig);
    EXPECT_EQ(o.setup, 1) << rig->rec.all() << peer.log();
    EXPECT_TRUE(rig->rec.has("Remote is busy"));
  }
}

// The password stays home when the peer is not the node called, or when
// CRAM-MD5 is required and the peer offers only plain text.
TEST_F(BinkpBinkd, PasswordWithheld)
{
  {
    BinkdPeer peer("secret", true);
    SessionRig* rig = nullptr;
    auto o = call(peer, rig, [](TBinkpSession& s) { s.destaddr = "2:5020/998"; });
    ASSERT_TRUE(rig);
    EXPECT_EQ(o.setup, 2);
    EXPECT_TRUE(rig->rec.has("Remote address mismatch"));
    EXPECT_TRUE(rig->rec.haslog("% address mismatch"));
    EXPECT_EQ(rig->session.password, "secret");  // nothing was sent
    peer.stop();
    EXPECT_EQ(peer.log().find("pwd"), std::string::npos) << peer.log();
  }
  {
    BinkdPeer peer("secret", true);
    SessionRig* rig = nullptr;
    auto o = call(peer, rig, [](TBinkpSession& s) { s.requirecram = true; });
    ASSERT_TRUE(rig);
    EXPECT_EQ(o.setup, 2);
    EXPECT_TRUE(rig->rec.haslog("% Remote offers no CRAM-MD5"));
    EXPECT_EQ(rig->session.password, "secret");
  }
}

// A file binkd offers that is already in our inbound is skipped: ours
// stays as it was and binkd keeps its copy for later.
TEST_F(BinkpBinkd, ExistingFileIsSkipped)
{
  BinkdPeer peer("secret");
  spit(peer.dir + "/obox/dup.pkt", "new contents");
  spit(peer.dir + "/obox/fresh.pkt", "fresh");
  std::filesystem::create_directories(peer.dir + "/ours/in");
  spit(peer.dir + "/ours/in/dup.pkt", "old");
  SessionRig* rig = nullptr;
  auto o = call(peer, rig, [](TBinkpSession&) {});
  ASSERT_TRUE(rig);
  EXPECT_EQ(o.setup, 0);
  EXPECT_EQ(o.transfer, 0) << rig->rec.all() << peer.log();
  EXPECT_EQ(slurp(ours + "/in/dup.pkt"), "old");
  EXPECT_EQ(slurp(ours + "/in/fresh.pkt"), "fresh");
  EXPECT_EQ(rig->session.incomingfiles.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(peer.dir + "/obox/dup.pkt"));
  EXPECT_FALSE(std::filesystem::exists(peer.dir + "/obox/fresh.pkt"));
}

}  // namespace
}  // namespace dunrik
