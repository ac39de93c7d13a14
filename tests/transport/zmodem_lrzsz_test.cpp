// The ZModem engine against lrzsz's sz and rz over a pty pair: files of
// 0, 1, 512 and 1,048,576 bytes both ways, a receive broken off by a lost
// carrier and resumed from the partial length, names a peer offers (full
// DOS paths, hostile names) landing inside the receive directory, every
// control character escaped when the peer asks (-e), a receiver that dies
// mid-file, and a receive through a line that damages and loses bytes.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "transport/zmodem.h"
#include "../objcom/testline.h"
#include "masterpty.h"
#include "noisyline.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool havelrzsz() { return ::access("/usr/bin/sz", X_OK) == 0 && ::access("/usr/bin/rz", X_OK) == 0; }

// A peer program on the line's far end, killed when the test is done with
// it (or when it outlives its bound).
class Peer {
 public:
  Peer(int fd, const fs::path& dir, std::vector<std::string> argv)
  {
    // Made before the fork: the child of a process with threads must not
    // allocate.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::dup2(fd, 0);
      ::dup2(fd, 1);
      int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 2);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
  }
  ~Peer() { kill(); }
  // Waits (bounded) for the program to end; its exit status, or -1.
  int wait(std::chrono::milliseconds bound = 20s)
  {
    auto until = std::chrono::steady_clock::now() + bound;
    while (pid_ > 0) {
      int st = 0;
      pid_t r = ::waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      }
      if (std::chrono::steady_clock::now() > until) break;
      std::this_thread::sleep_for(10ms);
    }
    kill();
    return -1;
  }
  void kill()
  {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

std::string randombytes(std::size_t n, unsigned seed)
{
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

void writefile(const fs::path& p, const std::string& data)
{
  std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string readfile(const fs::path& p)
{
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The program's end of the pty as a plain descriptor line with the test
// line's modem: the kernel's queue carries the flow control of a pty.
std::unique_ptr<TFdStream> openline(test::TestLine& line)
{
  int fd = ::open(line.device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + line.device());
  auto s = std::make_unique<TFdStream>(fd, true);
  s->setsignals(std::shared_ptr<LineSignals>(&line.modem(), [](LineSignals*) {}));
  return s;
}

// Waits (bounded) until the file has at least n bytes.
bool waitsize(const fs::path& p, std::uintmax_t n, const std::atomic<bool>& stop)
{
  auto until = std::chrono::steady_clock::now() + 20s;
  std::error_code ec;
  while (!stop && std::chrono::steady_clock::now() < until) {
    auto size = fs::file_size(p, ec);
    if (!ec && size >= n) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

class ZModemLrzsz : public ::testing::Test {
 protected:
  void SetUp() override
  {
    if (!havelrzsz()) GTEST_SKIP() << "lrzsz not installed (scripts/packages.d/test/zmodem.txt)";
    root = fs::temp_directory_path() / ("zmlrzsz" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "out");
    fs::create_directories(root / "in");
    stream = openline(line);
  }
  void TearDown() override
  {
    if (!root.empty()) { std::error_code ec; fs::remove_all(root, ec); }
  }

  test::TestLine line;
  std::unique_ptr<TFdStream> stream;
  fs::path root;
};

// The batch of files of 0, 1, 512 and 1,048,576 bytes from sz run with the
// given options.
void receivefromsz(test::TestLine& line, TFdStream* stream, const fs::path& root,
                   std::vector<std::string> argv)
{
  std::vector<std::pair<std::string, std::string>> files = {
      {"empty.dat", ""},
      {"one.dat", "x"},
      {"half.dat", randombytes(512, 1)},
      {"mega.bin", randombytes(1 << 20, 2)},
  };
  for (auto& [name, data] : files) {
    writefile(root / "out" / name, data);
    argv.push_back(name);
  }
  // A known time, to see it stamped on the received copies.
  fs::last_write_time(root / "out" / "mega.bin",
                      fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  Peer sz(line.peerfd(), root / "out", argv);
  TZModemObj zm(stream, nullptr);
  std::vector<std::string> got;
  ASSERT_TRUE(zm.receive((root / "in").string(), got)) << zm.transfermessage;
  EXPECT_EQ(sz.wait(), 0);
  ASSERT_EQ(got.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string upper = files[i].first;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(got[i], (root / "in" / upper).string());
    EXPECT_EQ(readfile(root / "in" / upper), files[i].second) << upper;
  }
  struct stat a{}, b{};
  ::stat((root / "out" / "mega.bin").c_str(), &a);
  ::stat((root / "in" / "MEGA.BIN").c_str(), &b);
  EXPECT_LE(std::abs(static_cast<long>(a.st_mtime - b.st_mtime)), 2);
}

TEST_F(ZModemLrzsz, ReceivesFromSz) { receivefromsz(line, stream.get(), root, {"sz", "-q"}); }

// Every control character escaped, the whole batch through.
TEST_F(ZModemLrzsz, ReceivesABatchFromSzEscapingEverything)
{
  receivefromsz(line, stream.get(), root, {"sz", "-q", "-e"});
}

// Each file costs the sender about two seconds of fixed pauses: two runs.
void sendtorz(test::TestLine& line, TFdStream* stream, const fs::path& root,
              const std::vector<std::pair<std::string, std::string>>& files)
{
  for (auto& [name, data] : files) writefile(root / "out" / name, data);
  Peer rz(line.peerfd(), root / "in", {"rz", "-q"});
  TZModemObj zm(stream, nullptr);
  for (std::size_t i = 0; i < files.size(); ++i)
    ASSERT_TRUE(zm.send((root / "out" / files[i].first).string(), i + 1 == files.size()))
        << files[i].first << ": " << zm.transfermessage;
  EXPECT_EQ(rz.wait(), 0);
  for (auto& [name, data] : files) {
    std::string lower = name;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(readfile(root / "in" / lower), data) << lower;
  }
}

TEST_F(ZModemLrzsz, SendsSmallFilesToRz)
{
  sendtorz(line, stream.get(), root, {{"empty.dat", ""}, {"ONE.DAT", "y"}});
}

TEST_F(ZModemLrzsz, SendsLargerFilesToRz)
{
  sendtorz(line, stream.get(), root, {{"half.dat", randombytes(512, 3)}, {"mega.bin", randombytes(1 << 20, 4)}});
}

TEST_F(ZModemLrzsz, BrokenReceiveResumesFromPartialLength)
{
  std::string data = randombytes(1 << 20, 5);
  writefile(root / "out" / "resume.bin", data);
  {
    // Cut the line (the sender dies with it) once a good part has been
    // written.
    Peer sz(line.peerfd(), root / "out", {"sz", "-q", "resume.bin"});
    std::atomic<bool> stop{false};
    std::thread cutter([&] {
      auto until = std::chrono::steady_clock::now() + 20s;
      std::error_code ec;
      while (!stop && std::chrono::steady_clock::now() < until) {
        auto size = fs::file_size(root / "in" / "RESUME.BIN", ec);
        if (!ec && size >= 200000) {
          sz.kill();
          line.setcarrier(false);
          return;
        }
        std::this_thread::sleep_for(1ms);
      }
    });
    TZModemObj zm(stream.get(), nullptr);
    std::vector<std::string> got;
    bool ok = zm.receive((root / "in").string(), got);
    stop = true;
    cutter.join();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(got.empty());
  }
  auto partial = fs::file_size(root / "in" / "RESUME.BIN");
  ASSERT_GT(partial, 0u);
  ASSERT_LT(partial, data.size());
  EXPECT_EQ(readfile(root / "in" / "RESUME.BIN"), data.substr(0, partial));

  // A new session on a fresh line: the sender is asked for the rest only.
  test::TestLine line2;
  auto stream2 = openline(line2);
  Peer sz(line2.peerfd(), root / "out", {"sz", "-q", "resume.bin"});
  TZModemObj zm(stream2.get(), nullptr);
  std::vector<std::string> got;
  ASSERT_TRUE(zm.receive((root / "in").string(), got)) << zm.transfermessage;
  EXPECT_EQ(sz.wait(), 0);
  EXPECT_EQ(zm.fileaddition, 1);
  EXPECT_EQ(zm.transfercount, static_cast<int32_t>(partial));
  EXPECT_EQ(zm.transferbytes, static_cast<int32_t>(data.size() - partial));
  EXPECT_EQ(readfile(root / "in" / "RESUME.BIN"), data);
}

TEST_F(ZModemLrzsz, OfferedNamesStayInsideTheDirectory)
{
  // sz -f sends the path as given; the receiver keeps only a plain name.
  fs::create_directories(root / "out" / "C:\\DIR\\SUB");
  writefile(root / "out" / "C:\\DIR\\SUB" / "file.zip", "zip");
  writefile(root / "out" / "a;touch pwned;b", "hostile");
  Peer sz(line.peerfd(), root / "out", {"sz", "-q", "-f", "C:\\DIR\\SUB/file.zip", "a;touch pwned;b"});
  TZModemObj zm(stream.get(), nullptr);
  std::vector<std::string> got;
  ASSERT_TRUE(zm.receive((root / "in").string(), got)) << zm.transfermessage;
  EXPECT_EQ(sz.wait(), 0);
  EXPECT_EQ(readfile(root / "in" / "FILE.ZIP"), "zip");
  EXPECT_EQ(readfile(root / "in" / "A_TOUCH_PWNED_B"), "hostile");
  std::size_t entries = 0;
  for (auto& e : fs::directory_iterator(root / "in")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 2u);
  EXPECT_FALSE(fs::exists(root / "in" / "pwned"));
  EXPECT_FALSE(fs::exists(root / "out" / "pwned"));
}

TEST_F(ZModemLrzsz, EscapesEveryControlCharacterWhenThePeerAsks)
{
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  const std::string data = all + randombytes(65536, 6) + all;
  writefile(root / "out" / "ctl.bin", data);
  {
    Peer sz(line.peerfd(), root / "out", {"sz", "-q", "-e", "ctl.bin"});
    TZModemObj zm(stream.get(), nullptr);
    std::vector<std::string> got;
    ASSERT_TRUE(zm.receive((root / "in").string(), got)) << zm.transfermessage;
    EXPECT_EQ(sz.wait(), 0);
    EXPECT_EQ(readfile(root / "in" / "CTL.BIN"), data);
  }
  fs::remove_all(root / "in");
  fs::create_directories(root / "in");
  Peer rz(line.peerfd(), root / "in", {"rz", "-q", "-e"});
  TZModemObj zm(stream.get(), nullptr);
  ASSERT_TRUE(zm.send((root / "out" / "ctl.bin").string(), true)) << zm.transfermessage;
  EXPECT_EQ(rz.wait(), 0);
  EXPECT_EQ(readfile(root / "in" / "ctl.bin"), data);
}

// rz dies a little way into the file; the line stays (the pty's slave is
// closed with it). The send ends within the line's time-out, as a failure.
TEST_F(ZModemLrzsz, SendToAReceiverThatDiesEndsWithinTheLineTimeOut)
{
  writefile(root / "out" / "big.bin", randombytes(8 << 20, 7));
  test::MasterPty pty;
  const int fd = pty.master;
  auto s = pty.stream();
  s->setiotimeout(3);
  Peer rz(pty.slave, root / "in", {"rz", "-q"});
  pty.dropslave();
  std::atomic<bool> stop{false};
  std::thread killer([&] {
    if (waitsize(root / "in" / "big.bin", 200000, stop)) rz.kill();
  });
  TZModemObj zm(s.get(), nullptr);
  bool ok = true;
  const auto t0 = std::chrono::steady_clock::now();
  {
    test::Watchdog dog(fd, 40s);
    try {
      ok = zm.send((root / "out" / "big.bin").string(), true);
    } catch (const ENetcall& e) {
      ok = false;
      zm.transfermessage = e.what();
    }
    EXPECT_FALSE(dog.fired) << "the send had to be broken off";
  }
  const auto took = std::chrono::steady_clock::now() - t0;
  stop = true;
  killer.join();
  EXPECT_FALSE(ok);
  EXPECT_LT(took, 15s) << zm.transfermessage;
}

// sz sends through a line that flips one byte in 20,000 and loses one in
// 50,000: the receiver asks again from where the damage was and the file
// arrives whole.
TEST_F(ZModemLrzsz, ReceivesThroughADamagingLine)
{
  const std::string data = randombytes(1 << 20, 8);
  writefile(root / "out" / "noisy.bin", data);
  test::MasterPty far;
  test::Noise noise(line.peerfd(), far.master, (root / "noise.txt").string(), 20000, 50000);
  Peer sz(far.slave, root / "out", {"sz", "-q", "noisy.bin"});
  far.dropslave();
  TZModemObj zm(stream.get(), nullptr);
  std::vector<std::string> got;
  const auto t0 = std::chrono::steady_clock::now();
  bool ok = zm.receive((root / "in").string(), got);
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_TRUE(ok) << zm.transfermessage;
  EXPECT_EQ(readfile(root / "in" / "NOISY.BIN") == data, true);
  EXPECT_GT(zm.transfererror, 0);
  EXPECT_LT(took, 60s);
  sz.wait(5s);
  ::close(far.master);
}

}  // namespace
}  // namespace dunrik
