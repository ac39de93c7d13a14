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

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <thread>

#include "../objcom/testline.h"
#include "transport/uucp_spoolnames.h"
#include "masterpty.h"
#include "uucp_farend.h"
#include "uucp_fixture.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using test::FarEnd;
using test::kUucico;
using test::randomdata;
using test::slurp;
using test::writefile;

class UUCPTaylor : public ::testing::TestWithParam<char> {
 protected:
  std::unique_ptr<test::EnglishTexts> english_;
  void SetUp() override
  {
    if (::access(kUucico, X_OK) != 0) GTEST_SKIP() << "uucico not installed";
    english_ = test::openenglishresource();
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
    nc.handshaketimeout = 60;  // uucico starts slowly on a loaded machine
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

// Two UUCP names that map to one spool name ("D.aaaaN0001" and
// "D.bbbbN0001" both to "D-N00010"): both files are kept, and every
// execute file, made here for an E command or received from the far end,
// names its own data file as stored.
TEST_P(UUCPTaylor, SpoolNamesThatMapAlikeAreAllKept)
{
  // jobs queued by hand in the far end's spool: two E commands, two data
  // files by S, and an execute file for the second of them
  const std::string sp = far->root() + "/spool/dunrik";
  fs::create_directories(sp + "/C.");
  fs::create_directories(sp + "/D.");
  const std::vector<std::pair<std::string, std::string>> data = {
      {"D.0001", "mail one\n"}, {"D.0002", "mail two\n"}, {"D.0003", "three\n"}, {"D.0004", "four\n"},
      {"D.0005", "U root farend\nF D.ddddN0002\nI D.ddddN0002\nC rmail bob\n"}};
  for (const auto& [name, text] : data) writefile(sp + "/D./" + name, text);
  auto sz = [&](int i) { return std::to_string(data[static_cast<std::size_t>(i)].second.size()); };
  writefile(sp + "/C./C.NAAAA0001",
            "E D.0001 D.aaaaN0001 root -C D.0001 0666 \"\" " + sz(0) + " rmail joe\n"
            "E D.0002 D.bbbbN0001 root -C D.0002 0666 \"\" " + sz(1) + " rmail ann\n"
            "S D.0003 D.ccccN0002 root -C D.0003 0666 \"\" " + sz(2) + "\n"
            "S D.0004 D.ddddN0002 root -C D.0004 0666 \"\" " + sz(3) + "\n"
            "S D.0005 X.ddddX0002 root -C D.0005 0666 \"\" " + sz(4) + "\n");
  for (const auto& e : fs::recursive_directory_iterator(far->root() + "/spool"))
    fs::permissions(e.path(), fs::perms::all, fs::perm_options::add);

  test::LoggedNetcall* log = nullptr;
  ASSERT_EQ(call(log), 0) << far->log() << far->debug();
  const auto names = test::listdir(dir / "in");
  // every data file arrived, none replaced another
  std::vector<std::string> contents;
  for (const std::string& f : names)
    if (f[0] == 'D') contents.push_back(slurp(dir / ("in/" + f)));
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"four\n", "mail one\n", "mail two\n", "three\n"}))
      << ::testing::PrintToString(names);
  // each execute file leads to its own mail
  std::map<std::string, std::string> mailto;  // recipient -> data
  for (const std::string& f : names) {
    if (f[0] != 'X') continue;
    const std::string x = slurp(dir / ("in/" + f));
    std::smatch fm, cm;
    ASSERT_TRUE(std::regex_search(x, fm, std::regex("(^|\n)F (\\S+)"))) << x;
    ASSERT_TRUE(std::regex_search(x, cm, std::regex("(^|\n)C rmail (\\S+)"))) << x;
    mailto[cm[2].str()] = slurp(dir / ("in/" + uucpreceivename(fm[2].str())));
  }
  EXPECT_EQ(mailto, (std::map<std::string, std::string>{{"ann", "mail two\n"}, {"bob", "four\n"}, {"joe", "mail one\n"}}))
      << ::testing::PrintToString(names) << ::testing::PrintToString(log->log);
}

// uucico dies in the middle of our file; the line stays (its end of the
// pty goes with it). The call ends within the line's time-out as a failure,
// the job's data file stays for the next call, and nothing lies at the far
// end under the file's final name.
TEST(UUCPTaylorCut, LineCutWhileSendingEndsWithinTheTimeOut)
{
  if (::access(kUucico, X_OK) != 0) GTEST_SKIP() << "uucico not installed";
  const auto english = test::openenglishresource();
  test::Scratch dir;
  for (const char* d : {"out", "in", "files"}) fs::create_directories(dir / d);
  fs::permissions(dir.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  FarEnd far(dir / "far", 'e');
  const std::string big = randomdata(16 << 20, 5);
  writefile(dir / "out/D-0001.OUT", big);
  writefile(dir / "out/COMMAND",
            "S D.dunrikD0001 ~/big joe - D.dunrikD0001 0666 \"\" " + std::to_string(big.size()) + "\n");

  test::MasterPty pty;
  const int fd = pty.master;
  auto stream = pty.stream();
  stream->setiotimeout(3);
  test::LoggedNetcall n(*stream);
  TUUCPNetcall& nc = n.nc;
  nc.uuname = "dunrik";
  nc.uuprotos = "e";
  nc.commandfile = dir / "out/COMMAND";
  nc.downspool = dir / "in";
  nc.filepath = dir / "files";
  nc.expectedremote = "farend";
  nc.handshaketimeout = 10;
  far.start(pty.slave);
  pty.dropslave();
  std::atomic<bool> stop{false};
  std::thread killer([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!stop && std::chrono::steady_clock::now() < until) {
      std::error_code ec;
      for (const auto& e : fs::recursive_directory_iterator(far.root() + "/spool", ec))
        if (e.is_regular_file(ec) && e.file_size(ec) >= (1u << 20)) {
          far.stop(std::chrono::milliseconds(0));
          return;
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const auto t0 = std::chrono::steady_clock::now();
  int32_t result = 0;
  {
    test::Watchdog dog(fd, std::chrono::seconds(60));
    result = nc.performnetcall();
    EXPECT_FALSE(dog.fired) << "the call had to be broken off";
  }
  const auto took = std::chrono::steady_clock::now() - t0;
  stop = true;
  killer.join();
  EXPECT_NE(result, 0);
  EXPECT_LT(took, std::chrono::seconds(20)) << ::testing::PrintToString(n.log);
  EXPECT_EQ(slurp(dir / "out/D-0001.OUT"), big);
  EXPECT_FALSE(fs::exists(far.root() + "/pub/big"));
}

INSTANTIATE_TEST_SUITE_P(Protocols, UUCPTaylor, ::testing::Values('t', 'e'),
                         [](const auto& info) { return std::string(1, info.param); });

}  // namespace
}  // namespace dunrik
