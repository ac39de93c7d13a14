// The EMSI handshake: our packet byte for byte (with an independent
// CRC), the field escapes both ways, the password masking of the debug
// lines, and the handshake against a scripted peer on a FakeClock (NAK
// and resend, repeated requests, an acknowledgement with the data on one
// line, a banner, CRC errors, passwords, addresses, the peer's clock).
#include <gtest/gtest.h>

#include <filesystem>

#include "base/numfmt.h"
#include "fido_rig.h"
#include "transport/emsi.h"

namespace dunrik {
namespace {

using test::countof;
using test::crcxmodem;
using test::FidoRig;
using test::ScriptLine;

// Builds the expected packet without the program's own code, so a mistake in emsidatpacket can't
// hide in both. The length field counts the data alone, as four hexadecimal digits, so "{EMSI}"
// gives 0006. The CRC runs from "EMSI_DAT" to the end of the data and leaves out the two stars and
// the carriage return.
std::string packet(std::string_view data)
{
  char len[8];
  std::snprintf(len, sizeof len, "%04X", static_cast<unsigned>(data.size()));
  std::string body = "EMSI_DAT" + std::string(len) + std::string(data);
  char crc[8];
  std::snprintf(crc, sizeof crc, "%04X", crcxmodem(body));
  return "**" + body + crc + "\r";
}

// Lists the fields in the order the handshake reads them. Nothing is escaped here, so a "}" inside
// an argument has to come already doubled. extra goes in unchanged after the IDENT group and needs
// its own braces.
std::string peerdata(std::string pw = "secret", std::string compat = "ZAP,ZMO,ARC,XMA,FNC",
                     std::string addr = "2:5020/999@fidonet", std::string extra = "")
{
  return "{EMSI}{" + addr + "}{" + pw + "}{8N1}{" + compat +
         "}{1A}{PeerMailer}{2.14}{SN42}{IDENT}{[Peer Node][Town][Peer Sysop][-Unpublished-][9600][XA]}" + extra;
}

// The peer's view: our lines as they complete, with a reaction to each
// EMSI_DAT we send.
struct EmsiPeer {
  std::string buf;
  int dats = 0, inqs = 0, naks = 0, acks = 0, hbts = 0;
  std::vector<std::string> lines;
  std::function<void(ScriptLine&, int)> ondat;
  // Runs after every send, which may carry a single character or several lines. An unfinished line
  // stays in buf until its carriage return comes. dats is raised before ondat is called, so the
  // reaction to the first packet gets 1.
  void operator()(ScriptLine& l)
  {
    buf += l.takeout();
    for (std::size_t cr; (cr = buf.find('\r')) != std::string::npos;) {
      std::string ln = buf.substr(0, cr);
      buf.erase(0, cr + 1);
      lines.push_back(ln);
      if (ln.starts_with("**EMSI_DAT")) {
        ++dats;
        if (ondat) ondat(l, dats);
      }
      // The whole line must match, without its carriage return; a token with anything before or
      // after it is not counted.
      inqs += ln == emsi_inq;
      naks += ln == emsi_nak;
      acks += ln == emsi_ack;
      hbts += ln == emsi_hbt;
    }
  }
};

// The order of the members matters: the guard puts the fake clock in place before the line and the
// mailer exist, and the line is declared before the rig so that it outlives the mailer, which only
// borrows it.
class Emsi : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // Calls the member through this; a copy of peer stored in the std::function would keep the
    // counts to itself and the tests would read zeros.
    line.peer = [this](ScriptLine& l) { peer(l); };
    rig.mailer.setlinespeed(2400);
  }
  FakeClock fake;
  ClockGuard guard{fake};
  ScriptLine line;
  FidoRig rig{&line};
  EmsiPeer peer;
};

