// The modem dial-up against the Python modem emulator on a pty: init
// strings, dialling several numbers with redial waits, the connect reply
// and its speed, RING postponing a redial, the keys of the dial-up and the
// hang-up as the modem sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "transport/modem.h"
#include "../objcom/testline.h"
#include "../platform/scratch.h"
#include "modem_testutil.h"

namespace dunrik {
namespace {

using test::ModemEmulator;
using test::RecordingSink;

int count(const std::vector<std::string>& v, const std::string& s)
{
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

std::vector<std::string> filelines(const std::string& fn)
{
  std::vector<std::string> out;
  std::ifstream in(fn);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(ModemLines, ConnectSpeed)
{
  struct Case {
    const char* reply;
    int32_t speed;
  } cases[] = {
      {"CONNECT 28800/V42BIS", 28800}, {"CONNECT 14400", 14400}, {"CONNECT 115200", 115200},
      {"CONNECT 1200/75", 1200},       {"CONNECT 33600", 0},     {"CONNECT 31200", 0},
      {"CONNECT", 0},                  {"CONNECT 200", 0},       {"CONNECT 300", 300},
      {"CONNECT 99999999999999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(bauddetect(c.reply), c.speed) << c.reply;
}

TEST(ModemLines, PhoneNumberListsRotate)
{
  EXPECT_EQ(countphonenumbers(""), 1);
  EXPECT_EQ(countphonenumbers(" 123 "), 1);
  EXPECT_EQ(countphonenumbers("1  2 3"), 3);
  std::string list = " 0631-1   0631-2 0631-3 ";
  EXPECT_EQ(getnextphonenumber(list), "0631-1");
  EXPECT_EQ(list, "0631-2 0631-3 0631-1");
  EXPECT_EQ(getnextphonenumber(list), "0631-2");
  EXPECT_EQ(getnextphonenumber(list), "0631-3");
  EXPECT_EQ(getnextphonenumber(list), "0631-1");
  std::string one = "42";
  EXPECT_EQ(getnextphonenumber(one), "42");
  EXPECT_EQ(one, "42");
}

class ModemDialTest : public ::testing::Test {
 protected:
  static constexpr double k = 10;  // program seconds per real second
  // Upper bounds on waits leave several program seconds (a few hundred real
  // milliseconds) for a loaded machine; the lower bounds carry the checks.

  void SetUp() override
  {
    line.asport(1);
    keys.clk = &clk;
  }
  void TearDown() override { nc.reset(); }

  std::unique_ptr<ModemEmulator> emulator(std::vector<std::string> options)
  {
    return std::make_unique<ModemEmulator>(line.peerfd(), clk, options);
  }
  TModemNetcall& make(const std::string& comminit = "SERIAL Port:1 Speed:57600")
  {
    nc = std::make_unique<TModemNetcall>(
        comminit, std::make_unique<RecordingSink>(&lines, &countdowns, &restarts));
    nc->keysource = keys.source();
    return *nc;
  }
  std::vector<std::string> progress() const { return test::texts(lines); }
  double now() { return clk.seconds(); }

  test::ScaledClock clk{k};
  ClockGuard guard{clk};
  test::TestLine line;
  test::Scratch dir;
  test::ScriptedKeys keys;
  std::vector<RecordingSink::Line> lines;
  int countdowns = 0, restarts = 0;
  std::unique_ptr<TModemNetcall> nc;
};

TEST_F(ModemDialTest, BusyOnEveryTryDialsTheNumbersInTurn)
{
  auto m = emulator({"--dial", "BUSY", "--dial-delay", "2"});
  TModemNetcall& n = make();
  n.phonenumbers = "0631-123 0631-456";
  EXPECT_FALSE(n.connect());
  EXPECT_FALSE(n.connected());
  EXPECT_EQ(n.phonenumber(), "");

  // Every attempt after a full initialisation, numbers in rotation, dashes
  // removed.
  EXPECT_EQ(m->texts("CMD"), (std::vector<std::string>{"ATZ", "ATD0631123", "ATZ", "ATD0631456",
                                                       "ATZ", "ATD0631123"}));
  auto p = progress();
  EXPECT_EQ(count(p, "Dial 0631-123 try 1"), 1);
  EXPECT_EQ(count(p, "Dial 0631-456 try 2"), 1);
  EXPECT_EQ(count(p, "Dial 0631-123 try 3"), 1);
  EXPECT_EQ(count(p, "BUSY"), 3);
  EXPECT_EQ(count(p, "No connect"), 3);
  EXPECT_EQ(count(p, "Wait for next dial attempt"), 3);
  EXPECT_EQ(countdowns, 5);  // three connect waits, two redial waits

  // 40 s redial wait between a busy reply and the next initialisation
  // (plus the second after "No connect").
  auto busy = m->events("SENT");
  auto inits = m->events("CMD");
  std::vector<double> busyat, initat;
  for (auto& e : busy)
    if (e.text == "BUSY") busyat.push_back(e.t);
  for (auto& e : inits)
    if (e.text == "ATZ") initat.push_back(e.t);
  ASSERT_EQ(busyat.size(), 3u);
  ASSERT_EQ(initat.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_GE(initat[i + 1] - busyat[i], 41.0);
    EXPECT_LE(initat[i + 1] - busyat[i], 48.0);
  }
}

TEST_F(ModemDialTest, InitCommandsWaitForTheirRepliesAndPause)
{
  auto m = emulator({"--silent"});
  TModemNetcall& n = make();
  n.phonenumbers = "123";
  n.commandinit = "ATZ \\\\ AT&F~ATX4";
  EXPECT_FALSE(n.connect());  // no reply within the init time: no dialling
  EXPECT_EQ(m->texts("CMD"), (std::vector<std::string>{"ATZ", "AT&FATX4"}));
  EXPECT_TRUE(m->texts("DIAL").empty());
  double atz = m->events("CMD")[0].t, first = -1, second = -1;
  for (auto& e : m->events("CHUNK")) {
    if (e.text.find("AT&F") != std::string::npos) first = e.t;
    if (e.text.find("ATX4") != std::string::npos) second = e.t;
  }
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  // The emulator stamps what it reads, a few real milliseconds late now
  // and then: the bounds allow for that (a program second is 40 ms here).
  EXPECT_GE(first - atz, 9.7);  // the first command waited its 10 s
  EXPECT_LE(first - atz, 15.0);
  EXPECT_GE(second - first, 0.75);  // the pause of "~"
  EXPECT_LE(second - first, 4.0);
}

TEST_F(ModemDialTest, CarrierReplyConnectsAndHangUpReachesTheModem)
{
  auto m = emulator({"--dial", "CARRIER 14400", "--dial-delay", "2"});
  TModemNetcall& n = make();
  n.slogfilename("*" + (dir / "net.log"));
  n.phonenumbers = "555-1";
  n.commandinit = "ATZ\\\\ATM0";
  ASSERT_TRUE(n.connect());
  EXPECT_TRUE(n.connected());
  EXPECT_EQ(n.linespeed(), 14400);
  EXPECT_EQ(n.connectstring(), "CONNECT 14400");
  EXPECT_EQ(n.phonenumber(), "5551");
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(m->texts("CMD"), (std::vector<std::string>{"ATZ", "ATM0", "ATD5551"}));

  int drops = line.modem().dtrdrops;
  n.disconnect();
  EXPECT_FALSE(n.connected());
  EXPECT_EQ(line.modem().dtrdrops, drops + 1);
  EXPECT_TRUE(line.modem().dtr);
  EXPECT_EQ(count(progress(), "Hanging up"), 1);
  // The modem saw the escape, then the hang-up command.
  double tries = 0;
  while (m->texts("HANGUP").empty() && tries++ < 100)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto esc = m->events("ESCAPE");
  auto hang = m->events("HANGUP");
  ASSERT_EQ(esc.size(), 1u);
  ASSERT_EQ(hang.size(), 1u);
  EXPECT_EQ(hang[0].text, "AT H0");
  EXPECT_LE(esc[0].t, hang[0].t);  // same millisecond on a fast run

  nc.reset();
  auto log = filelines(dir / "net.log");
  ASSERT_EQ(log.size(), 3u);
  std::regex form("^(.) \\d\\d:\\d\\d:\\d\\d  (.*)\r$");
  std::smatch mt;
  ASSERT_TRUE(std::regex_match(log[0], mt, form)) << log[0];
  EXPECT_EQ(mt[1].str() + mt[2].str(), "=CONNECT 14400");
  ASSERT_TRUE(std::regex_match(log[1], mt, form));
  EXPECT_EQ(mt[1].str() + mt[2].str(), "=hangup");
  ASSERT_TRUE(std::regex_match(log[2], mt, form));
  EXPECT_EQ(mt[1].str() + mt[2].str(), "-exiting");
}

TEST_F(ModemDialTest, RingPostponesTheRedial)
{
  auto m = emulator({"--dial", "BUSY", "--dial-delay", "2", "--rings", "3", "--ring-every", "5"});
  TModemNetcall& n = make();
  n.phonenumbers = "42";
  n.maxdialattempts = 2;
  EXPECT_FALSE(n.connect());
  std::vector<double> rings, inits;
  for (auto& e : m->events("SENT"))
    if (e.text == "RING") rings.push_back(e.t);
  for (auto& e : m->events("CMD"))
    if (e.text == "ATZ") inits.push_back(e.t);
  ASSERT_EQ(rings.size(), 3u);
  ASSERT_EQ(inits.size(), 2u);
  EXPECT_EQ(count(progress(), "Ring detected"), 3);
  // After the last RING the wait runs its full 40 s.
  EXPECT_GE(inits[1] - rings[2], 39.5);  // the two clocks read apart by a hair
  EXPECT_LE(inits[1] - rings[2], 46.0);
}

TEST_F(ModemDialTest, SpaceEndsTheRedialWaitButNotTheConnectWait)
{
  auto m = emulator({"--dial", "BUSY", "--dial-delay", "3"});
  TModemNetcall& n = make();
  n.phonenumbers = "42";
  n.maxdialattempts = 2;
  // Space while the modem dials (ignored), Space in the redial wait.
  keys.keys = {{2.5, " "}, {12.0, " "}};
  keys.arm();
  EXPECT_FALSE(n.connect());
  auto p = progress();
  EXPECT_EQ(count(p, "BUSY"), 2);  // the first wait lasted until the reply
  std::vector<double> inits;
  for (auto& e : m->events("CMD"))
    if (e.text == "ATZ") inits.push_back(e.t);
  ASSERT_EQ(inits.size(), 2u);
  EXPECT_GE(inits[1] - keys.base, 11.5);
  EXPECT_LE(inits[1] - keys.base, 17.0);
}

TEST_F(ModemDialTest, PlusAndMinusMoveTheWait)
{
  auto m = emulator({"--dial", "BUSY", "--dial-delay", "2"});
  TModemNetcall& n = make();
  n.phonenumbers = "42";
  n.maxdialattempts = 2;
  // +1, +1 (the mouse's pseudo key), +1, -1: the redial wait is 42 s.
  keys.keys = {{10.0, std::string("+\0\xf8+-", 5)}};
  keys.arm();
  EXPECT_FALSE(n.connect());
  double busy = m->events("SENT")[0].t;
  std::vector<double> inits;
  for (auto& e : m->events("CMD"))
    if (e.text == "ATZ") inits.push_back(e.t);
  ASSERT_EQ(inits.size(), 2u);
  EXPECT_GE(inits[1] - busy, 43.0);
  EXPECT_LE(inits[1] - busy, 50.0);
}

TEST_F(ModemDialTest, EscDuringTheConnectWaitBreaksOff)
{
  auto m = emulator({"--dial", "SILENT"});
  TModemNetcall& n = make();
  n.phonenumbers = "42";
  keys.keys = {{5.0, "\x1b"}};
  keys.arm();
  double start = now();
  EXPECT_FALSE(n.connect());
  EXPECT_LT(now() - start, 10.0);
  EXPECT_TRUE(n.gotuserbreak());
  auto p = progress();
  EXPECT_EQ(count(p, "Got user break"), 1);
  EXPECT_EQ(m->texts("DIAL").size(), 1u);
}

TEST_F(ModemDialTest, DirectLineNeedsNoModem)
{
  TModemNetcall& n = make();
  n.slogfilename("*" + (dir / "net.log"));
  int drops = line.modem().dtrdrops;
  ASSERT_TRUE(n.connect());
  EXPECT_TRUE(n.connected());
  n.disconnect();
  EXPECT_EQ(line.peerread(1, std::chrono::milliseconds(100)), "");
  EXPECT_EQ(line.modem().dtrdrops, drops);
  nc.reset();
  auto log = filelines(dir / "net.log");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].substr(12), "CONNECT\r");
  EXPECT_EQ(log[1].substr(12), "hangup\r");
  EXPECT_EQ(log[2].substr(12), "exiting\r");
}

TEST_F(ModemDialTest, LineThatCannotBeOpened)
{
  TModemNetcall& n = make("MODEM Port:1");
  n.slogfilename("*" + (dir / "net.log"));
  n.phonenumbers = "42";
  EXPECT_FALSE(n.connect());
  EXPECT_FALSE(n.active());
  EXPECT_EQ(n.errormsg(), "Unknown connection type specified");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().cls, mcError);
  EXPECT_EQ(lines.back().text, "Unknown connection type specified");
  nc.reset();
  auto log = filelines(dir / "net.log");
  ASSERT_GE(log.size(), 1u);
  EXPECT_EQ(log[0].substr(0, 1), "%");
  EXPECT_EQ(log[0].substr(12), "Unknown connection type specified\r");
}

TEST_F(ModemDialTest, BreakCarrierAndTimeoutTests)
{
  nc = std::make_unique<TModemNetcall>(line.openstream(),
                                       std::make_unique<RecordingSink>(&lines));
  nc->keysource = keys.source();
  TModemNetcall& n = *nc;
  n.slogfilename("*" + (dir / "net.log"));
  n.timer().settimeout(100);
  keys.keys = {{0, "x"}};
  EXPECT_NO_THROW(n.testtimeout());  // another key is dropped
  EXPECT_TRUE(keys.pending.empty());
  keys.keys = {{0, "\x1b"}};
  EXPECT_THROW(n.testtimeout(), ENetcallBreak);
  EXPECT_THROW(n.testbreak(), ENetcallBreak);  // stays noted
  EXPECT_EQ(count(progress(), "User break - aborting..."), 1);
  n.timer().settimeout(0);
  EXPECT_THROW(n.testtimeout(), ENetcallTimeout);
  line.setcarrier(false);
  EXPECT_THROW(n.testbreak(), ENetcallHangup);
  line.setcarrier(true);
  nc.reset();
  auto log = filelines(dir / "net.log");
  ASSERT_EQ(log.size(), 3u);  // user break, hangup (connected line), exiting
  EXPECT_EQ(log[0].substr(0, 1) + log[0].substr(12), "-User break.\r");
}

}  // namespace
}  // namespace dunrik
