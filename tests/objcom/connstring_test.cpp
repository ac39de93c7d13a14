/*
 * Checks how a connection string becomes parameters and then an open stream. The ConnString tests
 * call parseconnstring alone and need no device; the CommInit tests go through comminit, which
 * returns a stream, or null with the reason in the global objcom::errorstr. That text, the log,
 * the port settings and the FOSSIL driver factory are shared state, so the tests put them back
 * when they are done.
 */
#include "objcom/connstring.h"

#include <gtest/gtest.h>

#include "logged.h"
#include "objcom/fossilstream.h"
#include "objcom/serialstream.h"
#include "testline.h"

namespace dunrik {
namespace {

// Keywords match in either case, and ':' and '=' both separate a key from its value. What a string
// leaves out keeps its default: port 0, 57600 and 8N1. IO and IRQ are accepted but do not change
// the port. A bad data digit drops the whole frame, so "xE1" gives 8N1 and not 8E1, whereas an
// unknown parity letter, as in "8X2", is taken over as it stands.
TEST(ConnString, ParsesPortSpeedAndFrame)
{
  struct Case {
    const char* s;
    TConnType type;
    int port;
    int32_t speed;
    uint8_t data;
    char parity;
    uint8_t stop;
    bool ignorecd, soft;
  } cases[] = {
      {"serial port:1 speed:115200", TConnType::cserial, 1, 115200, 8, 'N', 1, false, false},
      {"SERIAL Port:2 Parameters:7E1", TConnType::cserial, 2, 57600, 7, 'E', 1, false, false},
      {"SERIAL Port:2 Speed:57600 Parameters:8N1 IgnoreCD Flow:Soft", TConnType::cserial, 2,
       57600, 8, 'N', 1, true, true},
      {"SERIAL IO:3F8 IRQ:4 Speed:115200", TConnType::cserial, 0, 115200, 8, 'N', 1, false, false},
      {"FOSSIL Port:1 Speed:19200", TConnType::cfossil, 1, 19200, 8, 'N', 1, false, false},
      {"SERIAL  Port:3  Flow:Hard", TConnType::cserial, 3, 57600, 8, 'N', 1, false, false},
      {"SERIAL Port=4 Speed=2400", TConnType::cserial, 4, 2400, 8, 'N', 1, false, false},
      {"SERIAL Port:12", TConnType::cserial, 12, 57600, 8, 'N', 1, false, false},
      {"SERIAL Port:123", TConnType::cserial, 12, 57600, 8, 'N', 1, false, false},  // two digits
      {"SERIAL Parameters:8X2", TConnType::cserial, 0, 57600, 8, 'X', 2, false, false},
      {"SERIAL Parameters:xE1", TConnType::cserial, 0, 57600, 8, 'N', 1, false, false},
      {"SERIAL", TConnType::cserial, 0, 57600, 8, 'N', 1, false, false},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so that defaults are seen and not values from the row before.
    ConnParams p;
    ASSERT_EQ(parseconnstring(c.s, p), ConnParse::ok) << c.s;
    EXPECT_EQ(p.type, c.type) << c.s;
    EXPECT_EQ(p.port, c.port) << c.s;
    EXPECT_EQ(p.speed, c.speed) << c.s;
    EXPECT_EQ(p.databits, c.data) << c.s;
    EXPECT_EQ(p.parity, c.parity) << c.s;
    EXPECT_EQ(p.stopbits, c.stop) << c.s;
    EXPECT_EQ(p.ignorecd, c.ignorecd) << c.s;
    EXPECT_EQ(p.softflow, c.soft) << c.s;
  }
}

// TELNET falls back to port 23, while RAWIP without a port is a bad address. 99999 fails because
// it does not fit into 16 bits. The host keeps its case, and an IPv6 address keeps its brackets.
TEST(ConnString, AddressesOfTcpLines)
{
  struct Case {
    const char* s;
    ConnParse result;
    TConnType type;
    const char* host;
    uint16_t port;
    bool ignorecd;
  } cases[] = {
      {"RAWIP 127.0.0.1:24554", ConnParse::ok, TConnType::crawip, "127.0.0.1", 24554, false},
      {"telnet Bbs.Example.org:2323", ConnParse::ok, TConnType::ctelnet, "Bbs.Example.org", 2323, false},
      {"TELNET localhost", ConnParse::ok, TConnType::ctelnet, "localhost", 23, false},
      {"TELNET [::1]:2300 IgnoreCD", ConnParse::ok, TConnType::ctelnet, "[::1]", 2300, true},
      {"RAWIP localhost", ConnParse::badaddress, TConnType::crawip, "", 0, false},
      {"RAWIP host:99999", ConnParse::badaddress, TConnType::crawip, "", 0, false},
      {"RAWIP host:port", ConnParse::badaddress, TConnType::crawip, "", 0, false},
      {"RAWIP ", ConnParse::badaddress, TConnType::crawip, "", 0, false},
      {"TELNET a;b:23", ConnParse::badaddress, TConnType::ctelnet, "", 0, false},
      {"TELNET [::1", ConnParse::badaddress, TConnType::ctelnet, "", 0, false},
  };
  for (const Case& c : cases) {
    ConnParams p;
    ASSERT_EQ(parseconnstring(c.s, p), c.result) << c.s;
    // The type is compared for bad addresses too: it is set even when the rest of the string is
    // refused. Host and port of such rows are fillers, hence the jump below.
    EXPECT_EQ(p.type, c.type) << c.s;
    if (c.result != ConnParse::ok) continue;
    EXPECT_EQ(p.host, c.host) << c.s;
    EXPECT_EQ(p.tcpport, c.port) << c.s;
    EXPECT_EQ(p.ignorecd, c.ignorecd) << c.s;
  }
}

class CommInit : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resetdebuglog();
    // A marker that lets a test tell a failure which writes a text from one which leaves the old
    // text alone.
    objcom::errorstr = "earlier";
  }
  void TearDown() override
  {
    resetdebuglog();
    objcom::errorstr.clear();
    resetsettings();
  }
};

