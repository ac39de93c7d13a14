// The MausNet info list of a server read from its ".iti" file: entries,
// titles, flags, the 200-entry limit, and the built-in list when the file
// is missing.
#include "msgformat/mausinfolist.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace dunrik {
namespace {

class MausInfoFile : public ::testing::Test {
 protected:
  // mausreaditi gets a bare name such as "BOX", so the test makes its work directory the current
  // one.
  void SetUp() override
  {
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char tmpl[] = "/tmp/dunrik_iti_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    std::filesystem::current_path(dir);
  }
  void TearDown() override
  {
    // Leave the directory before it is deleted, so that the process does not stay in a removed
    // one.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
  }
  std::vector<MausInfRec> read(const std::string& text)
  {
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read back. Each call overwrites the previous file.
    std::ofstream(dir + "/BOX.iti", std::ios::binary) << text;
    return mausreaditi("BOX");
  }
  static std::string show(const std::vector<MausInfRec>& l)
  {
    std::string s;
    for (const MausInfRec& r : l) s += r.id + ":" + r.text + ":" + (r.crcflag ? "+" : "-") + r.netflag + "|";
    return s;
  }
  std::string dir;
};

TEST_F(MausInfoFile, EntriesTitlesAndFlags)
{
  // An entry starts with '+' and 'L'; "FC-IN" turns these into '-' and 'N'. The null case is
  // checked field by field: the id is capitalised and cut to five characters, the title cut to 40.
  const std::pair<std::string, const char*> cases[] = {
      {"", ""},
      {"vorweg\r\n#IIE\r\n:Einfuehrung\r\nFC-IN\r\n#ITG\r\n:Gruppen\r\n", "IIE:Einfuehrung:-N|ITG:Gruppen:+L|"},
      {"#IIE\r\n:Eins\r\n#LAST\r\n", "IIE:Eins:+L|"},                              // a last "#" line opens nothing
      {"#NOT\r\nFC-IN\r\n#IIB\r\n:Zwei\r\n", "IIB:Zwei:+L|"},                    // no title: dropped, flags not inherited
      {"#abcdefg\r\n:" + std::string(60, 'x') + "\r\n", nullptr},
      {"#X\r\n:T\r\nFXYC+\r\n#Y\r\n:U\r\nFC\r\n", "X:T:+L|Y:U:+L|"},
      {"#X\r\n:alt\r\n:neu\r\nanderes\r\n#X\r\n:zwei\r\nFC-\r\n", "X:neu:+L|X:zwei:-L|"},
  };
  for (const auto& [text, want] : cases) {
    const std::vector<MausInfRec> l = read(text);
    if (want) {
      EXPECT_EQ(show(l), want) << text;
    } else {
      ASSERT_EQ(l.size(), 1u);
      EXPECT_EQ(l[0].id, "ABCDE");
      EXPECT_EQ(l[0].text, std::string(40, 'x'));
    }
  }
  std::string many;
  // The ids I0 to I249 fit into five characters, so cutting does not make two of them equal.
  for (int i = 0; i < 250; ++i) many += "#I" + std::to_string(i) + "\r\n:Titel\r\n";
  EXPECT_EQ(read(many).size(), 200u);
}

TEST_F(MausInfoFile, NoFileGivesTheBuiltInList)
{
  const std::vector<MausInfRec> l = mausreaditi("NONE");
  ASSERT_EQ(l.size(), 24u);
  EXPECT_EQ(l[22].id, "ITG");
  EXPECT_EQ(l[22].text, "Maschinenlesbare Gruppenliste");
}

}  // namespace
}  // namespace dunrik
