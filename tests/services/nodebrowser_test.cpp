// The nodelist browser's filter over real list files (flag groups, the
// baud rate as a flag, the eleventh group ignored, the phone prefixes, the
// untrimmed text conditions, the addresses of every list format), the
// abort polled per line, and on the headless screen: nothing found, a node
// picked and its file request, the lookup box by address and by name.
#include "services/nodebrowser.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fidoservices_fixture.h"
#include "base/settings.h"
#include "nodelist/nodelistdlg.h"
#include "nodelist/nodelookup.h"
#include "services/fidofiles.h"
#include "ui/keys.h"
#include "ui/maske.h"

namespace dunrik {
namespace {

using test::slurp;
using test::spit;
namespace fs = std::filesystem;

TEST(NodeBrowserFlags, GroupsOfFlags)
{
  const std::string ten = "A B C D E F G H I J";
  struct Case {
    std::string flags, rest;
    bool pass;
  } const cases[] = {
      {"CM,XA V32B", "9600,CM,XA", true},
      {"CM,XA V32B", "9600,V32B", true},
      {"CM,XA V32B", "9600,CM,V32", false},
      {"CM", "9600,CMX", false},
      {"9600", "9600,CM", true},  // the baud rate counts as a flag
      {"", "300", true},
      {ten, "300,K", false},
      {ten + " K", "300,K", false},  // an eleventh group is ignored
      {ten, "300,J", true},
      {"A,B,C,D,E,F", "300,A,B,C,D,E", true},  // a sixth flag of a group is ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags + " / " + c.rest);
    EXPECT_EQ(testflags(c.rest, parseflags(c.flags)), c.pass);
  }
  EXPECT_EQ(parseflags("CM,XA  V32B").size(), 2u);
  EXPECT_EQ(parseflags("CM,XA")[0], (std::vector<std::string>{",CM,", ",XA,"}));
}

TEST(NodeBrowserFlags, PhonePrefixes)
{
  vorwahl = "49-631", natvorwahl = "0", intvorwahl = "00";
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"040", "49-40"}, {"0049-40", "49-40"}, {"49-40", "49-40"}, {"", ""}, {"001-1", "1-1"}};
  for (const auto& c : cases) EXPECT_EQ(normphone(c.in), c.out) << c.in;
}

class NodeBrowser : public test::FidoServicesUi {
 protected:
  void SetUp() override
  {
    FidoServicesUi::SetUp();
    resetnodebrowser();
    vorwahl = "49-631", natvorwahl = "0", intvorwahl = "00";
    copyfixture("POINTS2.LST");
    nodeandbosslists();
    nodelist->add(item("POINTS2.LST", nlPointHost, 2));
    ASSERT_TRUE(build().ok);
    opennodeindex(fido("NODELIST.IDX").string());
    deffidobox = "2:240/1";
  }
  void TearDown() override
  {
    resetnodebrowser();
    resetfidofiles();
    resetnodelistdlg();
    forwardkeys.clear();
    patient = false;
    NodelistUi::TearDown();
  }
  // The addresses the scan lists with filter r.
  static std::vector<std::string> addresses(const NodeBRec& r)
  {
    std::vector<std::string> out;
    for (const std::string& l : scannodelists(*nodelist, scanfilter(r), {}).lines)
      out.push_back(nodebrowseraddress(l));
    return out;
  }
  static NodeBRec only(bool fnl, bool snl, bool pl)
  {
    NodeBRec r;
    r.fnl = fnl, r.snl = snl, r.pl = pl;
    return r;
  }
};

using Addrs = std::vector<std::string>;

TEST_F(NodeBrowser, AddressesOfEveryListFormat)
{
  // The nodelist: a Zone line is zone:zone/0, a Host line net/0; lines
  // without a comma are skipped, a number that is none is node 0.
  const Addrs nl = addresses(only(true, false, false));
  ASSERT_GE(nl.size(), 5u);
  EXPECT_EQ(Addrs(nl.begin(), nl.begin() + 5), (Addrs{"2:2/0", "2:24/0", "2:240/0", "2:240/1", "2:240/100"}));
  EXPECT_NE(std::find(nl.begin(), nl.end(), "3:300/1"), nl.end());
  EXPECT_NE(std::find(nl.begin(), nl.end(), "2:240/0"), nl.end());
  // Boss and host pointlists: the boss and host lines are context only;
  // Down and Hold points have their own numbers, another keyword keeps the
  // last point's.
  NodeBRec r = only(false, false, true);
  r.standort = "HAMBURG";
  EXPECT_EQ(addresses(r), (Addrs{"2:240/5.1", "2:240/5.2", "2:240/5.3", "2:240/5.4", "2:240/5.4", "2:240/6.1",
                                 "2:240/5.1", "2:240/5.2"}));
}

