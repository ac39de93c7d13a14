// binkp frames, session setup and transfer against a scripted peer on a
// socket pair: the peer's frames are written before the call or by a peer
// thread that reacts to ours.
#include "transport/binkp.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "../objcom/logged.h"
#include "../objcom/testline.h"
#include "base/md5.h"
#include "binkd_peer.h"
#include "binkp_session.h"
#include "transport/binkpframe.h"

namespace dunrik {
namespace {

using test::SessionRig;
using test::slurp;
using test::spit;
using test::TestLine;

struct Frame {
  int type;  // M_DATA for data
  std::string arg;
  bool operator==(const Frame&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Frame& f)
{
  return o << frametypename(static_cast<uint8_t>(f.type)) << " [" << (f.type == M_DATA ? std::to_string(f.arg.size()) + " bytes" : f.arg) << "]";
}

std::string cmd(int type, std::string_view arg)
{
  std::size_t n = arg.size() + 1;
  std::string s = {static_cast<char>(0x80 | n >> 8), static_cast<char>(n & 0xFF), static_cast<char>(type)};
  return s.append(arg);
}

std::string dataframe(std::string_view body)
{
  std::string s = {static_cast<char>(body.size() >> 8), static_cast<char>(body.size() & 0xFF)};
  return s.append(body);
}

// The peer's side: frames read from the socket, with a (real) time limit.
class Peer {
 public:
  explicit Peer(TestLine& l) : line_(l) {}
  // The next frame; empty data frames are returned too. type -1: none came.
  Frame read(std::chrono::milliseconds limit = std::chrono::seconds(5))
  {
    std::string h = line_.peerread(2, limit);
    if (h.size() < 2) return {-1, ""};
    std::size_t n = (static_cast<uint8_t>(h[0]) & 0x7F) << 8 | static_cast<uint8_t>(h[1]);
    std::string body = n ? line_.peerread(n, limit) : std::string();
    if (static_cast<uint8_t>(h[0]) & 0x80) return {static_cast<uint8_t>(body[0]), body.substr(1)};
    return {M_DATA, body};
  }
  // Frames until one of the type came (included), or none came.
  std::vector<Frame> readuntil(int type)
  {
    std::vector<Frame> r;
    for (;;) {
      Frame f = read();
      r.push_back(f);
      if (f.type == type || f.type == -1) return r;
    }
  }
  // Everything received until the line is quiet for a moment.
  std::vector<Frame> drain()
  {
    std::vector<Frame> r;
    for (Frame f = read(std::chrono::milliseconds(100)); f.type != -1; f = read(std::chrono::milliseconds(100)))
      r.push_back(f);
    return r;
  }
  void write(const std::string& s) { line_.peerwrite(s); }

 private:
  TestLine& line_;
};

// The greeting binkd-like peers send, as node 2:5020/999.
std::string greeting(std::string opt = "", bool v11 = true)
{
  std::string s;
  if (!opt.empty()) s += cmd(M_NUL, opt);
  s += cmd(M_NUL, "SYS Boss");
  s += cmd(M_NUL, v11 ? "VER peer/1.0/Linux binkp/1.1" : "VER peer/1.0/Linux binkp/1.0");
  s += cmd(M_ADR, "2:5020/999@fidonet 2:5020/0@fidonet");
  return s;
}

class Binkp : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resetdebuglog();
    char tmpl[] = "/tmp/binkpunitXXXXXX";
    dir = ::mkdtemp(tmpl);
    std::filesystem::create_directories(dir + "/in/sub");
    std::filesystem::create_directories(dir + "/out");
    stream = line.openstream();
    rig = std::make_unique<SessionRig>(*stream);
    rig->session.incomingdir = dir + "/in/";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  TBinkpSession& s() { return rig->session; }
  const test::Recorded& rec() { return rig->rec; }
  std::string debuglines()
  {
    std::string r;
    for (const auto& l : lastlogmessages()) r += l + "\n";
    return r;
  }

