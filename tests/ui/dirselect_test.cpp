// The directory-tree selector window on a temporary tree: choosing with
// the keys, preselection, paging, creating and removing directories with
// their connectors, marks, callbacks, and the scan done once per drive.
#include "ui/dirselect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "inout_fixture.h"
#include "keyscript.h"
#include "ui/keyloop.h"
#include "english_texts.h"

namespace dunrik {
namespace {

using test::chars;
using test::operator+;

namespace fs = std::filesystem;

class DirSelect : public test::InoutUi {
 protected:
  void SetUp() override
  {
    InoutUi::SetUp();
    root = fs::temp_directory_path() / ("dirselect-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "a" / "b");
    fs::create_directories(root / "c");
    std::ofstream(root / "a" / "file.txt") << "12345";
    pdel();
    pslctroot = root.string();
  }
  void TearDown() override
  {
    pdel();
    pslctroot = "/";
    fs::remove_all(root);
    InoutUi::TearDown();
  }
  struct Result {
    std::string path;
    bool brk;
  };
  // Runs the selector in the window 1..40 × 1..12 on the keys.
  Result run(const std::vector<taste>& keys, bool modify = false, bool mark = false, bool pvorg = false,
             std::string path = "", char drive = 'c')
  {
    for (const taste& k : keys) pushkey(k);
    bool brk = false;
    pslct(1, 40, 1, 12, drive, false, pvorg, modify, [this](const std::string& s) { created.push_back(s); },
          [this](const DISKSTAT& d) { stat = d; },
          [this] { errors.push_back(cells(3, 12, 30)); }, path, mark, brk);
    EXPECT_FALSE(keypressed());
    clearkeybuf();
    return {path, brk};
  }
  fs::path root;
  std::vector<std::string> created, errors;
  DISKSTAT stat;
};

TEST_F(DirSelect, ChoosingADirectory)
{
  struct Case {
    const char* what;
    std::vector<taste> keys;
    std::string path;
    bool brk;
  } const cases[] = {
      {"the root", {keycr}, "\\", false},
      {"down once", {keydown, keycr}, "\\A\\", false},
      {"down twice", {keydown, keydown, keycr}, "\\A\\B\\", false},
      {"end", {keyend, keycr}, "\\C\\", false},
      {"end and home", {keyend, keyhome, keycr}, "\\", false},
      {"up at the top stays", {keyup, keycr}, "\\", false},
      {"page down stops at the last", {keypgdn, keycr}, "\\C\\", false},
      {"Esc", {keydown, keyesc}, "*esc*", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = run(c.keys);
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(r.brk, c.brk);
  }
  EXPECT_EQ(stat.DATEIEN, 1);
  EXPECT_EQ(stat.BYTES, 5);
  // The tree as drawn, in the window's rows from column 3.
  EXPECT_EQ(cells(3, 2, 8), " \\      ");
  EXPECT_EQ(cells(3, 3, 8), " \xc3\xc4\xc4" "A   ");
  EXPECT_EQ(cells(3, 4, 8), " \xb3  \xc0\xc4\xc4" "B");
  EXPECT_EQ(cells(3, 5, 8), " \xc0\xc4\xc4" "C   ");
}

TEST_F(DirSelect, PreselectionAndTheScanOncePerDrive)
{
  EXPECT_EQ(run({keycr}, false, false, true, "C:\\a\\b").path, "\\A\\B\\");
  fs::create_directories(root / "d");
  EXPECT_EQ(run({keyend, keycr}).path, "\\C\\");  // the same drive: no new scan
  EXPECT_EQ(run({keyend, keycr}, false, false, false, "", 'D').path, "\\D\\");
  EXPECT_EQ(pdrive, 'D');
}

TEST_F(DirSelect, PagingALongTree)
{
  for (int i = 0; i < 30; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "n%02d", i);
    fs::create_directories(root / "c" / name);
  }
  // 34 lines in a page of 10 rows.
  EXPECT_EQ(run({keypgdn, keycr}).path, "\\C\\N05\\");
  EXPECT_EQ(pname(10), "\\C\\N05\\");
  EXPECT_EQ(run({keypgdn, keypgdn, keypgup, keycr}).path, "\\C\\N05\\");
  EXPECT_EQ(run({keyend, keycr}).path, "\\C\\N29\\");
  // End shows the last page: its first row is line 25.
  EXPECT_EQ(cells(3, 2, 10), pa[24]);
  EXPECT_EQ(run({keyend, keyup, keyup, keycr}).path, "\\C\\N27\\");
}

TEST_F(DirSelect, CreatingDirectories)
{
  test::EnglishTexts texts;
  // A new first child of the root, between the root and A.
  Result r = run(std::vector<taste>{keyins} + chars("new") + std::vector<taste>{keycr, keyesc}, true);
  EXPECT_EQ(r.path, "*esc*");
  EXPECT_TRUE(fs::is_directory(root / "new"));
  ASSERT_EQ(pnum(), 5);
  EXPECT_EQ(pa[1], " \xc3\xc4\xc4NEW");
  // A first child of B, which had none: the end connector, B's columns.
  r = run(std::vector<taste>{keyend, keyup, keyins} + chars("Leaf") + std::vector<taste>{keycr, keyesc}, true);
  EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "Leaf"));
  EXPECT_EQ(pa[4], " \xb3     \xc0\xc4\xc4LEAF");
  EXPECT_EQ(pname(5), "\\A\\B\\LEAF\\");
  // Names that would leave the tree, and a name that exists.
  const int before = pnum();
  for (const std::string& bad : {std::string("x/y"), std::string(".."), std::string("a\\b")}) {
    SCOPED_TRACE(bad);
    errors.clear();
    run(std::vector<taste>{keyins} + chars(bad) + std::vector<taste>{keycr, "k", keyesc}, true);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("invalid name - key"), std::string::npos) << errors[0];
    EXPECT_EQ(pnum(), before);
  }
  errors.clear();
  run(std::vector<taste>{keyins} + chars("c") + std::vector<taste>{keycr, "k", keyesc}, true);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cannot create - key"), std::string::npos);
  EXPECT_FALSE(fs::exists(root / "x"));
  // A full tree takes no further line, and the directory is not made.
  while (pnum() < kMaxTreeLines) pa.push_back(" \xc0\xc4\xc4ZZ");
  errors.clear();
  run(std::vector<taste>{keyins} + chars("full") + std::vector<taste>{keycr, "k", keyesc}, true);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(fs::exists(root / "full"));
  EXPECT_EQ(pnum(), kMaxTreeLines);
  pa.resize(static_cast<std::size_t>(before));
  // Esc in the name leaves everything as it was.
  run({keyins, "z", keyesc, keyesc}, true);
  EXPECT_EQ(pnum(), before);
  // Without modify, Ins does nothing.
  run({keyins, keyesc});
  EXPECT_EQ(pnum(), before);
}

