// The colour set: defaults, the colour file read and written, and the
// colours handed to the menu engine, forms, viewer, help and file selector.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "app/colours.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "base/resource.h"
#include "platform/fileenv.h"
#include "ui/helpkeys.h"
#include "ui/helpview.h"
#include "ui/keyhelp.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/menu.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

class Colours : public ::testing::Test {
 protected:
  void SetUp() override
  {
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
    resetcolours();
    resetunder("base/upcalls/");
    resetmenus();
    savedownpath = ownpath;
    savedlist = listcolors;
    ownpath = dir.path();
    fakescreen().tfehler_ = [this](const std::string& t, int s) { errors.push_back(t + "|" + std::to_string(s)); };
    fakescreen().rfehler1_ = [this](int nr, const std::string& s) { errors.push_back(std::to_string(nr) + "|" + s); };
    defaultcolors();
  }
  void TearDown() override
  {
    ownpath = savedownpath;
    listcolors = savedlist;
    initmaskeunit();
    closeresource();
    resetcolours();
    resetunder("base/upcalls/");
    resetmenus();
    resethelpkeys();
    resetkeyhelp();
  }
  void writefile(const std::string& text)
  {
    std::ofstream(dir / "DUNRIK.COL", std::ios::binary) << text;
  }
  std::string readfile()
  {
    std::ifstream in(dir / "DUNRIK.COL", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  test::Scratch dir;
  std::string savedownpath;
  listcol savedlist;
  std::vector<std::string> errors;
};

TEST_F(Colours, DefaultsFillTheQuoteLevelsInThrees)
{
  EXPECT_EQ(col.colmenu, (ColArr{0x70, 0x70, 0x70, 0x70}));
  EXPECT_EQ(col.colmenuseldis, (ColArr{0x13, 0x13, 0x13, 0x13}));
  EXPECT_EQ(col.coltline, 0x04);
  EXPECT_EQ(col.coldiabuttons, 0x8f);
  EXPECT_EQ(col.colsel2bar, 0x4e);
  EXPECT_EQ(col.colborder, 0x00);
  const std::uint8_t q[] = {0x03, 0x0c, 0x02}, h[] = {0x0b, 0x0e, 0x0a};
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(col.collistquote[i], q[(i - 1) % 3]) << i;
    EXPECT_EQ(col.collistqhigh[i], h[(i - 1) % 3]) << i;
    EXPECT_EQ(col.coleditquote[i], q[(i - 1) % 3]) << i;
  }
}

TEST_F(Colours, NoFileKeepsTheDefaultsSilently)
{
  const ColRec before = col;
  readcolors();
  EXPECT_EQ(col, before);
  EXPECT_TRUE(errors.empty());
}

// One file per case, and what it must change (everything else keeps its
// default).
TEST_F(Colours, ReaderCases)
{
  struct Case {
    const char* file;
    std::function<void(ColRec&)> expect;
  };
  const Case cases[] = {
      // Two values: the first two fields of the group, the rest untouched.
      {"hotkeys=1 2\n", [](ColRec& c) { c.colkeys = 1, c.colkeyshigh = 2; }},
      // Plain message colour 3 while the priorities stand at 7: they follow;
      // a later priority line of sevens is overridden by the same rule.
      {"msgs=3\n", [](ColRec& c) { c.colmsgs = c.colmsgsprio1 = c.colmsgsprio2 = c.colmsgsprio4 = c.colmsgsprio5 = 3; }},
      {"msgs=3\npriority=7 7 7 7\n",
       [](ColRec& c) { c.colmsgs = c.colmsgsprio1 = c.colmsgsprio2 = c.colmsgsprio4 = c.colmsgsprio5 = 3; }},
      // The header set to 5 with its highlight left at 7: both 5.
      {"lister=7 2 $30 $71 $0c 3 7 5\n", [](ColRec& c) { c.collistheader = c.collistheaderhigh = 5; }},
      // 300 and a word are skipped; the next values move up.
      {"hotkeys=300 5 zz 6 $1g -1\n", [](ColRec& c) { c.colkeys = 5, c.colkeyshigh = 6; }},
      // Names in any case, values in decimal and hex, blanks between values.
      {"DIALOG=1\nTrennLinien =   $0F\n", [](ColRec& c) { c.coldialog = 1; }},
      {"  Dialog=$1f\n", [](ColRec& c) { c.coldialog = 0x1f; }},
      // Comments, empty lines and lines without "=" are skipped.
      {"# hotkeys=1\n\nhotkeys 2 3\r\n", [](ColRec&) {}},
      // A menu level by its digit.
      {"menue2=1 2 3 4 5 6 7\nmenue4=9\n",
       [](ColRec& c) {
         c.colmenu[2] = 1, c.colmenuhigh[2] = 2, c.colmenuinv[2] = 3, c.colmenuinvhi[2] = 4, c.colmenudis[2] = 5,
         c.colmenuseldis[2] = 6;
       }},
      // The quote levels 2..9 of the lister, its highlights, the editor's.
      {"quotes=1 2 3 4 5 6 7 8 11 12 13 14 15 16 17 18 21 22 23 24 25 26 27 28\n",
       [](ColRec& c) {
         for (int i = 2; i <= 9; ++i) {
           c.collistquote[i] = static_cast<std::uint8_t>(i - 1);
           c.collistqhigh[i] = static_cast<std::uint8_t>(i + 9);
           c.coleditquote[i] = static_cast<std::uint8_t>(i + 19);
         }
       }},
      // A hand-edited sel1 line sets the fifth colour too.
      {"sel1=1 2 3 4 5\n", [](ColRec& c) { c.colselbox = 1, c.colselrahmen = 2, c.colselhigh = 3, c.colselbar = 4, c.colselbarhigh = 5; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    defaultcolors();
    ColRec want = col;
    k.expect(want);
    writefile(k.file);
    errors.clear();
    readcolors();
    EXPECT_EQ(col, want);
  }
}

TEST_F(Colours, UnknownGroupGivesTheTimedErrorAndTheOtherLinesApply)
{
  writefile("Dialog =3\nhotkeys=9\nfarben=1\n");
  readcolors();
  const std::string text = getres(213);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], text + "DIALOG |60");
  EXPECT_EQ(errors[1], text + "FARBEN|60");
  EXPECT_EQ(col.colkeys, 9);
  EXPECT_EQ(col.coldialog, 0x70);
}

TEST_F(Colours, WrittenFileReadsBackExceptTheFifthSelectionColour)
{
  // Every field a value of its own.
  std::uint8_t v = 1;
  ColRec& c = col;
  for (auto* a : {&c.colmenu, &c.colmenuhigh, &c.colmenuinv, &c.colmenuinvhi, &c.colmenudis, &c.colmenuseldis})
    for (auto& x : *a) x = v++;
  for (auto* a : {&c.collistquote, &c.collistqhigh, &c.coleditquote})
    for (int i = 1; i <= 9; ++i) (*a)[i] = v++;
  for (std::uint8_t* f :
       {&c.colkeys, &c.colkeyshigh, &c.colkeysact, &c.colkeysacthi, &c.coltline, &c.colbretter, &c.colbretterinv,
        &c.colbretterhi, &c.colbrettertr, &c.colmsgs, &c.colmsgshigh, &c.colmsgsinv, &c.colmsgsinfo, &c.colmsgsuser,
        &c.colmsgsinvuser, &c.colmsgsprio1, &c.colmsgsprio2, &c.colmsgsprio4, &c.colmsgsprio5, &c.colmbox,
        &c.colmboxrahmen, &c.colmboxhigh, &c.coldialog, &c.coldiarahmen, &c.coldiahigh, &c.coldiainp,
        &c.coldiamarked, &c.coldiaarrows, &c.coldiasel, &c.coldiaselbar, &c.coldiabuttons, &c.colselbox,
        &c.colselrahmen, &c.colselhigh, &c.colselbar, &c.colselbarhigh, &c.colsel2box, &c.colsel2rahmen,
        &c.colsel2high, &c.colsel2bar, &c.colbutton, &c.colbuttonhigh, &c.colbuttonarr, &c.colutility,
        &c.colutihigh, &c.colutiinv, &c.colhelp, &c.colhelphigh, &c.colhelpqvw, &c.colhelpslqvw, &c.collisttext,
        &c.collistmarked, &c.collistselbar, &c.collistfound, &c.colliststatus, &c.collistscroll, &c.collistheader,
        &c.collistheaderhigh, &c.collisthigh, &c.collistsignatur, &c.coledittext, &c.coleditstatus,
        &c.coleditmarked, &c.coleditmessage, &c.coledithead, &c.coleditendmark, &c.coleditmenu, &c.coleditmenuhi,
        &c.coleditmenuinv, &c.coledithiinv, &c.colarcstat, &c.colmapsbest, &c.colmailer, &c.colmailerhigh,
        &c.colmailerhi2, &c.colborder})
    *f = v++;
  ASSERT_LT(v, 255);
  const ColRec written = col;
  ASSERT_TRUE(savecolors());
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(dir.entries(), 1);  // no temporary file left beside it

  const std::string text = readfile();
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "## " + getres(241));
  EXPECT_NE(text.find("\r\n\r\nMenue0=$01 $05 $09 $0d $11 $15 \r\nMenue1="), std::string::npos) << text;
  // The selection lists get four values.
  const auto sel1 = text.find("Sel1=");
  ASSERT_NE(sel1, std::string::npos);
  EXPECT_EQ(text.substr(sel1, text.find("\r\n", sel1) - sel1).size(), 5u + 4 * 4);