TEST_F(Emsi, OurPacketByteForByte)
{
  const std::string data =
      "{EMSI}{2:5020/999.1@fidonet}{secret}{8N1,PUA}{ZAP,ZMO,XMA,ARC,FNC}{FE}{Tamrix}{0.1}{}{IDENT}"
      "{[Point Test][][Test User][-Unpublished-][2400][]}";
  EXPECT_EQ(rig.mailer.emsidata(false), data);
  EXPECT_EQ(emsidatpacket(data), packet(data));
  // 14 characters are the ten of "**EMSI_DAT" and the four length digits.
  EXPECT_EQ(emsidatpacket(data).substr(0, 14), "**EMSI_DAT" + hex(static_cast<int32_t>(data.size()), 4));

  // A line speed of 33600 is still written as 9600 in the IDENT field, whereas 2400 above appeared
  // as it is.
  rig.mailer.setlinespeed(33600);
  EXPECT_NE(rig.mailer.emsidata(false).find("[-Unpublished-][9600][]}"), std::string::npos);

  // Our time as eight hexadecimal digits, only with sendtrx.
  rig.mailer.sendtrx = true;
  std::string d = rig.mailer.emsidata(false);
  EXPECT_TRUE(d.ends_with("[]}{TRX#}{[" + hex(secsfrom70(), 8) + "]}")) << d;

  // Names in 7-bit form, with "}" and "]" doubled.
  rig.mailer.sendtrx = false;
  // The byte 0x81 becomes \81 and the backslash \5c. In the expected text "{x}]" turns into
  // "{x}}]]", and the third "]" there closes the group.
  rig.mailer.username = "J\x81rgen \\ {x}]";
  rig.mailer.sysname = "Box}";
  EXPECT_NE(rig.mailer.emsidata(false).find("{[Box}}][][J\\81rgen \\5c {x}}]]][-Unpublished-]"),
            std::string::npos)
      << rig.mailer.emsidata(false);
  rig.mailer.password = "p}w";
  EXPECT_NE(rig.mailer.emsidata(false).find("{p}}w}"), std::string::npos);
  // With true the password is left out of the data, even in its escaped form.
  EXPECT_EQ(rig.mailer.emsidata(true).find("p}}w"), std::string::npos);
}

TEST(EmsiFields, ExtractEscapesMaskAndCapabilities)
{
  struct Case {
    std::string in, field, rest;
  } cases[] = {
      {"{EMSI}{2:1/2}", "EMSI", "{2:1/2}"},
      {"**EMSI_DAT0010{EMSI}", "EMSI", ""},
      {"no braces", "", ""},
      {"x}{a}", "", "{a}"},           // "}" before "{": strange, cut
      {"{a}}b}{c}", "a}b", "{c}"},    // a doubled "}" is text
      {"{}{c}", "", "{c}"},
      {"{open", "open", ""},
  };
  // extractemsidata returns the first field and cuts it off its argument, so each case checks both
  // the result and what is left for the next call.
  for (const auto& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(extractemsidata(s), c.field) << c.in;
    EXPECT_EQ(s, c.rest) << c.in;
  }
  // 0x7E is the last character passed through as it is; 0x7F already becomes an escape, with
  // lower-case digits.
  EXPECT_EQ(convert2sevenbit("a\\b\x84\x7E\x7F"), "a\\5cb\\84~\\7f");

  // The third group is emptied. A doubled "}" does not end the password, and one with no closing
  // brace is dropped to the end of the text. A line without groups stays as it is.
  struct Mask {
    std::string in, out;
  } masks[] = {
      {"**EMSI_DAT0020{EMSI}{2:1/2}{pw}{8N1}", "**EMSI_DAT0020{EMSI}{2:1/2}{}{8N1}"},
      {"**EMSI_DAT0020{EMSI}{2:1/2}{p}}w}{8N1}", "**EMSI_DAT0020{EMSI}{2:1/2}{}{8N1}"},
      {"**EMSI_DAT0020{EMSI}{2:1/2}{pw", "**EMSI_DAT0020{EMSI}{2:1/2}{"},
      {"**EMSI_ACKA490", "**EMSI_ACKA490"},
  };
  for (const auto& m : masks) EXPECT_EQ(maskemsipassword(m.in), m.out) << m.in;

  // ZMO gives 0x0004 and ZAP adds 0x0008. The bit 0x8000 is set unless NRQ is listed, even for an
  // empty list, so the first list gives 0x800C and the second 0x000C. Case does not matter.
  struct Cap {
    std::string codes;
    uint16_t want;
  } caps[] = {{"ZAP,ZMO,ARC,XMA,FNC", 0x800C}, {"ZAP,ZMO,ARC,XMA,FNC,NRQ", 0x000C},
              {"XMA", 0x8000}, {"zmo,nrq", 0x0004}, {"", 0x8000}};
  for (const auto& c : caps) EXPECT_EQ(emsicapabilities(c.codes), c.want) << c.codes;
}

TEST_F(Emsi, PlainExchangeAndThePeersData)
{
  // The password comes back in capitals and must still pass. The packet follows 0.2 seconds after
  // the acknowledgements, so it has to be picked up by a later read.
  peer.ondat = [&](ScriptLine& l, int) {
    l.queue("**EMSI_ACKA490\r**EMSI_ACKA490\r", 0.1);
    l.queue(packet(peerdata("SECRET", "ZAP,ZMO,ARC,XMA,FNC", "2:5020/999@fidonet 2:5020/0")), 0.3);
  };
  EXPECT_EQ(rig.mailer.emsihandshake(), 2);
  EXPECT_EQ(peer.dats, 1);
  EXPECT_EQ(peer.acks, 2);
  EXPECT_EQ(rig.mailer.hello.h.capabilities, 0x800C);
  EXPECT_EQ(rig.mailer.hello.h.zone, 0);
  EXPECT_TRUE(rig.rec.haslog("  sType: EMSI"));
  EXPECT_TRUE(rig.rec.haslog("  AKA: 2:5020/999@fidonet 2:5020/0"));
  EXPECT_TRUE(rig.rec.haslog("  Compatibility: ZAP,ZMO,ARC,XMA,FNC"));
  EXPECT_TRUE(rig.rec.haslog("  Using: PeerMailer v2.14 (SN42)"));
  EXPECT_FALSE(rig.rec.haslog("Timediff"));
}

