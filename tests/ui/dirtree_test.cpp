// The directory tree: scanned trees compared with find(1), the line limit,
// symbolic links, names of lines, marks and the saved copy.
#include "ui/dirtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>
#include <string>

#include <unistd.h>

namespace dunrik {
namespace {

namespace fs = std::filesystem;

// Builds real directories under the temporary folder, scans them with pscan and checks the
// resulting tree lines and names, for the large tree against find. The scanned lines live in the
// global pa, which pscan fills and the other calls read or change. The fixture therefore empties
// it after a test and deletes the directories.
class DirTree : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // Process number and test name keep runs side by side out of each other's directories.
    root = fs::temp_directory_path() / ("dirtree-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override
  {
    pdel();
    fs::remove_all(root);
  }
  // find -type d | sort, as "\A\B\" names in upper case.
  std::set<std::string> findtree()
  {
    std::set<std::string> out;
    const std::string cmd = "cd '" + root.string() + "' && find . -type d | sort";
    FILE* f = ::popen(cmd.c_str(), "r");
    char buf[4096];
    while (f && std::fgets(buf, sizeof buf, f)) {
      std::string s = buf;
      s.erase(s.find_last_not_of('\n') + 1);
      // Drops the leading dot: "./a/b" ends up as "\A\B\", and the root "." becomes empty and then
      // "\".
      s = s.substr(1);
      std::replace(s.begin(), s.end(), '/', '\\');
      // toupper is undefined for negative values, hence the cast to unsigned char.
      for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      out.insert(s + (s.empty() || s.back() != '\\' ? "\\" : ""));
    }
    if (f) ::pclose(f);
    return out;
  }
  std::set<std::string> names()
  {
    std::set<std::string> out;
    // Lines count from 1. A set hides duplicates, so the test checks pnum as well.
    for (int p = 1; p <= pnum(); ++p) out.insert(pname(p));
    return out;
  }
  fs::path root;
};

TEST_F(DirTree, TwoThousandDirectoriesEqualFind)
{
  // The root and 1,999 below it, three levels deep: exactly the line limit.
  int made = 1;
  // A full branch holds 1 + 10 * (1 + 9) = 101 directories. Nineteen of them and the root make
  // 1,920, and the guards cut the twentieth short at 2,000.
  for (int a = 0; a < 20 && made < 2000; ++a) {
    fs::create_directory(root / ("a" + std::to_string(a)));
    ++made;
    for (int b = 0; b < 10 && made < 2000; ++b) {
      fs::create_directory(root / ("a" + std::to_string(a)) / ("b" + std::to_string(b)));
      ++made;
      for (int c = 0; c < 9 && made < 2000; ++c) {
        fs::create_directory(root / ("a" + std::to_string(a)) / ("b" + std::to_string(b)) / ("c" + std::to_string(c)));
        ++made;
      }
    }
  }
  ASSERT_EQ(made, 2000);
  std::ofstream(root / "a0" / "file") << "12345";
  DISKSTAT st;
  EXPECT_TRUE(pscan(root.string(), st));
  EXPECT_EQ(pnum(), 2000);
  EXPECT_EQ(names(), findtree());
  EXPECT_EQ(st.DATEIEN, 1);
  EXPECT_EQ(st.BYTES, 5);
  // One more directory: the scan stops cleanly at the limit.
  fs::create_directory(root / "zz");
  // The result turns false, but the 2,000 lines already read are kept.
  EXPECT_FALSE(pscan(root.string(), st));
  EXPECT_EQ(pnum(), 2000);
}

TEST_F(DirTree, LinesPrefixesAndLinksNotFollowed)
{
  fs::create_directories(root / "a" / "x");
  fs::create_directories(root / "b");
  // Following this link would lead back to the root without end, and the next one would leave the
  // tree.
  fs::create_directory_symlink(root, root / "a" / "loop");
  fs::create_directory_symlink("/", root / "b" / "out");
  DISKSTAT st;
  ASSERT_TRUE(pscan(root.string(), st));
  // The literals are split before A and B because these are hex digits and would join the escape;
  // X is not one.
  const std::vector<std::string> want = {" \\", " \xc3\xc4\xc4" "A", " \xb3  \xc0\xc4\xc4X", " \xc0\xc4\xc4" "B"};
  EXPECT_EQ(pa, want);
  EXPECT_EQ(pname(1), "\\");
  EXPECT_EQ(pname(3), "\\A\\X\\");
  EXPECT_EQ(pname(4), "\\B\\");
}

TEST_F(DirTree, MarksAndSavedCopy)
{
  fs::create_directories(root / "a");
  DISKSTAT st;
  ASSERT_TRUE(pscan(root.string(), st));
  pa[1][0] = '\x10';
  EXPECT_TRUE(pslcted(2));
  EXPECT_EQ(pname(2), "\\A\\");
  psave();
  punselect();
  EXPECT_FALSE(pslcted(2));
  prest();
  EXPECT_TRUE(pslcted(2));
  pdel();
  EXPECT_EQ(pnum(), 0);
}

}  // namespace
}  // namespace dunrik
