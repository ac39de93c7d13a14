// The list editor on the headless screen: keys in, cells and files out.
// A timing list paged and shortened, a modified list kept by "No" to the
// leaving question, an entry made in the form, a key macro recorded, saved
// and loaded, the macro pop-up list, the header layout moved and stored,
// the nodelist page's index rule, the kinds not built here reaching their
// stand-ins.
#include "config/listedit/uniedit.h"

#include "app/runstate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/colours.h"
#include "app/fkeyprog.h"
#include "app/language.h"
#include "base/resource.h"
#include "base/settings.h"
#include "config/listedit/keymacros.h"
#include "config/listedit/timing.h"
#include "nodelist/nodelistcfg.h"
#include "config_fixture.h"
#include "ui/keyloop.h"
#include "config_fakes.h"

namespace dunrik {
namespace {

using test::chars;
using test::operator+;

const std::string kDays7(7, '\xFE');

class UniEdit : public test::ConfigUi {
 protected:
  void SetUp() override
  {
    ConfigUi::SetUp();
    screensize(25);
    keydeffile = "KEYDEFE.CFG";
    cfgroutines.set(&routines);
  }
  void TearDown() override
  {
    cfgroutines.reset();
    ConfigUi::TearDown();
  }
  test::FakeConfigRoutines routines;
  static std::string slurp(const std::string& path)
  {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  void spit(const std::string& name, const std::string& text) const
  {
    std::ofstream f(dir + "/" + name, std::ios::binary);
    f << text;
  }
  // The text of the list row under the bar (the bar colour at column 10).
  static std::string barrow()
  {
    for (int y = 1; y <= screenlines; ++y)
      if ((attrat(10, y) & 0xFF) == col.colsel2bar) return row(y);
    return "";
  }
  // Runs the editor; before key i of marks the bar row is noted.
  void run(std::uint8_t typ, std::vector<taste> keys, std::vector<std::size_t> marks = {})
  {
    bars.clear();
    std::size_t done = 0;
    play(std::move(keys), [&] {
      if (done < marks.size() && next == marks[done] && !keypressed()) {
        bars.push_back(barrow());
        ++done;
      }
    });
    uniedit(typ);
  }
  std::vector<std::string> bars;
};

std::string timingline(int hour)
{
  char t[8];
  std::snprintf(t, sizeof t, "%02d", hour);
  return std::string("+ ") + t + ":00 " + t + ":30 01.01. 31.12. " + kDays7 + " REORG";
}

TEST_F(UniEdit, PagingAndDeletingInATimingList)
{
  std::string file;
  for (int i = 0; i < 30; ++i) file += timingline(i) + "\r\n";
  spit("TIMING.1", file);
  // Enter takes list 1; End, Delete and Yes; then PgUp three times; then
  // Esc, keep editing; Esc and Yes leaves without saving.
  run(kEditTiming,
      {keycr, keyend, taste("d"), keycr, keypgup, keypgup, keypgup, keyesc, keycr, keydown, keyesc, taste("y")},
      {2, 4, 5, 6, 7, 9, 10});
  ASSERT_EQ(bars.size(), 7u);
  EXPECT_NE(bars[0].find("29:00-29:30"), std::string::npos) << bars[0];  // End: the last entry
  EXPECT_NE(bars[1].find("28:00-28:30"), std::string::npos) << bars[1];  // the new last entry
  EXPECT_NE(bars[2].find("16:00-16:30"), std::string::npos) << bars[2];  // a page back, same row
  EXPECT_NE(bars[3].find("10:00-10:30"), std::string::npos) << bars[3];  // a short page back: the top
  EXPECT_NE(bars[4].find("00:00-00:30"), std::string::npos) << bars[4];  // PgUp on the first page
  EXPECT_NE(bars[5].find("00:00-00:30"), std::string::npos) << bars[5];  // "No" kept the list
  EXPECT_NE(bars[6].find("01:00-01:30"), std::string::npos) << bars[6];
  EXPECT_EQ(slurp(dir + "/TIMING.1"), file);  // nothing saved
  EXPECT_EQ(timing_nr, 1);
}

TEST_F(UniEdit, AToggledEntryIsSavedAndTheListGrowsNoFurtherThanAHundred)
{
  std::string file;
  for (int i = 0; i < 100; ++i) file += timingline(i % 24) + "\r\n";
  spit("TIMING.7", file);
  // List 7; Active on the first entry; New (refused); Save; OK.
  run(kEditTiming, {keybs, taste("7"), keycr, taste("a"), taste("n"), taste("s"), taste("o")});
  const std::string saved = slurp(dir + "/TIMING.7");
  EXPECT_EQ(saved.substr(0, 2), "  ");
  EXPECT_EQ(saved.substr(2), file.substr(2));
  EXPECT_EQ(errors, std::vector<int>{1004});
  EXPECT_EQ(errortexts, std::vector<std::string>{"100"});
  EXPECT_EQ(timing_nr, 7);
}

TEST_F(UniEdit, ANewTimingEntryFromTheForm)
{
  spit("TIMING.1", timingline(7) + "\r\n");
  addbox("BOX1", 41);
  // New: times left empty, dates and days as offered; an action of an
  // unknown server is refused and typed again; Save; OK.
  run(kEditTiming, std::vector<taste>{keycr, taste("n"), keycr, keycr, keycr, keycr, keycr} + chars("netcall nobox") +
                       std::vector<taste>{keycr} + chars("netcall BOX1") +
                       std::vector<taste>{keycr, taste("s"), taste("o")});
  EXPECT_EQ(errors, std::vector<int>{1002});
  EXPECT_EQ(slurp(dir + "/TIMING.1"),
            "+ 00:00 23:59 01.01. 31.12. " + kDays7 + " netcall BOX1\r\n" + timingline(7) + "\r\n");
}

// Each weekday can be chosen alone by its name from the language's texts;
// two names mark those two days only. The German names are as distinct.
TEST_F(UniEdit, EachWeekdayCanBeChosenAlone)
{
  addbox("BOX1", 41);
  const std::string saved = _wotag_;
  _wotag_ = getres2(11, 9);  // as the language is loaded at start
  auto days = [&](const std::string& typed) {
    spit("TIMING.1", "");
    run(kEditTiming, std::vector<taste>{keycr, taste("n"), keycr, keycr, keycr, keycr, taste("\x19")} +
                         chars(typed) + std::vector<taste>{keycr} + chars("netcall BOX1") +
                         std::vector<taste>{keycr, taste("s"), taste("o")});
    return slurp(dir + "/TIMING.1").substr(28, 7);
  };
  const char* const names[] = {"mo", "tu", "we", "th", "fr", "sa", "su"};
  for (std::size_t i = 0; i < 7; ++i) {
    std::string want(7, ' ');
    want[i] = '\xFE';
    EXPECT_EQ(days(names[i]), want) << names[i];
  }
  EXPECT_EQ(days("sa,su"), "     \xFE\xFE");
  _wotag_ = saved;
  closeresource();
  openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-D.RES");
  EXPECT_EQ(getres2(11, 9), "MoDiMiDoFrSaSo");
  closeresource();
  openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
}

// A list that cannot be written says so and stays modified: here the
// name of list 2 is taken by a directory.
TEST_F(UniEdit, AFailedSaveIsReportedAndTheChangesStay)
{
  std::filesystem::create_directory(dir + "/TIMING.2");
  run(kEditTiming, std::vector<taste>{keybs, taste("2"), keycr, taste("n")} + std::vector<taste>(5, keycr) +
                       chars("reorg") + std::vector<taste>{keycr, taste("s"), taste("o"), keycr, keyesc, taste("y")});
  EXPECT_EQ(errors, std::vector<int>{1017});
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/TIMING.2"));
}

TEST_F(UniEdit, ARecordedMacroIsSavedAndLoaded)
{
  const taste f5{"\0\x3f", 2}, f7{"\0\x41", 2};
  // New; scope and comment as offered; the key F7; x, Ctrl-X, F5 recorded,
  // Esc Backspace takes back a recorded "y"; Esc Enter ends; Save; OK.
  run(kEditMacros, {taste("n"), keycr, keycr, f7, taste("x"), taste("\x18"), f5, taste("y"), keyesc, keybs, keyesc,
                    keycr, taste("s"), taste("o")});
  EXPECT_EQ(slurp(dir + "/KEYDEFE.CFG"), "<F7>           ***       x^X<F5>\r\n");
  ASSERT_EQ(keymacros, 1);
  EXPECT_EQ(macrokey[1], f7);
  EXPECT_EQ(macrodef[1], std::string("x\x18\0\x3f", 4));
  EXPECT_EQ(macroflags[1], 7);
}

TEST_F(UniEdit, TheHeaderLayoutMovesAndIsStoredOnOk)
{
  extraktheader.v = {};
  extraktheader.v[0] = 1;
  extraktheader.v[1] = 2;
  extraktheader.v[2] = 3;
  extraktheader.anz = 2;
  // Move the first line onto the third, then OK.
  run(kEditHeader, {taste("m"), keydown, keydown, taste("o"), taste("o")});
  EXPECT_EQ(extraktheader.anz, 2);
  EXPECT_EQ(extraktheader.v[0], 2);
  EXPECT_EQ(extraktheader.v[1], 3);
  EXPECT_EQ(extraktheader.v[2], 1);
  // Esc drops a pending move; Del on the end-mark row deletes nothing.
  run(kEditHeader, {taste("m"), keydown, keyesc, keyend, keydel, keyesc});
  EXPECT_EQ(extraktheader.v[0], 2);
  EXPECT_EQ(extraktheader.anz, 2);
}

TEST_F(UniEdit, KindsBuiltElsewhereReachTheirStandIns)
{
  std::vector<std::string> calls;
  routines.onphonelists = [&calls](std::uint8_t k) { calls.push_back("phonelists " + std::to_string(k)); };
  uniedit(kEditZones);
  uniedit(kEditTariffs);
  EXPECT_EQ(calls, (std::vector<std::string>{"phonelists 3", "phonelists 6"}));
}

TEST_F(UniEdit, ThePopUpListPushesTheChosenMacrosKey)
{
  spit("KEYDEFE.CFG", "_b             *         bee\r\n"
                      "^A             * *       ctrl\r\n"
                      "!the comment\r\n"
                      "<F7>            *        other\r\n");
  std::vector<std::string> rows;
  play({keydown, keycr}, [&] {
    if (rows.empty()) rows = {row(rowof("<Ctrl A>")), std::to_string(rowof("<F7>"))};
  });
  forwardkeys.clear();
  makroliste(1);
  EXPECT_EQ(forwardkeys, "\x01");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[0].find("<Ctrl A>     the comment"), std::string::npos) << rows[0];
  EXPECT_EQ(rows[1], "0");  // F7 is not a board-list macro
  forwardkeys.clear();
  play({keyf6});  // F6 closes the list it opened
  makroliste(3);
  EXPECT_EQ(forwardkeys, "");
}

class NodelistPages : public UniEdit {
 protected:
  void SetUp() override
  {
    UniEdit::SetUp();
    fidopath = dir + "/FIDO/";
    std::filesystem::create_directories(fidopath);
    spit("FIDO/NODELST.CFG", "Listfile=POINTS.LST\r\nDoDiff=N\r\nFormat=1\r\n\r\n");
    spit("FIDO/POINTS.LST", ";comment\r\nHost,1,x\r\n");
    spit("FIDO/NODELIST.IDX", "x");
    spit("FIDO/NODEUSER.IDX", "x");
    old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    std::filesystem::last_write_time(cfg(), old);
    nodelist.reset();
    routines.onmakenodelistindex = [this] {
      ++builds;
      return true;
    };
  }
  std::string cfg() const { return dir + "/FIDO/NODELST.CFG"; }
  std::filesystem::file_time_type old;
  int builds = 0;
};

TEST_F(NodelistPages, OnlyAChangeThatNeedsItRebuildsTheIndex)
{
  struct Case {
    const char* what;
    std::function<void(TNodeListItem&)> edit;
    bool rebuilt;
  };
  const Case cases[] = {
      {"processor", [](TNodeListItem& it) { it.fprocessor = "conv $FILE"; }, false},
      {"update file", [](TNodeListItem& it) { it.fupdatefile = "NODEDIFF.###"; }, false},
      {"format", [](TNodeListItem& it) { it.fformat = 2; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::last_write_time(cfg(), old);
    builds = 0;
    routines.oneditnlentry = [&c](TNodeListItem& it) {
      c.edit(it);
      return true;
    };
    run(kEditNodelists, {taste("e"), taste("o")});
    EXPECT_EQ(builds, c.rebuilt ? 1 : 0);
    EXPECT_EQ(std::filesystem::last_write_time(cfg()) == old, !c.rebuilt);
  }
  EXPECT_NE(slurp(cfg()).find("process-by=conv $FILE"), std::string::npos);
}

TEST_F(NodelistPages, TheNodelistSearchKeyRestsWhileTheListsAreEdited)
{
  bool during = false;
  routines.oneditnlentry = [&during](TNodeListItem&) {
    during = disablealtn;
    return false;
  };
  run(kEditNodelists, {taste("e"), taste("o")});
  EXPECT_TRUE(during);
  EXPECT_FALSE(disablealtn);
}

TEST_F(NodelistPages, DeletingTheLastListDeletesTheIndexFiles)
{
  run(kEditNodelists, {taste("d"), taste("l"), taste("o")});
  EXPECT_EQ(nodelist->count(), 0);
  for (const char* f : {"NODELST.CFG", "NODELIST.IDX", "NODEUSER.IDX"})
    EXPECT_FALSE(std::filesystem::exists(dir + "/FIDO/" + f)) << f;
  EXPECT_TRUE(std::filesystem::exists(dir + "/FIDO/POINTS.LST"));
  EXPECT_EQ(builds, 0);
}

}  // namespace
}  // namespace dunrik
