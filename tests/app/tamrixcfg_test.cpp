// The sectioned directories file: sections by name, the first of two
// headers, keys added with their comment blocks, and the rewrite.
#include "app/tamrixcfg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../platform/scratch.h"
#include "../ui/english_texts.h"
#include "base/resource.h"
#include "base/uihooks.h"

namespace dunrik {
namespace {

// The tests put a configuration file into a scratch directory, open it with opencfg, read and
// change keys by section with getcfg and putcfg, and compare the bytes that closecfg leaves
// behind. Only one file can be open at a time, and that state lives outside the fixture, so each
// test has to end with it closed. Expected comment lines are taken from cfgcommentblock, so the
// tests check where they go and not their wording.
class TamrixCfg : public ::testing::Test {
 protected:
  void SetUp() override
  {
    fn = dir / "TAMRIX.CFG";
  }
  void TearDown() override
  {
    // A failed ASSERT leaves its test early with the file still open, and the next opencfg would
    // then return false.
    if (cfgisopen()) closecfg();
  }
  // The temporary stream is closed at the end of the statement, so the text is on disk before
  // opencfg reads it. Binary mode keeps the line ends as given.
  void write(const std::string& text) { std::ofstream(fn, std::ios::binary) << text; }
  std::string read()
  {
    std::ifstream in(fn, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  test::EnglishTexts texts;
  test::Scratch dir;
  std::string fn;
};

TEST_F(TamrixCfg, SectionNames)
{
  const struct {
    const char* name;
    TCfgSection s;
  } cases[] = {{"Global", TCfgSection::csGlobal}, {"color", TCfgSection::csColor}, {"USER", TCfgSection::csUser}, {"F-Keys", TCfgSection::csFKeys},
               {"Z-Netz", TCfgSection::csZC},     {"RFC", TCfgSection::csRFC},     {"Maus", TCfgSection::csMaus}, {"FTN", TCfgSection::csFido},
               {"dos", TCfgSection::csDos},       {"Linux", TCfgSection::csLinux}, {"os2", TCfgSection::csOS2},   {"Win", TCfgSection::csWin},
               {"Amiga", TCfgSection::csUnknown}, {"", TCfgSection::csUnknown}};
  // Names match in any letter case; an unknown or empty name gives csUnknown.
  for (const auto& c : cases) EXPECT_EQ(cfgsection(c.name), c.s) << c.name;
  EXPECT_EQ(cfgsectionname(TCfgSection::csZC), "Z-Netz");
  EXPECT_EQ(cfgsectionname(TCfgSection::csFido), "FTN");
  // The two functions are not inverse here: csUnknown yields "F-Keys", which reads back as
  // csFKeys.
  EXPECT_EQ(cfgsectionname(TCfgSection::csUnknown), "F-Keys");
}

TEST_F(TamrixCfg, FirstHeaderOfASectionCounts)
{
  write("# mine\n[linux]\nTempDir=/a/\n\n[Dos]\nTempDir=C:\\T\\\n[LINUX]\nTempDir=/b/\nLogDir=/l/\n");
  ASSERT_TRUE(opencfg(fn));
  // The refused second call leaves the open file usable, as the lookups below show.
  EXPECT_FALSE(opencfg(fn));  // open already
  EXPECT_EQ(getcfg("tempdir", TCfgSection::csLinux), "/a/");
  EXPECT_EQ(getcfg("LogDir", TCfgSection::csLinux), "");  // only under the second header
  EXPECT_EQ(getcfg("TempDir", TCfgSection::csDos), "C:\\T\\");
  EXPECT_EQ(getcfg("TempDir", TCfgSection::csWin), "");
  // The key exists, so its value is replaced in place and no comment block is added.
  putcfg("TempDir", "/c/", TCfgSection::csLinux, 31013);
  putcfg("FileDir", "/f/", TCfgSection::csLinux, 31017);  // after the key lines of the first header
  ASSERT_TRUE(closecfg());
  // The "\n" line ends of the input come out as "\r\n". The header keeps its spelling, the new key
  // goes before the blank line, and the second [LINUX] section stays untouched.
  EXPECT_EQ(read(),
            "# mine\r\n[linux]\r\nTempDir=/c/\r\n" + cfgcommentblock(31017)[0] +
                "\r\nFileDir=/f/\r\n\r\n[Dos]\r\nTempDir=C:\\T\\\r\n[LINUX]\r\nTempDir=/b/\r\nLogDir=/l/\r\n");
}

TEST_F(TamrixCfg, NewFileAndMissingSection)
{
  // The file does not exist yet; opening succeeds and closecfg creates it.
  ASSERT_TRUE(opencfg(fn));
  putcfg("TempDir", "/t/", TCfgSection::csLinux, 31013);
  // Number 0 adds no comment for the key, but the new section still gets its own block, 31001.
  putcfg("Foo", "1", TCfgSection::csGlobal, 0);
  ASSERT_TRUE(closecfg());
  // The file's block comes first, then the sections in the order they were first written to: Linux
  // before Global.
  std::string want;
  for (int r : {31000}) for (const std::string& l : cfgcommentblock(r)) want += l + "\r\n";
  want += "[Linux]\r\n";
  for (int r : {31004, 31013}) for (const std::string& l : cfgcommentblock(r)) want += l + "\r\n";
  want += "TempDir=/t/\r\n[Global]\r\n";
  for (const std::string& l : cfgcommentblock(31001)) want += l + "\r\n";
  want += "Foo=1\r\n";
  EXPECT_EQ(read(), want);
  EXPECT_EQ(cfgcommentblock(31000).size(), 2u);
  // Keys added one by one keep their order, each below its comment.
  ASSERT_TRUE(opencfg(fn));
  putcfg("LogDir", "/l/", TCfgSection::csLinux, 31016);
  putcfg("FileDir", "/f/", TCfgSection::csLinux, 31017);
  ASSERT_TRUE(closecfg());
  const std::string t = read();
  // Both keys land at the end of the Linux section, ahead of [Global], although that section
  // already follows in the file.
  EXPECT_NE(t.find("TempDir=/t/\r\n" + cfgcommentblock(31016)[0] + "\r\nLogDir=/l/\r\n" + cfgcommentblock(31017)[0] +
                   "\r\nFileDir=/f/\r\n[Global]"),
            std::string::npos)
      << t;
  EXPECT_EQ(cfgcommentblock(31000)[0].substr(0, 2), "# ");
  // Unchanged: no rewrite.
  std::filesystem::last_write_time(fn, std::filesystem::file_time_type{});
  ASSERT_TRUE(opencfg(fn));
  EXPECT_EQ(getcfg("foo", TCfgSection::csGlobal), "1");
  ASSERT_TRUE(closecfg());
  // The file time was set to a marker value beforehand; it survives because reading a key alone
  // does not make closecfg write.
  EXPECT_EQ(std::filesystem::last_write_time(fn), std::filesystem::file_time_type{});
}

}  // namespace
}  // namespace dunrik
