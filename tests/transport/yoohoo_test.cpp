// The YooHoo hello exchange: the hello packet's bytes against its layout,
// sending with "?" and silence, receiving with CRC errors and a hello that
// trickles in too slowly, the caller's sequence with the peer's data in
// the netcall log, and the product names of "fido.pc".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "convert/tulvo/tulvo.h"
#include "fido_rig.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using test::countof;
using test::crcxmodem;
using test::FidoRig;
using test::ScriptLine;

// A hello on the wire: 1Fh, the packet, its CRC high byte first (a wrong
// CRC when bad).
std::string wirehello(const hellor& h, bool bad = false)
{
  auto p = packhello(h);
  std::string s(p.begin(), p.end());
  uint16_t crc = crcxmodem(s) ^ (bad ? 1 : 0);
  return "\x1F" + s + static_cast<char>(crc >> 8) + static_cast<char>(crc & 0xFF);
}

hellor peerhello(uint16_t zone = 2, uint16_t net = 5020, uint16_t node = 999, uint16_t point = 0)
{
  hellor h;
  h.signal = 'o';
  h.hello_version = 1;
  h.product = 0x1A;
  h.hiversion = 2;
  h.loversion = 5;
  setzero(h.my_name.data(), "Peer Node", h.my_name.size());
  setzero(h.sysop_name.data(), "Peer Sysop", h.sysop_name.size());
  h.zone = zone;
  h.net = net;
  h.node = node;
  h.point = point;
  setzero(h.my_password.data(), "secret", 8);
  h.capabilities = 0x800C;
  return h;
}

class YooHoo : public ::testing::Test {
 protected:
  void SetUp() override
  {
    rig.mailer.fa.zone = 2;
    rig.mailer.fa.net = 5020;
    rig.mailer.fa.node = 999;
    rig.mailer.fa.point = 1;
    rig.mailer.version = 0x0305;
    rig.mailer.prodcode = 0x1A;
  }
  FakeClock fake;
  ClockGuard guard{fake};
  ScriptLine line;
  FidoRig rig{&line};
};

// The transport keeps its own defaults; they are the converter's.
TEST(YooHooDefaults, ProductCodeAndVersionAreTheConverters)
{
  ScriptLine line;
  test::TestMailer m(&line, nullptr);
  EXPECT_EQ(m.prodcode, tulvo::kDefaultProdCode);
  EXPECT_EQ(m.version, tulvo::version);
}

TEST_F(YooHoo, HelloPacketBytesFollowTheLayout)
{
  struct Case {
    std::string sysname, username, password;
    uint16_t caps;
  } cases[] = {
      {"Point Test", "Test User", "secret", 0x000C},
      {"Point Test", "user@example.org", "secret", 0x400C},
      {std::string(60, 'S'), "Test User", "12345678", 0x000C},
      {"Point Test", std::string(25, 'U'), "1234567890", 0x000C},
  };
  for (const auto& c : cases) {
    rig.mailer.sysname = c.sysname;
    rig.mailer.username = c.username;
    rig.mailer.password = c.password;
    rig.mailer.inithellopacket();
    std::string want(128, '\0');
    want[0] = 0x6F;
    want[2] = 1;
    want[4] = 0x1A;
    want[6] = 3;
    want[8] = 5;
    std::string name = c.sysname.substr(0, 59), sysop = c.username.substr(0, 19);
    want.replace(10, name.size(), name);
    want.replace(70, sysop.size(), sysop);
    want.replace(90, 8, std::string("\x02\x00\x9C\x13\xE7\x03\x01\x00", 8));
    std::string pw = c.password.substr(0, 8);
    want.replace(98, pw.size(), pw);
    want[114] = static_cast<char>(c.caps & 0xFF);
    want[115] = static_cast<char>(c.caps >> 8);
    auto got = packhello(rig.mailer.hello.h);
    EXPECT_EQ(std::string(got.begin(), got.end()), want) << c.sysname << " " << c.username;
    EXPECT_EQ(packhello(unpackhello(got.data())), got);
  }
  // A 60-character system name: 59 characters and the NUL.
  rig.mailer.sysname = std::string(60, 'S');
  rig.mailer.inithellopacket();
  EXPECT_EQ(rig.mailer.hello.h.my_name[58], 'S');
  EXPECT_EQ(rig.mailer.hello.h.my_name[59], '\0');

  // On the wire: 1Fh, the packet, the CRC high byte first.
  line.peer = [](ScriptLine& s) {
    if (s.out.size() == 131) s.queue("\x06", 0.1);
  };
  EXPECT_EQ(rig.mailer.fmsh(), 2);
  EXPECT_EQ(line.out, wirehello(rig.mailer.hello.h));
}

