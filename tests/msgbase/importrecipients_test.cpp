// Recipient resolution of the import: codes of incoming and outgoing
// recipients, new users and boards with their groups, and acceptance.
#include "base/settings.h"
#include "msgbase/boards.h"
#include "msgbase/importrecipients.h"
#include "msgformat/header.h"
#include "msgbase_testutil.h"
#include "platform/path.h"

namespace dunrik {

class ImportRecipients : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    st.hdp = &hd;
    st.pollbox = "BOX";
  }
  std::string code(const std::string& first, bool sendbuf = false, bool archive = false)
  {
    hd.Clear();
    hd.empfaenger = {first};
    hd.archive = archive;
    st.sendbuf = sendbuf;
    st.pm = false;
    return resolverecipient(st);
  }
  // Files a copy from sender abs to the recipient code; whether it is
  // accepted.
  bool file(const std::string& c, const std::string& abs, size_t recipients = 1, uint16_t attrib = 0)
  {
    hd.Clear();
    hd.absender = abs;
    hd.empfaenger.assign(recipients, "x");
    hd.attrib = attrib;
    st.aufnehmen = st.msgsent = false;
    st._brett.clear();
    fileunder(st, c);
    return st.aufnehmen;
  }
  bool board(const std::string& c)
  {
    dbseek(bbase, 1, fnupper(c));
    return dbfound();
  }
  bool user(const std::string& u)
  {
    dbseek(ubase, 1, fnupper(u));
    return dbfound();
  }
  int32_t newgroup(int16_t haltezeit)
  {
    int32_t g = 0;
    withtable("GRUPPEN", [&](DB d) {
      dbappend(d);
      dbwritestr(d, "name", "G" + std::to_string(haltezeit));
      dbwriteint(d, "haltezeit", haltezeit);
      dbflush(d);
      g = dbreadint(d, "int_nr");
    });
    return g;
  }

  THeader hd;
  ImportState st;
};

