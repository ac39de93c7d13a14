// Terminal mode: the ANSI screen emulator as cell snapshots, and the
// terminal session on a test line (keys to the line, modem strings, the
// hang-up, lost carrier, the capture log, a released line, telnet).
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/settings.h"
#include "base/uihooks.h"
#include "base/resource.h"
#include "netcall/terminal.h"
#include "ui/keyloop.h"
#include "objcom/connstring.h"
#include "../objcom/testline.h"
#include "../platform/scratch.h"
#include "../ui/screen_fixture.h"
#include "../base/basefakes.h"
#include "termfake.h"

namespace dunrik {
namespace {

// The tests check the ANSI emulator and the terminal session by what they leave on the text
// screen, on the line and in the fixture's records. Emulator tests write byte strings into a
// TAnsiTerminal and read the cells back. Session tests build a TTerminalMode on a test line, hand
// it keys with handlekey, let step take in what the peer wrote, and read at the peer what was
// sent. The last test runs telnet() as a whole against a local socket, with its keys fed from the
// idle hook. Expected screen texts come from the resource file, so it has to be open before a test
// body runs.
std::string rtrim(std::string s)
{
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
// Trailing blanks are cut, so an erased row compares equal to "". Where blanks themselves matter,
// a test has to take pagetext directly.
std::string row(int y) { return rtrim(pagetext(y)); }
// The PC attribute byte: foreground in the low four bits with 8 for bright, background in the next
// three, 0x80 for blink.
uint8_t attrat(int x, int y) { return pagecell(x, y).attr; }

// Turns the UI's message calls into records, so that a test can compare message numbers instead of
// waiting at a box.
class TermTest : public test::HeadlessUi {
 protected:
  void SetUp() override
  {
    HeadlessUi::SetUp();
    terminalhooks.install();
    // An earlier test may have left a resource file open; it is closed before this one is opened.
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
    fakescreen().rfehler_ = [this](int nr) { errors.push_back(nr); };
    // Number and seconds are packed into one value: message 744 shown for 30 seconds is recorded
    // as 744030.
    fakescreen().trfehler_ = [this](int nr, int secs) { errors.push_back(nr * 1000 + secs); };
    fakescreen().tfehler_ = [this](const std::string& s, int) { texterrors.push_back(s); };
    fakescreen().rmessage_ = [this](int nr) { messages.push_back(nr); };
    fakescreen().closebox_ = [this] { ++closed; };
    // Global settings, set here so that a status line or init string from another test does not
    // shift rows or add bytes on the line.
    termstatus = false;
    terminit = "";
  }
  void TearDown() override
  {
    closeresource();
    HeadlessUi::TearDown();
  }

  test::TermFake terminalhooks;
  std::vector<int> errors, messages;
  std::vector<std::string> texterrors;
  int closed = 0;
};

// --- the screen emulator -------------------------------------------------------

TEST_F(TermTest, AnsiSequencesAsCells)
{
  // An empty {} gives x = 0, which switches off both cell checks; its attr is then 0 and not -1,
  // so x has to be tested first.
  struct Cell {
    int x, y;
    char ch;     // 0: not checked
    // ANSI and PC colours number red and blue the other way round: 1;31 becomes 4 + 8 = 0x0C, and
    // 32;44 becomes 0x12. Reverse turns that 0x12 into 0x21, and concealed text takes its
    // background colour, 0x11.
    int attr;    // -1: not checked
  };
  struct Case {
    const char* name;
    // A std::string because one input holds a NUL, which needs an explicit length. Two inputs test
    // the end of broken sequences: after 39 digits the X is swallowed too and YZ is text; a
    // control character inside a sequence ends it, so the A that follows is printed instead of
    // moving the cursor up.
    std::string input;
    int row;             // a row to compare (0: none)
    std::string text;    // its text, trailing blanks cut
    // Both count from 1. Tab stops lie at 9, 17 and so on: "abcd" leaves the cursor at 5, the tab
    // moves it to 9, X is put there and the cursor ends at 10. A tab sent at column 9 goes on to
    // 17.
    int cx, cy;          // the cursor afterwards
    Cell cell;
  } cases[] = {
      {"clear", "abc\r\ndef\x1b[2J", 1, "", 1, 1, {1, 2, ' ', -1}},
      {"goto", "\x1b[10;20HX", 10, std::string(19, ' ') + "X", 21, 10, {20, 10, 'X', 7}},
      {"goto 0;0", "abc\x1b[0;0HX", 1, "Xbc", 2, 1, {}},
      {"goto clamped", "\x1b[300;1HX", 25, "X", 2, 25, {}},
      {"goto f", "\x1b[2;3fX", 2, "  X", 4, 2, {}},
      {"private mode swallowed", "A\x1b[?25hB", 1, "AB", 3, 1, {}},
      {"bright red", "\x1b[1;31mX", 1, "X", 2, 1, {1, 1, 'X', 0x0C}},
      {"green on blue", "\x1b[0;32;44mX", 1, "X", 2, 1, {1, 1, 'X', 0x12}},
      {"reverse", "\x1b[0;32;44m\x1b[7mY", 1, "Y", 2, 1, {1, 1, 'Y', 0x21}},
      {"reset", "\x1b[1;33;41m\x1b[mZ", 1, "Z", 2, 1, {1, 1, 'Z', 0x07}},
      {"blink", "\x1b[5;36mB", 1, "B", 2, 1, {1, 1, 'B', 0x83}},
      {"blink off", "\x1b[1;5;36m\x1b[25mB", 1, "B", 2, 1, {1, 1, 'B', 0x0B}},
      {"concealed", "\x1b[44;8mH", 1, "H", 2, 1, {1, 1, 'H', 0x11}},
      {"home without bracket", "abc\x1bHZ", 1, "Zbc", 2, 1, {}},
      {"charset selection dropped", "\x1b(AB", 1, "AB", 3, 1, {}},
      {"sequence too long", "\x1b[" + std::string(39, '1') + "XYZ", 1, "YZ", 3, 1, {}},
      {"control ends sequence", "\x1b[1\x07" "AB", 1, "AB", 3, 1, {}},
      {"tab from column 5", "abcd\tX", 1, "abcd    X", 10, 1, {}},
      {"tab from column 9", "abcdefgh\tX", 1, "abcdefgh        X", 18, 1, {}},
      {"carriage return", "ab\rc", 1, "cb", 2, 1, {}},
      {"backspace", "ab\bX", 1, "aX", 3, 1, {}},
      {"line feed keeps column", "a\nb", 2, " b", 3, 2, {}},
      {"form feed clears", "abc\x0cX", 1, "X", 2, 1, {}},
      {"nul shows nothing", std::string("a\0b", 3), 1, "ab", 3, 1, {}},
      {"erase to line end", "abcdef\x1b[1;3H\x1b[K", 1, "ab", 3, 1, {}},
      {"erase to cursor", "abcdef\x1b[1;3H\x1b[1K", 1, "   def", 3, 1, {}},
      {"erase line", "abcdef\x1b[1;3H\x1b[2K", 1, "", 3, 1, {}},
      {"erase below", "line1\r\nline2\r\nline3\x1b[2;3H\x1b[J", 2, "li", 3, 2, {1, 3, ' ', -1}},
      {"erase above", "line1\r\nline2\r\nline3\x1b[2;3H\x1b[1J", 2, "   e2", 3, 2, {1, 1, ' ', -1}},
      {"up", "\x1b[5;5H\x1b[2A", 0, "", 5, 3, {}},
      {"up at the top", "\x1b[A", 0, "", 1, 1, {}},
      {"down clamped", "\x1b[99B", 0, "", 1, 25, {}},
      {"right clamped", "\x1b[99C", 0, "", 80, 1, {}},
      {"left clamped", "abc\x1b[99D", 0, "", 1, 1, {}},
      {"right by one", "\x1b[C", 0, "", 2, 1, {}},
      {"save and restore", "\x1b[3;7H\x1b[s\x1b[10;10H\x1b[uX", 3, "      X", 8, 3, {}},
      {"unknown final ignored", "a\x1b[5Zb", 1, "ab", 3, 1, {}},
      {"wrap at the edge", std::string(81, 'w'), 2, "w", 2, 2, {80, 1, 'w', 7}},
  };
  for (const Case& c : cases) {
    // A blank screen and a new emulator per case, so that cells, colours and a saved cursor do not
    // reach the next one.
    restartscreen();
    TAnsiTerminal t;
    t.setarea(1, 25);
    t.reset();
    t.write(c.input);
    if (c.row) {
      EXPECT_EQ(row(c.row), c.text) << c.name;
    }
    EXPECT_EQ(t.x(), c.cx) << c.name;
    EXPECT_EQ(t.y(), c.cy) << c.name;
    if (c.cell.x && c.cell.ch) {
      EXPECT_EQ(static_cast<char>(pagecell(c.cell.x, c.cell.y).ch), c.cell.ch) << c.name;
    }
    if (c.cell.x && c.cell.attr >= 0) {
      EXPECT_EQ(attrat(c.cell.x, c.cell.y), c.cell.attr) << c.name;
    }
    // Also holds for the overlong and the unknown sequences: the emulator must be back in plain
    // text after them, or it would swallow what the host sends next.
    EXPECT_FALSE(t.insequence()) << c.name;
  }
}

TEST_F(TermTest, AreaBelowTheStatusLineScrolls)
{
  fwrt(1, 1, "STATUS");
  TAnsiTerminal t;
  // First screen row and number of rows: the area covers rows 2 to 25.
  t.setarea(2, 24);
  t.reset();
  // The line end after L30 leaves the cursor on an empty last row, so 23 of the 24 rows hold text:
  // L8 to L30.
  for (int i = 1; i <= 30; ++i) t.write("L" + std::to_string(i) + "\r\n");
  EXPECT_EQ(row(1), "STATUS");
  EXPECT_EQ(row(2), "L8");
  EXPECT_EQ(row(24), "L30");
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(t.y(), 24);
  // Coordinates are the area's: row 1 is the screen's row 2; a cursor
  // report answers in them.
  std::string answer;
  t.reply = [&](const std::string& s) { answer = s; };
  // X overwrites the L of "L8" in the area's first row. Row 300 is clamped to 24, the area's last,
  // and the report gives the clamped position.
  t.write("\x1b[1;1HX\x1b[300;7H\x1b[6n");
  EXPECT_EQ(row(2), "X8");
  EXPECT_EQ(answer, "\x1b[24;7R");
  // Carries the emulator's position over to the screen cursor: area row 24 in an area starting at
  // row 2 is screen row 25.
  t.synccursor();
  EXPECT_EQ(cursory(), 25);
  EXPECT_EQ(cursorx(), 7);
}

// A CR hands the collected line over, while an LF discards what was collected: "only lf" neither
// appears by itself nor in front of the next line. Colour sequences are left out, tab and bell
// stay in the text.
TEST_F(TermTest, CaptureTakesLinesEndedByCr)
{
  TAnsiTerminal t;
  std::vector<std::string> lines;
  int bells = 0;
  t.captureline = [&](const std::string& s) { lines.push_back(s); };
  // The bell character both rings and stays in the captured line.
  t.bell = [&] { ++bells; };
  t.write("line1\r\nonly lf\nli\tne3\r\n\x1b[1mbold\x1b[0m\a\r");
  EXPECT_EQ(lines, (std::vector<std::string>{"line1", "li\tne3", "bold\a"}));
  EXPECT_EQ(bells, 1);
}

// --- the session on a line ----------------------------------------------------

class TermSessionTest : public TermTest {
 protected:
  // Without a connection string, as the line is handed over already open; tests that release the
  // line pass one for opening it again.
  std::unique_ptr<TTerminalMode> session(bool telnet = false, bool igncd = false)
  {
    auto t = std::make_unique<TTerminalMode>(line.openstream(), telnet, igncd, "", "");
    // Reports no key at any time, so step does not take keys and the tests pass theirs to
    // handlekey.
    t->keysource = {[] { return false; }, [] { return '\0'; }};
    return t;
  }
  // Returns what has arrived at the far end; an empty string after the 200 ms is the tests' proof
  // that nothing was sent.
  std::string peerall() { return line.peerread(4096, std::chrono::milliseconds(200)); }

  // Has to stand before the guard built from it: members are destroyed in reverse order, so the
  // guard goes while the clock still exists.
  FakeClock clk;
  ClockGuard guard{clk};
  test::TestLine line{test::TestLine::Kind::socketpair};
  test::Scratch dir;
};

TEST_F(TermSessionTest, KeysGoToTheLine)
{
  auto t = session();
  for (const taste& k : {keycr, keyup, keydown, keyrght, keyleft, keyhome, keyend, keydel,
                         taste("a"), taste("\0\x3b", 2), keypgup, keypgdn, taste("\0\x43", 2)})
    t->handlekey(k);
  // F1, PgUp, PgDn and F9 add nothing to the output. The literal is split before "a" because a hex
  // escape would take the a as another digit.
  EXPECT_EQ(peerall(), "\r\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[K\x7f" "a");
  // Enter is CR LF on telnet, a lone CR on a serial line.
  auto tn = session(true);
  tn->handlekey(keycr);
  EXPECT_EQ(peerall(), "\r\n");
}

TEST_F(TermSessionTest, ModemStringsAreCutAtDoubleBackslashes)
{
  auto t = session();
  // In the C++ source four backslashes are two in the string. Blanks around a part are cut and a
  // CR ends each part sent. The single X left after the last mark is not sent, whereas the longer
  // remainder ATM1 below is.
  t->sendmstr("  ATZ \\\\ AT&F1  \\\\X");
  EXPECT_EQ(peerall(), "ATZ\rAT&F1\r");
  t->sendmstr("ATDT123");
  EXPECT_EQ(peerall(), "ATDT123\r");
  // At the start of a serial terminal: a CR, then the configured init.
  terminit = "ATZ\\\\ATM1";
  t->start(true);
  EXPECT_EQ(peerall(), "\rATZ\rATM1\r");
  auto tn = session(true);  // not on telnet
  tn->start(true);
  EXPECT_EQ(peerall(), "");
}

TEST_F(TermSessionTest, HangUpDropsDtrThenEscapesAndSendsAth)
{
  auto t = session();
  // The drops are compared with the count before the call, so earlier ones do not matter.
  int drops = line.modem().dtrdrops;
  t->hangup();
  EXPECT_EQ(line.modem().dtrdrops, drops + 1);
  // DTR is raised again after the drop; the escape and the hang-up command then go out on the
  // line.
  EXPECT_TRUE(line.modem().dtr);
  EXPECT_EQ(peerall(), "+++AT H0\r");
  EXPECT_EQ(row(2), getres(2004));
  EXPECT_EQ(attrat(1, 2), 15);
}

TEST_F(TermSessionTest, LostCarrierIsReportedOncePerLoss)
{
  auto t = session();
  t->start(true);
  // Counts the rows that hold exactly the lost-carrier text, so a message repeated by a later step
  // would show as a second row.
  auto count = [] {
    int n = 0;
    for (int y = 1; y <= 25; ++y) n += row(y) == getres(2006);
    return n;
  };
  line.setcarrier(false);
  // The message belongs to the change from carrier to no carrier: five steps without carrier give
  // one. It must come back, as below, before a loss is reported again.
  for (int i = 0; i < 5; ++i) t->step();
  EXPECT_FALSE(t->connected());
  EXPECT_EQ(count(), 1);
  line.setcarrier(true);
  t->step();
  EXPECT_TRUE(t->connected());
  line.setcarrier(false);
  t->step();
  EXPECT_EQ(count(), 2);
  t->finish();
  EXPECT_TRUE(t->released());  // the line is closed at the end
  EXPECT_EQ(t->line(), nullptr);
}

TEST_F(TermSessionTest, ReceivedTextIsShownAndCaptured)
{
  logpath = dir.path();
  // Takes the place of the file name dialog. The name has no directory; the log is then expected
  // in logpath.
  terminalhooks.readfilename = [](const std::string& title, std::string& name) {
    EXPECT_EQ(title, "Logfile");
    name = "capture.log";
    return true;
  };
  terminalhooks.readjn = [](const std::string&, bool) { return true; };
  termstatus = true;
  auto t = session();
  t->start(true);
  EXPECT_EQ(row(1).substr(0, 12), " Tamrix-Term");
  t->handlekey(taste("\0\x26", 2));  // Alt-L
  ASSERT_TRUE(t->capturing());
  // The status line shows the name in capitals, though the file on disk keeps "capture.log".
  // Compared with pagetext, since the blanks after closing are checked in the same 12 columns.
  EXPECT_EQ(pagetext(1).substr(52, 12), "CAPTURE.LOG ");
  line.peerwrite("hello \x1b[1;32mworld\x1b[0m\r\nsecond\a\r\nnot ended");
  for (int i = 0; i < 200 && row(6).find("not ended") == std::string::npos; ++i) {
    t->step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(row(5), "hello world");
  // Column 7 is the w of "world": bright green, 2 + 8.
  EXPECT_EQ(attrat(7, 5), 0x0A);
  EXPECT_EQ(row(6), "second");
  t->handlekey(taste("\0\x26", 2));  // Alt-L again: close
  EXPECT_FALSE(t->capturing());
  EXPECT_EQ(pagetext(1).substr(52, 12), std::string(12, ' '));
  EXPECT_EQ(messages, (std::vector<int>{2001, 2002}));
  EXPECT_EQ(closed, 2);
  t->finish();
  // Opened as binary so that the CR LF line ends are compared as written.
  std::ifstream in(dir / "capture.log", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  // What was shown, without the sequences, other control characters made
  // visible; the unended line is not written.
  EXPECT_EQ(ss.str(), "hello world\r\nsecond^G\r\n");
}

TEST_F(TermSessionTest, UnusableCaptureNameIsRefused)
{
  auto t = session();
  // The file system would accept a '*' here, so the refusal comes from a check of the name and not
  // from a failed open.
  EXPECT_FALSE(t->openlog(dir / "bad*name.log"));
  EXPECT_FALSE(t->openlog(dir / "no/such/dir/x.log"));
  EXPECT_FALSE(t->capturing());
  EXPECT_EQ(errors, (std::vector<int>{2001, 2001}));
}

TEST_F(TermSessionTest, StatusLineToggles)
{
  termstatus = true;
  int f9 = 0;
  // A handler to be recognised later: start takes it out of the global table, finish has to put it
  // back.
  fnproc[0][9] = [&] { ++f9; };
  auto t = session();
  t->start(true);
  EXPECT_FALSE(fnproc[0][9]);  // plain F9 does nothing in terminal mode
  EXPECT_EQ(attrat(17, 1), terminalhooks.menuhighcolor);
  EXPECT_EQ(row(1).substr(16, 2), "F1");
  // The label beside F1 stands between two blanks, hence its length plus 2.
  EXPECT_EQ(row(1).substr(18, getres2(2000, 1).size() + 2), " " + getres2(2000, 1) + " ");
  EXPECT_EQ(row(3), getres(2005));  // the greeting, below the status line
  EXPECT_EQ(attrat(1, 3), 15);
  // With the status line the area starts at row 2; switching it off gives row 1 back and makes the
  // area 25 rows high.
  EXPECT_EQ(t->screen().top(), 2);
  t->handlekey(taste("\0\x20", 2));  // Alt-D
  EXPECT_FALSE(termstatus);
  EXPECT_EQ(t->screen().top(), 1);
  EXPECT_EQ(t->screen().lines(), 25);
  t->handlekey(taste("\0\x2d", 2));  // Alt-X
  EXPECT_TRUE(t->ended());
  // Once ended is set, step returns false, which is how a loop around it stops.
  EXPECT_FALSE(t->step());
  t->finish();
  ASSERT_TRUE(fnproc[0][9]);
  fnproc[0][9]();
  EXPECT_EQ(f9, 1);
  // The handler refers to the local f9, so it must not stay in the global table after this test.
  fnproc[0][9] = dummyfn;
}

TEST_F(TermTest, TerminalRefusedOrWithoutPort)
{
  terminal(false);
  EXPECT_EQ(errors, (std::vector<int>{799030}));
  errors.clear();
  test::Scratch dir;
  std::string keep = comdevice[1];
  // A name in an empty directory, so opening the port fails. The real entry is put back afterwards
  // because comdevice is global.
  comdevice[1] = dir / "nodevice";
  terminal(true);
  comdevice[1] = keep;
  EXPECT_EQ(errors, (std::vector<int>{744030}));
}

TEST_F(TermTest, ReleasedLineIsOpenedAgainOrTerminalEnds)
{
  test::TestLine line;
  // Makes the test line reachable as port 1, the port that the connection string names.
  line.asport(1);
  const std::string connstr = "serial port:1 speed:57600";
  TTerminalMode t(comminit(connstr), false, false, connstr, "");
  t.keysource = {[] { return false; }, [] { return '\0'; }};
  TCommStream* first = t.line();
  ASSERT_NE(first, nullptr);
  // Acts like a function key program that needs the port for itself: F1 releases the line, and
  // handlekey must then open it again from the connection string.
  terminalhooks.testfkeys = [](const taste& key, const TermFkeyContext& ctx) {
    if (key != taste("\0\x3b", 2)) return false;
    ctx.releaseline();
    return true;
  };
  t.handlekey(taste("\0\x3b", 2));
  ASSERT_NE(t.line(), nullptr);
  EXPECT_FALSE(t.released());
  // The byte arriving at the peer shows that the reopened line works, not merely that a stream
  // exists.
  t.handlekey(taste("x"));
  EXPECT_EQ(line.peerread(1, std::chrono::milliseconds(500)), "x");

  t.finish();  // gives the port free
  // Starts on a working line, but the string kept for reopening is unusable. After the release
  // there is no line, and the session ends with an error.
  TTerminalMode bad(comminit(connstr), false, false, "bogus port:1", "");
  bad.keysource = t.keysource;
  ASSERT_NE(bad.line(), nullptr);
  bad.handlekey(taste("\0\x3b", 2));
  EXPECT_EQ(bad.line(), nullptr);
  EXPECT_TRUE(bad.ended());
  EXPECT_EQ(errors, (std::vector<int>{744030}));
}

TEST_F(TermTest, FunctionKeyProgramsCannotAskForFileNames)
{
  test::TestLine line(test::TestLine::Kind::socketpair);
  TTerminalMode t(line.openstream(), false, false, "", "");
  // Differs from the expected empty answer, so a hook that was never called would be noticed.
  std::string got = "unset";
  terminalhooks.testfkeys = [&](const taste&, const TermFkeyContext& ctx) {
    EXPECT_TRUE(ctx.external);
    got = ctx.getfilename();
    return true;
  };
  t.handlekey(taste("\0\x3c", 2));
  EXPECT_EQ(got, "");
  EXPECT_EQ(errors, (std::vector<int>{2003}));
}

TEST_F(TermTest, TelnetToALocalHost)
{
  int srv = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(srv, 0);
  // The port stays 0, so the system picks a free one; getsockname then tells which.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(srv, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ::getsockname(srv, reinterpret_cast<sockaddr*>(&a), &len);
  ::listen(srv, 1);
  const int port = ntohs(a.sin_port);
  // Written by the host thread and read here after the join, so it needs no lock.
  std::string fromterminal;
  std::thread host([&] {
    pollfd p{srv, POLLIN, 0};
    // The wait is limited, so the thread ends and the join returns even if the terminal never
    // connects.
    if (::poll(&p, 1, 5000) <= 0) return;
    int c = ::accept(srv, nullptr, nullptr);
    const char hello[] = "Welcome to \x1b[1mthe host\x1b[0m\r\nlogin: ";
    ::send(c, hello, sizeof hello - 1, MSG_NOSIGNAL);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (fromterminal.find("a\r\n") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
      // Short waits let the loop look at its deadline between reads.
      pollfd q{c, POLLIN, 0};
      if (::poll(&q, 1, 100) <= 0) continue;
      char buf[256];
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      fromterminal.append(buf, static_cast<std::size_t>(n));
    }
    ::close(c);
  });
  terminalhooks.telnetdialog = [&](const std::string& title, const std::string&,
                                   const std::string&, std::string& h, int& p) {
    EXPECT_EQ(title, getres2(2009, 0));
    EXPECT_EQ(h, "localhost");
    EXPECT_EQ(p, 23);
    // The blanks around the address are deliberate: the connection has to succeed in spite of
    // them.
    h = " 127.0.0.1 ";
    p = port;
    return true;
  };
  // Keys once the host's greeting is on the screen: "a", Enter, then Alt-X
  // when the host has gone (or after a few seconds in any case).
  std::string keys;
  // Lets each key string be queued once, although idle is called again and again.
  int stage = 0;
  auto start = std::chrono::steady_clock::now();
  auto screenhas = [](const std::string& s) {
    for (int y = 1; y <= 25; ++y)
      if (row(y).find(s) != std::string::npos) return true;
    return false;
  };
  terminalhooks.idle = [&] {
    // Later than the host's own 5 second limits; without it a text that never appears would leave
    // telnet() running for ever.
    bool late = std::chrono::steady_clock::now() - start > std::chrono::seconds(8);
    if (stage == 0 && (screenhas("login:") || late)) {
      keyboard(std::string("a\r", 2));
      stage = 1;
    } else if (stage == 1 && (screenhas(getres(2006)) || late)) {
      keyboard(std::string("\0\x2d", 2));
      stage = 2;
    }
  };
  telnet();
  host.join();
  ::close(srv);
  EXPECT_NE(fromterminal.find("a\r\n"), std::string::npos);
  EXPECT_TRUE(texterrors.empty());
  // The host's text on the screen, its bold part bright; the greeting of
  // the telnet terminal above it, the lost connection below.
  EXPECT_TRUE(screenhas("Welcome to the host")) << pagedump();
  EXPECT_TRUE(screenhas(getres(2008)));
  EXPECT_TRUE(screenhas(getres(2006)));
  for (int y = 1; y <= 25; ++y) {
    if (row(y).find("Welcome") == 0) {
      // "Welcome to " has 11 characters, so column 12 is the first bold one: 7 + 8 = 0x0F.
      EXPECT_EQ(attrat(12, y), 0x0F);
    }
  }
}

}  // namespace
}  // namespace dunrik