  defaultcolors();
  readcolors();
  ColRec want = written;
  want.colselbarhigh = 0x1f;
  EXPECT_EQ(col, want);
}

TEST_F(Colours, FailedSaveKeepsTheOldFileAndReportsError107)
{
  // The name is taken by a directory: the rename fails, the temporary
  // file goes again.
  std::filesystem::create_directory(dir / "DUNRIK.COL");
  std::ofstream(dir / "DUNRIK.COL/keep") << "x";
  EXPECT_FALSE(savecolors());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "107|DUNRIK.COL");
  EXPECT_EQ(dir.entries(), 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "DUNRIK.COL/keep"));

  // A directory that does not exist.
  errors.clear();
  ownpath = dir / "missing/";
  EXPECT_FALSE(savecolors());
  EXPECT_EQ(errors, std::vector<std::string>{"107|DUNRIK.COL"});

  // A full disk while writing: the old file stays as it was, nothing else
  // is left beside it.
  ownpath = dir.path();
  std::filesystem::remove_all(dir / "DUNRIK.COL");
  writefile("hotkeys=1\n");
  for (const auto fault : {FaultyFileEnv::Fault::nospace, FaultyFileEnv::Fault::ioerror,
                           FaultyFileEnv::Fault::shortwrite}) {
    FaultyFileEnv env;
    ScopedFileEnv scoped(env);
    env.failwrite(1, fault);
    errors.clear();
    EXPECT_FALSE(savecolors());
    EXPECT_TRUE(env.fired());
    EXPECT_EQ(errors, std::vector<std::string>{"107|DUNRIK.COL"});
    EXPECT_EQ(readfile(), "hotkeys=1\n");
    EXPECT_EQ(dir.entries(), 1);
  }

  // A save over an existing file replaces it whole.
  ownpath = dir.path();
  std::filesystem::remove_all(dir / "DUNRIK.COL");
  writefile("hotkeys=1\n");
  errors.clear();
  EXPECT_TRUE(savecolors());
  EXPECT_EQ(readfile().find("hotkeys=1"), std::string::npos);
  EXPECT_EQ(dir.entries(), 1);
}