TEST_F(DirSelect, RemovingDirectories)
{
  test::EnglishTexts texts;
  // Removing the last child turns the previous sibling's connector into
  // the end connector, and its subtree's column into blanks.
  run({keyend, keydel, keyesc}, true);
  EXPECT_FALSE(fs::exists(root / "c"));
  ASSERT_EQ(pnum(), 3);
  EXPECT_EQ(pa[1], " \xc0\xc4\xc4" "A");
  EXPECT_EQ(pa[2], "    \xc0\xc4\xc4" "B");
  // A directory that is not empty, and the root, stay.
  for (const std::vector<taste>& keys : {std::vector<taste>{keydown, keydel, "k", keyesc},
                                         std::vector<taste>{keydel, "k", keyesc}}) {
    errors.clear();
    run(keys, true);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot delete - key"), std::string::npos);
    EXPECT_EQ(pnum(), 3);
  }
  EXPECT_TRUE(fs::is_directory(root / "a"));
}

TEST_F(DirSelect, EnterInModifyModeAndMarks)
{
  const Result r = run({keydown, keycr, keydown, keycr, keyesc}, true);
  EXPECT_EQ(created, (std::vector<std::string>{"C:\\A\\", "C:\\A\\B\\"}));
  EXPECT_TRUE(r.brk);
  run({keydown, " ", keydown, " ", keyesc}, false, true);
  EXPECT_FALSE(pslcted(1));
  EXPECT_TRUE(pslcted(2));
  EXPECT_FALSE(pslcted(3));
  EXPECT_TRUE(pslcted(4));
  // Space without mark does nothing; the second space unmarks.
  run({keydown, " ", keyesc}, false, true);
  EXPECT_FALSE(pslcted(2));
  run({" ", keyesc});
  EXPECT_FALSE(pslcted(1));
}

}  // namespace
}  // namespace dunrik