  TestLine line{TestLine::Kind::socketpair};
  Peer peer{line};
  std::string dir;
  std::unique_ptr<TFdStream> stream;
  std::unique_ptr<SessionRig> rig;
};

// --- frames -------------------------------------------------------------------

TEST_F(Binkp, FramesAreReadInPiecesWithoutBlocking)
{
  tBinkpFrame f(*stream);
  f.readfromstream(false);
  // An empty data frame is skipped; a trailing NUL is no part of the
  // argument.
  peer.write(dataframe("") + cmd(M_NUL, std::string("abc\0", 4)));
  while (!f.sisready()) {}
  EXPECT_EQ(f.sframetype(), M_NUL);
  EXPECT_EQ(f.scommandpar(), "abc");
  // The largest frame, arriving in two parts: incomplete until all is in.
  std::string body = test::randombytes(32767, 5);
  std::string wire = dataframe(body);
  wire[0] = 0x7F;
  wire[1] = static_cast<char>(0xFF);
  f.readfromstream(false);
  peer.write(wire.substr(0, 20000));
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(f.sisready());
  EXPECT_LT(f.dataread, 32767);
  peer.write(wire.substr(20000));
  while (!f.sisready()) {}
  EXPECT_EQ(f.sframetype(), M_DATA);
  EXPECT_EQ(f.sdatasize(), 32767);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()), 32767), body);
  EXPECT_EQ(f.scommandpar(), "");
  // An unknown command and a command frame without a body.
  f.readfromstream(false);
  peer.write(cmd(42, "x"));
  while (!f.sisready()) {}
  EXPECT_EQ(f.sframetype(), 42);
  f.readfromstream(false);
  peer.write(std::string("\x80\x00", 2));
  while (!f.sisready()) {}
  EXPECT_GT(f.sframetype(), M_SKIP);
}

TEST_F(Binkp, FramesAreSentWithoutThePasswordInTheLog)
{
  tBinkpFrame f(*stream);
  f.sendcommandframe(M_ADR, "2:1/1");
  f.sendcommandframe(M_PWD, "hunter2");
  std::string body = test::randombytes(3000, 6);
  std::memcpy(f.data(), body.data(), body.size());
  f.setupdataframe(3000);
  f.send();
  EXPECT_EQ(line.peerread(8), std::string("\x80\x06\x01" "2:1/1", 8));
  EXPECT_EQ(peer.read(), (Frame{M_PWD, "hunter2"}));
  EXPECT_EQ(peer.read(), (Frame{M_DATA, body}));
  EXPECT_EQ(debuglines().find("hunter2"), std::string::npos);
  auto lines = test::loggedunder("ncfido");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "sent binkp command frame M_ADR 2:1/1, size 6");
  EXPECT_EQ(lines[2], "sent binkp data frame, size 3000");
}

TEST(BinkpNames, OfferedNamesBecomePlainNames)
{
  struct Case {
    const char* offered;
    const char* local;
  } cases[] = {
      {"x.pkt", "x.pkt"},
      {"../x", "x"},
      {"dir/x", "x"},
      {"C:\\DIR\\X.ZIP", "X.ZIP"},
      {"..", "_.."},
      {".hidden", "_.hidden"},
      {"", "_"},
      {"a\\x20b.txt", "a_b.txt"},
      {"..\\x2f..\\x2fetc\\x2fpasswd", "passwd"},
      {"sp ace;rm", "sp_ace_rm"},
      {"dir/", "_"},
  };
  for (const auto& c : cases) EXPECT_EQ(binkplocalname(c.offered), c.local) << c.offered;
  EXPECT_EQ(binkpescapename("a b\\c\x01.pkt"), "a\\x20b\\x5cc\\x01.pkt");
  BinkpAddr a;
  EXPECT_TRUE(parsebinkpaddr("2:5020/999.1@fidonet", a, 1));
  EXPECT_EQ(a, (BinkpAddr{2, 5020, 999, 1}));
  EXPECT_TRUE(parsebinkpaddr("5020/999", a, 2));
  EXPECT_EQ(a, (BinkpAddr{2, 5020, 999, 0}));
  for (const char* bad : {"", "2:5020", "2:x/1", "2:5020/999.", "2:70000/1", "-"})
    EXPECT_FALSE(parsebinkpaddr(bad, a, 2)) << bad;
  EXPECT_TRUE(listsaddress(" 2:5020/0@fidonet  2:5020/999@fidonet", "2:5020/999"));
  EXPECT_TRUE(listsaddress("1:2/3 5020/999.0", "2:5020/999"));
  EXPECT_FALSE(listsaddress("2:5020/999@fidonet", "2:5020/999.1"));
  EXPECT_FALSE(listsaddress("1:5020/999", "2:5020/999"));
  EXPECT_FALSE(listsaddress("2:5020/999", ""));
}

