// Archiving on a scratch base: a copy into an archive board, a private
// message moved into its sender's user board, a board message copied to its
// sender, and the browser's entry with marked messages.
#include <gtest/gtest.h>

#include "base/appservices.h"
#include "base/resource.h"
#include "base/settings.h"
#include "msgbase/marks.h"
#include "send/archive.h"
#include "send/forward.h"
#include "ui/keys.h"
#include "unsent_fixture.h"

namespace dunrik::send::test {
namespace {

// Runs the archiving code against a scratch message base and reads the result back from the tables
// and the stored message text. The fakes take the user's place: one picks the target board by
// moving the board table to it, another answers the confirmation, and both record that they were
// asked. A test imports a message, makes its row current or marks it, then calls weiterleit or
// pmarchiv. The helpers move the current row of the same global tables, so a test goes back to its
// message before the next step that depends on it.
class Archiving : public UnsentTest {
 protected:
  void SetUp() override
  {
    UnsentTest::SetUp();
    archivtext = true;
    archivloesch = false;
    archivbretter.clear();
    userautocreate = true;
    // The choice is handed over through the position of bbase: the seek leaves the table on the
    // board named by pickname, and the result says whether it exists. The mode is kept as a
    // comparison with 131, so picks counts the calls too.
    selects.onselect = [this](int mode) {
      picks.push_back(mode == 131);
      dbseek(bbase, 1, upper437("A" + pickname));
      return dbfound();
    };
    mblists.set(&selects);
    lists.onarchivmode = [this](bool on) { modes.push_back(on); };
    routines.onask = [this](const std::string& t, bool) {
      asked.push_back(t);
      return answer;
    };
  }
  void TearDown() override
  {
    // These settings and the marks are globals that outlive the test, so a mark left here would
    // change what the next test archives.
    archivtext = true;
    archivloesch = false;
    archivbretter.clear();
    marked.clear();
    // The hook points at selects, a member of this fixture, and must be gone before the fixture is
    // destroyed.
    mblists.reset();
    UnsentTest::TearDown();
  }
  // Imports one message and makes its row current; its row number.
  int32_t importmsg(const std::string& emp, const std::string& abs, const std::string& mid,
                    const std::vector<std::string>& more = {})
  {
    std::vector<std::string> h = {"EMP: " + emp, "ABS: " + abs, "BET: Plans", "EDA: 20261205120000W+0", "MID: " + mid};
    h.insert(h.end(), more.begin(), more.end());
    importzconnect(h);
    // The number of physical rows serves as the row number, which holds because the import adds
    // its one message as the last row.
    const int32_t r = dbphysrecs(mbase);
    dbgo(mbase, r);
    return r;
  }
  static std::string brett(int32_t rec)
  {
    // Moves the current row of mbase as a side effect; whoever needs another row afterwards has to
    // call dbgo again.
    dbgo(mbase, rec);
    return dbreadstrn(mbase, mb_brett);
  }
  static std::string userbrett(const std::string& name)
  {
    dbseek(ubase, 1, upper437(name));
    // An unknown user gives an empty code instead of that of whatever row the failed seek left
    // current.
    return dbfound() ? mbrettd('U', ubase) : std::string();
  }
  static std::string boardcode(const std::string& name)
  {
    dbseek(bbase, 1, upper437("A" + name));
    return dbfound() ? mbrettd('A', bbase) : std::string();
  }
  // The live rows of board code b.
  static std::vector<int32_t> rowsof(const std::string& b)
  {
    std::vector<int32_t> r;
    // Rows count from 1 and are visited in ascending order, so the last element of the result is
    // the newest message of the board.
    for (int32_t i = 1; i <= dbphysrecs(mbase); ++i) {
      if (dbdeleted(mbase, i)) continue;
      dbgo(mbase, i);
      if (dbreadstrn(mbase, mb_brett) == b) r.push_back(i);
    }
    return r;
  }