TEST_F(Emsi, NakResendAndRepeatedRequests)
{
  // NAK: the packet goes out again at once, with an error line.
  peer.ondat = [&](ScriptLine& l, int n) {
    if (n == 1) {
      l.queue("**EMSI_NAKEEC3\r", 0.1);
      return;
    }
    l.queue("**EMSI_ACKA490\r" + packet(peerdata()), 0.1);
  };
  MonoTime t = clock().now();
  EXPECT_EQ(rig.mailer.emsihandshake(), 2);
  EXPECT_EQ(peer.dats, 2);
  // The NAK and the second answer take 0.1 seconds each, so staying below one second shows that
  // the resend did not wait for a timeout.
  EXPECT_LT(toseconds(clock().now() - t), 1.0);
  EXPECT_EQ(rig.count("mcError: "), 1);

  // Four requests before the acknowledgement: an inquiry after the third
  // and after the fourth.
  ScriptLine l2;
  FidoRig r2(&l2);
  EmsiPeer p2;
  p2.ondat = [&](ScriptLine& l, int) {
    // The requests arrive at 0.1, 0.3, 0.5 and 0.7 seconds, all before the acknowledgement at 1.0.
    // They must not cause a second packet.
    for (int i = 0; i < 4; ++i) l.queue("**EMSI_REQA77E\r", 0.1 + 0.2 * i);
    l.queue("**EMSI_ACKA490\r" + packet(peerdata()), 1.0);
  };
  l2.peer = [&](ScriptLine& l) { p2(l); };
  EXPECT_EQ(r2.mailer.emsihandshake(), 2);
  EXPECT_EQ(p2.inqs, 2);
  EXPECT_EQ(p2.dats, 1);
}

TEST_F(Emsi, AcknowledgementAndDataOnOneLineAndABanner)
{
  struct Case {
    std::string answer;
  } cases[] = {
      {"**EMSI_ACKA490" + packet(peerdata())},
      {"**EMSI_ACKA490**EMSI_ACKA490" + packet(peerdata())},
      {"**EMSI_ACKA490\rWelcome to the node " + packet(peerdata())},
  };
  for (const auto& c : cases) {
    ScriptLine l;
    FidoRig r(&l);
    EmsiPeer p;
    p.ondat = [&](ScriptLine& s, int) { s.queue(c.answer, 0.1); };
    l.peer = [&](ScriptLine& s) { p(s); };
    EXPECT_EQ(r.mailer.emsihandshake(), 2) << c.answer;
    EXPECT_EQ(p.dats, 1);
    EXPECT_EQ(p.acks, 2);
    EXPECT_TRUE(r.rec.haslog("  AKA: 2:5020/999@fidonet"));
  }
}

TEST_F(Emsi, BadCrcIsNakedAndTheResendTaken)
{
  std::string good = packet(peerdata());
  std::string bad = good;
  // The last character is the carriage return, so this changes the final CRC digit, always to a
  // different but valid one.
  bad[bad.size() - 2] = bad[bad.size() - 2] == '0' ? '1' : '0';
  int sent = 0;
  peer.ondat = [&](ScriptLine& l, int) { l.queue("**EMSI_ACKA490\r" + bad, 0.1); };
  // Replaces the routine from SetUp. peer runs first to bring naks up to date, and sent keeps
  // later sends from queueing the good packet again for the same NAK.
  line.peer = [&](ScriptLine& l) {
    peer(l);
    if (peer.naks > sent) {
      sent = peer.naks;
      l.queue(good, 0.1);
    }
  };
  EXPECT_EQ(rig.mailer.emsihandshake(), 2);
  EXPECT_EQ(peer.naks, 1);
  EXPECT_EQ(peer.acks, 2);
  EXPECT_EQ(rig.count("mcInfo: "), 1 + 1);  // "EMSI" and the CRC error
}