// --- session setup ------------------------------------------------------------

TEST_F(Binkp, SetupAnswersTheCramChallenge)
{
  const std::string challenge = "f0315b074d728d483d6887d0182fc328";
  peer.write(greeting("OPT NDA CRAM-MD5-" + challenge) + cmd(M_OK, "secure"));
  s().sysname = "";
  s().verstr = "v1.2.v3";
  ASSERT_EQ(s().binkpsessionsetup(), 0) << rec().all();
  std::string key;
  for (std::size_t i = 0; i < challenge.size(); i += 2)
    key += static_cast<char>(std::stoi(challenge.substr(i, 2), nullptr, 16));
  std::string answer = cram_md5("secret", key);
  for (char& c : answer) c = static_cast<char>(std::tolower(c));
  EXPECT_EQ(peer.drain(), (std::vector<Frame>{{M_NUL, "SYS Tamrix system"},
                                              {M_NUL, "ZYZ Test User"},
                                              {M_NUL, "VER Tamrix/1.2.3/Linux binkp/1.1"},
                                              {M_ADR, "2:5020/999.1@fidonet"},
                                              {M_PWD, "CRAM-MD5-" + answer}}));
  EXPECT_TRUE(rec().has("mcInfo: Secure authentication successful"));
  EXPECT_TRUE(rec().haslog("  SYS Boss"));
  EXPECT_TRUE(s().multiplebatchcapability);
  EXPECT_EQ(s().password, "CRAM-MD5-" + answer);
  EXPECT_EQ(debuglines().find("secret"), std::string::npos);
}

TEST_F(Binkp, SetupOutcomes)
{
  struct Case {
    const char* name;
    std::string peerwrites;
    std::function<void(TBinkpSession&)> prepare;
    uint8_t result;
    std::string pwdsent;  // "" when no M_PWD may go out
    const char* progress;
  } cases[] = {
      {"no password: no wait for M_OK", greeting("OPT CRAM-MD5-00ff"),
       [](TBinkpSession& s) { s.password = ""; }, 0, "-", "mcInfo: Authentication successful"},
      {"plain password", greeting() + cmd(M_OK, "secure"), [](TBinkpSession&) {}, 0, "secret",
       "mcInfo: Plain text authentication successful"},
      {"CRAM with another hash: plain", greeting("OPT CRAM-SHA1-00ff") + cmd(M_OK, ""),
       [](TBinkpSession&) {}, 0, "secret", "Plain text authentication successful"},
      {"binkp/1.0", greeting("", false) + cmd(M_OK, ""), [](TBinkpSession&) {}, 0, "secret", ""},
      {"busy at once", cmd(M_NUL, "SYS x") + cmd(M_BSY, "Too many servers"), [](TBinkpSession&) {}, 1,
       "", "mcError: Remote is busy"},
      {"refused at once", cmd(M_ERR, "go away"), [](TBinkpSession&) {}, 2, "",
       "mcError: Remote refuses connection"},
      {"bad password", greeting() + cmd(M_ERR, "Bad password"), [](TBinkpSession&) {}, 2, "secret",
       "mcError: 2:5020/999 refused the login: Bad password"},
      {"busy after the password", greeting() + cmd(M_BSY, "later"), [](TBinkpSession&) {}, 1,
       "secret", "mcError: Remote is busy"},
      {"another node", greeting(), [](TBinkpSession& s) { s.destaddr = "2:5020/998"; }, 2, "",
       "mcError: Remote address mismatch"},
      {"point of the node", greeting(), [](TBinkpSession& s) { s.destaddr = "2:5020/999.3"; }, 2, "",
       "Remote address mismatch"},
      {"zone from the called address", greeting() + cmd(M_OK, ""),
       [](TBinkpSession& s) { s.destaddr = "5020/999"; }, 0, "secret", ""},
      {"no address to check", greeting(), [](TBinkpSession& s) { s.destaddr = ""; }, 2, "",
       "Remote address mismatch"},
      {"CRAM required, plain offered", greeting() + cmd(M_OK, ""),
       [](TBinkpSession& s) { s.requirecram = true; }, 2, "", "Remote offers no CRAM-MD5"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestLine l(TestLine::Kind::socketpair);
    auto st = l.openstream();
    SessionRig r(*st);
    c.prepare(r.session);
    l.peerwrite(c.peerwrites);
    EXPECT_EQ(r.session.binkpsessionsetup(), c.result) << r.rec.all();
    if (*c.progress) {
      EXPECT_TRUE(r.rec.has(c.progress)) << r.rec.all();
    }
    Peer p(l);
    std::vector<Frame> got = p.drain();
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[3], (Frame{M_ADR, "2:5020/999.1@fidonet"}));
    std::string pwd;
    for (const Frame& f : got)
      if (f.type == M_PWD) pwd = f.arg;
    EXPECT_EQ(pwd, c.pwdsent);
    const std::string name = c.name;
    if (name == "binkp/1.0") {
      EXPECT_FALSE(r.session.multiplebatchcapability);
    }
    if (name == "plain password") {
      EXPECT_TRUE(r.rec.haslog("% Warning: password sent in plain text"));
    }
    if (c.pwdsent.empty() && c.result == 2 && name != "refused at once") {
      EXPECT_EQ(got.back().type, M_ERR);  // the peer is told why
    }
  }
}

