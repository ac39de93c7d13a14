// Board and user maintenance: one board's date and unread mark, marking a
// message unread, joining boards and users (headers rewritten, unsent
// messages kept), the first-recipient rewrite and the recipient pickers.
#include "upcallfakes.h"
#include "msgbase/maintenance.h"

#include <string>
#include <utility>
#include <vector>

#include "base/resource.h"
#include "msgbase/addresses.h"
#include "msgbase/boards.h"
#include "msgformat/header.h"
#include "msgbase/schema.h"
#include "msgbase_testutil.h"

namespace dunrik {
namespace {

// The functions under test work on the current record of the global tables mbase, bbase and ubase,
// so the helpers here create records and move those tables. A board or user is identified by a
// five-byte key, the type character and four bytes of number, and mb_brett of a message holds the
// key it is filed under. The resource file is opened because progress texts are compared with
// getres; numbered errors collect in rerrors.
class Maintenance : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
    resetmaintenance();
    uihooks.rfehler.install([this](int nr) { rerrors.push_back(nr); });
  }
  void TearDown() override
  {
    resetmaintenance();
    closeresource();
    MsgbaseTest::TearDown();
  }
  // The first character of name is the board type, so "A/read" is the board /read of type A. Both
  // the address and the returned key use the record that addnewbrett leaves current, so nothing
  // may move bbase in between.
  std::string board(const std::string& name, const std::string& adresse = "", int flags = 0)
  {
    addnewbrett(name, "", "BOX", 14, 0, static_cast<uint8_t>(flags));
    if (!adresse.empty()) dbwritenstr(bbase, bb_adresse, adresse);
    dbflush(bbase);
    return mbrettd(name[0], bbase);
  }
  int32_t msg(const std::string& key, const std::string& empf, const std::string& date, int gelesen = 1,
              int unversandt = 0)
  {
    const std::string body = "body\r\n";
    // LEN and the groesse passed to addmsg must both equal the size of body, 6 bytes with its CR
    // LF. The date goes into MID, so two messages with the same date also share their id.
    const int32_t r = addmsg(10, "EMP: " + empf + "\r\nABS: a@b.c\r\nBET: s\r\nMID: m" + date +
                                     "@b.c\r\nEDA: 20241214103000W+0\r\nLEN: 6\r\n\r\n" + body,
                             6);
    dbwritenstr(mbase, mb_brett, key);
    dbwritenint(mbase, mb_empfdatum, ixdat(date));
    dbwritenint(mbase, mb_gelesen, gelesen);
    dbwritenint(mbase, mb_unversandt, unversandt);
    dbflush(mbase);
    return r;
  }
  std::string brettof(int32_t rec)
  {
    dbgo(mbase, rec);
    return dbreadstrn(mbase, mb_brett);
  }
  // Reads the header from the message store, not from the record, and so shows whether the stored
  // text was rewritten.
  std::string firstrecipient(int32_t rec)
  {
    dbgo(mbase, rec);
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, false);
    return hd.GetFirstEmpfaenger();
  }
  void gotoboard(const std::string& key)
  {
    // Index 3 is searched by the number alone, so the type character is cut off the key. Switching
    // back to index 1 keeps the found record current, and callers read its fields right away.
    dbsetindex(bbase, 3);
    dbseek(bbase, 3, key.substr(1, 4));
    dbsetindex(bbase, 1);
  }
  std::vector<int> rerrors;
};

