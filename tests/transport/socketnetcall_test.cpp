// The socket netcall base: line assembly, deadlines, a closing peer, Esc,
// the reply parsers, ports, the address object, and masked secrets.
#include "transport/socketnetcall.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <thread>

#include "../objcom/logged.h"
#include "objcom/fdstream.h"
#include "platform/clock.h"

namespace dunrik {
namespace {

using namespace std::chrono_literals;

// The program's end of a socket pair as the client's line; the test writes
// the peer's end.
struct PairRig {
  // sv[0] goes to the client inside a stream that the client then owns; sv[1] stays with the rig.
  // A constructor cannot use ASSERT, so a failed socketpair is thrown.
  PairRig()
  {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) throw std::runtime_error("socketpair");
    peer = sv[1];
    nc.attachline(std::make_unique<TFdStream>(sv[0]));
    nc.escapepressed = [] { return false; };
  }
  // Closes the peer's end unless the test has done so itself; such a test must set peer to -1, or
  // the descriptor would be closed twice. This runs before nc is destroyed.
  ~PairRig()
  {
    if (peer >= 0) ::close(peer);
  }
  // A failed assertion leaves this function but not the test that called it.
  void send(std::string_view s) { ASSERT_EQ(::write(peer, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
  // Collects until 200 ms pass without data or the other end closes. The client can therefore stay
  // connected, at the price of that pause on each call.
  std::string received()
  {
    std::string r;
    char buf[4096];
    for (;;) {
      pollfd p{peer, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) break;
      ssize_t n = ::read(peer, buf, sizeof buf);
      if (n <= 0) break;
      r.append(buf, static_cast<std::size_t>(n));
    }
    return r;
  }
  TSocketNetcall nc;
  int peer = -1;
};

// A line that hands out prepared chunks, one per read, moving a fake clock
// on by a given time per chunk.
class ChunkLine : public TCommStream {
 public:
  // The clock is kept by reference and has to outlive the line. With 0.0 seconds per chunk, time
  // stands still while data is coming.
  ChunkLine(FakeClock& c, double secsperchunk) : clock_(c), perchunk_(secsperchunk) {}
  std::deque<std::string> chunks;
  // Reports the rest of the first chunk and not the total, so the reader sees the data in separate
  // portions.
  int32_t charcount() override { return chunks.empty() ? 0 : static_cast<int32_t>(chunks.front().size()); }
  // Without chunks it acts as a silent line: the clock jumps 60 seconds and the read times out. A
  // chunk larger than the block is handed out in pieces, and the clock moves on when the last
  // piece is gone, so the time depends on the chunks and not on the reader's buffer size.
  void readblock(void* block, int32_t blocklen, int32_t& reads) override
  {
    if (chunks.empty()) {
      clock_.advance(60.0);
      throw ENetcallTimeout();
    }
    std::string& f = chunks.front();
    reads = std::min<int32_t>(blocklen, static_cast<int32_t>(f.size()));
    std::memcpy(block, f.data(), static_cast<std::size_t>(reads));
    f.erase(0, static_cast<std::size_t>(reads));
    if (f.empty()) {
      chunks.pop_front();
      clock_.advance(perchunk_);
    }
  }
  // Claims that everything was written and drops it; the tests with this line look at reading
  // alone.
  void sendblock(const void*, int32_t blocklen, int32_t& written) override { written = blocklen; }
  void setdtr(bool) override {}
  void close() override {}

 private:
  FakeClock& clock_;
  double perchunk_;
};

// Installs the fake clock for the length of a test. It is declared before the client in each test,
// so it is destroyed after it. The member clock already exists when the constructor body runs,
// although it is declared last.
struct FakeClockScope {
  FakeClockScope() { setclock(&clock); }
  ~FakeClockScope() { setclock(nullptr); }
  FakeClock clock;
};

TEST(SocketNetcall, LinesAssembleAcrossReceivesAndStayBuffered)
{
  PairRig r;
  // The pauses between the writes let the parts arrive as separate receives. The CR at the end of
  // one part and at the start of the next both fall inside "mailbox" and must disappear.
  std::thread peer([&] {
    for (std::string_view part : {"25", "0 mail\r", "\rbox ok\r\n", "second\nthird\r\n"}) {
      r.send(part);
      std::this_thread::sleep_for(20ms);
    }
  });
  EXPECT_EQ(r.nc.sreadln(), "250 mailbox ok");  // three receives, CRs gone
  EXPECT_EQ(r.nc.sreadln(), "second");          // LF alone ends a line
  EXPECT_EQ(r.nc.sreadln(), "third");           // from the same receive
  // Joined before the main thread writes, so two threads never write to the peer at once.
  peer.join();
  r.send("\r\n\nA{5}\r\n12345rest\n");
  // Both "\r\n" and the bare "\n" after it give an empty line; neither is skipped.
  EXPECT_EQ(r.nc.sreadln(), "");
  EXPECT_EQ(r.nc.sreadln(), "");
  EXPECT_EQ(r.nc.sreadln(), "A{5}");
  EXPECT_EQ(r.nc.readbytes(5), "12345");  // counted bytes from the same buffer
  EXPECT_EQ(r.nc.sreadln(), "rest");
  // Counts the raw bytes, line ends and dropped CRs included: 2 + 7 + 9 + 14 from the thread and
  // 19 from the last send make 51.
  EXPECT_EQ(r.nc.inbytescount(), 51);
}

TEST(SocketNetcall, LinesLongerThanTheBufferAndManyLines)
{
  PairRig r;
  std::string big(100000, 'x');
  // An answer of that many lines is what was asked for.
  r.nc.allowanswer(2001, 200000);
  // Written from a thread, because a write of this size can block until the client reads; in one
  // thread the test could hang.
  std::thread peer([&] {
    r.send(big + "\r\n");
    for (int i = 0; i < 2000; ++i) r.send("line " + std::to_string(i) + "\r\n");
  });
  EXPECT_EQ(r.nc.sreadln(), big);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(r.nc.sreadln(), "line " + std::to_string(i));
  peer.join();
}

TEST(SocketNetcall, WritesLinesWithCrLf)
{
  PairRig r;
  r.nc.swriteln("EHLO host");
  r.nc.swritelnfmt("RETR %d", {7});
  // The two numbers are the first and last index, counted from 0 and both included, so "a" is left
  // out. The line "..b" goes out with no dot added.
  r.nc.swritelines({"a", "..b", "c"}, 1, 2);
  EXPECT_EQ(r.received(), "EHLO host\r\nRETR 7\r\n..b\r\nc\r\n");
  // 11 + 8 + 5 + 3 bytes, each line counted with its CR and LF.
  EXPECT_EQ(r.nc.outbytescount(), 27);
}

TEST(SocketNetcall, NoLineWithinTheTimeOut)
{
  FakeClockScope fc;
  PairRig r;
  MonoTime start = fc.clock.now();
  EXPECT_THROW(r.nc.sreadln(), ETimeOutError);
  // The two bounds pin the default time-out to about 60 seconds, measured on the fake clock.
  EXPECT_GE(fc.clock.now() - start, seconds(59));
  EXPECT_LT(fc.clock.now() - start, seconds(61));
  try {
    r.nc.sreadln();
  } catch (const ESocketNetcall& e) {
    EXPECT_STREQ(e.what(), "Socket Timeout Error");
  }
}

TEST(SocketNetcall, ATrickleDoesNotStretchTheDeadline)
{
  FakeClockScope fc;
  TSocketNetcall nc;
  nc.escapepressed = [] { return false; };
  auto line = std::make_unique<ChunkLine>(fc.clock, 1.0);
  // 100 bytes at one second each and no line end. A deadline that started anew with every byte
  // would run past 100 seconds; one fixed at the start of the line ends at about 60.
  for (int i = 0; i < 100; ++i) line->chunks.push_back("x");
  nc.attachline(std::move(line));
  MonoTime start = fc.clock.now();
  EXPECT_THROW(nc.sreadln(), ETimeOutError);
  EXPECT_LT(fc.clock.now() - start, seconds(61));
}

TEST(SocketNetcall, AnEndlessLineIsRefused)
{
  FakeClockScope fc;
  TSocketNetcall nc;
  nc.escapepressed = [] { return false; };
  // The clock does not move while chunks are left, so no deadline can cut in. Only the limit on
  // the length can stop the 200 * 32000 = 6400000 bytes before they run out.
  auto line = std::make_unique<ChunkLine>(fc.clock, 0.0);
  for (int i = 0; i < 200; ++i) line->chunks.push_back(std::string(32000, 'y'));
  nc.attachline(std::move(line));
  EXPECT_THROW(nc.sreadln(), ELineTooLong);
}

TEST(SocketNetcall, APeerThatClosesIsReportedAtOnce)
{
  FakeClockScope fc;
  PairRig r;
  r.send("last line\r\npartial");
  ::close(r.peer);
  // Tells the rig's destructor that the descriptor is already closed.
  r.peer = -1;
  EXPECT_EQ(r.nc.sreadln(), "last line");
  MonoTime start = fc.clock.now();
  // "partial" has no line end, so it is not handed out as a line; the closed connection is
  // reported instead.
  EXPECT_THROW(r.nc.sreadln(), EConnectionClosed);
  // A closed peer must not be mistaken for a slow one, which would cost the whole time-out.
  EXPECT_LT(fc.clock.now() - start, seconds(1));
}

TEST(SocketNetcall, EscBreaksTheWait)
{
  FakeClockScope fc;
  PairRig r;
  int polls = 0;
  // True on the third call alone, so the wait has to ask repeatedly and act on the first yes.
  r.nc.escapepressed = [&] { return ++polls == 3; };
  EXPECT_THROW(r.nc.sreadln(), EUserBreakError);
  EXPECT_LT(fc.clock.now(), seconds(59) + MonoTime{});
}

TEST(SocketNetcall, ParseResult)
{
  // The number is read from the text before the first blank, after outer blanks are removed.
  // "354\tgo" has no blank and gives 354, but "354\tgo ahead" is cut to "354\tgo", which is no
  // number. A line that begins with a dot gives 0, and -1 leaves errormsg as it was.
  struct Case {
    const char* line;
    int32_t code;
    const char* msg;  // errormsg afterwards (it starts as "old")
  } cases[] = {
      {"250 OK here", 250, "250 OK here"},
      {"   250 OK here   ", 250, "250 OK here"},
      {".", 0, "."},
      {"..stuffed", 0, "..stuffed"},
      {"letters only", -1, "old"},
      {"220", 220, "220"},
      {"354\tgo", 354, "354\tgo"},
      {"354\tgo ahead", -1, "old"},  // the blank comes first
      {"", -1, "old"},
      {"99999999999999 big", -1, "old"},
      {"-5 minus", -1, "old"},
  };
  TSocketNetcall nc;
  for (const Case& c : cases) {
    // Set again for each case, so a message from the case before cannot pass for an untouched one.
    nc.errormsg = "old";
    EXPECT_EQ(nc.parseresult(c.line), c.code) << c.line;
    EXPECT_EQ(nc.errormsg, c.msg) << c.line;
  }
}

TEST(SocketNetcall, ParseError)
{
  TSocketNetcall nc;
  nc.errormsg = "old";
  EXPECT_FALSE(nc.parseerror("+OK 2 320"));
  EXPECT_EQ(nc.errormsg, "old");
  EXPECT_TRUE(nc.parseerror("-ERR no such message"));
  // The text after "-ERR " is kept; a bare "-ERR" has none, so the line itself becomes the
  // message.
  EXPECT_EQ(nc.errormsg, "no such message");
  EXPECT_TRUE(nc.parseerror("-ERR"));
  EXPECT_EQ(nc.errormsg, "-ERR");
  // The match respects case: "+ok" is not "+OK" and counts as an error.
  EXPECT_TRUE(nc.parseerror("+ok lower case"));
}

TEST(SocketNetcall, Ports)
{
  TSocketNetcall nc;
  nc.setport(110);
  try {
    nc.setport(70000);
    FAIL();
  } catch (const ESNInvalidPort& e) {
    EXPECT_STREQ(e.what(), "Port must be in 0..65535 (70000)");
  }
  // A refused port leaves the earlier one in place.
  EXPECT_EQ(nc.port(), 110);
  EXPECT_THROW(nc.setport(-1), ESNInvalidPort);
  nc.setport(0);
  EXPECT_EQ(nc.port(), 0);
  nc.setport(65535);
  EXPECT_EQ(nc.port(), 65535);
}

TEST(SocketNetcall, AddressObject)
{
  TIP ip;
  const uint8_t bytes[4] = {192, 168, 1, 2};
  uint32_t raw;
  // Copied byte by byte, so the first byte in memory is the first part of the address whatever the
  // byte order of the machine.
  std::memcpy(&raw, bytes, 4);
  ip.setraw(raw);
  EXPECT_EQ(ip.asstring(), "192.168.1.2");
  // The parts are counted from 1 to 4; 0 and 5 are both refused.
  EXPECT_EQ(ip.atom(1), 192);
  try {
    ip.atom(5);
    FAIL();
  } catch (const EIPRangeError& e) {
    EXPECT_STREQ(e.what(), "Index value 5 must be in 1-4!");
  }
  EXPECT_THROW(ip.atom(0), EIPRangeError);

  TIP named;
  named.setname("127.0.0.1");
  EXPECT_FALSE(named.resolved());  // AutoResolve is off
  named.resolve();
  EXPECT_TRUE(named.resolved());
  EXPECT_EQ(named.asstring(), "127.0.0.1");
  EXPECT_EQ(named.name(), "127.0.0.1");
  named.setautoresolve(true);
  // Names under .invalid are reserved and do not resolve. The failure does not throw, and raw() is
  // 0 afterwards instead of the loopback address set before.
  named.setname("no-such-host.invalid");
  EXPECT_FALSE(named.resolved());
  EXPECT_EQ(named.raw(), 0u);
}

TEST(SocketNetcall, ConnectFailuresAreSocketErrors)
{
  // A port nobody listens on: bind one and close it again.
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and the system picks a free one in bind; getsockname then tells
  // which.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  TSocketNetcall nc("127.0.0.1", nullptr);
  nc.setport(ntohs(a.sin_port));
  try {
    nc.connect();
    FAIL();
  } catch (const ESocketError& e) {
    EXPECT_EQ(e.code(), ECONNREFUSED);
    EXPECT_EQ(nc.errorcode, ECONNREFUSED);
    // Only the start is compared, since the rest of the message is not fixed here.
    EXPECT_EQ(std::string(e.what()).rfind("SocketError " + std::to_string(ECONNREFUSED), 0), 0u) << e.what();
  }
  EXPECT_FALSE(nc.connected());
  EXPECT_THROW(nc.sreadln(), ESocketError);  // nothing to read from
}

TEST(SocketNetcall, SecretsStayOutOfTheLog)
{
  setloglevel("ncsocket", 5);
  PairRig r;
  r.nc.swritelnsecret("PASS ", "hunter2");
  r.nc.swriteln("USER joe");
  setloglevel("ncsocket", 4);
  // The peer gets the password in full; the masking concerns the log alone.
  EXPECT_EQ(r.received(), "PASS hunter2\r\nUSER joe\r\n");
  // Proves that the PASS line was logged at all; with an empty log the search for the secret would
  // succeed without testing anything.
  bool sawpass = false;
  for (const std::string& l : test::loggedunder("ncsocket")) {
    EXPECT_EQ(l.find("hunter2"), std::string::npos) << l;
    sawpass = sawpass || l.rfind("SWriteln PASS ", 0) == 0;
  }
  EXPECT_TRUE(sawpass);
}

}  // namespace
}  // namespace dunrik
