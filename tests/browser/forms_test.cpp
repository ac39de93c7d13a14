// The board, user and recipient forms and the list commands that open
// them, driven by scripted keys on the fixture base: creating, editing,
// renaming (with the messages following), deleting, the address book and
// the recipient test.
#include <stdexcept>

#include "../msgbase/upcallfakes.h"
#include "base/strings.h"
#include "browser/forms.h"
#include "commands_fixture.h"
#include "msgbase/boxnettype.h"
#include "msgbase/upcalls.h"
#include "msgbase/maintenance.h"
#include "msgformat/header.h"
#include "msgformat/nettype.h"
#include "msgbase/store.h"
#include "ui/keyloop.h"
#include "ui/keys.h"

namespace dunrik::test {
namespace {

class Forms : public Commands {
 protected:
  void SetUp() override
  {
    Commands::SetUp();
    installlistcommands();
    addserver("ZBOX", 2, ".example");
    addserver("RBOX", 40, "");
    savedbox = defaultbox;
    defaultbox = "ZBOX";
  }
  void TearDown() override
  {
    defaultbox = savedbox;
    fakecomposer().pgp_beginsavekey = nullptr;
    Commands::TearDown();
  }
  static void addserver(const std::string& name, int nt, const std::string& domain)
  {
    withtable("BOXEN", [&](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", name);
      dbwritestr(d, "dateiname", name);
      dbwriteint(d, "netztyp", nt);
      dbwritestr(d, "domain", domain);
      dbflush(d);
    });
  }
  static std::string boardname(int32_t rec)
  {
    dbgo(bbase, rec);
    return dbreadnstr(bbase, bb_brettname);
  }
  static int32_t userrec(const std::string& name)
  {
    dbseek(ubase, 1, upper437(name));
    return dbfound() ? dbrecno(ubase) : 0;
  }
  // The first recipient in the stored header of every message of a board.
  static std::vector<std::string> recipients(const std::string& key)
  {
    std::vector<std::string> r;
    dbseek(mbase, 1, key);
    while (!dbeof(mbase) && dbreadnstr(mbase, mb_brett) == key) {
      THeader hd;
      int32_t hds = 0;
      readheader(hd, hds, false);
      r.push_back(hd.GetFirstEmpfaenger());
      dbnext(mbase);
    }
    return r;
  }
  static std::string boardkey(const std::string& name)
  {
    const int32_t rec = FixtureBase::boardrec(name);
    return rec ? mbrettd(name[0], bbase) : std::string();
  }
  static std::string screentext()
  {
    std::string t;
    for (int y = 1; y <= screenlines; ++y) t += row(y) + "\n";
    return t;
  }
  // Extended board list: creation, editing and deletion are open.
  const std::string ext = "S";
  std::string savedbox;
};

TEST_F(Forms, NewBoardTable)
{
  struct Case {
    const char* keys;     // typed into the form after Ins
    const char* stored;   // board row expected ("" none added)
    const char* shown;    // text on the screen afterwards
  };
  const Case cases[] = {
      {"/test/neu<x0a>", "A/test/neu", "/test/neu"},
      {"test/ohne<x0a>", "A/test/ohne", "/test/ohne"},
      {"/DUNRIK/TALK<x0a>", "", "exists already"},
      {"<Esc>", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    again();
    const int32_t before = dbreccount(bbase);
    // The server field comes first; Down moves on to the name.
    play(kViewBoards, ext + "<Ins><Down>" + c.keys);
    if (*c.stored) {
      EXPECT_EQ(dbreccount(bbase), before + 1);
      const int32_t rec = FixtureBase::boardrec(upper437(c.stored));
      ASSERT_NE(rec, 0);
      EXPECT_EQ(boardname(rec), c.stored);
      EXPECT_EQ(dbreadnstr(bbase, bb_pollbox), "ZBOX");
      EXPECT_NE(dbreadintn(bbase, bb_index), 0) << "the board has its place in the order";
    } else {
      EXPECT_EQ(dbreccount(bbase), before);
    }
    if (*c.shown) {
      EXPECT_TRUE(onscreen(c.shown)) << c.shown;
    }
  }
}

TEST_F(Forms, HoldUnitCompletesItsWord)
{
  struct Case {
    const char* typed;
    taste last;
    const char* result;
  };
  const Case cases[] = {{"m", taste("m"), "msgs"}, {"D", taste("D"), "days"}, {"m", keybs, "m"}, {"x", taste("x"), "x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string s = c.typed;
    lastkey = c.last;
    EXPECT_TRUE(testhaltetyp(s));
    EXPECT_EQ(s, c.result);
    clearkeybuf();
  }
}

TEST_F(Forms, SubstituteAndLock)
{
  struct Case {
    const char* board;
    const char* server;   // the board's server (its net type decides)
    int flags;            // set before
    const char* adresse;  // set before
    const char* keys;
    int flagsafter;       // bits 3 and 5
    const char* adresseafter;
  };
  const Case cases[] = {
      // An origin stays when the substitute is left empty.
      {"A/NET/FIDO", "ZBOX", 0x20, "My origin", "<x0a>", 0x20, "My origin"},
      // A net with follow-up boards drops a mail address unless locked.
      {"A/NET/RFC", "RBOX", 0, "", "a@b.example<x0a>", 0, ""},
      {"A/NET/RFC", "RBOX", 0, "", "a@b.example<Down>J<x0a>", 8, "a@b.example"},
      // A board name gets its slash.
      {"A/NET/READ", "ZBOX", 0, "", "net/rfc<x0a>", 0, "/net/rfc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    again();
    const int32_t rec = FixtureBase::boardrec(c.board);
    ASSERT_NE(rec, 0);
    dbwritenint(bbase, bb_flags, (dbreadintn(bbase, bb_flags) & ~0x28) | c.flags);
    dbwritenstr(bbase, bb_adresse, c.adresse);
    dbwritenstr(bbase, bb_pollbox, c.server);
    dbflush(bbase);
    bool r = false;
    playrun(c.keys, [&] { r = modibrett2(); });
    EXPECT_TRUE(r) << screentext();
    dbgo(bbase, rec);
    EXPECT_EQ(dbreadintn(bbase, bb_flags) & 0x28, c.flagsafter);
    EXPECT_EQ(dbreadnstr(bbase, bb_adresse), c.adresseafter);
  }
  // Not for an internal board.
  again();
  dbgo(bbase, FixtureBase::boardrec("$/T="));
  bool r = true;
  playrun("<Esc>", [&] { r = modibrett2(); });
  EXPECT_FALSE(r);
}

TEST_F(Forms, RenamingABoardRewritesItsMessages)
{
  const std::string key = boardkey("A/DUNRIK/SIZES");
  ASSERT_FALSE(key.empty());
  ASSERT_EQ(recipients(key).size(), 3u);
  // Sizes is the third line of the extended list: edit, name, new name,
  // accept, and yes to rewriting the messages.
  play(kViewBoards, ext + "<Down><Down>E<Down><x19>/DUNRIK/GROSS<x0a>Y");
  EXPECT_EQ(FixtureBase::boardrec("A/DUNRIK/SIZES"), 0);
  ASSERT_NE(FixtureBase::boardrec("A/DUNRIK/GROSS"), 0);
  EXPECT_EQ(mbrettd('A', bbase), key) << "the messages stay with their board";
  for (const std::string& r : recipients(key)) EXPECT_EQ(r, "/DUNRIK/GROSS");
}

TEST_F(Forms, ARenameStoppedHalfwayLeavesEveryMessageWhole)
{
  const std::string key = boardkey("A/DUNRIK/SIZES");
  std::vector<int32_t> sizes;
  dbseek(mbase, 1, key);
  while (!dbeof(mbase) && dbreadnstr(mbase, mb_brett) == key) {
    sizes.push_back(dbreadintn(mbase, mb_groesse));
    dbnext(mbase);
  }
  // The program stops while the second message is rewritten.
  int calls = 0;
  fakecomposer().pgp_beginsavekey = [&] {
    if (++calls == 2) throw std::runtime_error("stop");
  };
  aktdispmode = kViewBoards;
  dbgo(bbase, FixtureBase::boardrec("A/DUNRIK/SIZES"));
  bool stopped = false;
  try {
    playrun("<Down><x19>/DUNRIK/HALB<x0a>Y", [] { modibrett(); });
  } catch (const std::runtime_error&) {
    stopped = true;
  }
  ASSERT_TRUE(stopped);
  fakecomposer().pgp_beginsavekey = nullptr;
  ASSERT_NE(FixtureBase::boardrec("A/DUNRIK/HALB"), 0) << "the new name was written first";
  const std::vector<std::string> r = recipients(key);
  ASSERT_EQ(r.size(), sizes.size());
  for (std::size_t i = 0; i < r.size(); ++i) {
    EXPECT_TRUE(r[i] == "/DUNRIK/HALB" || r[i] == "/DUNRIK/SIZES") << r[i];
  }
  EXPECT_EQ(r[0], "/DUNRIK/HALB");
  EXPECT_EQ(r[2], "/DUNRIK/SIZES");
  // Every text reads whole: the body follows the header in full.
  int i = 0;
  dbseek(mbase, 1, key);
  while (!dbeof(mbase) && dbreadnstr(mbase, mb_brett) == key) {
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, false);
    EXPECT_GT(hds, 1);
    EXPECT_EQ(dbreadintn(mbase, mb_msgsize), hds + sizes[static_cast<std::size_t>(i++)]);
    dbnext(mbase);
  }
}

TEST_F(Forms, RenameRefusalsKeepTheNameButSaveTheRest)
{
  struct Case {
    const char* board;
    const char* newname;
    const char* kept;     // the name after the form
    const char* message;  // on the screen
  };
  const Case cases[] = {
      {"A/NET/READ", "/NET/RFC", "A/NET/READ", "Another board"},
      {"A/NET/READ", "/net/read", "A/net/read", ""},  // case only: no tests, no question
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newname);
    again();
    aktdispmode = kViewBoards;
    dbgo(bbase, FixtureBase::boardrec(c.board));
    const int32_t rec = dbrecno(bbase);
    playrun(std::string("<Down><x19>") + c.newname + "<Down><x19>Kommentar<x0a>", [] { modibrett(); });
    EXPECT_EQ(boardname(rec), c.kept);
    EXPECT_EQ(dbreadnstr(bbase, bb_kommentar), "Kommentar");
    if (*c.message) {
      EXPECT_TRUE(onscreen(c.message));
    }
  }
}

TEST_F(Forms, DeletingBoards)
{
  struct Case {
    const char* keys;   // on the extended board list
    const char* board;  // the board on the cursor line
    bool gone;
  };
  const Case cases[] = {
      {"<Down><Del>", "A/DUNRIK/TALK", false},  // has messages: error
      {"<End><Del>", "1/MAJA", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    again();
    play(kViewBoards, ext + c.keys);
    EXPECT_EQ(FixtureBase::boardrec(c.board) == 0, c.gone);
    if (!c.gone) {
      EXPECT_TRUE(onscreen("still has messages"));
    }
  }
}

TEST_F(Forms, NewUserGetsServerAndDomain)
{
  const std::string domain = ntautodomain("ZBOX", true);
  play(kViewUsersBook, "S<Ins><Down>hans<Down><Down>Kumpel<x0a>");
  const int32_t rec = userrec("hans@ZBOX" + domain);
  ASSERT_NE(rec, 0);
  dbgo(ubase, rec);
  EXPECT_EQ(dbreadxstr(ubase, "adresse"), "") << "an address equal to the name is stored empty";
  EXPECT_EQ(dbreadnstr(ubase, ub_kommentar), "Kumpel");
  EXPECT_EQ(dbreadnstr(ubase, ub_pollbox), "ZBOX");
  EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), 1);
  EXPECT_EQ(dbreadintn(ubase, ub_codierer), 1);
  // A second time: the user exists.
  again();
  const int32_t before = dbreccount(ubase);
  play(kViewUsersBook, "S<Ins><Down>hans<Down><x0a>");
  EXPECT_EQ(dbreccount(ubase), before);
  EXPECT_TRUE(onscreen("exists already")) << screentext();
}

TEST_F(Forms, UserFormPriorityAndGroup)
{
  struct Case {
    const char* prio;   // typed into the priority field
    const char* group;  // typed into the group field
    const char* answer; // to the address-book question
    int stored;         // flags >> 5
    int adrbuch;
  };
  const Case cases[] = {
      {"3", "1", "", 0, 1}, {"4", "1", "", 3, 1}, {"5", "1", "", 4, 1}, {"1", "1", "", 1, 1},
      {"2", "0", "N", 2, 1}, {"2", "0", "Y", 2, 0},
  };
  const int32_t rec = userrec("maja@example.org");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prio) + "/" + c.group);
    again();
    dbgo(ubase, rec);
    // Server, address, comment, three switches, hold time, priority, group.
    const std::string keys = std::string("<Down><Down><Down><Down><Down><Down><Down>") + c.prio + "<Down>" +
                             c.group + "<x0a>" + c.answer;
    playrun(keys, [] { modiuser(false); });
    dbgo(ubase, rec);
    EXPECT_EQ(dbreadintn(ubase, ub_userflags) >> 5, c.stored);
    EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), c.adrbuch);
  }
}

