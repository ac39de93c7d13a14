// The list tools on the fixture base, driven by scripted keys: bulk edits
// and deletions of marked boards and users, distribution-list records and
// their sections in "VERTEIL.DAT", changing the server, the board order
// with separator lines and moving, the new-message command, a user's
// private-mail encoding and the automatic-message editor.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "base/fileio.h"
#include "base/strings.h"
#include "platform/path.h"
#include "browser/forms.h"
#include "browser/listtools.h"
#include "browser/writing.h"
#include "commands_fixture.h"
#include "msgbase/boxnettype.h"
#include "msgbase/marks.h"
#include "msgformat/addresstext.h"
#include "msgformat/nettype.h"
#include "routinesfake.h"
#include "../platform/scratch.h"

namespace dunrik::test {
namespace {

class ListTools : public Commands {
 protected:
  void SetUp() override
  {
    Commands::SetUp();
    installlistcommands();
    installlisttools();
    for (const auto& [name, nt] : std::vector<std::pair<std::string, int>>{
             {"ZBOX", 2}, {"RBOX", 40}, {"CBOX", 41}, {"PBOX", 50}, {"IBOX", 51}, {"NBOX", 52}, {"FBOX", 30},
             {"FNEU", 30}})
      addserver(name, nt);
    savedbox = defaultbox;
    defaultbox = "ZBOX";
  }
  void TearDown() override
  {
    defaultbox = savedbox;
    fakeroutines().dosend_ = nullptr;
    Commands::TearDown();
  }
  static void addserver(const std::string& name, int nt)
  {
    withtable("BOXEN", [&](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", name);
      dbwritestr(d, "dateiname", name);
      dbwriteint(d, "netztyp", nt);
      dbwritestr(d, "NameOMaps", "AREAFIX");
      dbflush(d);
    });
  }
  static int32_t userrec(const std::string& name)
  {
    dbseek(ubase, 1, upper437(name));
    return dbfound() ? dbrecno(ubase) : 0;
  }
  static int32_t boardrec(const std::string& name) { return FixtureBase::boardrec(name); }
  // Marks the records (the mark list keeps falling record numbers).
  static void mark(std::vector<int32_t> recs)
  {
    bmarked.clear();
    for (int32_t r : recs) ubaddmark(r);
  }
  std::string verteilfile() const { return dir + "/VERTEIL.DAT"; }
  std::string readfile(const std::string& fn) const
  {
    std::ifstream in(fn, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The boards in the order of the board list.
  static std::vector<std::string> boardorder()
  {
    std::vector<std::string> r;
    const uint16_t ix = dbgetindex(bbase);
    dbsetindex(bbase, 4);
    for (dbgotop(bbase); !dbeof(bbase); dbskip(bbase, 1)) r.push_back(dbreadnstr(bbase, bb_brettname));
    dbsetindex(bbase, ix);
    return r;
  }
  // The next key in a pick view chooses record rec (shown in the list).
  static void pickon(int32_t rec)
  {
    fakeroutines().hotkeys_ = [rec](View& v) {
      for (int i = 1; i <= bs.actgl; ++i)
        if (bs.disprec[i] == rec) v.setp(i);
      v.setende();
    };
  }
  static std::string screentext()
  {
    std::string t;
    for (int y = 1; y <= screenlines; ++y) t += row(y) + "\n";
    return t;
  }
  std::string savedbox;
};

// --- distribution lists -------------------------------------------------------

TEST_F(ListTools, NewDistributionList)
{
  struct Case {
    std::string keys;    // name, comment, server
    std::string stored;  // Username expected ("" none added)
  };
  const std::string longname(45, 'k');
  const Case cases[] = {
      {"Kollegen<Down>Arbeit<Down>ZB<x0a>", "\x04[Kollegen]@V"},
      {"[Team]<Down><Down>ZBOX<x0a>", "\x04[Team]@V"},
      {longname + "<Down><Down>ZBOX<x0a>", "\x04[" + std::string(38, 'k') + "]@V"},
      {"Freunde<Down><Down>ZBOX<x0a>", ""},  // exists already
      {"Neu<Down><Down>NOSUCH<x0a><Esc><Esc>", ""},
      {"<Esc>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    again();
    const int32_t before = dbreccount(ubase);
    bool added = false;
    playrun(c.keys, [&] { added = newverteiler(); });
    EXPECT_EQ(added, !c.stored.empty());
    if (c.stored.empty()) {
      EXPECT_EQ(dbreccount(ubase), before);
      continue;
    }
    ASSERT_NE(userrec(c.stored), 0);
    EXPECT_EQ(dbreadnstr(ubase, ub_username), c.stored);
    EXPECT_EQ(dbreadnstr(ubase, ub_pollbox), "ZBOX");
    EXPECT_EQ(dbreadintn(ubase, ub_userflags), 5);
    EXPECT_EQ(dbreadintn(ubase, ub_codierer), 1);
    EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), 1);
    EXPECT_LE(vert_name(c.stored).size(), 40u);
  }
  EXPECT_EQ(dbreadnstr(ubase, ub_kommentar), std::string()) << "the last one added had no comment";
}

TEST_F(ListTools, ANewDistributionListStandsUnderTheCursor)
{
  // As a new user does: the list is drawn again with the new list on the
  // cursor line.
  for (const char* keys : {"V[Kollegen]<Down><Down>ZB<x0a>"}) {
    SCOPED_TRACE(keys);
    again();
    bs.dispext = true;
    const int32_t before = dbreccount(ubase);
    EXPECT_FALSE(play(kViewBoards, std::string("<Tab>") + keys));
    ASSERT_EQ(dbreccount(ubase), before + 1) << screentext();
    const int p = cursorline(0);
    ASSERT_GT(p, 0);
    EXPECT_NE(line(p).find("Kollegen"), std::string::npos) << screentext();
  }
  bs.dispext = false;
}

TEST_F(ListTools, RenamingAListMovesItsWholeSection)
{
  // 130 members: more than the copy editor shows; a stale section of the
  // new name and another list around it.
  std::string members;
  for (int i = 1; i <= 130; ++i) members += "m" + std::to_string(i) + "@example.org\r\n";
  std::ofstream(verteilfile(), std::ios::binary)
      << "[Neu]\r\nstale@example.org\r\n\r\n[Freunde]\r\n" + members + "\r\n[Andere]\r\no@example.org\r\n\r\n";
  struct Case {
    std::string keys, stored, file;
  };
  const Case cases[] = {
      {"<x19>Neu<x0a>", "\x04[Neu]@V", "[Neu]\r\n" + members + "\r\n[Andere]\r\no@example.org\r\n\r\n"},
      // Only the case changes: the same record, the section follows.
      {"<x19>[neu]<x0a>", "\x04[neu]@V", "[neu]\r\n" + members + "\r\n[Andere]\r\no@example.org\r\n\r\n"},
      // Esc: nothing.
      {"<x19>Weg<Esc>", "\x04[neu]@V", "[neu]\r\n" + members + "\r\n[Andere]\r\no@example.org\r\n\r\n"},
  };
  const int32_t rec = userrec("\x04[Freunde]@V");
  ASSERT_NE(rec, 0);
  dbwritenstr(ubase, ub_pollbox, "ZBOX");
  dbflush(ubase);
  const int32_t count = dbreccount(ubase);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    again();
    dbgo(ubase, rec);
    playrun(c.keys, [] { modiverteiler(); });
    dbgo(ubase, rec);
    EXPECT_EQ(dbreadnstr(ubase, ub_username), c.stored);
    EXPECT_EQ(dbreccount(ubase), count);
    EXPECT_EQ(readfile(verteilfile()), c.file);
  }
  struct stat st {};
  ASSERT_EQ(stat(verteilfile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A list may not take the name of another list.
  again();
  addnewuser("\x04[Alt]@V", "ZBOX");
  dbgo(ubase, rec);
  playrun("<x19>Alt<x0a>", [] { modiverteiler(); });
  dbgo(ubase, rec);
  EXPECT_EQ(dbreadnstr(ubase, ub_username), "\x04[neu]@V");
  EXPECT_TRUE(onscreen("exists already")) << screentext();
}

// --- bulk edits -------------------------------------------------------------------

TEST_F(ListTools, BulkEditOfUsers)
{
  const int32_t maja = userrec("maja@example.org"), otto = userrec("otto@example.net"),
                liste = userrec("\x04[Freunde]@V");
  struct Case {
    std::string keys;  // menu hot key, then the form
    int field;         // field checked
    int32_t person, list;  // value expected for the users and for the list
  };
  // Users start with flags 1; the list with 5, hold time as stored.
  const Case cases[] = {
      {"H<x19>42<x0a>", ub_haltezeit, 42, -1},
      {"P<x19>4<x0a>", ub_userflags, 1 | (3 << 5), 5},  // priority 4 is stored as 3; lists keep it
      {"RJ<x0a>", ub_userflags, 1 | (3 << 5) | 16, 5},
      {"FJ<x0a>", ub_userflags, (3 << 5) | 16, 4},  // the filter on: bit 0 cleared, lists too
      {"IN<x0a>", ub_userflags, (3 << 5) | 16 | 8, 4 | 8},  // IBM characters off: bit 3
      {"G<x19>7<x0a>", ub_adrbuch, 7, 7},
      {"<Esc>", ub_adrbuch, 7, 7},
  };
  for (int32_t r : {maja, otto}) {
    dbgo(ubase, r);
    dbwritenint(ubase, ub_userflags, 1);
  }
  dbflush(ubase);
  int32_t listhold = 0;
  dbgo(ubase, liste);
  listhold = dbreadintn(ubase, ub_haltezeit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    again();
    mark({maja, otto, liste});
    playrun(c.keys, [] { multiedit(true); });
    for (int32_t r : {maja, otto}) {
      dbgo(ubase, r);
      EXPECT_EQ(dbreadintn(ubase, c.field), c.person) << r;
    }
    dbgo(ubase, liste);
    EXPECT_EQ(dbreadintn(ubase, c.field), c.list == -1 ? listhold : c.list);
    EXPECT_EQ(bmarked.size(), 3u) << "the marks stay";
  }
  // The comment reaches lists too.
  again();
  mark({maja, liste});
  playrun("C<x19>Alle<x0a>", [] { multiedit(true); });
  for (int32_t r : {maja, liste}) {
    dbgo(ubase, r);
    EXPECT_EQ(dbreadnstr(ubase, ub_kommentar), "Alle");
  }
}

TEST_F(ListTools, BulkEditOfBoards)
{
  int32_t g = 0;
  withtable("GRUPPEN", [&](DB d) {
    dbappend(d);
    dbwritestr(d, "name", "TESTGRUPPE");
    dbflush(d);
    g = dbreadint(d, "INT_NR");
  });
  const int32_t talk = boardrec("A/DUNRIK/TALK"), rfc = boardrec("A/NET/RFC"), sep = boardrec("$/T=");
  for (int32_t r : {talk, rfc, sep}) {
    dbgo(bbase, r);
    dbwritenint(bbase, bb_flags, 0);
    dbwritenint(bbase, bb_gruppe, 0);
  }
  dbflush(bbase);
  struct Case {
    std::string keys;
    int field;
    int32_t mask, value;  // (field & mask) == value on TALK and RFC
    int32_t sepvalue;     // the same on the separator line
  };
  const Case cases[] = {
      {"H<x19>5<x0a>", bb_haltezeit, 0xffff, 5, 5},
      {"H<x19>7<Down><x19>m<x0a>", bb_flags, 1, 1, 1},  // the unit "msgs": bit 0
      {"FN<x0a>", bb_flags, 4, 4, 4},                       // filter off: bit 2
      {"LJ<x0a>", bb_flags, 8, 8, 8},                       // locked: bit 3
      {"G<x19>testgruppe<x0a><Esc>", bb_gruppe, -1, g, 0},  // an internal board keeps its group
      {"G<x19>nosuch<x0a><Esc><Esc>", bb_gruppe, -1, g, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    again();
    aktdispmode = kViewBoards;
    mark({talk, rfc, sep});
    playrun(c.keys, [] { multiedit(false); });
    for (int32_t r : {talk, rfc}) {
      dbgo(bbase, r);
      EXPECT_EQ(dbreadintn(bbase, c.field) & c.mask, c.value) << r;
    }
    dbgo(bbase, sep);
    EXPECT_EQ(dbreadintn(bbase, c.field) & c.mask, c.sepvalue);
  }
  // Leaving the menu with Esc on an entry makes it the one highlighted
  // next: Esc on "Filter", then Enter runs the filter entry.
  again();
  mark({talk});
  // (A spare key lets the menu close before the script ends.)
  playrun("<Home><Down><Down><Down><Down><Esc>x", [] { multiedit(false); });
  clearkeybuf();
  playrun("<Enter>J<x0a>", [] { multiedit(false); });
  dbgo(bbase, talk);
  EXPECT_EQ(dbreadintn(bbase, bb_flags) & 4, 0) << "the filter entry ran: the filter is on";
}

TEST_F(ListTools, BulkServerChangeSetsTheRfcFlagByNetType)
{
  struct Case {
    const char* box;
    int flag;
  };
  const Case cases[] = {{"RBOX", 16}, {"CBOX", 16}, {"PBOX", 16}, {"IBOX", 16},
                        {"NBOX", 16}, {"ZBOX", 0},  {"FBOX", 0}};
  const int32_t talk = boardrec("A/DUNRIK/TALK"), sizes = boardrec("A/DUNRIK/SIZES");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    again();
    aktdispmode = kViewBoards;
    mark({talk, sizes});
    playrun(std::string("S") + c.box + "<x0a>", [] { multiedit(false); });
    for (int32_t r : {talk, sizes}) {
      dbgo(bbase, r);
      EXPECT_EQ(dbreadnstr(bbase, bb_pollbox), c.box);
      EXPECT_EQ(dbreadintn(bbase, bb_flags) & 16, c.flag);
    }
  }
}

TEST_F(ListTools, BulkDeleteKeepsWhatHasMessages)
{
  addnewbrett("A/LEER/EINS", "", "ZBOX", 0, 0, 0);
  const int32_t eins = dbrecno(bbase);
  addnewbrett("A/LEER/ZWEI", "", "ZBOX", 0, 0, 0);
  const int32_t zwei = dbrecno(bbase);
  const int32_t talk = boardrec("A/DUNRIK/TALK");
  mark({eins, zwei, talk});
  // The board menu's seventh entry deletes; yes to the question.
  playrun("DY<Esc>", [] { multiedit(false); });
  EXPECT_EQ(boardrec("A/LEER/EINS"), 0);
  EXPECT_EQ(boardrec("A/LEER/ZWEI"), 0);
  EXPECT_NE(boardrec("A/DUNRIK/TALK"), 0);
  EXPECT_TRUE(bmarked.empty());
  // Users: the list stays, a user with mail stays, one without goes.
  again();
  const int32_t maja = userrec("maja@example.org"), otto = userrec("otto@example.net"),
                liste = userrec("\x04[Freunde]@V");
  mark({maja, otto, liste});
  playrun("Y<Esc>", [] { multiloesch(true); });
  EXPECT_NE(userrec("maja@example.org"), 0);
  EXPECT_EQ(userrec("otto@example.net"), 0);
  EXPECT_NE(userrec("\x04[Freunde]@V"), 0);
}

// --- changing the server ------------------------------------------------------

TEST_F(ListTools, ChangingTheServer)
{
  struct Case {
    std::string newbox;
    bool maps;           // switch 5 on
    int flag;            // board flag bit 4 afterwards
    std::string groupadr;  // the group's address afterwards
  };
  const Case cases[] = {
      {"RBOX", false, 16, ""},
      {"FNEU", true, 0, "2:240/5@FNEU"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newbox);
    again();
    // Everything on the Fido server FBOX.
    const int32_t talk = boardrec("A/DUNRIK/TALK");
    dbwritenstr(bbase, bb_pollbox, "fbox");
    dbflush(bbase);
    const int32_t otto = userrec("otto@example.net");
    dbwritenstr(ubase, ub_pollbox, "FBOX");
    addnewuser("sysop@FBOX" + ntautodomain("FBOX", true), "FBOX");
    const int32_t own = dbrecno(ubase);
    addnewuser("AREAFIX@FBOX" + ntautodomain("FBOX", true), "FBOX");
    const int32_t maps = dbrecno(ubase);
    dbflush(ubase);
    withtable("AUTOMSG", [](DB d) {
      dbappend(d);
      dbwritestr(d, "pollbox", "FBOX");
      dbflush(d);
    });
    withtable("PSEUDOS", [](DB d) {
      dbappend(d);
      dbwritestr(d, "pollbox", "FBOX");
      dbflush(d);
    });
    withtable("GRUPPEN", [](DB d) {
      dbappend(d);
      dbwritestr(d, "name", "FIDOGRUPPE");
      dbwritestr(d, "adresse", "2:240/5@FBOX");
      dbflush(d);
    });
    std::string keys = "fbox<Down>" + c.newbox + "<Down><Down><Down>";
    keys += c.maps ? "J" : "N";
    playrun(keys + "<x0a><Enter>", [] { changepollbox(); });
    dbgo(bbase, talk);
    EXPECT_EQ(dbreadnstr(bbase, bb_pollbox), c.newbox);
    EXPECT_EQ(dbreadintn(bbase, bb_flags) & 16, c.flag);
    dbgo(ubase, otto);
    EXPECT_EQ(dbreadnstr(ubase, ub_pollbox), c.newbox);
    dbgo(ubase, own);
    EXPECT_EQ(dbreadnstr(ubase, ub_pollbox), "FBOX") << "a user at the old server keeps it";
    dbgo(ubase, maps);
    EXPECT_EQ(dbreadnstr(ubase, ub_pollbox), c.maps ? c.newbox : "FBOX");
    for (const char* t : {"AUTOMSG", "PSEUDOS"})
      withtable(t, [&](DB d) {
        dbgo(d, dbreccount(d));
        EXPECT_EQ(dbreadstr(d, "pollbox"), c.newbox) << t;
      });
    withtable("GRUPPEN", [&](DB d) {
      dbgo(d, dbreccount(d));
      EXPECT_EQ(dbreadstr(d, "adresse"), c.groupadr);
    });
    // The next case starts from scratch for these two.
    dbgo(ubase, own);
    dbdelete(ubase);
    dbgo(ubase, maps);
    dbdelete(ubase);
    dbflush(ubase);
  }
}

// --- board order ------------------------------------------------------------------

TEST_F(ListTools, IndexNumbersBeforeABoard)
{
  const int32_t talk = boardrec("A/DUNRIK/TALK");
  const int32_t sizes = boardrec("A/DUNRIK/SIZES");
  const int32_t sep = boardrec("$/T=");
  struct Run {
    int32_t sepidx, talkidx, sizesidx;
    int32_t at;  // record
    int32_t anz;
    int32_t nr, step;
  };
  const Run runs[] = {
      // Before the first board, room below: step min(N div (anz+1), 100).
      {5000, 6000, 7000, sep, 1, 4900, 100},
      {300, 6000, 7000, sep, 2, 300 - 2 * 100, 100},
      // Before the first board with a number below 200: all renumbered, 10000 - 50.
      {150, 6000, 7000, sep, 1, 10000 - 50, 50},
      // A gap wide enough.
      {5000, 6000, 7000, sizes, 3, 6000 + 250, 250},
      // A gap of 3 is too narrow: renumbered, then after the new 10100.
      {5000, 6997, 7000, sizes, 1, 10100 + 50, 50},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.nr);
    // Every other board far behind.
    for (int32_t rec = 1; rec <= dbreccount(bbase); ++rec)
      if (rec != sep && rec != talk && rec != sizes) {
        dbgo(bbase, rec);
        dbwritenint(bbase, bb_index, dbreadintn(bbase, bb_index) + 100000);
      }
    for (const auto& [rec, idx] : {std::pair{sep, r.sepidx}, {talk, r.talkidx}, {sizes, r.sizesidx}}) {
      dbgo(bbase, rec);
      dbwritenint(bbase, bb_index, idx);
    }
    dbflush(bbase);
    dbgo(bbase, r.at);
    int32_t nr = 0, step = 0;
    getindexnr(r.anz, nr, step);
    EXPECT_EQ(nr, r.nr);
    EXPECT_EQ(step, r.step);
    EXPECT_EQ(dbrecno(bbase), r.at);
  }
}

TEST_F(ListTools, SeparatorsAndMovingBoards)
{
  // A separator line before TALK: between the separator "=" and TALK.
  dbgo(bbase, boardrec("A/DUNRIK/TALK"));
  playrun("<x19>*<Down>Neu<x0a>", [] { bretttrennung(); });
  std::vector<std::string> order = boardorder();
  const auto at = [&](const std::string& b) { return std::find(order.begin(), order.end(), b) - order.begin(); };
  ASSERT_NE(at("$/T*"), static_cast<long>(order.size()));
  EXPECT_EQ(at("$/T*") + 1, at("A/DUNRIK/TALK"));
  dbgo(bbase, boardrec("$/T*"));
  EXPECT_EQ(dbreadnstr(bbase, bb_kommentar), "Neu");
  EXPECT_EQ(trennchar, "*");
  // A blank is a separator character too; an empty one is refused.
  again();
  dbgo(bbase, boardrec("A/NET/RFC"));
  playrun("<x19><x0a><Esc><Esc>", [] { bretttrennung(); });
  EXPECT_GT(beeps, 0);
  playrun("<x19> <x0a>", [] { bretttrennung(); });
  EXPECT_NE(boardrec("$/T "), 0);
  // Three marked boards before READ, in their order.
  again();
  const std::vector<std::string> moved = {"A/DUNRIK/TALK", "A/DUNRIK/SIZES", "A/NET/FIDO"};
  mark({boardrec(moved[0]), boardrec(moved[1]), boardrec(moved[2])});
  dbgo(bbase, boardrec("A/NET/RFC"));
  // Yes to the question; in the pick list the cursor goes to READ.
  const int32_t read = boardrec("A/NET/READ");
  pickon(read);
  playrun("Yx", [] { movebretter(); });
  fakeroutines().hotkeys_ = nullptr;
  order = boardorder();
  EXPECT_EQ(at(moved[0]) + 1, at(moved[1]));
  EXPECT_EQ(at(moved[1]) + 1, at(moved[2]));
  EXPECT_EQ(at(moved[2]) + 1, at("A/NET/READ"));
}

TEST_F(ListTools, UserSeparatorAndMovingUsers)
{
  const int32_t maja = userrec("maja@example.org");
  dbgo(ubase, maja);
  dbwritenint(ubase, ub_adrbuch, 3);
  dbflush(ubase);
  playrun("<x19>=<Down>Drei<x0a>", [] { usertrennung(); });
  const int32_t sep = userrec(std::string("\0$/T=", 5));
  ASSERT_NE(sep, 0);
  EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), 3);
  EXPECT_EQ(dbreadnstr(ubase, ub_pollbox), std::string(1, '\0'));
  EXPECT_EQ(dbreadnstr(ubase, ub_kommentar), "Drei");
  // Otto moves into maja's group.
  const int32_t otto = userrec("otto@example.net");
  dbgo(ubase, otto);
  bmarked.clear();
  pickon(maja);
  playrun("x", [] { moveuser(); });
  fakeroutines().hotkeys_ = nullptr;
  dbgo(ubase, otto);
  EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), 3);
  // More than 90 marked: refused.
  again();
  for (int32_t r = 1; r <= 91; ++r) bmarked.push_back(r);
  playrun("Y", [] { moveuser(); });
  EXPECT_TRUE(onscreen("90")) << screentext();
}