TEST_F(Binkp, SetupEndsOnTimeoutBreakAndHangup)
{
  {
    FakeClock fc;
    ClockGuard g(fc);
    fc.setautostep(std::chrono::milliseconds(1));
    MonoTime t0 = clock().now();
    s().setuptimeout = 60;
    EXPECT_EQ(s().binkpsessionsetup(), 2);
    EXPECT_TRUE(rec().has("mcError: Timeout"));
    EXPECT_TRUE(rec().haslog("% timeout"));
    EXPECT_GE(clock().now() - t0, std::chrono::seconds(60));
    EXPECT_LT(clock().now() - t0, std::chrono::seconds(62));
  }
  peer.drain();
  {
    SessionRig r(*stream);
    int asked = 0;
    r.session.escapepressed = [&] { return ++asked == 1; };
    EXPECT_EQ(r.session.binkpsessionsetup(), 2);
    EXPECT_TRUE(r.rec.has("mcError: User break"));
    EXPECT_TRUE(r.rec.haslog("% user break"));
    EXPECT_EQ(peer.drain().size(), 4u);  // the greeting, nothing after it
  }
  {
    SessionRig r(*stream);
    line.peerclose();
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(r.session.binkpsessionsetup(), 2);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_TRUE(r.rec.has("mcError:")) << r.rec.all();
  }
}

// --- transfer -----------------------------------------------------------------

// Runs the transfer while a peer thread plays its part.
uint8_t transferwith(TBinkpSession& s, const std::function<void()>& script)
{
  std::thread t(script);
  uint8_t r = s.binkpfiletransfer();
  t.join();
  return r;
}

TEST_F(Binkp, NothingEitherWay)
{
  peer.write(cmd(M_EOB, ""));
  std::vector<Frame> got;
  EXPECT_EQ(transferwith(s(), [&] { got = peer.readuntil(M_EOB); }), 0) << rec().all();
  EXPECT_EQ(got, (std::vector<Frame>{{M_EOB, ""}}));
  EXPECT_TRUE(rec().has("mcInfo: File transfer complete"));
  EXPECT_EQ(s().batches, 1);
}

