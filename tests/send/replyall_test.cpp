// Reply to all on the headless screen: the own addresses, the candidates
// of an imported message, the pick list with its keys, the unknown
// recipients and the start-up question.
#include <gtest/gtest.h>

#include <fstream>

#include "../ui/keyscript.h"
#include "app/config.h"
#include "base/settings.h"
#include "dosend_fixture.h"
#include "msgbase/import.h"
#include "send/replyall.h"
#include "ui/keys.h"

namespace dunrik::send::test {
namespace {

using dunrik::test::chars;
using dunrik::test::operator+;

// Drives the reply-to-all dialogue with scripted keys and compares the chosen recipients with what
// the message and the settings call for. A test imports a message with importmsg(), which makes it
// the current record, and then calls answer(), which plays the keys into doreplytoall() and keeps
// the first picture of the list. Mode, default choice and own addresses are globals that SetUp and
// TearDown put into a known state. Smaller tests call the address collection, the recipient count
// and the start-up question directly.
class ReplyAll : public DoSendTest {
 protected:
  void SetUp() override
  {
    DoSendTest::SetUp();
    screensize(25);
    // A mode that counts as already chosen. The value 0x8d that TearDown puts back is the one for
    // which askrta() still asks.
    rtamode = 13;
    rtastandard = true;
    rtaownaddresses.clear();
    rtanoownaddresses.clear();
    lists.onpickserver = [](const std::string&) { return std::string("RBOX"); };
  }
  void TearDown() override
  {
    rtamode = 0x8d;
    rtastandard = true;
    rtaownaddresses.clear();
    rtanoownaddresses.clear();
    DoSendTest::TearDown();
  }

  // Imports one message (header lines without LEN) and makes its board
  // copy (or its only row) the current MSGS record.
  void importmsg(const std::vector<std::string>& header)
  {
    importzconnect(header);
    int32_t pick = 0;
    // Searches from the newest record back, because a test may import several messages into the
    // same base and wants the last one. Deleted records still have a number and must be skipped.
    for (int32_t r = dbphysrecs(mbase); r >= 1 && pick == 0; --r) {
      if (dbdeleted(mbase, r)) continue;
      dbgo(mbase, r);
      const std::string b = dbreadnstr(mbase, mb_brett);
      if (!b.empty() && b[0] == 'A') pick = r;
    }
    if (pick == 0) pick = dbphysrecs(mbase);
    dbgo(mbase, pick);
  }

