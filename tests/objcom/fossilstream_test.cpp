/*
 * Checks TFossilStream at the level of INT 14h: which registers and blocks it hands to the driver,
 * and what it makes of the answers. A recording driver stands below the stream; a test sets its
 * answers, runs an operation and then looks through the recorded calls. Block data travels through
 * emulated DOS memory addressed by ES:DI. The last test replaces the recorder with the built-in
 * driver and sends bytes over a real test line.
 */
#include "objcom/fossilstream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <thread>

#include "objcom/connstring.h"
#include "testline.h"

namespace dunrik {
namespace {

// A FOSSIL driver that records every call (the registers it was given and,
// for block calls, the block) and answers from a script.
class RecordingFossilDriver : public FossilDriver {
 public:
  // The registers as they were on entry. DX carries the port counted from 0, CX the length of a
  // block.
  struct Call {
    uint8_t ah, al;
    uint16_t bx, cx, dx, es, di;
    std::string block;  // the conventional block handed in (block calls)
  };
  void intr14(FossilRegs& r) override
  {
    // Copied before the switch, because the answers overwrite AX and with it the function number.
    Call c{r.ah(), r.al(), r.bx(), r.cx(), r.dx(), r.es, r.di(), {}};
    // Real-mode addressing: segment times 16 plus offset, so 1000:0020 is linear 0x10020.
    uint32_t linear = static_cast<uint32_t>(r.es) * 16 + r.di();
    // Taken before the answer is written. For 0x19 this is the data to send; for 0x18 and 0x1B it
    // is whatever the buffer held before the driver filled it.
    if (c.ah == 0x18 || c.ah == 0x19 || c.ah == 0x1B)
      c.block.assign(reinterpret_cast<char*>(dosmemory(linear)), r.cx());
    calls.push_back(c);
    switch (c.ah) {
      // 0x1954 in AX is the signature by which a FOSSIL driver reports itself; anything else means
      // that none is there.
      case 0x04: r.setax(installed ? 0x1954 : 0x0000); break;
      case 0x03: r.setahal(status_ah, status_al); break;
      case 0x02: r.setahal(0, static_cast<uint8_t>('R')); break;
      case 0x18: {
        // Hands out no more than the caller's CX; what does not fit stays in incoming for the next
        // call.
        int32_t n = std::min<int32_t>(r.cx(), static_cast<int32_t>(incoming.size()));
        std::memcpy(dosmemory(linear), incoming.data(), static_cast<std::size_t>(n));
        incoming.erase(0, static_cast<std::size_t>(n));
        r.setax(static_cast<uint16_t>(n));
        break;
      }
      case 0x19: {
        // AX returns how much was taken, which may be less than offered; the caller has to offer
        // the rest again.
        int32_t n = std::min<int32_t>(r.cx(), acceptpercall);
        sent.append(c.block, 0, static_cast<std::size_t>(n));
        r.setax(static_cast<uint16_t>(n));
        break;
      }
      case 0x1B: {
        uint8_t* p = dosmemory(linear);
        // The words are little-endian: 0x00, 0x08 is 0x0800, or 2048. The pointer is stored offset
        // first, and E000:0010 is linear 0xE0010, where the text is put below.
        uint8_t rec[24] = {24, 0, 5, 1, 0x10, 0x00, 0x00, 0xE0,  // ident at E000:0010
                           0x00, 0x08, 0x00, 0x06,              // input 2048, 1536 free
                           0x00, 0x04, 0x00, 0x03,              // output 1024, 768 free
                           80, 25, 0, 0, 0, 0, 0, 0};
        std::memcpy(p, rec, std::min<std::size_t>(r.cx(), 24));
        std::strcpy(reinterpret_cast<char*>(dosmemory(0xE0010)), "Test FOSSIL 5.0");
        r.setax(24);
        break;
      }
      default: break;
    }
  }
  std::vector<Call> functions(uint8_t ah) const
  {
    std::vector<Call> r;
    for (auto& c : calls)
      if (c.ah == ah) r.push_back(c);
    return r;
  }
  std::vector<Call> calls;
  bool installed = true;
  // As preset: room to send (0x20 in AH), no byte received (0x01 clear) and carrier present (0x80
  // in AL).
  uint8_t status_ah = 0x60, status_al = 0x88;
  // Far above anything a 16-bit CX can ask for, so there is no limit until a test sets one.
  int32_t acceptpercall = 1 << 30;
  std::string incoming, sent;
};

struct Fossil : ::testing::Test {
  // Must stay declared before the stream, which is constructed from it. The test keeps its own
  // reference in order to script and inspect the driver.
  std::shared_ptr<RecordingFossilDriver> drv = std::make_shared<RecordingFossilDriver>();
  TFossilStream s{drv};
};

TEST_F(Fossil, OpenInitialisesThenSetsTheLine)
{
  EXPECT_TRUE(s.open(1, 57600, 8, 'N', 1));
  ASSERT_EQ(drv->calls.size(), 2u);
  // The order matters: 0x04 initialises the driver, and only then does 0x00 set the line. Port 1
  // is 0 in DX.
  EXPECT_EQ(drv->calls[0].ah, 0x04);
  EXPECT_EQ(drv->calls[0].dx, 0);
  EXPECT_EQ(drv->calls[0].bx, 0x4F50);
  EXPECT_EQ(drv->calls[1].ah, 0x00);
  EXPECT_EQ(drv->calls[1].al, 0x23);
  EXPECT_EQ(drv->calls[1].dx, 0);
  EXPECT_TRUE(s.initsucceeded());
  EXPECT_EQ(s.gethandle(), 0);
  // The rate reported is 115200 although the line was opened with 57600.
  EXPECT_EQ(s.getbpsrate(), 115200);
}

TEST_F(Fossil, WithoutADriverOpenStillSucceeds)
{
  drv->installed = false;
  // The result of open does not tell whether a driver answered; initsucceeded does. openkeep
  // differs and returns false itself.
  EXPECT_TRUE(s.open(3, 19200, 8, 'N', 1));
  EXPECT_FALSE(s.initsucceeded());
  EXPECT_EQ(drv->calls[0].dx, 2);
  EXPECT_FALSE(s.openkeep(3));
  EXPECT_EQ(drv->calls.back().ah, 0x04);  // openkeep does not set the line
}

// Bits 7-5 hold the speed, 4-3 the parity, bit 2 the second stop bit and bits 1-0 the data bits
// less 5. 2400 7E1 is 101 11 0 10, or 0xBA. Speeds without a code of their own, such as 300 and
// 115200, share 001 with 38400 and 57600. A lower-case 'e' is not taken as even: the row expects
// the parity bits clear.
TEST_F(Fossil, LineParameterByte)
{
  struct Case {
    int32_t bps;
    char parity;
    uint8_t data, stop, expected;
  } cases[] = {
      {57600, 'N', 8, 1, 0x23}, {2400, 'E', 7, 1, 0xBA}, {19200, 'E', 7, 2, 0x1E},
      {1200, 'N', 8, 1, 0x83},  {4800, 'O', 7, 1, 0xCA}, {9600, 'N', 6, 2, 0xE5},
      {300, 'N', 8, 1, 0x23},   {38400, 'N', 5, 1, 0x20}, {115200, 'e', 8, 1, 0x23},
  };
  for (const Case& c : cases) {
    drv->calls.clear();
    EXPECT_TRUE(s.setline(c.bps, c.parity, c.data, c.stop));
    ASSERT_EQ(drv->calls.size(), 1u);
    EXPECT_EQ(drv->calls[0].ah, 0x00);
    EXPECT_EQ(drv->calls[0].al, c.expected) << c.bps << c.parity << int(c.data) << int(c.stop);
  }
}

TEST_F(Fossil, StatusCallsAndSimpleFunctions)
{
  s.openkeep(2);
  drv->calls.clear();
  // 0x21 is a received byte (0x01) plus room to send (0x20). The status has just a bit for room,
  // so readytosend says yes even to 5000 bytes.
  drv->status_ah = 0x21;
  drv->status_al = 0x80;
  EXPECT_TRUE(s.charavail());
  EXPECT_TRUE(s.readytosend(5000));
  EXPECT_TRUE(s.carrier());
  uint8_t ls, ms;
  s.getmodemstatus(ls, ms);
  EXPECT_EQ(ls, 0x21);
  EXPECT_EQ(ms, 0x80);
  drv->status_ah = 0;
  drv->status_al = 0x08;
  EXPECT_FALSE(s.charavail());
  EXPECT_FALSE(s.readytosend(1));
  EXPECT_FALSE(s.carrier());
  // Three queries, getmodemstatus and three queries again: each asks the driver anew, nothing is
  // remembered in between.
  EXPECT_EQ(drv->functions(0x03).size(), 7u);

  // With IgnoreCD the carrier needs no call.
  drv->calls.clear();
  s.ignorecd = true;
  EXPECT_TRUE(s.carrier());
  EXPECT_TRUE(drv->calls.empty());

  // For setflow AL is a bit mask: the first argument gives 1, the third 2, and all three together
  // 11, so the second accounts for 8.
  struct Case {
    std::function<void()> op;
    uint8_t ah, al;
  } cases[] = {
      {[&] { s.setdtr(true); }, 0x06, 1},       {[&] { s.setdtr(false); }, 0x06, 0},
      {[&] { s.purgeoutbuffer(); }, 0x09, 0},  {[&] { s.purgeinbuffer(); }, 0x0A, 0},
      {[&] { s.setflow(true, false, false); }, 0x0F, 1},
      {[&] { s.setflow(true, true, true); }, 0x0F, 11},
      {[&] { s.setflow(false, false, true); }, 0x0F, 2},
      {[&] { s.close(); }, 0x05, 0},
  };
  for (const Case& c : cases) {
    drv->calls.clear();
    c.op();
    ASSERT_EQ(drv->calls.size(), 1u);
    EXPECT_EQ(drv->calls[0].ah, c.ah);
    EXPECT_EQ(drv->calls[0].al, c.al) << int(c.ah);
    // Opened as port 2, so DX is 1 in every call.
    EXPECT_EQ(drv->calls[0].dx, 1);
  }
  // Receiving: the status first, the receive call once a byte is there;
  // a line that stays silent ends with a time-out.
  drv->calls.clear();
  drv->status_ah = 0x01;
  EXPECT_EQ(s.getchar(), 'R');
  ASSERT_EQ(drv->calls.size(), 2u);
  EXPECT_EQ(drv->calls[0].ah, 0x03);
  EXPECT_EQ(drv->calls[1].ah, 0x02);
  {
    FakeClock fc;
    ClockGuard g(fc);
    drv->status_ah = 0;
    s.setiotimeout(20);
    EXPECT_THROW(s.getchar(), ENetcallTimeout);
    // The record was not cleared, so this one receive call is that of the successful getchar
    // above; the one that timed out never got past asking for the status.
    EXPECT_TRUE(drv->functions(0x02).size() == 1u);
  }

  drv->calls.clear();
  // With dontclose set, close must leave the driver alone: not even the 0x05 call goes out.
  s.dontclose = true;
  s.close();
  EXPECT_TRUE(drv->calls.empty());
}

TEST_F(Fossil, BlocksGoThroughConventionalMemory)
{
  s.openkeep(1);
  drv->incoming = "hello";
  char buf[16] = {};
  int32_t n = 0;
  // Asks for 16 bytes while 5 are waiting: the call returns with what is there, and n tells how
  // much.
  s.readblock(buf, 16, n);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  auto r = drv->functions(0x18);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].cx, 16);
  EXPECT_EQ(r[0].di, 0);
  EXPECT_NE(r[0].es, 0);

