// Writing from the browser and the message commands, on the fixture base:
// the send procedure, the recipient test and the error boxes are recorders,
// so a case asserts recipient, subject, flags, the further recipients and
// the errors that a key sequence leads to.
#include <fstream>
#include <iterator>

#include "../msgbase/upcallfakes.h"
#include "base/appservices.h"
#include "base/strings.h"
#include "browser/reader.h"
#include "browser/writing.h"
#include "commands_fixture.h"
#include "msgbase/upcalls.h"
#include "msgbase/marks.h"
#include "msgbase/references.h"
#include "send/copylist.h"
#include "../base/basefakes.h"
#include "routinesfake.h"

namespace dunrik::test {
namespace {

// Holds copies of what one send request carried. Most fields come from the request itself, but
// followup and senderrealname are read through its sdata.
struct Sent {
  bool pm = false;
  std::string empf, betreff, sig, bezug, forcebox, quotemsk, senderrealname;
  uint16_t flags = 0;
  std::vector<std::string> followup, more;
  bool flqto = false;
};

// The recorders set in SetUp append to this object's vectors, so a test plays keys and then
// compares sent, tested, errors and notes. Tests that play more than once call fresh in between,
// or old entries would still be counted.
class Writing : public Commands {
 protected:
  void SetUp() override
  {
    Commands::SetUp();
    std::filesystem::create_directories(dir + "/TEMP");
    temppath = dir + "/TEMP/";
    installwriting();
    // Stands in for the send procedure: it copies the request and returns sendresult, so a test
    // chooses success or failure before it plays its keys.
    fakeroutines().dosend_ = [this](const SendRequest& a) {
      Sent s;
      s.pm = a.pm;
      s.empf = a.empfaenger;
      s.betreff = a.betreff;
      s.sig = a.signat;
      s.flags = a.sendflags;
      s.followup = a.sdata->followup;
      s.senderrealname = a.sdata->senderrealname;
      s.more = a.sendempflist;
      s.bezug = a.bezug;
      s.forcebox = a.forcebox;
      s.quotemsk = a.force_quotemsk;
      s.flqto = a.flqto;
      sent.push_back(s);
      // A failed send leaves text in the request's file, as if the user had typed it. The LASTMSG
      // test later looks for exactly these bytes.
      if (!sendresult) std::ofstream(a.datei) << "kept text\r\n";
      return sendresult;
    };
    // The reply-to-all choice is cancelled unless a test answers it.
    fakeroutines().doreplytoall_ = [](bool& brk, bool&, std::string&, std::string&, std::vector<std::string>&) {
      brk = true;
    };
    // Accepts every recipient and leaves the string unchanged, so what arrives in the send request
    // is what the browser worked out.
    fakeroutines().testempf_ = [this](std::string& e) {
      tested.push_back(e);
      return true;
    };
    fakescreen().rfehler_ = [this](int nr) { errors.push_back(nr); };
    fakescreen().fehler_ = [this](const std::string& t) { notes.push_back(t); };
    // Counts tones of 1000 Hz only; another frequency leaves beeps as it is.
    fakeappterminal().tone_ = [this](unsigned freq, unsigned) {
      if (freq == 1000) ++beeps;
    };
  }
  void TearDown() override
  {
    browserroutines.reset();
    // Both handlers capture this, so they must not outlive the fixture object.
    fakescreen().rfehler_ = nullptr;
    fakescreen().fehler_ = nullptr;
    Commands::TearDown();
  }
  // Prepares another play within one test. Only the records and sendresult are reset; changes made
  // to the message base stay, and several tests build on that. A test that wants a failing send
  // must set sendresult to false after this call, not before.
  void fresh()
  {
    again();
    sent.clear();
    tested.clear();
    errors.clear();
    notes.clear();
    sendresult = true;
  }
  // The flags are ORed in, so this can set board flags but not clear them, while the address is
  // replaced, also by an empty one. It returns void because ASSERT_NE needs that; a failed
  // assertion leaves only this helper, not the calling test.
  static void setboard(const std::string& name, int32_t flagsor, const std::string& adresse)
  {
    // The lookup also moves bbase to the board, and the writes below go to that current record.
    ASSERT_NE(FixtureBase::boardrec(name), 0);
    dbwritenint(bbase, bb_flags, dbreadintn(bbase, bb_flags) | flagsor);
    dbwritenstr(bbase, bb_adresse, adresse);
    dbflush(bbase);
  }
  // Appends a group and returns its number for use in bb_gruppe. The prefix tells the templates of
  // one group from the defaults: "G" gives GHEAD, GSIG and GQUOTE.
  static int32_t newgroup(int32_t flags, const std::string& prefix)
  {
    int32_t nr = 0;
    withtable("GRUPPEN", [&](DB d) {
      dbappend(d);
      dbwritestr(d, "name", "Test");
      dbwriteint(d, "flags", flags);
      dbwritestr(d, "kopf", prefix + "HEAD");
      dbwritestr(d, "signatur", prefix + "SIG");
      dbwritestr(d, "quotemsk", prefix + "QUOTE");
      dbwritestr(d, "amrealname", "Group Name");
      // The number is not written above but read back from the appended record, while the table is
      // still open.
      nr = dbreadint(d, "INT_NR");
    });
    return nr;
  }
  // Moves mbase to the message as a side effect. The subject must exist, since msgrec gives 0 for
  // one that is not there.
  static int32_t msgint(const std::string& betreff, int field)
  {
    dbgo(mbase, FixtureBase::msgrec(betreff));
    return dbreadintn(mbase, field);
  }
  // Follows a message to its board. The stored key is one leading character and then four bytes
  // that identify the board, so the first character is skipped for the seek in index 3. Without a
  // match the result is "(none)", which makes a failed comparison readable. Both mbase and bbase
  // are moved.
  static std::string msgbrettname(const std::string& betreff)
  {
    dbgo(mbase, FixtureBase::msgrec(betreff));
    const std::string brett = dbreadnstr(mbase, mb_brett);
    dbseek(bbase, 3, brett.substr(1, 4));
    return dbfound() ? dbreadnstr(bbase, bb_brettname) : "(none)";
  }

