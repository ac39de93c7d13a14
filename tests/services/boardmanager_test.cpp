// Board managers: which language each server's manager speaks, and the
// exact private mail a request becomes for each of them (recipient,
// subject, body with CR LF, forced sender); the UUCP sys-file robots with
// the server's ".BBL".
#include "../msgbase/upcallfakes.h"
#include "services/boardmanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "../msgbase/msgbase_testutil.h"
#include "../ui/english_texts.h"
#include "app/boxpar.h"
#include "base/numfmt.h"
#include "msgbase/control.h"
#include "send/dosend.h"
#include "services/boardlists.h"
#include "services/sysfile.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

// Request lines are written to a file and handed to sendmaps, and the mail that reaches the fake
// composer is kept as a Sent, so the tests compare finished mails. Each server exists twice, as a
// BOXEN row and as a parameter file, and both supply parts of a mail. Received lists take the
// other way: addlist stores a message and mapsreadlist turns it into the server's ".BL". Error
// numbers gather in errs, while maps and automessaging are globals that TearDown resets.
struct Sent {
  std::string to, subject, body, forceabs, forcebox;
};

// Tests add their servers first, then call request for outgoing mail or addlist for incoming.
// Servers are looked up by name, so one name must not be added twice in a test.
class BoardManager : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    // All three error hooks feed one list, so a test sees the number whichever of them reports it.
    fakescreen().rfehler_ = [this](int nr) { errs.push_back(nr); };
    fakescreen().trfehler_ = [this](int nr, int) { errs.push_back(nr); };
    fakescreen().trfehler1_ = [this](int nr, const std::string&, int) { errs.push_back(nr); };
    // The file is read inside the call, so the body is what the composer was given, whatever
    // becomes of the file later. The mail is recorded even when accept is false.
    fakecomposer().dosend = [this](const SendRequest& a) {
      sent.push_back({a.empfaenger, a.betreff, slurp(a.datei), a.forceabs, a.forcebox});
      return accept;
    };
  }
  void TearDown() override
  {
    // Both are globals that outlive the fixture; the next test would start with the values left
    // here.
    resetmaps();
    automessaging = false;
    MsgbaseTest::TearDown();
  }
  // A server with its parameter file.
  void addbox(const std::string& name, int nt, const std::string& manager, int bmtyp = 0, bool bmdomain = false,
              const std::function<void(BoxRec&)>& more = {})
  {
    withtable("BOXEN", [&](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", name);
      dbwritestr(d, "dateiname", name);
      dbwriteint(d, "netztyp", nt);
      dbwritestr(d, "nameomaps", manager);
      dbwritestr(d, "domain", ".dom");
      dbwritestr(d, "boxdomain", ".bdom");
    });
    BoxRec b;
    // The defaults for the net type come first, since they fill the record; the test's values go
    // over them, and more runs last so that it can replace any of them.
    defaultboxpar(static_cast<uint8_t>(nt), &b);
    b.boxname = name;
    // The two passwords differ for the same reason as the domains: MagicNET sends this one in the
    // body, while Fido and the robots use areapw.
    b.passwort = "boxpw";
    b.areapw = "areapw";
    b.pointname = "mypoint";
    b.bmtyp = static_cast<uint8_t>(bmtyp);
    b.bmdomain = bmdomain;
    b.magicbrett = "/MAGIC/";
    if (more) more(b);
    // A failed assertion leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(writebox(name, &b));
  }
  // Sends a request of the lines; the one mail it became.
  Sent request(const std::string& bef, const std::string& box, const std::string& body)
  {
    // Mails of earlier requests must go, or the count below would be wrong.
    sent.clear();
    const std::string fn = path("REQUEST.TMP");
    spit(fn, body);
    sendmaps(bef, box, fn);
    EXPECT_EQ(sent.size(), 1u);
    // back() on an empty vector is undefined, so a request that sent nothing fails at the count
    // above and returns an empty Sent.
    return sent.empty() ? Sent{} : sent.back();
  }
  // A received message with a ZConnect header; it becomes the current row.
  void addlist(const std::string& from, const std::string& subject, const std::string& body)
  {
    // The empty line ends the header, and LEN must be the exact size of the body after it.
    const std::string msg = "EMP: me@POINT.ZER\r\nABS: " + from + "\r\nBET: " + subject +
                            "\r\nEDA: 20260101120000W+0\r\nMID: 1@x\r\nLEN: " + std::to_string(body.size()) +
                            "\r\n\r\n" + body;
    addmsg(10, msg, static_cast<int32_t>(body.size()));
    // mapsreadlist works on the current row, so sender and subject are set there as well as in the
    // header.
    dbwritestr(mbase, "absender", from);
    dbwritestr(mbase, "betreff", subject);
  }
  std::vector<Sent> sent;
  std::vector<int> errs;
  // The composer's answer; false plays a mail that was not sent.
  bool accept = true;
  test::EnglishTexts texts;
};

