// Recipient servers and copy groups: tables of a main recipient and its
// copies in, the order, servers and group sizes out; the forced server
// decisions; and a long list sent group by group with every recipient
// exactly once.
#include "send/copygroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "copy_fixture.h"

namespace dunrik::send {
namespace {

// Feeds recipient lists into the global sendstate and checks how they are sorted, assigned to
// servers and split into groups. The main recipient is in empfaenger, the copies are in cc from
// index 1, and ccm holds the server and the group size for the same positions, with 0 for the main
// recipient. The first entry of a group carries its size and the others carry 0, as does a
// recipient sent alone. testxpostings or checkforcebox fills these tables, and nextcopygroup then
// steps from group to group.
class CopyGroups : public test::CopyTest {
 protected:
  void SetUp() override
  {
    CopyTest::SetUp();
    // With ZBOX from the base fixture there are three servers of different net types. Users can be
    // moved between ZBOX and UBOX, but not from FIDO to UBOX, which the forced server cases rely
    // on.
    addbox("UBOX", 40);
    addbox("FIDO", 30);
    for (const char* b : {"/Z/A", "/Z/B", "/Z/C", "/Z/D"}) addboard(b, "ZBOX");
    // 20 boards on UBOX and 17 on ZBOX, so that both exceed the limit of 15 for one crossposting.
    for (int i = 0; i < 20; ++i) addboard("/U/" + std::to_string(i), "UBOX");
    for (int i = 1; i <= 17; ++i) addboard("/Z/" + std::to_string(i), "ZBOX");
    addboard("/U/X", "UBOX");
    for (const char* u : {"a@z.de", "c@z.de"}) adduser(u, "ZBOX");
    for (const char* u : {"b@u.de", "d@u.de", "new@u.de"}) adduser(u, "UBOX");
    // Flags and coding method make this a recipient whose mail is encrypted, so it may not share a
    // message with others.
    adduser("enc@z.de", "ZBOX", 1 + 2, 1);
    // Its own server is ZBOX, but the forwarding address lives on UBOX, and that one has to
    // decide.
    adduser("old@z.de", "ZBOX", 1, 0, "new@u.de");
    adduser("node@fido", "FIDO");
  }
  static void setlist(const std::string& empf, const std::vector<std::string>& cc)
  {
    sendstate.empfaenger = empf;
    sendstate.cc_anz = static_cast<std::int32_t>(cc.size());
    // Index 0 of cc is left out because 0 means the main recipient. Entries behind the new end are
    // not cleared, so a loop over several lists calls resetcopylist first.
    for (std::size_t i = 0; i < cc.size(); ++i) sendstate.cc[i + 1] = cc[i];
  }
  // "entry server group" per position, 0 being the main recipient.
  static std::vector<std::string> described()
  {
    std::vector<std::string> r;
    for (int i = 0; i <= sendstate.cc_anz; ++i) {
      const ccmore& m = sendstate.ccm[i];
      r.push_back((i == 0 ? sendstate.empfaenger : sendstate.cc[i]) + " " + m.server + " " +
                  std::to_string(m.cpanz));
    }
    return r;
  }
};

TEST_F(CopyGroups, ServersOrderAndGroups)
{
  std::vector<std::string> u, z;
  // Starts at 1 because /U/0 is the main recipient; with it UBOX gets 20 boards, of which 15 may
  // stay.
  for (int i = 1; i < 20; ++i) u.push_back("/U/" + std::to_string(i));
  for (int i = 1; i <= 17; ++i) z.push_back("/Z/" + std::to_string(i));
  std::vector<std::string> many = u;
  many.push_back("b@u.de");
  many.insert(many.end(), z.begin(), z.end());
  // Expected are /U/0 to /U/14 as one group of 15, then the user alone, then /Z/1 to /Z/15 as the
  // second group.
  std::vector<std::string> manyout = {"A/U/0 UBOX 15"};
  for (int i = 1; i < 15; ++i) manyout.push_back("/U/" + std::to_string(i) + " UBOX 0");
  manyout.push_back("b@u.de UBOX 0");
  for (int i = 1; i <= 15; ++i) manyout.push_back("/Z/" + std::to_string(i) + (i == 1 ? " ZBOX 15" : " ZBOX 0"));

  struct Case {
    std::string name, empf;
    std::vector<std::string> cc;
    std::string crosspostbox;
    std::vector<std::string> out;
    std::vector<int> errors;
  } const cases[] = {
      {"one crossposting", "A/Z/A", {"/Z/B", "/Z/C", "/Z/D"}, "",
       {"A/Z/A ZBOX 4", "/Z/B ZBOX 0", "/Z/C ZBOX 0", "/Z/D ZBOX 0"}, {}},
      {"main server first, then plain before encrypted, by server, boards before users", "A/Z/A",
       {"b@u.de", "/U/X", "enc@z.de", "/Z/B", "a@z.de"}, "",
       {"A/Z/A ZBOX 0", "enc@z.de ZBOX 0", "/Z/B ZBOX 0", "a@z.de ZBOX 0", "/U/X UBOX 0", "b@u.de UBOX 0"}, {}},
      {"one private mail per server", "a@z.de", {"b@u.de", "c@z.de", "d@u.de"}, "",
       {"a@z.de ZBOX 2", "c@z.de ZBOX 0", "b@u.de UBOX 2", "d@u.de UBOX 0"}, {}},
      {"encryption is never grouped", "a@z.de", {"enc@z.de", "c@z.de"}, "",
       {"a@z.de ZBOX 0", "enc@z.de ZBOX 0", "c@z.de ZBOX 0"}, {}},
      {"forwarding address and unknown user", "a@z.de", {"old@z.de", "nobody@x.de"}, "",
       {"a@z.de ZBOX 0", "nobody@x.de  0", "old@z.de UBOX 0"}, {}},
      {"unknown board through the crossposting server", "A/U/X", {"/NEW/X", "/U/1"}, "UBOX",
       {"A/U/X UBOX 3", "+UBOX:/NEW/X UBOX 0", "/U/1 UBOX 0"}, {}},
      {"more than 15 boards of a server", "A/U/0", many, "", manyout, {632}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lists differ in length, so the rest of a longer one would otherwise show up in the next
    // case.
    resetcopylist();
    errors.clear();
    errortexts.clear();
    sendstate.crosspostbox = c.crosspostbox;
    setlist(c.empf, c.cc);
    testxpostings(true, false);
    EXPECT_EQ(described(), c.out);
    EXPECT_EQ(errors, c.errors);
    if (!c.errors.empty()) {
      // Two servers exceed the limit in that case, yet a single box with the number 15 is
      // expected.
      EXPECT_EQ(errortexts, std::vector<std::string>{"15"});
    }
    // Dropping boards shortens the list: the long case begins with 37 copies and keeps 30, so
    // everything from 31 on must be blank.
    for (int i = sendstate.cc_anz + 1; i <= ccmaxanz; ++i) EXPECT_EQ(sendstate.cc[i], "") << i;
  }
}

TEST_F(CopyGroups, PhantomServers)
{
  // The crossposting server takes boards that are not in the table; such an entry gets the server
  // written in front, as in "+UBOX:/NEW/X".
  sendstate.crosspostbox = "UBOX";
  setlist("a@z.de", {"/NEW/X", "c@z.de"});
  sendstate.pm = true;
  testxpostings(true, false);
  ASSERT_EQ(described(), (std::vector<std::string>{"a@z.de ZBOX 2", "c@z.de ZBOX 0", "+UBOX:/NEW/X UBOX 0"}));
  // ohnebox removes the server prefix and puts an "A" in front. An entry without a prefix, like
  // the user at 1, just gets the "A".
  EXPECT_EQ(ohnebox(2), "A/NEW/X");
  EXPECT_EQ(ohnebox(1), "Ac@z.de");
  addbox("U2", 40);
  // The old server is found despite its lower case spelling. The group sizes stay as they were,
  // although all three recipients now share U2.
  korrphantomservers("ubox", "U2", 40);  // every compatible recipient moves along
  EXPECT_EQ(described(), (std::vector<std::string>{"a@z.de U2 2", "c@z.de U2 0", "+U2:/NEW/X U2 0"}));
  removephantomservers();
  // With the prefix gone, the entry is again the name that was put in.
  EXPECT_EQ(sendstate.cc[2], "/NEW/X");
}

TEST_F(CopyGroups, ForcedServers)
{
  struct Case {
    std::string forcebox, empf;
    std::vector<std::string> cc;
    std::string after;  // forcebox afterwards
    std::vector<std::string> servers;
  } const cases[] = {
      {"ZBOX", "A/Z/A", {"/Z/B"}, "", {"ZBOX", "ZBOX"}},          // all use it anyway: dropped
      {"zbox", "A/Z/A", {"/Z/B"}, "zbox", {"ZBOX", "ZBOX"}},      // the spelling counts
      {"ZBOX", "A/Z/A", {"/U/1"}, "ZBOX", {"ZBOX", "UBOX"}},      // a copy elsewhere
      {"UBOX", "a@z.de", {"c@z.de"}, "UBOX", {"UBOX", "UBOX"}},   // compatible users move
      {"UBOX", "a@z.de", {"node@fido"}, "UBOX", {"UBOX", "FIDO"}},  // an incompatible one stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.forcebox + " " + c.empf);
    resetcopylist();
    sendstate.forcebox = c.forcebox;
    setlist(c.empf, c.cc);
    // Fills the servers itself, so no testxpostings call comes before it.
    checkforcebox();
    EXPECT_EQ(sendstate.forcebox, c.after);
    EXPECT_EQ(std::vector<std::string>({sendstate.ccm[0].server, sendstate.ccm[1].server}), c.servers);
  }
  // Editing the copies drops a force that does not fit them.
  EXPECT_TRUE(incompatiblents());
  // Goes on with what the last case left behind: a force to UBOX with a copy that stays on FIDO.
  // Another case at the end of the table would take away the conflict.
  sendstate.pm = true;
  // Cleared so that the 2 expected below can come only from loading the server's data.
  sendstate.netztyp = 0;
  checkincompatiblent();
  EXPECT_EQ(sendstate.forcebox, "");
  EXPECT_EQ(sendstate.box, "ZBOX");
  EXPECT_EQ(sendstate.netztyp, 2);  // the server's data loaded (no send runs: its net type)
  EXPECT_EQ(sendstate.ccm[0].server, "ZBOX");
}

// Sixty copies of one private mail: one group of 50, then one by one; the
// arrays hold all of them and every recipient gets the message once.
TEST_F(CopyGroups, ALongListReachesEveryRecipientOnce)
{
  std::vector<std::string> all = {"u0@u.de"};
  for (int i = 1; i <= 60; ++i) all.push_back("u" + std::to_string(i) + "@u.de");
  for (const auto& a : all) adduser(a, "UBOX");
  sendstate.empfaenger = all[0];
  sendstate.pm = true;
  // The first address is the main recipient already; repeating it here would send to it twice.
  sendstate.sendempflist.assign(all.begin() + 1, all.end());
  readempflist();
  ASSERT_EQ(sendstate.cc_anz, 60);
  std::map<std::string, int> sent;
  std::vector<int> groups;
  int rounds = 0;
  do {
    // A size of 0 still means one message, and once no copies are left the main recipient goes out
    // alone without a look at ccm.
    const int size = std::max<int>(1, sendstate.cc_anz == 0 ? 1 : sendstate.ccm[0].cpanz);
    groups.push_back(size);
    ++sent[sendstate.empfaenger];
    // A group is the main recipient plus the copies 1 to size - 1, so a size of 50 takes 49
    // copies. The round limit in the loop condition ends the test if the list never runs out.
    for (int i = 1; i < size; ++i) ++sent[sendstate.cc[i]];
  } while (nextcopygroup() && ++rounds < 100);
  EXPECT_EQ(groups.front(), 50);
  // Of 61 recipients 50 go in the first round, and the other 11 add one round each, which makes
  // 12.
  EXPECT_EQ(groups.size(), 12u);  // the eleven behind the 50th one by one
  EXPECT_EQ(sent.size(), all.size());
  for (const auto& a : all) EXPECT_EQ(sent[a], 1) << a;
  // cc_count keeps the number of copies at the start, while cc_anz follows the list as it shrinks.
  EXPECT_EQ(sendstate.cc_count, 60);
}

}  // namespace
}  // namespace dunrik::send