TEST_F(Forms, UnsentMailOffersItsRecipientAsNewUser)
{
  // An unsent mail in a user's mailbox belongs to its recipient, not to
  // the sender (the own address there).
  dbgo(mbase, FixtureBase::msgrec("Note one"));
  neuerempfaenger("kurt@example.com");
  dbgo(mbase, FixtureBase::msgrec("Note one"));
  ASSERT_EQ(userrec("kurt@example.com"), 0);
  bs.markunversandt = true;
  playrun("Y<Esc>", [] { modiuser(true); });
  bs.markunversandt = false;
  EXPECT_NE(userrec("kurt@example.com"), 0);
  // Elsewhere the sender is meant: maja exists, nothing is asked.
  again();
  const int32_t users = dbreccount(ubase);
  dbgo(mbase, FixtureBase::msgrec("Note two"));
  playrun("<Esc>", [] { modiuser(true); });
  EXPECT_EQ(dbreccount(ubase), users);
}

TEST_F(Forms, TestmailstringTable)
{
  struct Case {
    const char* adr;
    uint8_t nt;
    bool ok;
  };
  const Case cases[] = {
      {"hans@example.org", 40, true},
      {"Hans Meier@example.org", 255, true},
      {"Hans Meier@example.org", 30, true},
      {"Hans Meier@example.org", 20, true},
      {"Hans Meier@example.org", 40, false},
      {"a:b@2:240/5", 30, true},
      {"\x8e" "rger@example.org", 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adr);
    again();
    formstate.testmailstring_nt = c.nt;
    std::string s = c.adr;
    playrun("<Esc>", [&] { EXPECT_EQ(testmailstring(s), c.ok); });
    EXPECT_EQ(s, c.adr) << "the field keeps its text";
  }
}