TEST_F(Emsi, PasswordsAddressesAndNothingSecretInTheDebugLog)
{
  std::string fn = (std::filesystem::temp_directory_path() / ("emsi" + std::to_string(::getpid()) + ".log")).string();
  struct Case {
    std::string pw, addr;
    bool check;
    uint8_t want;
    const char* log;
  } cases[] = {
      {"secret", "2:5020/999@fidonet", true, 2, nullptr},
      {"", "2:5020/999", true, 2, nullptr},  // no password: accepted
      {"  ", "2:5020/999", true, 2, nullptr},
      {"hunter2", "2:5020/999", true, 0, "% password error"},
      {"secret", "2:5020/998 2:5020/999.1", true, 0, "% address mismatch: called 2:5020/999, remote 2:5020/998 2:5020/999.1"},
      {"secret", "2:5020/998", false, 2, nullptr},
      {"secret", "", true, 0, "% address mismatch"},
  };
  // An address matches as a whole: 2:5020/999.1 does not stand for 2:5020/999. With the check off,
  // a foreign address is accepted.
  for (const auto& c : cases) {
    std::filesystem::remove(fn);
    test::DebugLogCapture dbg(fn);
    ScriptLine l;
    FidoRig r(&l);
    r.mailer.checkremoteaddr = c.check;
    EmsiPeer p;
    // No carriage return stands between the acknowledgement and the packet, so both are read, and
    // logged, as one string.
    p.ondat = [&](ScriptLine& s, int) { s.queue("**EMSI_ACKA490" + packet(peerdata(c.pw, "ZMO", c.addr)), 0.1); };
    l.peer = [&](ScriptLine& s) { p(s); };
    EXPECT_EQ(r.mailer.emsihandshake(), c.want) << c.pw << " " << c.addr;
    if (c.log) {
      EXPECT_TRUE(r.rec.haslog(c.log)) << r.rec.all();
    }
    std::string text = dbg.text();
    EXPECT_NE(text.find("EMSIData: \"**EMSI_DAT"), std::string::npos);
    EXPECT_NE(text.find("Read EMSI string: \"**EMSI_ACKA490**EMSI_DAT"), std::string::npos);
    // Our own packet carries "secret" in every case, so this covers the masking of what we send as
    // well as of what we receive.
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    if (c.pw == "hunter2") {
      EXPECT_NE(text.find("Password error"), std::string::npos);
    }
  }
  std::filesystem::remove(fn);
}

TEST_F(Emsi, PeersClockIsLoggedAsADifferenceOnly)
{
  int32_t now = secsfrom70();
  // The unknown pair FOO and bar must be skipped, and trx# recognised in lower case.
  peer.ondat = [&](ScriptLine& l, int) {
    l.queue("**EMSI_ACKA490" + packet(peerdata("secret", "ZMO", "2:5020/999",
                                               "{FOO}{bar}{trx#}{[" + hex(now + 100, 8) + "]}")),
            0.1);
  };
  // Even with settime on, the clock is left alone and only the difference is logged.
  rig.mailer.settime = true;
  EXPECT_EQ(rig.mailer.emsihandshake(), 2);
  EXPECT_TRUE(rig.rec.haslog("  Timediff: 100")) << rig.rec.all();
  EXPECT_TRUE(rig.rec.haslog("  clock left unchanged (difference +100 seconds)"));
  EXPECT_EQ(rig.count("mcInfo: "), 2);  // "EMSI" and the clock notice
}

TEST_F(Emsi, SilentPeersEndTheHandshake)
{
  // Never acknowledged: five silences of five seconds, an inquiry after each.
  MonoTime t = clock().now();
  EXPECT_EQ(rig.mailer.emsihandshake(), 0);
  EXPECT_NEAR(toseconds(clock().now() - t), 25, 0.5);
  EXPECT_EQ(peer.inqs, 5);
  EXPECT_EQ(peer.dats, 5);

  // Acknowledged, but the peer's packet never comes: ten reads of seven
  // seconds with a heartbeat after each.
  ScriptLine l;
  FidoRig r(&l);
  EmsiPeer p;
  p.ondat = [&](ScriptLine& s, int) { s.queue("**EMSI_ACKA490\r", 0.1); };
  l.peer = [&](ScriptLine& s) { p(s); };
  // The fake clock already stands some 25 seconds further on, so the measurement starts afresh.
  t = clock().now();
  EXPECT_EQ(r.mailer.emsihandshake(), 0);
  EXPECT_EQ(p.hbts, 10);
  EXPECT_NEAR(toseconds(clock().now() - t), 72, 1);

  // Carrier lost while sending.
  ScriptLine l3;
  FidoRig r3(&l3);
  // Three seconds fall within the first silence of five, and the time is relative because the
  // clock has moved on. This line has no peer routine, so nothing answers before the carrier goes.
  l3.dropat = clock().now() + seconds(3);
  EXPECT_EQ(r3.mailer.emsihandshake(), 0);
  EXPECT_TRUE(r3.rec.haslog("% carrier lost"));
}

}  // namespace
}  // namespace dunrik
