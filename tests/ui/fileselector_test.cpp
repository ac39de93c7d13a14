// The file selector on real directories: the grid, paging, the letter jump,
// changing directory, preselection, and names that begin with any byte.
#include "ui/fileselector.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/uihooks.h"
#include "inout_fixture.h"
#include "key_script.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"
#include "english_texts.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;

// Runs fsbox on a scratch directory with a scripted list of keys and compares the path it returns,
// or the screen as it stands while the box waits. A test first creates its files, then sets onidle
// to copy what it wants to see, then calls run. onidle is called once before each scripted key, so
// the step with index i shows the screen after i keys. The grid helpers count in cells, four to a
// row and nine rows, 36 to a page.
constexpr int kY = 7;  // top row of the box; the grid is rows 8..16

class FileSelector : public test::InoutUi, public test::KeyScript {
 protected:
  void SetUp() override
  {
    InoutUi::SetUp();
    resetfileselector();
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/dunrik-fsbox-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    install();
    fakescreen().errsound_ = [this] { ++beeps; };
  }
  // Undoes SetUp from the end backwards: hooks and selector state, then the files, then the base
  // fixture.
  void TearDown() override
  {
    multi3 = nullptr;
    resetunder("base/upcalls/");
    resetfileselector();
    fs::remove_all(dir);
    InoutUi::TearDown();
  }
  // The temporary stream is closed at the end of the statement, so the file is complete, one byte
  // long, before the selector lists it.
  void touch(const std::string& name) { std::ofstream(dir + "/" + name) << "x"; }
  void mkdir(const std::string& name) { fs::create_directory(dir + "/" + name); }
  // Runs the selector on dir + sub + "/" + mask with the keys.
  std::string run(const std::vector<taste>& keys, bool xdir = false, const std::string& mask = "*.*",
                  const std::string& vorgabe = "", const std::string& sub = "")
  {
    script = keys;
    // Rewinds the script, which lets a test call run several times.
    next = 0;
    return fsbox(kY, dir + sub + "/" + mask, "", vorgabe, xdir, false, false);
  }
  // The names in the grid row (four cells of 16 characters, trimmed).
  static std::vector<std::string> row(int r)
  {
    std::vector<std::string> out;
    // Cells start 19 columns apart from column 3 with the name one column in, so for k = 2 the
    // text is read from column 42. A name longer than 16 characters comes back cut.
    for (int k = 0; k < 4; ++k) {
      std::string c = cells(3 + k * 19 + 1, kY + 1 + r, 16);
      while (!c.empty() && c.back() == ' ') c.pop_back();
      out.push_back(c);
    }
    return out;
  }
  // The grid cell drawn in the inverse attribute, -1 for none.
  static int currentcell()
  {
    // Looks at the first column of each cell, just left of the name. Cell 33, for example, is
    // tested at column 22, row 16.
    for (int k = 0; k < 36; ++k) {
      char c;
      std::uint16_t a;
      getscreenchar(3 + (k % 4) * 19, kY + 1 + k / 4, c, a);
      if (a == invattr) return k;
    }
    return -1;
  }
  void numbered(int n)
  {
    // Two digits keep name order equal to number order up to f99; f100 would sort before f11.
    for (int i = 1; i <= n; ++i) {
      char b[16];
      std::snprintf(b, sizeof b, "f%02d", i);
      touch(b);
    }
  }

  std::string dir;
  int beeps = 0;
};

using Row = std::vector<std::string>;

TEST_F(FileSelector, GridWithAndWithoutDirectories)
{
  // Created out of order and in mixed case: plain byte order would give A, B, E, c, d, so the
  // expected row needs a comparison that ignores case.
  for (const char* n : {"E", "c", "A", "d", "B"}) touch(n);
  std::vector<Row> rows;
  onidle = [&] { rows = {row(0), row(1)}; };
  EXPECT_EQ(run({keyesc}, true), "");
  EXPECT_EQ(rows[0], (Row{"A", "B", "c", "d"}));
  EXPECT_EQ(rows[1], (Row{"E", "../", "", ""}));
  EXPECT_EQ(run({keyesc}, false), "");
  EXPECT_EQ(rows[1], (Row{"E", "", "", ""}));
  EXPECT_EQ(wpp(), 0);
}

TEST_F(FileSelector, FrameTitleAndMarks)
{
  // Nine of the ten names match f0* and fill three of the nine rows, so the lower mark is expected
  // even though the whole list fits.
  numbered(10);
  std::string top, left;
  onidle = [&] {
    top = cells(2, kY, 77);
    left = cells(2, kY + 1, 1) + cells(2, kY + 9, 1);
  };
  run({keyesc}, false, "f0*");
  EXPECT_EQ(top.front(), '\xDA');
  EXPECT_EQ(top.back(), '\xBF');
  EXPECT_NE(top.find(" " + dir + "/f0* "), std::string::npos);
  EXPECT_EQ(left, "\xB3\x1F");  // first entry: nothing above, rows below
}

