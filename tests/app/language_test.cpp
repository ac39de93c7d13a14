// The language choice at start (remembered file, /l:, the first-start
// question), the version check, the values taken from the file, and the
// language switch of the menu.
#include "app/language.h"
#include "app/upcalls.h"
#include "toolkitfakes.h"
#include "coutcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "app/cmdline.h"
#include "app/extramenu.h"
#include "app/hotkeys.h"
#include "app/startchecks.h"
#include "base/appservices.h"
#include "base/calendar.h"
#include "base/upcalls.h"
#include "base/resource.h"
#include "base/settings.h"
#include "msgbase/viewstate.h"
#include "ui/helpkeys.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/menu.h"
#include "../deathstyle.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;

const std::string kGerman = std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-D.RES";
const std::string kEnglish = std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES";

class Language : public ::testing::Test {
 protected:
  void SetUp() override
  {
    if (resisopen()) closeresource();
    resetlanguage();
    resetcmdline();
    resetmenus();
    savedownpath = ownpath;
    ownpath = home.path();
    libdir = lib.path();
    fakeappterminal().key_ = [this] {
      if (keys.empty()) throw std::logic_error("no more keys");
      const char c = keys.front();
      keys.pop_front();
      return c;
    };
    fakeappterminal().helpscreen_ = [this] { helpshown = true; };
  }
  void TearDown() override
  {
    if (resisopen()) closeresource();
    ownpath = savedownpath;
    resetlanguage();
    resetstartchecks();
    resetcmdline();
    resetmenus();
    resetunder("base/upcalls/");
    resetcalendar();
    resethelpkeys();
    deutsch = true;
    languageopt = false;
    initmaskeunit();
  }