  std::string pickname = "/ARCHIV/PLANS";
  int answer = 1;
  std::vector<bool> picks, modes;
  std::vector<std::string> asked;
  FakeSelectLists selects;
};

TEST_F(Archiving, IntoABoard)
{
  addboardin("/ARCHIV/PLANS", "ZBOX");
  // Rows refer to their board by this code and not by its name, so it is looked up once for all
  // cases.
  const std::string target = boardcode("/ARCHIV/PLANS");
  struct Case {
    const char* name;
    bool text, loesch;
    const char* mid;
  } const cases[] = {
      {"note, original kept", true, false, "a1@example.org"},
      {"no note", false, false, "a2@example.org"},
      {"note, original deleted", true, true, "a3@example.org"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    archivtext = c.text;
    archivloesch = c.loesch;
    const int32_t rec = importmsg("/T/TALK", "maja@example.org", c.mid);
    // Copies of earlier cases stay in the board, so a case is judged by the growth of one row, not
    // by the total.
    const std::size_t before = rowsof(target).size();
    modes.clear();
    ASSERT_TRUE(weiterleit(wlArchiv, false));
    EXPECT_TRUE(errors.empty());
    // Archive mode has to be switched on once and off again once; a run that left it on would show
    // {true} alone.
    EXPECT_EQ(modes, (std::vector<bool>{true, false}));
    const auto rows = rowsof(target);
    ASSERT_EQ(rows.size(), before + 1);
    const int32_t copy = rows.back();
    dbgo(mbase, copy);
    EXPECT_EQ(dbreadstrn(mbase, mb_betreff), "Plans");
    EXPECT_EQ(dbreadstrn(mbase, mb_absender), "maja@example.org");
    EXPECT_EQ(dbreadintn(mbase, mb_gelesen), 1);
    // A store of its own kind: 1..9 beside a store below 10, else 11..19.
    const int32_t abl = dbreadintn(mbase, mb_ablage);
    dbgo(mbase, rec);
    // The range follows the original's store: with store 0 the copy must lie in 1 to 9, with store
    // 10 in 11 to 19.
    const int32_t first = dbreadintn(mbase, mb_ablage) < 10 ? 1 : 11;
    EXPECT_TRUE(abl >= first && abl <= first + 8) << abl;
    const std::string text = stored(copy);
    const std::string id(c.mid);
    EXPECT_NE(text.find("MID: " + id.substr(id.size() - 1) + id.substr(0, id.size() - 1)), std::string::npos) << text;
    EXPECT_NE(text.find("EMP: /ARCHIV/PLANS"), std::string::npos) << text;
    EXPECT_NE(text.find("Text.\r\n"), std::string::npos);
    // The note is the date line, then the source board, then an empty line before the old text.
    // Text 641 is fetched with today's date, as the archiving does it.
    const std::string note = getreps2(641, 1, fdat(zdate())) + "\r\n" + getres2(641, 2) + " : /T/TALK\r\n\r\nText.";
    // Compares the find result with the setting, so the case without a note also proves that none
    // was written.
    EXPECT_EQ(text.find(note) != std::string::npos, c.text) << text;
    // With archivloesch the original is not removed at once: its row stays readable and halte
    // reports 2 for it.
    EXPECT_EQ(halte(rec), c.loesch ? 2 : 0);
    // The original stays in its board.
    EXPECT_EQ(brett(rec)[0], 'A');
  }
}

TEST_F(Archiving, ArchiveBoardsAndMarks)
{
  // A prefix without a matching board: error 630, nothing chosen.
  archivbretter = "/ARCHIV";
  addboardin("/AB/OTHER", "ZBOX");
  const int32_t a = importmsg("/T/TALK", "maja@example.org", "m1@example.org");
  // The refusal still returns true; the error number and the empty picks are what tell it from a
  // success.
  ASSERT_TRUE(weiterleit(wlArchiv, false));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], 630);
  EXPECT_TRUE(picks.empty());
  errors.clear();
  // With the board: both marked messages go into the one chosen board.
  addboardin("/ARCHIV/PLANS", "ZBOX");
  const int32_t b = importmsg("/T/TALK", "maja@example.org", "m2@example.org");
  // msgaddmark works on the current row, hence the dbgo before it. Message a is still in its board
  // because the first attempt archived nothing.
  for (int32_t r : {a, b}) {
    dbgo(mbase, r);
    msgaddmark();
  }
  ASSERT_TRUE(weiterleit(wlArchiv, false));
  EXPECT_TRUE(errors.empty());
  // One choice serves both marked messages; asking per message would give 2 here.
  EXPECT_EQ(picks.size(), 1u);
  EXPECT_EQ(rowsof(boardcode("/ARCHIV/PLANS")).size(), 2u);
}

TEST_F(Archiving, PrivateMailToItsSender)
{
  const std::string own = "hans@punkt.dunrik.test";
  struct Case {
    const char* name;
    const char* abs;
    const char* fwd;        // forwarding address of the known sender
    bool known, autocreate;
    taste key;              // answer to the creation question
    const char* target;     // user whose board gets it ("" not moved)
  } const cases[] = {
      {"known sender", "otto@example.net", "", true, true, keycr, "otto@example.net"},
      {"forwarding address", "old@example.net", "new@example.net", true, true, keycr, "new@example.net"},
      {"sender created", "fresh@example.net", "", false, true, keycr, "fresh@example.net"},
      {"creation declined", "nobody@example.net", "", false, true, taste("n"), ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t rec = importmsg(own, c.abs, "p" + std::to_string(++n) + "@example.net");
    const std::string from = brett(rec);
    // Guards the precondition: a message to the own address must have landed in a private board,
    // whose code begins with '1', before a move can be tested.
    ASSERT_EQ(from[0], '1');
    // Whatever entry the import may have left for the sender is deleted, so that the case alone
    // decides whether the user is known and has a forwarding address.
    dbseek(ubase, 1, upper437(c.abs));
    if (dbfound()) dbdelete(ubase);
    if (c.known) {
      adduser(c.abs, "ZBOX", 1, 0, c.fwd);
      // The forwarding target gets its own entry, since the message is expected in that user's
      // board.
      if (*c.fwd) adduser(c.fwd, "ZBOX");
    }
    userautocreate = c.autocreate;
    play({c.key});
    dbgo(mbase, rec);
    ASSERT_TRUE(weiterleit(wlArchivPM, false));
    if (!*c.target) {
      // Declining is no failure of weiterleit: it returns true, but the message keeps its board
      // and no user is added.
      EXPECT_EQ(brett(rec), from);
      EXPECT_FALSE(userexists(c.abs));
      continue;
    }
    // The same row now carries the user's board code, which shows a move and not a copy.
    EXPECT_EQ(brett(rec), userbrett(c.target));
    const std::string text = stored(rec);
    EXPECT_NE(upper437(text).find("EMP: " + upper437(c.target)), std::string::npos) << text;
    // Here the colon follows the text directly and the own address gets a leading "/", unlike the
    // " : " before a board name.
    const std::string note = getreps2(641, 1, fdat(zdate())) + "\r\n" + getres2(641, 2) + ": /" + own;
    EXPECT_NE(text.find(note), std::string::npos) << text;
    // The stored size is the body with the note.
    dbgo(mbase, rec);
    // The header and the four bytes of the empty line are taken off: with 260 bytes and the
    // header's end found at 200, 56 must be stored.
    EXPECT_EQ(static_cast<std::size_t>(dbreadintn(mbase, mb_groesse)), text.size() - text.find("\r\n\r\n") - 4);
  }
}

TEST_F(Archiving, TheBrowserEntry)
{
  const std::string own = "hans@punkt.dunrik.test";
  // A board message is copied into its sender's user board, created here.
  const int32_t boardmsg = importmsg("/T/TALK", "maja@example.org", "b1@example.org");
  dbseek(ubase, 1, upper437("maja@example.org"));
  // Without this entry the archiving has to create the user, and the played Enter key answers that
  // question.
  if (dbfound()) dbdelete(ubase);
  dbgo(mbase, boardmsg);
  play({keycr});
  pmarchiv(false);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("maja@example.org"), std::string::npos);
  // The board code can be looked up only now, because pmarchiv has just created the user.
  const auto copies = rowsof(userbrett("maja@example.org"));
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_NE(stored(copies[0]).find("MID: gb1@example.or"), std::string::npos);
  EXPECT_EQ(brett(boardmsg)[0], 'A');

  // Two marked private messages move, counting down; the marked board
  // message stays marked where it is.
  const int32_t p1 = importmsg(own, "otto@example.net", "q1@example.net");
  const int32_t p2 = importmsg(own, "anna@example.org", "q2@example.net");
  // The board message is marked on purpose among the private ones, to show that a marked run
  // passes over it.
  for (int32_t r : {boardmsg, p1, p2}) {
    dbgo(mbase, r);
    msgaddmark();
  }
  asked.clear();
  dbgo(mbase, p1);
  pmarchiv(false);
  // A single confirmation covers the whole marked set.
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(brett(p1), userbrett("otto@example.net"));
  EXPECT_EQ(brett(p2), userbrett("anna@example.org"));
  // The moved messages lose their marks, so the one left must be the board message.
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked[0].recno, boardmsg);
  EXPECT_EQ(brett(boardmsg)[0], 'A');
}

}  // namespace
}  // namespace dunrik::send::test
