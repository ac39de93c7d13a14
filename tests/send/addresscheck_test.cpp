// The recipient address checks as tables per net type, the file-server
// test and the crash-mail test against a nodelist stand-in.
#include "../msgbase/upcallfakes.h"
#include "msgformat/addresstext.h"
#include "send/addresscheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ui/keyscript.h"
#include "../nodelist/nodeindex_fixture.h"
#include "copy_fixture.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelookup.h"
#include "msgbase/headerview.h"
#include "msgbase/upcalls.h"
#include "ui/keys.h"
#include "../base/basefakes.h"

namespace dunrik::send {
namespace {

class AddressCheck : public test::CopyTest {
 protected:
  void SetUp() override
  {
    CopyTest::SetUp();
    fakescreen().fehler_ = [this](const std::string& t) { shown.push_back(t); };
    fakescreen().tfehler_ = [this](const std::string& t, int sec) { shown.push_back(t + " /" + std::to_string(sec)); };
  }
  std::vector<std::string> shown;
};

TEST_F(AddressCheck, FormPerNetType)
{
  const std::string bad = getres2(609, 6);
  const auto report = [&](int line) {
    std::string t = bad;
    t.replace(t.find("%s"), 2, getres2(609, line));
    return t;
  };
  struct Case {
    std::uint8_t nt;
    std::string adr;
    std::vector<taste> keys;  // answers to questions
    bool refused;
    int reported;  // line of 609 shown through 609/6, 0 for none
  } const cases[] = {
      {2, "karl", {}, true, 1},
      {2, "karl@box", {}, true, 5},
      {2, "karl@box.de", {}, false, 0},
      {2, "karl mueller@box.de", {keycr}, false, 0},         // blanks accepted on request
      {2, "karl mueller@box.de", {taste("n")}, true, 0},    // declined: nothing more shown
      {2, "kar\tl@box.de", {}, true, 7},
      {30, "Karl Mueller@2:240/5", {}, false, 0},           // Fido names hold blanks
      {30, "Karl@2:0/5", {}, true, 4},
      {0, "karl@box.ZER", {}, false, 0},
      {0, "karl@box.zer", {taste("n")}, true, 0},           // questioned, default no
      {0, "karl@box.zer", {keycr}, true, 0},
      {0, "karl@box.zer", {taste("y")}, false, 0},
      {40, "karl@box", {}, false, 0},                       // no form test on this net
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nt) + " " + c.adr);
    shown.clear();
    errsounds = 0;
    sendstate.empfaenger = c.adr;
    sendstate.netztyp = c.nt;
    play(c.keys);
    EXPECT_EQ(empferror(false), c.refused);
    EXPECT_EQ(shown, c.reported ? std::vector<std::string>{report(c.reported)} : std::vector<std::string>{});
    EXPECT_EQ(next, c.keys.size());  // every question asked, no other
    EXPECT_EQ(errsounds, c.nt == 0 && c.adr.ends_with("zer") ? 1 : 0);
  }
  sendstate.empfaenger = "karl";
  shown.clear();
  EXPECT_TRUE(empferror(true));  // without the dialog the box closes by itself
  EXPECT_EQ(shown, std::vector<std::string>{report(1) + " /20"});
}

TEST_F(AddressCheck, ControlCharactersAndFileServers)
{
  EXPECT_TRUE(steuerzeichen(std::string("a\x1f", 2)));
  EXPECT_FALSE(steuerzeichen("a b\x80\xff"));
  withtable("SYSTEME", [](DB d) {
    dbappend(d);
    dbwritestr(d, "name", "Kiel");
    dbwritestr(d, "fs-name", "FileServer");
  });
  struct Case {
    std::string adr;
    bool fs;
  } const cases[] = {
      {"FileServer@kiel.zer", true},   {"FileServer@KIEL.de", true}, {"fileserver@kiel.zer", false},
      {"FileServer@kiel", false},      {"FileServer", false},        {"FileServer@other.de", false},
      {"@kiel.zer", false},
  };
  for (const Case& c : cases) EXPECT_EQ(fileserver(c.adr), c.fs) << c.adr;
}

// Crash mail against a nodelist and a pointlist indexed as the program
// does it (node 2:240/5 and its points are unpublished).
class AddressCheckNodelist : public AddressCheck, public dunrik::test::FidoDirScope {
 protected:
  void SetUp() override
  {
    AddressCheck::SetUp();
    enter();
    resetnodelookup();
    nodeandbosslists();
    opennodeindex(fido("NODELIST.IDX").string());
    fakeservices().getnodeinfo = [](const std::string& adr, nodeinfo& ni, int pointtyp) {
      EXPECT_EQ(pointtyp, 2);
      getnodeinfo(adr, ni, pointtyp);
    };
  }
  void TearDown() override
  {
    resetnodelookup();
    AddressCheck::TearDown();
  }
};

TEST_F(AddressCheckNodelist, CrashMailNeedsAListedForeignNode)
{
  addbox("2:240/5", 30);
  struct Case {
    std::string adr;
    bool testbox, ok;
    std::vector<int> errors;
  } const cases[] = {
      {"Karl @ 2:240/99", true, false, {2116}},
      {"Karl @ 2:240/99", false, false, {}},  // at the end of sending: silent
      {"Karl @ 2:240/7", true, true, {}},
      {"Karl @ 2:240/5", true, false, {604}},  // one of the user's servers
      {"Karl @ 2:240/5", false, true, {}},
      {"Karl @ 2:240/5.1", true, false, {604}},  // an unpublished point is called through its boss
      {"Karl @ 2:240/6.1", true, true, {}},      // a point whose boss is no listed node stays a point
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adr + (c.testbox ? " testbox" : ""));
    errors.clear();
    sendstate.empfaenger = c.adr;
    EXPECT_EQ(fidoadrok(c.testbox), c.ok);
    EXPECT_EQ(errors, c.errors);
  }
}

// An address without zone is in the zone of the default Fido server.
TEST_F(AddressCheck, AnAddressWithoutZoneTakesTheDefaultServersZone)
{
  addbox("2:240/5", 30);
  fakeservices().getnodeinfo = [](const std::string&, nodeinfo& ni, int) {
    ni = nodeinfo{};
    ni.found = true;
  };
  sendstate.empfaenger = "Karl @ 240/5";
  for (const std::uint16_t zone : {2, 1}) {
    SCOPED_TRACE(zone);
    errors.clear();
    defaultzone = zone;
    EXPECT_EQ(fidoadrok(true), zone == 1);  // 2:240/5 is the user's own server
    EXPECT_EQ(errors, zone == 1 ? std::vector<int>{} : std::vector<int>{604});
  }
}

}  // namespace
}  // namespace dunrik::send
