// The open tables over a run: opening twice, releasing and taking up the
// file handles, closing; the own address at a server per net type; the
// date file; and the message-id keys beside their Python oracle.
#include "msgbase/handles.h"

#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <sstream>

#include "msgbase/initdatabase.h"
#include "msgbase/viewstate.h"
#include "msgbase_testutil.h"

namespace dunrik {
namespace {

using Handles = MsgbaseTest;

TEST_F(Handles, ReleaseAndTakeUpOnlyWhenOpen)
{
  EXPECT_TRUE(opendb);
  DB before = mbase;
  opendatabases();  // open already: nothing is opened again
  EXPECT_EQ(mbase, before);
  tempopen();  // nothing released
  EXPECT_FALSE(closed);
  EXPECT_FALSE(mbase->tempclosed);
  tempclose();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(mbase->tempclosed && mimebase->tempclosed);
  tempclose();  // twice releases once
  EXPECT_TRUE(closed);
  tempopen();
  EXPECT_FALSE(closed);
  EXPECT_FALSE(mbase->tempclosed || ubase->tempclosed);
  // What was written before a flushclose is read back after it.
  dbappend(bbase);
  dbwritenstr(bbase, bb_brettname, "A/flush");
  flushclose();
  EXPECT_FALSE(closed);
  dbgotop(bbase);
  EXPECT_EQ(dbreadstrn(bbase, bb_brettname), "A/flush");
  closedatabases();
  EXPECT_FALSE(opendb);
  EXPECT_EQ(mbase, nullptr);
  tempclose();  // closed tables: nothing to release
  EXPECT_FALSE(closed);
  opendatabases();
}

TEST_F(Handles, OwnAddressPerNetType)
{
  DB d = nullptr;
  dbopen(d, msgbasefile("BOXEN"), dbFlagIndexed);
  struct Case {
    int nt;
    int script;
    const char* user;
    const char* email;
    const char* want;
  };
  const Case cases[] = {
      {2, 0, "Hans", "", "Hans@BOX.zer"},
      {2, 4, "Hans", "", "Hans@PUNKT.zer"},
      {20, 0, "Hans", "", "Hans@BOX"},
      {40, 0, "hans", "h@mail.example", "h@mail.example"},
      {40, 0, "hans", "", "hans@PUNKT.zer"},
      {41, 0, "hans", "h@mail.example", "h@mail.example"},
      {51, 0, "hans@pop.example", "h@mail.example", "hans@pop.example"},
      {52, 0, "hans", "h@imap.example", "h@imap.example"},
      {30, 0, "Hans Muster", "", "Hans Muster @ BOX"},
  };
  for (const Case& c : cases) {
    dbappend(d);
    dbwriteint(d, "netztyp", c.nt);
    dbwriteint(d, "script", c.script);
    dbwritestr(d, "boxname", "BOX");
    dbwritestr(d, "username", c.user);
    dbwritestr(d, "pointname", "PUNKT");
    dbwritestr(d, "domain", ".zer");
    dbwritestr(d, "email", c.email);
    EXPECT_EQ(computeuseraddress(d), c.want) << c.nt << " " << c.script;
  }
  dbclose(d);
}

TEST_F(Handles, LastCallFile)
{
  readmode = 2;
  write_lastcall("2412141030");
  EXPECT_EQ(slurp(path("NEUES.DAT")), "2412141030\r\n");
  EXPECT_EQ(readdate, ixdat("2412141030"));
  readmode = 1;
  write_lastcall("2501010000");
  EXPECT_EQ(readdate, ixdat("2412141030"));
  struct utimbuf old{1000000000, 1000000000};
  ASSERT_EQ(utime(path("NEUES.DAT").c_str(), &old), 0);
  set_checkdate();
  struct stat st{};
  ASSERT_EQ(stat(path("NEUES.DAT").c_str(), &st), 0);
  EXPECT_GT(st.st_mtime, 1000000000);
  std::filesystem::remove(path("NEUES.DAT"));
  set_checkdate();  // a missing file is left alone
  EXPECT_FALSE(std::filesystem::exists(path("NEUES.DAT")));
}

// The keys agree with those Python's zlib gives (tests/data/msgid, made by
// tools/gen_msgid_keys.py; oracle_tables_test.sh checks the file).
TEST(MsgidIndex, AgreesWithPythonOracle)
{
  std::ifstream in(std::string(DUNRIK_TEST_DATA) + "/msgid/keys.txt", std::ios::binary);
  int n = 0;
  for (std::string line; std::getline(in, line); ++n) {
    const auto tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos);
    EXPECT_EQ(msgidindex(line.substr(0, tab)), std::stol(line.substr(tab + 1))) << line;
  }
  EXPECT_GE(n, 10);
  EXPECT_EQ(msgidindex("abc@example.org"), msgidindex("abc@EXAMPLE.ORG"));
  EXPECT_NE(msgidindex("abc@example.org"), msgidindex("ABC@example.org"));
}

}  // namespace
}  // namespace dunrik
