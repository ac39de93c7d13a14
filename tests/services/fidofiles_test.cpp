// The file-request dialog and the node file lists on the headless screen:
// the request dialog with names marked in the node's list, the lines that
// may be marked, the import of a list (plain and zipped, FILE_ID.DIZ
// skipped) into FILELIST.CFG, and the removal of a node's list.
#include "services/fidofiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "fidoservices_fixture.h"
#include "../app/toolkitfakes.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "nodelist/fidorequest.h"
#include "nodelist/nodelistdlg.h"
#include "nodelist/nodelookup.h"
#include "ui/keys.h"
#include "ui/maske.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

using test::slurp;
using test::spit;
namespace fs = std::filesystem;

const taste keyf2{std::string("\0\x3c", 2)};

class FidoFiles : public test::FidoServicesUi {
 protected:
  void SetUp() override
  {
    FidoServicesUi::SetUp();
    filepath = dir + "/DL/";
    fs::create_directories(filepath);
    fakeappdialogs().file_box_ = [this](const std::string&, bool) { return picked; };
    fakescreen().errsound_ = [this] { ++errsounds; };
    nodeandbosslists();
    opennodeindex(fido("NODELIST.IDX").string());
    deffidobox = "2:240/1";
  }
  void TearDown() override
  {
    resetfidofiles();
    resetnodelistdlg();
    fakeappdialogs().file_box_ = nullptr;
    fakescreen().errsound_ = nullptr;
    forwardkeys.clear();
    patient = false;
    NodelistUi::TearDown();
  }
  static std::string screentext()
  {
    std::string s;
    for (int y = 1; y <= 25; ++y) s += cells(1, y, 80) + "\n";
    return s;
  }
  std::string picked;
  int errsounds = 0;
};

const char kList[] =
    "Files of Node One\r\n"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\r\n"
    "FIRST.ZIP   the first file\r\n"
    "            more about it\r\n"
    "SECOND.ARJ  the second file\r\n"
    "\xB3 THIRD.LZH  in a frame\r\n";

TEST_F(FidoFiles, MarkedNamesOfTheListBecomeTheNodesRequests)
{
  spit(fido("FILELIST.CFG"), "# lists\r\n\r\n2:240/1=N1.FL\r\n");
  spit(fido("N1.FL"), kList);
  spit(dir + "/REQUEST.DAT", "2:240/1\r\n\xAE" "crash\xAF\r\nOLD.TXT\r\n\r\n");
  std::string list, last;
  // Node field, the question about requests, F2, mark two lines, Enter in
  // the list (the cursor stays on the files field), then through the form.
  // The list covers the dialog while it is open and is gone afterwards.
  play({keycr, keycr, keyf2, keydown, keydown, " ", keydown, " ", keycr, keycr, keycr, keycr}, [&] {
    last = screentext();
    if (last.find("more about it") != std::string::npos) list = last;
  });
  const std::string result = fidorequest("", "NEW.TXT");
  EXPECT_EQ(result, "");
  EXPECT_NE(list.find("SECOND.ARJ"), std::string::npos) << list;
  EXPECT_EQ(last.find("more about it"), std::string::npos) << last;
  EXPECT_EQ(slurp(dir + "/REQUEST.DAT"),
            "2:240/1\r\n\xAE" "crash\xAF\r\nNEW.TXT OLD.TXT FIRST.ZIP SECOND.ARJ\r\n\r\n");
  EXPECT_EQ(freqlst, "FIDO\\N1.FL");
}

TEST_F(FidoFiles, AnEmptyFieldKeepsOnlyTheCrashMarkAndCallNowNeedsFiles)
{
  spit(dir + "/REQUEST.DAT", "2:240/1\r\n\xAE" "crash\xAF\r\n>A.ZIP\r\n\r\n");
  // Clear the field (Ctrl-Y), answer "call now" yes: no files, no call.
  play({keycr, keycr, taste{"\x19", 1}, keycr, "J", keycr});
  EXPECT_EQ(fidorequest("", ""), "");
  EXPECT_EQ(slurp(dir + "/REQUEST.DAT"), "2:240/1\r\n\xAE" "crash\xAF\r\n\r\n");
  play({keycr, keycr, "X.ZIP", keycr, "J", keycr});
  EXPECT_EQ(fidorequest("", ""), "2:240/1");
}

