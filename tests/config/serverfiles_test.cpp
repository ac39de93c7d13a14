// Deleting a server with its files, the default and default Fido server,
// and moving a server's files to a new file name.
#include "config/servers/serverfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/boxpar.h"
#include "app/startchecks.h"
#include "base/settings.h"
#include "servers_fixture.h"
#include "ui/keyloop.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using test::chars;
using test::operator+;

// Checks what remains on disk and in the settings when a server is deleted, made the default or
// given a new file name. The tests set up servers and small marker files, then either send keys
// through the server list or call rename_box and boxfilename directly. Deleting depends on
// defaultbox, so it is set first. The list is in name order, which fixes how many Downs reach a
// server.
const std::vector<taste> enter{keycr};

class ServerFiles : public test::ServersUi {
 protected:
  bool hasbox(const std::string& name)
  {
    bool found = false;
    withtable("BOXEN", [&](DB d) {
      dbseek(d, 1, name);
      found = dbfound();
    });
    return found;
  }
};

TEST_F(ServerFiles, DeletingAServer)
{
  const std::vector<std::string> deleted = {".BFG", ".BL", ".FL", ".FBL", ".INF", ".UDL"};
  const std::vector<std::string> kept = {".RC", ".CFG", ".GR"};
  struct Case {
    const char* what;
    std::string pp;            // contents of the outgoing buffer ("": none)
    std::vector<taste> answer;
    bool gone;
    bool ppgone;
  } const cases[] = {
      {"no buffer: the question proposes yes", "", enter, true, false},
      {"an empty buffer counts as none", "-", enter, true, false},
      {"a buffer with messages: the question proposes no", "msgs", enter, false, false},
      {"a buffer with messages, answered yes", "msgs", chars("y"), true, true},
      {"answered no", "", chars("n"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearboxes();
    addbox("DEF", 2);
    addbox("ZC", 2);
    // The default server cannot be deleted, so another one has to hold that place.
    defaultbox = "DEF";
    for (const auto& e : deleted) touch("ZC" + e);
    for (const auto& e : kept) touch("ZC" + e);
    fs::remove(dir + "/ZC.PP");
    // A dash asks for a file that exists but has no bytes; the empty string asks for no file at
    // all.
    if (c.pp == "-") touch("ZC.PP", "");
    else if (!c.pp.empty()) touch("ZC.PP", c.pp);
    // The screen is looked at when key 2, the answer, is due: Down has moved to ZC and d has put
    // the question.
    runlistseeing(std::vector<taste>{keydown} + chars("d") + c.answer + chars("o"), 2);
    EXPECT_TRUE(onscreen("Delete server ZC"));
    EXPECT_EQ(onscreen("outgoing buffer"), c.pp == "msgs");
    EXPECT_EQ(hasbox("ZC"), !c.gone);
    for (const auto& e : deleted) EXPECT_EQ(exists("ZC" + e), !c.gone) << e;
    for (const auto& e : kept) EXPECT_TRUE(exists("ZC" + e)) << e;
    // An empty buffer does not change the question and is not deleted either: in the second case
    // the server goes and ZC.PP stays.
    if (!c.pp.empty()) {
      EXPECT_EQ(exists("ZC.PP"), !c.ppgone);
    }
  }
}

TEST_F(ServerFiles, TheDefaultServerStaysTheDefaultFidoServerIsCleared)
{
  addbox("DEF", 2);
  addbox("FIDO", 30);
  defaultbox = "DEF";
  deffidobox = "FIDO";
  runlist(chars("d") + chars("o"));
  EXPECT_EQ(errors, std::vector<int>{922});
  EXPECT_TRUE(hasbox("DEF"));
  runlist(std::vector<taste>{keydown} + chars("d") + enter + chars("o"));
  EXPECT_FALSE(hasbox("FIDO"));
  EXPECT_EQ(deffidobox, "");
}

TEST_F(ServerFiles, DeletingNeverFollowsPathCharactersInTheName)
{
  addbox("DEF", 2);
  addbox("A/B", 2);
  // With no file name stored, one is made from the server name: A/B gives AB. Deleting must
  // therefore take AB.BFG and leave B.BFG in the directory A alone.
  withtable("BOXEN", [](DB d) {
    dbseek(d, 1, "A/B");
    dbwritestr(d, "dateiname", "");
  });
  defaultbox = "DEF";
  fs::create_directory(dir + "/A");
  touch("A/B.BFG");
  touch("AB.BFG");
  runlist(chars("d") + enter + chars("o"));
  EXPECT_FALSE(hasbox("A/B"));
  EXPECT_TRUE(exists("A/B.BFG"));
  EXPECT_FALSE(exists("AB.BFG"));
}

TEST_F(ServerFiles, DefaultAndDefaultFidoServer)
{
  struct Case {
    const char* what;
    std::string box;  // the server under the bar
    std::vector<taste> keys;  // after "f"
    std::string def, fido, highlight;
    std::vector<int> errors;
  } const cases[] = {
      {"default server", "ZC", enter, "ZC", "", "", {}},
      {"default Fido server", "FIDO", std::vector<taste>{keydown} + enter, "DEF", "FIDO", "KARL WOLF", {}},
      {"the menu opens on the entry chosen last", "FIDO", enter, "DEF", "", "KARL WOLF", {}},
      {"only for Fido servers", "ZC", std::vector<taste>{keydown} + enter, "DEF", "", "", {923}},
      {"Esc", "ZC", {keyesc}, "DEF", "", "", {}},
  };
  addbox("FIDO", 30, "Karl Wolf");
  addbox("ZC", 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    defaultbox = "DEF";
    // This case needs what the one before left: defbox_nn on the second entry and FIDO as default
    // Fido server. Enter on it again clears deffidobox, while highlightname keeps KARL WOLF. The
    // order of the table therefore matters.
    if (std::string(c.what) != "the menu opens on the entry chosen last") {
      defbox_nn = 1;
      deffidobox.clear();
      highlightname.clear();
    }
    const std::vector<taste> bar = c.box == "ZC" ? std::vector<taste>{keydown} : std::vector<taste>{};
    runlist(bar + chars("f") + c.keys + chars("o"));
    EXPECT_EQ(defaultbox, c.def);
    EXPECT_EQ(deffidobox, c.fido);
    EXPECT_EQ(highlightname, c.highlight);
    EXPECT_EQ(errors, c.errors);
  }
}

TEST_F(ServerFiles, TheListMarksTheDefaultServer)
{
  addbox("ZC", 2);
  addbox("ZZ", 2);
  defaultbox = "ZC";
  runlistseeing(std::vector<taste>{keydown} + chars("f") + enter + chars("o"), 3);
  EXPECT_TRUE(onscreen("\xFB ZZ"));
  EXPECT_FALSE(onscreen("\xFB ZC"));
}

TEST_F(ServerFiles, RenamingMovesEveryFileOfTheServer)
{
  // Each file holds its own extension as text, which later tells the moved file from the stale
  // one.
  for (const char* ext : kServerFileExts) touch(std::string("OLD") + ext, ext);
  touch("NEW.BFG", "stale");  // in the way: replaced
  touch("OTHER.BFG");
  fs::create_directories(dir + "/CLIENT");
  fs::create_directories(dir + "/SPOOL/OLD");
  for (const char* ext : kClientFileExts) touch(std::string("CLIENT/OLD") + ext, ext);
  boxpar->clientpath = "CLIENT";
  rename_box("OLD", "new");
  for (const char* ext : kServerFileExts) {
    EXPECT_FALSE(exists(std::string("OLD") + ext)) << ext;
    EXPECT_TRUE(exists(std::string("NEW") + ext)) << ext;
  }
  // Named here by hand, so that an extension lost from kServerFileExts is noticed: the loop above
  // would just skip it.
  for (const std::string ext : {".FBL", ".BBL", ".QFG"}) EXPECT_TRUE(exists("NEW" + ext)) << ext;
  std::ifstream in(dir + "/NEW.BFG");
  std::string text;
  in >> text;
  EXPECT_EQ(text, ".BFG");
  for (const char* ext : kClientFileExts) EXPECT_TRUE(exists(std::string("CLIENT/NEW") + ext)) << ext;
  // The files above got the new name in capitals, while the spool directory takes it as given.
  EXPECT_TRUE(exists("SPOOL/new"));
  EXPECT_TRUE(exists("OTHER.BFG"));
}

TEST_F(ServerFiles, RenamingToTheSameNameInOtherLettersKeepsTheFile)
{
  touch("box.BFG", "settings");
  boxpar->clientpath.clear();
  // Source and target differ in case alone, so clearing the way for the target must not remove the
  // file being renamed.
  rename_box("box", "BOX");
  EXPECT_TRUE(exists("BOX.BFG"));
  EXPECT_FALSE(exists("box.BFG"));
}

TEST_F(ServerFiles, FileNamesOfServers)
{
  // A stored file name is used if valid; "../x" and "A B" are not, and the server name takes over.
  // Path characters are dropped from that, as in ETCX, and LONGSERVERNAME is cut to eight
  // characters. The Fido address 2:240/5 gives net and node in four digits each, 0240 and 0005.
  struct Case {
    std::string name, dateiname;
    int nt;
    std::string fn;
  } const cases[] = {
      {"ZC", "ZCFILE", 2, "ZCFILE"},
      {"ZC", "", 2, "ZC"},
      {"LONGSERVERNAME", "", 2, "LONGSERV"},
      {"../../etc/x", "", 2, "ETCX"},
      {"ZC", "../x", 2, "ZC"},
      {"ZC", "A B", 2, "ZC"},
      {"2:240/5", "", 30, "02400005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.dateiname);
    clearboxes();
    withtable("BOXEN", [&](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", c.name);
      dbwritestr(d, "dateiname", c.dateiname);
      dbwriteint(d, "netztyp", c.nt);
      dbgotop(d);
      EXPECT_EQ(boxfilename(d), c.fn);
    });
  }
}

}  // namespace
}  // namespace dunrik
