/*
 * Checks how a netcall hands out progress output, what its errors say, how a timer bounds a
 * stalled line, and how format strings expand. One output call takes two paths: the sink gets the
 * class, format and arguments unformatted, while the debug log gets the finished text. The
 * fixture's call list and free counter outlive the sinks that write to them, and its debug log is
 * reset around each test. The line test runs on a replaced clock, so its bounds are program time.
 */
#include "transport/netcall.h"

#include <gtest/gtest.h>

#include "../objcom/logged.h"
#include "../objcom/testline.h"

namespace dunrik {
namespace {

struct Call {
  TMsgClass cls;
  std::string format;
  FmtArgs args;
};

// Holds references only, so the calls and the counter must outlive the sink; the count can then be
// read after the sink is gone.
class RecordingSink : public TProgressOutput {
 public:
  RecordingSink(std::vector<Call>& calls, int& freed) : calls_(calls), freed_(freed) {}
  ~RecordingSink() override { ++freed_; }
  void writefmt(TMsgClass cls, const std::string& format, const FmtArgs& args) override
  {
    calls_.push_back({cls, format, args});
  }

 private:
  std::vector<Call>& calls_;
  int& freed_;
};

class Netcall : public ::testing::Test {
 protected:
  void SetUp() override { resetdebuglog(); }
  void TearDown() override { resetdebuglog(); }
  std::vector<Call> calls;
  int freed = 0;
};

TEST_F(Netcall, OutputReachesSinkAndDebugLog)
{
  TNetcall n(std::make_unique<RecordingSink>(calls, freed));
  n.output(mcInfo, "Dial %s try %d", {"0631-12345", 3});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].cls, mcInfo);
  EXPECT_EQ(calls[0].format, "Dial %s try %d");
  EXPECT_EQ(calls[0].args, (FmtArgs{"0631-12345", 3}));
  EXPECT_EQ(test::loggedunder("netcall"),
            std::vector<std::string>{"Output mcInfo: Dial 0631-12345 try 3"});
}

// An empty format still reaches the sink, but leaves no line in the debug log.
TEST_F(Netcall, EmptyFormatOnlyRefreshes)
{
  TNetcall n(std::make_unique<RecordingSink>(calls, freed));
  n.output(mcVerbose, "");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].cls, mcVerbose);
  EXPECT_EQ(calls[0].format, "");
  EXPECT_TRUE(test::loggedunder("netcall").empty());
}

TEST_F(Netcall, WithoutSinkStillLogsEveryClass)
{
  TNetcall n;
  // Indexed by the class value, so the order must follow the enumeration from 0: class 3 must log
  // "Output mcInfo: x3".
  const char* names[] = {"mcDefault", "mcDebug", "mcVerbose", "mcInfo",
                         "mcError",   "mcFatal", "mcPanic"};
  for (int c = mcDefault; c <= mcPanic; ++c) n.output(static_cast<TMsgClass>(c), "x%d", {c});
  auto lines = test::loggedunder("netcall");
  ASSERT_EQ(lines.size(), 7u);
  for (int c = 0; c < 7; ++c)
    EXPECT_EQ(lines[static_cast<std::size_t>(c)],
              std::string("Output ") + names[c] + ": x" + std::to_string(c));
  EXPECT_LT(mcInfo, mcError);
  EXPECT_LT(mcError, mcPanic);
}

TEST_F(Netcall, FreeingTheNetcallFreesItsSinkOnce)
{
  {
    TNetcall n(std::make_unique<RecordingSink>(calls, freed));
    EXPECT_EQ(freed, 0);
  }
  EXPECT_EQ(freed, 1);
  {
    TNetcall n;
    // A sink assigned after construction is owned just the same, taking the count from 1 to 2.
    n.progressoutput = std::make_unique<RecordingSink>(calls, freed);
  }
  EXPECT_EQ(freed, 2);
}

TEST(NetcallErrors, TextsAndFamily)
{
  auto check = [](const ENetcall& e, const char* text) { EXPECT_STREQ(e.what(), text); };
  check(ENetcallHangup(), "carrier lost");
  check(ENetcallBreak(), "user break");
  check(ENetcallTimeout(), "timeout");
  try {
    throw ENetcallTimeout();
  } catch (const ENetcall& e) {
    EXPECT_NE(dynamic_cast<const ENetcallTimeout*>(&e), nullptr);
  }
  static_assert(std::is_base_of_v<std::exception, ENetcall>);
}

TEST(NetcallLine, SilentPeerEndsWithTheTimersTimeout)
{
  test::TestLine line(test::TestLine::Kind::socketpair);
  auto s = line.openstream();
  FakeClock fc;
  ClockGuard g(fc);
  TTimer t;
  t.settimeout(5);
  bindtimer(*s, t);
  // A key handler gives the wait two more seconds while it runs.
  int looks = 0;
  // Only the first look extends the timer; doing so on every look would keep moving the end away.
  // Five seconds plus two gives the 7 expected below, with 100 ms of slack.
  s->setidle([&] {
    if (++looks == 1) t.settimeout(t.secstotimeout() + 2);
  });
  MonoTime t0 = clock().now();
  EXPECT_THROW(s->getchar(), ENetcallTimeout);
  EXPECT_GE(clock().now() - t0, std::chrono::seconds(7));
  EXPECT_LT(clock().now() - t0, std::chrono::milliseconds(7100));
  // Writes that find no room wait under the same bound.
  s->setidle(nullptr);
  t.settimeout(3);
  // The peer reads nothing, so a megabyte fills the socket buffers and the send has to wait.
  std::string big(1 << 20, 'x');
  int32_t w = 0;
  EXPECT_THROW(s->sendblock(big.data(), static_cast<int32_t>(big.size()), w), ENetcallTimeout);
  // The timer has run out by now; once it is unbound, the same stream can read again.
  unbindtimer(*s);
  line.peerwrite("!");
  EXPECT_EQ(s->getchar(), '!');
}

TEST(FormatLine, Directives)
{
  // Argument indexes count from 0, so "%1:s %0:s" takes the second text first. A precision pads
  // integers with zeros (7 becomes 007) but cuts texts (abcdef becomes ab), and -1 under %u wraps
  // to 2^32 - 1.
  struct Case {
    const char* format;
    FmtArgs args;
    const char* result;
  } cases[] = {
      {"plain", {}, "plain"},
      {"%d%%", {50}, "50%"},
      {"%5d|%-5d|%.3d", {42, 42, 7}, "   42|42   |007"},
      {"%d", {-12}, "-12"},
      {"%x", {255}, "FF"},
      {"%u", {-1}, "4294967295"},
      {"%s and %s", {"a", std::string("b")}, "a and b"},
      {"%.2s|%6s|%-4s|", {"abcdef", "xy", "z"}, "ab|    xy|z   |"},
      {"%f", {1.5}, "1.50"},
      {"%.1f", {2}, "2.0"},
      {"%n", {1234567.0}, "1,234,567.00"},
      {"%1:s %0:s", {"world", "hello"}, "hello world"},
      {"%s", {65}, "65"},         // a number where a text was asked
      {"%d", {"many"}, "many"},   // a text where a number was asked
      {"%s %s", {"one"}, "one "},  // a missing argument
      {"cut %", {}, "cut %"},
      {"%c", {'x'}, "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatline(c.format, c.args), c.result) << c.format;
}

}  // namespace
}  // namespace dunrik