TEST_F(Binkp, FileOfTwoBlocksEndsWithAnEmptyFrameAndWaitsForItsGot)
{
  const std::string body = test::randombytes(16384, 7);
  spit(dir + "/out/two.pkt", body);
  s().outgoingfiles = {dir + "/out/two.pkt"};
  std::vector<Frame> got;
  std::atomic<bool> confirmed{false};
  uint8_t r = transferwith(s(), [&] {
    peer.write(cmd(M_EOB, ""));
    got = peer.readuntil(M_EOB);
    // Still pending: the transfer waits for the M_GOT.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    confirmed = true;
    peer.write(cmd(M_GOT, got[0].arg.substr(0, got[0].arg.rfind(' '))));
  });
  EXPECT_EQ(r, 0) << rec().all();
  EXPECT_TRUE(confirmed);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].type, M_FILE);
  EXPECT_EQ(got[0].arg.substr(0, 14), "two.pkt 16384 ");
  EXPECT_EQ(got[0].arg.substr(got[0].arg.size() - 2), " 0");
  EXPECT_EQ(got[1], (Frame{M_DATA, body.substr(0, 8192)}));
  EXPECT_EQ(got[2], (Frame{M_DATA, body.substr(8192)}));
  EXPECT_EQ(got[3], (Frame{M_DATA, ""}));
  EXPECT_EQ(got[4].type, M_EOB);
  EXPECT_TRUE(rec().haslog("* Sent " + dir + "/out/two.pkt"));
  EXPECT_TRUE(rec().has("mcInfo: Sent two.pkt"));
  EXPECT_TRUE(s().outgoingfiles.empty());
}

TEST_F(Binkp, ReceivedNamesStayInsideTheIncomingDirectory)
{
  spit(dir + "/in/have.pkt", "old");
  std::vector<Frame> got;
  uint8_t r = transferwith(s(), [&] {
    peer.write(cmd(M_FILE, "../evil.pkt 5 1000 0") + dataframe("EVIL!") +
               cmd(M_FILE, "sub\\dir/y.pkt 3 1000 0") + dataframe("yyy") +
               cmd(M_FILE, "have.pkt 3 1234 0") + dataframe("new") +
               cmd(M_FILE, "zero.pkt 0 1000 0") + cmd(M_EOB, ""));
    // Our M_EOB may come before or among the replies.
    for (const Frame& f : peer.drain())
      if (f.type != M_EOB) got.push_back(f);
  });
  EXPECT_EQ(r, 0) << rec().all();
  EXPECT_EQ(slurp(dir + "/in/evil.pkt"), "EVIL!");
  EXPECT_FALSE(std::filesystem::exists(dir + "/evil.pkt"));
  EXPECT_EQ(slurp(dir + "/in/y.pkt"), "yyy");
  EXPECT_EQ(slurp(dir + "/in/have.pkt"), "old");
  EXPECT_TRUE(std::filesystem::exists(dir + "/in/zero.pkt"));
  // Replies carry the names as offered.
  EXPECT_EQ(got, (std::vector<Frame>{{M_GOT, "../evil.pkt 5 1000"},
                                     {M_GOT, "sub\\dir/y.pkt 3 1000"},
                                     {M_SKIP, "have.pkt 3 1234"},
                                     {M_GOT, "zero.pkt 0 1000"}}));
  EXPECT_EQ(s().incomingfiles, (std::vector<std::string>{dir + "/in/evil.pkt", dir + "/in/y.pkt",
                                                         dir + "/in/zero.pkt"}));
  EXPECT_TRUE(rec().haslog("* Rcvd " + dir + "/in/y.pkt"));
  for (const auto& e : std::filesystem::directory_iterator(dir + "/in"))
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path();  // no partial file left
}

// An offer of size 0, or of no valid size, takes its first data frame
// whole; an empty data frame, or none before the next offer or the end of
// the batch, makes an empty file. Like binkd, the peer sends its M_EOB
// only once its empty file is confirmed.
TEST_F(Binkp, OfferWithoutSizeTakesItsFirstDataFrame)
{
  std::vector<Frame> got;
  uint8_t r = transferwith(s(), [&] {
    peer.write(cmd(M_FILE, "zero.pkt 0 1000 0") + dataframe("data!") +
               cmd(M_FILE, "bad.pkt x12 1000 0") + dataframe("bad") +
               cmd(M_FILE, "empty.pkt 0 1000 0") + cmd(M_FILE, "next.pkt 3 1000 0") +
               dataframe("nxt") + cmd(M_FILE, "last.pkt 0 1000 0") +
               cmd(M_FILE, "ef.pkt 0 1000 0") + dataframe(""));
    for (Frame f = peer.read(); f.type != -1; f = peer.read()) {
      if (f.type != M_EOB) got.push_back(f);
      if (f == Frame{M_GOT, "ef.pkt 0 1000"}) break;
    }
    peer.write(cmd(M_EOB, ""));
    for (const Frame& f : peer.drain())
      if (f.type != M_EOB) got.push_back(f);
  });
  EXPECT_EQ(r, 0) << rec().all();
  EXPECT_EQ(slurp(dir + "/in/zero.pkt"), "data!");
  EXPECT_EQ(slurp(dir + "/in/bad.pkt"), "bad");
  EXPECT_EQ(slurp(dir + "/in/next.pkt"), "nxt");
  for (auto name : {"empty.pkt", "last.pkt", "ef.pkt"}) {
    EXPECT_TRUE(std::filesystem::exists(dir + "/in/" + name)) << name;
    EXPECT_EQ(slurp(dir + "/in/" + name), "") << name;
  }
  EXPECT_EQ(got, (std::vector<Frame>{{M_GOT, "zero.pkt 0 1000"},
                                     {M_GOT, "bad.pkt x12 1000"},
                                     {M_GOT, "empty.pkt 0 1000"},
                                     {M_GOT, "next.pkt 3 1000"},
                                     {M_GOT, "last.pkt 0 1000"},
                                     {M_GOT, "ef.pkt 0 1000"}}));
  EXPECT_EQ(s().incomingfiles.size(), 6u);
}

