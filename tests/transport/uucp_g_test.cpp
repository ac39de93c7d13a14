// The g protocol on a socket pair, the peer played by the test: checksums
// against packets captured from uucico, the packets we send (short packets,
// commands, the full window), acknowledgement and NAK handling both ways,
// start-up and the bounds on silent peers.
#include <gtest/gtest.h>

#include <thread>

#include "../objcom/testline.h"
#include "transport/uucp_proto_g.h"
#include "transport/uucp_protocols.h"
#include "platform/clock.h"
#include "uucp_fixture.h"

namespace dunrik {
namespace {

using test::TestLine;
using namespace std::chrono_literals;
using G = TUUCProtocolG;

// Takes ints so that tests can write values above 0x7f and NULs directly; each is narrowed to one
// char, and the length comes from the list, so a zero byte does not end the string.
std::string bytes(std::initializer_list<int> b)
{
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

// One packet as read off the line. type() and xxx() read the same bits 3 to 5 of the control byte:
// in a control packet they hold its type, in a data packet its sequence number. yyy() is the low
// three bits, the value of a control packet or the sequence number a data packet acknowledges.
struct Packet {
  int k = 0;  // 0: nothing came
  uint8_t control = 0;
  std::string data;
  int type() const { return (control >> 3) & 7; }
  int xxx() const { return (control >> 3) & 7; }
  int yyy() const { return control & 7; }
  // The top two bits tell the class: 0 is a control packet, 2 a full data packet, 3 a short one.
  bool isshort() const { return (control >> 6) == 3; }
  // The data a short packet carries.
  std::string payload() const
  {
    // This also covers the packet returned when nothing came: its control byte is 0, so the empty
    // data is not indexed below.
    if (!isshort()) return data;
    const auto b0 = static_cast<uint8_t>(data[0]);
    // The shortfall is one byte below 128, otherwise two with the low seven bits first. 0x9c 0x07
    // gives 28 + 7 * 128 = 924, so a 1024-byte packet carries 100 bytes, starting after the two
    // count bytes. The count bytes are themselves part of the shortfall.
    const int s = b0 & 0x80 ? (b0 & 0x7f) + static_cast<uint8_t>(data[1]) * 128 : b0;
    const int cnt = b0 & 0x80 ? 2 : 1;
    return data.substr(cnt, data.size() - s);
  }
};

// The far end of the line, as the test plays it.
class Peer {
 public:
  // Holds only a reference, so the line must outlive the peer.
  explicit Peer(TestLine& l) : line_(l) {}
  // The next packet the program sent; k 0 when none came in time.
  Packet read(std::chrono::milliseconds t = 2s)
  {
    // Skips everything up to the start byte 0x10, such as the NULs sent at start-up. The time t
    // applies to each read and not to the packet as a whole.
    for (;;) {
      const std::string c = line_.peerread(1, t);
      if (c.empty()) return {};
      if (c[0] == 0x10) break;
    }
    // The start byte is already taken, so h[0] is k, h[1] and h[2] the checksum with its low byte
    // first, h[3] the control byte and h[4] the check byte.
    const std::string h = line_.peerread(5, t);
    Packet p;
    // A header cut off in the middle is reported like silence, with k still 0.
    if (h.size() < 5) return p;
    p.k = static_cast<uint8_t>(h[0]);
    p.control = static_cast<uint8_t>(h[3]);
    // The check byte is the XOR of the four bytes before it. The mask is needed because char may
    // be signed and would be extended to a negative int.
    EXPECT_EQ(static_cast<uint8_t>(h[4]), (h[0] ^ h[1] ^ h[2] ^ h[3]) & 0xff);
    // k from 1 to 8 announces 2^(k+4) data bytes, 32 to 4096. Control packets carry k 9 and have
    // no data to read.
    if (p.k >= 1 && p.k <= 8) {
      p.data = line_.peerread(std::size_t{1} << (p.k + 4), t);
      // The control byte goes into the checksum along with the data, and the cast keeps the
      // difference to 16 bits.
      const uint16_t sum = static_cast<uint16_t>(
          0xaaaa - (G::datachecksum(reinterpret_cast<const uint8_t*>(p.data.data()),
                                    static_cast<int32_t>(p.data.size())) ^
                    p.control));
      EXPECT_EQ(sum, static_cast<uint8_t>(h[1]) | (static_cast<uint8_t>(h[2]) << 8));
    }
    return p;
  }
  void ctl(uint8_t type, uint8_t value)
  {
    // Uses the program's own packet builder, which the test with the captured packets checks
    // against real bytes.
    const G::CP_HEADER h = G::controlpacket(type, value);
    line_.peerwrite(std::string(h.begin(), h.end()));
  }
  // A data packet of 2^(k+4) bytes; short when the payload is shorter.
  static std::string data(int seq, int ack, const std::string& payload, int k = 2, bool badsum = false)
  {
    const std::size_t size = std::size_t{1} << (k + 4);
    std::string area;
    // The payload must not exceed the packet size, or the resize below cuts it. One of exactly
    // that size makes a full packet; an empty one makes a short packet whose shortfall is the
    // whole size, which is the end mark of a file.
    const bool isshort = payload.size() < size;
    if (isshort) {
      // The shortfall counts its own bytes: 63 bytes in a 64-byte packet give s = 1, and that
      // single count byte fills the packet.
      const std::size_t s = size - payload.size();
      if (s < 128)
        area += static_cast<char>(s);
      else
        area += bytes({static_cast<int>((s & 127) | 0x80), static_cast<int>(s >> 7)});
    }
    area += payload;
    area.resize(size, '\0');
    // seq and ack must lie in 0 to 7, or they spill into the neighbouring bits. A full packet with
    // sequence 1 acknowledging 1 gives 0x80 + 8 + 1 = 0x89.
    const auto control = static_cast<uint8_t>((isshort ? 0xc0 : 0x80) | (seq << 3) | ack);
    uint16_t sum = static_cast<uint16_t>(
        0xaaaa - (G::datachecksum(reinterpret_cast<const uint8_t*>(area.data()), static_cast<int32_t>(size)) ^
                  control));
    // Spoiled before the header is put together, so the header's check byte still fits: the
    // receiver accepts the header and finds only the checksum wrong.
    if (badsum) sum ^= 1;
    std::string h = bytes({0x10, k, sum & 0xff, sum >> 8, control, 0});
    // The check byte covers k, both checksum bytes and the control byte; the 0 in the list above
    // only kept its place.
    h[5] = static_cast<char>(h[1] ^ h[2] ^ h[3] ^ h[4]);
    return h + area;
  }
  void send(const std::string& s) { line_.peerwrite(s); }

 private:
  TestLine& line_;
};

// Collects the progress lines in a vector of the test, formatted but without their message class,
// so that count() can look for them. Empty formats are left out.
struct Lines : TProgressOutput {
  explicit Lines(std::vector<std::string>& out) : out_(out) {}
  void writefmt(TMsgClass, const std::string& format, const FmtArgs& args) override
  {
    if (!format.empty()) out_.push_back(formatline(format, args));
  }
  std::vector<std::string>& out_;
};

// Members are built in the order of their declaration, so the line must stay before the stream,
// and the stream before the netcall that works on it. The progress output is attached in the
// constructor's body, when the vector it refers to exists.
class UUCPG : public ::testing::Test {
 protected:
  UUCPG() : stream(line.openstream()), n(*stream), peer(line)
  {
    n.nc.progressoutput = std::make_unique<Lines>(shown);
    n.nc.uuprotocol = 'g';
  }
  // A protocol as after the start: sizes and windows set.
  std::unique_ptr<G> started(int sendsize, int window, int recvsize = 64, int recvwindow = 7)
  {
    // What we are ready to receive goes into the netcall; what the peer would take is written
    // straight into the protocol, in place of the INIT exchange that StartUp covers.
    n.nc.maxpacketsize = static_cast<uint16_t>(recvsize);
    n.nc.maxwinsize = static_cast<uint8_t>(recvwindow);
    auto g = std::make_unique<G>(n.nc);
    g->send_bufsize = static_cast<uint16_t>(sendsize);
    g->send_winsize = static_cast<uint8_t>(window);
    return g;
  }
  std::string file(const std::string& name, const std::string& data)
  {
    test::writefile(dir / name, data);
    return dir / name;
  }
  int count(const std::string& prefix) const
  {
    // Counts lines that begin with the prefix since the fixture was made or shown was last
    // cleared.
    return static_cast<int>(std::count_if(shown.begin(), shown.end(),
                                          [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
  }
  TestLine line{TestLine::Kind::socketpair};
  std::unique_ptr<TFdStream> stream;
  test::LoggedNetcall n;
  Peer peer;
  std::vector<std::string> shown;
  test::Scratch dir;
};

TEST(UUCPGWire, ChecksumsOfPacketsCapturedFromUucico)
{
  // uucico's INITA (window 7) and CLOSE, and its two 64-byte packets
  // carrying "HY" (sequence 1 and 2, both acknowledging 1)
  const G::CP_HEADER inita = G::controlpacket(G::ctinita, 7), close = G::controlpacket(G::ctclose, 0);
  // Control byte 7 * 8 + 7 = 0x3f; 0xaaaa - 0x3f = 0xaa6b, sent low byte first; 0x09 ^ 0x6b ^ 0xaa
  // ^ 0x3f = 0xf7.
  EXPECT_EQ(std::string(inita.begin(), inita.end()), bytes({0x10, 0x09, 0x6b, 0xaa, 0x3f, 0xf7}));
  EXPECT_EQ(std::string(close.begin(), close.end()), bytes({0x10, 0x09, 0xa2, 0xaa, 0x08, 0x09}));
  struct {
    std::string header;
  } const captured[] = {{bytes({0x10, 0x02, 0x98, 0x6c, 0x89, 0x7f})}, {bytes({0x10, 0x02, 0xa0, 0x6c, 0x91, 0x5f})}};
  std::string area = "HY";
  area.resize(64, '\0');
  for (const auto& c : captured) {
    const auto* h = reinterpret_cast<const uint8_t*>(c.header.data());
    const uint16_t sum = static_cast<uint16_t>(
        0xaaaa - (G::datachecksum(reinterpret_cast<const uint8_t*>(area.data()), 64) ^ h[4]));
    // These headers still have their start byte, so each index is one higher than in Peer::read.
    EXPECT_EQ(sum, h[2] | (h[3] << 8));
    EXPECT_EQ(G::headerchecksum(h), h[5]);
    // Checks the test's own packet builder against the captured bytes too, since the receiving
    // tests rest on it.
    EXPECT_EQ(Peer::data(G::cp_type(h[4]), h[4] & 7, area), c.header + area);
  }
}

TEST_F(UUCPG, PacketsOfFilesAndCommands)
{
  struct {
    const char* what;
    int sendsize;
    bool var;
    std::string content;
    // Every file closes with a packet whose shortfall is its whole size. A file that fills its
    // last packet exactly therefore needs one more, and an empty file is the end mark alone.
    std::vector<std::pair<int, int>> packets;  // size, shortfall (-1: full)
  } const cases[] = {
      {"1 byte, variable sizes", 1024, true, "x", {{64, 63}, {64, 64}}},
      {"1124 bytes, fixed size", 1024, false, std::string(1124, 'y'), {{1024, -1}, {1024, 924}, {1024, 1024}}},
      {"empty file", 64, false, "", {{64, 64}}},
      {"exactly one packet", 64, false, std::string(64, 'z'), {{64, -1}, {64, 64}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    n.nc.varpacketsize = c.var;
    auto g = started(c.sendsize, 7);
    std::vector<Packet> got;
    // The peer needs its own thread, because sendfile waits for acknowledgements. The results are
    // looked at only after the join.
    std::thread t([&] {
      for (std::size_t i = 0; i < c.packets.size(); ++i) {
        got.push_back(peer.read());
        peer.ctl(G::ctack, static_cast<uint8_t>(got.back().xxx()));
      }
    });
    TUUCPFile f;
    ASSERT_TRUE(f.openread(file("f", c.content)));
    g->sendfile(f, 0);
    t.join();
    ASSERT_EQ(got.size(), c.packets.size());
    std::string back;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].data.size(), static_cast<std::size_t>(c.packets[i].first)) << i;
      // A full packet must not be marked short; -1 in the table stands for that case.
      EXPECT_EQ(got[i].isshort(), c.packets[i].second >= 0) << i;
      if (c.packets[i].second >= 0) {
        EXPECT_EQ(got[i].data.size() - got[i].payload().size(), static_cast<std::size_t>(c.packets[i].second));
      }
      back += got[i].payload();
    }
    EXPECT_EQ(back, c.content);
    if (std::string(c.what).rfind("1124", 0) == 0) {
      EXPECT_EQ(got[1].data.substr(0, 2), bytes({0x9c, 0x07}));  // 924 = 28 + 7 * 128
    }
  }

  // commands: full packets, NUL and zero fill; 300 bytes (more than a byte
  // counts) go out whole
  n.nc.varpacketsize = true;
  for (const std::string& cmd : {std::string("H"), std::string(300, 'r')}) {
    auto g = started(64, 7);
    std::string back;
    std::thread t([&] {
      // The NUL that ends the command is the stop sign; a silent program ends the loop through k
      // 0.
      while (back.find('\0') == std::string::npos) {
        Packet p = peer.read();
        if (p.k == 0) break;
        EXPECT_FALSE(p.isshort());
        EXPECT_EQ(p.data.size(), 64u);
        back += p.data;
        peer.ctl(G::ctack, static_cast<uint8_t>(p.xxx()));
      }
    });
    g->sendcommand(cmd);
    t.join();
    EXPECT_EQ(back.substr(0, cmd.size() + 1), cmd + std::string(1, '\0'));
    // The NUL needs room as well, hence the + 1: "H" takes one packet, 300 bytes take 300 / 64 + 1
    // = 5 packets, 320 bytes.
    EXPECT_EQ(back.size(), (cmd.size() / 64 + 1) * 64);
  }
}

TEST_F(UUCPG, SenderKeepsItsWindowFullAndResendsAfterNak)
{
  auto g = started(64, 5);
  // Twelve full packets and the end mark make thirteen, so the three-bit sequence numbers wrap
  // round during the transfer.
  const std::string content = test::randomdata(64 * 12, 5);
  std::vector<Packet> got;
  bool eighth = false;
  std::thread t([&] {
    // five packets come without any acknowledgement, then nothing
    for (int i = 0; i < 5; ++i) got.push_back(peer.read());
    // Five packets are unacknowledged and the window is 5, so this read has to time out.
    eighth = peer.read(300ms).k != 0;
    // the second was damaged: NAK naming the first; the rest comes again
    peer.ctl(G::ctnak, static_cast<uint8_t>(got[0].xxx()));
    // A NAK also acknowledges the packet it names, so the sender goes back to the one after it and
    // repeats all four, with the same numbers and data.
    for (int i = 0; i < 4; ++i) {
      Packet p = peer.read();
      EXPECT_EQ(p.xxx(), got[i + 1].xxx());
      EXPECT_EQ(p.data, got[i + 1].data);
    }
    // from here on every packet is acknowledged as it comes
    int last = got[4].xxx();
    // One ACK naming the fifth packet covers the four before it as well.
    peer.ctl(G::ctack, static_cast<uint8_t>(last));
    for (;;) {
      Packet p = peer.read();
      if (p.k == 0) break;
      got.push_back(p);
      peer.ctl(G::ctack, static_cast<uint8_t>(p.xxx()));
      // Stopping at the end mark saves waiting for a read to time out.
      if (p.isshort() && p.payload().empty()) break;
    }
  });
  TUUCPFile f;
  ASSERT_TRUE(f.openread(file("f", content)));
  g->sendfile(f, 0);
  t.join();
  EXPECT_FALSE(eighth);
  std::string back;
  // The repeated packets were only compared and not kept, so each packet is in got once.
  for (const Packet& p : got) back += p.payload();
  EXPECT_EQ(back, content);
  // One NAK counts as one error, although four packets went out again.
  EXPECT_EQ(g->file_errors, 1);
  EXPECT_EQ(count("Got NAK: "), 4);
}

TEST_F(UUCPG, ReceiverAcknowledgesRejectsAndDrops)
{
  // receive size 64, window 7: an ACK after every third packet and at the end
  auto g = started(64, 7, 64, 7);
  std::string content;
  std::string wire;
  for (int i = 1; i <= 7; ++i) {
    const std::string part(64, static_cast<char>('a' + i));
    content += part;
    // Sequence numbers run from 1 to 7; the end mark is the eighth packet, and 8 wraps to 0.
    wire += Peer::data(i & 7, 0, part);
  }
  wire += Peer::data(0, 0, "");
  peer.send(wire);
  TUUCPFile f;
  ASSERT_TRUE(f.create(dir / "in"));
  g->recfile(f);
  f.close();
  EXPECT_EQ(test::slurp(dir / "in"), content);
  std::vector<int> acks;
  for (Packet p; (p = peer.read(100ms)).k != 0;) {
    EXPECT_EQ(p.type(), G::ctack);
    acks.push_back(p.yyy());
  }
  // The 0 is the end mark's number: it is acknowledged although only two packets have come since
  // the ACK of 6.
  EXPECT_EQ(acks, (std::vector<int>{3, 6, 0}));

  // receive size 256: every packet is acknowledged
  g = started(64, 7, 256, 7);
  // The packets differ in size, 256 bytes and then 64: each header tells its own.
  peer.send(Peer::data(1, 0, "one", 4) + Peer::data(2, 0, "") );
  ASSERT_TRUE(f.create(dir / "in2"));
  g->recfile(f);
  f.close();
  acks.clear();
  for (Packet p; (p = peer.read(100ms)).k != 0;) acks.push_back(p.yyy());
  EXPECT_EQ(acks, (std::vector<int>{1, 2}));

  // a header with a bad check byte is ignored; a packet out of sequence is
  // dropped without a word; a bad checksum gets a NAK naming the last good
  // packet, and the packet sent again is taken
  g = started(64, 7, 1024, 7);
  std::string badheader = Peer::data(1, 0, "lost");
  // One flipped bit in the check byte makes the whole header worthless.
  badheader[5] ^= 0x20;
  peer.send(badheader + Peer::data(2, 0, "ahead"));
  peer.send(Peer::data(1, 0, "first", 2, true));
  std::thread t([&] {
    Packet p = peer.read();
    EXPECT_EQ(p.type(), G::ctnak);
    // No packet has been accepted so far, so the last good one is 0. That the NAK is the first
    // packet read also shows that the two before it drew no answer.
    EXPECT_EQ(p.yyy(), 0);
    peer.send(Peer::data(1, 0, "first") + Peer::data(2, 0, "second") + Peer::data(3, 0, ""));
  });
  ASSERT_TRUE(f.create(dir / "in3"));
  g->recfile(f);
  t.join();
  f.close();
  EXPECT_EQ(test::slurp(dir / "in3"), "firstsecond");
  EXPECT_EQ(count("0: out of sequence: 2"), 1);
  EXPECT_EQ(count("0: Checksum error (header "), 1);
  // Three packets were bad or misplaced, but only two count as errors.
  EXPECT_EQ(g->file_errors, 2);
  acks.clear();
  for (Packet p; (p = peer.read(100ms)).k != 0;) acks.push_back(p.yyy());
  EXPECT_EQ(acks, (std::vector<int>{1, 2, 3}));
}

TEST_F(UUCPG, ReplyBeforeTheAcknowledgementIsKept)
{
  // the peer answers the command at once, its data packet carrying the
  // acknowledgement; then a command of three packets
  auto g = started(64, 7);
  std::thread t([&] {
    Packet p = peer.read();
    // No separate ACK is sent: the low bits of this data packet acknowledge the command.
    // sendcommand must keep the packet for the getcommand that follows, or the reply is lost.
    peer.send(Peer::data(1, p.xxx(), std::string("SY 0x0") + std::string(1, '\0')));
    const std::string longer(150, 'q');
    // 150 bytes make two full packets and a short one of 22 bytes and the NUL that ends the
    // command.
    peer.send(Peer::data(2, p.xxx(), longer.substr(0, 64)) + Peer::data(3, p.xxx(), longer.substr(64, 64)) +
              Peer::data(4, p.xxx(), longer.substr(128) + std::string(1, '\0')));
  });
  g->sendcommand("S D.x D.x joe - D.x 0666");
  EXPECT_EQ(g->getcommand(), "SY 0x0");
  EXPECT_EQ(g->getcommand(), std::string(150, 'q'));
  t.join();
}

TEST_F(UUCPG, StartUp)
{
  n.nc.maxwinsize = 3;
  n.nc.maxpacketsize = 1024;
  struct {
    // A size code n stands for 32 << n bytes: 1 is 64, 7 is 4096.
    int window, sizecode;
    bool force;
    bool ok;
    std::vector<std::string> log;
  } const cases[] = {
      {7, 1, false, true, {"  UUCP-g packet sizes: 64/1024", "  UUCP-g window sizes: 7/3"}},
      {2, 7, true, true,
       {"  UUCP-g packet sizes: 4096/1024", "  forced output packet size: 1024", "  UUCP-g window sizes: 2/3"}},
      {0, 1, false, false, {"  UUCP-g packet sizes: 64/1024", "  UUCP-g window sizes: 0/3", "% illegal window size 0"}},
  };
  for (const auto& c : cases) {
    n.log.clear();
    n.nc.forcepktsize = c.force;
    G g(n.nc);
    std::vector<Packet> got;
    std::thread t([&] {
      // Twelve NULs come before the first INITA.
      EXPECT_EQ(line.peerread(12), std::string(12, '\0'));
      // a stray packet first: the program sends its INITA again
      got.push_back(peer.read());
      peer.ctl(G::ctack, 0);
      got.push_back(peer.read());
      peer.ctl(G::ctinita, static_cast<uint8_t>(c.window));
      got.push_back(peer.read());
      peer.ctl(G::ctinitb, static_cast<uint8_t>(c.sizecode));
      got.push_back(peer.read());
      peer.ctl(G::ctinitc, static_cast<uint8_t>(c.window));
    });
    EXPECT_EQ(g.initprotocol(), c.ok);
    t.join();
    // The illegal window also gets through all three steps; it is refused only after the exchange.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].control, G::ctinita * 8 + 3);
    EXPECT_EQ(got[1].control, G::ctinita * 8 + 3);
    // The packet size goes out as its code: 32 << 5 = 1024.
    EXPECT_EQ(got[2].control, G::ctinitb * 8 + 5);  // 1024
    EXPECT_EQ(got[3].control, G::ctinitc * 8 + 3);
    EXPECT_EQ(n.log, c.log);
    if (c.ok) {
      // When forced, our own packet size replaces the 4096 the peer asked for.
      EXPECT_EQ(g.send_bufsize, c.force ? 1024 : 32 << c.sizecode);
    }
    // The first packet sent has number 1, and 0 counts as the last one received, so the peer's
    // first must be 1 too.
    EXPECT_EQ(g.send_seqnr, 1);
    EXPECT_EQ(g.recv_seqnr, 0);
  }
}

TEST_F(UUCPG, SilentAndClosingPeersEndTheTransfer)
{
  // The program's time-outs run on the fake clock, so the long silences need not be waited for.
  FakeClock fake;
  ClockGuard guard(fake);
  // start-up: ten INITA, then the failure
  {
    G g(n.nc);
    n.log.clear();
    EXPECT_FALSE(g.initprotocol());
    EXPECT_EQ(n.log, std::vector<std::string>{"% INITA failed: timeout"});
    line.peerread(12);
    int initas = 0;
    while (peer.read(50ms).k != 0) ++initas;
    EXPECT_EQ(initas, 10);
  }
  // receiving: ten header time-outs, a NAK at every second one
  {
    auto g = started(64, 7);
    TUUCPFile f;
    ASSERT_TRUE(f.create(dir / "in"));
    EXPECT_THROW(g->recfile(f), ENetcallTimeout);
    int naks = 0;
    for (Packet p; (p = peer.read(50ms)).k != 0;) naks += p.type() == G::ctnak;
    // Four and not five: the NAKs fall on time-outs 2, 4, 6 and 8, and the tenth ends the
    // reception.
    EXPECT_EQ(naks, 4);
    // The line is shown at every time-out, also when no NAK goes out.
    EXPECT_EQ(count("0: Timeout - sending NAK"), 10);
  }
  // sending: the window goes out again after every time-out, twenty at most
  {
    auto g = started(64, 7);
    shown.clear();
    std::atomic<bool> stop{false};
    // Takes whatever is sent and answers nothing, so the transfer can end only by time-outs.
    std::thread drain([&] {
      while (!stop) line.peerread(65536, 20ms);
    });
    TUUCPFile f;
    ASSERT_TRUE(f.openread(file("f", std::string(64 * 3, 'x'))));
    try {
      g->sendfile(f, 0);
      ADD_FAILURE() << "no error";
    } catch (const EUUCProtFile& e) {
      EXPECT_STREQ(e.what(), "error sending file");
    }
    // Must be set before the join, or the thread never ends.
    stop = true;
    drain.join();
    // The twentieth time-out gives up instead of sending again, which leaves 19 rounds of four
    // packets.
    EXPECT_EQ(count("timeout - resending packet "), 19 * 4);  // three packets and the end mark
  }
  // a CLOSE ends whatever runs
  {
    auto g = started(64, 7);
    // The CLOSE already waits on the line when getcommand starts to read.
    peer.ctl(G::ctclose, 0);
    try {
      g->getcommand();
      ADD_FAILURE() << "no error";
    } catch (const EUUCProtocol& e) {
      EXPECT_STREQ(e.what(), "Got CLOSE");
    }
  }
}

TEST(UUCPGTable, Letters)
{
  test::NullLine line;
  TUUCPNetcall nc(line);
  // All three letters are served by the same class; the cast gives null for another one.
  for (char c : {'g', 'G', 'v'}) EXPECT_NE(dynamic_cast<G*>(createuucprotocol(c, nc).get()), nullptr) << c;
}

}  // namespace
}  // namespace dunrik