  struct Result {
    std::string empf;
    std::vector<std::string> more;
    bool chosen = false;
    std::vector<std::string> screen;  // the first picture of the pick list
  };
  Result answer(const std::vector<taste>& keys)
  {
    Result r;
    play(keys, [&] {
      // The callback may come again as the keys are played; only the first picture is kept, before
      // a key has changed the list.
      if (!r.screen.empty()) return;
      for (int y = 1; y <= 25; ++y) r.screen.push_back(cells(1, y, 80));
    });
    // Starts as true so that the check below proves that doreplytoall() sets it to false itself.
    bool brk = true;
    std::string realname;
    doreplytoall(brk, r.chosen, r.empf, realname, r.more);
    EXPECT_FALSE(brk);
    return r;
  }
  static bool shows(const Result& r, const std::string& text)
  {
    for (const std::string& l : r.screen)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  const std::vector<std::string> talk = {
      "EMP: /T/TALK",       "EMP: anna@example.org", "KOP: bob@example.net", "KOP: hans@zbox.dunrik.test",
      "KOP: carl@example.net (Carl)", "KOP: nobody here", "ABS: maja@example.org", "BET: Plans",
      "EDA: 20261205120000W+0", "MID: p1@example.org"};
};

TEST_F(ReplyAll, OwnAddresses)
{
  addbox("CBOX", 41);  // a client server without an address: none
  addbox("NBOX", 40);
  setbox("NBOX", 40, "otto", "pt", ".example.net", "Otto");
  withtable("BOXEN", [](DB d) {
    dbseek(d, 1, "NBOX");
    dbwriteint(d, "script", 4);  // alias point: the server's own name
    dbwritestr(d, "replyto", "Otto@Reply.example");
  });
  // An IMAP server's mail is answered like internet mail: its address is
  // the user's own.
  addbox("IBOX", 52);
  withtable("BOXEN", [](DB d) {
    dbseek(d, 1, "IBOX");
    dbwritestr(d, "email", "Me@Imap.example");
  });
  struct Case {
    std::string extra, excluded;
    std::set<std::string> own;
  } const cases[] = {
      {"", "", {"HANS@ZBOX.DUNRIK.TEST", "HANS@RBOX.DUNRIK.TEST", "HANS@PUNKT.EXAMPLE.COM", "OTTO@NBOX",
                "OTTO@REPLY.EXAMPLE", "ME@IMAP.EXAMPLE"}},
      {"me@my.example noaddress", "hans@rbox.dunrik.test otto@reply.example",
       {"HANS@ZBOX.DUNRIK.TEST", "HANS@PUNKT.EXAMPLE.COM", "OTTO@NBOX", "ME@MY.EXAMPLE", "ME@IMAP.EXAMPLE"}},
  };
  for (const Case& c : cases) {
    rtaownaddresses = c.extra;
    rtanoownaddresses = c.excluded;
    EXPECT_EQ(geteigeneadressen(), c.own) << c.extra;
  }
  // The lookup ignores case. It relies on the settings left by the last row, which is where this
  // address comes from.
  EXPECT_TRUE(eigeneadresse(geteigeneadressen(), "me@MY.example"));
}

TEST_F(ReplyAll, FurtherRecipientsExist)
{
  auto l = [](std::initializer_list<bool> rta) {
    RtaList r;
    for (bool b : rta) r.push_back({"x@y.z", b, false, false, rtaCopy});
    return r;
  };
  // Only entries with the flag set count. Normally one is enough; with an own sender it takes two,
  // unless the field "one" is set, which makes a single entry sufficient again.
  struct Case {
    RtaList list;
    bool one, senderown, want;
  } const cases[] = {
      {l({}), true, false, false},          {l({false}), true, false, false},
      {l({true}), true, true, true},        {l({true}), false, false, true},
      {l({true, false}), false, true, false},  // own sender: one foreign recipient is not enough
      {l({true, true}), false, true, true},    // two are
  };
  for (const Case& c : cases) EXPECT_EQ(rtaempfvorhanden(c.list, c.one, c.senderown), c.want);
}

TEST_F(ReplyAll, ThePickList)
{
  const taste space(1, ' '), ctrla(1, '\x01');
  // Counted from Home, the lines are reply to all, marked addresses, maja, anna, bob, carl, so
  // four steps down reach bob. Without the standard setting the cursor starts on the sender, and
  // one step down is anna. The rows must stay in this order: the first needs users that do not
  // exist yet, and the second creates them.
  struct Case {
    const char* what;
    std::uint8_t mode;
    bool standard;
    std::vector<taste> keys;
    std::string empf;
    std::vector<std::string> more;
    std::vector<int> errors;
  } const cases[] = {
      {"unknown users refused", 13, true, {keycr, keyesc, keyesc}, "", {}, {}},
      {"reply to all, users created", 13, true, std::vector<taste>{keycr} + chars("y"), "maja@example.org",
       {"anna@example.org", "bob@example.net", "carl@example.net"}, {}},
      {"one address", 13, false, {keydown, keycr}, "anna@example.org", {}, {}},
      {"the sender", 13, false, {keycr}, "maja@example.org", {}, {}},
      {"marked bob left out", 13, true, std::vector<taste>{keyhome, keydown, keydown, keydown, keydown, space, keyhome, keycr} + chars("n"),
       "maja@example.org", {"anna@example.org", "carl@example.net"}, {}},
      {"marked addresses", 13, true,
       std::vector<taste>{keyhome, keydown, keydown, keydown, space, keyhome, keydown, keydown, keydown, keydown, keydown,
                          space, keyhome, keydown, keycr} + chars("n"),
       "anna@example.org", {"carl@example.net"}, {}},
      {"nothing marked", 13, true, {keyhome, keydown, keycr, keyesc}, "", {}, {743}},
      {"everything marked", 13, true, {ctrla, keyhome, keycr, keyesc}, "", {}, {747}},
      {"Esc", 13, true, {keyesc}, "", {}, {}},
  };
  importmsg(talk);
  const int32_t rec = dbrecno(mbase);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rtamode = c.mode;
    rtastandard = c.standard;
    errors.clear();
    // Answering can move the database to another record, so each case goes back to the message
    // first.
    dbgo(mbase, rec);
    const Result r = answer(c.keys);
    // This only says that the list was shown, so it is true after Esc too; the empty recipient is
    // what tells a cancelled reply.
    EXPECT_TRUE(r.chosen);
    EXPECT_EQ(r.empf, c.empf);
    EXPECT_EQ(r.more, c.more);
    EXPECT_EQ(errors, c.errors);
    EXPECT_TRUE(shows(r, "Reply to all"));
    EXPECT_TRUE(shows(r, "maja@example.org"));
    EXPECT_TRUE(shows(r, "carl@example.net"));
    EXPECT_FALSE(shows(r, "hans@")) << "an own address is offered";
    EXPECT_FALSE(shows(r, "nobody"));
  }
  // The second case created the unknown users with the board's server.
  for (const char* u : {"maja@example.org", "anna@example.org", "bob@example.net", "carl@example.net"}) {
    dbseek(ubase, 1, upper437(u));
    ASSERT_TRUE(dbfound()) << u;
    // The picker hook in SetUp would have supplied RBOX, so ZBOX shows that the server was not
    // taken from there.
    EXPECT_EQ(dbreadnstr(ubase, ub_pollbox), "ZBOX") << u;
  }
}

// A mail to bob and carl with copies to the user, dora and bob (spelt
// otherwise): bob is offered once and answered once.
TEST_F(ReplyAll, AnAddressInSeveralFieldsIsOfferedAndAnsweredOnce)
{
  importmsg({"EMP: bob@example.net", "EMP: carl@example.net", "KOP: hans@zbox.dunrik.test",
             "KOP: dora@example.net", "KOP: Bob@Example.NET", "ABS: maja@example.org", "BET: Twice",
             "EDA: 20261205120000W+0", "MID: t1@example.org"});
  const Result r = answer(std::vector<taste>{keycr} + chars("y"));
  EXPECT_EQ(r.empf, "maja@example.org");
  // The order is that of the header, with the EMP lines before the copies, and bob keeps the
  // spelling of his first entry.
  EXPECT_EQ(r.more, (std::vector<std::string>{"bob@example.net", "carl@example.net", "dora@example.net"}));
  int lines = 0;
  // Lines are compared in upper case, so the second spelling of bob's address would be counted as
  // well.
  for (const std::string& l : r.screen) lines += upper437(l).find("BOB@EXAMPLE.NET") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(ReplyAll, WhenTheListOpens)
{
  // The same kind of message can open the list or not depending on the mode: mode 2 looks for a
  // differing reply-to, 0 never opens it, and 64 opens it even with nobody but the sender.
  struct Case {
    std::uint8_t mode;
    std::vector<std::string> header;
    bool opens;
  } const cases[] = {
      {0, talk, false},
      {13, {"EMP: /T/TALK", "ABS: maja@example.org", "BET: Alone", "EDA: 20261205120000W+0", "MID: a1@x.org"}, false},
      // a reply-to equal to the sender (ignoring case) is none
      {2, {"EMP: /T/TALK", "ABS: maja@example.org", "ANTWORT-AN: MAJA@example.org", "BET: Same",
           "EDA: 20261205120000W+0", "MID: a2@x.org"}, false},
      {2, {"EMP: /T/TALK", "ABS: maja@example.org", "ANTWORT-AN: list@example.org", "BET: Other",
           "EDA: 20261205120000W+0", "MID: a3@x.org"}, true},
      // own sender: one foreign recipient does not open the list, two do
      {8, {"EMP: /T/TALK", "EMP: anna@example.org", "ABS: hans@zbox.dunrik.test", "BET: Mine",
           "EDA: 20261205120000W+0", "MID: a4@x.org"}, false},
      {8, {"EMP: /T/TALK", "EMP: anna@example.org", "KOP: bob@example.net", "ABS: hans@zbox.dunrik.test",
           "BET: Mine2", "EDA: 20261205120000W+0", "MID: a5@x.org"}, true},
      {64, {"EMP: /T/TALK", "ABS: maja@example.org", "BET: Always", "EDA: 20261205120000W+0", "MID: a6@x.org"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header[2]);
    importmsg(c.header);
    rtamode = c.mode;
    const Result r = answer(c.opens ? std::vector<taste>{keyesc} : std::vector<taste>{});
    EXPECT_EQ(r.chosen, c.opens);
    // Without the list the reply simply goes to the sender in the current record. When it opens,
    // the only key is Esc, which leaves no recipient.
    EXPECT_EQ(r.empf, c.opens ? "" : dbreadnstr(mbase, mb_absender));
    EXPECT_TRUE(r.more.empty());
  }
}

TEST_F(ReplyAll, TheModeQuestion)
{
  // The reply-to option raises the result of "yes" from 13 to 15, and Esc then gives 3. Where
  // nothing is asked no keys are supplied, and apart from the first start the mode stays as it
  // was.
  struct Case {
    std::uint8_t before;
    bool firststart, used, askreplyto;
    std::vector<taste> keys;
    std::uint8_t after;
  } const cases[] = {
      {0x8d, false, true, false, chars("y"), 13},  {0x8d, false, true, true, chars("y"), 15},
      {0x8d, false, true, false, chars("n"), 0},   {0x8d, false, true, true, {keyesc}, 3},
      {0x8d, true, true, false, {}, 13},           // first start: not asked, the default mode
      {0x8d, false, false, false, {}, 0x8d},       // no such server: not asked
      {13, false, true, false, {}, 13},            // chosen before
  };
  for (const Case& c : cases) {
    rtamode = c.before;
    dwfirststart = c.firststart;
    askreplyto = c.askreplyto;
    ntused.fill(0);
    // Marks one server type as in use. Type 40 makes the question appear, type 30 does not.
    ntused[c.used ? 40 : 30] = 1;
    std::vector<std::string> shown;
    play(c.keys, [&] {
      if (shown.empty())
        for (int y = 1; y <= 25; ++y) shown.push_back(cells(1, y, 80));
    });
    askrta(false);
    EXPECT_EQ(rtamode, c.after);
    // Without a question there is no picture to look at, so its text is checked only in the cases
    // with keys.
    if (!c.keys.empty()) {
      bool high = false;
      for (const std::string& l : shown) high = high || l.find("one address") != std::string::npos;
      EXPECT_TRUE(high);
    }
  }
  // The fixture's TearDown does not reset these two settings, so it is done here for the tests
  // that follow.
  dwfirststart = false;
  askreplyto = false;
}

}  // namespace
}  // namespace dunrik::send::test
