// Function-key programs: which key runs which entry, the internal commands,
// the placeholders (quoted, $ASK as typed), captured output, the automation
// afterwards, and key macros.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/upcalls.h"
#include "viewerkeysfake.h"
#include "base/clip.h"
#include "extprog_fixture.h"
#include "platform/system.h"
#include "ui/keys.h"

namespace dunrik {
namespace {

// The commands of the floors above, recorded.
struct Recorder : NullAppNetcalls, NullAppBrowser, NullAppConfigDialogs {
  void einzelnetcall(const std::string& b) override { calls.push_back("netcall:" + b); }
  void netcall(const std::string& b, bool pd, bool once, bool re, bool crash) override
  {
    calls.push_back("rnetcall:" + b + ":" + std::to_string(pd) + std::to_string(once) + std::to_string(re) +
                    std::to_string(crash));
  }
  void autoexec(bool b) override { calls.push_back("autoexec:" + std::to_string(b)); }
  void msgreorgscan(bool del, bool rep, bool&) override
  {
    calls.push_back("scan:" + std::to_string(del) + std::to_string(rep));
  }
  void msgreorg() override { calls.push_back("reorg"); }
  void setusername(const std::string& s) override { calls.push_back("setuser:" + s); }
  std::vector<std::string> calls;
};

class FKeyProg : public test::ExtProgUi {
 protected:
  void SetUp() override
  {
    ExtProgUi::SetUp();
    inforce.emplace(recorder);  // after the fixture's reset
    m2t = false;
    args = script("args", "for a; do printf '%s\\n' \"$a\"; done >> " + shellquote(dir / "args.out"));
  }
  FKeyEntry& entry(int set, int nr) { return fkeys[static_cast<std::size_t>(set)][static_cast<std::size_t>(nr - 1)]; }
  std::vector<std::string> argsout() { return lines(dir / "args.out"); }