  s.sendblock("abc", 3, n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(drv->sent, "abc");
  // The recorder read this from ES:DI, so the bytes had been copied into DOS memory before the
  // call was made.
  EXPECT_EQ(drv->functions(0x19)[0].block, "abc");

  int32_t infree, outfree, inused, outused;
  drv->calls.clear();
  s.getbufferstatus(infree, outfree, inused, outused);
  // One 0x1B call serves all four values, which therefore belong to the same moment. The driver
  // reports size and free space; used is the difference: 2048 - 1536 = 512 and 1024 - 768 = 256.
  EXPECT_EQ(drv->calls.size(), 1u);
  EXPECT_EQ(drv->calls[0].cx, 24);
  EXPECT_EQ(infree, 1536);
  EXPECT_EQ(inused, 512);
  EXPECT_EQ(outfree, 768);
  EXPECT_EQ(outused, 256);
  EXPECT_EQ(s.charcount(), 512);
  drv->calls.clear();
  // The text is not in the record itself but is fetched through the far pointer stored there.
  EXPECT_EQ(s.getdriverinfo(), "Test FOSSIL 5.0");
  EXPECT_EQ(drv->calls.size(), 1u);

  // No conventional memory left: nothing moves, no driver call.
  drv->setdosfree(2);
  drv->calls.clear();
  drv->incoming = "more";
  // Four bytes are waiting in the driver, so a count of 0 shows that the read ended for want of a
  // buffer and not for want of data.
  s.readblock(buf, 4, n);
  EXPECT_EQ(n, 0);
  s.sendblock("xyz", 3, n);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(drv->calls.empty());
}

TEST_F(Fossil, SendWaitOffersTheRestUntilAllIsTaken)
{
  s.openkeep(1);
  drv->acceptpercall = 10;
  std::string block;
  // Each byte equals its own index, so the first byte of an offer shows where in the block it
  // starts.
  for (int i = 0; i < 100; ++i) block += static_cast<char>(i);
  int slices = 0;
  int32_t written = 0;
  // Ten bytes go per offer, so CX runs 100, 90 and so on down to 10. The callback runs between
  // offers and not after the last: 10 offers, 9 slices.
  s.sendwait(block.data(), 100, written, [&] { ++slices; });
  EXPECT_EQ(written, 100);
  EXPECT_EQ(slices, 9);
  auto sends = drv->functions(0x19);
  ASSERT_EQ(sends.size(), 10u);
  EXPECT_EQ(sends[0].cx, 100);
  EXPECT_EQ(sends[9].cx, 10);
  EXPECT_EQ(sends[3].block.substr(0, 1), std::string(1, '\x1E'));  // bytes 30 ...
  EXPECT_EQ(drv->sent, block);

  // Carrier gone: it stops after the first offer.
  drv->sent.clear();
  drv->calls.clear();
  // Clears the carrier bit. The first 10 bytes still go out, so the carrier is looked at after an
  // offer and not before it.
  drv->status_al = 0;
  s.sendwait(block.data(), 100, written, nullptr);
  EXPECT_EQ(written, 10);
  EXPECT_EQ(drv->functions(0x19).size(), 1u);

  // A driver that takes nothing: 14401 offers, then it gives up.
  drv->status_al = 0x80;
  drv->acceptpercall = 0;
  drv->calls.clear();
  s.sendwait(block.data(), 100, written, nullptr);
  EXPECT_EQ(written, 0);
  // The first offer and 14400 repeats; the count bounds the loop even though the carrier stays on.
  EXPECT_EQ(drv->functions(0x19).size(), 14401u);

  drv->acceptpercall = 1;
  EXPECT_TRUE(s.sendchar('!'));
}

// The whole path without a scripted driver: the string selects the FOSSIL stream, its driver opens
// the device of port 1, and the bytes arrive at the peer.
TEST(FossilOverSerial, ConnectionStringReachesTheLine)
{
  test::TestLine line;
  line.asport(1);
  auto c = comminit("FOSSIL Port:1 Speed:19200");
  ASSERT_NE(c, nullptr) << objcom::errorstr;
  EXPECT_TRUE(c->initsucceeded());
  EXPECT_TRUE(c->carrier());
  int32_t n = 0;
  c->sendblock("to peer", 7, n);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(line.peerread(7), "to peer");
  line.peerwrite("from peer");
  // The peer's bytes arrive in their own time, so the test polls until all 9 are counted. The
  // limit of 5 seconds turns a loss into a failed comparison below and not into a hang.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (c->charcount() < 9 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  char buf[20];
  c->readblock(buf, 20, n);
  // Built with the count because readblock is given a raw buffer that nothing here terminates.
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "from peer");
  EXPECT_EQ(c->getdriverinfo(), "Dunrik FOSSIL on termios");
  line.setcarrier(false);
  EXPECT_FALSE(c->carrier());
  c->close();

  // A port whose device is missing gives no stream, with the device's text.
  comdevice[3] = "/nonexistent/ttyQ";
  EXPECT_EQ(comminit("FOSSIL Port:3"), nullptr);
  // Only the path is looked for, since the rest of the text is up to the device layer.
  EXPECT_NE(objcom::errorstr.find("/nonexistent/ttyQ"), std::string::npos);
  // No fixture cleans up here, so the changed port table has to be put back by hand.
  resetsettings();
}

}  // namespace
}  // namespace dunrik