TEST_F(BoardManager, KindOfEachServer)
{
  // The net type decides first: type 3 stays mk_maf although its manager is called AREAFIX. For
  // type 2 the name decides, and case counts: "SYSTEM" gives mk_system, "System" plain mk_maps.
  // For type 40 bmtyp decides, with both 0 and 5 giving mk_manual.
  struct Case {
    const char* box;
    int nt;
    const char* manager;
    int bmtyp;
    std::uint8_t kind;
  } const cases[] = {
      {"ZC", 2, "MAPS", 0, mk_maps},        {"ZAF", 2, "AREAFIX", 0, mk_areafix},
      {"ZSYS", 2, "SYSTEM", 0, mk_system},  {"ZSYSL", 2, "System", 0, mk_maps},
      {"GS", 11, "SYSTEM", 0, mk_system},   {"ZALT", 0, "AREAFIX", 0, mk_areafix},
      {"MAGIC", 3, "AREAFIX", 0, mk_maf},   {"MAUS", 20, "MAUS", 0, mk_nude},
      {"QUICK", 10, "MAPS", 0, mk_quickmaps}, {"FIDO", 30, "AreaFix", 0, mk_areamgr},
      {"PRO", 4, "SYSTEM", 0, mk_pronet},   {"QWK", 31, "AREAFIX", 0, mk_qwk},
      {"UCS", 40, "changesys", 1, mk_changesys}, {"UGUP", 40, "gup", 2, mk_gup},
      {"UFEED", 40, "feeder", 3, mk_feeder}, {"UAUTO", 40, "autosys", 4, mk_autosys},
      {"UMAN", 40, "postmaster", 5, mk_manual}, {"UNONE", 40, "x", 0, mk_manual},
      {"CLIENT", 41, "", 0, mk_client},     {"NNTP", 50, "", 0, mk_client},
      {"POP", 51, "", 0, mk_client},        {"IMAP", 52, "", 0, mk_client},
  };
  // All servers exist before the first is asked for, so each must be found among the others.
  for (const Case& c : cases) addbox(c.box, c.nt, c.manager, c.bmtyp);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    EXPECT_EQ(mapstype(c.box), c.kind);
    // Besides returning the kind, mapstype leaves the manager's name in maps.
    EXPECT_EQ(maps.mapsname, c.manager);
  }
  // An unknown server: kind 0, the manager's name stays.
  EXPECT_EQ(mapstype("NOSUCH"), mk_maps);
  // The loop ended with IMAP, whose manager is empty, and that is the name still there.
  EXPECT_EQ(maps.mapsname, "");
  // Only POP3/SMTP has no manager.
  EXPECT_FALSE(boxhasmaps("POP"));
  // One 801 and nothing else, so none of the mapstype calls before it raised an error.
  EXPECT_EQ(errs, std::vector<int>{801});
  EXPECT_TRUE(boxhasmaps("IMAP"));
  EXPECT_TRUE(boxhasmaps("NOSUCH"));
}

