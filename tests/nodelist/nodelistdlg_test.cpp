// The nodelist dialogs on the headless screen: adding lists by name and
// from archives made with Debian's zip and arj, duplicates, the format
// guessed from the content, the entry dialog, shrinking with our own
// binary, the address test, the pick list of nodes with file lists and
// the address dialog.
#include "nodelist/nodelistdlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <filesystem>

#include "../app/toolkitfakes.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "nodelist_ui_fixture.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelookup.h"
#include "ui/keys.h"
#include "ui/maske.h"
#include "base/strings.h"
#include "msgformat/addresstext.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

using test::slurp;
using test::spit;
namespace fs = std::filesystem;

// Accepts an entry mask at once, also from a field that is not the last one.
const taste kCtrlEnter{"\n", 1};

// Drives the dialogs with played keys. The file dialog is replaced by a hook that returns picked,
// and error sounds are counted instead of played. The base fixture records the numbered errors, so
// a test can check the return value, the errors and the files left in the Fido directory together.
class NodelistDialogs : public test::NodelistUi {
 protected:
  // The base class goes first, since it sets up the screen and directories used here. The hooks
  // capture this, so TearDown has to take them out again before the fixture object goes away.
  void SetUp() override
  {
    NodelistUi::SetUp();
    resetnodelistdlg();
    ownpath = dir + "/";
    masksetwrapmode(endonlast);
    download = dir + "/DL/";
    fs::create_directories(download);
    fakeappdialogs().file_box_ = [this](const std::string&, bool) { return picked; };
    fakescreen().errsound_ = [this] { ++errsounds; };
  }
  void TearDown() override
  {
    resetnodelistdlg();
    fakeappdialogs().file_box_ = nullptr;
    fakescreen().errsound_ = nullptr;
    forwardkeys.clear();
    NodelistUi::TearDown();
  }
  // Removes lists, configuration and index alike, so that one pass of a table cannot find the
  // files of the pass before it.
  void clearfido() const
  {
    for (const auto& e : fs::directory_iterator(root / "FIDO")) fs::remove_all(e.path());
  }
  // Picks path in the file dialog and runs the add dialog with the keys
  // after the file dialog's Enter.
  bool add(const std::string& path, std::vector<taste> keys = {})
  {
    // The file dialog hook reads picked only when it is called, so the path must be in place
    // before newnodeentry runs.
    picked = path;
    keys.insert(keys.begin(), keycr);
    // The extra lambda looks up onscreen at each call, so a test only has to assign the member
    // before it calls add.
    play(std::move(keys), [this] { onscreen(); });
    try {
      return newnodeentry();
    } catch (...) {
      // Prints what the dialogs showed at the moment of the exception, which would otherwise be
      // lost, and passes the exception on to the test.
      std::cerr << screentext();
      throw;
    }
  }
  // The whole screen, one text.
  static std::string screentext()
  {
    // Rows and columns count from 1. Each of the 25 rows ends in a line feed, so a search cannot
    // match text that runs from one row into the next.
    std::string s;
    for (int y = 1; y <= 25; ++y) s += cells(1, y, 80) + "\n";
    return s;
  }
  std::function<void()> onscreen = [] {};
  std::string download, picked;
  int errsounds = 0;
};

