// The netcall's shared services: no-call windows, the filters, clearing the
// unsent flags after an upload, the report message and the local names of
// received files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/extprog.h"
#include "base/settings.h"
#include "netcall/mailspool.h"
#include "netcall/ncservices.h"
#include "netcall_fixture.h"
#include "platform/path.h"

namespace dunrik {

namespace {

class NcServicesTest : public test::NetcallFixture {
 protected:
  void SetUp() override
  {
    NetcallFixture::SetUp();
    addbox("BOX", "BOX", 40);
    readbox(40, "BOX", boxpar);
  }
};

}  // namespace

TEST_F(NcServicesTest, NoCallWindows)
{
  struct Case {
    std::vector<std::array<std::string, 2>> windows;  // windows 1 to 4
    std::string now;
    int want;
  };
  const std::vector<Case> cases = {
      {{{"08:00", "12:00"}, {kFreeSlot, kFreeSlot}, {"11:00", "13:00"}}, "11:30", 3},
      {{{"08:00", "12:00"}, {kFreeSlot, kFreeSlot}, {"11:00", "13:00"}}, "12:00", 3},  // the end counts
      {{{"08:00", "12:00"}, {kFreeSlot, kFreeSlot}, {"11:00", "13:00"}}, "08:00", 1},
      {{{"08:00", "12:00"}, {kFreeSlot, kFreeSlot}, {"11:00", "13:00"}}, "13:01", 0},
      {{{"22:00", "06:00"}}, "23:00", 0},  // across midnight: never
      {{{"22:00", "06:00"}}, "05:00", 0},
      {{{kFreeSlot, kFreeSlot}, {"", ""}}, "00:00", 0},
      {{{kFreeSlot, kFreeSlot}, {kFreeSlot, kFreeSlot}, {kFreeSlot, kFreeSlot}, {"00:00", "23:59"}}, "17:45", 4},
  };
  for (const Case& c : cases) {
    for (auto& w : boxpar->exclude) w = {kFreeSlot, kFreeSlot};
    for (std::size_t i = 0; i < c.windows.size(); ++i) boxpar->exclude[i] = c.windows[i];
    forcepoll = false;
    EXPECT_EQ(exclude_time(c.now), c.want) << c.now;
    forcepoll = true;
    EXPECT_EQ(exclude_time(c.now), 0) << c.now;
  }
  // The present time (12:00 local here) when none is given.
  forcepoll = false;
  for (auto& w : boxpar->exclude) w = {kFreeSlot, kFreeSlot};
  boxpar->exclude[0] = {"11:59", "12:00"};
  EXPECT_EQ(exclude_time(), 1);
}

TEST_F(NcServicesTest, FiltersGetTheNameAsOneWord)
{
  // A name with blanks and shell syntax in it reaches the filter as one
  // argument; nothing of it runs.
  const std::string fn = path("in $(touch PWNED); x.zer");
  spit(fn, "data");
  boxpar->efilter = "printf '%s|' $PUFFER > " + path("args");
  callfilter(true, fn);
  EXPECT_EQ(slurp(path("args")), fn + "|");
  boxpar->efilter = "cat $PUFFER > " + path("args");
  callfilter(true, fn);
  EXPECT_EQ(slurp(path("args")), "data");
  EXPECT_FALSE(exists("PWNED"));
  // A missing file is made for the filter and removed afterwards.
  boxpar->efilter = "test -f $PUFFER && printf made > " + path("args");
  callfilter(true, path("missing.zer"));
  EXPECT_EQ(slurp(path("args")), "made");
  EXPECT_FALSE(exists("missing.zer"));
  // No filter, nothing runs.
  boxpar->efilter.clear();
  std::filesystem::remove(path("args"));
  callfilter(true, fn);
  EXPECT_FALSE(exists("args"));

  // The output filter works on a copy; the buffer stays as it was.
  std::string pp = path("BOX.PP");
  spit(pp, "outgoing");
  EXPECT_FALSE(outfilter(pp));
  EXPECT_EQ(pp, path("BOX.PP"));
  boxpar->afilter = "echo filtered >> $PUFFER";
  EXPECT_TRUE(outfilter(pp));
  EXPECT_EQ(pp, ownpath + "_puffer");
  EXPECT_EQ(slurp(path("_puffer")), "outgoingfiltered\n");
  EXPECT_EQ(slurp(path("BOX.PP")), "outgoing");
}

TEST_F(NcServicesTest, ClearUnsentKeepsWhatWasNotDelivered)
{
  const std::string pp = test::zmsg("/T/ONE", "First", "m1@box.de") + test::zmsg("/T/TWO", "Second", "m2@box.de") +
                         test::zmsg("/T/TWO", "Third", "m3@box.de");
  storeoutgoing(pp);
  ASSERT_EQ(unsent(), 3);
  spit(path("BOX.PP"), pp + "\r\n\x1a");  // three stray bytes at the end
  outmsgs = 0;
  clearunversandt(path("BOX.PP"), "BOX", {"m2@box.de"});
  EXPECT_EQ(unsent(), 1);
  EXPECT_EQ(outmsgs, 2);
  EXPECT_EQ(slurp(path("UNSENT.PP")).find("BET: Second"), slurp(path("UNSENT.PP")).find("BET: "));
  EXPECT_EQ(slurp(path("UNSENT.PP")).find("Third"), std::string::npos);
  EXPECT_TRUE(errors.empty()) << errors.front();
  // Once more: the copies with cleared flags are not found again.
  errors.clear();
  clearunversandt(path("BOX.PP"), "BOX", {});
  EXPECT_EQ(unsent(), 0);
  EXPECT_EQ(errors, (std::vector<std::string>{"E703", "E703"}));
  // A buffer that breaks off: the messages before the break are done.
  errors.clear();
  clearunversandt(path("MISSING.PP"), "BOX", {});
  EXPECT_TRUE(errors.empty());
}

// A message not delivered stays in the buffer once, as it was queued,
// however many recipients it has: a mail to two people (client, POP3 and
// UUCP mail), an article in two boards (news). What an earlier run left
// in "UNSENT.PP" is not added to it. The next good call then finds each
// stored copy once.
TEST_F(NcServicesTest, WhatStaysIsKeptOnceWhateverItsRecipients)
{
  const std::string twopeople = test::zmsg("bob@peer.example", "Reply", "r1@box.de", "Hello\r\n",
                                           "EMP: carl@peer.example\r\n");
  const std::string twoboards = test::zmsg("/T/ONE", "Crossposted", "x1@box.de", "News\r\n", "EMP: /T/TWO\r\n");
  const std::string sent = test::zmsg("dora@peer.example", "Went", "w1@box.de");
  const std::string pp = twopeople + sent + twoboards;
  // The two boards, known from the messages read there.
  spit(path("READ.ZER"),
       test::zmsg("/T/ONE", "Read", "h1@peer.example") + test::zmsg("/T/TWO", "Read", "h2@peer.example"));
  ASSERT_TRUE(puffereinlesen(path("READ.ZER"), "BOX", false, false, false, 0, true));
  storeoutgoing(pp);
  const int queued = unsent();
  spit(path("BOX.PP"), pp);
  spit(path("UNSENT.PP"), sent);
  outmsgs = 0;
  clearsent(path("BOX.PP"), "BOX", {"r1@box.de", "x1@box.de"});
  EXPECT_EQ(slurp(path("BOX.PP")), twopeople + twoboards);
  EXPECT_FALSE(exists("UNSENT.PP"));
  EXPECT_EQ(unsent(), queued - 1);
  EXPECT_EQ(outmsgs, 1);
  EXPECT_TRUE(errors.empty()) << errors.front();
  clearsent(path("BOX.PP"), "BOX", {});
  EXPECT_EQ(unsent(), 0);
  EXPECT_FALSE(exists("BOX.PP"));
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(NcServicesTest, ALargeBinaryNotDeliveredIsNotKept)
{
  maxbinsave = 1;  // KB
  const std::string body(2000, 'x');
  const std::string pp = test::zmsg("/T/BIN", "Binary", "b1@box.de", body, "TYP: BIN\r\nFILE: big.zip\r\n");
  storeoutgoing(pp);
  spit(path("BOX.PP"), pp);
  clearunversandt(path("BOX.PP"), "BOX", {"b1@box.de"});
  EXPECT_EQ(unsent(), 0);
  EXPECT_FALSE(exists("UNSENT.PP"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("big.zip"), std::string::npos);
}

TEST_F(NcServicesTest, ReportGoesToTheNetcallBoard)
{
  sendnetzanruf(path("nolog.tmp"));
  EXPECT_TRUE(dosendcalls.empty());
  spit(path("log.tmp"), "= 12:00:00  Connected\r\n");
  sendnetzanruf(path("log.tmp"));
  ASSERT_EQ(dosendcalls.size(), 1u);
  EXPECT_EQ(dosendcalls[0].empfaenger, "$/Netzanruf");
  EXPECT_EQ(dosendcalls[0].betreff, "Netcall report of BOX");
  EXPECT_EQ(dosendcalls[0].datei, path("log.tmp"));
  EXPECT_FALSE(dosendcalls[0].pm);
  EXPECT_EQ(dosendcalls[0].sendflags, 3);
}

TEST_F(NcServicesTest, DownloadNamesStayInTheirDirectory)
{
  std::filesystem::create_directories(path("SPOOL"));
  const std::string dir = path("SPOOL") + "/";
  struct Case {
    std::string peer;
    bool longnames;
    std::string want;  // the name inside SPOOL
  };
  const std::vector<Case> cases = {
      {"../x", true, "x"},
      {"..", true, "NONAME"},
      {".", true, "NONAME-1"},
      {"", true, "NONAME-2"},
      {"..\\..\\evil.sh", true, "evil.sh"},
      {"/etc/passwd", true, "passwd"},
      {"-rf", true, "_rf"},
      {"a\x01\x1b[2Jb.txt", true, "a__[2Jb.txt"},
      {"what?*:<>|\".txt", true, "what_______.txt"},
      {"report for 2024.txt", true, "report for 2024.txt"},
      {"report for 2024.txt", false, "REPORT_F.TXT"},
      {"report for 2024.txt", false, "REPORT-1.TXT"},
      {"report for 2024.txt", false, "REPORT-2.TXT"},
      {"a.b.c", false, "A_B.C"},
      {"x.tar.gz", false, "X.TGZ"},
      {"x.tar.Z", false, "X.TAZ"},
      {"x.tar.F", false, "X.TXZ"},
      {"X.TAR.GZ", false, "X_TAR.GZ"},
      {"../x", true, "x-1"},
      {"-", false, "_"},
  };
  for (const Case& c : cases) {
    std::string s = c.peer;
    ASSERT_TRUE(assignuniquedownloadname(s, dir, c.longnames)) << c.peer;
    EXPECT_EQ(s, dir + c.want) << c.peer;
    EXPECT_TRUE(std::filesystem::exists(dir + c.want)) << c.peer;
  }
  // Nothing was made outside the directory.
  EXPECT_FALSE(exists("x"));
  EXPECT_FALSE(exists("evil.sh"));
}

TEST_F(NcServicesTest, ANewCallNeverOverwritesFilesOfAnEarlierOne)
{
  std::filesystem::create_directories(path("SPOOL"));
  const std::string dir = path("SPOOL") + "/";
  spit(dir + "IN.ZER", "not imported yet");
  std::string s = "IN.ZER";
  ASSERT_TRUE(assignuniquedownloadname(s, dir));
  EXPECT_EQ(s, dir + "IN-1.ZER");
  EXPECT_EQ(slurp(dir + "IN.ZER"), "not imported yet");
  EXPECT_EQ(slurp(s), "");
  // A link left in the directory is never written through.
  std::filesystem::create_symlink("../outside.txt", dir + "LINK.ZER");
  s = "LINK.ZER";
  ASSERT_TRUE(assignuniquedownloadname(s, dir));
  EXPECT_EQ(s, dir + "LINK-1.ZER");
  EXPECT_FALSE(exists("outside.txt"));
}

TEST_F(NcServicesTest, MimeTypesForTheConverters)
{
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"/zip", "zip"}, {"text/plain", "txt"}, {"image/gif", ""}, {"", "xyz"}, {"/x-tar", "tar"}};
  for (const auto& [typ, ext] : rows) {
    dbappend(mimebase);
    dbwritenstr(mimebase, mimeb_typ, typ);
    dbwritenstr(mimebase, mimeb_extension, ext);
  }
  spit(path("MIMETYP.CFG"), "old\r\n");
  makemimetypcfg();
  EXPECT_EQ(slurp(path("MIMETYP.CFG")),
            "# MIME types for the RFC conversions, written by the program\r\n\r\n"
            "zip=application/zip\r\ntxt=text/plain\r\ntar=application/x-tar\r\n");
  EXPECT_EQ(dbgetindex(mimebase), 1);
}

}  // namespace dunrik
