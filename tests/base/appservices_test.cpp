/*
 * Checks the base services against worked values: message-ID and board keys, packed dates, text
 * replacement, phone number checks, file deletion, settings defaults and the default
 * user-interface hooks. Most tests share a fixture that swaps the error hooks for recorders, so a
 * test can assert which error numbers were raised. Hooks, settings, calendar and clock are global
 * state, which the fixture resets after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "base/appservices.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "base/calendar.h"
#include "base/crc.h"
#include "base/numfmt.h"
#include "msgbase/schema.h"
#include "fixedclock.h"
#include "../deathstyle.h"
#include "basefakes.h"

namespace dunrik {

namespace {

class AppServices : public testing::Test {
 protected:
  // The reset comes first: after the recorders were installed it would put the default hooks back
  // over them.
  void SetUp() override
  {
    resetunder("base/upcalls/");
    resetsettings();
    fakescreen().rfehler_ = [this](int nr) { errors.push_back(nr); };
    fakescreen().trfehler1_ = [this](int nr, const std::string& s, int seconds) {
      errors.push_back(nr);
      errortexts.push_back(s);
      EXPECT_EQ(seconds, 30);
    };
  }
  void TearDown() override
  {
    resetunder("base/upcalls/");
    resetsettings();
    resetcalendar();
    resetwallclock();
  }
  // Both hooks add to errors but only trfehler1_ adds to errortexts, so equal indices need not
  // belong together.
  std::vector<int> errors;
  std::vector<std::string> errortexts;
};

}  // namespace

TEST_F(AppServices, KeysAndNames)
{
  EXPECT_EQ(afile(0), "MPUFFER.0");
  EXPECT_EQ(afile(19), "MPUFFER.19");
  // Only the part after the first "@" ignores case; without an "@" the text is hashed unchanged.
  EXPECT_EQ(msgidindex("Abc.1@host.example"), msgidindex("Abc.1@HOST.Example"));
  EXPECT_EQ(msgidindex("Abc.1@host.example"), crc32str("Abc.1@HOST.EXAMPLE"));
  EXPECT_NE(msgidindex("abc.1@host"), msgidindex("ABC.1@host"));
  EXPECT_EQ(msgidindex("noat"), crc32str("noat"));
  // Only a-z are raised; a second "@" is part of the domain.
  EXPECT_EQ(msgidindex("x@a\x84@b"), crc32str("x@A\x84@B"));
  // The number follows the letter as four bytes, highest first. The explicit length 5 keeps the
  // expected string independent of its byte values.
  EXPECT_EQ(mbrett('A', 0x01020304), std::string("A\x01\x02\x03\x04", 5));
  EXPECT_EQ(mbrett('U', -1), std::string("U\xFF\xFF\xFF\xFF", 5));
  EXPECT_TRUE(is_qpc("QPC:secret"));
  EXPECT_FALSE(is_qpc("qpc:secret"));
  EXPECT_TRUE(is_des("DES:"));
  EXPECT_FALSE(is_des("DE"));
  EXPECT_TRUE(is_pmc("*crypted* x"));
  EXPECT_EQ(fuser("joe@a@b"), "joe @ a@b");
  EXPECT_EQ(fuser("joe"), "joe");
}

TEST_F(AppServices, PackedDates)
{
  // Nine digits instead of ten give 0.
  EXPECT_EQ(ixdat("991231235"), 0);
  int32_t y1999 = ixdat("9912312359");
  int32_t y2000 = ixdat("0001010000");
  int32_t y2030 = ixdat("3001010000");
  // The top byte is the year less 1900. From 2028 on it is at least 128, so the int32_t turns
  // negative; smdl must still order 2000 before 2030.
  EXPECT_EQ(static_cast<uint32_t>(y1999) >> 24, 99u);
  EXPECT_EQ(static_cast<uint32_t>(y2000) >> 24, 100u);
  EXPECT_LT(y2030, 0);  // bit 31 set from 2028 on
  EXPECT_TRUE(smdl(y1999, y2000));
  EXPECT_TRUE(smdl(y2000, y2030));
  EXPECT_FALSE(smdl(y2030, y1999));
  EXPECT_FALSE(smdl(y2000, y2000 | 1));  // bit 0 is ignored
  EXPECT_EQ(static_cast<uint32_t>(ixdat("2401151230")),
            (124u << 24) | (1u << 20) | (15u << 15) | (12u << 10) | (30u << 4));

  // Every day 1970-2069 at a few times comes back unchanged.
  fdate d{1, 1, 1970};
  const char* times[] = {"0000", "1259", "2359"};
  // Years are passed as two digits, so the range stops at 2069: 2070 would read as 1970.
  while (d.j < 2070) {
    std::string day = formi(d.j % 100, 2) + formi(d.m, 2) + formi(d.t, 2);
    for (const char* t : times) ASSERT_EQ(longdat(ixdat(day + t)), day + t);
    incd(d);
  }
  EXPECT_EQ(ixdispdat("24.12.05"), ixdat("0512240000"));
  EXPECT_EQ(fdat("0512241830"), "24.12.05");
  EXPECT_EQ(ftime("0512241830"), "18:30");
}

TEST_F(AppServices, CurrentDateAndWeekday)
{
  setfixedclock(2005, 12, 24, 18, 7, 0);
  EXPECT_EQ(zdate(), "0512241807");

  // Names sit in fields of _daylen_ characters, Monday first. Saturday is the sixth, at offset 50,
  // and comes back without its padding. "Donnerstag" fills its field, hence no space before
  // "Freitag".
  _days_ = "Montag    Dienstag  Mittwoch  DonnerstagFreitag   Samstag   Sonntag   ";
  _daylen_ = 10;
  EXPECT_EQ(zdow("0001011200"), "Samstag");
  EXPECT_EQ(zdow("6912311200"), "Dienstag");  // 2069
  EXPECT_EQ(zdow("7001010000"), "Donnerstag");
}

TEST_F(AppServices, Exchange)
{
  std::string s = "Hello hello";
  // The search ignores case and replaces just the first match, so the second "hello" stays.
  exchange(s, "HELLO", "Bye");
  EXPECT_EQ(s, "Bye hello");
  exchange(s, "xyz", "q");
  EXPECT_EQ(s, "Bye hello");
}

TEST_F(AppServices, PhoneNumbers)
{
  struct Case {
    std::string in;
    bool ok;
    std::string out;
    int error;  // 0 none
  };
  // Zeros leading the area code are dropped, as in +49-00511-12 to +49-511-12. A trailing Q passes
  // with the V prefix but gives 211 without it. The \xF9 literal is split because the hex escape
  // would otherwise take in the digits after it.
  const Case cases[] = {
      {"+49-511-123456", true, "+49-511-123456", 0},
      {"V+49-511-123Q", true, "V+49-511-123Q", 0},
      {"+49-0511-12", true, "+49-511-12", 0},
      {"+49-00511-12", true, "+49-511-12", 0},
      {"", true, "", 0},
      {"BF+1-2", true, "BF+1-2", 0},
      {"0511-123456", false, "0511-123456", 211},
      {"+49-511+1", false, "+49-511+1", 211},
      {"+49-511-1Q", false, "+49-511-1Q", 211},
      {"+49-511-1 0511-2", false, "+49-511-1 0511-2", 212},
      {"\xF9" "0511", false, "0511", 0},
  };
  for (const auto& c : cases) {
    // The recorder accumulates over the whole test, so each case needs an empty list.
    errors.clear();
    std::string s = c.in;
    EXPECT_EQ(testtelefon(s), c.ok) << c.in;
    EXPECT_EQ(s, c.out) << c.in;
    EXPECT_EQ(errors, c.error ? std::vector<int>{c.error} : std::vector<int>{}) << c.in;
  }
}

TEST_F(AppServices, DeletingFiles)
{
  auto dir = std::filesystem::temp_directory_path() / "dunrik_appservices_test";
  std::filesystem::create_directories(dir);
  auto file = (dir / "x.tmp").string();
  std::ofstream(file) << "x";
  safedeletefile(file);
  EXPECT_FALSE(std::filesystem::exists(file));
  safedeletefile(file);  // missing: nothing shown
  safedeletefile("");
  // An empty name is silent even for _era, which does report a missing file.
  _era("");
  EXPECT_TRUE(errors.empty());
  _era(file);  // missing: error 4 with the quoted name
  EXPECT_EQ(errors, std::vector<int>{4});
  EXPECT_EQ(errortexts, std::vector<std::string>{"\"" + file + "\""});
  std::filesystem::remove_all(dir);
}

TEST_F(AppServices, SettingDefaults)
{
  // temppath is built from ownpath during the reset, so ownpath must be set beforehand. The reset
  // leaves ownpath alone, which is why the test clears it at the end.
  ownpath = "/home/u/.dunrik/";
  resetsettings();
  EXPECT_EQ(temppath, "/home/u/.dunrik/TEMP\\");
  EXPECT_EQ(stdhaltezeit, 14);
  EXPECT_EQ(maxcrosspost, 10);
  EXPECT_TRUE(zc_xposts);
  EXPECT_TRUE(grosswandeln);
  EXPECT_FALSE(noarchive);
  EXPECT_EQ(quotechar, "> ");
  EXPECT_EQ(empfbkennung, "##");
  EXPECT_EQ(viewers[2].ext, "PCX");
  EXPECT_EQ(pmcrypt[0].name, "PC-DES");
  EXPECT_TRUE(pmcrypt[2].binary);
  maxcrosspost = 3;
  ntused[40] = 2;
  resetsettings();
  EXPECT_EQ(maxcrosspost, 10);
  EXPECT_EQ(ntused[40], 0);
  ownpath.clear();
}

TEST_F(AppServices, DefaultHooksAreHarmless)
{
  // Drops the recorders installed by SetUp, so the calls below reach the default hooks.
  resetunder("base/upcalls/");
  int x = 0, y = 0;
  msgbox(40, 5, "t", x, y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  bool brk = false;
  dw_testbrk(brk);
  EXPECT_FALSE(brk);
  rfehler(211);
  fehler("text");
  closebox();
}

TEST(AppServicesDeathTest, InternalErrorEndsTheProgram)
{
  // Constructed ahead of EXPECT_EXIT, which runs the statement in a child process and matches the
  // text against its stderr.
  const dunrik::test::DeathStyle style;
  EXPECT_EXIT(interr("broken index"), testing::ExitedWithCode(1), "broken index");
}

}  // namespace dunrik