TEST_F(Colours, SetcolorsHandsTheColoursOut)
{
  int frame = -1;
  colourreceivers.fileselframe = [&](std::uint8_t f) { frame = f; };
  col.coldialog = 0x3a;
  col.colmenuinv[1] = 0x42;
  col.collistqhigh[1] = 0x55;
  col.colselrahmen = 0x66;
  col.coledithead = 0x4f;
  setcolors();
  const colrec form = formcolours();
  EXPECT_EQ(form.colback, 0x3a);
  EXPECT_EQ(form.colfeldname, 0x3a);
  EXPECT_EQ(form.coldisabled, 0x33);  // the background as both colours
  EXPECT_EQ(form.colfeldnorm, 0x1e);
  EXPECT_EQ(form.colfeldinput, 0x1e);
  EXPECT_EQ(form.colfeldactive, 0x1e);
  EXPECT_EQ(form.colfeldmarked, 0x2f);
  EXPECT_EQ(form.colarrows, 0x1a);
  EXPECT_EQ(form.colhelptxt, col.colkeys);
  EXPECT_EQ(form.colfninfo, col.coldiarahmen);
  EXPECT_EQ(form.colfnfill, col.coldiarahmen);
  EXPECT_EQ(form.colselbox, 0x30);
  EXPECT_EQ(form.colselbar, 0x07);
  EXPECT_EQ(form.colbuttons, 0x8f);
  // The list viewer's colours.
  EXPECT_EQ(listcolors.coltext, 0x07);
  EXPECT_EQ(listcolors.colselbar, 0x30);
  EXPECT_EQ(listcolors.colmarkline, 0x02);
  EXPECT_EQ(listcolors.colmarkbar, 0x30);
  EXPECT_EQ(listcolors.colfound, 0x71);
  EXPECT_EQ(listcolors.colstatus, 0x0c);
  EXPECT_EQ(listcolors.colqhigh, 0x55);
  EXPECT_EQ(listcolors.colhigh, 0x0f);
  EXPECT_EQ(helpcolours(), (std::array<std::uint8_t, 4>{0x70, 0x7e, 0x71, 0x30}));
  EXPECT_EQ(colhelp, 0x70);
  EXPECT_EQ(frame, 0x66);
  EXPECT_EQ(menucolours.inv[1], 0x42);
  EXPECT_EQ(menucolours.menu[0], 0x70);
  EXPECT_EQ(menucolours.edithead, 0x4f);

  // The help box, its viewer and the key line take the colour file's colours.
  col.colhelp = 0x1e;
  col.colhelphigh = 0x1f;
  col.colkeys = 0x05;
  col.colkeyshigh = 0x0d;
  setcolors();
  EXPECT_EQ(colhelp, 0x1e);
  EXPECT_EQ(helpcolours()[0], 0x1e);
  EXPECT_EQ(helpcolours()[1], 0x1f);
  EXPECT_EQ(colkeys, 0x05);
  EXPECT_EQ(colkeyshigh, 0x0d);

  // Without receivers nothing breaks.
  colourreceivers = {};
  setcolors();
}

}  // namespace
}  // namespace dunrik
