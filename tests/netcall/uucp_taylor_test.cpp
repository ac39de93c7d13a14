// Our UUCP call against Taylor uucico as the far end: uucico runs as slave
// on the other side of a pty with its own configuration, spool and log in
// a temporary directory, and is killed after a bounded wait. Skipped when
// uucico is not installed (Debian package "uucp").
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <thread>

#include "../objcom/testline.h"
#include "netcall/uucp_spoolnames.h"
#include "uucp_fixture.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using test::slurp;
using test::writefile;

constexpr const char* kUucico = "/usr/lib/uucp/uucico";

std::string randomdata(std::size_t n, unsigned seed)
{
  std::mt19937 r(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(r());
  return s;
}

// The far end: uucico and its tools copied into the temporary directory
// (the installed ones are set-user-id and keep to their own spool), a
// configuration for the system "farend" that knows "dunrik".
class FarEnd {
 public:
  FarEnd(const std::string& root, char protocol) : root_(root)
  {
    for (const char* d : {"spool", "pub", "log", "lock"}) fs::create_directories(root_ + "/" + d);
    for (const auto& [from, to] : {std::pair{kUucico, "uucico"}, {"/usr/bin/uucp", "uucp"}, {"/usr/bin/uux", "uux"}})
      fs::copy_file(from, root_ + "/" + to, fs::copy_options::overwrite_existing);
    writefile(root_ + "/config", "nodename farend\nspool " + root_ + "/spool\npubdir " + root_ +
                                     "/pub\nlogfile " + root_ + "/log/Log\nstatfile " + root_ +
                                     "/log/Stats\ndebugfile " + root_ + "/log/Debug\nlockdir " + root_ +
                                     "/lock\nsysfile " + root_ + "/sys\nportfile " + root_ + "/port\n");
    writefile(root_ + "/sys", std::string("system dunrik\ncalled-login ANY\nprotocol ") + protocol +
                                  "\ncommands rmail rnews\nlocal-send /\nlocal-receive " + root_ +
                                  "/pub\nremote-send " + root_ + "/pub\nremote-receive " + root_ + "/pub\n");
    writefile(root_ + "/port", std::string("port stdinport\ntype stdin\nreliable true\nprotocol ") + protocol + "\n");
    // uucico, when started by root, works as the uucp user
    for (const auto& e : fs::recursive_directory_iterator(root_))
      fs::permissions(e.path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(root_, fs::perms::all, fs::perm_options::add);
  }
  ~FarEnd() { stop(); }

  // Runs one of uucico's tools on the configuration (queueing only).
  void tool(const std::string& cmdline)
  {
    const std::string cmd = "cd " + root_ + " && ./" + cmdline + " >>" + root_ + "/log/tools 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmdline << ": " << slurp(root_ + "/log/tools");
  }

  void start(int fd)
  {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fd, 0);
      ::dup2(fd, 1);
      int err = ::open((root_ + "/log/stderr").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
      if (err >= 0) ::dup2(err, 2);
      ::chdir(root_.c_str());
      ::execl((root_ + "/uucico").c_str(), "uucico", "-I", (root_ + "/config").c_str(), "-p", "stdinport",
              "-q", "-x", "handshake,proto,execute,spooldir", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  // Waits at most the given time for uucico to end, then kills it; once it
  // has logged the end of the call it is not waited for further.
  void stop(std::chrono::milliseconds bound = std::chrono::seconds(10))
  {
    if (pid_ <= 0) return;
    const auto until = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      const std::string l = log();
      if (std::chrono::steady_clock::now() >= until || l.find("Call complete") != std::string::npos ||
          l.find("Call failed") != std::string::npos) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
  }
  std::string log() { return slurp(root_ + "/log/Log"); }
  std::string debug() { return slurp(root_ + "/log/Debug") + slurp(root_ + "/log/stderr"); }
  // A file anywhere under the spool.
  std::string spoolfile(const std::string& name)
  {
    for (const auto& e : fs::recursive_directory_iterator(root_ + "/spool"))
      if (e.path().filename() == name) return e.path().string();
    return {};
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
  pid_t pid_ = -1;
};

class UUCPTaylor : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override
  {
    if (::access(kUucico, X_OK) != 0) GTEST_SKIP() << "uucico not installed";
    test::openenglishresource();
    for (const char* d : {"out", "in", "files"}) fs::create_directories(dir / d);
    // uucico, when started by root, works as the uucp user and must reach
    // its directories
    fs::permissions(dir.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    far = std::make_unique<FarEnd>(dir / "far", GetParam());
  }
  // Queues job nr of ours: a data file and its S line to the far end's
  // public directory.
  std::string job(int nr, const std::string& data, const std::string& dest)
  {
    const std::string hex = "000" + std::to_string(nr);
    writefile(dir / ("out/D-" + hex + ".OUT"), data);
    return "S D.dunrikD" + hex + " " + dest + " joe - D.dunrikD" + hex + " 0666 \"\" " +
           std::to_string(data.size());
  }
  // Runs our call on a pty with uucico at the far end.
  int32_t call(test::LoggedNetcall*& out)
  {
    line = std::make_unique<test::TestLine>(test::TestLine::Kind::pty);
    stream = line->openstream();
    n = std::make_unique<test::LoggedNetcall>(*stream);
    out = n.get();
    TUUCPNetcall& nc = n->nc;
    nc.uuname = "dunrik";
    nc.uuprotos = std::string(1, GetParam());
    nc.commandfile = dir / "out/COMMAND";
    nc.downspool = dir / "in";
    nc.filepath = dir / "files";
    nc.expectedremote = "farend";
    nc.maxfsize = 2;
    nc.handshaketimeout = 10;
    far->start(line->peerfd());
    const int32_t result = nc.performnetcall();
    // the front end hangs up: the far end sees the line go
    stream->close();
    line->peerclose();
    far->stop();
    return result;
  }
  test::Scratch dir;
  std::unique_ptr<FarEnd> far;
  std::unique_ptr<test::TestLine> line;
  std::unique_ptr<TFdStream> stream;
  std::unique_ptr<test::LoggedNetcall> n;
};

TEST_P(UUCPTaylor, JobsBothWays)
{
  const std::string pub = far->root() + "/pub";
  const std::string d1 = randomdata(70000, 1), d2 = "", d3 = randomdata(1025, 3);
  const std::string mail = "From: joe@dunrik.example\nTo: ann@farend.example\n\nhello\n";
  writefile(dir / "out/COMMAND", job(1, d1, "~/one") + "\n" + job(2, d2, "~/two") + "\n" + job(3, d3, "~/three") +
                                     "\n" + job(4, mail, "D.dunrikC0004") + " rmail ann\n");
  // what the far end has for us: a file to our download directory, a
  // mail (a data file with its execution), and a file above our limit
  writefile(far->root() + "/hello.txt", "file for dunrik\n");
  writefile(far->root() + "/big.bin", randomdata(3000, 9));
  writefile(far->root() + "/mail.txt", "From: ann@farend.example\n\nhi back\n");
  far->tool("uucp -I config -r -C hello.txt 'dunrik!~/in/hello.txt'");
  far->tool("uucp -I config -r -C big.bin 'dunrik!~/big.bin'");
  far->tool("uux -I config -r -C - 'dunrik!rmail' joe <mail.txt");

  test::LoggedNetcall* log = nullptr;
  ASSERT_EQ(call(log), 0) << far->debug();
  // ours arrived intact
  EXPECT_EQ(slurp(pub + "/one"), d1);
  EXPECT_TRUE(fs::exists(pub + "/two"));
  EXPECT_EQ(slurp(pub + "/two"), d2);
  EXPECT_EQ(slurp(pub + "/three"), d3);
  const std::string maildata = far->spoolfile("D.dunrikC0004");
  ASSERT_FALSE(maildata.empty()) << far->debug();
  EXPECT_EQ(slurp(maildata), mail);
  EXPECT_EQ(test::listdir(dir / "out"), std::vector<std::string>{});
  // theirs arrived under the mapped names
  EXPECT_EQ(slurp(dir / "files/hello.txt"), "file for dunrik\n");
  // the mail's execution came as an execute file; the data file it names
  // lies under the name the converter will look for
  std::string execfile;
  for (const std::string& f : test::listdir(dir / "in"))
    if (f[0] == 'X' && slurp(dir / ("in/" + f)).find("rmail") != std::string::npos) execfile = dir / ("in/" + f);
  ASSERT_FALSE(execfile.empty()) << ::testing::PrintToString(test::listdir(dir / "in"));
  std::smatch m;
  const std::string xtext = slurp(execfile);
  ASSERT_TRUE(std::regex_search(xtext, m, std::regex("(^|\n)F (\\S+)"))) << xtext;
  EXPECT_EQ(slurp(dir / ("in/" + uucpreceivename(m[2].str()))), "From: ann@farend.example\n\nhi back\n")
      << xtext << ::testing::PrintToString(test::listdir(dir / "in"));
  // the file above the limit was refused
  EXPECT_TRUE(log->logged("% file too large (3 kB)")) << ::testing::PrintToString(log->log);
  EXPECT_FALSE(fs::exists(dir / "files/big.bin"));
  EXPECT_EQ(log->nc.remotegreeting, "farend");
}

TEST_P(UUCPTaylor, RefusalOfTheSecondJobStopsTheRun)
{
  const std::string pub = far->root() + "/pub";
  writefile(dir / "out/COMMAND", job(1, "first\n", "~/one") + "\n" + job(2, "second\n", "/etc/dunrik-forbidden") +
                                     "\n" + job(3, "third\n", "~/three") + "\n");
  test::LoggedNetcall* log = nullptr;
  EXPECT_EQ(call(log), 2) << far->debug() << far->log();
  EXPECT_EQ(slurp(pub + "/one"), "first\n");
  EXPECT_FALSE(fs::exists(pub + "/three"));
  EXPECT_FALSE(fs::exists("/etc/dunrik-forbidden"));
  EXPECT_FALSE(fs::exists(dir / "out/COMMAND"));
  EXPECT_EQ(test::listdir(dir / "out"), (std::vector<std::string>{"D-0002.OUT", "D-0003.OUT"}));
  bool refused = false;
  for (const std::string& l : log->log)
    if (l.rfind("% Remote refused to accept D.dunrikD0002: ", 0) == 0) refused = true;
  EXPECT_TRUE(refused) << ::testing::PrintToString(log->log);
}

INSTANTIATE_TEST_SUITE_P(Protocols, UUCPTaylor, ::testing::Values('t', 'e'),
                         [](const auto& info) { return std::string(1, info.param); });

}  // namespace
}  // namespace dunrik