TEST_F(Binkp, MoreDataThanOfferedBreaksOff)
{
  uint8_t r = transferwith(s(), [&] {
    peer.write(cmd(M_FILE, "a.pkt 3 1000 0") + dataframe("abcde"));
    peer.drain();
  });
  EXPECT_EQ(r, 1) << rec().all();
  // The partial file stays, under a name of its own.
  EXPECT_EQ(slurp(dir + "/in/.a.pkt.part"), "abcde");
  EXPECT_FALSE(std::filesystem::exists(dir + "/in/a.pkt"));
  EXPECT_TRUE(s().incomingfiles.empty());
}

// A peer that confirms as soon as the last byte came (binkd does), before
// the closing empty frame is out: the file counts as sent, once.
TEST_F(Binkp, ConfirmationBeforeTheClosingFrameCountsAsSent)
{
  spit(dir + "/out/full.pkt", test::randombytes(8192, 9));
  s().outgoingfiles = {dir + "/out/full.pkt"};
  // Between two turns of the transfer: once the whole block waits on the
  // line (the file is still open), the confirmation is put in front of
  // the transmitter's next step.
  std::atomic<bool> confirmed{false};
  s().escapepressed = [&] {
    int waiting = 0;
    if (!confirmed && ::ioctl(line.peerfd(), FIONREAD, &waiting) == 0 && waiting > 8194) {
      peer.write(cmd(M_GOT, "full.pkt 8192 0") + cmd(M_EOB, ""));
      confirmed = true;
    }
    return false;
  };
  std::vector<Frame> got;
  uint8_t r = transferwith(s(), [&] {
    // The peer reads only after it confirmed, so the block stays counted.
    for (int i = 0; i < 500 && !confirmed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    got = peer.readuntil(M_EOB);
  });
  EXPECT_EQ(r, 0) << rec().all();
  EXPECT_TRUE(confirmed);
  EXPECT_TRUE(rec().has("mcInfo: Sent full.pkt")) << rec().all();
  EXPECT_FALSE(rec().has("Remote refused"));
  EXPECT_TRUE(rec().haslog("* Sent " + dir + "/out/full.pkt"));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].arg.size(), 8192u);
  EXPECT_EQ(got[2].type, M_EOB);
}