TEST_F(YooHoo, SendingTheHello)
{
  struct Case {
    const char* name;
    std::function<std::string(int)> answer;  // to hello n ("" none)
    uint8_t want;
    int hellos, errorlines;
    double seconds;
  } cases[] = {
      // Each answer is read within a poll step, then 200 ms pass.
      {"always ?", [](int) { return "?"; }, 0, 10, 10, 2.5},
      {"ACK on the tenth", [](int n) { return n == 10 ? "\x06" : "?"; }, 2, 10, 9, 2.5},
      {"ENQ then ACK", [](int n) { return n == 1 ? "\x05" : "\x06"; }, 2, 2, 0, 0.5},
      {"noise, then ACK", [](int) { return "xyz\x06"; }, 2, 1, 0, 0.25},
      {"silence", [](int) { return ""; }, 1, 1, 0, 40.2},
  };
  for (const auto& c : cases) {
    ScriptLine l;
    FidoRig r(&l);
    r.mailer.inithellopacket();
    int seen = 0;
    l.peer = [&](ScriptLine& s) {
      int n = static_cast<int>(s.out.size() / 131);
      if (s.out.size() % 131 == 0 && n > seen) {
        seen = n;
        s.queue(c.answer(n), 0.01);
      }
    };
    MonoTime t = clock().now();
    EXPECT_EQ(r.mailer.fmsh(), c.want) << c.name;
    EXPECT_EQ(seen, c.hellos) << c.name;
    EXPECT_EQ(r.count("mcError: "), c.errorlines) << c.name;
    if (c.errorlines) {
      EXPECT_TRUE(r.rec.has(" #1"));
      EXPECT_TRUE(r.rec.has(" #" + std::to_string(c.errorlines)));
    }
    EXPECT_NEAR(toseconds(clock().now() - t), c.seconds, 0.2) << c.name;
  }
}

TEST_F(YooHoo, ReceivingTheHello)
{
  struct Case {
    const char* name;
    int bad;  // hellos with a wrong CRC before the good one
    bool want;
  } cases[] = {{"good", 0, true}, {"nine bad", 9, true}, {"ten bad", 10, false}};
  for (const auto& c : cases) {
    ScriptLine l;
    FidoRig r(&l);
    int asked = 0;
    l.peer = [&](ScriptLine& s) {
      std::string o = s.takeout();
      int n = countof(o, "\x05") + countof(o, "?");
      for (int i = 0; i < n; ++i, ++asked) s.queue((asked == 0 ? "noise" : "") + wirehello(peerhello(), asked < c.bad), 0.1);
    };
    EXPECT_EQ(r.mailer.fmrh(1), c.want) << c.name;
    EXPECT_EQ(countof(l.out, "?"), std::min(c.bad, 9)) << c.name;
    EXPECT_EQ(r.count("mcError: "), std::min(c.bad, 9));
    EXPECT_EQ(l.out.back() == '\x06', c.want);
    if (c.want) {
      EXPECT_EQ(r.mailer.hello.h.net, 5020);
      EXPECT_EQ(r.mailer.hello.crc, 0);
      EXPECT_EQ(r.count("mcInfo: "), 1);
    }
  }
  // The 130 bytes trickle in over twelve seconds: the receive fails after
  // ten, although the thirty-second timer has not run out.
  std::string h = wirehello(peerhello());
  line.queue(h.substr(0, 1), 0.1);
  for (int i = 0; i < 13; ++i) line.queue(h.substr(1 + static_cast<std::size_t>(i) * 10, 10), 1.0 + i);
  MonoTime t = clock().now();
  EXPECT_FALSE(rig.mailer.fmrh(1));
  EXPECT_NEAR(toseconds(clock().now() - t), 10.1, 0.2);
}

