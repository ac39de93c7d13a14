#include "objcom/serialstream.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>

#include <thread>

#include "logged.h"
#include "testline.h"

namespace dunrik {
namespace {

using test::TestLine;

// Waits (bounded) until the stream has taken n bytes from its device.
void waitfor(TFdStream& s, int64_t n)
{
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (s.charcount() >= 0 && s.totalreceived() < n && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(SerialStream, BytesBothWaysOverAPty)
{
  TestLine line;
  tSerialStream s;
  ASSERT_TRUE(s.hopen(line.device(), 57600, 8, 'N', 1)) << s.errorstr;
  EXPECT_TRUE(s.active());
  EXPECT_FALSE(s.charavail());

  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  line.peerwrite(all);
  std::string got(256, '\0');
  int32_t n = 0;
  s.readblock(got.data(), 256, n);  // waits until all are there
  EXPECT_EQ(n, 256);
  EXPECT_EQ(got, all);

  int32_t w = 0;
  s.sendblock(all.data(), 256, w);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(line.peerread(256), all);
  EXPECT_TRUE(s.sendchar('\xFF'));
  EXPECT_EQ(line.peerread(1), "\xFF");

  line.peerwrite("Z");
  EXPECT_EQ(s.getchar(), 'Z');
  s.close();
  EXPECT_FALSE(s.active());
}

TEST(SerialStream, SecondOpenOfAPortIsRefused)
{
  TestLine line;
  line.asport(2);
  tSerialStream first, second;
  ASSERT_TRUE(first.open(2, 57600, 8, 'N', 1));
  EXPECT_FALSE(second.open(2, 57600, 8, 'N', 1));
  EXPECT_EQ(second.errorstr, "Comport already opened");
  // The first stays usable.
  line.peerwrite("ok");
  char buf[2];
  int32_t n = 0;
  first.readblock(buf, 2, n);
  EXPECT_EQ(std::string(buf, 2), "ok");
  // Closed, the port can be opened again.
  first.close();
  EXPECT_TRUE(second.open(2, 57600, 8, 'N', 1)) << second.errorstr;
}

TEST(SerialStream, MissingDeviceGivesItsText)
{
  tSerialStream s;
  EXPECT_FALSE(s.hopen("/nonexistent/ttyX", 57600, 8, 'N', 1));
  EXPECT_NE(s.errorstr.find("/nonexistent/ttyX"), std::string::npos);
}

TEST(SerialStream, FullReceiveRingLeavesTheRestInTheKernel)
{
  // A fast sender on a pty must lose nothing: what does not fit in the
  // ring waits in the tty queue until the ring has room again.
  TestLine line;
  auto s = line.openstream();
  std::string data;
  for (int i = 0; i < 8193; ++i) data += static_cast<char>('a' + i % 26);
  line.peerwrite(data);
  waitfor(*s, 8192);
  EXPECT_EQ(s->charcount(), 8192);
  std::string got(8192, '\0');
  int32_t n = 0;
  s->readblock(got.data(), 8192, n);
  EXPECT_EQ(got, data.substr(0, 8192));
  waitfor(*s, 8193);
  EXPECT_EQ(s->getchar(), data.back());
  EXPECT_EQ(s->totalreceived(), 8193);
  int32_t infree, outfree, inused, outused;
  s->getbufferstatus(infree, outfree, inused, outused);
  EXPECT_EQ(inused, 0);
  EXPECT_EQ(infree, 8192);
}

TEST(SerialStream, LineSettingsReachTheDevice)
{
  TestLine line;
  struct Case {
    int32_t bps;
    char parity;
    uint8_t stop;
    speed_t speed;
    tcflag_t frame;
  } cases[] = {
      {57600, 'N', 1, B57600, CS8},
      {115200, 'n', 1, B115200, CS8},
      {2400, 'E', 1, B2400, CS7 | PARENB},  // the data bits follow from the parity
      {9600, 'O', 2, B9600, CS7 | PARENB | PARODD | CSTOPB},
      {33600, 'M', 1, B38400, CS7 | PARENB | PARODD | CMSPAR},  // divisor 3
      {19200, 'S', 1, B19200, CS7 | PARENB | CMSPAR},
      {10, 'X', 1, B50, CS8},            // clamped to 50, unknown parity is none
      {1000000, 'N', 1, B115200, CS8},   // clamped to 115200
  };
  auto s = line.openstream();
  int fd = ::open(line.device().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  for (const Case& c : cases) {
    EXPECT_TRUE(s->setline(c.bps, c.parity, 8, c.stop));
    termios t{};
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), c.speed) << c.bps;
    EXPECT_EQ(tSerialStream::framebits(c.parity, c.stop), c.frame) << c.bps << c.parity;
    // A pty keeps all but the word size and the parity enable, which it
    // forces to 8 bits without parity.
    const tcflag_t kept = PARODD | CMSPAR | CSTOPB;
    EXPECT_EQ(t.c_cflag & kept, c.frame & kept) << c.bps << c.parity;
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  }
  ::close(fd);
}

TEST(SerialStream, EmulatedCarrierAndDtr)
{
  TestLine line;
  auto s = line.openstream();
  EXPECT_TRUE(line.modem().dtr);  // open raises DTR
  EXPECT_TRUE(s->carrier());
  line.setcarrier(false);
  EXPECT_FALSE(s->carrier());
  s->ignorecd = true;
  EXPECT_TRUE(s->carrier());
  s->ignorecd = false;
  line.setcarrier(true);
  s->setdtr(false);  // hangs the modem up
  EXPECT_FALSE(line.modem().dtr);
  EXPECT_EQ(line.modem().dtrdrops, 1);
  EXPECT_FALSE(s->carrier());
  s->setdtr(true);
  line.setcarrier(true);
  EXPECT_TRUE(s->carrier());
  // Reception goes on after DTR was dropped and raised.
  line.peerwrite("after");
  char buf[5];
  int32_t n = 0;
  s->readblock(buf, 5, n);
  EXPECT_EQ(std::string(buf, 5), "after");
}

TEST(SocketPairLine, BytesCarrierAndHangup)
{
  TestLine line(TestLine::Kind::socketpair);
  auto s = line.openstream();
  EXPECT_TRUE(line.modem().dtr);
  EXPECT_TRUE(s->carrier());
  int32_t w = 0;
  s->sendblock("ping", 4, w);
  EXPECT_EQ(line.peerread(4), "ping");
  line.peerwrite("pong");
  EXPECT_EQ(s->getchar(), 'p');
  line.peerclose();
  // What came before the close is still read; then the line is gone.
  char buf[3];
  int32_t n = 0;
  s->readblock(buf, 3, n);
  EXPECT_EQ(std::string(buf, 3), "ong");
  EXPECT_FALSE(s->carrier());
  EXPECT_THROW(s->getchar(), ENetcallHangup);
  EXPECT_FALSE(s->sendchar('x'));  // nothing more is written after a failure
}

TEST(SerialStream, SilentPeerEndsWithATimeoutNotAHang)
{
  TestLine line;
  auto s = line.openstream();
  FakeClock fc;
  ClockGuard g(fc);
  s->setiotimeout(30);
  MonoTime t0 = clock().now();
  EXPECT_THROW(s->getchar(), ENetcallTimeout);
  EXPECT_GE(clock().now() - t0, std::chrono::seconds(30));
  EXPECT_LT(clock().now() - t0, std::chrono::seconds(31));

  // An owner's deadline (the netcall timer) ends the wait earlier.
  MonoTime deadline = clock().now() + std::chrono::seconds(5);
  s->setdeadline([&] { return deadline; });
  t0 = clock().now();
  char buf[10];
  int32_t n;
  EXPECT_THROW(s->readblock(buf, 10, n), ENetcallTimeout);
  EXPECT_LE(clock().now() - t0, std::chrono::seconds(6));

  s->setdeadline(nullptr);
  // The idle routine runs while waiting and may break off.
  s->setidle([] { throw ENetcallBreak(); });
  EXPECT_THROW(s->getchar(), ENetcallBreak);
}

TEST(SerialStream, LostCarrierEndsAWaitButBytesThatCameAreKept)
{
  TestLine line;
  auto s = line.openstream();
  line.peerwrite("A");
  waitfor(*s, 1);
  line.setcarrier(false);
  EXPECT_EQ(s->getchar(), 'A');
  EXPECT_THROW(s->getchar(), ENetcallHangup);
}

TEST(SerialStream, PeerClosingDropsTheCarrier)
{
  TestLine line;
  auto s = line.openstream();
  EXPECT_TRUE(s->carrier());
  line.peerclose();
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (s->carrier() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(s->carrier());
}

TEST(SerialStream, PurgeAndResumeDropWhatWasNotRead)
{
  TestLine line;
  auto s = line.openstream();
  line.peerwrite("xyz");
  waitfor(*s, 3);
  s->purgeinbuffer();
  EXPECT_EQ(s->charcount(), 0);
  line.peerwrite("uvw");
  waitfor(*s, 6);
  s->pausecom(false);
  s->resumecom(true);
  EXPECT_EQ(s->charcount(), 0);
  line.peerwrite("q");
  EXPECT_EQ(s->getchar(), 'q');
}

// The program holds the master of a pty whose other end (the peer's) is
// closed: writes fill the kernel's queue, then fail with EAGAIN while poll()
// reports a hang-up, or (depending on the kernel's timing) fail with EIO at
// once, or the kernel takes the whole block and drops it. Either way the
// send must end at once: with the line known to be gone (a hang-up, or a
// short count and no carrier) or with everything taken, never spinning.
// Run in a child process, so a send that never ends is killed and measured.
TEST(PtyMaster, SendAfterThePeerHungUpEndsAtOnceWithoutSpinning)
{
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) ::_exit(2);
    ::close(slave);
    TFdStream s(master);
    s.setiotimeout(20);
    const std::string block(1 << 20, 'x');
    int32_t w = 0;
    try {
      s.sendblock(block.data(), static_cast<int32_t>(block.size()), w);
    } catch (const ENetcallHangup&) {
      ::_exit(s.carrier() ? 4 : 0);
    } catch (...) {
      ::_exit(3);
    }
    const bool all = w == static_cast<int32_t>(block.size());
    ::_exit(all || !s.carrier() ? 0 : 1);
  }
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  rusage ru{};
  pid_t r = 0;
  while ((r = ::wait4(pid, &status, WNOHANG, &ru)) == 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (r == 0) {
    ::kill(pid, SIGKILL);
    r = ::wait4(pid, &status, 0, &ru);
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                     static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  ASSERT_TRUE(WIFEXITED(status)) << "killed after " << wall << " s, " << cpu << " s CPU";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_LT(wall, 3.0);
  EXPECT_LT(cpu, 1.0);
}

}  // namespace
}  // namespace dunrik
