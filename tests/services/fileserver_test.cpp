// File servers: list file names, the layouts of received lists and their
// conversion, a system's converter (exit code and output decide; a failure
// keeps the old list), the lines that may be marked, the directories of a
// UUCP listing and the newsgroups of a sys file.
#include "services/fileserver.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../msgbase/msgbase_testutil.h"
#include "../ui/english_texts.h"
#include "base/crc.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "msgbase/schema.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;

// Takes file server lists from recognition of their layout through conversion to marking, and
// checks above all that a failed conversion leaves the old list alone. addsystem() enters a server
// whose fs-typ decides how writeserverlist() treats a received file: type 0 goes by the layout
// found in the text, type 3 runs the system's own shell command. Error numbers from three screen
// hooks end up in one vector, so tests clear `errs` before the call they check.
class FileServer : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    fakescreen().rfehler_ = [this](int nr) { errs.push_back(nr); };
    fakescreen().trfehler_ = [this](int nr, int) { errs.push_back(nr); };
    fakescreen().trfehler1_ = [this](int nr, const std::string&, int) { errs.push_back(nr); };
    fakescreen().errsound_ = [this] { ++sounds; };
  }
  void TearDown() override
  {
    // The hooks capture this fixture, so they are taken out before it goes away.
    fakescreen().rfehler_ = nullptr;
    fakescreen().trfehler_ = nullptr;
    fakescreen().trfehler1_ = nullptr;
    fakescreen().errsound_ = nullptr;
    MsgbaseTest::TearDown();
  }
  // A flags value of 1 makes the system a server and 0 does not; `conv` is the converter command
  // used with type 3.
  void addsystem(const std::string& name, int flags, int typ, const std::string& conv = "")
  {
    withtable("SYSTEME", [&](DB d) {
      dbappend(d);
      dbwritestr(d, "name", name);
      dbwriteint(d, "flags", flags);
      dbwritestr(d, "fs-name", "FILESERV");
      dbwriteint(d, "fs-typ", typ);
      dbwritestr(d, "ZBV1", conv);
    });
  }
  std::vector<int> errs;
  int sounds = 0;
};

TEST_F(FileServer, ListNamesAndServerTest)
{
  EXPECT_EQ(mangleboxname("SHORTSYS"), "SHORTSYS");
  char hex[16];
  // Names of up to eight characters stay; a longer one becomes its first four letters and the
  // first four hex digits of the CRC, both from the capitalised name. A CRC of 1A2B3C4D would give
  // LONG1A2B.
  std::snprintf(hex, sizeof hex, "%04X", static_cast<uint32_t>(crc32str("LONGSYSTEMNAME")));
  EXPECT_EQ(mangleboxname("LongSystemName"), "LONG" + std::string(hex).substr(0, 4));
  addsystem("SRV", 1, 2);
  addsystem("PLAIN", 0, 1);
  int typ = -1;
  EXPECT_TRUE(isserver("srv", typ));
  EXPECT_EQ(typ, 2);
  EXPECT_FALSE(isserver("PLAIN", typ));
  // The type is filled in even for a system that is no server; only an unknown name leaves it
  // untouched, as the -1 below shows.
  EXPECT_EQ(typ, 1);
  typ = -1;
  EXPECT_FALSE(isserver("NONE", typ));
  EXPECT_EQ(typ, -1);
}

TEST_F(FileServer, LayoutsOfReceivedLists)
{
  struct Case {
    std::vector<std::string> lines;
    int layout;
    std::size_t at;
  } const cases[] = {
      {{"hello", "Typ  Dateiname  Groesse", "x"}, 0, 1},
      {{"Name      Beschreibung"}, 1, 0},
      {{"", "\xCD\xCD File Description \xCD\xCD"}, 2, 1},
      {{"nothing here"}, -1, 0},
  };
  for (const Case& c : cases) {
    std::size_t at = 0;
    EXPECT_EQ(listlayout(c.lines, at), c.layout);
    // `at` is the index of the heading line and is compared only when a layout was found.
    if (c.layout >= 0) {
      EXPECT_EQ(at, c.at);
    }
  }
  const std::vector<std::string> in = {"%Games",      "B GAME.ZIP  a game", "     with sound", "     and more",
                                        "  stray line", "T README    read me"};
  // A group heading gets a blank line on either side, and the name moves to the fifth column.
  // Lines indented by five blanks are joined to the entry before them with one blank each, while
  // the stray line with two is dropped.
  EXPECT_EQ(convertlayout0(in), (std::vector<std::string>{"", "%Games", "", "B   GAME.ZIP  a game with sound and more",
                                                          "T   README    read me"}));
}