TEST_F(BoardManager, RequestOfEachKind)
{
  struct Case {
    const char* box;
    int nt;
    const char* manager;
    int bmtyp;
    // Where the command ends up depends on the kind: in the subject for MAPS, before each line for
    // AREAFIX, as a sign before each code for MagicNET. For Fido "ADD" does not show at all, but
    // "-l" is added to the password in the subject.
    const char* bef;
    // Empty lines are treated differently: AREAFIX turns one into a bare "ADD ", MagicNET leaves
    // it out. For gup, lines that are empty or begin with "#" or "-" go too, so five lines give
    // just "include de.a" and "include de.b".
    const char* in;
    // Manager and server name, with a domain for types 2, 40 and 50. QWK does not use the
    // manager's name from BOXEN.
    const char* to;
    const char* subject;
    const char* body;
    // Sender forced on the mail; in these rows just ProNET sets one.
    const char* forceabs;
  } const cases[] = {
      {"ZC", 2, "MAPS", 0, "ADD", "/T/A\r\n/T/B\r\n", "MAPS@ZC.dom", "ADD", "/T/A\r\n/T/B\r\n", ""},
      {"ZAF", 2, "AREAFIX", 0, "ADD", "/T/A\r\n\r\n/T/B\r\n", "AREAFIX@ZAF.dom", "AREAFIX",
       "ADD /T/A\r\nADD \r\nADD /T/B\r\n", ""},
      {"ZAF", 2, "AREAFIX", 0, "LIST", "\r\n", "AREAFIX@ZAF.dom", "AREAFIX", "LIST\r\n", ""},
      {"ZSYS", 2, "SYSTEM", 0, "ADD", "/T/A\r\n", "SYSTEM@ZSYS.dom", "BRETT +", "/T/A\r\n", ""},
      {"ZSYS", 2, "SYSTEM", 0, "DEL", "/T/A\r\n", "SYSTEM@ZSYS.dom", "BRETT -", "/T/A\r\n", ""},
      {"ZSYSL", 2, "System", 0, "ADD", "/T/A\r\n", "System@ZSYSL.dom", "ADD", "/T/A\r\n", ""},
      {"MAGIC", 3, "MAF", 0, "DEL", "AB12\r\n \r\nCD34\r\n", "MAF@MAGIC", "BRETTER", "%boxpw\r\n-AB12\r\n-CD34\r\n",
       ""},
      {"MAGIC", 3, "MAF", 0, "ADD", "AB12\r\n", "MAF@MAGIC", "BRETTER", "%boxpw\r\n+AB12\r\n", ""},
      {"MAGIC", 3, "MAF", 0, "LIST ALLE", "\r\n", "MAF@MAGIC", "BRETTER", "%boxpw\r\n%LIST ALLE\r\n", ""},
      {"MAUS", 20, "MAUS", 0, "ADD", "Talk\r\nNews\r\n", "MAUS@MAUS", "<Maus-Command>", "G+Talk\r\nG+News\r\n", ""},
      {"MAUS", 20, "MAUS", 0, "DEL", "Talk\r\n", "MAUS@MAUS", "<Maus-Command>", "G-Talk\r\n", ""},
      {"MAUS", 20, "MAUS", 0, "ITG -1", "\r\n", "MAUS@MAUS", "<Maus-Command>", "ITG -1\r\n", ""},
      {"PRO", 4, "SYSTEM", 0, "ADD", "0012\r\n0013\r\n", "SYSTEM@PRO", "Bretter", "0012\r\n0013\r\n", "SYSOP"},
      {"PRO", 4, "SYSTEM", 0, "DEL", "0012\r\n", "SYSTEM@PRO", "Bretter", "-0012\r\n", "SYSOP"},
      {"PRO", 4, "SYSTEM", 0, "REQUEST", "\r\n\r\nBRETTER\r\n", "SYSTEM@PRO", "REQUEST", "\r\n\r\nBRETTER\r\n",
       "SYSOP"},
      {"QUICK", 10, "MAPS", 0, "ADD", "/T/A\r\n", "MAPS@QUICK", "ADD", "/T/A\r\n", ""},
      {"FIDO", 30, "AreaFix", 0, "ADD", "+ECHO\r\n---\r\n", "AreaFix@FIDO", "areapw", "+ECHO\r\n---\r\n", ""},
      {"FIDO", 30, "AreaFix", 0, "", "%Rescan\r\nECHO\r\n---\r\n", "AreaFix@FIDO", "areapw",
       "%Rescan\r\nECHO\r\n---\r\n", ""},
      {"FIDO", 30, "AreaFix", 0, "-l", "---\r\n", "AreaFix@FIDO", "areapw -l", "---\r\n", ""},
      {"QWK", 31, "AREAFIX", 0, "ADD", "ADD 012\r\n", "DOVEK@QWK", "CONFIG", "ADD 012\r\n", ""},
      {"UMAN", 40, "postmaster", 5, "ADD", "de.test\r\n", "postmaster@UMAN.bdom", "ADD", "de.test\r\n", ""},
      {"UNONE", 40, "news", 0, "DEL", "de.test\r\n", "news@UNONE.bdom", "DEL", "de.test\r\n", ""},
      {"UGUP", 40, "gup", 2, "ADD", "de.a\r\n\r\n#c\r\n-x\r\nde.b\r\n", "gup@UGUP.bdom", "ADD",
       "site mypoint areapw\r\n\r\ninclude de.a\r\ninclude de.b\r\nquit\r\n", ""},
      {"UGUP", 40, "gup", 2, "DEL", "de.a\r\n-de.b\r\n", "gup@UGUP.bdom", "DEL",
       "site mypoint areapw\r\n\r\ndelete de.a\r\nquit\r\n", ""},
      {"UGUP", 40, "gup", 2, "help", "\r\n", "gup@UGUP.bdom", "help", "site mypoint areapw\r\n\r\nhelp\r\n", ""},
      {"UAUTO", 40, "autosys", 4, "ADD", "de.a\r\n", "autosys@UAUTO.bdom", "ADD",
       "host mypoint areapw\r\n\r\nadd de.a\r\nquit\r\n", ""},
      {"UAUTO", 40, "autosys", 4, "DEL", "de.a\r\n", "autosys@UAUTO.bdom", "DEL",
       "host mypoint areapw\r\n\r\nrem de.a\r\nquit\r\n", ""},
      {"UFEED", 40, "feeder", 3, "ADD", "de.a\r\nde.b\r\n", "feeder@UFEED.bdom", "ADD",
       "@id mypoint areapw\r\n\r\n@append\r\nde.a\r\nde.b\r\n@end\r\n", ""},
      {"UFEED", 40, "feeder", 3, "DEL", "de.a\r\n", "feeder@UFEED.bdom", "DEL",
       "@id mypoint areapw\r\n\r\n@append\r\n!de.a\r\n@end\r\n", ""},
      {"UFEED", 40, "feeder", 3, "@active", "\r\n", "feeder@UFEED.bdom", "@active",
       "@id mypoint areapw\r\n\r\n@active\r\n", ""},
      {"NNTP", 50, "news", 0, "ADD", "de.a\r\n", "news@NNTP.dom", "ADD", "de.a\r\n", ""},
  };
  std::set<std::string> made;
  // Several rows share a server, and insert reports true just the first time, so it is added once.
  for (const Case& c : cases)
    if (made.insert(c.box).second) addbox(c.box, c.nt, c.manager, c.bmtyp);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " " + c.bef);
    const Sent s = request(c.bef, c.box, c.in);
    EXPECT_EQ(s.to, c.to);
    EXPECT_EQ(s.subject, c.subject);
    EXPECT_EQ(s.body, c.body);
    EXPECT_EQ(s.forceabs, c.forceabs);
    // The mail must leave through the server it is meant for, whatever the recipient looks like.
    EXPECT_EQ(s.forcebox, c.box);
  }
}