TEST_F(YooHoo, CallersSequenceLogsThePeerAndChecksItsAddress)
{
  fs::path pc = fs::temp_directory_path() / ("fidopc" + std::to_string(::getpid()));
  std::ofstream(pc) << "01,Other,x\r\n1A,PeerMailer,OS/2\r\n";
  struct Case {
    hellor h;
    uint8_t want;
  } cases[] = {
      {peerhello(), 2},
      {peerhello(0), 2},  // zone 0 from an old mailer
      {peerhello(2, 5020, 998), 0},
      {peerhello(2, 5020, 999, 7), 0},
  };
  for (const auto& c : cases) {
    ScriptLine l;
    FidoRig r(&l);
    r.mailer.productlist = pc.string();
    r.mailer.inithellopacket();
    bool acked = false, sent = false;
    l.peer = [&](ScriptLine& s) {
      if (!acked && s.out.size() == 131) {
        acked = true;
        s.queue("\x06", 0.1);
        s.queue("\xF1", 0.5);
      } else if (acked && !sent && s.out.back() == '\x05') {
        sent = true;
        s.queue(wirehello(c.h), 0.1);
      }
    };
    EXPECT_EQ(r.mailer.fmys(1), c.want) << c.h.zone << ":" << c.h.net << "/" << c.h.node << "." << c.h.point;
    EXPECT_TRUE(r.rec.haslog("  sType: FTS-0006 (YooHoo)"));
    EXPECT_TRUE(r.rec.haslog("  Node: Peer Node"));
    EXPECT_TRUE(r.rec.haslog("  Sysop: Peer Sysop"));
    EXPECT_TRUE(r.rec.haslog("  Capabilities: 800C"));
    EXPECT_TRUE(r.rec.haslog("  Using: PeerMailer v2.05"));
    EXPECT_EQ(r.rec.haslog("% address mismatch: called 2:5020/999"), c.want == 0) << r.rec.all();
  }
  fs::remove(pc);
}

TEST_F(YooHoo, RestartAfterAFailedReceiveSendsOurOwnHelloAgain)
{
  // The peer takes our hello, then sends its own with a bad CRC until our
  // receive gives up; the synchronisation starts again and our hello must
  // go out unchanged (not the peer's, which holds the peer's password).
  std::vector<std::string> hellos;
  std::size_t at = 0;
  bool receiving = false;
  hellor bad = peerhello();
  setzero(bad.my_password.data(), "peerpw", 8);
  line.queue("\r");
  line.peer = [&](ScriptLine& l) {
    while (at < l.out.size()) {
      std::string_view rest(l.out);
      rest.remove_prefix(at);
      for (std::string_view p : {"\xF1\xAE", "\x1Fo", " \r \r"})
        if (rest.size() < p.size() && p.starts_with(rest)) return;  // more to come
      if (rest.starts_with("\xF1\xAE")) {
        l.queue("\x05", 0.1);
        at += 2;
      } else if (rest.starts_with("\x1Fo")) {
        if (rest.size() < 131) return;
        hellos.emplace_back(rest.substr(0, 131));
        l.queue("\x06", 0.1);
        l.queue("\xF1", 0.3);
        receiving = true;
        at += 131;
      } else if (receiving && (rest[0] == '\x05' || rest[0] == '?')) {
        l.queue(wirehello(bad, true), 0.1);
        at += 1;
      } else if (rest.starts_with(" \r \r")) {
        receiving = false;
        l.queue("\r", 0.1);
        at += 4;
      } else {
        at += 1;
      }
    }
  };
  rig.mailer.maxsyncs = 2;
  EXPECT_EQ(rig.mailer.performnetcall(), fidohandshakefailed);
  ASSERT_EQ(hellos.size(), 2u);
  EXPECT_EQ(hellos[0], hellos[1]);
  EXPECT_EQ(line.out.find("peerpw"), std::string::npos);
}

TEST(FidoProductNames, FromTheProductList)
{
  FakeClock fc;
  ClockGuard g(fc);
  ScriptLine l;
  FidoRig r(&l);
  fs::path pc = fs::temp_directory_path() / ("fidopc2_" + std::to_string(::getpid()));
  r.mailer.productlist = pc.string();
  EXPECT_EQ(r.mailer.productname(0x1A), "");  // no file
  std::ofstream(pc) << "zz,Broken,x\nnocomma\n0B,Short\n1A,FrontMail,DOS\n1a,Second,x\n";
  struct Case {
    uint16_t pc;
    std::string want;
  } cases[] = {{0x1A, "FrontMail"}, {0x0B, "unknown"}, {0, "unknown"}, {0x77, ""}};
  for (const auto& c : cases) EXPECT_EQ(r.mailer.productname(c.pc), c.want) << c.pc;
  fs::remove(pc);
}

}  // namespace
}  // namespace dunrik