  std::vector<Sent> sent;
  std::vector<std::string> tested, notes;
  std::vector<int> errors;
  bool sendresult = true;
};

// Board list: 1 "$/T=", 2 TALK, 3 SIZES, 4 "$/T-", 5 RFC, 6 FIDO, 7 READ,
// 8 the private-mail board. "<Down><Enter>" opens TALK on Talk 01.
struct WriteCase {
  const char* name;
  // Runs on a newly created base, just before the keys are played.
  std::function<void()> setup;
  std::string keys;
  int sends;  // 0 or 1
  bool pm;
  std::string empf, betreff;
  uint16_t flags;
  std::vector<std::string> followup;
  // The numbers expected at rfehler, in order; an empty list means that no error box may appear.
  std::vector<int> errors;
};

// Each row gets a base of its own, so board flags or message fields set by one row cannot leak
// into the next.
TEST_F(Writing, RecipientSubjectAndFlagsByView)
{
  auto none = [] {};
  const std::string sub = "/DUNRIK/OTHER";
  const WriteCase cases[] = {
      {"new board message", none, "<Down>b", 1, false, "A/DUNRIK/TALK", "", 0, {}, {}},
      {"board with substitute", [&] { setboard("A/DUNRIK/TALK", 0, sub); }, "<Down>b", 1, false, "A/DUNRIK/TALK", "",
       0, {sub}, {}},
      {"locked board, substitute board", [&] { setboard("A/DUNRIK/TALK", 8, sub); }, "<Down>b", 1, false,
       "A" + sub, "", 0, {}, {}},
      {"locked board, substitute address", [] { setboard("A/DUNRIK/TALK", 8, "sub@example.org"); }, "<Down>b", 1,
       true, "sub@example.org", "", 0, {}, {}},
      {"locked board without substitute", [] { setboard("A/DUNRIK/TALK", 8, ""); }, "<Down>b", 0, false, "", "", 0,
       {}, {450}},
      {"public answer", none, "<Down><Enter>b", 1, false, "A/DUNRIK/TALK", "Re: Talk 01", 0, {}, {}},
      {"public answer with quote", none, "<Down><Enter><x02>", 1, false, "A/DUNRIK/TALK", "Re: Talk 01", 8, {}, {}},
      {"indirect quote", none, "<Down><Enter><x11>", 1, false, "A/DUNRIK/TALK", "Re: Talk 01", 8 + 4096, {}, {}},
      {"marked quote without marks", none, "<Down><Enter>B", 1, false, "A/DUNRIK/TALK", "Re: Talk 01", 8, {}, {}},
      {"private answer (Fido)", none, "<Down><Down><Down><Down><Down><Enter>p", 1, true, "Hein Bloed@2:240/5",
       "Re: Echo", 0, {}, {}},
      {"private answer, reply to all (ZConnect)", none, "<Down><Enter>p", 0, false, "", "", 0, {}, {}},
      {"answer in a board with substitute (ZConnect)", [&] { setboard("A/DUNRIK/TALK", 0, sub); },
       "<Down><Enter>b", 1, false, "A/DUNRIK/TALK", "Re: Talk 01", 0, {sub}, {}},
      {"answer in a board with substitute (Fido)", [] { setboard("A/NET/FIDO", 0, "/NET/OTHER"); },
       "<Down><Down><Down><Down><Down><Enter>b", 1, false, "A/NET/OTHER", "Re: Echo", 0, {"/NET/OTHER"}, {}},
      {"public key on private mail: private, reply to all", none,
       "<Down><Down><Down><Down><Down><Down><Down><Enter>b", 0, false, "", "", 0, {}, {}},
      {"cancelled message", [] { FixtureBase::setmsgfield("Talk 01", mb_unversandt, 128); }, "<Down><Enter>b", 0,
       false, "", "", 0, {}, {443}},
      {"sender wants private answers: no", [] {
         dbgo(mbase, FixtureBase::msgrec("Echo"));
         // 1024 is ORed in because the low byte of this field holds the net type, which must stay
         // as it is. The "n" in the keys declines the private answer that the sender asked for...
         dbwritenint(mbase, mb_netztyp, dbreadintn(mbase, mb_netztyp) | 1024);
       },
       "<Down><Down><Down><Down><Down><Enter>bn", 1, true, "Hein Bloed@2:240/5", "Re: Echo", 0, {}, {}},
      {"sender wants private answers: Esc", [] {
         dbgo(mbase, FixtureBase::msgrec("Talk 01"));
         dbwritenint(mbase, mb_netztyp, dbreadintn(mbase, mb_netztyp) | 1024);
       },
       "<Down><Enter>b<Esc>", 0, false, "", "", 0, {}, {}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The base is closed before its directory is removed, then created again in the same place.
    // TEMP has to be made again too, as temppath still points there.
    base.close();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/TEMP");
    base.create(dir);
    fresh();
    c.setup();
    play(kViewBoards, c.keys);
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(static_cast<int>(sent.size()), c.sends);
    // The count above has already reported a mismatch; going on to the next row keeps sent[0] from
    // being read when nothing was sent.
    if (static_cast<int>(sent.size()) != c.sends) continue;
    // The switch for indirect quoting has to be off again after the command, also after the row
    // that sends 8 + 4096 = 4104.
    EXPECT_FALSE(indirectquote);
    if (!c.sends) continue;
    EXPECT_EQ(sent[0].pm, c.pm);
    EXPECT_EQ(sent[0].empf, c.empf);
    EXPECT_EQ(sent[0].betreff, c.betreff);
    EXPECT_EQ(sent[0].flags, c.flags);
    EXPECT_EQ(sent[0].followup, c.followup);
    EXPECT_EQ(sent[0].sig, c.pm ? "PRIVSIG.DWS" : "SIGNATUR.DWS");
    // The recipient test has to run exactly once for a private message, with the final address,
    // and not at all for a board.
    EXPECT_EQ(tested, c.pm ? std::vector<std::string>{c.empf} : std::vector<std::string>{});
  }
}

// The two plays differ in the substitute address: the answer in TALK has none and leaves flqto
// false, the one in the Fido board is redirected to /NET/OTHER and sets it.
TEST_F(Writing, AnswerCarriesTheReferenceAndRedirectionOfFidoSetsQuoteTo)
{
  play(kViewBoards, "<Down><Enter>b");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bezug, "talk1@example.org");
  EXPECT_FALSE(sent[0].flqto);
  fresh();
  setboard("A/NET/FIDO", 0, "/NET/OTHER");
  play(kViewBoards, "<Down><Down><Down><Down><Down><Enter>b");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].flqto);
}

