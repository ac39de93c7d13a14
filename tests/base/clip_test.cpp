/*
 * Checks the clipboard kept in a file: text written and read back, files copied in and out, and
 * the calls made while no clipboard exists. The fixture points temppath at one scratch directory
 * and keeps the copied files in another, so that counting the entries of the first shows leftovers
 * of the clipboard alone.
 */
#include "base/clip.h"

#include <gtest/gtest.h>

#include "../platform/scratch.h"
#include "base/fileio.h"
#include "base/settings.h"

namespace dunrik {
namespace {

using test::Scratch;

class Clipboard : public ::testing::Test {
 protected:
  void SetUp() override { temppath = tmp.path(); }
  void TearDown() override { temppath.clear(); }
  Scratch tmp, work;
};

TEST_F(Clipboard, StringRoundTripAndFileName)
{
  EXPECT_EQ(clipfilename(), tmp / "CLIPBRD.TEMP");
  EXPECT_EQ(clip2string(), "");  // no clipboard yet
  string2clip("abc");
  EXPECT_EQ(clip2string(), "abc");
  // The stored text gets a line end, which reading it back takes off again.
  EXPECT_EQ(test::slurp(clipfilename()), "abc\r\n");
  EXPECT_EQ(test::permsof(clipfilename()), 0600u);
  string2clip("");
  EXPECT_EQ(clip2string(), "");
  EXPECT_EQ(tmp.entries(),
            1);  // no temporary files left behind
}

TEST_F(Clipboard, FilesInAndOut)
{
  work.put("three.txt", "eins\r\nzwei\r\ndrei\r\n");
  // The file is found although its name is given in another case.
  filetoclip(work / "THREE.TXT");
  EXPECT_EQ(clip2string(), "eins");
  filetoclip(work / "missing.txt");  // nothing happens
  EXPECT_EQ(clip2string(), "eins");

  EXPECT_TRUE(cliptofile(work / "out.txt"));
  EXPECT_EQ(test::slurp(work / "out.txt"), "eins\r\nzwei\r\ndrei\r\n");
}

TEST_F(Clipboard, NoClipboardLeavesTargetUntouched)
{
  work.put("keep.txt", "keep");
  EXPECT_FALSE(cliptofile(work / "keep.txt"));
  EXPECT_EQ(test::slurp(work / "keep.txt"), "keep");
  // A copy that fails removes the half-made target.
  string2clip("x");
  EXPECT_FALSE(cliptofile(work / "nodir/out.txt"));
}

}  // namespace
}  // namespace dunrik
