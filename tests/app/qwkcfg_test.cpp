// The QWK settings file: reading its twelve keys with their value rules,
// and rewriting it in place while the converter's other lines and board
// section stay as they were.
#include "app/qwkcfg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../platform/scratch.h"
#include "base/settings.h"
#include "platform/fileenv.h"

namespace dunrik {
namespace {

class Qwk : public ::testing::Test {
 protected:
  void SetUp() override
  {
    saved = ownpath;
    ownpath = dir.path();
  }
  void TearDown() override { ownpath = saved; }
  void put(const std::string& text)
  {
    std::ofstream f(dir.path() + "Q.QFG", std::ios::binary | std::ios::trunc);
    f << text;
  }
  std::string get()
  {
    std::ifstream f(dir.path() + "Q.QFG", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  QfgRec read(const std::string& text)
  {
    put(text);
    QfgRec q;
    readqfg("Q", q);
    return q;
  }

  test::Scratch dir;
  std::string saved;
};

TEST_F(Qwk, Reading)
{
  QfgRec q;
  q.repfile = "x";
  readqfg("MISSING", q);
  EXPECT_TRUE(q == QfgRec{});
  EXPECT_EQ(q.midtyp, 2);

  q = read("BBS: MYBBS\r\nZIP:pkzip\r\nSYS: door\r\nPMA: priv\r\nNMA: net\r\nEMA: mail\r\nBEB: /QWK/\r\n"
           "NMT: 7\r\nMID: 12\r\nREQ: n\r\nREC: ja\r\nHDR: N\r\n[brettstart]\r\nBBS: SECOND\r\n");
  EXPECT_EQ(q.repfile, "SECOND");  // a later line wins, the board section included
  EXPECT_EQ(q.packer, "pkzip");
  EXPECT_EQ(q.door, "door");
  EXPECT_EQ(q.privecho, "priv");
  EXPECT_EQ(q.netecho, "net");
  EXPECT_EQ(q.emailecho, "mail");
  EXPECT_EQ(q.bretter, "/QWK/");
  EXPECT_EQ(q.nmt, 7);
  EXPECT_EQ(q.midtyp, 9);
  EXPECT_FALSE(q.requests);
  EXPECT_TRUE(q.ebs);
  EXPECT_FALSE(q.hdr);

  struct Case {
    std::string line;
    int nmt, mid;
  };
  for (const Case& c : {Case{"NMT: -3", 0, 2}, Case{"NMT: x", 0, 2}, Case{"NMT: 300", 255, 2},
                        Case{"MID: -1", 0, 0}, Case{"MID: 4", 0, 4}}) {
    q = read(c.line + "\r\n");
    EXPECT_EQ(q.nmt, c.nmt) << c.line;
    EXPECT_EQ(q.midtyp, c.mid) << c.line;
  }
  q = read("bbs : lower\nhdr:\n");
  EXPECT_EQ(q.repfile, "lower");
  EXPECT_TRUE(q.hdr);
}

TEST_F(Qwk, WritingKeepsTheConverterLines)
{
  put("; converter settings\r\nBBS: OLD\r\nZIP: old\r\nXYZ: kept\r\n[Brettstart]\r\n0 /QWK/A\r\n1 /QWK/B\r\n");
  QfgRec q;
  q.repfile = "NEW";
  q.packer = "zip";
  q.hdr = true;
  q.door = "not stored";  // no "SYS" line: not added
  ASSERT_TRUE(writeqfg("Q", q));
  EXPECT_EQ(get(),
            "; converter settings\r\nBBS: NEW\r\nZIP: zip\r\nXYZ: kept\r\nMID: 2\r\nHDR: J\r\n[Brettstart]\r\n"
            "0 /QWK/A\r\n1 /QWK/B\r\n");

  // Without a board section no MID line is added; the blank before the
  // colon and the letter case of the key go.
  put("bbs : old\nREQ: J\n");
  q = QfgRec{};
  q.repfile = "N2";
  ASSERT_TRUE(writeqfg("Q", q));
  EXPECT_EQ(get(), "BBS: N2\r\nREQ: N\r\n");

  // A file that does not exist is not created.
  EXPECT_FALSE(writeqfg("NONE", q));
  EXPECT_EQ(dir.entries(), 1);
}

TEST_F(Qwk, FailedRewriteKeepsTheFile)
{
  put("BBS: OLD\r\n[brettstart]\r\n0 /QWK/A\r\n");
  const std::string before = get();
  FaultyFileEnv env;
  ScopedFileEnv scoped(env);
  env.failwrite(1, FaultyFileEnv::Fault::shortwrite);
  QfgRec q;
  q.repfile = "NEW";
  EXPECT_FALSE(writeqfg("Q", q));
  EXPECT_EQ(get(), before);
  EXPECT_EQ(dir.entries(), 1);
}

}  // namespace
}  // namespace dunrik
