/*
 * Checks the base TCommStream twice over: bare, where an operation nobody supplied must log one
 * line and return a neutral value, and through a small subclass whose buffer counts a test sets by
 * hand. The second way exercises the shared logic that the base builds on getbufferstatus, carrier
 * and purgeinbuffer: availability tests, flushing and sending a string with echo. Time-outs run on
 * a fake clock installed by a ClockGuard, so they cost no real waiting. The last test repeats the
 * echo over a socket pair with a live peer.
 */
#include "objcom/commstream.h"

#include <gtest/gtest.h>

#include <thread>

#include "logged.h"
#include "objcom/fdstream.h"
#include "testline.h"

namespace dunrik {
namespace {

// The debug log is shared by the whole process, so it is emptied on both sides of a test;
// otherwise the exact comparisons of log lines would see the output of a neighbour.
class CommStreamBase : public ::testing::Test {
 protected:
  void SetUp() override { resetdebuglog(); }
  void TearDown() override { resetdebuglog(); }
};

TEST_F(CommStreamBase, OperationsNotSuppliedLogAndStayNeutral)
{
  // The out-parameters start at 9, so that a zero after getmodemstatus, readblock or
  // getbufferstatus must have been written by the call and is not left over.
  TCommStream s;
  uint8_t ls = 9, ms = 9;
  int32_t n = 9, a = 9, b = 9, c = 9;
  char buf[4];
  struct Case {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[&] { EXPECT_FALSE(s.open(1, 9600, 8, 'N', 1)); }, "Method open not overloaded"},
      {[&] { EXPECT_FALSE(s.openquick(3)); }, "Method OpenQuick not overloaded"},
      {[&] { EXPECT_FALSE(s.openkeep(1)); }, "Method OpenKeep not overloaded"},
      {[&] { s.getmodemstatus(ls, ms); EXPECT_EQ(ls + ms, 0); }, "Method GetModemStatus not overloaded"},
      {[&] { EXPECT_FALSE(s.setline(9600, 'N', 8, 1)); }, "Method SetLine not overloaded"},
      {[&] { EXPECT_EQ(s.getbpsrate(), 56000); }, "Method GetBPSRate not overloaded"},
      {[&] { EXPECT_EQ(s.getchar(), 0); }, "Method GetChar not overloaded"},
      {[&] { s.readblock(buf, 4, n); EXPECT_EQ(n, 0); }, "Method ReadBlock not overloaded"},
      {[&] { EXPECT_FALSE(s.sendchar('x')); }, "Method SendChar not overloaded"},
      {[&] { s.sendblock("ab", 2, n); EXPECT_EQ(n, 0); }, "Method SendBlock not overloaded"},
      {[&] { EXPECT_EQ(s.getdriverinfo(), ""); }, "Method GetDriverInfo not overloaded"},
      {[&] { EXPECT_EQ(s.gethandle(), -1); }, "Method GetHandle not overloaded"},
      {[&] { s.close(); }, "Method Close not overloaded"},
      {[&] { s.getbufferstatus(n, a, b, c); EXPECT_EQ(n + a + b + c, 0); }, "Method GetBufferStatus not overloaded"},
      {[&] { s.purgeoutbuffer(); }, "Method PurgeOutBuffer not overloaded"},
      {[&] { s.purgeinbuffer(); }, "Method PurgeInBuffer not overloaded"},
      {[&] { s.pausecom(true); }, "Method PauseCom not overloaded"},
      {[&] { s.resumecom(true); }, "Method ResumeCom not overloaded"},
      {[&] { EXPECT_FALSE(s.carrier()); }, "Method Carrier not overloaded"},
      {[&] { s.setflow(true, true, true); }, "Method SetFlow not overloaded"},
      {[&] { s.setdtr(true); }, "Method SetDTR not overloaded"},
  };
  for (const Case& cs : cases) {
    // Emptied before each call because the comparison below is with a list of exactly one line: a
    // missing line fails, and so does a second one.
    resetdebuglog();
    cs.call();
    EXPECT_EQ(test::loggedunder("ObjCOM"), std::vector<std::string>{cs.text});
  }
  // The flag starts clear, so an untouched stream counts as initialised although it was never
  // opened.
  EXPECT_TRUE(s.initsucceeded());
  s.initfailed = true;
  EXPECT_FALSE(s.initsucceeded());
}

TEST_F(CommStreamBase, OnlyPositionQueriesMaySeek)
{
  TCommStream s;
  // Both the origin and the offset decide: offset 0 from the current position or the end yields
  // -1, while offset 0 from the beginning throws, and so does offset 5 from the current position.
  EXPECT_EQ(s.seek(0, TCommStream::socurrent), -1);
  EXPECT_EQ(s.seek(0, TCommStream::soend), -1);
  EXPECT_THROW(s.seek(0, TCommStream::sobeginning), ECommStreamError);
  try {
    s.seek(5, TCommStream::socurrent);
    FAIL();
  } catch (const ECommStreamError& e) {
    EXPECT_STREQ(e.what(), "Invalid stream operation");
  }
}

// A line whose buffers a test sets by hand.
class ScriptedStream : public TCommStream {
 public:
  // Models 100 bytes in each direction, so free and used add up to 100.
  void getbufferstatus(int32_t& infree, int32_t& outfree, int32_t& inused,
                       int32_t& outused) override
  {
    ++statuscalls;
    infree = 100 - in;
    inused = in;
    outused = out;
    outfree = 100 - out;
    // Drains after the values are handed out, so the caller sees the level before the decrement:
    // with out at 5, successive calls report 5, 4, 3 and so on.
    if (drain && out > 0) --out;
  }
  bool carrier() override { return carrieron; }
  void purgeinbuffer() override { in = 0; }
  // Claims the whole block but leaves the counters alone, so nothing sent here ever comes back as
  // an echo.
  void sendblock(const void*, int32_t blocklen, int32_t& written) override { written = blocklen; }
  int in = 0, out = 0, statuscalls = 0;
  bool carrieron = true, drain = false;
};

TEST_F(CommStreamBase, DerivedTestsOfTheBufferStatus)
{
  ScriptedStream s;
  EXPECT_FALSE(s.charavail());
  s.in = 3;
  EXPECT_TRUE(s.charavail());
  EXPECT_EQ(s.charcount(), 3);
  s.out = 60;
  // With 60 of 100 bytes used 40 are free: a block of 40 just fits, one of 41 does not.
  EXPECT_TRUE(s.readytosend(40));
  EXPECT_FALSE(s.readytosend(41));
}

TEST_F(CommStreamBase, FlushEndsAtOnceWithoutCarrierAndDrainsOtherwise)
{
  FakeClock fc;
  ClockGuard g(fc);
  ScriptedStream s;
  s.out = 50;
  s.carrieron = false;
  int slices = 0;
  s.flushoutbuffer([&] { ++slices; });
  // One look at the buffer is allowed, but with 50 bytes pending and no carrier there must be no
  // waiting round and so no callback.
  EXPECT_EQ(s.statuscalls, 1);
  EXPECT_EQ(slices, 0);

  s.carrieron = true;
  s.drain = true;
  s.out = 5;
  s.flushoutbuffer([&] { ++slices; });
  // One byte may remain in the count, so the test does not demand a completely empty buffer. The
  // callback must have run an even number of times, and at least twice.
  EXPECT_LE(s.out, 1);
  EXPECT_EQ(slices % 2, 0);
  EXPECT_GT(slices, 0);

  // A buffer that never drains ends with a time-out, not a hang.
  s.drain = false;
  s.out = 10;
  // The carrier is still on and the level stays at 10, so the time-out is the one way out of the
  // loop.
  s.setiotimeout(30);
  EXPECT_THROW(s.flushoutbuffer(nullptr), ENetcallTimeout);
}

TEST_F(CommStreamBase, EchoThatNeverComesFailsAfterHalfASecond)
{
  FakeClock fc;
  ClockGuard g(fc);
  ScriptedStream s;
  s.in = 0;
  // A value from before, to show that a failed echo clears the text and does not leave the old one
  // standing.
  s.errorstr = "old";
  MonoTime t0 = clock().now();
  EXPECT_FALSE(s.sendstring("ATZ\r", true));
  // Exact equality works because the fake clock moves only as far as the code under test waits.
  EXPECT_EQ(clock().now() - t0, std::chrono::milliseconds(500));
  EXPECT_EQ(s.errorstr, "");
  auto lines = test::loggedunder("ObjCOM");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "SendString: 4");
}

TEST_F(CommStreamBase, EchoOnATestLine)
{
  test::TestLine line(test::TestLine::Kind::socketpair);
  auto s = line.openstream();
  // The peer echoes in a thread-free way: it is written before the wait.
  line.peerwrite("stale");
  // sendstring does not return before the echo is in or its wait is over, so the peer has to
  // answer from a second thread. It reads the 6 bytes of the command and writes the same bytes
  // back.
  std::thread echo([&] { line.peerwrite(line.peerread(6)); });
  EXPECT_TRUE(s->sendstring("AT&F\r\n", true));
  echo.join();
  // The bytes "stale" were in the input before the send; they must be discarded, or they would
  // stand in front of the echo here.
  EXPECT_EQ(s->errorstr, "AT&F\r\n");
  // The log shows how many echo bytes came, never the text.
  for (const std::string& l : test::loggedunder("ObjCOM")) EXPECT_EQ(l.find("AT&F"), std::string::npos) << l;
}

}  // namespace
}  // namespace dunrik