// --- new message --------------------------------------------------------------------

TEST_F(ListTools, NewMessageTemplates)
{
  std::ofstream(dir + "/PRIVHEAD.DWS") << "Hallo\r\n";
  int32_t g = 0;
  withtable("GRUPPEN", [&](DB d) {
    dbappend(d);
    dbwritestr(d, "name", "TESTGRUPPE");
    dbwritestr(d, "kopf", "GRKOPF");
    dbwritestr(d, "signatur", "GRSIG");
    dbflush(d);
    g = dbreadint(d, "INT_NR");
  });
  std::ofstream(dir + "/GRKOPF.DWS") << "Liebe Leute\r\n";
  dbgo(bbase, boardrec("A/DUNRIK/TALK"));
  dbwritenint(bbase, bb_gruppe, g);
  dbflush(bbase);
  struct Case {
    std::string typed, empf, sig, text;
    bool pm;
  };
  const Case cases[] = {
      {"maja@example.org", "maja@example.org", "PRIVSIG.DWS", "Hallo", true},
      {"/DUNRIK/TALK", "A/DUNRIK/TALK", "GRSIG.DWS", "Liebe Leute", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    again();
    SendRequest got;
    std::string text;
    fakeroutines().dosend_ = [&](const SendRequest& a) {
      got = a;
      text = readfile(dospath(a.datei));
      return true;
    };
    playrun(c.typed + "<Down>Betreff<x0a>", [] { msgdirect(); });
    EXPECT_EQ(got.empfaenger, c.empf);
    EXPECT_EQ(got.pm, c.pm);
    EXPECT_EQ(got.signat, c.sig);
    EXPECT_EQ(got.betreff, "Betreff");
    EXPECT_TRUE(got.edit && got.sendbox && got.is_temp);
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    EXPECT_FALSE(existf(got.datei)) << "the start text is removed";
  }
}

// --- private-mail encoding -----------------------------------------------------------

TEST_F(ListTools, EncodingMethodNames)
{
  struct Case {
    int code;
    uint8_t nt;
    const char* name;
  };
  const Case cases[] = {{9, 2, "PGP"},      {8, 40, "PGP/MIME"}, {8, 2, ""},     {1, 30, "pmc-1"},
                        {0, 2, "QPC"},      {1, 2, "QPC"},       {2, 2, "DES"},  {3, 2, "pmc-1"},
                        {5, 30, "pmc-3"},   {7, 2, ""}};
  for (const Case& c : cases) EXPECT_EQ(codename(c.code, c.nt), c.name) << c.code << "/" << int(c.nt);
  for (const auto& [name, code] : std::vector<std::pair<std::string, int>>{
           {"QPC", 1}, {"des", 2}, {"PGP/MIME", 8}, {"PGP", 9}, {"pmc-1", 3}, {"pmc-2", 4}, {"PMC-3", 5}})
    EXPECT_EQ(codenumber(name), code) << name;
}

TEST_F(ListTools, PasswordFormStoresAndHides)
{
  pmcrypt[1].name = "Zweites Programm";
  const int32_t otto = userrec("otto@example.net");
  dbwritenstr(ubase, ub_pollbox, "ZBOX");
  dbflush(ubase);
  // Password with blanks, method pmc-2 (its name shows), encode by default.
  bool shown = false;
  std::string screenpw;
  playrun("  geheim 1 <Down><x19>pmc-2<Down>J<Up><Up>", [&] { editpass(false); });
  shown = onscreen("(Zweites Programm)");
  screenpw = onscreen("geheim") ? "clear" : "hidden";
  EXPECT_TRUE(shown);
  EXPECT_EQ(screenpw, "hidden");
  EXPECT_TRUE(onscreen("**********"));
  again();
  dbgo(ubase, otto);
  playrun("  geheim 1 <Down><x19>pmc-2<Down>J<x0a>", [&] { editpass(false); });
  dbgo(ubase, otto);
  EXPECT_EQ(dbreadxstr(ubase, "passwort"), "  geheim 1 ");
  EXPECT_EQ(dbreadintn(ubase, ub_codierer), 4);
  EXPECT_EQ(dbreadintn(ubase, ub_userflags) & 2, 2);
  EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), neuusergruppe) << "a password puts the user into the book";
  for (const char* ext : {".DB1", ".EB1"}) {
    struct stat st {};
    ASSERT_EQ(stat((dir + "/USER" + ext).c_str(), &st), 0) << ext;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << ext;
  }
  // Removing the password keeps the group; PGP blanks the program name.
  again();
  dbgo(ubase, otto);
  playrun("<x19><Down><x19>PGP<Down><x0a>", [&] { editpass(false); });
  dbgo(ubase, otto);
  EXPECT_EQ(dbreadxstr(ubase, "passwort"), "");
  EXPECT_EQ(dbreadintn(ubase, ub_codierer), 9);
  EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), neuusergruppe);
  pmcrypt[1].name.clear();
}

