// The master and slave conversation on a scripted protocol: the remote's
// commands and file data come from queues, what this side sends is kept.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "platform/clock.h"

#include "transport/uucp_protocol.h"
#include "uucp_fixture.h"

namespace dunrik {
namespace {

using test::slurp;
using test::writefile;

// Takes the place of the line below the conversation in the base class: runprotocol calls these
// overrides. The replies come in queue order whatever was sent, so each test must list the
// remote's replies and its own commands in the order the conversation asks for them.
class ScriptedProtocol : public TUUCProtocolSimple {
 public:
  using TUUCProtocolSimple::TUUCProtocolSimple;
  std::deque<std::string> incoming;  // what the remote says, in order
  std::deque<std::string> filedata;  // files the remote sends
  std::vector<std::string> sent;     // commands sent
  std::vector<std::string> files;    // file data sent
  // Makes recfile fail before a byte is written, when the local file has already been created.
  bool failreceive = false;

  void sendcommand(const std::string& c) override { sent.push_back(c); }
  std::string getcommand() override
  {
    // An exhausted queue acts as a remote that has gone silent, so a script that is too short ends
    // in a time-out and does not hang.
    if (incoming.empty()) throw ENetcallTimeout();
    std::string s = incoming.front();
    incoming.pop_front();
    return s;
  }
  // Ignores the position it is given and reads from where the file stands, so the caller must have
  // moved there before.
  void sendfile(TUUCPFile& f, int32_t) override
  {
    std::string data;
    char buf[1000];
    for (int32_t n; (n = f.read(buf, sizeof buf)) > 0;) {
      data.append(buf, static_cast<std::size_t>(n));
      // The byte counts and totals come only from these calls; a protocol that leaves them out
      // reports nothing transferred.
      fileadvance(buf, n);
    }
    files.push_back(data);
  }
  void recfile(TUUCPFile& f) override
  {
    // This error concerns one file, and the conversation goes on after it; the time-out below
    // stands for a dead line.
    if (failreceive) throw EUUCProtFile("line trouble");
    if (filedata.empty()) throw ENetcallTimeout();
    std::string d = filedata.front();
    filedata.pop_front();
    f.write(d.data(), static_cast<int32_t>(d.size()));
    fileadvance(d.data(), static_cast<int32_t>(d.size()));
  }
};

class UUCPEngine : public ::testing::Test {
 protected:
  std::unique_ptr<test::EnglishTexts> english_;
  void SetUp() override
  {
    // The expected messages come from getres2, so the texts must be loaded first; the member keeps
    // them for the whole test.
    english_ = test::openenglishresource();
    std::filesystem::create_directories(dir / "out");
    std::filesystem::create_directories(dir / "in");
    std::filesystem::create_directories(dir / "files");
    // Only the name is set. No command file exists until a test writes one.
    n.nc.commandfile = dir / "out/COMMAND";
    n.nc.downspool = dir / "in";
    n.nc.filepath = dir / "files";
    n.nc.uuname = "dunrik";
  }
  // Queues job n: its data file and an S line.
  std::string job(int nr, const std::string& data)
  {
    // Good for numbers 1 to 9 only, as a second digit would make the hex part five characters
    // long.
    const std::string hex = "000" + std::to_string(nr);
    writefile(dir / ("out/D-" + hex + ".OUT"), data);
    // The spool name D.dunrikD0001 stands for the local file out/D-0001.OUT. The last field is the
    // size in bytes.
    return "S D.dunrikD" + hex + " D.dunrikC" + hex + " news - D.dunrikD" + hex + " 0666 \"\" " +
           std::to_string(data.size());
  }
  test::Scratch dir;
  test::NullLine line;
  test::LoggedNetcall n{line};
};

TEST_F(UUCPEngine, NoCommandFileGoesStraightToTheChangeOfRoles)
{
  ScriptedProtocol p(n.nc);
  // HY as the answer to our H means that the remote has nothing to send; we confirm with our own
  // HY and the call ends.
  p.incoming = {"HY"};
  EXPECT_EQ(p.runprotocol(), 0);
  EXPECT_EQ(p.sent, (std::vector<std::string>{"H", "HY"}));
  EXPECT_TRUE(n.logged("+ no files to receive"));
  // An empty command file must act like a missing one.
  writefile(n.nc.commandfile, "");
  ScriptedProtocol q(n.nc);
  q.incoming = {"HY"};
  EXPECT_EQ(q.runprotocol(), 0);
  EXPECT_EQ(q.sent, (std::vector<std::string>{"H", "HY"}));
}

TEST_F(UUCPEngine, ThreeJobsSentAndDeleted)
{
  const std::string l1 = job(1, "one"), l2 = job(2, "two two"), l3 = job(3, std::string(3000, 'x'));
  // The second line ends in CR LF and an empty line follows: the CR must not reach the remote, and
  // the empty line must not be taken for a command.
  writefile(n.nc.commandfile, l1 + "\n" + l2 + "\r\n\n" + l3 + "\n");
  ScriptedProtocol p(n.nc);
  // Each job takes two replies, SY before the data and CY after it. A bare SY means the same as
  // one with position 0.
  p.incoming = {"SY 0x0", "CY", "SY", "CY", "SY 0x0", "CY", "HY"};
  EXPECT_EQ(p.runprotocol(), 0);
  EXPECT_EQ(p.sent, (std::vector<std::string>{l1, l2, l3, "H", "HY"}));
  EXPECT_EQ(p.files, (std::vector<std::string>{"one", "two two", std::string(3000, 'x')}));
  // Both the data files and the command file are gone after success.
  EXPECT_EQ(test::listdir(dir / "out"), std::vector<std::string>{});
  EXPECT_EQ(p.totalfiles(), 3);
  // 3 + 7 + 3000 bytes.
  EXPECT_EQ(p.totalsize(), 3010);
  EXPECT_TRUE(n.logged("+ sending D.dunrikD0001 as D.dunrikC0001"));
}

TEST_F(UUCPEngine, SecondOfThreeRefusedStopsTheMasterPhase)
{
  const std::string l1 = job(1, "one"), l2 = job(2, "two"), l3 = job(3, "three");
  writefile(n.nc.commandfile, l1 + "\n" + l2 + "\n" + l3 + "\n");
  ScriptedProtocol p(n.nc);
  p.incoming = {"SY 0x0", "CY", "SN2"};
  // The result 2 stands for a failed master phase; failures at the change of roles or later give
  // 1.
  EXPECT_EQ(p.runprotocol(), 2);
  EXPECT_EQ(p.sent, (std::vector<std::string>{l1, l2}));  // no third offer, no "H"
  // The command file goes even after a failure; only the data files stay.
  EXPECT_FALSE(std::filesystem::exists(n.nc.commandfile));
  // the refused and the unsent job stay for the next call
  EXPECT_EQ(test::listdir(dir / "out"), (std::vector<std::string>{"D-0002.OUT", "D-0003.OUT"}));
  // The text for a refusal has the number 100 plus the remote's code.
  EXPECT_TRUE(n.logged("% Remote refused to accept D.dunrikD0002: " + getres2(2300, 102) + " (#2)"));
}

TEST_F(UUCPEngine, MasterFailures)
{
  struct {
    const char* name;
    std::string cmdfile;
    std::deque<std::string> incoming;
    // Left empty where only the result is checked and not the message.
    std::string logline;
  } const cases[] = {
      {"unknown command", "X a b c -d\n", {}, "% Unknown/unsupported UUCP command: X a b c -d"},
      {"negative C", job(1, "abc") + "\n", {"SY", "CN5"},
       "% Remote error D.dunrikD0001: " + getres2(2300, 105) + " (#5)"},
      {"missing file", "S D.dunrikD0009 D.x u - D.x 0666\n", {}, ""},
      {"silent peer", job(1, "abc") + "\n", {}, "% timeout"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Written anew for each case, as every run deletes it. The data files were already made while
    // the table was filled.
    writefile(n.nc.commandfile, k.cmdfile);
    n.log.clear();
    ScriptedProtocol p(n.nc);
    p.incoming = k.incoming;
    EXPECT_EQ(p.runprotocol(), 2);
    EXPECT_FALSE(std::filesystem::exists(n.nc.commandfile));
    if (!k.logline.empty()) {
      EXPECT_TRUE(n.logged(k.logline)) << n.log.back();
    }
  }
}

TEST_F(UUCPEngine, RestartPositionFromTheReply)
{
  std::string data(2000, 'a');
  // A repeating alphabet makes a wrong offset visible: byte 1024 is a k, since 1024 % 26 = 10.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  writefile(n.nc.commandfile, job(1, data) + "\n");
  ScriptedProtocol p(n.nc);
  // The position is hexadecimal: 0x400 = 1024, so 976 of the 2000 bytes are sent.
  p.incoming = {"SY 0x400", "CY", "HY"};
  EXPECT_EQ(p.runprotocol(), 0);
  ASSERT_EQ(p.files.size(), 1u);
  EXPECT_EQ(p.files[0], data.substr(1024));
}

TEST_F(UUCPEngine, EJobWithoutTheECommandIsTwoSTransfers)
{
  writefile(dir / "out/D-0001.OUT", "mail body\n");
  writefile(n.nc.commandfile,
            "E D.dunrikD0001 D.dunrikC0001 joe - D.dunrikD0001 0666 \"\" 10 rmail a@b.example c@d.example\n");
  // Without the E command the remote is not told what to run, so an execute file has to follow the
  // data.
  n.nc.ecommand = false;
  ScriptedProtocol p(n.nc);
  // Two replies for the data file, two for the execute file, then the answer to H.
  p.incoming = {"SY 0x0", "CY", "SY 0x0", "CY", "HY"};
  EXPECT_EQ(p.runprotocol(), 0);
  // The execute file built from the E line: the command, the user and system, the standard input,
  // and the file that must be there first. Both names are the remote's and not our local one.
  const std::string xtext =
      "C rmail a@b.example c@d.example\nU joe dunrik\nI D.dunrikC0001\nF D.dunrikC0001\n";
  // Must hold before the entries are indexed: two S commands, H and HY.
  ASSERT_EQ(p.sent.size(), 4u);
  // The S line is the E line up to the size, with the command cut off.
  EXPECT_EQ(p.sent[0], "S D.dunrikD0001 D.dunrikC0001 joe - D.dunrikD0001 0666 \"\" 10");
  // The names are those of the data file with X in place of the leading D, and the size is that of
  // the generated text.
  EXPECT_EQ(p.sent[1], "S X.dunrikD0001 X.dunrikC0001 joe - X.dunrikD0001 0666 \"\" " +
                           std::to_string(xtext.size()));
  EXPECT_EQ(p.files, (std::vector<std::string>{"mail body\n", xtext}));
  EXPECT_EQ(test::listdir(dir / "out"), std::vector<std::string>{});
}

TEST_F(UUCPEngine, EJobWithTheECommandGoesOutUnchanged)
{
  writefile(dir / "out/D-0001.OUT", "mail body\n");
  const std::string line = "E D.dunrikD0001 D.dunrikC0001 joe - D.dunrikD0001 0666 \"\" 10 rmail a@b.example";
  // ecommand is left at its default here, which lets the E line through.
  writefile(n.nc.commandfile, line + "\n");
  ScriptedProtocol p(n.nc);
  // The reply must carry the letter of the command. The SY is logged and the next reply read,
  // without sending the E line again.
  p.incoming = {"SY 0x0", "EY 0x0", "CY", "HY"};  // a reply of the wrong letter is skipped
  EXPECT_EQ(p.runprotocol(), 0);
  EXPECT_EQ(p.sent, (std::vector<std::string>{line, "H", "HY"}));
  EXPECT_TRUE(n.logged("% unexpected command: SY 0x0"));
}

TEST_F(UUCPEngine, RequestsAFile)
{
  // The local name tries to climb out of the file directory; only its last part is used, so the
  // file ends up as files/list.txt.
  writefile(n.nc.commandfile, "R /pub/list.txt ../../list.txt joe -\nR /pub/nope x joe -\n");
  ScriptedProtocol p(n.nc);
  // RY carries the file mode and a number that differs from the nine bytes that come; the file is
  // accepted all the same.
  p.incoming = {"RY 0644 12", "RN2"};
  p.filedata = {"the list\n"};
  EXPECT_EQ(p.runprotocol(), 2);
  // When we ask for a file we are the ones to confirm it with CY. The refusal of the second
  // request ends the master phase, so no H follows.
  EXPECT_EQ(p.sent, (std::vector<std::string>{"R /pub/list.txt ../../list.txt joe -", "CY", "R /pub/nope x joe -"}));
  EXPECT_EQ(slurp(dir / "files/list.txt"), "the list\n");
  EXPECT_EQ(test::listdir(dir / "files"), std::vector<std::string>{"list.txt"});  // the refused one is gone
  EXPECT_TRUE(n.logged("% Remote refused to send /pub/nope: " + getres2(2300, 102) + " (#2)"));
}

TEST_F(UUCPEngine, RetryCountOfUnexpectedCommands)
{
  // Nine wrong replies to our H are borne and the HY after them still counts; the tenth ends the
  // call with result 1.
  for (int bad : {9, 10}) {
    SCOPED_TRACE(bad);
    ScriptedProtocol p(n.nc);
    for (int i = 0; i < bad; ++i) p.incoming.push_back("XN");
    p.incoming.push_back("HY");
    EXPECT_EQ(p.runprotocol(), bad == 9 ? 0 : 1);
    if (bad == 10) {
      EXPECT_TRUE(n.logged("% unexpected command - retry count reached"));
    }
  }
}

TEST_F(UUCPEngine, SlaveAnswersAndReceives)
{
  ScriptedProtocol p(n.nc);
  // HN refuses the change of roles because the remote has work of its own, so we become the slave
  // until it sends H.
  p.incoming = {"HN",
                "S D.farendN0001 D.farendN0001 news - D.farendN0001 0666 \"\" 5",
                "R /etc/passwd ~/x joe -",
                "X D.a D.b joe -",
                "Q",
                "S ~/a.txt ~/in/a.txt joe - tmp 0644 \"\" 3",
                "S /src/b.bin ~/ joe - tmp 0644",
                "H",
                "HY"};
  // Three files for the three S commands; the requests in between are refused and take nothing
  // from this queue.
  p.filedata = {"hello", "abc", "bbb"};
  EXPECT_EQ(p.runprotocol(), 0);
  // Requests we do not serve get an N reply with their own letter and do not end the conversation.
  // Our HY answers the remote's H, and its HY closes the call.
  EXPECT_EQ(p.sent, (std::vector<std::string>{"H", "SY 0x0", "CY", "RN2", "XN", "QN", "SY 0x0", "CY", "SY 0x0",
                                              "CY", "HY"}));
  // A D. name goes to the spool directory under a local form without the system name.
  EXPECT_EQ(slurp(dir / "in/D-N00010"), "hello");
  // The directory in ~/in/a.txt is dropped: the file lands directly in the file directory.
  EXPECT_EQ(slurp(dir / "files/a.txt"), "abc");
  // The target ~/ names no file, so the last part of the source name is used.
  EXPECT_EQ(slurp(dir / "files/b.bin"), "bbb");
  EXPECT_TRUE(n.logged("+ remote has data for you"));
}

TEST_F(UUCPEngine, SlaveReceivesAnEJobAndWritesItsExecuteFile)
{
  ScriptedProtocol p(n.nc);
  p.incoming = {"HN", "E D.farendC0007 D.farendC0007 joe - D.farendC0007 0666 \"\" 4 rmail a@b.example\rF /x",
                "H", "HY"};
  p.filedata = {"mail"};
  EXPECT_EQ(p.runprotocol(), 0);
  // The reply to an E command is EY and not SY.
  EXPECT_EQ(p.sent, (std::vector<std::string>{"H", "EY 0x0", "CY", "HY"}));
  EXPECT_EQ(slurp(dir / "in/D-C00070"), "mail");
  // the command stays one line, whatever the peer put into it
  EXPECT_EQ(slurp(dir / "in/X-C0007Z"), "C rmail a@b.example F /x\nF D.farendC0007\nI D.farendC0007\n");
  EXPECT_TRUE(n.logged("* created execution file " + (dir / "in/") + "X-C0007Z"));
}

TEST_F(UUCPEngine, SlaveSizeLimit)
{
  const std::string big = "S D.farendC0001 D.farendC0001 news - D.farendC0001 0666 \"\" 3000000";
  // The limited pass must come first: the pass with 0, which means no limit, leaves the file whose
  // absence the first one checks.
  for (int32_t limit : {2048, 0}) {
    SCOPED_TRACE(limit);
    n.nc.maxfsize = limit;
    n.log.clear();
    ScriptedProtocol p(n.nc);
    p.incoming = {"HN", big, "H", "HY"};
    // Only 14 bytes would really come, but the decision rests on the announced size, before any
    // data.
    p.filedata = {"small in truth"};
    EXPECT_EQ(p.runprotocol(), 0);
    if (limit) {
      // SN7 refuses this file only; the conversation goes on to its normal end.
      EXPECT_EQ(p.sent, (std::vector<std::string>{"H", "SN7", "HY"}));
      // The message counts in thousands: 3000000 / 1000 = 3000.
      EXPECT_TRUE(n.logged("% file too large (3000 kB)"));
      EXPECT_FALSE(std::filesystem::exists(dir / "in/D-C00010"));
    } else {
      EXPECT_EQ(p.sent, (std::vector<std::string>{"H", "SY 0x0", "CY", "HY"}));
    }
  }
}

TEST_F(UUCPEngine, SlaveFailures)
{
  {
    // a failed reception: "CN", the partial file is gone, the next command is read
    ScriptedProtocol p(n.nc);
    p.failreceive = true;
    p.incoming = {"HN", "S D.farendC0001 D.farendC0001 news - D.x 0666", "H", "HY"};
    EXPECT_EQ(p.runprotocol(), 0);
    // The SY had already promised the reception, so the failure is told with CN after the data.
    EXPECT_EQ(p.sent, (std::vector<std::string>{"H", "SY 0x0", "CN", "HY"}));
    EXPECT_EQ(test::listdir(dir / "in"), std::vector<std::string>{});
    EXPECT_TRUE(n.logged("% line trouble"));
  }
  {
    // the local file cannot be made: "SN4", and on
    n.nc.downspool = dir / "missing/dir";
    ScriptedProtocol p(n.nc);
    p.incoming = {"HN", "S D.farendC0001 D.farendC0001 news - D.x 0666", "H", "HY"};
    EXPECT_EQ(p.runprotocol(), 0);
    EXPECT_EQ(p.sent, (std::vector<std::string>{"H", "SN4", "HY"}));
    // Put back for the blocks that follow.
    n.nc.downspool = dir / "in";
  }
  {
    // an empty command ends the slave phase
    ScriptedProtocol p(n.nc);
    // The leading blank leaves nothing where the command letter should be, so the line counts as
    // empty.
    p.incoming = {"HN", " S a b c -d"};
    EXPECT_EQ(p.runprotocol(), 1);
    EXPECT_TRUE(n.logged("% no command received"));
  }
  {
    // a silent remote ends it too
    ScriptedProtocol p(n.nc);
    // The remote says it has data and then nothing more: the empty queue brings the time-out.
    p.incoming = {"HN"};
    EXPECT_EQ(p.runprotocol(), 1);
    EXPECT_TRUE(n.logged("% timeout"));
  }
}

TEST(UUCPFigures, KindsOfDataFiles)
{
  // Must come before the table, whose entries already fetch their texts with getres2.
  const auto english = test::openenglishresource();
  struct {
    std::string data;
    std::string kind;
  } const cases[] = {
      {"#! rnews 1234\nPath: x", getres2(2300, 60)},
      {"#! cunbatch\n", getres2(2300, 61)},
      {"#! funbatch\n", getres2(2300, 62)},
      {"#! gunbatch\n", getres2(2300, 63)},
      {"#! zunbatch\n", getres2(2300, 63)},
      {"#! bunbatch\n", getres2(2300, 64)},
      {"HELO host\r\nMAIL FROM", getres2(2300, 71)},
      {"\x1f\x9d\x90", getres2(2300, 80)},
      {"\x1f\x9f", getres2(2300, 81)},
      {"\x1f\x8b\x08", getres2(2300, 82)},
      {"BZh91AY", getres2(2300, 83)},
      {"From joe@b.example Mon Dec 14\nx", getres2(2300, 70) + "<joe@b.example>"},
      {">From joe Mon Dec 14 remote from gate\n", getres2(2300, 70) + "<joe@gate>"},
      {"from joe Mon", getres2(2300, 70) + "<joe>"},
      {"Return-Path: <a@b>\n", getres2(2300, 70) + "<a@b>"},
      {"#! RNEWS", getres2(2300, 78)},
      {"", getres2(2300, 78)},
  };
  // The length is passed along because the data need not be text. Text 78 is the answer for
  // whatever is not recognised, including an empty block; upper-case RNEWS falls there too, while
  // a lower-case from still counts as mail.
  for (const auto& k : cases) EXPECT_EQ(packettype(k.data.data(), static_cast<int32_t>(k.data.size())), k.kind) << k.data;
}

}  // namespace
}  // namespace dunrik

namespace dunrik {
namespace {

// The transfer display as a list of writes.
class RecordingDisplay : public TUUCPDisplay {
 public:
  std::vector<std::string> ops;
  // Keyed by column and row and holding the last text written there, from wrttext and wrtdata
  // alike; the order of writes is kept only for ops.
  std::map<std::pair<int, int>, std::string> cells;
  void resizesplit(int width, const std::vector<int>& heights) override
  {
    ops.push_back("split " + std::to_string(width) + " " + std::to_string(heights.size()));
  }
  void resize(int width, int height) override
  {
    ops.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
  }
  void wrttext(int x, int y, const std::string& text) override { cells[{x, y}] = text; }
  void wrtdata(int x, int y, int width, bool right, const std::string& text) override
  {
    cells[{x, y}] = text;
    // The sign holds the alignment: positive for right, negative for left, so -46 is a
    // left-aligned field 46 wide.
    widths[{x, y}] = right ? width : -width;
  }
  void setheadline(const std::string& text) override { ops.push_back("headline " + text); }
  std::map<std::pair<int, int>, int> widths;
};

TEST(UUCPFigures, TransferDisplayAndRates)
{
  const auto english = test::openenglishresource();
  // Ten seconds before midnight, so that the second file below runs past it.
  FakeClock fake(2024, 1, 1, 23, 59, 50);
  ClockGuard g(fake);
  test::NullLine line;
  test::LoggedNetcall n(line);
  RecordingDisplay d;
  // Must be set before the protocol is made, whose constructor already draws the frame.
  n.nc.display = &d;
  n.nc.uuprotocol = 't';
  {
    ScriptedProtocol p(n.nc);
    EXPECT_EQ(d.ops, std::vector<std::string>{"split 60 4"});
    EXPECT_EQ((d.cells[{2, 1}]), getres2(2300, 1) + "t");
    EXPECT_EQ((d.cells[{54, 7}]), getres2(2300, 4));
    EXPECT_EQ(d.widths.size(), 8u);
    EXPECT_EQ((d.widths[{15, 3}]), -46);
    EXPECT_EQ((d.widths[{46, 7}]), 7);

    p.file_type = 1;
    // A size of -1 means that it is not known, and a text is shown in place of the figure.
    p.filestart("/spool/D-0001.OUT", true, -1);
    EXPECT_EQ((d.cells[{2, 3}]), getres2(2300, 11));
    EXPECT_EQ((d.cells[{15, 3}]), "D-0001.OUT");
    EXPECT_EQ((d.cells[{15, 4}]), getres2(2300, 78));
    EXPECT_EQ((d.cells[{28, 5}]), getres2(2300, 10));
    EXPECT_EQ((d.cells[{11, 7}]), "1");
    fake.advance(2.0);
    const std::string batch = "#! rnews 12\n";
    p.fileadvance(batch.data(), static_cast<int32_t>(batch.size()));
    EXPECT_EQ((d.cells[{15, 4}]), getres2(2300, 60));  // the kind, from the first block
    p.fileadvance("x", 988);
    // 12 bytes of the first block and 988 more make 1000; over the two seconds since the start
    // that is 500 a second.
    EXPECT_EQ((d.cells[{15, 5}]), "1000");
    EXPECT_EQ((d.cells[{46, 5}]), "500");
    EXPECT_EQ(p.file_str(), "1000 bytes, 500 bytes/s");
    p.fileerror();
    p.fileerror();
    // The errors appear only once there are some.
    EXPECT_EQ(p.file_str(), "1000 bytes, 500 bytes/s, 2 errors");
    p.filedone();
    // past midnight the elapsed time looks negative: no rates till the file ends
    p.filestart("D-0002.OUT", false, 5000);
    EXPECT_EQ((d.cells[{2, 3}]), getres2(2300, 12));
    EXPECT_EQ((d.cells[{28, 5}]), "5000");
    EXPECT_EQ((d.cells[{11, 7}]), "2");
    // The file starts at 23:59:52 and this puts the clock at 00:00:02 of the next day.
    fake.advance(10.0);
    // Removed so that a rate written by the next call would be noticed.
    d.cells.erase({46, 5});
    p.fileadvance("y", 1);
    EXPECT_EQ(d.cells.count({46, 5}), 0u);
    // The total runs on over the files: 1000 + 1.
    EXPECT_EQ((d.cells[{28, 7}]), "1001");
    EXPECT_EQ(p.file_str(), "1 bytes");
  }
  // Checked after the block, when the protocol has been destroyed; the display is then back to one
  // part.
  EXPECT_EQ(d.ops.back(), "resize 60x10");
}

}  // namespace
}  // namespace dunrik