TEST_F(NodeBrowser, TextPhoneAddressAndFlagConditions)
{
  struct Case {
    const char* what;
    NodeBRec r;
    Addrs want;
  };
  auto rec = [](auto f) {
    NodeBRec r;
    r.snl = false;
    f(r);
    return r;
  };
  const Case cases[] = {
      {"sysop part, any case", rec([](NodeBRec& r) { r.sysop = "maria"; }), {"2:240/1", "2:241/1", "3:300/1"}},
      {"trailing blank: the name goes on", rec([](NodeBRec& r) { r.sysop = "Anna "; }),
       {"2:240/1", "2:241/1", "3:300/1"}},
      {"trailing blank at the name's end", rec([](NodeBRec& r) { r.sysop = "Berg "; }), {}},
      {"system and location", rec([](NodeBRec& r) { r.boxname = "Node"; r.standort = "ham"; }), {"2:240/1"}},
      {"phone with the national prefix", rec([](NodeBRec& r) { r.telefon = "0421-"; }),
       {"2:241/0", "2:241/1", "2:241/10", "2:241/70000"}},
      {"address part", rec([](NodeBRec& r) { r.nodeadr = "241/1"; }), {"2:241/1", "2:241/10"}},
      {"flags", rec([](NodeBRec& r) { r.flags = "CM"; r.nodeadr = "240/"; }), {"2:240/0", "2:240/1"}},
      {"baud as flag", rec([](NodeBRec& r) { r.flags = "9600"; r.nodeadr = "2:24"; }),
       {"2:24/0", "2:240/0", "2:240/1", "2:240/100", "2:241/0", "2:241/1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Addrs got = addresses(c.r);
    // 70000 is clamped to node 65535.
    for (std::string& a : got)
      if (a == "2:241/65535") a = "2:241/70000";
    EXPECT_EQ(got, c.want);
  }
  // All kinds off: nothing is read.
  EXPECT_TRUE(addresses(only(false, false, false)).empty());
}

TEST_F(NodeBrowser, EscapeIsPolledAfterEveryLine)
{
  NodeScanProgress p;
  int polls = 0;
  p.escape = [&] { return ++polls == 6; };
  const NodeScanResult r = scannodelists(*nodelist, scanfilter(NodeBRec{}), p);
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(polls, 6);
  EXPECT_LE(r.lines.size(), 5u);
}

TEST_F(NodeBrowser, PickANodeAndRequestFiles)
{
  // Filter: sysop "anna", the other lists off; Enter in the list on the
  // first node, button 2 (file request); the request dialog gets the node
  // confirmed (queued Enter), the question for a node without request
  // flags is answered, then the files and Enter twice.
  std::string list, dialog;
  play({"anna", keycr, keycr, keycr, keycr, keycr, keycr, keycr, "N", keycr, keycr, keycr, keyrght, keycr, keycr, "A.ZIP",
        keycr, keycr},
       [&] {
         if (list.empty() && findrow("Anna Maria Berg") > 0)
           for (int y = 1; y <= 25; ++y) list += cells(1, y, 80) + "\n";
         if (dialog.empty() && findrow("Files") > 0)
           for (int y = 1; y <= 25; ++y) dialog += cells(1, y, 80) + "\n";
       });
  patient = true;  // the note after storing the request closes by itself
  nodelistbrowser({});
  EXPECT_EQ(next, script.size());
  EXPECT_NE(list.find(" Node One, Hamburg" + std::string(20, ' ') + "2:240/1" + std::string(11, ' ') + "040-2"),
            std::string::npos)
      << list;
  EXPECT_NE(list.find("2:241/1"), std::string::npos) << list;
  EXPECT_NE(dialog.find("Node One"), std::string::npos) << dialog;
  EXPECT_EQ(slurp(dir + "/REQUEST.DAT"), "2:240/1\r\nA.ZIP\r\n\r\n");
  EXPECT_EQ(autocrash, "");
  ASSERT_TRUE(nb_data);
  EXPECT_EQ(nb_data->sysop, "anna");
  EXPECT_FALSE(nb_data->snl);
}

TEST_F(NodeBrowser, NothingFoundShowsTheErrorAndTheDialogAgain)
{
  // Sysop nobody has; error 2126; the dialog again with the value; Esc.
  play({"nobody here", keycr, keycr, keycr, keycr, keycr, keycr, keycr, keycr, keycr, keyesc});
  nodelistbrowser({});
  EXPECT_EQ(errors, (std::vector<int>{2126}));
  EXPECT_EQ(nb_data->sysop, "nobody here");
}

TEST_F(NodeBrowser, LookupBoxByAddressAndBySysop)
{
  std::string first, second;
  play({"2:240/1", keycr, "Carl Cook", keycr, keyesc}, [&] {
    if (first.empty() && findrow("Node One, Hamburg") > 0)
      for (int y = 1; y <= 25; ++y) first += cells(1, y, 80) + "\n";
    if (second.empty() && findrow("Last, Bremen") > 0)
      for (int y = 1; y <= 25; ++y) second += cells(1, y, 80) + "\n";
  });
  nodelistseek();
  EXPECT_EQ(next, script.size());
  EXPECT_NE(first.find("Anna Maria Berg"), std::string::npos) << first;
  EXPECT_NE(first.find("NODELIST.045"), std::string::npos) << first;
  EXPECT_NE(first.find(" 045 "), std::string::npos) << first;
  EXPECT_NE(second.find("2:241/10"), std::string::npos) << second;
}

}  // namespace
}  // namespace dunrik