TEST_F(BoardManager, RobotsAreToldTheDomainWhenAsked)
{
  // With bmdomain set, the domain of the BOXEN row is added to the point name: "mypoint" and
  // ".dom" give mypoint.dom. The server's own ".bdom" is not used here.
  addbox("UGUP", 40, "gup", 2, true);
  EXPECT_EQ(request("help", "UGUP", "").body, "site mypoint.dom areapw\r\n\r\nhelp\r\n");
  addbox("UCS", 40, "changesys", 1, true);
  // With no .BBL yet, the entry holds just the one group asked for.
  EXPECT_EQ(request("ADD", "UCS", "de.a\r\n").body,
            "system: mypoint.dom\r\npasswd: areapw\r\nsysentry: de.a\r\n");
}

TEST_F(BoardManager, ChangesysKeepsTheWholeEntry)
{
  // A changesys mail states the whole entry and not the change, so the groups are kept in the .BBL
  // between requests. Each step below starts from the file the step before left.
  addbox("UCS", 40, "changesys", 1);
  // First request: no .BBL yet; lines below "a" are not groups.
  Sent s = request("ADD", "UCS", "de.b\r\nde.a\r\nDe.Upper\r\n1x\r\n#c\r\n\r\nde.a\r\n");
  // The command "ADD" does not reach the mail; for this robot the subject is "setsys" when adding.
  EXPECT_EQ(s.subject, "setsys");
  EXPECT_EQ(s.to, "changesys@UCS.bdom");
  // Of seven lines two groups remain: "D", "1" and "#" sort before "a", the empty line is skipped
  // and the second de.a is merged. The rest is sorted.
  EXPECT_EQ(s.body, "system: mypoint\r\npasswd: areapw\r\nsysentry: de.a,de.b\r\n");
  EXPECT_EQ(slurp(path("UCS.BBL")), "de.a\r\nde.b\r\n");
  // Adding one already there, removing one that is not: the same entry.
  s = request("ADD", "UCS", "de.a\r\n");
  EXPECT_EQ(slurp(path("UCS.BBL")), "de.a\r\nde.b\r\n");
  s = request("DEL", "UCS", "de.zzz\r\nde.a\r\n");
  EXPECT_EQ(s.body, "system: mypoint\r\npasswd: areapw\r\nsysentry: de.b\r\n");
  EXPECT_EQ(slurp(path("UCS.BBL")), "de.b\r\n");
  // Comments and empty lines of a received .BBL are dropped when written.
  spit(path("UCS.BBL"), "# from the sys file\r\nz.z\r\n\r\nb.b\r\nb.b\r\n");
  // An empty request changes no group, but the file is still read and rewritten, which sorts it
  // and merges the double b.b.
  request("setsys", "UCS", "");
  EXPECT_EQ(slurp(path("UCS.BBL")), "b.b\r\nz.z\r\n");
}