TEST_F(FileSelector, EnterReturnsTheFileAndEscNothing)
{
  // OTHER.TXT sorts first, so one step to the right is needed to reach REPORT.TXT.
  touch("REPORT.TXT");
  touch("OTHER.TXT");
  EXPECT_EQ(run({keyrght, keycr}), dir + "/REPORT.TXT");
  EXPECT_EQ(run({keyrght, keyesc}), "");
}

TEST_F(FileSelector, PreselectPlacesThePageAsEndDoes)
{
  numbered(60);
  // Neither a cell number nor the -1 of currentcell, so an idle step that never ran can't pass for
  // a result.
  int cell = -2;
  std::string first;
  onidle = [&] {
    cell = currentcell();
    first = row(0)[0];
  };
  EXPECT_EQ(run({keycr}, false, "*.*", "f50"), dir + "/f50");
  // f50 has index 49 and stands in list row 12; with that row at the bottom of the page the top is
  // row 4, index 16, and 49 - 16 = 33.
  EXPECT_EQ(cell, 33);
  EXPECT_EQ(first, "f17");  // page start 16
}

TEST_F(FileSelector, MovementAndPaging)
{
  // A page step moves 36 entries and keeps the column where it can. With 40 files, index 10 would
  // go to 46, past the end, and lands in column 2 of the last row, f39; with 38 files that row has
  // no column 2, so it ends on the last file, f38. With 36 files the ninth Down finds nothing
  // below f33 and stays there.
  struct Case {
    int files;
    std::vector<taste> keys;
    const char* result;
  } cases[] = {
      {36, {keyend}, "f36"},
      {36, {keydown, keydown, keydown, keydown, keydown, keydown, keydown, keydown, keydown}, "f33"},
      {37, {keydown, keydown, keydown, keydown, keydown, keydown, keydown, keydown, keydown}, "f37"},
      {37, {keyend}, "f37"},
      {20, {keyrght, keyrght, keyleft}, "f02"},
      {20, {keyleft, keyup}, "f01"},
      {99, {keypgdn}, "f37"},
      {99, {keypgdn, keypgdn, keypgdn}, "f97"},
      {99, {keyrght, keypgdn, keypgdn, keypgup}, "f38"},
      {99, {keyrght, keyrght, keydown, keypgdn, keypgup, keypgup}, "f03"},
      {99, {keyend, keyhome}, "f01"},
      {99, {keyend, keyup}, "f95"},
      {50, {keyrght, keyrght, keyrght, keyrght, keypgdn, keypgdn}, "f49"},
      {38, {keyend, keyrght}, "f38"},
      {40, {keyrght, keyrght, keydown, keydown, keypgdn}, "f39"},
      {38, {keyrght, keyrght, keydown, keydown, keypgdn}, "f38"},
  };
  for (const auto& c : cases) {
    // The number of files falls as well as rises from case to case: going from 37 to 20 would
    // otherwise leave f21 to f37 in the list.
    for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
    numbered(c.files);
    auto keys = c.keys;
    keys.push_back(keycr);
    EXPECT_EQ(run(keys), dir + "/" + c.result) << c.files << " files, case ending in " << c.result;
  }
}

TEST_F(FileSelector, ScrollingKeepsTheGridInStep)
{
  numbered(37);
  std::vector<std::string> firsts;
  onidle = [&] { firsts.push_back(row(0)[0]); };
  // Eight Downs reach the bottom row, index 32; the ninth goes to index 36, the single file of the
  // tenth row, and moves the grid up by one row of four.
  run({keydown, keydown, keydown, keydown, keydown, keydown, keydown, keydown, keydown, keyesc});
  EXPECT_EQ(firsts[8], "f01");
  EXPECT_EQ(firsts[9], "f05");  // scrolled by one row
}

TEST_F(FileSelector, LetterJumpWrapsAround)
{
  // The search starts after the current entry and ignores case: a third d passes egg, wraps and
  // finds date again. A letter without a match, z, leaves the selection on apple.
  for (const char* n : {"apple", "banana", "date", "dog", "egg"}) touch(n);
  EXPECT_EQ(run({"d", keycr}), dir + "/date");
  EXPECT_EQ(run({"d", "D", keycr}), dir + "/dog");
  EXPECT_EQ(run({"d", "d", "d", keycr}), dir + "/date");
  EXPECT_EQ(run({keyend, "a", keycr}), dir + "/apple");
  EXPECT_EQ(run({"z", keycr}), dir + "/apple");
}