// Coding by default needs something to code with: DES without a password
// is not saved (the box says why and the form stays); with the password
// typed in, it is. PGP by default needs a key of the user that GnuPG's
// ring holds.
TEST_F(ListTools, CodingByDefaultNeedsItsPasswordOrKey)
{
  const int32_t otto = userrec("otto@example.net");
  dbwritenstr(ubase, ub_pollbox, "ZBOX");
  dbflush(ubase);
  const int32_t code = dbreadintn(ubase, ub_codierer);
  EXPECT_FALSE(playrun("<x19><Down><x19>DES<Down>J<x0a>", [&] { editpass(false); }));
  EXPECT_TRUE(onscreen(getres2(13000, 17)));
  dbgo(ubase, otto);
  EXPECT_EQ(dbreadintn(ubase, ub_codierer), code);
  EXPECT_EQ(dbreadintn(ubase, ub_userflags) & 2, 0);
  again();
  dbgo(ubase, otto);
  EXPECT_TRUE(playrun("<x19><Down><x19>DES<Down>J<x0a><Enter><Up><Up>geheim<x0a>", [&] { editpass(false); }));
  dbgo(ubase, otto);
  EXPECT_EQ(dbreadxstr(ubase, "passwort"), "geheim");
  EXPECT_EQ(dbreadintn(ubase, ub_codierer), 2);
  EXPECT_EQ(dbreadintn(ubase, ub_userflags) & 2, 2);

  if (std::system("command -v gpg >/dev/null 2>&1") != 0) GTEST_SKIP() << "gpg missing";
  const std::string home = dir + "/gnupg";
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  const EnvGuard gnupghome("GNUPGHOME", home);
  usepgp = true;
  pgpversion = "GnuPG";
  again();
  dbgo(ubase, otto);
  EXPECT_FALSE(playrun("<x19><Down><x19>PGP<x0a>", [&] { editpass(false); }));
  // The box wraps its text: its start is on one row.
  EXPECT_TRUE(onscreen(getreps2(13000, 18, "otto@example.net").substr(0, 40)));
  dbgo(ubase, otto);
  EXPECT_EQ(dbreadintn(ubase, ub_codierer), 2);
}