// The name alone, or the name inside an archive, settles most of the entry. NODELIST.45 and
// NODELIST.045 both give number 45 and are stored as NODELIST.045, and POINTS24.045 gives format
// 2, zone 2 and the update name PR24DIFF.###.
TEST_F(NodelistDialogs, ListsRecognisedByNameNeedNoDialog)
{
  const std::string nl = slurp(fs::path(DUNRIK_TEST_DATA) / "nodelist" / "NODELIST.045");
  spit(download + "NODELIST.045", nl);
  spit(download + "NODELIST.45", nl);
  spit(download + "POINTS24.045", ";points\r\nHost,240/5\r\n");
  // The address 2:240/5 stands only in this comment line of the list, and the case below expects
  // it as zone, net and node of the entry.
  spit(download + "MY.PVT", ";private points of 2:240/5\r\n,1,P,Hamburg,Pia,-,300\r\n");
  spit(download + "FILE_ID.DIZ", "The nodelist of this week\r\n");
  // The description file is packed along with the list, so the import has to pick the right
  // member. The number 45 can come only from the packed name, as NODELIST.ZIP holds none.
  test::pack("zip", download + "NODELIST.ZIP", download, {"FILE_ID.DIZ", "NODELIST.045"});
  test::pack("arj", download + "NODELIST.ARJ", download, {"FILE_ID.DIZ", "NODELIST.045"});
  struct Case {
    const char* file;
    const char* listfile;
    int number;
    const char *update, *archive;
    int format, zone, net, node;
    bool dodiff, delupdate;
    const char* stored;  // the file in the Fido directory
  };
  const Case cases[] = {
      {"NODELIST.045", "NODELIST.###", 45, "NODEDIFF.###", "NODEDIFF.Z##", 1, 0, 0, 0, true, false, "NODELIST.045"},
      {"NODELIST.ZIP", "NODELIST.###", 45, "NODEDIFF.###", "NODEDIFF.Z##", 1, 0, 0, 0, true, false, "NODELIST.045"},
      {"NODELIST.ARJ", "NODELIST.###", 45, "NODEDIFF.###", "NODEDIFF.Z##", 1, 0, 0, 0, true, false, "NODELIST.045"},
      {"NODELIST.45", "NODELIST.###", 45, "NODEDIFF.###", "NODEDIFF.Z##", 1, 0, 0, 0, true, false, "NODELIST.045"},
      {"POINTS24.045", "POINTS24.###", 45, "PR24DIFF.###", "PR24DIFF.Z##", 2, 2, 0, 0, true, false, "POINTS24.045"},
      {"MY.PVT", "MY.PVT", 0, "MY.PVT", "", 3, 2, 240, 5, false, true, "MY.PVT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    clearfido();
    // Four of the cases lead to the same NODELIST.###, and a list left over from the pass before
    // would make the next one a duplicate, which is refused with error 1009.
    nodelist->clearitems();
    errors.clear();
    ASSERT_TRUE(add(download + c.file));
    ASSERT_EQ(nodelist->count(), 1);
    const TNodeListItem& it = nodelist->getitem(0);
    EXPECT_EQ(it.flistfile, c.listfile);
    EXPECT_EQ(it.fnumber, c.number);
    EXPECT_EQ(it.fupdatefile, c.update);
    EXPECT_EQ(it.fupdatearc, c.archive);
    EXPECT_EQ(it.fformat, c.format);
    EXPECT_EQ(it.fzone, c.zone);
    EXPECT_EQ(it.fnet, c.net);
    EXPECT_EQ(it.fnode, c.node);
    EXPECT_EQ(it.fdodiff, c.dodiff);
    EXPECT_EQ(it.fdelupdate, c.delupdate);
    EXPECT_EQ(nodelist->getfilename(0), c.stored);
    EXPECT_TRUE(fs::exists(fido(c.stored)));
    EXPECT_FALSE(fs::exists(fido("FILE_ID.DIZ")));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(next, 1u);  // no dialog asked anything
  }
  // The file picked stays where it was.
  EXPECT_TRUE(fs::exists(download + "NODELIST.045"));
}

// NL.ZIP has a name unlike the configured list, so the duplicate can be noticed only by the name
// of the list packed in it. Both attempts give error 1009 and leave the single entry alone. A file
// that does not exist gives error 22 instead.
TEST_F(NodelistDialogs, AListAlreadyConfiguredIsRefused)
{
  const std::string nl = slurp(fs::path(DUNRIK_TEST_DATA) / "nodelist" / "NODELIST.045");
  spit(download + "NODELIST.045", nl);
  spit(download + "FILE_ID.DIZ", "x\r\n");
  test::pack("zip", download + "NL.ZIP", download, {"FILE_ID.DIZ", "NODELIST.045"});
  ASSERT_TRUE(add(download + "NODELIST.045"));
  for (const char* f : {"NODELIST.045", "NL.ZIP"}) {
    SCOPED_TRACE(f);
    errors.clear();
    EXPECT_FALSE(add(download + f));
    EXPECT_EQ(errors, std::vector<int>{1009});
    EXPECT_EQ(nodelist->count(), 1);
  }
  errors.clear();
  EXPECT_FALSE(add(download + "MISSING.LST"));
  EXPECT_EQ(errors, std::vector<int>{22});
}

// The name OTHER.LST says nothing, so the content decides which format the dialog proposes: a Boss
// line gives format 5, a Point line format 4, anything else here format 1. Accepting stores the
// entry and copies the list; Esc returns false and adds nothing.
TEST_F(NodelistDialogs, OtherListsOpenTheEntryDialogWithTheFormatGuessed)
{
  struct Case {
    const char* what;
    std::string content;
    const char* shown;  // the format field
    const char* zone;   // the zone field
    bool accept;
    int format, zone_after;
  };
  // These 199 comment lines and the ";one more" of the case make 200, so the Boss line is number
  // 201. The case expects plain "nodelist", which means that the guess does not look that far.
  const std::string lines199 = [] {
    std::string s;
    for (int i = 0; i < 199; ++i) s += ";comment\r\n";
    return s;
  }();
  const Case cases[] = {
      {"a Boss line", ";boss list\r\nBoss,2:240/5\r\n,1,P,Here,Pia,-,300\r\n", "points (boss)", "", true, 5, 2},  // parsed as an address
      {"a Point line", "Host,240,N,Here,Hal,-,300\r\nPoint,1,P,Here,Pia,-,300\r\n", "nodelist+points", "2", true, 4,
       2},
      {"neither", ";just\r\n,1,N,Here,Nora,-,300\r\n", "nodelist", "", true, 1, 0},
      {"a Boss line as line 201", lines199 + ";one more\r\nBoss,2:240/5\r\n", "nodelist", "", true, 1, 0},
      {"Esc adds nothing", "Boss,2:240/5\r\n", "points (boss)", "", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nodelist->clearitems();
    clearfido();
    spit(download + "OTHER.LST", c.content);
    std::string format, zone;
    onscreen = [&] {
      // The hook also runs while no mask or a smaller one is open, where reading the fields would
      // fail. Seven fields or more mark the entry dialog, and fields are counted from 1.
      if (masks == 0 || amaskp->felder < 7) return;
      format = amaskp->fld[1]->cont;
      zone = amaskp->fld[2]->cont;
    };
    EXPECT_EQ(add(download + "OTHER.LST", {c.accept ? kCtrlEnter : keyesc}), c.accept);
    EXPECT_EQ(trim(format), c.shown);
    EXPECT_EQ(trim(zone), c.zone);
    EXPECT_EQ(nodelist->count(), c.accept ? 1 : 0);
    if (c.accept) {
      EXPECT_EQ(nodelist->getitem(0).fformat, c.format);
      EXPECT_EQ(nodelist->getitem(0).fzone, c.zone_after);
      EXPECT_TRUE(fs::exists(fido("OTHER.LST")));
    }
  }
}

// Two steps down lead to the update file field, and ten backspaces remove the ten characters of
// "PNTUPD.###". With the name gone, fields 5 to 7 are disabled and the difference option is
// switched off, but the processor text and the address survive.
TEST_F(NodelistDialogs, ClearingTheUpdateFileDisablesItsFields)
{
  TNodeListItem it = item("POINTS.###", nlPointNode, 2, 240, 5);
  it.fnumber = 7;
  it.fupdatefile = "PNTUPD.###";
  it.fprocessor = "conv $FILE";
  it.fdodiff = true;
  std::vector<bool> enabled;
  play({keydown, keydown, keyend, keybs, keybs, keybs, keybs, keybs, keybs, keybs, keybs, keybs, keybs, kCtrlEnter},
       [&] {
         if (masks == 0 || amaskp->felder < 7) return;
         enabled = {amaskp->fld[5]->enabled, amaskp->fld[6]->enabled, amaskp->fld[7]->enabled};
       });
  // Starts as true, so the check after the call shows that editnlentry itself clears it when the
  // mask is accepted.
  bool brk = true;
  editnlentry(it, brk);
  EXPECT_FALSE(brk);
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(it.fupdatefile, "");
  EXPECT_FALSE(it.fdodiff);
  EXPECT_EQ(it.fprocessor, "conv $FILE");
  EXPECT_EQ(it.fzone, 2);
  EXPECT_EQ(it.fnet, 240);
  EXPECT_EQ(it.fnode, 5);
  // Esc leaves the entry as it was.
  TNodeListItem before = it;
  play({keyesc});
  editnlentry(it, brk);
  EXPECT_TRUE(brk);
  EXPECT_EQ(it.flistfile, before.flistfile);
  EXPECT_EQ(it.fformat, before.fformat);
}

// shrinkargs returns an empty vector when it refuses. Each word must be a zone or zone:net, and
// several spaces between words do no harm. One bad word rejects the whole setting, as in "2
// $(id)", and so does an empty setting or a list name that leads out of the directory.
TEST_F(NodelistDialogs, ShrinkArgumentsAreCheckedWordByWord)
{
  struct Case {
    const char* list;
    const char* zones;
    bool ok;
  };
  const Case cases[] = {{"NODELIST.045", "2", true},
                        {"NODELIST.045", "2:24 3  1:100", true},
                        {"NODELIST.045", "2;touch x", false},
                        {"NODELIST.045", "2 $(id)", false},
                        {"NODELIST.045", "2:", false},
                        {"NODELIST.045", ":24", false},
                        {"NODELIST.045", "", false},
                        {"../NODELIST.045", "2", false},
                        {"-x", "2", true}};  // a path in the Fido directory, never an option
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " / " + c.zones);
    const auto args = shrinkargs(c.list, c.zones);
    EXPECT_EQ(!args.empty(), c.ok);
    if (c.ok) {
      EXPECT_EQ(args[0], "Saprel");
      EXPECT_EQ(args[1], "-s");
      EXPECT_EQ(args[2], fido(c.list).string());
    }
  }
}

