// Our g, G and f protocols against Taylor uucico over a pty: a random file
// each way (1 MiB; the environment variable DUNRIK_UUCP_MB asks for
// another size, such as 10 for the long run), compared byte for byte.
// Then g through a noisy line (uucp_mitm.py between two ptys, one byte in
// every 10 KiB damaged each way; 256 KiB each way), with large and with
// small packets: damaged packets are sent again and both files still
// arrive intact. Skipped when uucico is
// not installed.
//
// G: we take 4096-byte packets from uucico, uucico takes 2048-byte ones
// from us: uucico's own receiver mangles some 4096-byte packets of large
// files (uucico to uucico as well), though their checksums are right.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "../objcom/testline.h"
#include "noisyline.h"
#include "uucp_farend.h"
#include "uucp_fixture.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using test::FarEnd;
using test::Noise;
using test::slurp;
using test::writefile;

struct LineSetup {
  const char* name;
  char letter;
  int window;
  int packet;
  bool varpacketsize;
  int farpacket = 0;  // what uucico takes, when not packet
};

void PrintTo(const LineSetup& s, std::ostream* os) { *os << s.name; }

// Bytes of each file: DUNRIK_UUCP_MB MiB (default 1); on the noisy line a
// quarter of that, as every header the noise hits costs a 3-s time-out.
std::size_t filesize(bool noisy)
{
  const char* mb = std::getenv("DUNRIK_UUCP_MB");
  const long n = mb ? std::atol(mb) : 1;
  return (static_cast<std::size_t>(n > 0 ? n : 1) << 20) / (noisy ? 4 : 1);
}

// Where two large files part ("" when they are equal).
std::string firstdiff(const std::string& got, const std::string& want)
{
  if (got == want) return "";
  const auto m = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  return std::to_string(got.size()) + " bytes instead of " + std::to_string(want.size()) + ", first difference at " +
         std::to_string(m.first - got.begin());
}

class UUCPTaylorG : public ::testing::TestWithParam<LineSetup> {
 protected:
  std::unique_ptr<test::EnglishTexts> english_;
  void SetUp() override
  {
    if (::access(test::kUucico, X_OK) != 0) GTEST_SKIP() << "uucico not installed";
    english_ = test::openenglishresource();
    for (const char* d : {"out", "in", "files"}) fs::create_directories(dir / d);
    fs::permissions(dir.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  }

  // The far end with its window and packet size for the letter; errors:
  // how many errors it takes in one transfer.
  void farend(const LineSetup& s, int errors = 100)
  {
    std::string params;
    if (s.letter != 'f') {
      const std::string p = std::string("protocol-parameter ") + s.letter + " ";
      params = p + "window " + std::to_string(s.window) + "\n" + p + "packet-size " + std::to_string(s.farpacket ? s.farpacket : s.packet) +
               "\n" + p + "errors " + std::to_string(errors) + "\n";
    }
    far = std::make_unique<FarEnd>(dir / "far", s.letter, params);
    far->debugopts = "handshake";
  }

  // Queues a file each way, runs our call, and checks both arrived.
  void exchange(const LineSetup& s, bool noisy)
  {
    const std::string out = test::randomdata(filesize(noisy), 11),
                      back = test::randomdata(filesize(noisy) - 1, 12);
    writefile(dir / "out/D-0001.OUT", out);
    writefile(dir / "out/COMMAND", "S D.dunrikD0001 ~/big joe - D.dunrikD0001 0666 \"\" " +
                                       std::to_string(out.size()) + "\n");
    writefile(far->root() + "/back.bin", back);
    far->tool("uucp -I config -r -C back.bin 'dunrik!~/in/back.bin'");

    test::TestLine line(test::TestLine::Kind::pty);
    std::unique_ptr<TFdStream> stream = line.openstream();
    test::LoggedNetcall n(*stream);
    TUUCPNetcall& nc = n.nc;
    nc.uuname = "dunrik";
    nc.uuprotos = std::string(1, s.letter);
    nc.commandfile = dir / "out/COMMAND";
    nc.downspool = dir / "in";
    nc.filepath = dir / "files";
    nc.expectedremote = "farend";
    nc.handshaketimeout = 10;
    nc.maxwinsize = static_cast<uint8_t>(s.window);
    nc.maxpacketsize = static_cast<uint16_t>(s.packet);
    nc.varpacketsize = s.varpacketsize;

    int farfd = line.peerfd();
    int m2 = -1, s2 = -1;
    std::unique_ptr<Noise> noise;
    if (noisy) {
      ASSERT_EQ(::openpty(&m2, &s2, nullptr, nullptr, nullptr), 0);
      termios t{};
      ::tcgetattr(s2, &t);
      ::cfmakeraw(&t);
      ::tcsetattr(s2, TCSANOW, &t);
      noise = std::make_unique<Noise>(line.peerfd(), m2, dir / "mitm.txt");
      farfd = s2;
    }
    far->start(farfd);
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t result = nc.performnetcall();
    const auto took = std::chrono::steady_clock::now() - t0;
    stream->close();
    line.peerclose();
    // the far end sees the line go once the noisy line is gone
    noise.reset();
    if (noisy) {
      ::close(m2);
      ::close(s2);
    }
    far->stop();

    EXPECT_EQ(result, 0) << far->log() << far->debug() << ::testing::PrintToString(n.log);
    EXPECT_EQ(firstdiff(slurp(far->root() + "/pub/big"), out), "") << "sent file";
    EXPECT_EQ(firstdiff(slurp(dir / "files/back.bin"), back), "") << "received file";
    if (noisy) {
      // both ways something was sent again
      bool senterrors = false, recverrors = false;
      for (const std::string& l : n.log) {
        if (l.rfind("* sent file - ", 0) == 0) senterrors = l.find(" errors") != std::string::npos;
        if (l.rfind("* received file - ", 0) == 0) recverrors = l.find(" errors") != std::string::npos;
      }
      EXPECT_TRUE(senterrors) << ::testing::PrintToString(n.log) << slurp(dir / "mitm.txt");
      EXPECT_TRUE(recverrors) << ::testing::PrintToString(n.log) << slurp(dir / "mitm.txt");
      // uucico with uucico needs about 100 s on this line with 64-byte
      // packets; a window that waits for time-outs after each resend takes
      // many times that.
      EXPECT_LT(took, std::chrono::seconds(240));
    }
    RecordProperty("log", ::testing::PrintToString(n.log));
  }

  test::Scratch dir;
  std::unique_ptr<FarEnd> far;
};

TEST_P(UUCPTaylorG, RandomFileBothWays)
{
  farend(GetParam());
  exchange(GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(Protocols, UUCPTaylorG,
                         ::testing::Values(LineSetup{"g_w3_64", 'g', 3, 64, false}, LineSetup{"g_w7_1024", 'g', 7, 1024, false},
                                           LineSetup{"G_w7_4096", 'G', 7, 4096, true, 2048}, LineSetup{"f", 'f', 7, 64, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Small packets are acknowledged in groups: after a resend the last ones
// must still be acknowledged at once, or every error costs the sender a
// time-out and the run crawls.
class UUCPTaylorGNoisy : public UUCPTaylorG {};

TEST_P(UUCPTaylorGNoisy, NoisyLineForcesResends)
{
  farend(GetParam(), 100000);
  exchange(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Lines, UUCPTaylorGNoisy,
                         ::testing::Values(LineSetup{"g_w7_1024", 'g', 7, 1024, false}, LineSetup{"g_w7_64", 'g', 7, 64, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dunrik