// --- automatic messages ---------------------------------------------------------------

TEST_F(ListTools, AutomaticMessageFields)
{
  // Days, months, weekdays (Mo,Tu,We,Th,Fr,Sa,Su).
  EXPECT_EQ(tagstring(taglong("31,1,15,1,01,32, 7")), "1,15,31");
  EXPECT_EQ(taglong(""), 0);
  EXPECT_EQ(monword(""), 0x0fff);
  EXPECT_EQ(monstring(0x0fff), "every month");
  EXPECT_EQ(monword("every MONTH"), 0x0fff);
  EXPECT_EQ(monstring(monword("12,3,3")), "3,12");
  EXPECT_EQ(wobyte("every day"), 127);
  EXPECT_EQ(wostring(127), "every day");
  EXPECT_EQ(wobyte("mo fr"), 1 | 16);
  EXPECT_EQ(wostring(1 | 16), "Mo,Fr");
  EXPECT_EQ(wobyte(""), 0);
  // Dates: the clock says 10 December 2026.
  EXPECT_EQ(autodl("  .  .  "), 0);
  EXPECT_EQ(longdat(autodl("24.12.26")), "2612240000");
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"09.12.26", "  .  .  "}, {"10.12.26", "10.12.26"}, {"01.01.27", "01.01.27"}}) {
    std::string s = in;
    atestdate(s);
    EXPECT_EQ(s, out) << in;
  }
  // Recipients and servers.
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"DUNRIK/TALK", "/DUNRIK/TALK"}, {"maja @ example.org", "maja@example.org"},
           {"[Freunde]", "[Freunde]"}, {"/a/b", "/a/b"}}) {
    std::string s = in;
    EXPECT_TRUE(auto_testempf(s));
    EXPECT_EQ(s, out);
  }
  std::string box = "*crash*";
  EXPECT_TRUE(atestpollbox(box));
  EXPECT_EQ(box, "*crash*");
  box = "RB";
  EXPECT_TRUE(atestpollbox(box));
  EXPECT_EQ(box, "RBOX");
  box = "NOSUCH";
  playrun("<Esc>", [&] { EXPECT_FALSE(atestpollbox(box)); });
}

