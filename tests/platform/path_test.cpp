#include "platform/path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dosfile.h"
#include "scratch.h"

namespace dunrik {
namespace {

using test::Scratch;

class CaseTree : public ::testing::Test {
 protected:
  void SetUp() override
  {
    std::filesystem::copy(std::string(DUNRIK_TEST_DATA) + "/platform/casetree", tree.path(),
                          std::filesystem::copy_options::recursive);
  }
  Scratch tree;
};

TEST_F(CaseTree, ExistingNamesAreFoundWhateverTheirCase)
{
  const std::string& r = tree.path();
  struct Case {
    std::string name, expect;
  } cases[] = {
      {r + "MPUFFER.0", r + "mpuffer.0"},
      {r + "AUTOEXEC\\X.OPT", r + "autoexec/x.opt"},
      {r + "autoexec\\x.opt", r + "autoexec/x.opt"},
      {r + "MIXED\\SUB\\FILE.TXT", r + "Mixed/Sub/File.TXT"},
      {r + "AutoExec\\", r + "autoexec/"},
      {"C:" + r + "MPUFFER.0", r + "mpuffer.0"},             // drive letter read without failing
      {"c:" + r + "Mixed\\.\\sub", r + "Mixed/Sub"},
      // ".." is resolved before the lookup, as DOS does: a missing part
      // before it does not matter
      {r + "MIXED\\NEW\\..\\SUB\\FILE.TXT", r + "Mixed/Sub/File.TXT"},
      {r + "NEW\\..\\..\\" + r.substr(r.rfind('/', r.size() - 2) + 1) + "MPUFFER.0", r + "mpuffer.0"},
      // a trailing dot is dropped: "AUTOEXEC." is the existing directory
      {r + "AUTOEXEC.\\X.OPT.", r + "autoexec/x.opt"},
      {r + "MIXED\\SUB\\NEW.", r + "Mixed/Sub/NEW"},
      {r + "AUTOEXEC\\NEU.PAR", r + "autoexec/NEU.PAR"},      // new name keeps its spelling
      {r + "NEUDIR\\MPUFFER.0", r + "NEUDIR/MPUFFER.0"},      // nothing after a missing part is looked up
  };
  for (const Case& c : cases) EXPECT_EQ(dospath(c.name), c.expect) << c.name;
  EXPECT_EQ(dospath(""), "");
}

TEST_F(CaseTree, RelativeNamesAreMappedFromTheCurrentDirectory)
{
  test::CwdGuard cwd(tree.path());
  EXPECT_EQ(dospath("MPUFFER.0"), "mpuffer.0");
  EXPECT_EQ(dospath("AUTOEXEC\\X.OPT"), "autoexec/x.opt");
  EXPECT_EQ(dospath("..\\"), "../");
  EXPECT_EQ(dospath(".\\"), "./");
  EXPECT_EQ(dospath("NEW\\..\\AUTOEXEC\\X.OPT"), "autoexec/x.opt");
}

TEST_F(CaseTree, NewFileIsCreatedAsSpelled)
{
  DosFile f(tree.path() + "AUTOEXEC\\Neu.PAR");
  ASSERT_TRUE(f.rewrite(1));
  ASSERT_TRUE(f.close());
  EXPECT_TRUE(std::filesystem::exists(tree.path() + "autoexec/Neu.PAR"));
  EXPECT_FALSE(std::filesystem::exists(tree.path() + "AUTOEXEC"));
  // Found again under any spelling.
  EXPECT_EQ(dospath(tree.path() + "autoexec\\NEU.par"), tree.path() + "autoexec/Neu.PAR");
}

TEST_F(CaseTree, ExactSpellingWinsOverCaseVariants)
{
  tree.put("MPUFFER.0", "upper");
  EXPECT_EQ(dospath(tree.path() + "MPUFFER.0"), tree.path() + "MPUFFER.0");
  EXPECT_EQ(dospath(tree.path() + "mpuffer.0"), tree.path() + "mpuffer.0");
  // No exact match: the first variant in byte order.
  EXPECT_EQ(dospath(tree.path() + "Mpuffer.0"), tree.path() + "MPUFFER.0");
}

}  // namespace
}  // namespace dunrik
