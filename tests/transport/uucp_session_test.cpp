// The handshake and the t and e protocols on a socket pair, the peer played
// by the test.
#include <gtest/gtest.h>

#include <thread>

#include "../objcom/testline.h"
#include "transport/uucp_proto_e.h"
#include "transport/uucp_proto_t.h"
#include "transport/uucp_protocols.h"
#include "platform/clock.h"
#include "uucp_fixture.h"
#include "../ui/english_texts.h"

namespace dunrik {
namespace {

using test::TestLine;

// A string literal with its NUL bytes.
template <std::size_t N>
std::string lit(const char (&s)[N])
{
  // N counts the NUL the compiler appends, so N - 1 drops that one and keeps those written out:
  // lit("\x10ROK\0") is five bytes, the last of them NUL.
  return std::string(s, N - 1);
}

// Collects the progress messages as finished text. It holds only a reference, so the vector must
// still exist whenever a message is written.
struct Lines : TProgressOutput {
  explicit Lines(std::vector<std::string>& out) : out_(out) {}
  void writefmt(TMsgClass, const std::string& format, const FmtArgs& args) override
  {
    // Empty formats are dropped, so shown.back() is the last message that had text.
    if (!format.empty()) out_.push_back(formatline(format, args));
  }
  std::vector<std::string>& out_;
};

// Common ground of the session tests: n talks through stream on the program's end of the line, and
// the test reads and writes the other end with peerread and peerwrite.
class UUCPLine : public ::testing::Test {
 protected:
  UUCPLine() : stream(line.openstream()), n(*stream)
  {
    n.nc.progressoutput = std::make_unique<Lines>(shown);
    n.nc.uuname = "dunrik";
  }
  // Reads what the program sends up to and including a NUL.
  std::string peerreadstring()
  {
    // Reads byte by byte so that nothing behind the NUL is taken from the line. An empty read ends
    // the loop, and the caller then gets the piece read so far, without a NUL.
    std::string s;
    while (s.empty() || s.back() != '\0') {
      std::string c = line.peerread(1);
      if (c.empty()) break;
      s += c;
    }
    return s;
  }
  // The order of these members matters: stream is opened from line and n is built on *stream, so
  // each must be constructed before the next and destroyed after it.
  TestLine line{TestLine::Kind::socketpair};
  std::unique_ptr<TFdStream> stream;
  test::LoggedNetcall n;
  std::vector<std::string> shown;
};

// ---------------------------------------------------------------- handshake

class UUCPHandshake : public UUCPLine {
 protected:
  void SetUp() override
  {
    ClockGuard* g = new ClockGuard(fake);
    guard.reset(g);
    n.nc.handshaketimeout = 3600;  // fake seconds; bounds a lost test only
  }
  // Runs the handshake with a peer that answers the S message with reply.
  // Returns what the peer received after the S message.
  std::string run(const std::string& reply, char& chosen, std::string& error)
  {
    // The peer needs its own thread because inithandshake blocks until an answer comes, and the
    // answer is written only once the S message has been read.
    std::string smessage, after;
    std::thread peer([&] {
      smessage = peerreadstring();
      line.peerwrite(reply);
      // Four bytes are one whole U message: 0x10, U, the letter and NUL. When nothing more is
      // sent, the 100 ms limit ends the read and after stays empty.
      after = line.peerread(4, std::chrono::milliseconds(100));
    });
    chosen = 0;
    error.clear();
    try {
      chosen = n.nc.inithandshake();
    } catch (const ENetcall& e) {
      error = e.what();
    }
    // smessage and after are written by the peer thread, so they may be read only after the join.
    peer.join();
    lastsmessage = smessage;
    return after;
  }
  FakeClock fake;
  // Declared after fake, so the guard is destroyed first, while the clock it was given still
  // exists.
  std::unique_ptr<ClockGuard> guard;
  std::string lastsmessage;
};

TEST_F(UUCPHandshake, FeaturesFromTheReply)
{
  // The number after N is a set of bits: 1 is size negotiation, 4 the E command. A bare N means
  // size negotiation alone. The prefix picks the base: 05 and 0x5 give both features, and octal
  // 047 is 39 = 32+4+2+1, which contains both bits as well.
  struct {
    const char* reply;
    bool sizenego, ecommand;
  } const cases[] = {
      {"ROK", false, false},   {"ROKN", true, false},    {"ROKN05", true, true}, {"ROKN04", false, true},
      {"ROKN1", true, false},  {"ROKN0x5", true, true},  {"ROKN047", true, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.reply);
    // The handshake clears the features the reply lacks. Without setting both again, the case
    // after ROK would no longer send -N05.
    n.nc.sizenego = n.nc.ecommand = true;
    n.log.clear();
    char chosen;
    std::string error;
    // The P message ends in a newline here instead of NUL; the handshake has to take either as the
    // end.
    const std::string after = run(std::string("\x10") + k.reply + std::string(1, '\0') + "\x10Pt\n", chosen, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(chosen, 't');
    EXPECT_EQ(lastsmessage, std::string("\x10Sdunrik -N05") + std::string(1, '\0'));
    EXPECT_EQ(after, std::string("\x10Ut") + std::string(1, '\0'));
    EXPECT_EQ(n.nc.sizenego, k.sizenego);
    EXPECT_EQ(n.nc.ecommand, k.ecommand);
    EXPECT_TRUE(n.logged(std::string("  UUCP connection established: ") + k.reply));
  }
}

TEST_F(UUCPHandshake, OptionsOfTheSMessage)
{
  // The same bits as in the reply: 1 for sizes plus 4 for the E command gives 05, and E alone
  // gives 04. Sizes alone are sent as a plain N, and with neither the option is left out.
  struct {
    bool e, s;
    const char* opts;
  } const cases[] = {{true, true, " -N05"}, {true, false, " -N04"}, {false, true, " -N"}, {false, false, ""}};
  for (const auto& k : cases) {
    n.nc.ecommand = k.e;
    n.nc.sizenego = k.s;
    char chosen;
    std::string error;
    run(lit("\x10ROK\0\x10Pt\0"), chosen, error);
    EXPECT_EQ(lastsmessage, std::string("\x10Sdunrik") + k.opts + std::string(1, '\0'));
  }
}

TEST_F(UUCPHandshake, ProtocolChoiceAndCaret)
{
  // Both sides know all three letters but list them in a different order. Our order decides: t is
  // first here, so it wins although the peer names g first.
  n.nc.uuprotos = "tgz";
  char chosen;
  std::string error;
  run(lit("\x10ROK\0\x10Pgtz\0"), chosen, error);
  EXPECT_EQ(chosen, 't');
  EXPECT_EQ(n.nc.uuprotocol, 't');
  const std::string remote = "~ remote protocols: gtz";
  const std::string caret = "  selected protocol  ^";
  EXPECT_TRUE(n.logged(remote));
  ASSERT_TRUE(n.logged(caret));
  // The two log lines are read one under the other, so the caret must stand in the column of the
  // chosen letter. In the remote line g is at index 20 and t at 21, and the caret is at 21 too.
  EXPECT_EQ(remote[caret.find('^')], 't');
  EXPECT_NE(std::find(shown.begin(), shown.end(), "selected protocol: t"), shown.end());
}

TEST_F(UUCPHandshake, GreetingsAreNotedAndChecked)
{
  // a greeting waiting before the S message, and a repeated one after it
  line.peerwrite(lit("\x10Shere=farend\0"));
  n.nc.expectedremote = "farend";
  char chosen;
  std::string error;
  // The greeting that arrives after the S message must be passed over and not taken for the R
  // message.
  run(lit("\x10Shere=farend\0\x10ROKN05\0\x10Pte\0"), chosen, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(chosen, 't');
  EXPECT_EQ(n.nc.remotegreeting, "farend");
  EXPECT_TRUE(n.logged("  remote system: farend"));

  line.peerwrite(lit("\x10Shere=intruder\0"));
  try {
    // Called without a peer thread: the greeting already waits on the line, and the name is
    // refused before anything is sent that would need an answer.
    n.nc.inithandshake();
    ADD_FAILURE() << "no error";
  } catch (const EUUCProtocol& e) {
    EXPECT_STREQ(e.what(), "wrong remote system 'intruder', expected 'farend'");
  }
  EXPECT_EQ(line.peerread(1, std::chrono::milliseconds(50)), "");  // nothing was said to it

  // UUCP names are the same in any case of their letters.
  for (const char* expected : {"FAREND", "FarEnd"}) {
    SCOPED_TRACE(expected);
    n.nc.expectedremote = expected;
    // No greeting waits beforehand this time; it comes only after the S message.
    run(lit("\x10Shere=farend\0\x10ROKN05\0\x10Pte\0"), chosen, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(chosen, 't');
  }
}

TEST_F(UUCPHandshake, Failures)
{
  // after is what we still send once the S message is out. A refusal in the R message gets no
  // answer, while a missing common protocol is told to the peer with UN. Up to four unknown
  // strings are passed over before the R message and again before the P message; the fifth, 'e',
  // aborts.
  struct {
    std::string reply;
    const char* protos;
    std::string error;
    std::string after;
  } const cases[] = {
      {lit("\x10RLOGIN\0"), "t", "wrong login name", ""},
      {lit("\x10RLCK\0"), "t", "got 'RLCK' - aborting", ""},
      {lit("\x10ROK\0\x10P\0"), "t", "no common protocol - remote supports: ",
       lit("\x10UN\0")},
      {lit("\x10ROK\0\x10Pgfz\0"), "te", "no common protocol - remote supports: gfz",
       lit("\x10UN\0")},
      {lit("a\0b\0c\0d\0e\0\x10ROK\0"), "t", "got 'e' - aborting", ""},
      {lit("\x10ROK\0a\0b\0c\0d\0e\0"), "t", "got 'e' - aborting", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.error);
    n.nc.uuprotos = k.protos;
    char chosen;
    std::string error;
    EXPECT_EQ(run(k.reply, chosen, error), k.after);
    EXPECT_EQ(error, k.error);
  }
}

TEST_F(UUCPHandshake, UnimplementedLetterIsAnnouncedThenRefused)
{
  // x is agreed on like any other letter, since the choice does not ask whether it is implemented.
  // So Ux goes out first, and the call fails only when the protocol object is to be made.
  n.nc.uuprotos = "xt";
  std::string after;
  std::thread peer([&] {
    peerreadstring();
    line.peerwrite(lit("\x10ROK\0\x10Px\0"));
    after = line.peerread(4, std::chrono::milliseconds(100));
  });
  // performnetcall does not let the handshake's errors through as exceptions: it returns 4 and
  // shows the text.
  EXPECT_EQ(n.nc.performnetcall(), 4);
  peer.join();
  EXPECT_EQ(after, lit("\x10Ux\0"));
  EXPECT_EQ(shown.back(), "Protocol unimplemented");
}

TEST_F(UUCPHandshake, SilentPeerAndLostCarrier)
{
  n.nc.handshaketimeout = 60;
  EXPECT_EQ(n.nc.performnetcall(), 4);
  EXPECT_EQ(shown.back(), "timeout");
  EXPECT_EQ(n.nc.failure, "timeout");
  line.setcarrier(false);
  const test::EnglishTexts english;
  n.nc.uuremote = "farend";
  // Gone before it greeted us: it did not take the login.
  EXPECT_EQ(n.nc.performnetcall(), 4);
  EXPECT_EQ(shown.back(), "farend refused the login (hung up before the exchange).");
  EXPECT_EQ(n.nc.failure, shown.back());
  // Gone after its greeting: the line was lost.
  n.nc.remotegreeting = "farend";
  EXPECT_EQ(n.nc.performnetcall(), 4);
  EXPECT_EQ(shown.back(), "carrier lost");
  EXPECT_EQ(n.nc.failure, "carrier lost");
}

// ---------------------------------------------------------------- t and e

class UUCPProtocols : public UUCPLine {
 protected:
  test::Scratch dir;
  std::string file(const std::string& name, const std::string& data)
  {
    test::writefile(dir / name, data);
    return dir / name;
  }
  static std::string be32(uint32_t n)
  {
    // High byte first, as the t protocol sends its block counts: 1025 gives the bytes 0, 0, 4, 1.
    // The cast keeps the low eight bits of each shifted value.
    return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)};
  }
};

TEST_F(UUCPProtocols, TCommandBlocks)
{
  TUUCProtocolT t(n.nc);
  // A command is sent with at least one NUL and filled up to a multiple of 512. So 511 characters
  // fit one block, while 512 leave no room for the NUL and take two.
  t.sendcommand(std::string(511, 'a'));
  EXPECT_EQ(line.peerread(512), std::string(511, 'a') + std::string(1, '\0'));
  t.sendcommand(std::string(512, 'b'));
  EXPECT_EQ(line.peerread(1024), std::string(512, 'b') + std::string(512, '\0'));
  t.sendcommand("H");
  EXPECT_EQ(line.peerread(512).size(), 512u);

  std::string block = "SY 0x0";
  block.resize(512, '\0');
  // Both blocks are written at once, so the first getcommand must take exactly 512 bytes and leave
  // the second whole.
  line.peerwrite(block + std::string(512, 'c'));
  EXPECT_EQ(t.getcommand(), "SY 0x0");
  EXPECT_EQ(t.getcommand(), std::string(512, 'c'));  // no NUL: the whole block
}

TEST_F(UUCPProtocols, TFileBlocks)
{
  TUUCProtocolT t(n.nc);
  TUUCPFile f;
  ASSERT_TRUE(f.openread(file("empty", "")));
  // An empty file is nothing but the closing zero count.
  t.sendfile(f, 0);
  EXPECT_EQ(line.peerread(4), std::string(4, '\0'));

  std::string data(2500, '\0');
  // 7 is odd, so the low byte of i * 7 runs through all 256 values, NUL included; file data must
  // not be treated as text.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(f.openread(file("data", data)));
  t.sendfile(f, 0);
  // 2516 is 2500 bytes of data plus four counts of 4 bytes. The last block holds 2500 - 2048 =
  // 452.
  EXPECT_EQ(line.peerread(2516),
            be32(1024) + data.substr(0, 1024) + be32(1024) + data.substr(1024, 1024) + be32(452) +
                data.substr(2048) + be32(0));
  EXPECT_EQ(t.file_pos, 2500);
}

TEST_F(UUCPProtocols, TReceivesPiecesAndRefusesLargeBlocks)
{
  TUUCProtocolT t(n.nc);
  TUUCPFile f;
  ASSERT_TRUE(f.create(dir / "in"));
  // The first block of 10 arrives in three pieces, and the last write also carries the second
  // block, the closing count and five bytes beyond it. recfile must join the pieces and stop right
  // after the zero count.
  std::thread peer([&] {
    line.peerwrite(be32(10) + "abc");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    line.peerwrite("defg");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    line.peerwrite("hij" + be32(2) + "kl" + be32(0) + "after");
  });
  t.recfile(f);
  peer.join();
  f.close();
  EXPECT_EQ(test::slurp(dir / "in"), "abcdefghijkl");
  EXPECT_EQ(line.peerread(0).size(), 0u);
  char rest[5];
  int32_t got = 0;
  // These bytes belong to whatever follows the file, so they must still be in the stream.
  stream->readblock(rest, 5, got);
  EXPECT_EQ(std::string(rest, 5), "after");

  ASSERT_TRUE(f.create(dir / "in2"));
  // 1025 is one more than the largest block sendfile makes. The count alone is refused, as no data
  // follows it here.
  line.peerwrite(be32(3) + "xyz" + be32(1025));
  try {
    t.recfile(f);
    ADD_FAILURE() << "no error";
  } catch (const EUUCProtocol& e) {
    EXPECT_STREQ(e.what(), "UUCP-t: Illegal block size: 1025");
  }
  f.close();
  EXPECT_EQ(test::slurp(dir / "in2"), "xyz");  // left as far as it was written
}

TEST_F(UUCPProtocols, EFramesAndHeaders)
{
  TUUCProtocolE e(n.nc);
  // The e protocol ends a command with a single NUL and does not pad it: six characters make seven
  // bytes.
  e.sendcommand("SY 0x0");
  EXPECT_EQ(line.peerread(7), lit("SY 0x0\0"));
  line.peerwrite(lit("CY\0HY\0"));
  EXPECT_EQ(e.getcommand(), "CY");
  EXPECT_EQ(e.getcommand(), "HY");

  TUUCPFile f;
  ASSERT_TRUE(f.openread(file("empty", "")));
  e.sendfile(f, 0);
  // The size goes ahead as decimal text in a field of 20 bytes filled up with NULs. No end mark
  // follows the data, so the receiver relies on this number.
  EXPECT_EQ(line.peerread(20), "0" + std::string(19, '\0'));
  std::string data(20000, 'q');
  ASSERT_TRUE(f.openread(file("big", data)));
  e.sendfile(f, 0);
  std::string header = "20000";
  header.resize(20, '\0');
  EXPECT_EQ(line.peerread(20020), header + data);
  // a restart from 1024: the header announces what follows
  ASSERT_TRUE(f.openread(file("big", data)));
  f.seek(1024);
  // The file is positioned and the same offset is passed along. The header then holds 20000 - 1024
  // = 18976, and with its own 20 bytes 18996 are sent.
  e.sendfile(f, 1024);
  header = "18976";
  header.resize(20, '\0');
  EXPECT_EQ(line.peerread(18996), header + data.substr(1024));

  // reception: exactly the announced bytes
  ASSERT_TRUE(f.create(dir / "in"));
  header = "5";
  header.resize(20, '\0');
  line.peerwrite(header + "helloEXTRA");
  e.recfile(f);
  f.close();
  EXPECT_EQ(test::slurp(dir / "in"), "hello");
  EXPECT_EQ(stream->charcount(), 5);
  // The five bytes of EXTRA would otherwise be read as the start of the next header.
  stream->purgeinbuffer();
  ASSERT_TRUE(f.create(dir / "empty-in"));
  header = "0";
  header.resize(20, '\0');
  line.peerwrite(header);
  e.recfile(f);
  f.close();
  EXPECT_EQ(test::slurp(dir / "empty-in"), "");
}

TEST_F(UUCPProtocols, EBadHeaders)
{
  TUUCProtocolE e(n.nc);
  // In turn: letters behind the digits, a field filled with digits and no NUL, a field without any
  // digit, and a negative size.
  for (const std::string& h : {lit("12ab\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"),
                               std::string(20, '1'), std::string(20, '\0'), lit("-5\0") + std::string(17, '\0')}) {
    stream->purgeinbuffer();
    TUUCPFile f;
    ASSERT_TRUE(f.create(dir / "x"));
    line.peerwrite(h);
    try {
      e.recfile(f);
      ADD_FAILURE() << "no error";
    } catch (const EUUCProtocol& x) {
      // The error quotes the field up to its NUL. A field with no NUL in its 20 bytes is quoted as
      // empty, so twenty ones give ''.
      const std::string text(h.data(), strnlen(h.data(), 20) == 20 ? 0 : strnlen(h.data(), 20));
      EXPECT_EQ(std::string(x.what()), "illegal file size: '" + text + "'");
    }
  }
}

TEST_F(UUCPProtocols, SilentPeersTimeOut)
{
  FakeClock fake;
  ClockGuard g(fake);
  TUUCProtocolT t(n.nc);
  TUUCProtocolE e(n.nc);
  TUUCPFile f;
  ASSERT_TRUE(f.create(dir / "x"));
  EXPECT_THROW(t.getcommand(), ENetcallTimeout);
  line.peerwrite(std::string(100, 'x'));  // a command cut short
  EXPECT_THROW(t.getcommand(), ENetcallTimeout);
  // Removes what may be left of the cut command, which recfile would take for a block count.
  stream->purgeinbuffer();
  EXPECT_THROW(t.recfile(f), ENetcallTimeout);
  line.peerwrite(be32(100) + "part");
  EXPECT_THROW(t.recfile(f), ENetcallTimeout);
  stream->purgeinbuffer();
  EXPECT_THROW(e.getcommand(), ENetcallTimeout);  // the e protocol waited forever
  // One byte of the 20 in a header: a size that looks complete must not be used before the whole
  // field is there.
  line.peerwrite("5");
  EXPECT_THROW(e.recfile(f), ENetcallTimeout);
  // A lost carrier must end the wait with its own exception, since callers report it differently
  // from a time-out.
  line.setcarrier(false);
  EXPECT_THROW(e.getcommand(), ENetcallHangup);
}

TEST(UUCPProtocolTable, Letters)
{
  test::NullLine line;
  TUUCPNetcall nc(line);
  EXPECT_NE(dynamic_cast<TUUCProtocolT*>(createuucprotocol('t', nc).get()), nullptr);
  EXPECT_NE(dynamic_cast<TUUCProtocolE*>(createuucprotocol('e', nc).get()), nullptr);
  // Letters are matched with their case, so T is not t. An unknown letter gives a null pointer,
  // not an exception.
  for (char c : {'x', 'T', '\0'}) EXPECT_EQ(createuucprotocol(c, nc), nullptr) << c;
}

}  // namespace
}  // namespace dunrik