TEST_F(BoardManager, ACancelledChangesysRequestLeavesTheBblAlone)
{
  addbox("UCS", 40, "changesys", 1);
  spit(path("UCS.BBL"), "de.a\r\n");
  // The composer still records the mail, so the count in request holds. The .BBL must follow what
  // was really sent, or the next whole entry would include a group the server was never told
  // about.
  accept = false;
  request("ADD", "UCS", "de.new\r\n");
  EXPECT_EQ(slurp(path("UCS.BBL")), "de.a\r\n");
}

TEST_F(BoardManager, SysentryWraps)
{
  const std::string g20(20, 'g'), g30(30, 'h'), g48(48, 'l');
  // The count starts at 30 on the first line. A group of 48 gives 78, which is over 77, so it
  // moves down and the keyword is followed by a bare backslash. A continued line otherwise ends in
  // a comma and a backslash, and an empty list still gives the keyword line.
  struct Case {
    std::vector<std::string> groups;
    std::vector<std::string> lines;
  } const cases[] = {
      {{}, {"sysentry: "}},
      {{"a.b"}, {"sysentry: a.b"}},
      // 30 + 20 + 21 = 71 fits, the third (71 + 20 > 77) wraps; then from 1.
      {{g20, g20, g20, g20}, {"sysentry: " + g20 + "," + g20 + ",\\", g20 + "," + g20}},
      {{g48}, {"sysentry: \\", g48}},
      // 30 + 30 fits; 61 + 48 wraps; 50 + 30 wraps again.
      {{g30, g48, g30}, {"sysentry: " + g30 + ",\\", g48 + ",\\", g30}},
  };
  for (const Case& c : cases) EXPECT_EQ(sysentrylines(c.groups), c.lines);
}

TEST_F(BoardManager, TheExplanationBlock)
{
  std::ostringstream t;
  wr_btext(t, true, true);
  const std::string s = t.str();
  EXPECT_TRUE(s.starts_with("##  "));
  // The text is closed by a rule of 40 dashes with an empty line on either side, which separates
  // it from what follows.
  EXPECT_TRUE(s.ends_with("\r\n\r\n" + std::string(40, '-') + "\r\n\r\n"));
  // The closing part alone holds four of the nine line ends.
  int lines = 0;
  for (char ch : s) lines += ch == '\n';
  EXPECT_EQ(lines, 9);
}