TEST_F(Writing, GroupTemplatesPrefixAndIdentity)
{
  // A group that wants no reply prefix: Fido keeps the subject as it is.
  const int32_t g = newgroup(6, "G");
  // Besides checking that the board exists, this makes it the current record for the group number
  // written next.
  ASSERT_NE(FixtureBase::boardrec("A/NET/FIDO"), 0);
  dbwritenint(bbase, bb_gruppe, g);
  dbflush(bbase);
  play(kViewBoards, "<Down><Down><Down><Down><Down><Enter>b");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].betreff, "Echo");
  EXPECT_EQ(sent[0].sig, "GSIG.DWS");
  EXPECT_EQ(sent[0].quotemsk, "GQUOTE.DWS");
  EXPECT_TRUE(sent[0].senderrealname.empty());  // not an RFC net
  // RFC: the plain prefix whatever the group says, and the group's sender.
  fresh();
  ASSERT_NE(FixtureBase::boardrec("A/NET/RFC"), 0);
  dbwritenint(bbase, bb_gruppe, g);
  dbflush(bbase);
  play(kViewBoards, "<Down><Down><Down><Down><Enter>b");
  ASSERT_EQ(sent.size(), 1u);
  // Only the first four characters are compared, because the group is the same one that suppressed
  // the prefix on Fido.
  EXPECT_EQ(sent[0].betreff.compare(0, 4, "Re: "), 0) << sent[0].betreff;
  EXPECT_EQ(sent[0].senderrealname, "Group Name");
}