// Each board starts with the opposite of the unread mark it should end with: a has the mark but
// only read messages, b lacks it but has an unread one, and e has it with no messages at all. In b
// the newest message is the second of three appended, so the date has to come from the date order
// and not from the last record.
TEST_F(Maintenance, OneBoardsDateAndUnreadMark)
{
  const std::string a = board("A/read", "", 2);
  const std::string b = board("A/mixed");
  const std::string e = board("A/empty", "", 2);
  msg(a, "x", "2412010000");
  msg(a, "x", "2412020000");
  msg(b, "x", "2412010000");
  msg(b, "x", "2412030000", 0);
  msg(b, "x", "2412020000");
  struct Case {
    std::string key;
    int32_t ldatum;
    bool unread;
  };
  for (const Case& k : std::vector<Case>{{a, ixdat("2412020000"), false}, {b, ixdat("2412030000"), true},
                                         {e, 0, false}}) {
    // Any index other than the one the functions walk would do; the check after both calls shows
    // that the caller's index is restored.
    dbsetindex(mbase, 2);
    rereadbrettdatum(k.key);
    rereadungelesen(k.key);
    EXPECT_EQ(dbgetindex(mbase), 2);
    gotoboard(k.key);
    EXPECT_EQ(dbreadintn(bbase, bb_ldatum), k.ldatum);
    EXPECT_EQ((dbreadintn(bbase, bb_flags) & 2) != 0, k.unread);
  }
  // A user key touches nothing.
  rereadbrettdatum(std::string("U\0\0\0\1", 5));

  // Marking the newest read message of the first board unread.
  dbsetindex(mbase, 1);
  // No date in the table starts with byte 0xFF, so the seek stops behind the last message of board
  // a, and one step back lands on its newest.
  dbseek(mbase, 1, a + '\xff');
  dbskip(mbase, -1);
  const int32_t rec = dbrecno(mbase);
  EXPECT_TRUE(gelesen());
  setungelesen();
  EXPECT_EQ(dbrecno(mbase), rec);
  EXPECT_FALSE(gelesen());
  gotoboard(a);
  // The loop above cleared this mark because both messages were read, so it can only come from
  // setungelesen, which has to update the board along with the message.
  EXPECT_EQ(dbreadintn(bbase, bb_flags) & 2, 2);
}

// The two boards need opposite corrections of the unread mark, and the hooks record what the
// progress box shows, the closing signal and the pause.
TEST_F(Maintenance, AllBoardDatesWithProgressBox)
{
  const std::string a = board("A/one");
  board("A/two", "", 2);
  msg(a, "x", "2412010000", 0);
  std::vector<std::string> shown;
  int signals = 0, delay = 0, boxes = 0;
  fakeprogress().progresswrt = [&](int, int, const std::string& t) { shown.push_back(t); };
  fakeprogress().progressdelay = [&](int ms) { delay += ms; };
  uihooks.signal.install([&] { ++signals; });
  // x and y are output parameters, so the fake has to fill them. The counter rises here and falls
  // in closebox; 0 at the end means that as many boxes were closed as opened.
  uihooks.msgbox.install([&](int, int, const std::string&, int& x, int& y) { x = y = 1, ++boxes; });
  uihooks.closebox.install([&] { --boxes; });
  bd_setzen(true);
  // With two boards the first one done is 1 of 2, shown as " 50 %" padded to three digits, and the
  // second gives "100 %".
  EXPECT_EQ(shown, (std::vector<std::string>{getres(320), " 50 %", "100 %", getres(321)}));
  EXPECT_EQ(signals, 1);
  EXPECT_EQ(delay, 500);
  EXPECT_EQ(boxes, 0);
  gotoboard(a);
  EXPECT_EQ(dbreadintn(bbase, bb_flags) & 2, 2);
  EXPECT_EQ(dbreadintn(bbase, bb_ldatum), ixdat("2412010000"));
}

// For a private mail board the new recipient is derived from the target's name: /other/box becomes
// other@box. The unsent message must keep both its board and its recipient, as it still has to go
// out to the old address.
TEST_F(Maintenance, JoinPrivateMailBoardRewritesHeaders)
{
  const std::string old = board("1/me/box");
  const std::string target = board("1/other/box");
  const int32_t m1 = msg(old, "me@box", "2412010000");
  const int32_t m2 = msg(old, "me@box", "2412020000");
  const int32_t unsent = msg(old, "me@box", "2412030000", 1, 1);
  gotoboard(old);
  // The dialog gets the board name without its type character and with rewrite already switched
  // on. The answer leaves out the leading slash, which the join has to cope with.
  fakelists().boardjoindialog = [](const std::string& oldname, std::string& t, bool& rewrite) {
    EXPECT_EQ(oldname, "/me/box");
    t = "other/box";
    EXPECT_TRUE(rewrite);
    return true;
  };
  bverknuepfen();
  EXPECT_EQ(brettof(m1), target);
  EXPECT_EQ(brettof(m2), target);
  EXPECT_EQ(brettof(unsent), old);
  EXPECT_EQ(firstrecipient(m1), "other@box");
  EXPECT_EQ(firstrecipient(m2), "other@box");
  EXPECT_EQ(firstrecipient(unsent), "me@box");
  gotoboard(target);
  // Both dates are recomputed after the move. The target takes the newer of the two moved
  // messages, while the old board keeps the date of the unsent one left behind.
  EXPECT_EQ(dbreadintn(bbase, bb_ldatum), ixdat("2412020000"));
  gotoboard(old);
  EXPECT_EQ(dbreadintn(bbase, bb_ldatum), ixdat("2412030000"));
}

