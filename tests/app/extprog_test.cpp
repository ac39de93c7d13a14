// The program runner: exit codes and start failures, the screen and the
// working directory put back, the tables released around the program, the
// new files a program leaves, the user's shell and where it was left, the
// file placeholder (quoted, never cut), the command-line display and the
// external editor.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../app/editorfake.h"
#include "app/cmdline.h"
#include "app/startchecks.h"
#include "app/unpack.h"
#include "database/dberror.h"
#include "msgbase/handles.h"
#include "msgbase/upcalls.h"
#include "msgbase/schema.h"
#include "base/uihooks.h"
#include "extprog_fixture.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/screenoutput.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

class ExtProg : public test::ExtProgUi {};

TEST_F(ExtProg, ExitCodesSignalsAndStartFailures)
{
  EXPECT_EQ(runshell("exit 3", 0, 0), 3);
  EXPECT_EQ(errorlevel, 3);
  EXPECT_EQ(shell("exit 0", 0, 0), 0);  // the base units' hook reaches the runner
  EXPECT_NE(runshell("kill -9 $$", 0, 0), 0);
  EXPECT_EQ(errorlevel, 128 + 9);
  EXPECT_TRUE(boxes.empty());
  // An empty command runs nothing and is reported as I/O error 100.
  EXPECT_EQ(runshell("   ", 0, 0), -100);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "fehler:" + getres(115));
}

// A program that asks (here: reads its answer from standard input, which
// holds one) gets no answer while programs run unattended: its input is
// /dev/null, whatever the program's own input is. Otherwise it reads the
// program's input as before.
TEST_F(ExtProg, UnattendedProgramsReadNothing)
{
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "A\nA\n", 4), 4);
  ::close(fds[1]);
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_EQ(::dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
  ::close(fds[0]);
  const std::string ask = "read answer; echo \"[$answer]\" >> " + shellquote(dir / "answers");
  {
    const UnattendedPrograms unattended;
    EXPECT_TRUE(unattendedprograms());
    runshell(ask, 0, 0);
  }
  EXPECT_FALSE(unattendedprograms());
  runshell(ask, 0, 0);
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  std::ifstream in(dir / "answers");
  const std::string answers((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(answers, "[]\n[A]\n");
}

// An unattended program runs in a session of its own, so it has no
// controlling terminal to put a question on (unzip asking for a password
// on /dev/tty); attended, it stays in the program's session. Under an
// UnattendedOutput what it writes is kept, its last line for the report.
TEST_F(ExtProg, UnattendedProgramsHaveNoTerminal)
{
  const std::string sid = "cut -d' ' -f6 /proc/$$/stat >> " + shellquote(dir / "sessions");
  {
    const UnattendedPrograms unattended;
    EXPECT_EQ(runshell(sid, 0, 0), 0);
  }
  EXPECT_EQ(runshell(sid, 0, 0), 0);
  std::ifstream in(dir / "sessions");
  long first = 0, second = 0;
  in >> first >> second;
  EXPECT_NE(first, static_cast<long>(::getsid(0)));
  EXPECT_EQ(second, static_cast<long>(::getsid(0)));

  const UnattendedOutput output;
  EXPECT_EQ(runshell("echo first line; printf 'why it failed\\r\\n\\n' >&2; exit 5", 0, 0), 5);
  EXPECT_EQ(output.lastline(), "why it failed");
  EXPECT_EQ(runshell("true", 0, 0), 0);
  EXPECT_EQ(output.lastline(), "");
}

// The screen, the cursor and what the terminal shows are the same after the
// program as before, whatever the mode did to the screen meanwhile; modes 4
// and 5 leave the screen to the caller.
TEST_F(ExtProg, ScreenIsRestoredCellForCell)
{
  m2t = false;
  for (int m : {0, 1, 2, 3, -1, -2, -3, -4, 7}) {
    SCOPED_TRACE(m);
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) {
        textattr = static_cast<std::uint8_t>((x * 7 + y) & 0x7f);
        fwrt(x, y, std::string(1, static_cast<char>('A' + (x + y) % 26)));
      }
    gotoxy(17, 9);
    cursor(curnorm);
    const std::string before = pagedump();
    std::vector<std::string> attrs;
    for (int y = 1; y <= 25; ++y) attrs.push_back(pageattrs(y));
    EXPECT_EQ(runshell("echo program output", 0, m), 0);
    EXPECT_EQ(pagedump(), before);
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(pageattrs(y), attrs[static_cast<std::size_t>(y - 1)]) << y;
    EXPECT_EQ(wherex, 17);
    EXPECT_EQ(wherey, 9);
    screenflush();
    EXPECT_EQ(screen.showntext(12), pagetext(12));
  }
  EXPECT_EQ(runshell("true", 0, 4), 0);
  EXPECT_EQ(pagetext(5), std::string(80, ' '));
}

TEST_F(ExtProg, ProgramDirectoryRestored)
{
  std::filesystem::create_directory(dir / "elsewhere");
  std::filesystem::current_path(dir / "elsewhere");
  runshell("echo \"$PWD\" > " + shellquote(dir / "seen"), 0, 0);
  EXPECT_EQ(lines(dir / "seen"), std::vector<std::string>{dir / "elsewhere"});
  EXPECT_EQ(std::filesystem::current_path().string() + "/", dir.path());
}

// With a real message base: while the program runs, the process holds no
// file of the tables; afterwards they are open again.
TEST_F(ExtProg, MessageBaseFilesClosedWhileTheProgramRuns)
{
  resetdatabasehooks();
  resetunder("msgbase/upcalls/");
  resetmsgbaseschema();
  installmsgbasehooks();
  for (const MsgbaseTable& t : msgbasetables()) createmsgbasetable(t.name);
  opendatabases();
  auto heldfiles = [](const std::string& listing) {
    return listing.find("MSGS.") != std::string::npos || listing.find("msgs.") != std::string::npos;
  };
  std::string own;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    own += std::filesystem::read_symlink(e.path(), ec).string() + "\n";
  }
  EXPECT_TRUE(heldfiles(own));
  runshell("ls -l /proc/$PPID/fd > " + shellquote(dir / "fds"), 0, 0);
  EXPECT_FALSE(heldfiles(slurp(dir / "fds"))) << slurp(dir / "fds");
  EXPECT_TRUE(opendb);
  EXPECT_FALSE(closed);
  // Also when the program cannot be started.
  runshell("", 0, 0);
  EXPECT_TRUE(opendb);
  EXPECT_FALSE(closed);
  closedatabases();
  resetmsgbaseschema();
  resetunder("msgbase/upcalls/");
  resetdatabasehooks();
}