TEST_F(Writing, CrosspostCopyAnswersGoToAllItsBoards)
{
  // The copy of "Cross" filed in RFC is the second: its answer goes to
  // RFC and to TALK.
  play(kViewBoards, "<Down><Down><Down><Down><Enter><Down><Down><Down>b");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].betreff, "Re: Cross");
  // The first recipient carries the leading "A" and the further ones do not. The else branch can
  // only fail; it is there to print which board was answered instead.
  if (sent[0].empf == "A/NET/RFC")
    EXPECT_EQ(sent[0].more, std::vector<std::string>{"/DUNRIK/TALK"});
  else
    EXPECT_EQ(sent[0].empf, "A/NET/RFC") << "answered another message";
}

TEST_F(Writing, UnsentTextIsKeptAsLastmsg)
{
  sendresult = false;
  play(kViewBoards, "<Down><Enter>b");
  ASSERT_EQ(sent.size(), 1u);
  const std::string last = temppath + "LASTMSG";
  // Binary mode keeps the line end as the two bytes that were written, so the comparison is exact.
  std::ifstream f(last, std::ios::binary);
  ASSERT_TRUE(f.good());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "kept text\r\n");
  // A second unsent message replaces it.
  fresh();
  // Needed again because fresh has set sendresult back to true.
  sendresult = false;
  play(kViewBoards, "<Down><Enter><Down>b");
  EXPECT_TRUE(std::filesystem::exists(last));
}

TEST_F(Writing, ASendThatFailsOnItsWayKeepsTheTextAsLastmsg)
{
  fakeroutines().dosend_ = [](const SendRequest& a) -> bool {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the exception is thrown.
    std::ofstream(a.datei) << "typed text\r\n";
    throw std::runtime_error("the store failed");
  };
  // The browser reports the failure; the text is kept all the same.
  try {
    // The test accepts both outcomes, an exception that play lets through and one handled further
    // down; what counts is the file checked afterwards.
    play(kViewBoards, "<Down><Enter>b");
  } catch (const std::runtime_error&) {
    multi3 = nullptr;
  }
  std::ifstream f(temppath + "LASTMSG", std::ios::binary);
  ASSERT_TRUE(f.good());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "typed text\r\n");
}

TEST_F(Writing, ReplyToAllCancelledEndsTheCommand)
{
  // Net type 40 answers to all: the choice comes first, and Escape there
  // sends nothing.
  int asked = 0;
  // Replaces the fixture's version with one that cancels as well but counts its calls, so the test
  // can tell a cancelled choice from one that was never offered.
  fakeroutines().doreplytoall_ = [&](bool& brk, bool&, std::string&, std::string&, std::vector<std::string>&) {
    ++asked;
    brk = true;
  };
  play(kViewBoards, "<Down><Down><Down><Down><Enter>p");
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(asked, 1);
}

// --- message and list commands ---