  void install(const std::string& from, const std::string& name) { fs::copy_file(from, lib / name); }
  // A resource file of our own: the header lines and the source texts.
  void make(const std::string& name, const std::string& language, const std::string& source)
  {
    const std::string hdr = tmp.put("header", "x\ny\n" + language + "\n");
    const std::string src = tmp.put("src.txt", source);
    const std::string cmd = std::string(std::string(DUNRIK_BINARY_DIR) + "/tools/rescomp/rescomp --header ") + hdr + " -o " +
                            lib / name + " " + src;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  std::string rsp() { return test::slurp(home / "tamrix.rsp"); }

  test::Scratch home, lib, tmp;
  std::string savedownpath;
  std::ostringstream out;
  test::CoutCapture capture{out};
  std::deque<char> keys;
  bool helpshown = false;
};

TEST_F(Language, FirstStartAsksAndRemembers)
{
  struct Case {
    bool german, english;    // files present
    std::string lopt;        // /l: option
    std::string keys;        // keys typed
    std::string prompt;      // what the console shows ("" no question)
    std::string file;        // the file chosen
  };
  const Case cases[] = {
      {true, true, "", "\r", "<D>eutsch / <E>nglish ?  d\n", "TAMRIX-D.RES"},
      {true, true, "", "\n", "<D>eutsch / <E>nglish ?  d\n", "TAMRIX-D.RES"},  // Enter as LF
      {false, true, "", "x\n", "<D>eutsch / <E>nglish ?  e\n", "TAMRIX-E.RES"},
      {true, true, "", "xE", "<D>eutsch / <E>nglish ?  d\n", "TAMRIX-E.RES"},
      {false, true, "", "\r", "<D>eutsch / <E>nglish ?  e\n", "TAMRIX-E.RES"},
      {true, true, "", "qd", "<D>eutsch / <E>nglish ?  d\n", "TAMRIX-D.RES"},
      {true, true, "e", "", "", "TAMRIX-E.RES"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + "/" + c.file);
    TearDown();
    fs::remove_all(lib.path());
    fs::create_directories(lib.path());
    fs::remove(home / "tamrix.rsp");
    SetUp();
    out.str("");
    if (c.german) install(kGerman, "TAMRIX-D.RES");
    if (c.english) install(kEnglish, "TAMRIX-E.RES");
    parlanguage = c.lopt;
    keys.assign(c.keys.begin(), c.keys.end());
    loadresource();
    EXPECT_EQ(out.str(), c.prompt);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(rsp(), c.file + "\r\n");
    const bool en = c.file == "TAMRIX-E.RES";
    EXPECT_EQ(parlanguage, en ? "e" : "d");
    EXPECT_EQ(deutsch, !en);
    EXPECT_EQ(languageopt, c.german && c.english);
    EXPECT_EQ(menuhidden(0x1ca), !languageopt);  // the language switch of the menu
    EXPECT_EQ(getres(6), "13");
    EXPECT_EQ(_fehler_, en ? "Error" : "Fehler");
    EXPECT_EQ(_jn_, en ? "YN" : "JN");
    EXPECT_EQ(yesno, _jn_);
    EXPECT_EQ(statbrett, "$/\xaf" + std::string(en ? "Statistics" : "Statistik"));
    EXPECT_STREQ(monat[2].name, en ? "March" : "M\x84rz");
    EXPECT_EQ(listhelpstr, en ? "Help" : "Hilfe");
    EXPECT_EQ(zdow("2401021200"), en ? "Tu" : "Di");
    EXPECT_FALSE(helpshown);
  }
}

TEST_F(Language, RememberedChoiceAndOption)
{
  install(kGerman, "TAMRIX-D.RES");
  install(kEnglish, "TAMRIX-E.RES");
  home.put("tamrix.rsp", lib.path() + "TAMRIX-E.RES\r\n");

  loadresource();  // no question, the remembered file
  EXPECT_EQ(out.str(), "");
  EXPECT_FALSE(deutsch);
  EXPECT_EQ(parlanguage, "e");

  parlanguage = "x";  // a file that does not exist: the remembered one stays
  loadresource();
  EXPECT_EQ(out.str(), "language file " + lib.path() + "tamrix-x.res not found\n");
  EXPECT_FALSE(deutsch);
  EXPECT_EQ(rsp(), "TAMRIX-E.RES\r\n");

  parlanguage = "d";  // another file that exists: taken and remembered
  parhelp = true;
  loadresource();
  EXPECT_TRUE(deutsch);
  EXPECT_EQ(rsp(), "TAMRIX-D.RES\r\n");
  EXPECT_TRUE(helpshown);
}

// The choice names a language, not a build: a choice file naming the file
// of a build that is gone (older files name a whole path) loads that
// language from beside the running program and is rewritten without the path.
TEST_F(Language, RememberedChoiceOutlivesTheBuildThatWroteIt)
{
  install(kGerman, "TAMRIX-D.RES");
  install(kEnglish, "TAMRIX-E.RES");
  home.put("tamrix.rsp", "/gone/build-1/TAMRIX-E.RES\r\n");
  loadresource();
  EXPECT_EQ(out.str(), "");
  EXPECT_FALSE(deutsch);
  EXPECT_EQ(getres2(11, 1), "Error");
  EXPECT_EQ(rsp(), "TAMRIX-E.RES\r\n");
  closeresource();
  loadresource();  // and again, from the rewritten choice
  EXPECT_FALSE(deutsch);
  EXPECT_EQ(rsp(), "TAMRIX-E.RES\r\n");
}

TEST_F(Language, ShellMessageLanguage)
{
  test::CwdGuard cwd(tmp.path());
  EXPECT_FALSE(_deutsch());
  tmp.put("dw.res", "tamrix-d.res\r\nmore\r\n");
  EXPECT_TRUE(_deutsch());
  tmp.put("dw.res", "TAMRIX-E.RES\n");
  EXPECT_FALSE(_deutsch());
}

TEST_F(Language, CodeComesFromTheFileNameAlone)
{
  EXPECT_EQ(languagecode("/opt/my-dunrik/lib-1.2/TAMRIX-E.RES"), "e");
  EXPECT_EQ(languagecode("C:\\DW-X\\tamrix-de.res"), "de");
  EXPECT_EQ(languagecode("/x/TAMRIX.RES"), "");

  // A program directory with "-" in its path still gives the right code.
  test::Scratch odd;
  const std::string dir = odd.path() + "my-lang.d/";
  fs::create_directories(dir);
  fs::copy_file(kEnglish, dir + "TAMRIX-E.RES");
  libdir = dir;
  keys = {'\r'};
  loadresource();
  EXPECT_EQ(parlanguage, "e");
  EXPECT_FALSE(deutsch);
}

TEST_F(Language, WrongVersionDeletesTheChoiceAndEnds)
{
  const dunrik::test::DeathStyle style;
  // The death test's child shares the file system: the deleted choice
  // file is gone here too.
  make("TAMRIX-D.RES", "Deutsch", "6 12\n");
  make("TAMRIX-E.RES", "English", "6 12\n");
  home.put("tamrix.rsp", lib.path() + "TAMRIX-E.RES\r\n");
  EXPECT_EXIT(loadresource(), ::testing::ExitedWithCode(1), "wrong version of .*TAMRIX-E.RES");
  EXPECT_FALSE(fs::exists(home / "tamrix.rsp"));
  parlanguage = "d";
  EXPECT_EXIT(loadresource(), ::testing::ExitedWithCode(1), "falsche Version von .*tamrix-d.res");
  EXPECT_FALSE(fs::exists(home / "tamrix.rsp"));
}

TEST_F(Language, MissingFileAndDamagedFileEnd)
{
  const dunrik::test::DeathStyle style;
  home.put("tamrix.rsp", lib.path() + "TAMRIX-E.RES\r\n");
  EXPECT_EXIT(loadresource(), ::testing::ExitedWithCode(1), "TAMRIX-E.RES not found");
  lib.put("TAMRIX-E.RES", "English\r\nnot a resource file\r\n");
  EXPECT_EXIT(loadresource(), ::testing::ExitedWithCode(1), "wrong version of .*TAMRIX-E.RES: ");
  EXPECT_FALSE(fs::exists(home / "tamrix.rsp"));
}

TEST_F(Language, HotKeyLines)
{
  make("TAMRIX-E.RES", "English", "6 13\n22.1 A,^B,C\n22.3 x\n22.5 1,2,3,4,5,6,7,8\n");
  keys = {'\r'};
  loadresource();
  EXPECT_EQ(k0_s, 'A');
  EXPECT_EQ(k0_a, '\x02');
  EXPECT_EQ(k0_h, 'C');
  EXPECT_EQ(k0_ch, '\x08');  // the rest of the line keeps its defaults
  EXPECT_EQ(k0_sb, 'B');
  EXPECT_EQ(k1_s, 'S');  // no line 2: defaults
  EXPECT_EQ(k2_s, 'x');
  EXPECT_EQ(k2_cr, '\x12');
  EXPECT_EQ(k4_d, '1');
  EXPECT_EQ(k4_f, '6');  // more keys than the view has: the rest is ignored
  EXPECT_EQ(k1_o, 'O');
}

class LanguageSwitch : public Language {
 protected:
  void SetUp() override
  {
    Language::SetUp();
    fakeappdialogs().minisel_ = [this](int x, int y, const std::string& title, const std::string& entries,
                                    int startpos) {
      picks.push_back(std::to_string(x) + "," + std::to_string(y) + "," + title + "," + entries + "," +
                      std::to_string(startpos));
      return answer;
    };
    fakescreen().rmessage_ = [this](int nr) { calls.push_back("rmessage:" + std::to_string(nr)); };
    fakescreen().closebox_ = [this] { calls.push_back("closebox"); };
    fakescreen().fehler_ = [this](const std::string& t) { calls.push_back("fehler:" + t); };
  }

