/*
 * Checks TDirectory listings against a scratch directory that the fixture fills anew for each
 * test. The tests open a listing with a mask, an attribute set and an ignore-case flag, then
 * compare the names it yields in index order. The expected lists therefore fix the sorting as well
 * as the selection: byte order, with dot names first and capitals before small letters.
 */
#include "base/directory.h"

#include <gtest/gtest.h>

#include "../platform/scratch.h"

namespace dunrik {
namespace {

using test::Scratch;

std::vector<std::string> names(const TDirectory& d)
{
  std::vector<std::string> r;
  for (long i = 0; i < d.count(); ++i) r.push_back(d.fname(i));
  return r;
}

using Names = std::vector<std::string>;

class DirectoryListing : public ::testing::Test {
 protected:
  void SetUp() override
  {
    s.put("A.TXT", "a");
    s.put("README", "r");
    // The two bytes come back as the size of entry 2 in DirectoryAsMaskAndEmptyMask.
    s.put("b.txt", "bb");
    s.put(".hidden", "h");
    // Brings the directory sub into being; the file inside must not show up in listings of the
    // parent.
    s.put("sub/inner.txt");
  }
  Scratch s;
};

TEST_F(DirectoryListing, AttributesSelectDirectoriesAndHiddenEntries)
{
  struct {
    int attr;
    Names expect;
  } cases[] = {
      {47, {".hidden", "A.TXT", "README", "b.txt"}},  // 47: all but the directory bit
      {faArchive, {"A.TXT", "README", "b.txt"}},
      {faArchive | faHidden, {".hidden", "A.TXT", "README", "b.txt"}},
      {faDirectory, {".", "..", "A.TXT", "README", "b.txt", "sub"}},
      {63, {".", "..", ".hidden", "A.TXT", "README", "b.txt", "sub"}},
  };
  for (auto& c : cases) {
    // Under "*.*" a name without a dot matches too, hence README and sub in the lists.
    TDirectory d(s / "*.*", c.attr, false);
    EXPECT_EQ(names(d), c.expect) << c.attr;
  }
}

TEST_F(DirectoryListing, MasksAndCase)
{
  struct {
    std::string mask;
    bool ignc;
    Names expect;
  } cases[] = {
      {"*.TXT", false, {"A.TXT"}},
      {"*.txt", false, {"b.txt"}},
      {"*.txt", true, {"A.TXT", "b.txt"}},
      {"?.TXT", true, {"A.TXT", "b.txt"}},
      {"*", false, {"A.TXT", "README", "b.txt"}},
      {"*.", true, {"README"}},
      {"READ*", false, {"README"}},
      {"*E", false, {"README"}},  // a "*" before a letter the name lacks does not match
      {"", false, {"A.TXT", "README", "b.txt"}},
  };
  for (auto& c : cases) {
    TDirectory d(s.path() + c.mask, faArchive, c.ignc);
    EXPECT_EQ(names(d), c.expect) << c.mask << " " << c.ignc;
  }
  // With case ignored the mask is held in capitals. matchmask judges the name alone, so "x.txt"
  // matches though no such file exists.
  TDirectory d(s / "*.txt", faArchive, true);
  EXPECT_EQ(d.vmask(), "*.TXT");
  EXPECT_TRUE(d.matchmask("x.txt"));
  TDirectory exact(s / "*.txt", faArchive, false);
  EXPECT_FALSE(exact.matchmask("A.TXT"));
}

TEST_F(DirectoryListing, DirectoryAsMaskAndEmptyMask)
{
  TDirectory d(s.path(), faArchive, false);  // a directory lists everything
  EXPECT_EQ(d.count(), 3);
  EXPECT_EQ(d.flongname(0), s / "A.TXT");
  EXPECT_EQ(d.entry(2).ventry.size, 2);

  // From here on sub is the current directory, and both "" and "C:" list it.
  test::CwdGuard cd(s / "sub");
  TDirectory here("", faArchive, false);
  EXPECT_EQ(names(here), Names{"inner.txt"});
  EXPECT_EQ(here.flongname(0), s / "sub/inner.txt");
  TDirectory drive("C:", faArchive, false);
  EXPECT_EQ(names(drive), Names{"inner.txt"});
}

TEST_F(DirectoryListing, RangeAndEmptiness)
{
  TDirectory d(s / "*.TXT", faArchive, false);
  ASSERT_EQ(d.count(), 1);
  EXPECT_FALSE(d.isempty());
  EXPECT_THROW(d.fname(1), EDirRange);
  // EXPECT_THROW also accepts a class derived from the named one.
  EXPECT_THROW(d.flongname(-1), EDirectoryError);
  try {
    d.fname(5);
  } catch (const EDirRange& e) {
    // The text gives the index and the valid range 0..count-1, here 0..0 for one entry.
    EXPECT_STREQ(e.what(), "5 not in 0..0!");
  }
  TDirectory none(s / "missing\\*.*", 63, false);
  EXPECT_TRUE(none.isempty());
  EXPECT_EQ(none.count(), 0);
  EXPECT_THROW(none.fname(0), EDirRange);

  s.put("c.txt");
  d.pmask(s / "*.txt");
  // b.txt and c.txt; A.TXT stays out because case still counts.
  EXPECT_EQ(d.read(), 2);
  d.clear();
  EXPECT_TRUE(d.isempty());
}

}  // namespace
}  // namespace dunrik