// The program to run comes from the environment variable DUNRIK_BIN, or else from the build
// directory. Shrinking to zone 2 must remove 3:300/1 and keep 2:240/1, and asking through
// getnodeinfo shows that the index follows the shortened list.
TEST_F(NodelistDialogs, ShrinkingRunsOurOwnToolAndRebuildsTheIndex)
{
  const char* bin = std::getenv("DUNRIK_BIN");
  ownprogram = bin != nullptr ? bin : std::string(DUNRIK_BINARY_DIR) + "/dunrik";
  nodeandbosslists();
  opennodeindex(fido("NODELIST.IDX").string());
  ASSERT_TRUE(nodelist->fopen);
  nodeinfo ni;
  getnodeinfo("3:300/1", ni, 1);
  // Without this the later "not found" would prove nothing, as the node might have been absent
  // from the start.
  ASSERT_TRUE(ni.found);
  shrinknodes = "2";
  EXPECT_TRUE(shrinknodelist(true));
  EXPECT_TRUE(errors.empty());
  getnodeinfo("3:300/1", ni, 1);
  EXPECT_FALSE(ni.found);
  getnodeinfo("2:240/1", ni, 1);
  EXPECT_TRUE(ni.found);
  // A setting that is not zones runs nothing.
  const std::string before = slurp(fido("NODELIST.045"));
  // The setting is refused with error 2114 before anything is run: the list stays the same byte
  // for byte and the file named in the backquotes does not appear.
  shrinknodes = "2 `touch PWNED`";
  EXPECT_FALSE(shrinknodelist(false));
  EXPECT_EQ(errors, std::vector<int>{2114});
  EXPECT_EQ(slurp(fido("NODELIST.045")), before);
  EXPECT_FALSE(fs::exists(dir + "/PWNED"));
}