TEST_F(FidoFiles, LinesThatMayBeMarked)
{
  struct Case {
    const char* line;
    bool ok;
  } const cases[] = {{"FILE.ZIP  text", true}, {"  continued", false}, {" \x01x", false}, {"", false},
                     {"\xC4\xC4\xC4", false},   {"\xDF", false},       {"\xDFX", true},  {" X.ZIP", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    errsounds = 0;
    EXPECT_EQ(fstestmark(c.line, false), c.ok);
    EXPECT_EQ(errsounds, c.ok ? 0 : 1);
    EXPECT_EQ(fstestmark(c.line, true), c.ok);
    EXPECT_EQ(errsounds, c.ok ? 0 : 1);
  }
  EXPECT_EQ(filelistname("  \xB3 THIRD.LZH\tx"), "THIRD.LZH");
}

TEST_F(FidoFiles, ImportingAListReplacesTheNodesLineAndDropsStaleOnes)
{
  spit(fido("FILELIST.CFG"), "# x\r\n\r\n2:240/1=OLD.FL\r\n2:240/7=GONE.FL\r\n2:240/3=NODEONE.FL\r\n");
  spit(fido("OLD.FL"), "old");
  spit(fido("NODEONE.FL"), "other node, same name");
  spit(filepath + "NODEONE.TXT", kList);
  picked = filepath + "NODEONE.TXT";
  // File dialog, node field typed, delete the picked file: yes.
  // File dialog, node, replace NODEONE.FL, delete the picked file.
  play({keycr, taste{"\x19", 1}, "240/1", keycr, keycr, keycr});
  patient = true;
  readfidolist();
  EXPECT_EQ(next, script.size());
  EXPECT_EQ(slurp(fido("NODEONE.FL")), kList);
  EXPECT_FALSE(fs::exists(filepath + "NODEONE.TXT"));
  EXPECT_TRUE(fs::exists(fido("OLD.FL")));  // unreferenced, not deleted
  const std::string cfg = slurp(fido("FILELIST.CFG"));
  EXPECT_EQ(cfg.substr(cfg.find("\r\n\r\n") + 4), "2:240/1=NODEONE.FL\r\n");
  FidoAdr fa;
  splitfido("2:240/1", fa, 2);
  EXPECT_EQ(getfilelist(fa), "FIDO\\NODEONE.FL");
}

TEST_F(FidoFiles, AZippedListSkipsFileIdDiz)
{
  const std::string src = dir + "/src";
  fs::create_directories(src);
  spit(src + "/FILE_ID.DIZ", "about");
  spit(src + "/LIST.TXT", kList);
  test::pack("zip", filepath + "LISTS.ZIP", src, {"FILE_ID.DIZ", "LIST.TXT"});
  picked = filepath + "LISTS.ZIP";
  play({keycr, taste{"\x19", 1}, "2:240/1", keycr, "N"});
  patient = true;
  readfidolist();
  EXPECT_EQ(next, script.size());
  EXPECT_EQ(slurp(fido("LIST.FL")), kList);
  EXPECT_TRUE(fs::exists(filepath + "LISTS.ZIP"));
  EXPECT_FALSE(fs::exists(fido("FILE_ID.DIZ")));
  // Only FILE_ID.DIZ: nothing to import.
  fs::remove(filepath + "LISTS.ZIP");
  test::pack("zip", filepath + "DIZ.ZIP", src, {"FILE_ID.DIZ"});
  picked = filepath + "DIZ.ZIP";
  errortexts.clear();
  std::string box;
  play({keycr, taste{"\x19", 1}, "2:240/1", keycr, keycr}, [&] {
    if (box.empty() && findrow("The archive") > 0) box = screentext();
  });
  readfidolist();
  EXPECT_NE(box.find("The archive holds no file list."), std::string::npos) << box;
}

TEST_F(FidoFiles, DeletingANodesListKeepsTheOthers)
{
  spit(fido("FILELIST.CFG"), "# x\r\n\r\n2:240/1=N1.FL\r\n2:240/7=N7.FL\r\n");
  spit(fido("N1.FL"), kList);
  spit(fido("N7.FL"), kList);
  play({keycr, "Y"});
  patient = true;
  delfidolist();
  EXPECT_EQ(next, script.size());
  EXPECT_FALSE(fs::exists(fido("N1.FL")));
  EXPECT_TRUE(fs::exists(fido("N7.FL")));
  EXPECT_EQ(slurp(fido("FILELIST.CFG")), "# x\r\n\r\n2:240/7=N7.FL\r\n");
  // A hostile list name is never deleted outside the Fido directory.
  spit(dir + "/KEEP.FL", "mine");
  spit(fido("FILELIST.CFG"), "2:240/7=../KEEP.FL\r\n2:240/1=N7.FL\r\n");
  play({keycr, "Y"});
  delfidolist();
  EXPECT_TRUE(fs::exists(dir + "/KEEP.FL"));
  patient = false;
  // No lists at all: error 2119.
  fs::remove(fido("FILELIST.CFG"));
  errors.clear();
  delfidolist();
  EXPECT_EQ(errors, std::vector<int>{2119});
}

}  // namespace
}  // namespace dunrik