TEST_F(Writing, SpamAndWantedMailTable)
{
  // One base; each step acts on a message as the steps before left it.
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::string msg;    // the message under the cursor
    bool spam;          // "." (true) or ","
    int32_t status;     // its Flags & 0x600 afterwards
    std::string board;  // its board afterwards (upper case)
    int beeps;
  };
  const std::string priv = "1/POINT/DUNRIK.TEST";
  // The hex escape ends before the S, which is no hex digit. The name is in upper case because the
  // comparison below passes through upper437.
  const std::string spam = "$/\xAFSPAM";
  auto none = [] {};
  // The order of the rows matters. "Mail two" goes from 0 to 0x400 (wanted), back to 0 when the
  // same key comes again, is then set to 0x600 (spam) by hand and returns to 0. "Mail one" becomes
  // spam in the first row and is fetched back by the last one.
  const Case cases[] = {
      {"spam on private mail moves it", none, "Mail one", true, 0x600, spam, 0},
      {"wanted mail", none, "Mail two", false, 0x400, priv, 0},
      {"wanted mail again: unknown", none, "Mail two", false, 0, priv, 0},
      {"spam on private mail that is spam: unknown, stays",
       [] { FixtureBase::setmsgfield("Mail two", mb_flags, 0x600); }, "Mail two", true, 0, priv, 0},
      {"a board message is left alone", none, "Talk 01", true, 0, "A/DUNRIK/TALK", 0},
      {"an unsent message only beeps", [] { FixtureBase::setmsgfield("Mail two", mb_unversandt, 1); }, "Mail two",
       true, 0, priv, 1},
      {"wanted mail in the spam board moves it back", none, "Mail one", false, 0x400, priv, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    c.setup();
    View v(kViewMessages);
    bs.dispdat = mbase;
    bs.disprec[1] = FixtureBase::msgrec(c.msg);
    v.setp(1);
    register_spam(v, c.spam);
    // The mask leaves out the other bits of the flags field, which this table does not test.
    EXPECT_EQ(msgint(c.msg, mb_flags) & 0x600, c.status);
    EXPECT_EQ(upper437(msgbrettname(c.msg)), c.board);
    EXPECT_EQ(beeps, c.beeps);
  }
}

TEST_F(Writing, SpamKeyOnPrivateMailInTheList)
{
  play(kViewBoards, "<Down><Down><Down><Down><Down><Down><Down><Enter>.");
  EXPECT_EQ(msgint("Mail one", mb_flags) & 0x600, 0x600);
  EXPECT_EQ(msgbrettname("Mail one"), "$/\xAFSpam");
  // The spam board has a place in the board order.
  fresh();
  play(kViewBoards, "s");
  // The name is stored with the byte AF, which is the right-pointing double angle quote in code
  // page 437; the screen is searched for the Unicode character.
  EXPECT_TRUE(onscreen("/\u00bbSpam")) << row(4) << "|" << row(5) << "|" << row(14);
}

TEST_F(Writing, OutOfTheSpamBoardAndBack)
{
  // Seven steps down from the first board lead to the eighth, the private-mail board.
  const std::string seven = "<Down><Down><Down><Down><Down><Down><Down>";
  play(kViewBoards, seven + "<Enter>.");
  ASSERT_EQ(msgbrettname("Mail one"), "$/\xAFSpam");
  // The spam board is the last board of the list now; "," there moves the
  // message back to the private-mail board of its recipient.
  fresh();
  // The seek uses the upper-case form of the name, although the board itself is called "Spam".
  dbseek(bbase, 1, "$/\xAFSPAM");
  ASSERT_TRUE(dbfound());
  const std::string key = mbrettd('$', bbase);
  const int32_t rec = FixtureBase::msgrec("Mail one");
  dbgo(mbase, rec);
  // Makes sure that the message really is filed under the spam board's key, so the calls below
  // start from the intended state.
  ASSERT_EQ(dbreadnstr(mbase, mb_brett), key);
  View v(kViewMessages);
  bs.dispdat = mbase;
  bs.disprec[1] = rec;
  v.setp(1);
  register_spam(v, true);  // already spam in the spam board: only steps on
  EXPECT_EQ(msgint("Mail one", mb_flags) & 0x600, 0x600);
  register_spam(v, false);
  EXPECT_EQ(msgint("Mail one", mb_flags) & 0x600, 0x400);
  EXPECT_EQ(upper437(msgbrettname("Mail one")), "1/POINT/DUNRIK.TEST");
}