  // The key macros are reloaded in the new language.
  struct Macros : NullAppConfigDialogs {
    explicit Macros(std::vector<std::string>& calls) : calls(calls) {}
    void readkeydefs() override { calls.push_back("readkeydefs:" + keydeffile); }
    std::vector<std::string>& calls;
  };

  std::vector<std::string> picks, calls;
  int answer = 1;
  Macros macros{calls};
  ScopedSeam<AppConfigDialogs> scopedmacros{appconfigdialogs, macros};
};

TEST_F(LanguageSwitch, SwitchesAndRebuilds)
{
  install(kGerman, "TAMRIX-D.RES");
  install(kEnglish, "TAMRIX-E.RES");
  keys = {'\r'};
  loadresource();
  ASSERT_TRUE(deutsch);

  answer = 2;
  setlanguage();
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0], "30,11,,^Deutsch,^English,1");
  EXPECT_FALSE(deutsch);
  EXPECT_EQ(parlanguage, "e");
  EXPECT_EQ(rsp(), "TAMRIX-E.RES\r\n");
  EXPECT_EQ(calls, (std::vector<std::string>{"rmessage:5", "readkeydefs:KEYDEFE.CFG", "closebox"}));
  EXPECT_FALSE(inithlp);  // the help file is opened anew in English
  EXPECT_EQ(helpfile, "TAMRIX-E.HLP");
  EXPECT_EQ(menu[0].substr(0, 5), "Haupt");
  EXPECT_NE(menu[2].find("^Calendar"), std::string::npos);
  EXPECT_TRUE(aufbau);

  // The language in use: nothing, not even the message box; the current
  // entry is preselected.
  calls.clear();
  setlanguage();
  EXPECT_EQ(picks[1], "30,11,,^Deutsch,^English,2");
  EXPECT_TRUE(calls.empty());

  // Esc: the menu is shown again, nothing changes.
  answer = -1;
  menurestart = false;
  setlanguage();
  EXPECT_TRUE(menurestart);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(deutsch);
}

TEST_F(LanguageSwitch, HotKeysOfTheListAndNoFiles)
{
  setlanguage();
  EXPECT_TRUE(picks.empty());
  EXPECT_EQ(calls, (std::vector<std::string>{"fehler:No language files found !?"}));

  install(kGerman, "TAMRIX-D.RES");
  make("TAMRIX-K.RES", "Dansk", "6 13\n");
  make("TAMRIX-L.RES", "DDD", "6 13\n");
  setlanguage();
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0], "30,11,,^Deutsch,D^ansk,DDD,1");
}

TEST_F(LanguageSwitch, WrongVersionLoadsTheOldLanguageAgain)
{
  install(kGerman, "TAMRIX-D.RES");
  make("TAMRIX-E.RES", "English", "6 12\n");
  keys = {'\r'};
  loadresource();
  answer = 2;
  setlanguage();
  EXPECT_TRUE(deutsch);
  EXPECT_EQ(parlanguage, "d");
  EXPECT_EQ(getres(6), "13");
  EXPECT_EQ(rsp(), "TAMRIX-D.RES\r\n");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "fehler:wrong version of TAMRIX-E.RES!"), calls.end());
}

}  // namespace
}  // namespace dunrik