TEST_F(ExtProg, NewFilesOfTheWorkingDirectory)
{
  std::filesystem::create_directory(dir / "in");
  std::ofstream(dir / "in/old.txt") << "x";
  std::filesystem::current_path(dir / "in");
  std::vector<std::string> found;
  EXPECT_EQ(shellntracknewfiles("touch new1.pkt 'new 2.pkt' old.txt && mkdir newdir && exit 2", 0, 0, found), 2);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{dir / "in/new 2.pkt", dir / "in/new1.pkt"}));
  EXPECT_EQ(std::filesystem::current_path().string() + "/", dir.path());
}

// Leaving the user's shell in another directory makes the next one start
// there, while the program is back in its own directory.
TEST_F(ExtProg, UserShellStartsWhereItWasLeft)
{
  std::filesystem::create_directory(dir / "sub");
  ::setenv("SHELL", script("fakeshell", "pwd >> " + shellquote(dir / "starts") + "\ncd " +
                                            shellquote(dir / "sub") + "\nsleep 0.1").c_str(),
           1);
  dosshell();
  dosshell();
  ::unsetenv("SHELL");
  EXPECT_EQ(lines(dir / "starts"), (std::vector<std::string>{dir.path().substr(0, dir.path().size() - 1), dir / "sub"}));
  EXPECT_EQ(shellpath, dir / "sub");
  EXPECT_EQ(std::filesystem::current_path().string() + "/", dir.path());
  EXPECT_FALSE(trackpath);
  disabledos = true;
  dosshell();
  EXPECT_EQ(boxes, std::vector<std::string>{"fehler:" + getres(116)});
}

TEST_F(ExtProg, FilePlaceholder)
{
  struct Case {
    std::string cmd, name, expect;
  };
  const std::string longname = "/tmp/" + std::string(300, 'n') + ".txt";
  const std::string ref = "\"${DUNRIK_FILE}\"";
  for (const Case& c : {Case{"view $file -x", "/tmp/a.txt", "view " + ref + " -x"},
                        Case{"view", "/tmp/a.txt", "view " + ref},
                        Case{"view \"$FILE\" $FILE", "/tmp/a b", "view \"${DUNRIK_FILE}\" $FILE"},
                        Case{"view $FILE " + std::string(200, 'p'), longname, "view " + ref + " " + std::string(200, 'p')}}) {
    CommandValues values;
    EXPECT_EQ(repfile(c.cmd, c.name, values), c.expect);
    EXPECT_EQ(sysshell("test \"$DUNRIK_FILE\" = " + shellquote(c.name)), 0) << c.cmd;
  }
}

// A hostile file name given to the runner through $FILE reaches the program
// as one argument and runs nothing.
TEST_F(ExtProg, HostileFileNameCannotRunACommand)
{
  const std::string name = dir / "a b;touch PWNED;'$(id)'.txt";
  std::ofstream(name) << "x";
  const std::string args = script("args", "for a; do printf '%s\\n' \"$a\"; done > " + shellquote(dir / "args.out"));
  for (const std::string templ : {" $FILE", " \\$FILE", " \"$(printf '%s' \"$FILE\")\"", ""}) {
    std::filesystem::remove(dir / "args.out");
    CommandValues values;
    EXPECT_EQ(runshell(repfile(args + templ, name, values), 0, 0), 0) << templ;
    EXPECT_EQ(lines(dir / "args.out"), std::vector<std::string>{name}) << templ;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "PWNED"));
}