TEST_F(Writing, SpamBackToAMissingBoardTellsTheUser)
{
  // A message filed in the spam board whose recipient board is gone.
  addnewbrett("$/\xAFSpam", "", "", 0, 0, 0);
  // The key is built from the current record of bbase, so it has to be taken before the boardrec
  // call below moves to another board.
  const std::string key = mbrettd('$', bbase);
  const int32_t rec = FixtureBase::msgrec("Talk 01");
  dbgo(mbase, rec);
  dbwritenstr(mbase, mb_brett, key);
  dbflush(mbase);
  ASSERT_NE(FixtureBase::boardrec("A/DUNRIK/TALK"), 0);
  // Renaming the board makes the message's recipient, /DUNRIK/TALK, a board that can no longer be
  // found by name.
  dbwritenstr(bbase, bb_brettname, "A/DUNRIK/GONE");
  dbflush(bbase);
  View v(kViewMessages);
  bs.dispdat = mbase;
  bs.disprec[1] = rec;
  v.setp(1);
  register_spam(v, false);
  EXPECT_EQ(msgbrettname("Talk 01"), "$/\xAFSpam");
  // The status changes to wanted even though the move fails: the message stays in the spam board,
  // and the note names the board that is missing.
  EXPECT_EQ(msgint("Talk 01", mb_flags) & 0x600, 0x400);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("/DUNRIK/TALK"), std::string::npos);
}

// The first V sets bit 8, puts a fixed late date into mb_empfdatum and keeps the old one in
// mb_wvdatum. The second V clears the bit and copies the date back; mb_wvdatum keeps its value.
TEST_F(Writing, ResubmissionTwiceRestoresTheDate)
{
  const int32_t old = msgint("Talk 01", mb_empfdatum);
  play(kViewBoards, "<Down><Enter>V");
  EXPECT_EQ(msgint("Talk 01", mb_unversandt) & 8, 8);
  EXPECT_EQ(msgint("Talk 01", mb_empfdatum), ixdat("2712310000"));
  EXPECT_EQ(msgint("Talk 01", mb_wvdatum), old);
  // The list starts with Talk 02 now; the waiting message is the last.
  EXPECT_NE(line(1, 1).find("Talk 02"), std::string::npos) << line(1, 1);
  fresh();
  // The late date has sorted the message to the end of the list, so End puts the cursor on it.
  play(kViewBoards, "<Down><Enter><End>V");
  EXPECT_EQ(msgint("Talk 01", mb_unversandt) & 8, 0);
  EXPECT_EQ(msgint("Talk 01", mb_empfdatum), old);
  EXPECT_EQ(msgint("Talk 01", mb_wvdatum), old);
}

TEST_F(Writing, DeleteAsksAndRefusesUnsent)
{
  // The letter after k answers the question: y deletes, and msgrec then gives 0 for the subject; n
  // in the next play keeps the message.
  play(kViewBoards, "<Down><Enter>ky");
  EXPECT_EQ(FixtureBase::msgrec("Talk 01"), 0);
  fresh();
  play(kViewBoards, "<Down><Enter>kn");
  EXPECT_NE(FixtureBase::msgrec("Talk 02"), 0);
  fresh();
  // Talk 04 is unsent: line 2 after Talk 02 and Talk 03.
  play(kViewBoards, "<Down><Enter><Down><Down>k");
  EXPECT_NE(FixtureBase::msgrec("Talk 04"), 0);
  EXPECT_EQ(errors, std::vector<int>{439});
}

TEST_F(Writing, HoldTimeStaysInItsRange)
{
  struct Case {
    int32_t start;
    std::string key;
    int32_t end;
  };
  // The first two cases sit on the limits: minus at 0 stays 0 and plus at 9999 stays 9999. Inside
  // the range a key moves the value by one, 14 to 15 or 13.
  for (const Case& c : {Case{0, "-", 0}, Case{9999, "+", 9999}, Case{14, "+", 15}, Case{14, "-", 13}}) {
    fresh();
    ASSERT_NE(FixtureBase::boardrec("A/DUNRIK/TALK"), 0);
    dbwritenint(bbase, bb_haltezeit, c.start);
    dbflush(bbase);
    play(kViewBoards, "s<Down>" + c.key);
    // Called for its side effect: the keys may have moved bbase, and the field must be read from
    // TALK.
    FixtureBase::boardrec("A/DUNRIK/TALK");
    EXPECT_EQ(dbreadintn(bbase, bb_haltezeit), c.end) << c.start << c.key;
  }
}

TEST_F(Writing, SwitchesAndSeekStandIn)
{
  const bool d = showmsgdatum;
  play(kViewBoards, "<Down><Enter><x04>");
  EXPECT_NE(showmsgdatum, d);
  // The date switch is a global, so it is turned back to the state the test found.
  switchdatum();
  fresh();
  const bool w = bs.nachweiter;
  play(kViewBoards, "<Down><Enter><x17>");
  EXPECT_NE(bs.nachweiter, w);
  // The board seek goes forward.
  fresh();
  std::vector<bool> seeks;
  // Records the direction and leaves bbase behind its last record, so the seek ends without a
  // board under the cursor.
  fakeroutines().do_bseek_ = [&](bool fwd) {
    seeks.push_back(fwd);
    dbgoend(bbase);
    dbnext(bbase);
  };
  play(kViewBoards, "<Down>+");
  EXPECT_EQ(seeks, std::vector<bool>{true});
}

