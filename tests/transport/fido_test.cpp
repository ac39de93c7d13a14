// The Fido mailer session on a scripted line and a FakeClock: the wake-up
// synchronisation with its EMSI-request recognition, the session's result
// codes and its bounded restarts, and the small helpers.
#include <gtest/gtest.h>

#include <filesystem>

#include "fido_rig.h"
#include "transport/emsi.h"

namespace dunrik {
namespace {

using test::countof;
using test::FidoRig;
using test::ScriptLine;

class FidoSync : public ::testing::Test {
 protected:
  FakeClock fake;
  ClockGuard guard{fake};
  ScriptLine line;
  FidoRig rig{&line};
  double elapsed(MonoTime from) { return toseconds(clock().now() - from); }
};

TEST(FidoHelpers, SetZeroSetFebAndSecondsSince1970)
{
  char f[8];
  std::memset(f, 'x', sizeof f);
  setzero(f, "abc", 8);
  EXPECT_EQ(std::string(f, 8), std::string("abc\0xxxx", 8));
  setzero(f, "12345678", 8);
  EXPECT_EQ(std::string(f, 8), "12345678");  // no terminator
  setzero(f, "123456789", 8);
  EXPECT_EQ(std::string(f, 8), "12345678");

  struct { uint16_t y; int feb; } years[] = {{2023, 28}, {2024, 29}, {1900, 28}, {2000, 29}};
  for (auto& c : years) {
    setfeb(c.y);
    EXPECT_EQ(tage[1], c.feb) << c.y;
  }

  // The local date and time counted as if it were UTC, whatever the zone.
  struct { int y, m, d, h, n, s; int32_t want; } times[] = {
      {2024, 1, 1, 12, 0, 0, 1704110400},
      {2024, 3, 1, 0, 0, 0, 1709251200},   // after a leap day
      {2023, 12, 31, 23, 59, 59, 1704067199},
      {1970, 1, 1, 0, 0, 1, 1},
  };
  for (auto& c : times) {
    FakeClock fc(c.y, c.m, c.d, c.h, c.n, c.s);
    ClockGuard g(fc);
    EXPECT_EQ(secsfrom70(), c.want) << c.y << "-" << c.m << "-" << c.d;
  }
  EXPECT_EQ(getstring("abcdef", 3), "abc");
}

TEST(FidoHelpers, EmsiRequestCollector)
{
  struct Case {
    std::string input;
    int recognisedat;  // index of the character that completes it, -1: never
  } cases[] = {
      {"**EMSI_REQA77E\r", 13},
      {"**emsi_reqa77e\r", 13},              // upper-cased
      {"hi there**emsi_reqa77e\r", 21},      // a long prefix is dropped
      {"X**EMSI_REQA77E\r", -1},             // one stray character: missed
      {"X**EMSI_REQA77E\r**EMSI_REQA77E\r", 29},  // caught on the repetition
      {"**EMSI_INQC816\r", -1},
  };
  for (const auto& c : cases) {
    TEmsiReqCollector r;
    int at = -1;
    for (std::size_t i = 0; i < c.input.size() && at < 0; ++i)
      if (r.feed(static_cast<uint8_t>(c.input[i]))) at = static_cast<int>(i);
    EXPECT_EQ(at, c.recognisedat) << c.input;
  }
}

TEST_F(FidoSync, WakeUpIsResentUntilACarriageReturnThenTheOfferFollows)
{
  line.queue("x", 0.5);
  line.queue("\r", 7);
  bool enq = false;
  line.peer = [&](ScriptLine& l) {
    if (!enq && l.out.find('\xF1') != std::string::npos) {
      enq = true;
      l.queue("\x05", 0.5);
    }
  };
  MonoTime t = clock().now();
  EXPECT_EQ(rig.mailer.fmss(0), 2);
  std::string before = line.out.substr(0, line.out.find("**EMSI_INQ"));
  EXPECT_EQ(before, " \r \r \r \r \r \r");  // at 2, 4 and 6 seconds
  EXPECT_EQ(line.out.substr(before.size()), "**EMSI_INQC816\r\xF1\xAE");
  EXPECT_NEAR(elapsed(t), 8.5, 0.2);  // CR at 7, one second's pause, ENQ half a second later
}

TEST_F(FidoSync, TimeOutsAndCarrierLoss)
{
  const auto dbgfile = std::filesystem::temp_directory_path() / ("fidosync" + std::to_string(::getpid()) + ".log");
  {
    // No CR within 30 seconds.
    test::DebugLogCapture dbg(dbgfile.string());
    EXPECT_EQ(rig.mailer.fmss(0), 0);
    EXPECT_EQ(rig.mailer.aresult, fidohandshakefailed);
    std::string wakeups;
    for (int i = 0; i < 14; ++i) wakeups += " \r \r";  // every 2 seconds
    EXPECT_EQ(line.out, wakeups);
    EXPECT_NE(dbg.text().find("login timeout"), std::string::npos);
  }
  std::filesystem::remove(dbgfile);
  {
    // After the CR, 60 seconds without ENQ or EMSI request; the offer comes
    // every 3 seconds. NAK and "C" leave the routine waiting.
    ScriptLine l2;
    FidoRig r2(&l2);
    l2.queue("\r");
    l2.queue("\x15\x15" "CC", 10);
    MonoTime t = clock().now();
    EXPECT_EQ(r2.mailer.fmss(0), 0);
    EXPECT_NEAR(elapsed(t), 61, 0.3);
    EXPECT_EQ(countof(l2.out, "\xF1\xAE"), 20);
    EXPECT_EQ(countof(l2.out, "**EMSI_INQC816\r"), 20);
  }
  {
    ScriptLine l3;
    FidoRig r3(&l3);
    l3.queue("\r");
    l3.dropat = clock().now() + seconds(5);
    EXPECT_EQ(r3.mailer.fmss(0), 0);
    EXPECT_TRUE(r3.rec.haslog("% carrier lost"));
  }
}

TEST_F(FidoSync, EmsiRequestOnlyWhenEmsiIsOn)
{
  struct Case {
    bool useemsi;
    std::string request;
    uint8_t want;
  } cases[] = {
      {true, "**EMSI_REQA77E\r", 3},
      {true, "Hi there**emsi_reqa77e\r", 3},
      {false, "**EMSI_REQA77E\r", 0},
  };
  for (const auto& c : cases) {
    ScriptLine l;
    FidoRig r(&l);
    r.mailer.useemsi = c.useemsi;
    l.queue("\r");
    bool asked = false;
    l.peer = [&](ScriptLine& s) {
      if (!asked && s.out.find('\xAE') != std::string::npos) {
        asked = true;
        s.queue(c.request, 0.5);
      }
    };
    EXPECT_EQ(r.mailer.fmss(0), c.want) << c.request;
    EXPECT_EQ(l.out.find("EMSI_INQ") != std::string::npos, c.useemsi);
  }
  // One stray character before the request: missed, then caught when the
  // peer repeats it with the next offer.
  ScriptLine l;
  FidoRig r(&l);
  l.queue("\r");
  int offers = 0;
  l.peer = [&](ScriptLine& s) {
    int n = countof(s.out, "\xAE");
    if (n > offers) {
      offers = n;
      s.queue(n == 1 ? "X**EMSI_REQA77E\r" : "**EMSI_REQA77E\r", 0.2);
    }
  };
  EXPECT_EQ(r.mailer.fmss(0), 3);
  EXPECT_EQ(offers, 2);
}

TEST_F(FidoSync, SessionResultsAndBoundedRestarts)
{
  // No connection (the line cannot be opened): result 3 at once.
  {
    test::Recorded rec;
    TFidomailer m("SERIAL Port:9", std::make_unique<test::RecordingOutput>(rec));
    m.keysource = {[] { return false; }, [] { return '\0'; }};
    EXPECT_EQ(m.performnetcall(), fidonoconnect);
  }
  // A YooHoo peer that never answers our hello: each hello times out after
  // 40 seconds and the synchronisation starts again, at most maxsyncs times.
  line.queue("\r");
  int offers = 0, hellos = 0;
  line.peer = [&](ScriptLine& l) {
    int n = countof(l.out, "\xF1\xAE");
    if (n > offers) {
      offers = n;
      l.queue("\x05", 0.1);
    }
    n = countof(l.out, std::string("\x1Fo\0\x01\0", 5));
    if (n > hellos) {
      hellos = n;
      l.queue("\r", 40.5);  // the wake-up of the next synchronisation
    }
  };
  rig.mailer.maxsyncs = 3;
  EXPECT_EQ(rig.mailer.performnetcall(), fidohandshakefailed);
  EXPECT_EQ(countof(line.out, std::string("\x1Fo\0\x01\0", 5)), 3);
  EXPECT_TRUE(rig.rec.haslog("% login handshake failed"));
  EXPECT_TRUE(rig.rec.haslog("  sType: FTS-0006 (YooHoo)"));
}

TEST_F(FidoSync, EmsiPeerWithoutZModemEndsWithResult4)
{
  // The whole session up to WaZOO: the peer offers only XModem.
  std::string data = "{EMSI}{2:5020/999@fidonet}{secret}{8N1}{XMA}{1A}{Peer}{1.0}{}";
  line.queue("**EMSI_REQA77E\r");
  bool asked = false, answered = false;
  line.peer = [&](ScriptLine& l) {
    if (!asked && l.out.find("**EMSI_INQC816\r") != std::string::npos) {
      asked = true;
      l.queue("**EMSI_REQA77E\r", 0.1);
    }
    if (!answered && l.out.find("**EMSI_DAT") != std::string::npos && l.out.back() == '\r') {
      answered = true;
      l.queue("**EMSI_ACKA490\r" + emsidatpacket(data), 0.1);
    }
  };
  EXPECT_EQ(rig.mailer.performnetcall(), fidohandshakefailed);
  EXPECT_TRUE(rig.rec.haslog("  sType: EMSI"));
  EXPECT_TRUE(rig.rec.haslog("+ starting mail transfer"));
  EXPECT_TRUE(rig.rec.haslog("% no common transfer protocol"));
  EXPECT_TRUE(rig.rec.haslog("% login handshake failed"));
  EXPECT_EQ(rig.mailer.hello.h.capabilities, 0x8000);
}

TEST_F(FidoSync, EscapeBreaksTheHandshake)
{
  line.queue("\r");
  int polls = 0;
  rig.mailer.keysource = {[&] { return ++polls > 20; }, [] { return '\x1b'; }};
  EXPECT_EQ(rig.mailer.performnetcall(), fidohandshakefailed);
  EXPECT_TRUE(rig.rec.haslog("% user break"));
  EXPECT_TRUE(rig.rec.haslog("% login handshake failed"));
}

// A binkp command frame as the peer sends it.
std::string binkpcommand(uint8_t cmd, const std::string& arg)
{
  std::size_t n = arg.size() + 1;
  return std::string(1, static_cast<char>(0x80 | (n >> 8))) + static_cast<char>(n & 0xFF) +
         static_cast<char>(cmd) + arg;
}

TEST_F(FidoSync, BinkpRunsInsteadOfTheModemHandshakes)
{
  // The peer answers from another address: binkp refuses it before the
  // password goes out, and the session reports result 3.
  rig.mailer.usebinkp = true;
  rig.mailer.outgoingfiles = {"/nonexistent/A.PKT"};
  bool answered = false;
  line.peer = [&](ScriptLine& l) {
    if (!answered) {
      answered = true;
      l.queue(binkpcommand(1, "2:5020/998@fidonet"), 0.1);
    }
  };
  EXPECT_EQ(rig.mailer.performnetcall(), fidonoconnect);
  EXPECT_TRUE(rig.rec.haslog("% address mismatch: called 2:5020/999")) << rig.rec.all();
  EXPECT_EQ(line.out.find("secret"), std::string::npos);
  EXPECT_EQ(rig.mailer.outgoingfiles.size(), 1u);
  EXPECT_EQ(line.out.find(" \r \r"), std::string::npos);
}

}  // namespace
}  // namespace dunrik