  std::string args;
  // The recorder in force for the netcalls, the browser and the dialogs.
  struct InForce {
    explicit InForce(Recorder& r) : netcalls(appnetcalls, r), browser(appbrowser, r), dialogs(appconfigdialogs, r) {}
    ScopedSeam<AppNetcalls> netcalls;
    ScopedSeam<AppBrowser> browser;
    ScopedSeam<AppConfigDialogs> dialogs;
  };
  Recorder recorder;
  std::vector<std::string>& calls = recorder.calls;
  std::optional<InForce> inforce;
};

TEST_F(FKeyProg, KeysAndEntries)
{
  entry(1, 3).prog = args + " s3";
  entry(3, 10).prog = args + " a10";
  entry(0, 3).prog = args + " z3";
  struct Case {
    int scan;
    bool handled;
  };
  for (const Case& c : {Case{86, true}, Case{113, true}, Case{0x3d, false}, Case{96, false}, Case{83, false}}) {
    taste t{'\0', static_cast<char>(c.scan)};
    EXPECT_EQ(test_fkeys(t), c.handled) << c.scan;
  }
  taste plain = "a";
  EXPECT_FALSE(test_fkeys(plain));
  EXPECT_EQ(argsout(), (std::vector<std::string>{"s3", "a10"}));
}

TEST_F(FKeyProg, InternalCommands)
{
  std::ofstream(dir / "show.txt") << "x";
  struct Case {
    std::string prog;
    bool autoexec;
    std::vector<std::string> calls, boxes;
  };
  for (const Case& c : std::vector<Case>{
           {"*netcall mybox", false, {"netcall:MYBOX"}, {}},
           {"*NETCALL  ", false, {"netcall:"}, {}},
           {"*rnetcall Box2", false, {"rnetcall:BOX2:1010"}, {}},
           {"*REORG", false, {"scan:10", "reorg"}, {}},
           {"*REORG now", false, {}, {"rfehler1:21:*REORG NOW"}},
           {"*setuser Box Hans Meier", false, {"setuser:Box Hans Meier"}, {}},
           {"*", true, {"autoexec:0"}, {}},
           {"*autoexec", false, {"autoexec:0"}, {}},
           {"*LIST missing.txt", false, {}, {"rfehler:20"}},
           {"*EDIT missing.txt", false, {}, {"rfehler:23"}},
       }) {
    SCOPED_TRACE(c.prog);
    calls.clear();
    boxes.clear();
    entry(2, 1) = FKeyEntry{};
    entry(2, 1).prog = c.prog;
    entry(2, 1).autoexec = c.autoexec;
    prog_call(2, 1);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(boxes, c.boxes);
  }
  // While the terminal runs a program, internal commands do nothing at all.
  calls.clear();
  funcexternal = true;
  entry(2, 1).prog = "*";
  entry(2, 1).autoexec = true;
  prog_call(2, 1);
  EXPECT_TRUE(calls.empty());
}

TEST_F(FKeyProg, PlaceholdersInOrder)
{
  // No file from the provider: nothing runs, no automation either.
  entry(1, 1).prog = args + " $file";
  entry(1, 1).autoexec = true;
  getfilename = [](int, int) { return std::string(); };
  prog_call(1, 1);
  EXPECT_TRUE(argsout().empty());
  EXPECT_TRUE(calls.empty());
  // copy $CLIP $ASK with the clipboard a.txt and the answer b.txt.
  string2clip("a.txt");
  entry(1, 2).prog = args + " $CLIP $ASK";
  screen.pushinput("b.txt\r");
  prog_call(1, 2);
  EXPECT_EQ(argsout(), (std::vector<std::string>{"a.txt", "b.txt"}));
  // The question itself: a one-line box on the screen, the answer typed;
  // the program's release step runs once, right before it.
  int released = 0;
  preextproc = [&] { ++released; };
  screen.pushinput("c d\r");
  prog_call(1, 2);
  EXPECT_EQ(argsout(), (std::vector<std::string>{"a.txt", "b.txt", "a.txt", "c", "d"}));
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(preextproc);
  // Esc in the question: nothing runs.
  screen.pushinput("\x1b");
  entry(1, 3).prog = args + " $ASK";
  entry(1, 3).autoexec = true;
  prog_call(1, 3);
  EXPECT_EQ(argsout().size(), 5u);
  EXPECT_TRUE(calls.empty());
}

// A hostile file name as $FILE and as $CLIP reaches the program as one
// argument and runs nothing; the extracted file is deleted afterwards
// unless the entry keeps it.
TEST_F(FKeyProg, HostileNamesThroughFileAndClip)
{
  const std::string name = dir / "a b;touch PWNED;'$(id)'.txt";
  std::ofstream(name) << "x";
  getfilename = [&](int, int) { return name; };
  string2clip(name);
  entry(1, 4).prog = args + " $FILE \"$CLIP\"";
  entry(1, 4).bname = true;
  prog_call(1, 4);
  EXPECT_EQ(argsout(), (std::vector<std::string>{name, name}));
  EXPECT_TRUE(std::filesystem::exists(name));
  entry(1, 5).prog = args + " '$CLIP'";
  prog_call(1, 5);
  // A backslash before the placeholder, and the placeholder inside a
  // quoted command substitution: still the name, and nothing else runs.
  const std::string quoteend = dir / "a;touch PWNED;'b";
  std::ofstream(quoteend) << "x";
  getfilename = [&](int, int) { return quoteend; };
  entry(1, 7).prog = args + " \\$FILE";
  entry(1, 8).prog = args + " \"$(printf '%s' \"$FILE\")\"";
  for (int n : {7, 8}) {
    entry(1, n).bname = true;
    prog_call(1, n);
    EXPECT_EQ(argsout().back(), quoteend) << n;
  }
  EXPECT_EQ(argsout().size(), 5u);
  getfilename = [&](int, int) { return name; };
  entry(1, 6).prog = args + " $FILE";
  prog_call(1, 6);
  EXPECT_EQ(argsout().size(), 6u);
  EXPECT_FALSE(std::filesystem::exists(name));  // not kept: deleted after the run
  EXPECT_FALSE(std::filesystem::exists(dir / "PWNED"));
}

TEST_F(FKeyProg, CapturedOutputIsShownAndDeleted)
{
  entry(0, 1).prog = "echo one; echo 2";  // a list of commands: all of its output
  entry(0, 1).listout = true;
  std::vector<std::string> shown;
  test::FakeViewerKeys viewer;
  viewer.keys = [&](TLister& l, taste&) {
    for (std::int32_t i = 0; i < l.flines.count(); ++i) shown.emplace_back(l.flines[i]);
  };
  screen.pushinput("\x1b");
  prog_call(0, 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"one", "2"}));
  long tmpfiles = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    tmpfiles += e.path().extension() == ".tmp";
  EXPECT_EQ(tmpfiles, 0);
}

TEST_F(FKeyProg, AutomationAfterwards)
{
  entry(0, 2).autoexec = true;
  prog_call(0, 2);
  EXPECT_EQ(boxes, std::vector<std::string>{"hinweis:" + getres(150)});
  EXPECT_TRUE(calls.empty());
  std::filesystem::create_directory(dir / "AUTOEXEC");
  std::ofstream(dir / "AUTOEXEC/x.msg") << "x";
  prog_call(0, 2);
  EXPECT_EQ(calls, std::vector<std::string>{"autoexec:0"});
}

TEST_F(FKeyProg, KeyMacros)
{
  keymacros = 2;
  macrokey[1] = "q";
  macroflags[1] = 2;
  macrodef[1] = "zz";
  macrokey[2] = "X";
  macroflags[2] = 1 | 4;
  macrodef[2] = std::string("A\0\x3b" "C", 4);
  forwardkeys = "w";
  taste t = "q";
  xmakro(t, 1);  // bit 2 only: not in the board view
  EXPECT_EQ(t, "q");
  t = "X";
  xmakro(t, 4);
  EXPECT_EQ(t, "A");
  EXPECT_EQ(forwardkeys, std::string("\0\x3b" "Cw", 4));
  macrodef[2] = std::string("\0\x3b" "B", 3);
  t = "X";
  xmakro(t, 1);
  EXPECT_EQ(t, std::string("\0\x3b", 2));
  EXPECT_EQ(forwardkeys, std::string("B\0\x3b" "Cw", 5));
}

}  // namespace
}  // namespace dunrik