TEST_F(Binkp, PeerRefusesOrSkipsFiles)
{
  spit(dir + "/out/big.pkt", test::randombytes(200000, 8));
  spit(dir + "/out/small.pkt", "small");
  spit(dir + "/out/later.pkt", "later");
  s().outgoingfiles = {dir + "/out/big.pkt", dir + "/out/small.pkt", dir + "/out/later.pkt"};
  std::vector<Frame> got;
  uint8_t r = transferwith(s(), [&] {
    // big.pkt is refused while it is sent; later.pkt is skipped after it
    // was sent completely, so it is not waited for.
    Frame f = peer.read();
    peer.write(cmd(M_GOT, "big.pkt"));
    got.push_back(f);
    for (;;) {
      f = peer.read();
      got.push_back(f);
      if (f.type == -1 || f.type == M_EOB) break;
      if (f.type == M_FILE && f.arg.rfind("small.pkt", 0) == 0) peer.write(cmd(M_GOT, "small.pkt 5 0"));
      if (f.type == M_FILE && f.arg.rfind("later.pkt", 0) == 0) peer.write(cmd(M_SKIP, "later.pkt 5 0"));
    }
    peer.write(cmd(M_EOB, ""));
  });
  EXPECT_EQ(r, 0) << rec().all();
  EXPECT_TRUE(rec().has("mcError: Remote refused file big.pkt"));
  EXPECT_TRUE(rec().has("mcInfo: Sent small.pkt"));
  EXPECT_TRUE(rec().has("Remote will accept file later.pkt later"));
  EXPECT_FALSE(rec().haslog("big.pkt"));
  EXPECT_FALSE(rec().haslog("later.pkt"));
  // big.pkt was cut short: far fewer than its 25 blocks went out.
  int blocks = 0;
  for (const Frame& f : got) blocks += f.type == M_DATA && f.arg.size() == 8192;
  EXPECT_LT(blocks, 24);
}