TEST_F(Maintenance, JoinIntoInternalBoardAndMissingTarget)
{
  const std::string old = board("A/old");
  const std::string internal = board("$/intern");
  const int32_t m = msg(old, "old", "2412010000");
  gotoboard(old);
  std::vector<std::string> shown;
  uihooks.fehler.install([&](const std::string& t) { shown.push_back(t); });
  // An unknown target must be reported before a message is moved. The next call runs without
  // another gotoboard, so this failed lookup also has to leave bbase on the source board.
  EXPECT_FALSE(brettverknuepfen("/nowhere", false));
  EXPECT_EQ(shown, std::vector<std::string>{"Board does not exist!"});
  EXPECT_EQ(brettof(m), old);
  // "intern" reaches the board stored as "$/intern", without type character or slash. With
  // rewriting off the message changes its board but its header still names "old".
  EXPECT_TRUE(brettverknuepfen("intern", false));
  EXPECT_EQ(brettof(m), internal);
  EXPECT_EQ(firstrecipient(m), "old");
}

// The source is the current ubase record and the target is given by name, found whatever its case.
// Messages move to the target's key, the unsent one stays, and headers are not touched.
TEST_F(Maintenance, JoinUsers)
{
  addnewuser("old@box", "BOX");
  const std::string oldkey = mbrettd('U', ubase);
  addnewuser("list@box", "BOX");
  // Flag value 4 makes this user an invalid target: the join returns false and reports error 301.
  dbwritenint(ubase, ub_userflags, 4);
  addnewuser("new@box", "BOX");
  // A target outside the address book, group 0, is put into the group in neuusergruppe when the
  // join succeeds, hence the 3 at the end.
  dbwritenint(ubase, ub_adrbuch, 0);
  const std::string newkey = mbrettd('U', ubase);
  dbflush(ubase);
  neuusergruppe = 3;
  const int32_t m = msg(oldkey, "old@box", "2412010000");
  const int32_t unsent = msg(oldkey, "old@box", "2412010000", 1, 1);
  dbseek(ubase, 1, "OLD@BOX");
  EXPECT_FALSE(userverknuepfen("list@box"));
  EXPECT_EQ(rerrors, std::vector<int>{301});
  EXPECT_TRUE(userverknuepfen("NEW@box"));
  EXPECT_EQ(brettof(m), newkey);
  EXPECT_EQ(brettof(unsent), oldkey);
  EXPECT_EQ(firstrecipient(m), "old@box");
  dbseek(ubase, 1, "NEW@BOX");
  EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), 3);
}

TEST_F(Maintenance, NewFirstRecipient)
{
  const int32_t m = msg(board("A/x"), "old@example.org", "2412010000");
  dbgo(mbase, m);
  int pgp = 0;
  // Adding 1 and 10 keeps the two hooks apart in one number: 11 means one begin and one end.
  fakecomposer().pgp_beginsavekey = [&] { pgp += 1; };
  fakecomposer().pgp_endsavekey = [&] { pgp += 10; };
  neuerempfaenger("new@");
  EXPECT_EQ(firstrecipient(m), "new@example.org");
  EXPECT_EQ(pgp, 11);
  dbgo(mbase, m);
  neuerempfaenger("de.test");
  EXPECT_EQ(firstrecipient(m), "DE.TEST");  // the header writer's capitals
  // The body is still behind the header.
  dbgo(mbase, m);
  // The second rewrite made the header shorter, so the body moved within the store. Reading the
  // whole message back shows that the record's position and sizes still fit the text.
  xread(path("out.txt"), false);
  const std::string all = slurp(path("out.txt"));
  EXPECT_EQ(all.substr(all.size() - 6), "body\r\n");
}