TEST_F(FileServer, AConverterThatFailsKeepsTheOldList)
{
  addsystem("UUSRV", 1, 3, "tr a-z A-Z < $INFILE > $OUTFILE");
  // Output alone is not enough: this one writes a full list but exits with 1. The next exits with
  // 0 and writes nothing, and NOIN never names $INFILE, which is refused with error 824.
  addsystem("BADSRV", 1, 3, "cat $INFILE > $OUTFILE; exit 1");
  addsystem("NOOUT", 1, 3, "true $INFILE $OUTFILE");
  addsystem("NOIN", 1, 3, "cat > $OUTFILE");
  addsystem("LAYOUT", 1, 0);
  // The blank in the name means that $INFILE has to reach the shell as one word.
  spit(path("src list"), "alpha\nbeta\n");
  EXPECT_TRUE(writeserverlist("UUSRV", path("src list")));
  EXPECT_EQ(slurp(path("UUSRV.FL")), "ALPHA\nBETA\n");
  for (const char* sys : {"BADSRV", "NOOUT", "NOIN"}) {
    SCOPED_TRACE(sys);
    spit(path(std::string(sys) + ".FL"), "old list");
    errs.clear();
    EXPECT_FALSE(writeserverlist(sys, path("src list")));
    EXPECT_EQ(slurp(path(std::string(sys) + ".FL")), "old list");
    if (std::string(sys) == "NOIN") EXPECT_EQ(errs, std::vector<int>{824});
  }
  // A list without a known layout: error 813, the old list stays.
  spit(path("LAYOUT.FL"), "old list");
  errs.clear();
  EXPECT_FALSE(writeserverlist("LAYOUT", path("src list")));
  EXPECT_EQ(errs, std::vector<int>{813});
  EXPECT_EQ(slurp(path("LAYOUT.FL")), "old list");
  spit(path("src list"), "Typ Dateiname\r\nB A.ZIP  first\r\n");
  EXPECT_TRUE(writeserverlist("LAYOUT", path("src list")));
  // The heading line is gone and only the entry remains, its name moved to the fifth column. The
  // list it replaced is kept as LAYOUT.BAK.
  EXPECT_EQ(slurp(path("LAYOUT.FL")), "B   A.ZIP  first\r\n");
  EXPECT_EQ(slurp(path("LAYOUT.BAK")), "old list");
}

// The names a sender gave a file reach the converter as one word each,
// however its template quotes them, and nothing of them runs; a converter
// that fails is named with its exit code.
TEST_F(FileServer, TheConverterGetsNamesAsWordsAndItsFailureIsTold)
{
  test::EnglishTexts texts;
  std::vector<std::string> boxes;
  fakescreen().fehler_ = [&boxes](const std::string& t) { boxes.push_back(t); };
  struct Case {
    const char* converter;
    const char* source;
    const char* box;  // empty: the list is read
  } const cases[] = {
      {"cp \"$INFILE\" \"$OUTFILE\"", "l$(touch C7)x.lst", ""},
      {"cp '$INFILE' '$OUTFILE'", "l;touch C8;x.lst", ""},
      {"cp $INFILE $OUTFILE", "l `touch C9` x.lst", ""},
      {"cp \"$INFILE\" \"$OUTFILE\"", "-l.lst", ""},
      // (Its last words come with the program runner, which the tmux run
      // of the real program shows.)
      {"exit 2 $INFILE $OUTFILE", "a.lst", "The list converter failed (exit code 2); the old list is kept."},
      {"true $INFILE $OUTFILE", "a.lst", "The list converter ended without writing a list; the old list is kept."},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.converter);
    // A new system for each case, so no list or backup of an earlier case can satisfy the checks.
    const std::string sys = "UU" + std::to_string(++n);
    addsystem(sys, 1, 3, c.converter);
    spit(path(c.source), "the list of " + std::string(c.source) + "\n");
    spit(path(sys + ".FL"), "old list");
    boxes.clear();
    // An empty `box` stands for success, so this one field decides the result, the list's content
    // and the messages expected.
    EXPECT_EQ(writeserverlist(sys, path(c.source)), !*c.box);
    EXPECT_EQ(slurp(path(sys + ".FL")), *c.box ? "old list" : "the list of " + std::string(c.source) + "\n");
    EXPECT_EQ(boxes, *c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
  }
  for (const char* p : {"C7", "C8", "C9"}) {
    EXPECT_FALSE(fs::exists(path(p))) << p;
    // A relative touch would create its file in the working directory of the shell, so that place
    // is checked besides the data directory.
    EXPECT_FALSE(fs::exists(p)) << p;
  }
}