// A binkp/1.1 peer that starts its next batch while ours still waits for
// a confirmation: its frames are kept for the next batch, not lost. The
// second batch moves a file, so a third (empty) one ends the session.
TEST_F(Binkp, NextBatchFramesArriveEarly)
{
  s().multiplebatchcapability = true;
  spit(dir + "/out/a.pkt", "aaa");
  s().outgoingfiles = {dir + "/out/a.pkt"};
  s().idletimeout = 3;
  std::vector<Frame> second, third;
  auto t0 = std::chrono::steady_clock::now();
  uint8_t r = transferwith(s(), [&] {
    peer.write(cmd(M_EOB, ""));
    peer.readuntil(M_EOB);
    peer.write(cmd(M_GOT, "a.pkt 3 0") + cmd(M_FILE, "b.pkt 3 77 0") + dataframe("bbb") + cmd(M_EOB, ""));
    second = peer.readuntil(M_EOB);
    if (second.size() == 1) second.push_back(peer.read());  // the M_GOT may follow our M_EOB
    peer.write(cmd(M_EOB, ""));
    third = peer.readuntil(M_EOB);
  });
  EXPECT_EQ(r, 0) << rec().all();
  EXPECT_EQ(s().batches, 3);
  EXPECT_EQ(slurp(dir + "/in/b.pkt"), "bbb");
  std::sort(second.begin(), second.end(), [](const Frame& a, const Frame& b) { return a.type < b.type; });
  EXPECT_EQ(second, (std::vector<Frame>{{M_EOB, ""}, {M_GOT, "b.pkt 3 77"}}));
  EXPECT_EQ(third, (std::vector<Frame>{{M_EOB, ""}}));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST_F(Binkp, ClosedOrSilentPeerEndsTheTransfer)
{
  {
    spit(dir + "/out/a.pkt", "aaa");
    s().outgoingfiles = {dir + "/out/a.pkt"};
    auto t0 = std::chrono::steady_clock::now();
    uint8_t r = transferwith(s(), [&] {
      peer.write(cmd(M_FILE, "part.pkt 100 1000 0") + dataframe("0123456789"));
      peer.readuntil(M_EOB);
      line.peerclose();
    });
    EXPECT_EQ(r, 2) << rec().all();  // a.pkt was never confirmed
    EXPECT_TRUE(rec().has("mcError: Connection lost"));
    EXPECT_TRUE(rec().haslog("% Connection lost"));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    EXPECT_EQ(slurp(dir + "/in/.part.pkt.part"), "0123456789");
    EXPECT_FALSE(std::filesystem::exists(dir + "/in/part.pkt"));
  }
  {
    // The next session takes the same file anew and completes it.
    TestLine l(TestLine::Kind::socketpair);
    auto st = l.openstream();
    SessionRig r(*st);
    r.session.incomingdir = dir + "/in/";
    Peer p(l);
    std::string body = test::randombytes(100, 9);
    l.peerwrite(cmd(M_FILE, "part.pkt 100 1000 0") + dataframe(body) + cmd(M_EOB, ""));
    std::thread t([&] { p.drain(); });
    EXPECT_EQ(r.session.binkpfiletransfer(), 0) << r.rec.all();
    t.join();
    EXPECT_EQ(slurp(dir + "/in/part.pkt"), body);
    EXPECT_FALSE(std::filesystem::exists(dir + "/in/.part.pkt.part"));
  }
  {
    TestLine l(TestLine::Kind::socketpair);
    auto st = l.openstream();
    SessionRig r(*st);
    FakeClock fc;
    ClockGuard g(fc);
    fc.setautostep(std::chrono::microseconds(100));
    r.session.idletimeout = 300;
    MonoTime t0 = clock().now();
    EXPECT_EQ(r.session.binkpfiletransfer(), 1) << r.rec.all();
    EXPECT_TRUE(r.rec.has("mcError: Timeout"));
    EXPECT_GE(clock().now() - t0, std::chrono::seconds(300));
    EXPECT_LT(clock().now() - t0, std::chrono::seconds(302));
  }
}

// A peer that sends one byte of a frame header and then nothing, or
// closes: the wait for the rest is a wait like any other, bounded by the
// time-outs and ended by a closed line, and it does not spin.
TEST_F(Binkp, StrayHeaderByteThenSilenceOrClose)
{
  for (const bool close : {false, true}) {
    for (const bool setup : {true, false}) {
      SCOPED_TRACE(std::string(setup ? "setup" : "transfer") + (close ? ", closed" : ", silent"));
      TestLine l(TestLine::Kind::socketpair);
      auto st = l.openstream();
      SessionRig r(*st);
      r.session.incomingdir = dir + "/in/";
      // Silence runs on a fake clock; a close comes in real time.
      FakeClock fc;
      std::optional<ClockGuard> g;
      if (!close) g.emplace(fc);
      r.session.setuptimeout = close ? 5 : 60;
      r.session.idletimeout = 300;
      // A loop that never waits would never end: Esc stands in for the
      // user who gives up.
      int turns = 0;
      r.session.escapepressed = [&] { return ++turns > 200000; };
      l.peerwrite(setup ? greeting().substr(0, 1) : std::string(1, '\x80'));
      // The peer closes once our first frames are in.
      Peer p(l);
      std::thread peerside([&] {
        if (!close) return;
        p.readuntil(setup ? M_ADR : M_EOB);
        l.peerclose();
      });
      const MonoTime t0 = clock().now();
      const uint8_t result = setup ? r.session.binkpsessionsetup() : r.session.binkpfiletransfer();
      peerside.join();
      EXPECT_NE(result, 0);
      EXPECT_FALSE(r.rec.has("User break")) << r.rec.all();
      if (close) {
        EXPECT_TRUE(r.rec.has("mcError: Connection lost")) << r.rec.all();
        EXPECT_LT(clock().now() - t0, std::chrono::seconds(2));
      } else {
        EXPECT_TRUE(r.rec.has("mcError: Timeout")) << r.rec.all();
        EXPECT_LT(clock().now() - t0, std::chrono::seconds(setup ? 61 : 301));
        // It waited on the line between looks.
        EXPECT_LT(turns, 10000);
      }
    }
  }
}

TEST_F(Binkp, EscapeBreaksTheTransfer)
{
  spit(dir + "/out/a.pkt", "aaa");
  s().outgoingfiles = {dir + "/out/a.pkt", dir + "/out/a.pkt"};
  int turns = 0;
  s().escapepressed = [&] { return ++turns == 20; };
  EXPECT_EQ(s().binkpfiletransfer(), 2);
  EXPECT_TRUE(rec().has("mcError: User break"));
  EXPECT_TRUE(rec().haslog("% User break"));
}

TEST_F(Binkp, UnreadableFileOrPeerErrorBreaksOff)
{
  s().outgoingfiles = {dir + "/out/missing.pkt"};
  peer.write(cmd(M_EOB, ""));
  EXPECT_EQ(s().binkpfiletransfer(), 1);
  EXPECT_TRUE(rec().has("mcError: Cannot open"));
  peer.drain();

  SessionRig r(*stream);
  peer.write(cmd(M_ERR, "disk full"));
  EXPECT_EQ(r.session.binkpfiletransfer(), 1);
  EXPECT_TRUE(r.rec.has("mcError: Remote reported error"));
}

}  // namespace
}  // namespace dunrik
