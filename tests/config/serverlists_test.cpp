// Lists of servers: the picker, the list editor, the list check and the
// converters between server names and file names.
#include "config/servers/serverlists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/strings.h"
#include "config/lists/fieldchecks.h"
#include "servers_fixture.h"
#include "ui/keyloop.h"

namespace dunrik {
namespace {

using test::chars;
using test::operator+;

// Checks the code that picks, edits, tests and converts lists of servers, and further down the
// dialog for the name of an external configuration file. Lists are strings of names separated by
// blanks. formfields.own_name and own_nt say whose list it is and so which servers may enter it,
// and serverlists.showerrors steers how faults are reported; both are shared state that a test has
// to set before the call. Keys are queued with play before the dialog is started.
const std::vector<taste> enter{keycr};

class ServerLists : public test::ServersUi {
 protected:
  void SetUp() override
  {
    ServersUi::SetUp();
    // Three servers of type 41 and one of type 2, so that a list of CLIENT can take SECOND and
    // THIRD but neither itself nor ZC.
    addbox("CLIENT", 41, "c");
    addbox("SECOND", 41, "s");
    addbox("THIRD", 41, "t");
    addbox("ZC", 2, "z");
    withtable("BOXEN", [](DB d) {
      dbseek(d, 1, "THIRD");
      dbwritestr(d, "dateiname", "third3");  // stored in small letters
    });
  }
  // Runs the editor over list on keys; own: the server whose list it is
  // ("": a netcall group).
  customrec runeditor(const std::string& own, const std::string& list, std::vector<taste> keys)
  {
    formfields.own_name = own;
    formfields.own_nt = 41;
    customrec cr;
    cr.s = list;
    screens.clear();
    // The hook runs at each wait, before the key is taken: screens[n] is what was seen when key n
    // was due.
    play(std::move(keys), [this] {
      screens.emplace_back();
      for (int y = 1; y <= screenlines; ++y) screens.back() += row(y) + "\n";
    });
    editaddserverslist(cr);
    return cr;
  }
  std::vector<std::string> screens;  // the screen at each wait
};

TEST_F(ServerLists, TheListCheck)
{
  struct Case {
    const char* what;
    std::string own;
    bool show;
    std::string list;
    bool ok;
    std::vector<int> errors;  // numbered error boxes
    int texts;                // plain error boxes
  } const cases[] = {
      {"empty", "CLIENT", true, "", true, {}, 0},
      {"blanks only", "CLIENT", true, "   ", true, {}, 0},
      {"other client servers", "CLIENT", true, " second  third ", true, {}, 0},
      {"twice", "CLIENT", true, "SECOND second", false, {}, 1},
      {"unknown", "CLIENT", true, "NOSUCH", false, {962}, 0},
      {"itself", "CLIENT", true, "client", false, {963}, 0},
      {"another net type", "CLIENT", true, "ZC", false, {}, 1},
      {"every fault is shown", "CLIENT", true, "NOSUCH client ZC", false, {962, 963}, 1},
      {"without errors shown: the first fault ends it", "CLIENT", false, "NOSUCH client", false, {}, 0},
      {"a netcall group takes any server, also twice", "", true, "ZC CLIENT zc", true, {}, 0},
      {"a netcall group still needs known servers", "", true, "ZC NOSUCH", false, {962}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    formfields.own_name = c.own;
    formfields.own_nt = 41;
    // With errors shown the check goes on past a fault, so "NOSUCH client ZC" gives 962, 963 and
    // one plain box; without, it ends at the first and reports nothing.
    serverlists.showerrors = c.show;
    errors.clear();
    fehlers.clear();
    // The check trims the string it is given, so it works on a copy and the case stays as written
    // for the comparison.
    std::string s = c.list;
    EXPECT_EQ(addserverstest(s), c.ok);
    EXPECT_EQ(s, trim(c.list));
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(fehlers.size(), static_cast<std::size_t>(c.texts));
  }
}

TEST_F(ServerLists, ValidFileNames)
{
  // Nine characters are too many, small letters are refused, and the empty name passes. A $ is
  // taken inside A1-_$X but not at the end of NAME$. Device names such as PRN and COM3 are
  // refused, and LPTX as well.
  struct Case {
    std::string name;
    bool valid;
  } const cases[] = {
      {"", true},          {"CLIENT", true},     {"A1-_$X", true}, {"AB!#%&'(", true},
      {"NINECHARS", false}, {"Lower", false},    {"PRN", false},    {"COM3", false},
      {"LPTX", false},     {"NAME$", false},     {"A.B", false},    {"A/B", false},
      {")-@^_`{}", true},  {"~", true},
  };
  for (const Case& c : cases) EXPECT_EQ(isvalidbfgname(c.name), c.valid) << c.name;
}

TEST_F(ServerLists, FileNamesToServerNames)
{
  struct Case {
    const char* what;
    bool show;
    std::string in, out;
    bool ok;
    int boxes;
  } const cases[] = {
      {"known names, any case", true, "client third3 ZC", "CLIENT THIRD ZC", true, 0},
      {"an unknown second name stops a quiet run", false, "CLIENT NOSUCH SECOND", "CLIENT", false, 0},
      {"shown, the run goes on", true, "CLIENT NOSUCH SECOND", "CLIENT SECOND", false, 1},
      {"an invalid name", true, "TOOLONGNAME CLIENT", "CLIENT", false, 1},
      {"empty", true, "", "", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A quiet run ends at the first name it cannot convert and keeps what it has, CLIENT. With
    // errors shown the bad name is skipped and SECOND still follows. bfgtoboxok is false in both.
    serverlists.showerrors = c.show;
    play(std::vector<taste>(static_cast<std::size_t>(c.boxes), keycr));
    errsounds = 0;
    EXPECT_EQ(bfgtobox(c.in), c.out);
    EXPECT_EQ(serverlists.bfgtoboxok, c.ok);
    EXPECT_EQ(errsounds, c.boxes);
  }
}

TEST_F(ServerLists, ServerNamesToFileNames)
{
  serverlists.showerrors = false;  // these errors are shown all the same
  play({keycr, keycr});
  errsounds = 0;
  // NOSUCH and the 21 X's each cost a box and are left out. THIRD3 comes out in capitals although
  // the table holds third3.
  EXPECT_EQ(boxtobfg("client Third NOSUCH " + std::string(21, 'X') + " zc"), "CLIENT THIRD3 ZC");
  EXPECT_EQ(errsounds, 2);
}

TEST_F(ServerLists, ThePickerOffersOnlyWhatTheListMayTake)
{
  struct Case {
    const char* what;
    std::string own;
    std::vector<std::string> listed;
    std::vector<taste> keys;
    std::string chosen;
    std::vector<std::string> offered;
  } const cases[] = {
      {"a server's list: other client servers not yet listed", "CLIENT", {"second"}, enter, "THIRD", {"THIRD"}},
      {"a netcall group: every server", "", {"SECOND"}, std::vector<taste>{keydown} + enter, "SECOND",
       {"CLIENT", "SECOND", "THIRD", "ZC"}},
      {"Esc", "", {}, {keyesc}, "", {"CLIENT", "SECOND", "THIRD", "ZC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    formfields.own_name = c.own;
    formfields.own_nt = 41;
    std::vector<std::string> offered;
    play(c.keys, [&] {
      if (next != 0) return;
      for (const char* name : {"CLIENT", "SECOND", "THIRD", "ZC"})
        if (rowof(" " + std::string(name) + "  ") != 0) offered.push_back(name);
    });
    EXPECT_EQ(boxselect(c.listed, false), c.chosen);
    EXPECT_EQ(offered, c.offered);
  }
  // Nothing to offer: error 953 and no window.
  formfields.own_name = "ZC";
  // ZC is the sole server of type 2, and a server cannot list itself, so nothing is left to offer.
  formfields.own_nt = 2;
  errors.clear();
  EXPECT_EQ(boxselect({}, false), "");
  EXPECT_EQ(errors, std::vector<int>{953});
}

TEST_F(ServerLists, TheListEditor)
{
  // Insert opens the picker on its first name: i, Down, Enter on "CLIENT ZC" takes SECOND and puts
  // it behind CLIENT, where the bar stands.
  const std::vector<taste> ins = chars("i"), mov = chars("m"), del = chars("d"), ok = chars("o");
  // own decides the rules: an empty one makes the list a netcall group, which may hold servers of
  // different types and the same name twice.
  struct Case {
    const char* what;
    std::string own, list;
    std::vector<taste> keys;
    std::string result;
    bool brk;
  } const cases[] = {
      {"insert the first", "CLIENT", "", ins + enter + ok, "SECOND", false},
      {"insert goes after the bar", "", "CLIENT ZC", ins + std::vector<taste>{keydown} + enter + ok,
       "CLIENT SECOND ZC", false},
      {"Ins and F2 insert too", "", "ZC",
       std::vector<taste>{keyins, keycr, taste("\0\x3c", 2), keydown, keycr} + ok, "ZC CLIENT SECOND", false},
      {"a name twice in a group asks, no keeps it out", "", "CLIENT", ins + enter + chars("n") + ok, "CLIENT", false},
      {"a name twice in a group asks, yes takes it", "", "CLIENT", ins + enter + chars("y") + ok, "CLIENT CLIENT",
       false},
      {"move the first behind the third", "", "CLIENT SECOND ZC", mov + std::vector<taste>{keydown, keydown} + ok + ok,
       "SECOND ZC CLIENT", false},
      {"Esc cancels a move", "", "CLIENT SECOND", mov + std::vector<taste>{keydown, keyesc} + ok, "CLIENT SECOND",
       false},
      {"delete asks, yes removes", "", "CLIENT SECOND", std::vector<taste>{keydown} + del + enter + ok, "CLIENT",
       false},
      {"Del key", "", "CLIENT SECOND", std::vector<taste>{keydel, keycr} + ok, "SECOND", false},
      {"Esc without changes", "", "CLIENT", {keyesc}, "CLIENT", true},
      {"Esc after changes asks, no stays", "", "CLIENT", del + enter + std::vector<taste>{keyesc} + chars("n") + ok,
       "", false},
      {"Esc after changes asks, yes leaves", "", "CLIENT", del + enter + std::vector<taste>{keyesc} + chars("y"),
       "CLIENT", true},
      {"OK on a list the check refuses stays open", "CLIENT", "ZC", ok + std::vector<taste>{keycr} + del + enter + ok,
       "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const customrec cr = runeditor(c.own, c.list, c.keys);
    EXPECT_EQ(cr.s, c.result);
    EXPECT_EQ(cr.brk, c.brk);
    // Catches an editor that closes too early: keys would be left over even if the list happened
    // to be right.
    EXPECT_EQ(next, c.keys.size());
  }
}

// The editor's box is as high as the screen allows: after a change of
// the screen's size it shows as many entries as the new height gives it.
TEST_F(ServerLists, TheListEditorFollowsTheScreensSize)
{
  dotsunderwindows();
  std::string full;
  for (int i = 0; i < 80; ++i) full += "SECOND ";
  // Counts rows up to the current screenlines, so after the change of size it covers the new rows
  // as well.
  const auto shown = [] {
    int n = 0;
    for (int y = 1; y <= screenlines; ++y) n += row(y).find("SECOND") != std::string::npos;
    return n;
  };
  std::vector<int> counts;  // entries shown at each wait
  int waits = 0;
  formfields.own_name = "CLIENT";
  formfields.own_nt = 41;
  customrec cr;
  cr.s = full;
  play({keydown, keyup, keyesc}, [&] {
    counts.push_back(shown());
    // The size changes after the second count has been taken, so that one is still 12; the third,
    // taken after the next key, is 30.
    if (++waits == 2) screen.setdisplaysize(132, 43);
  });
  editaddserverslist(cr);
  EXPECT_EQ(counts, (std::vector<int>{12, 12, 30}));
  EXPECT_EQ(wpp(), 0);
}

TEST_F(ServerLists, TheListEditorLimits)
{
  // An empty own list with no other server of the type: error 953, no editor.
  formfields.own_name = "ZC";
  formfields.own_nt = 2;
  customrec cr;
  editaddserverslist(cr);
  EXPECT_EQ(errors, std::vector<int>{953});
  // A full list refuses to insert.
  errors.clear();
  std::string full;
  for (int i = 0; i < 80; ++i) full += "SECOND ";
  runeditor("CLIENT", full, chars("i") + std::vector<taste>{keyesc});
  EXPECT_EQ(errors, std::vector<int>{954});
  // A server's own list takes 80 entries; the same 80 names in a netcall group leave room, as its
  // limit is 127.
  EXPECT_EQ(serverlists.maxbox, 80);
  // The marker of the entry being moved and the scroll marks.
  runeditor("", full, std::vector<taste>{keyend} + chars("m") + std::vector<taste>{keyesc, keyesc});
  // Stops here if fewer waits were seen, since screens[2], the picture after End and m, is read
  // next.
  ASSERT_GE(screens.size(), 3u);
  EXPECT_NE(screens[2].find("\x10SECOND"), std::string::npos);
  EXPECT_NE(screens[2].find('\x1E'), std::string::npos);
  EXPECT_EQ(serverlists.maxbox, 127);
}

TEST_F(ServerLists, SingleServerField)
{
  customrec cr;
  cr.s = "old";
  formfields.own_name = "";
  play({keydown, keycr});
  singleserversel(cr);
  EXPECT_EQ(cr.s, "SECOND");
  EXPECT_FALSE(cr.brk);
  play({keyesc});
  // Esc sets brk but leaves the field alone: SECOND from the first call is still there.
  singleserversel(cr);
  EXPECT_TRUE(cr.brk);
  EXPECT_EQ(cr.s, "SECOND");
}

}  // namespace
}  // namespace dunrik

namespace dunrik {
namespace {

using test::chars;
using test::operator+;

// Gives the dialog a client directory with three files, of which C.TXT is the one the candidate
// list must leave out. cdir is handed over with its closing slash.
class ExtCfgName : public test::ServersUi {
 protected:
  void SetUp() override
  {
    ServersUi::SetUp();
    std::filesystem::create_directories(dir + "/CL");
    for (const char* f : {"CL/A.CFG", "CL/B.BAT", "CL/C.TXT"}) touch(f);
    cdir = dir + "/CL/";
  }
  std::string cdir;
};

TEST_F(ExtCfgName, TheFileNameDialog)
{
  const taste f2{"\0\x3c", 2};
  // F2 opens the list, Down goes to B.BAT, the first Enter takes it and the second confirms the
  // dialog. A typed A.CFG becomes CL/A.CFG under the test directory.
  struct Case {
    const char* what;
    std::string ext;  // the server's external configuration
    std::vector<taste> keys;
    bool result;
    std::string s1;
    std::vector<int> errors;
  } const cases[] = {
      {"a plain name is taken in the client directory", "", chars("A.CFG") + std::vector<taste>{keycr}, true,
       "/CL/A.CFG", {}},
      {"Esc", "", {keyesc}, false, "", {}},
      {"a missing directory: error, the dialog again", "",
       chars("NODIR/X.CFG") + std::vector<taste>{keycr, keyesc}, false, "", {949}},
      {"a candidate from the list", "", std::vector<taste>{f2, keydown, keycr, keycr}, true, "/CL/B.BAT", {}},
      {"Ctrl-Del drops the external configuration", "x.cfg", std::vector<taste>{keycdel, keycr, keycr}, true, "",
       {}},
      {"Ctrl-Del without one: the dialog again", "", std::vector<taste>{keycdel, keycr, keyesc}, false, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    // Ctrl-Del has an effect just when a configuration is set: with x.cfg the dialog ends after
    // two Enters, without one it comes back and needs Esc.
    boxpar->clientexternalconfig = c.ext;
    std::string s1;
    std::vector<std::string> listed;
    play(c.keys, [&] {
      for (const char* f : {"A.CFG", "B.BAT", "C.TXT"})
        if (rowof(f) != 0 && std::find(listed.begin(), listed.end(), f) == listed.end()) listed.push_back(f);
    });
    // True with an empty s1 is an answer of its own: Ctrl-Del has dropped the configuration. Esc
    // also leaves s1 empty but gives false, so a caller has to look at both.
    EXPECT_EQ(readextcfgfilename("Title", s1, cdir, false), c.result);
    EXPECT_EQ(s1, c.s1.empty() ? "" : dir + c.s1);
    EXPECT_EQ(errors, c.errors);
    if (c.keys.front() == f2) {
      EXPECT_EQ(listed, (std::vector<std::string>{"A.CFG", "B.BAT"}));
    }
  }
}

}  // namespace
}  // namespace dunrik