// --- message-id requests ---

TEST(MidFile, SortedCaseBlindWithoutDuplicatesOrBadIds)
{
  // mkdtemp writes the final name over the six X, so this must be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/dunrik_mid_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string fn = std::string(tmpl) + "/NBOX.MID";
  // "A@x" and "a@X" count as the same id, and one line remains for them. The ids with a blank or a
  // control character and the empty one are dropped, which leaves three of seven.
  ASSERT_TRUE(writemidfile(fn, {"b@x", "A@x", "a@X", "with blank@x", "ctl\x01@x", "", "c@x"}));
  std::ifstream f(fn, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "A@x\r\nb@x\r\nc@x\r\n");
  EXPECT_EQ(readmidfile(fn), (std::vector<std::string>{"A@x", "b@x", "c@x"}));
  // A file that does not exist reads as an empty list.
  EXPECT_TRUE(readmidfile(std::string(tmpl) + "/NONE.MID").empty());
  std::filesystem::remove_all(tmpl);
}

// Adds a server of net type 50 whose file name leads to NBOX.MID, assigns the RFC board to it and
// turns two of that board's messages into header-only ones.
class MidRequests : public Writing {
 protected:
  void SetUp() override
  {
    Writing::SetUp();
    withtable("BOXEN", [](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", "NBOX");
      dbwritestr(d, "dateiname", "NBOX");
      dbwriteint(d, "netztyp", 50);
    });
    ASSERT_NE(FixtureBase::boardrec("A/NET/RFC"), 0);
    dbwritenstr(bbase, bb_pollbox, "NBOX");
    dbflush(bbase);
    for (const char* m : {"Question", "Re^2: Question"}) {
      dbgo(mbase, FixtureBase::msgrec(m));
      // Replaces only the low byte, the net type, and keeps the bits above it.
      dbwritenint(mbase, mb_netztyp, (dbreadintn(mbase, mb_netztyp) & ~0xff) | 50);
      // In the flags, 64 marks a header-only message and 128 a requested one; the tests look at
      // both through the mask 0xc0.
      dbwritenint(mbase, mb_flags, 64);
      dbflush(mbase);
    }
  }
  // Gives an empty string for a missing file as well as for an empty one, so a test that needs the
  // difference has to check for existence too.
  std::string midfile() const
  {
    std::ifstream f(dir + "/NBOX.MID", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  const std::string rfc = "<Down><Down><Down><Down><Enter>";
};

// The steps share one base: each starts from the flag that the step before has left, so their
// order cannot be changed.
TEST_F(MidRequests, ToggleTable)
{
  // Header-only: requested, id in the file; again: header-only, id gone.
  play(kViewBoards, rfc + "M");
  EXPECT_EQ(msgint("Question", mb_flags) & 0xc0, 128);
  EXPECT_EQ(midfile(), "q1@example.com\r\n");
  fresh();
  play(kViewBoards, rfc + "M");
  EXPECT_EQ(msgint("Question", mb_flags) & 0xc0, 64);
  // The last id is taken out but the file itself stays, which midfile alone could not show.
  EXPECT_TRUE(std::filesystem::exists(dir + "/NBOX.MID"));
  EXPECT_EQ(midfile(), "");
  // An id already there in another case is not added twice; two marked.
  fresh();
  std::ofstream(dir + "/NBOX.MID", std::ios::binary) << "Q1@EXAMPLE.COM\r\n";
  // The two spaces mark both messages, so one M requests them together. Q1 is found whatever its
  // case and keeps its spelling; only q2 is added.
  play(kViewBoards, rfc + "<Space><Space>M");
  EXPECT_EQ(midfile(), "Q1@EXAMPLE.COM\r\nq2@example.com\r\n");
  // Requested but missing from the file: header-only again, no error.
  fresh();
  std::ofstream(dir + "/NBOX.MID", std::ios::binary) << "";
  // The step before has left both messages marked, and M would act on those marks instead of on
  // the message under the cursor.
  resetmarks();
  play(kViewBoards, rfc + "M");
  EXPECT_EQ(msgint("Question", mb_flags) & 0xc0, 64);
  EXPECT_TRUE(notes.empty());
  // Another net type: the error box, nothing changes.
  fresh();
  dbgo(mbase, FixtureBase::msgrec("Question"));
  dbwritenint(mbase, mb_netztyp, (dbreadintn(mbase, mb_netztyp) & ~0xff) | 40);
  dbflush(mbase);
  play(kViewBoards, rfc + "M");
  EXPECT_EQ(notes.size(), 1u);
  EXPECT_EQ(msgint("Question", mb_flags) & 0xc0, 64);
}

}  // namespace
}  // namespace dunrik::test