TEST_F(Maintenance, Pickers)
{
  ntused[2] = 1;
  // ZBOX is a ZConnect server, BOX one of net type 20.
  for (const auto& [box, nt] : {std::pair<const char*, int>{"ZBOX", 2}, {"BOX", 20}}) {
    withtable("BOXEN", [&, box = box, nt = nt](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", box);
      dbwritestr(d, "dateiname", box);
      dbwriteint(d, "netztyp", nt);
      dbflush(d);
    });
  }
  struct Case {
    const char* name;
    std::string brett, adresse, pollbox;
    int flags;
    std::string s;
    int err;
  };
  const std::vector<Case> cases = {
      {"plain board", "A/de/test", "", "BOX", 0, "/de/test", 0},
      {"address with at-sign", "A/de/test", "list@example.org", "BOX", 0, "list@example.org", 0},
      {"address in a ZConnect net", "A/de/test", "/other", "ZBOX", 0, "/de/test", 0},
      {"address elsewhere", "A/de/test", "X/other", "BOX", 0, "/other", 0},
      {"bit 5 uses the name", "A/de/test", "list@example.org", "BOX", 0x20, "/de/test", 0},
      {"bit 3 without address", "A/de/test", "", "BOX", 8, "", 450},
      {"bit 3 with bit 5", "A/de/test", "x@y", "BOX", 0x28, "", 450},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    rerrors.clear();
    addnewbrett(k.brett, "", k.pollbox, 14, 0, static_cast<uint8_t>(k.flags));
    dbwritenstr(bbase, bb_adresse, k.adresse);
    dbflush(bbase);
    const int32_t rec = dbrecno(bbase);
    // The fake stands for the user's choice by making a record current. It goes by record number
    // because the cases share one board name.
    fakelists().select = [&](int mode) {
      EXPECT_EQ(mode, 127);
      dbgo(bbase, rec);
      return true;
    };
    // s starts as "x", so the cases with error 450 also show that a refused board empties the
    // field. brk stays false there, unlike after a cancelled list.
    pickrec cr{"x", false};
    selbrett(cr);
    EXPECT_FALSE(cr.brk);
    EXPECT_EQ(cr.s, k.s);
    EXPECT_EQ(rerrors, k.err ? std::vector<int>{k.err} : std::vector<int>{});
  }

  addnewuser("joe@example.org", "BOX");
  dbwritenint(ubase, ub_userflags, 4);
  dbflush(ubase);
  const int32_t urec = dbrecno(ubase);
  int asked = 0;
  fakelists().select = [&](int mode) {
    EXPECT_EQ(mode, 131);
    dbgo(ubase, urec);
    return true;
  };
  // "joe" has neither "@" nor a slash, so auto_empfsel has to ask for the kind of recipient.
  // Answer 2 leads to the user list, which the mode 131 expected in select confirms.
  fakedialogs().choose = [&](const std::string& title, const std::string&, int def) {
    ++asked;
    EXPECT_EQ(title, "Recipient");
    EXPECT_EQ(def, 1);
    return 2;
  };
  rerrors.clear();
  pickrec cr{"joe", false};
  auto_empfsel(cr);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(cr.s, "joe@example.org");
  cr = {"x@y", false};
  // Called directly, seluser refuses the same user with error 313 and sets brk, because of flag
  // value 4. Once sel_verteiler is set the user is accepted, and "x@y" goes to the user list
  // without a question, so asked stays 1.
  seluser(cr);
  EXPECT_TRUE(cr.brk);
  EXPECT_EQ(rerrors, std::vector<int>{313});
  sel_verteiler = true;
  cr = {"x@y", false};
  auto_empfsel(cr);
  EXPECT_FALSE(cr.brk);
  EXPECT_EQ(asked, 1);
  // A list left without a choice returns false, which the picker has to pass on as brk.
  fakelists().select = [](int) { return false; };
  cr = {"/x", false};
  auto_empfsel(cr);
  EXPECT_TRUE(cr.brk);
}

}  // namespace
}  // namespace dunrik
