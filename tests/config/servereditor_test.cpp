// The server editor: the topic menu of each net type, what a confirmed or
// cancelled topic leaves on disk, the remembered menu entry, and the
// net-type change with its board flags.
#include "config/servers/servereditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/boxpar.h"
#include "base/resource.h"
#include "base/strings.h"
#include "base/settings.h"
#include "config/lists/fieldchecks.h"
#include "msgformat/nettype.h"
#include "servers_fixture.h"
#include "ui/keyloop.h"

namespace dunrik {
namespace {

using test::chars;
using test::operator+;

// Drives the server editor with scripted keys and checks what it leaves behind. A test fills the
// server table, presets shared state such as edb_pos, topicbrk and ntused, plays the keys through
// the server list, then looks at the recorded topics, the parameter files, the table or the board
// flags. Since edb_pos and the recorders outlive a run, loops over cases reset them before the
// next one.
const taste f2{"\0\x3c", 2};
const std::vector<taste> enter{keycr};

class ServerEditor : public test::ServersUi {
 protected:
  // "Edit" on the first server, entry n of the menu (from the one it opens
  // on), then "OK".
  void edittopic(int downs, std::vector<taste> tail = chars("o"))
  {
    // With edb_pos at 1, n Downs reach entry n + 1: edittopic(3) sends e, three Downs, Enter and
    // o. downs must not be negative, as the cast would turn -1 into a huge count.
    runlist(chars("e") + std::vector<taste>(static_cast<std::size_t>(downs), keydown) + enter + tail);
  }
  std::string bfg(const std::string& fn) { return dir + "/" + fn + ".BFG"; }
};

TEST_F(ServerEditor, EachNetTypeHasItsTopicsInOrder)
{
  struct Case {
    int nt;
    std::vector<std::string> topics;
  } const cases[] = {
      {0, {"editpointdaten", "editmodemdaten", "editname", "editnet", "editdiverses", "editsysopdaten"}},
      {2, {"editpointdaten", "editmodemdaten", "editname", "editnet", "editdiverses", "editsysopdaten"}},
      {30, {"editpointdaten", "editmodemdaten", "editname", "editfido", "editdiverses", "editsysopdaten"}},
      {31, {"editname", "editqwk", "editdiverses", "editsysopdaten"}},
      {40, {"editpointdaten", "editmodemdaten", "editname", "edituucp", "editdiverses", "editsysopdaten"}},
      {41, {"editclient", "edittransport", "editextern", "editmodemdaten", "editdiverses", "editsysopdaten"}},
      {50, {"editinetname", "editnntp", "editnntpmisc"}},
      {51, {"editinetname", "editpop3", "editsmtp", "editnntpmisc"}},
      {52, {"editinetname", "editimap", "editsmtp", "editnntpmisc"}},
      {20, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nt);
    clearboxes();
    addbox("SRV", c.nt);
    std::vector<std::string> got;
    // Type 20 has an empty list; max() still gives it one pass, which shows that Enter on the
    // blank line runs no topic.
    for (std::size_t i = 0; i < std::max<std::size_t>(c.topics.size(), 1); ++i) {
      // The menu reopens on the remembered entry, so without this reset the Downs would count from
      // the entry of the pass before.
      edb_pos = 1;
      topics.clear();
      edittopic(static_cast<int>(i));
      if (!topics.empty()) got.push_back(topics.front());
      EXPECT_LE(topics.size(), 1u);
    }
    EXPECT_EQ(got, c.topics);
    // The menu shows one line per topic (one blank line without topics).
    edb_pos = 1;
    runlistseeing(chars("e") + std::vector<taste>{keyesc} + chars("o"), 1);
    const TopicMenu m = topicmenu(static_cast<std::uint8_t>(c.nt));
    EXPECT_EQ(m.topics.size(), c.topics.size());
    for (std::size_t from = 0, comma = 0; comma != std::string::npos; from = comma + 1) {
      comma = m.text.find(',', from);
      std::string entry = m.text.substr(from, comma == std::string::npos ? comma : comma - from);
      // The caret marks the hot key and is not drawn, so an entry such as Na^me has to be looked
      // for as Name.
      if (const auto caret = entry.find('^'); caret != std::string::npos) entry.erase(caret, 1);
      if (!c.topics.empty()) {
        EXPECT_TRUE(onscreen(" " + entry + " ")) << entry;
      }
    }
  }
}

// Every topic menu takes each hot key once, in both languages.
TEST_F(ServerEditor, TopicMenusHaveDistinctHotKeys)
{
  for (const char* res : {"/TAMRIX-D.RES", "/TAMRIX-E.RES"}) {
    closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + res);
    for (int nt : {0, 2, 30, 31, 40, 41, 50, 51, 52}) {
      const std::string text = topicmenu(static_cast<std::uint8_t>(nt)).text;
      std::string keys;
      // Collects the character after each caret, in capitals, so that a and A count as the same
      // key. The size check keeps a caret at the very end from being followed.
      for (std::size_t c = text.find('^'); c != std::string::npos && c + 1 < text.size(); c = text.find('^', c + 1))
        keys += upper437(text.substr(c + 1, 1));
      std::string sorted = keys;
      std::sort(sorted.begin(), sorted.end());
      // Sorting puts equal keys side by side, so adjacent_find reaches the end just when no key
      // occurs twice: NAN becomes ANN and would fail.
      EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << res << " " << nt << ": " << text;
      EXPECT_EQ(keys.size(), static_cast<std::size_t>(std::count(text.begin(), text.end(), ',') + 1)) << text;
    }
  }
}

TEST_F(ServerEditor, AConfirmedTopicWritesTheParameterFileACancelledOneDoesNot)
{
  struct Case {
    const char* what;
    std::string name, dateiname;
    bool brk;
    std::string file;  // the parameter file the topic got and that holds the change
  } const cases[] = {
      {"confirmed", "ZC", "ZCFILE", false, "ZCFILE"},
      {"cancelled", "ZC", "ZCFILE", true, "ZCFILE"},
      {"no file name: the server name's first eight", "LONGSERVERNAME", "", false, "LONGSERV"},
      // The name as a path would leave the program directory.
      {"no file name, a name with path characters", "../../X", "", false, "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearboxes();
    withtable("BOXEN", [&](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", c.name);
      dbwritestr(d, "dateiname", c.dateiname);
      dbwriteint(d, "netztyp", 2);
    });
    // The first two cases share ZCFILE: the file written by the confirmed one would otherwise make
    // the cancelled one look as if it had saved.
    std::filesystem::remove(bfg(c.file));
    topics.clear();
    topicfiles.clear();
    topicbrk = c.brk;
    edb_pos = 1;
    ntused.fill(0);
    edittopic(0);
    ASSERT_EQ(topicfiles, std::vector<std::string>{c.file});
    EXPECT_EQ(std::filesystem::exists(bfg(c.file)), !c.brk);
    if (!c.brk) {
      BoxRec back;
      readbox(2, c.file, &back);
      EXPECT_EQ(back.telefon, "0123");
    }
    EXPECT_EQ(ntused[2], 1);  // the own-domain list and the counts are read again either way
    EXPECT_EQ(formfields.own_nt, 2);
  }
}

TEST_F(ServerEditor, TheMenuOpensOnTheEntryChosenOrHighlightedLast)
{
  addbox("A", 2);
  addbox("B", 41);
  edittopic(3);  // ZConnect: the net topic
  EXPECT_EQ(topics, std::vector<std::string>{"editnet"});
  EXPECT_EQ(edb_pos, 4);
  // The other server opens on entry 4 too.
  topics.clear();
  // Down moves the list bar to B. Its menu belongs to type 41, where entry 4 is editmodemdaten:
  // the position is remembered, not the topic.
  runlist(std::vector<taste>{keydown} + chars("e") + enter + chars("o"));
  EXPECT_EQ(topics, std::vector<std::string>{"editmodemdaten"});
  // Esc remembers the highlighted entry and runs nothing.
  topics.clear();
  runlist(chars("e") + std::vector<taste>{keydown, keyesc} + chars("e") + enter + chars("o"));
  EXPECT_EQ(topics, std::vector<std::string>{"editdiverses"});
  EXPECT_EQ(edb_pos, 5);
}

TEST_F(ServerEditor, WithoutTopicsTheMenuIsEmptyAndNothingIsWritten)
{
  addbox("MAUS", 20);
  edittopic(0);
  EXPECT_TRUE(topics.empty());
  EXPECT_FALSE(std::filesystem::exists(bfg("MAUS")));
}

// Leaving the editor asks the composer's reply-to-all question once; a
// topic left with Esc writes nothing.
TEST_F(ServerEditor, LeavingAsksTheReplyToAllQuestion)
{
  addbox("ZC", 2);
  topicbrk = true;
  edittopic(3);
  EXPECT_EQ(topics, (std::vector<std::string>{"editnet"}));
  EXPECT_EQ(calls, (std::vector<std::string>{"askrta"}));
  EXPECT_FALSE(std::filesystem::exists(bfg("ZC")));
}

class NetTypeChange : public ServerEditor {};

TEST_F(NetTypeChange, TheChooserOffersTheFourTypes)
{
  std::vector<std::string> shown;
  play({f2, keyesc, keyesc}, [&] {
    if (next != 1) return;
    // Types 0, 31 and 50 are tried too, to show that they are not offered. shown follows the order
    // of this loop, not that of the screen.
    for (const std::uint8_t nt : {41, 40, 30, 2, 0, 31, 50})
      if (rowof(" " + ntname(nt) + " ") != 0) shown.push_back(ntname(nt));
  });
  std::uint8_t nt = 2;
  bool brk = false;
  readnetztyp("SRV", nt, brk);
  EXPECT_TRUE(brk);
  EXPECT_EQ(nt, 2);
  EXPECT_EQ(shown, (std::vector<std::string>{"RFC/Client", "RFC/UUCP", "Fido", "ZConnect"}));
}

TEST_F(NetTypeChange, BoardsOfTheServerFollowTheNewType)
{
  // Keys that choose a type in the chooser: the list, Home, n down.
  const auto choose = [](int n) {
    // Home makes the count independent of the type the list opens on. choose(2) goes two down to
    // Fido; the first Enter takes the entry, the second confirms the field.
    return std::vector<taste>{f2, keyhome} + std::vector<taste>(static_cast<std::size_t>(n), keydown) +
           std::vector<taste>{keycr, keycr};
  };
  struct Case {
    const char* what;
    int from;
    std::vector<taste> keys;  // after "t"
    int to;
    int own, own2, other;     // flags afterwards of two boards of the server and one of another
  } const cases[] = {
      {"ZConnect to RFC/UUCP", 2, choose(1) + enter, 40, 16, 16 | 1, 0},
      {"RFC/UUCP to ZConnect", 40, choose(3) + enter, 2, 0, 1, 16},
      // New boards of client servers get the flag too.
      {"ZConnect to RFC/Client", 2, choose(0) + enter, 41, 16, 16 | 1, 0},
      {"RFC/UUCP to Fido", 40, choose(2) + enter, 30, 0, 1, 16},
      {"answered no", 2, choose(1) + chars("n"), 2, 0, 1, 0},
      {"the chooser left with Esc", 2, {keyesc}, 2, 0, 1, 0},
      {"the same type: nothing is asked", 2, choose(3), 2, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearboxes();
    // Boards of the case before must go, as the same names are added again below; each deletion is
    // followed by a new start at the top until none is left.
    for (dbgotop(bbase); dbreccount(bbase) > 0; dbgotop(bbase)) dbdelete(bbase);
    addbox("ZC", c.from);
    addbox("OTHER", c.from);
    const int rfc = c.from == 40 ? 16 : 0;
    addboard("A/ONE", "ZC", rfc);
    // The small letters show that a board is matched to its server regardless of case. Bit 1 must
    // survive the change: 1 becomes 17 on the way to type 40, and 17 becomes 1 on the way back.
    addboard("A/TWO", "zc", rfc | 1);
    addboard("A/THREE", "OTHER", rfc);
    ntused.fill(0);
    // ZC and OTHER both count for the old type, so a change has to leave 1 there and 1 under the
    // new type.
    ntused[static_cast<std::size_t>(c.from)] = 2;
    // The list is in name order, OTHER before ZC, so one Down is needed to reach ZC.
    runlist(std::vector<taste>{keydown} + chars("t") + c.keys + chars("o"));
    withtable("BOXEN", [&](DB d) {
      dbseek(d, 1, "ZC");
      // An ASSERT in a lambda leaves just the lambda: if ZC is not found, the flag checks below
      // still run.
      ASSERT_TRUE(dbfound());
      EXPECT_EQ(dbreadint(d, "netztyp"), c.to);
    });
    EXPECT_EQ(boardflags("A/ONE"), c.own);
    EXPECT_EQ(boardflags("A/TWO"), c.own2);
    EXPECT_EQ(boardflags("A/THREE"), c.other);
    if (c.to != c.from) {
      EXPECT_EQ(ntused[static_cast<std::size_t>(c.from)], 1);
      EXPECT_EQ(ntused[static_cast<std::size_t>(c.to)], 1);
    }
  }
}

TEST_F(NetTypeChange, IsRefusedWhileTheOutgoingBufferExists)
{
  addbox("ZC", 2);
  addboard("A/ONE", "ZC", 0);
  touch("ZC.PP");
  // The refusal comes at once, before any chooser: the screen is looked at after t, Enter closes
  // the error box and o leaves the list.
  runlistseeing(chars("t") + enter + chars("o"), 1);
  EXPECT_TRUE(onscreen("ZC.PP"));
  EXPECT_EQ(errsounds, 1);
  withtable("BOXEN", [](DB d) {
    dbgotop(d);
    EXPECT_EQ(dbreadint(d, "netztyp"), 2);
  });
}

TEST_F(ServerEditor, KompnameNamesTheUserAndThePointOrServer)
{
  // Type 40 shows the point name and falls back to the server name when it is empty; type 2 shows
  // the server name even though a point is set.
  struct Case {
    int nt;
    std::string point, title;
  } const cases[] = {
      {40, "mypoint", "karl @ mypoint"},
      {40, "", "karl @ SRV"},
      {2, "mypoint", "karl @ SRV"},
  };
  for (const Case& c : cases) {
    clearboxes();
    withtable("BOXEN", [&](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", "SRV");
      dbwriteint(d, "netztyp", c.nt);
      dbwritestr(d, "username", "karl");
      dbwritestr(d, "pointname", c.point);
    });
    withtable("BOXEN", [&](DB d) {
      dbgotop(d);
      EXPECT_EQ(kompname(d), c.title);
    });
  }
}

}  // namespace
}  // namespace dunrik