TEST_F(FileSelector, ChangesToSubdirectoryAndParent)
{
  touch("REPORT.TXT");
  mkdir("SUB");
  std::ofstream(dir + "/SUB/inner.txt") << "x";
  // In dir: REPORT.TXT, SUB\, ..\ .
  EXPECT_EQ(run({keyrght, keycr, keycr}, true), dir + "/SUB/inner.txt");
  std::string title;
  // Overwritten at each step, so the title left at the end is the one shown before the last Enter,
  // when the box has already moved up to dir.
  onidle = [&] { title = cells(2, kY, 77); };
  // In SUB: inner.txt, ..\ ; up again keeps the mask.
  EXPECT_EQ(run({keyrght, keycr, keycr}, true, "*.TXT", "", "/SUB"), dir + "/REPORT.TXT");
  EXPECT_NE(title.find(" " + dir + "/*.TXT "), std::string::npos);
}

TEST_F(FileSelector, NoParentEntryAtTheRoot)
{
  for (const FsEntry& e : fsboxentries("/*.*", true)) EXPECT_NE(e.kind, FsEntry::parent) << e.name;
}

TEST_F(FileSelector, NamesStartingWithAnyByteAreShownAndReturnedAsTheyAre)
{
  // In order of unsigned byte values; compared as signed characters the name starting with C3
  // would come first. The literal with 7F is split because the d and e after it would be read as
  // further hex digits.
  const std::vector<std::string> names = {"}brace", "~tilde", "\x7F" "del", "\xC3\xA9t\xC3\xA9"};
  for (const auto& n : names) touch(n);
  mkdir("zdir");
  mkdir("}dir");
  std::vector<Row> rows;
  onidle = [&] { rows = {row(0), row(1)}; };
  EXPECT_EQ(run({keyrght, keyrght, keyrght, keycr}, true), dir + "/" + names[3]);
  EXPECT_EQ(rows[0], (Row{"}brace", "~tilde", "\x7F" "del", "\xC3\xA9t\xC3\xA9"}));
  EXPECT_EQ(rows[1], (Row{"zdir/", "}dir/", "../", ""}));
  // A directory whose name begins with "}" is entered as itself.
  std::ofstream(dir + "/}dir/in") << "x";
  // Four files fill the first row, so Down leads to zdir/ and Right to }dir/.
  EXPECT_EQ(run({keydown, keyrght, keycr, keycr}, true), dir + "/}dir/in");
}

TEST_F(FileSelector, EmptyListShowsNoFiles)
{
  // The expected words come from the English resource file, which must be open while the box is
  // drawn.
  test::EnglishTexts texts;
  std::string text;
  onidle = [&] { text = cells(4, kY + 1, 8); };
  EXPECT_EQ(run({"x", keycr}), "");
  EXPECT_EQ(text, "no files");
  EXPECT_EQ(run({keyesc}, false, "*.none"), "");
}

TEST_F(FileSelector, DriveKeysFindNoDrive)
{
  touch("a");
  // With directories shown, both keys sound the error tone once and leave the box open for Esc.
  EXPECT_EQ(run({"\x01", keytab, keyesc}, true), "");
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(run({keytab, keycr}, false), dir + "/a");  // without directories Tab does nothing
  EXPECT_EQ(beeps, 2);
}

TEST_F(FileSelector, InformationLine)
{
  fsb_info = true;
  fsb_shadow = true;
  touch("x.txt");
  mkdir("sub");
  std::vector<std::string> info;
  std::string sep;
  onidle = [&] {
    info.push_back(cells(3, kY + 11, 75));
    sep = cells(2, kY + 10, 77);
  };
  run({keyrght, keyesc}, true);
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(info[0].substr(0, 7), " x.txt ");
  // The size of the file, the one byte that touch wrote.
  EXPECT_NE(info[0].find("  1 "), std::string::npos);
  EXPECT_EQ(info[1].substr(0, 6), " sub/ ");
  EXPECT_EQ(sep, "\xC3" + std::string(75, '\xC4') + "\xB4");
  // A file that went away since the listing.
  info.clear();
  onidle = [&] {
    fs::remove(dir + "/x.txt");
    info.push_back(cells(3, kY + 11, 75));
  };
  // q matches no name, so x.txt stays selected, but its line is drawn again and now finds no file.
  // The second idle step sees this; its own remove finds nothing and simply returns false.
  run({"q", keyesc});
  EXPECT_EQ(info.back().substr(0, 70), std::string(69, ' ') + "#");
}

}  // namespace
}  // namespace dunrik