// reqtestnode rewrites the text in place when it accepts it. "240/1" gains the default zone 2, and
// a sysop name becomes the address of that sysop's node. Unlisted addresses give error 2115,
// "2:0/0" sounds as well, while "0" and an unknown name fail without a recorded error.
TEST_F(NodelistDialogs, AddressFieldsTakeAddressesAndSysopNames)
{
  nodeandbosslists();
  opennodeindex(fido("NODELIST.IDX").string());
  struct Case {
    const char* typed;
    bool ok;
    const char* result;
    std::vector<int> errors;
    int sounds;
  };
  const Case cases[] = {
      {"240/1", true, "2:240/1", {}, 0},
      {"2:240/5.1", true, "2:240/5.1", {}, 0},
      {"2:240/5.9", true, "2:240/5", {}, 0},  // an unlisted point falls back to its boss
      {"Zed Zulu", true, "2:240/7", {}, 0},
      {"2:240/99", false, "", {2115}, 0},
      {"5", false, "", {2115}, 0},  // net 2, node 5: not listed
      {"2:0/0", false, "", {2115}, 1},
      {"0", false, "", {}, 0},
      {"Nobody Here", false, "", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    errors.clear();
    errsounds = 0;
    std::string s = c.typed;
    EXPECT_EQ(reqtestnode(s), c.ok);
    if (c.ok) {
      EXPECT_EQ(s, c.result);
    }
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(errsounds, c.sounds);
  }
}

TEST_F(NodelistDialogs, ThePickListOfNodesWithFileLists)
{
  nodeandbosslists();
  opennodeindex(fido("NODELIST.IDX").string());
  spit(fido("FILELIST.CFG"), "# file lists\r\n\r\n2:240/1=N1.FL\r\n2:240/7 = EMPTY.FL\r\n9:9/9=FAR.FL\r\n");
  spit(fido("N1.FL"), std::string(3000, 'x'));
  spit(fido("EMPTY.FL"), "");
  spit(fido("FAR.FL"), "y");
  struct Case {
    std::vector<taste> keys;
    bool del;
    const char* picked;
    bool queued;
  };
  const Case cases[] = {{{keycr}, false, "2:240/1", true},
                        {{keydown, keycr}, false, "9:9/9", false},
                        {{keycr}, true, "2:240/1", false},
                        {{keyesc}, false, "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picked);
    delfilelist = c.del;
    forwardkeys.clear();
    std::string screen;
    play(c.keys, [&] { screen = screentext(); });
    customrec cr;
    nodeselproc(cr);
    EXPECT_EQ(cr.brk, std::string(c.picked).empty());
    if (!cr.brk) {
      EXPECT_EQ(cr.s, c.picked);
    }
    // The length 3 is given because the text holds a zero byte, which would end a plain C string.
    // Keys are queued only for a listed node picked while delfilelist is off.
    EXPECT_EQ(forwardkeys, c.queued ? std::string("\r\0\x3c", 3) : std::string());
    EXPECT_NE(screen.find(" 2:240/1        Node One, Hamburg"), std::string::npos) << screen;
    EXPECT_NE(screen.find("N1           3k"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" 9:9/9          ???"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("EMPTY"), std::string::npos) << screen;
  }
  forwardkeys.clear();
}

// The address to ask for is offered from deffidobox, so Enter is enough to take it. After success
// the box with the node's data is still open, so the test reads the screen first and then closes
// the box itself.
TEST_F(NodelistDialogs, TheAddressDialogShowsTheNode)
{
  nodeandbosslists();
  opennodeindex(fido("NODELIST.IDX").string());
  deffidobox = "2:240/1";
  FidoAdr fa;
  nodeinfo ni;
  bool brk = true;
  std::int32_t x = 0, y = 0;
  // The node takes no file requests: the question, answered yes.
  play({keycr, keycr});
  getfaddress(true, "Request", fa, ni, brk, x, y);
  ASSERT_FALSE(brk);
  const std::string screen = screentext();
  closebox();
  EXPECT_EQ(makefidoadr(fa, true), "2:240/1");
  EXPECT_NE(screen.find("Node One, Hamburg (2:240/1)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("49-40-2"), std::string::npos) << screen;
  // Not listed: error 2116 and a break.
  fa = FidoAdr{};
  // This address is not in the lists, so Enter does not finish the dialog and the Esc after it is
  // needed to leave.
  deffidobox = "2:240/99";
  errors.clear();
  play({keycr, keyesc});
  getfaddress(false, "Node", fa, ni, brk, x, y);
  EXPECT_TRUE(brk);
}

}  // namespace
}  // namespace dunrik