TEST_F(ListTools, AutomaticMessageEditor)
{
  DB d = nullptr;
  dbopen(d, msgbasefile("AUTOMSG"), dbFlagIndexed);
  // Esc adds nothing.
  playrun("Test<Esc>", [&] { auto_new(d); });
  EXPECT_EQ(dbreccount(d), 0);
  // Subject, no file, recipient, server, days, weekdays, months.
  playrun(" Gruss <Down><Down>dunrik/talk<Down>ZB<Down>31,1,15,1<Down>mo,fr<Down><x0a>", [&] { auto_new(d); });
  ASSERT_EQ(dbreccount(d), 1);
  dbgotop(d);
  AutoRec ar;
  autoread(d, ar);
  EXPECT_EQ(ar.betreff, "Gruss");
  EXPECT_EQ(ar.empf, ntgrossbrett(2) ? "/DUNRIK/TALK" : "/dunrik/talk");
  EXPECT_EQ(ar.box, "ZBOX");
  EXPECT_EQ(ar.tage, 1 | (1 << 14) | (1 << 30));
  EXPECT_EQ(ar.wotage, 1 | 16);
  EXPECT_EQ(ar.monate, 0x0fff);
  EXPECT_EQ(ar.typ, 'T');
  EXPECT_EQ(ar.flags, kAutoActive);
  // On and off keeps the rest.
  auto_active(d);
  autoread(d, ar);
  EXPECT_EQ(ar.flags, 0);
  EXPECT_EQ(ar.betreff, "Gruss");
  // A copy starts without the last sending.
  dbwriteint(d, "lastdate", 12345);
  dbflush(d);
  playrun("<x0a>", [&] { auto_copy(d); });
  ASSERT_EQ(dbreccount(d), 2);
  dbgo(d, dbreccount(d));
  autoread(d, ar);
  EXPECT_EQ(ar.lastdate, 0);
  EXPECT_EQ(ar.betreff, "Gruss");
  // Deleting: a ".MSG" file proposes deleting the file too; a missing
  // file is an error and the row stays.
  dbwritestr(d, "dateiname", "GONE.MSG");
  dbflush(d);
  playrun("<Enter>", [&] { auto_del(d); });
  EXPECT_EQ(dbreccount(d), 2);
  playrun("<Esc>", [] {});
  dbgotop(d);
  playrun("<Enter>", [&] { auto_del(d); });
  EXPECT_EQ(dbreccount(d), 1);
  dbclose(d);
}

}  // namespace
}  // namespace dunrik::test