namespace dunrik::test {
namespace {

// The real send procedure, without its dialogs: an answer from the
// browser reaches the server's buffer, and the buffer checker accepts it.
class WritingToBuffer : public Writing {
 protected:
  void SetUp() override
  {
    Writing::SetUp();
    // Has to follow Writing::SetUp, which installs the recorder; without one the request reaches
    // the real procedure.
    fakeroutines().dosend_ = nullptr;
    withtable("BOXEN", [](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", "ZBOX");
      dbwritestr(d, "dateiname", "ZBOX");
      dbwriteint(d, "netztyp", 2);
      dbwritestr(d, "username", "hans");
      dbwritestr(d, "pointname", "punkt");
      dbwritestr(d, "domain", ".dunrik.test");
      dbwritestr(d, "realname", "Hans Maus");
    });
    savedbox = defaultbox;
    defaultbox = "ZBOX";
    ASSERT_NE(FixtureBase::boardrec("A/DUNRIK/TALK"), 0);
    dbwritenstr(bbase, bb_pollbox, "ZBOX");
    // The substitute address should come out in the buffer as the answer's followup, which the
    // test searches for.
    dbwritenstr(bbase, bb_adresse, "/DUNRIK/OTHER");
    dbwritenint(bbase, bb_gruppe, 2);  // a net group: not stored internally
    dbflush(bbase);
    savedint = intgruppe;
    intgruppe = 1;
    oldcwd = std::filesystem::current_path();
    // The buffer is expected in dir, so the process works from there until TearDown.
    std::filesystem::current_path(dir);
  }
  void TearDown() override
  {
    // Leaves dir first, before Writing::TearDown runs, and puts the globals back for the tests
    // that follow.
    std::filesystem::current_path(oldcwd);
    defaultbox = savedbox;
    intgruppe = savedint;
    Writing::TearDown();
  }
  std::string savedbox;
  int32_t savedint = 0;
  std::filesystem::path oldcwd;
};

TEST_F(WritingToBuffer, AnswerReachesTheBufferWithReferenceAndFollowupAndKelmAcceptsIt)
{
  play(kViewBoards, "<Down><Enter><x02>");
  std::ifstream f(dir + "/ZBOX.PP", std::ios::binary);
  std::string files;
  // Collected only for the failure text below, to show which files were written when the buffer is
  // missing.
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.path().filename().string() + " ";
  ASSERT_TRUE(f.good()) << "no buffer " << files << dbreccount(mbase) << [] {
    dbgo(mbase, dbreccount(mbase));
    return " " + dbreadnstr(mbase, mb_betreff) + " u=" + std::to_string(dbreadintn(mbase, mb_unversandt)) + " b=" +
           dbreadnstr(mbase, mb_brett);
  }();
  const std::string pp(std::istreambuf_iterator<char>(f), {});
  EXPECT_NE(pp.find("BET: Re: Talk 01\r\n"), std::string::npos) << pp;
  EXPECT_NE(pp.find("BEZ: talk1@example.org\r\n"), std::string::npos) << pp;
  EXPECT_NE(pp.find("/DUNRIK/OTHER"), std::string::npos) << pp;
  // DUNRIK_BIN can name another program to run; otherwise the one in the build directory is used.
  const char* env = std::getenv("DUNRIK_BIN");
  const std::string bin = env != nullptr ? env : std::string(DUNRIK_BINARY_DIR) + "/dunrik";
  // Runs the checker in dir with its output in kelm.log. The limit of 60 seconds turns a hang into
  // a nonzero status, and so into a failed test.
  const std::string kelm = "cd '" + dir + "' && timeout 60 '" + bin + "' Kelm -h ZBOX.PP >kelm.log 2>&1";
  std::ifstream log(dir + "/kelm.log");
  EXPECT_EQ(std::system(kelm.c_str()), 0) << std::string(std::istreambuf_iterator<char>(log), {});
}

}  // namespace
}  // namespace dunrik::test