TEST_F(FileServer, OnlyTheServersOwnNameInAReceivedMessageReplacesItsList)
{
  addsystem("FILESRV", 1, 0);
  addsystem("NOSRV", 0, 0);
  spit(path("FILESRV.FL"), "old list");
  struct Case {
    const char* from;
    int unversandt;
    int error;
  } const cases[] = {{"SOMEONE@FILESRV.ZER", 0, 818},
                     {"FILESERV@FILESRV.ZER", 1, 818},  // our own message, not yet sent
                     {"FILESERV@NOSRV.ZER", 0, 810},
                     {"FILESERV", 0, 809}};
  // The part before the @ must be the server's fs-name, FILESERV here, and the system after it
  // must be flagged as a server. A wrong sender or an unsent message gives 818, a system that is
  // no server 810, and a sender without any system 809.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    addmsg(1, "text", 4);
    dbwritestr(mbase, "absender", c.from);
    dbwritestr(mbase, "betreff", "FILES.LST");
    dbwriteint(mbase, "unversandt", c.unversandt);
    errs.clear();
    fs_readlist(true);
    EXPECT_EQ(errs, std::vector<int>{c.error});
    EXPECT_EQ(slurp(path("FILESRV.FL")), "old list");
  }
}

TEST_F(FileServer, LinesThatMayBeMarked)
{
  // Type 0 wants a type letter followed by a blank, so "BB" fails; type 1 refuses a line that
  // begins with a blank, while type 3 takes any of these lines that is not blank.
  struct Case {
    const char* line;
    int typ;
    bool ok;
  } const cases[] = {{"B FILE.ZIP", 0, true}, {"%Games", 0, false},   {"BB", 0, false},      {"", 3, false},
                     {"Name-x", 1, false},    {" x", 1, false},       {"FILE.ZIP", 1, true}, {"\xC4\xC4", 2, false},
                     {"F.ZIP", 2, true},      {"   ", 3, false},      {" x", 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    sounds = 0;
    EXPECT_EQ(testmark(c.line, false, c.typ), c.ok);
    // Counted before the second call, so it covers only the call with false: one sound for a
    // refused line, none for an accepted one.
    EXPECT_EQ(sounds, c.ok ? 0 : 1);
    EXPECT_EQ(testmark(c.line, true, c.typ), c.ok);
  }
}

TEST_F(FileServer, UucpDirectoriesAndSysFiles)
{
  const std::vector<std::string> listing = {"Directory /pub/src:", "a.tar", "DIRECTORY \"/x y\"", "b.tar",
                                            "directory c:", "c.tar"};
  // The search goes upwards from the given line to the nearest directory heading, in any case of
  // letters. The closing colon gives way to a slash, a quoted name ends at its first blank, and
  // "c:" stays as it is. Without a heading the result is empty.
  EXPECT_EQ(uu_directory(listing, 1), "/pub/src/");
  EXPECT_EQ(uu_directory(listing, 3), "/x/");
  EXPECT_EQ(uu_directory(listing, 5), "c:");
  EXPECT_EQ(uu_directory({"x"}, 0), "");
  std::vector<std::string> groups;
  // The entry is found by the name before the first colon. Its groups end at the slash or the next
  // colon, so "world" and "F" are left out.
  EXPECT_TRUE(sysfilegroups({"other:x", "mypoint:de.comm.misc,de.test/world:F"}, "mypoint", groups));
  EXPECT_EQ(groups, (std::vector<std::string>{"de.comm.misc", "de.test"}));
  EXPECT_TRUE(sysfilegroups({"mypoint:a.one,a.two,\\", "  b.one,\\", "  c.one/dist:F"}, "mypoint", groups));
  // A backslash at the line end joins the next line, whose indent is dropped. The groups of the
  // call before are replaced, not added to.
  EXPECT_EQ(groups, (std::vector<std::string>{"a.one", "a.two", "b.one", "c.one"}));
  EXPECT_FALSE(sysfilegroups({"other:x"}, "mypoint", groups));
}

}  // namespace
}  // namespace dunrik