TEST_F(BoardManager, AReceivedListReplacesTheOldOneOnlyFromTheManagerThroughItsServer)
{
  addbox("ZC", 2, "MAPS");
  // The sender must be the manager, in any case of letters, and the message must have come through
  // the server he belongs to. The first two rows are passed over silently; an unknown server in
  // the address gives 804.
  struct Case {
    const char* from;
    const char* via;
    bool taken;
    int error;
  } const cases[] = {
      {"someone@ZC.ZER", "ZC", false, 0},
      {"MAPS@ZC.ZER", "OTHER", false, 0},
      {"MAPS@NOSUCH.ZER", "ZC", false, 804},
      {"maps@zc.zer", "ZC", true, 0},
  };
  automessaging = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " via " + c.via);
    // Written anew for each row, so that a row cannot pass on what an earlier one left.
    spit(path("ZC.BL"), "old list\r\n");
    errs.clear();
    addlist(c.from, "Brettliste", "/T/A\tfirst\r\n/T/B   \r\n");
    mapsreadlist(c.via);
    // A stored list is tidied: the tab after /T/A becomes four blanks and the blanks after /T/B
    // are cut.
    EXPECT_EQ(slurp(path("ZC.BL")), c.taken ? "/T/A    first\r\n/T/B\r\n" : "old list\r\n");
    if (c.taken) {
      // The replaced list is kept as .BAK.
      EXPECT_EQ(slurp(path("ZC.BAK")), "old list\r\n");
    }
    EXPECT_EQ(errs, c.error ? std::vector<int>{c.error} : std::vector<int>{});
  }
}

TEST_F(BoardManager, MagicNetListsAreStoredWithLocalNames)
{
  test::EnglishTexts english;  // opened after the fixture's set-up
  addbox("MAGIC", 3, "MAF");
  automessaging = true;
  // "Liste" is a heading without list columns and must not reach the .BL.
  const std::string list = "Liste\r\n" + forms("TALK", 40) + "AB12  bestellt\r\n";
  addlist("MAF@MAGIC", "BRETTER", list);
  mapsreadlist("MAGIC");
  // The prefix "/MAGIC/" comes from magicbrett in the server's parameters. The name field is still
  // 40 wide afterwards, so the code keeps its column.
  EXPECT_EQ(slurp(path("MAGIC.BL")), forms("/MAGIC/TALK", 40) + "AB12  bestellt\r\n");
  // A text without list lines keeps the old list.
  addlist("MAF@MAGIC", "BRETTER", "nothing\r\n");
  mapsreadlist("MAGIC");
  EXPECT_EQ(slurp(path("MAGIC.BL")), forms("/MAGIC/TALK", 40) + "AB12  bestellt\r\n");
  // This message arrives as text in errors, not as a number in errs. It is the only one, so the
  // first list was read without complaint.
  EXPECT_EQ(errors, std::vector<std::string>{"This message is no MAF board list!"});
}

TEST_F(BoardManager, ListNamesAndUnsubscribingFromRc)
{
  // Three places are tried for a list. The files are made from the last choice to the first, the
  // client's .GR, the client's .BL, then the server's own .BL, so each new file must win over
  // those already there.
  std::filesystem::create_directories(path("client"));
  addbox("CLI", 41, "", 0, false, [&](BoxRec& b) { b.clientpath = path("client") + "/"; });
  spit(path("client/CLI.GR"), "de.a\r\n");
  EXPECT_EQ(get_bl_name("CLI"), path("client") + "/CLI.GR");
  spit(path("client/CLI.BL"), "de.a\r\n");
  EXPECT_EQ(get_bl_name("CLI"), path("client") + "/CLI.BL");
  spit(path("CLI.BL"), "de.a\r\n");
  EXPECT_EQ(get_bl_name("CLI"), path("CLI.BL"));
  // Only the first line of a group goes; a prefix of a group is no group.
  spit(path("CLI.RC"), "de.a -10\r\nde.ab -5\r\nde.a -3\r\n");
  spit(path("GROUPS"), "de.a\r\nde\r\n");
  file_abbestellen("CLI", path("GROUPS"));
  EXPECT_EQ(slurp(path("CLI.RC")), "de.ab -5\r\nde.a -3\r\n");
  // No list at all: error 807, nothing written.
  addbox("NEWS", 50, "");
  file_abbestellen("NEWS", path("GROUPS"));
  // The only error of the test, so the calls for CLI raised none.
  EXPECT_EQ(errs, std::vector<int>{807});
  EXPECT_FALSE(std::filesystem::exists(path("NEWS.RC")));
}

}  // namespace
}  // namespace dunrik