TEST_F(Forms, RecipientTestTable)
{
  const std::string domain = ntautodomain("ZBOX", true);
  struct Case {
    const char* typed;
    bool pmonly;
    bool ok;
    std::string result;
  };
  const Case cases[] = {
      {"sysop", false, true, "sysop@ZBOX" + domain},
      {"maja", false, true, "maja@example.org"},
      {"niemand", false, true, "niemand@ZBOX" + domain},
      {"[Freunde]", false, true, "[Freunde]"},
      {"[Keine]", false, false, "[Keine]"},
      {"/DUNRIK/TALK", false, true, "/DUNRIK/TALK"},
      {"/DUNRIK/TALK", true, false, "/DUNRIK/TALK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    again();
    formstate.pbox = "ZBOX";
    formstate.pb_netztyp = 2;
    formstate.pb_field = 0;
    formstate.rdforcebox = false;
    formstate._pmonly = c.pmonly;
    std::string s = c.typed;
    bool r = false;
    playrun("<Esc>", [&] { r = empftest(s); });
    EXPECT_EQ(r, c.ok);
    EXPECT_EQ(s, c.result);
  }
  formstate._pmonly = false;
}

TEST_F(Forms, RecipientFormWithOneServerOrMore)
{
  // Two servers: the form starts on the recipient; the subject is cut to
  // the net's length.
  std::string empf, betr, box;
  bool brk = true;
  playrun("maja<Down>" + std::string(80, 'x') + "<x0a>",
          [&] { readdirect("Test", empf, betr, box, false, brk); });
  EXPECT_FALSE(brk);
  EXPECT_EQ(empf, "maja@example.org");
  EXPECT_EQ(box, "ZBOX");
  EXPECT_EQ(static_cast<int32_t>(betr.size()), std::min<int32_t>(80, ntbetrefflen(2)));
  // An empty recipient cancels.
  again();
  empf.clear();
  playrun("<x0a>", [&] { readdirect("Test", empf, betr, box, false, brk); });
  EXPECT_TRUE(brk);
}

TEST_F(Forms, DeletingUsersAndLists)
{
  struct Case {
    const char* shown;  // the user's line in the list of all users
    const char* user;
    const char* keys;   // on that line
    bool gone;
    const char* message;
  };
  const Case cases[] = {
      {"maja@example.org", "maja@example.org", "<Del>", false, "still has messages"},
      {"[Freunde]", "\x04[Freunde]@V", "<Del>N", false, ""},
      {"[Freunde]", "\x04[Freunde]@V", "<Del>Y", true, ""},
      {"otto@example.net", "otto@example.net", "<Del>", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    again();
    play(kViewUsersByName, "S<Home>");
    int n = 1;
    while (n < 20 && line(n).find(c.shown) == std::string::npos) ++n;
    ASSERT_LT(n, 20) << screentext();
    std::string keys = "S<Home>";
    for (int i = 1; i < n; ++i) keys += "<Down>";
    again();
    play(kViewUsersByName, keys + c.keys);
    EXPECT_EQ(userrec(c.user) == 0, c.gone) << screentext();
    if (*c.message) {
      EXPECT_TRUE(onscreen(c.message)) << screentext();
    }
  }
}

TEST_F(Forms, AddressBookMembership)
{
  const int32_t otto = userrec("otto@example.net");
  const int32_t maja = userrec("maja@example.org");
  // Otto comes into the address book (group NeuUserGruppe); maja, who has
  // messages, cannot leave it.
  dbgo(ubase, otto);
  EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), 0);
  play(kViewUsersByName, "<End>R");
  dbgo(ubase, otto);
  EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), neuusergruppe);
  again();
  play(kViewUsersBook, "<Home>R");
  dbgo(ubase, maja);
  EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), 1);
}

}  // namespace
}  // namespace dunrik::test