TEST_F(ImportRecipients, Codes)
{
  struct Case {
    std::string first;
    bool sendbuf, archive, userbox;
    std::string code;
    bool pm;
  };
  const std::string xaf = "\xAF";
  const std::vector<Case> cases = {
      {"name@box.domain", false, false, true, "1/name/box.domain", true},
      {"name@box.domain", false, false, false, "1/name", true},
      {"name", false, false, true, "1/name", true},
      {"/de/board", false, false, true, "A/de/board", false},
      {"/" + xaf + "Spam", false, false, true, "$/" + xaf + "Spam", false},
      // archive copies: marker and board, marker and address, archive flag
      {to_id + "/de/arch", false, false, true, "$/" + xaf + "de/arch", false},
      {to_id + "/\xFF\xFFx", false, false, true, "$/" + xaf + "x", false},
      {to_id + "user@x.de", false, false, true, "Uuser@x.de", false},
      {"user@x.de", false, true, true, "Uuser@x.de", false},
      // send buffers
      {"name", true, false, true, "Uname@BOX.ZER", false},
      {"/BOARD", true, false, true, "A/BOARD", false},
      {"a@b.c", true, false, true, "Ua@b.c", false},
      {to_id + "a@b.c", true, false, true, "Ua@b.c", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    userboxname = c.userbox;
    EXPECT_EQ(code(c.first, c.sendbuf, c.archive), c.code);
    EXPECT_EQ(st.pm, c.pm);
  }
  // A forced recipient wins, except over spam.
  st.forcerecipient = "A/forced";
  EXPECT_EQ(code("/de/board"), "A/forced");
  st.is_spam = true;
  EXPECT_EQ(code("/" + xaf + "Spam"), "$/" + xaf + "Spam");
}

TEST_F(ImportRecipients, AdrokAndServer)
{
  struct Case {
    uint8_t aufnahme;
    bool pm;
    std::string adr;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{{0, false, "a%b@c", true},
                                         {1, false, "a%b@c", false},
                                         {1, false, "a:b@c", false},
                                         {1, false, "a@c", true},
                                         {1, true, "a%b@c", true},
                                         {2, true, "a@c", false},
                                         {3, false, "a@c", false},
                                         {3, true, "a@c", true}}) {
    useraufnahme = c.aufnahme;
    st.pm = c.pm;
    EXPECT_EQ(adrok(st, c.adr), c.ok) << int(c.aufnahme) << c.pm << c.adr;
  }
  hd.pfad = "first!second";
  EXPECT_EQ(pollbox_str(st, true), "BOX");
  st.pmvertreter = "PMV";
  EXPECT_EQ(pollbox_str(st, true), "PMV");
  EXPECT_EQ(pollbox_str(st, false), "BOX");
  st.pflags = 1;
  EXPECT_EQ(pollbox_str(st, false), "first");
  hd.pfad = " ";
  defaultbox = "DEF";
  EXPECT_EQ(pollbox_str(st, false), "DEF");
}

TEST_F(ImportRecipients, NewBoardGroupsAndHoldTimes)
{
  const int32_t g30 = newgroup(30);
  const int32_t g7 = newgroup(7);
  netzgruppe = g30;
  intgruppe = newgroup(99);
  // Empty table: the net group and its hold time.
  ASSERT_TRUE(file("A/ROOT/A", "x@y"));
  EXPECT_EQ(dbreadintn(bbase, bb_gruppe), g30);
  EXPECT_EQ(dbreadintn(bbase, bb_haltezeit), 30);
  EXPECT_EQ(st._brett, mbrettd('A', bbase));
  // A board beside boards of another group takes theirs.
  dbwritenint(bbase, bb_gruppe, g7);
  dbflush(bbase);
  ASSERT_TRUE(file("A/ROOT/NEW", "x@y"));
  EXPECT_EQ(dbreadintn(bbase, bb_gruppe), g7);
  EXPECT_EQ(dbreadintn(bbase, bb_haltezeit), 7);
  // A neighbour in the internal group never passes it on.
  addnewbrett("A/ZZ/INT", "", "BOX", 0, intgruppe, 0);
  ASSERT_TRUE(file("A/ZZ/NEU", "x@y"));
  EXPECT_EQ(dbreadintn(bbase, bb_gruppe), g30);
  // Private-mail board: internal group, no hold time.
  ASSERT_TRUE(file("1/me", "x@y"));
  EXPECT_EQ(dbreadintn(bbase, bb_gruppe), intgruppe);
  EXPECT_EQ(dbreadintn(bbase, bb_haltezeit), 0);
  // Crossposts and cancels create no board and are not accepted.
  EXPECT_FALSE(file("A/XP/NEW", "x@y", 3));
  EXPECT_FALSE(board("A/XP/NEW"));
  EXPECT_FALSE(file("A/CANCEL/NEW", "x@y", 1, attrControl));
  EXPECT_FALSE(board("A/CANCEL/NEW"));
}

TEST_F(ImportRecipients, SendersAndAcceptance)
{
  useraufnahme = 1;
  // Unknown sender with a percent sign: no row for a board message, a row
  // for private mail; both copies are stored.
  st.pm = false;
  EXPECT_TRUE(file("A/de/b", "a%b@c.de"));
  EXPECT_FALSE(user("a%b@c.de"));
  st.pm = true;
  EXPECT_TRUE(file("1/me", "a%b@c.de"));
  EXPECT_TRUE(user("a%b@c.de"));
  st.pm = false;
  // A known sender without user-flag bit 0 may not write into a board ...
  dbwritenint(ubase, ub_userflags, 0);
  dbflush(ubase);
  EXPECT_FALSE(file("A/de/b", "a%b@c.de"));
  EXPECT_TRUE(st.msgsent);  // handled: no junk-board copy
  // ... unless the board takes everybody (flag bit 2).
  dbseek(bbase, 1, "A/DE/B");
  dbwritenint(bbase, bb_flags, 4);
  dbflush(bbase);
  EXPECT_TRUE(file("A/de/b", "a%b@c.de"));
  // ... and private mail always gets through.
  EXPECT_TRUE(file("1/me", "a%b@c.de"));
}

TEST_F(ImportRecipients, UserBoxes)
{
  neuusergruppe = 3;
  st.pflags = 0;
  ASSERT_TRUE(file("Uname", "me@here"));
  ASSERT_TRUE(user("name@BOX.ZER"));
  EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), 3);
  EXPECT_EQ(dbreadintn(ubase, ub_userflags), newuseribm ? 1 : 9);
  EXPECT_EQ(dbreadnstr(ubase, ub_pollbox), "BOX");
  EXPECT_EQ(st._brett, mbrettd('U', ubase));
  // A known user outside any address book is put into the default one.
  dbwritenint(ubase, ub_adrbuch, 0);
  dbflush(ubase);
  ASSERT_TRUE(file("Uname@BOX.ZER", "me@here"));
  EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), 3);
}

}  // namespace dunrik