namespace dunrik::test {
namespace {

TEST_F(ListTools, AutomaticMessageSentNowNeedsRecipientAndFile)
{
  DB d = nullptr;
  dbopen(d, msgbasefile("AUTOMSG"), dbFlagIndexed);
  const int32_t msgs = dbreccount(mbase);
  struct Case {
    const char* empf;
    const char* datei;
    const char* shown;
  };
  const Case cases[] = {
      {"", "", "The automatic message has no recipient."},
      {"X", "", "The automatic message has no recipient."},
      {"/DUNRIK/TALK", "MISSING.TXT", "MISSING.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.empf);
    dbappend(d);
    AutoRec ar;
    ar.empf = c.empf;
    ar.datei = c.datei;
    autowrite(d, ar);
    aufbau = false;
    // The keys run out while the error box waits.
    playrun("", [&] { auto_post(d); });
    EXPECT_NE(screentext().find(c.shown), std::string::npos) << screentext();
    playrun("<Esc>", [] {});
    bool sent = true;
    playrun("<Esc>", [&] { sent = auto_post(d); });
    EXPECT_FALSE(sent);
    EXPECT_FALSE(aufbau);
  }
  EXPECT_EQ(dbreccount(mbase), msgs);
  dbclose(d);
}

}  // namespace
}  // namespace dunrik::test

namespace dunrik::test {
namespace {

TEST_F(ListTools, AutomaticMessageFileInformationShowsTheWholeSize)
{
  DB d = nullptr;
  dbopen(d, msgbasefile("AUTOMSG"), dbFlagIndexed);
  const std::pair<int, const char*> cases[] = {{12345, "12.345 bytes"}, {11, "11 bytes"}, {1234567, "1.234.567 bytes"}};
  for (const auto& [size, shown] : cases) {
    SCOPED_TRACE(shown);
    const std::string fn = sendpath + "INFO.TXT";
    mkdir(dospath(sendpath).c_str(), 0700);
    std::ofstream(dospath(fn), std::ios::binary) << std::string(static_cast<size_t>(size), 'x');
    dbappend(d);
    AutoRec ar;
    ar.datei = "INFO.TXT";
    autowrite(d, ar);
    // The keys run out while the box waits.
    playrun("", [&] { auto_fileinfo(d); });
    EXPECT_NE(screentext().find(std::string("Size    ") + shown), std::string::npos) << screentext();
    playrun("<Esc>", [] {});
  }
  dbclose(d);
}

}  // namespace
}  // namespace dunrik::test