TEST_F(CommInit, FailuresAndTheirTexts)
{
  // Three outcomes: an unknown type and a bad address write their own texts, a malformed number
  // writes none. A key with nothing behind it, as in "Port: Speed:2400", counts as malformed and
  // does not fall back to the default. The type must be the very first thing in the string, so a
  // leading blank makes it unknown.
  struct Case {
    const char* s;
    const char* errorstr;
  } cases[] = {
      {"", "Unknown connection type specified"},
      {"ISDN Port:1", "Unknown connection type specified"},
      {" SERIAL Port:1", "Unknown connection type specified"},
      {"SERIAL Port:1 Speed:fast", "earlier"},  // invalid number: text unchanged
      {"SERIAL Port: Speed:2400", "earlier"},
      {"SERIAL Speed:", "earlier"},
      {"RAWIP nohost", "Invalid host or port in connection string"},
  };
  for (const Case& c : cases) {
    // Set again for each row, since the rows before may have overwritten it.
    objcom::errorstr = "earlier";
    EXPECT_EQ(comminit(c.s), nullptr) << c.s;
    EXPECT_EQ(objcom::errorstr, c.errorstr) << c.s;
  }
}

TEST_F(CommInit, OpensTheSerialPortTheStringNames)
{
  test::TestLine line;
  line.asport(2);
  auto c = comminit("serial port:2 speed:2400 parameters:7e1 ignorecd");
  ASSERT_NE(c, nullptr) << objcom::errorstr;
  // The concrete class is needed to ask for the device, which proves that port 2 led to the test
  // line.
  auto* ser = dynamic_cast<tSerialStream*>(c.get());
  ASSERT_NE(ser, nullptr);
  EXPECT_EQ(ser->device(), line.device());
  EXPECT_TRUE(c->ignorecd);
  // The line really drops its carrier here; the stream must go on reporting one because the string
  // said ignorecd.
  line.setcarrier(false);
  EXPECT_TRUE(c->carrier());
  EXPECT_EQ(test::loggedunder("ObjCOM").front(), "P2 S2400 7E1");

  // The port is in use now: the device's text comes through.
  EXPECT_EQ(comminit("SERIAL Port:2"), nullptr);
  EXPECT_EQ(objcom::errorstr, "Comport already opened");
  // Closed only now, because the second attempt above needs the port to be still held.
  c->close();
}

TEST_F(CommInit, PortZeroIsTheModemDevice)
{
  test::TestLine line;
  line.asport(0);
  auto c = comminit("SERIAL IO:3F8 IRQ:4 Speed:115200");
  ASSERT_NE(c, nullptr) << objcom::errorstr;
  EXPECT_EQ(dynamic_cast<tSerialStream*>(c.get())->device(), line.device());
  // The log names the device path where a numbered port would show its number, as in "P2" above.
  EXPECT_EQ(test::loggedunder("ObjCOM").front(), "P/dev/modem S115200 8N1");
  // Ports count from 1 and the ttyS devices from 0, so port 7 is ttyS6.
  EXPECT_EQ(serialdevicepath(7), "/dev/ttyS6");
}

TEST_F(CommInit, FossilStreamsUseTheInstalledDriver)
{
  struct Silent : FossilDriver {
    // Answers every call with AX 0, so the initialisation never sees the signature of a driver.
    void intr14(FossilRegs& r) override { r.setax(0); }
  };
  setfossildriverfactory([] { return std::make_shared<Silent>(); });
  EXPECT_EQ(comminit("FOSSIL Port:1"), nullptr);
  EXPECT_EQ(objcom::errorstr, "FOSSIL driver not found");
  // The factory is global; left in place, it would hand the mute driver to later FOSSIL streams.
  setfossildriverfactory(nullptr);
}

}  // namespace
}  // namespace dunrik