// The same name as an archive given to the unpacker, with the archive
// placeholder bare and quoted by the template: one argument, nothing run.
TEST_F(ExtProg, HostileArchiveNameThroughTheUnpacker)
{
  if (sysshell("command -v zip >/dev/null") != 0) GTEST_SKIP() << "zip not installed";
  const std::string name = dir / "a b;touch PWNED;'$(id)'.zip";
  std::ofstream(dir / "NODE.TXT") << "x";
  ASSERT_EQ(sysshell("cd " + shellquote(dir.path()) + " && zip -q " + shellquote(name) + " NODE.TXT"), 0);
  std::filesystem::create_directory(dir / "to");
  const std::string args = script("args", "for a; do printf '%s\\n' \"$a\"; done >> " + shellquote(dir / "args.out"));
  for (const std::string templ : {" $ARCHIV $DATEI", " \"$ARCHIV\" '$DATEI'", " \\$ARCHIV \"$(printf %s \"$DATEI\")\""}) {
    std::filesystem::remove(dir / "args.out");
    unpacker.unzip = args + templ;
    uniextract(name, dir / "to/", "NODE.TXT");
    EXPECT_EQ(lines(dir / "args.out"), (std::vector<std::string>{name, "NODE.TXT"})) << templ;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "PWNED"));
  EXPECT_FALSE(std::filesystem::exists(dir / "to/PWNED"));
}

TEST_F(ExtProg, CommandLineDisplay)
{
  EXPECT_EQ(showparlines("unzip -o x.zip"), std::vector<std::string>{"unzip -o x.zip"});
  const std::string c = "arcprog -x " + std::string(50, 'a') + " " + std::string(28, 'b');  // 90 characters
  ASSERT_EQ(c.size(), 90u);
  const auto l = showparlines(c);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], "arcprog -x " + std::string(50, 'a'));
  EXPECT_EQ(l[1], std::string(8, ' ') + std::string(28, 'b'));
  // With Shell-Showpar the line is shown before the program runs.
  shellshowpar = true;
  std::vector<std::string> shown;
  fakescreen().message_ = [&](const std::string& t) { shown.push_back(t); };
  screen.pushinput(" ");
  runshell("true", 0, 0);
  EXPECT_EQ(shown, std::vector<std::string>{"true"});
}

TEST_F(ExtProg, WaitForAKeyAfterTheProgram)
{
  shellkey = true;
  screen.pushinput("x");
  runshell("true", 0, 0);
  EXPECT_FALSE(shellkey);
  EXPECT_TRUE(screen.inputempty());
}

TEST_F(ExtProg, ExternalAndInternalEditor)
{
  const std::string fn = dir / "TEXT.MSG";
  std::ofstream(fn) << "hello";
  std::ofstream(dir / "TEXT.BAK") << "old";
  std::ofstream(dir / "TEXT.ORG") << "old";
  exteditor = 3;
  vareditor = script("ed", "printf ' edited\\032' >> \"$1\"") + " $FILE";
  editorbakext = "ORG";
  editfile(fn, false, false, false, 0, false);
  EXPECT_EQ(slurp(fn), "hello edited");  // the Ctrl-Z the editor left is gone
  EXPECT_FALSE(std::filesystem::exists(dir / "TEXT.ORG"));
  EXPECT_TRUE(std::filesystem::exists(dir / "TEXT.BAK"));
  // Messages only: a plain file goes to the internal editor, and a "*"
  // program runs after it on messages.
  exteditor = 2;
  std::vector<std::string> ted;
  test::FakeEditor editor;
  editor.edit = [&](const std::string& n, bool msg) { ted.push_back(n + (msg ? ":msg" : "")); };
  editfile(fn, false, false, false, 0, false);
  vareditor = "*" + script("after", "echo after >> \"$1\"") + " $FILE";
  editfile(fn, true, false, false, 0, false);
  EXPECT_EQ(ted, (std::vector<std::string>{fn, fn + ":msg"}));
  EXPECT_EQ(slurp(fn), "hello editedafter\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "TEXT.BAK"));
}

TEST_F(ExtProg, RemoveEof)
{
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"ab\x1a", "ab"}, {"ab\x1a\x1a", "ab\x1a"}, {"ab", "ab"}, {"", ""}, {"\x1a", ""}}) {
    std::ofstream(dir / "f", std::ios::binary) << in;
    removeeof(dir / "f");
    EXPECT_EQ(slurp(dir / "f"), out);
  }
  removeeof(dir / "missing");
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace dunrik
