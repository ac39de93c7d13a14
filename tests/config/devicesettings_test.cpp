// The device, program, net-type and message-handling settings typed
// through on the headless screen, and the checks of their fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/config.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "config/settings/devicechecks.h"
#include "config/settings/netchecks.h"
#include "config/settings/settingsdialogs.h"
#include "config_fixture.h"
#include "settings_fixture.h"
#include "platform/screen.h"
#include "ui/menu.h"
#include "config_fakes.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using test::chars;
using test::operator+;
using Keys = std::vector<taste>;

const taste ctrlenter{"\n", 1};

class DeviceSettings : public test::SettingsUi {
 protected:
  void TearDown() override
  {
    screenwidth = 80;
    screen.setdisplaysize(80, 25);
    syssetscreensize(25, 80);
    test::SettingsUi::TearDown();
  }
  // The fields of the open form: label and whether each is enabled and
  // shown, as the dialog waits for its first key.
  struct Field {
    std::string label;
    bool enabled, shown;
  };
  std::vector<Field> fields;
  std::function<void()> seefields()
  {
    return [this] {
      if (next != 0) return;
      fields.clear();
      for (int i = 1; i <= amaskp->felder; ++i)
        fields.push_back({trim(amaskp->fld[i]->txt), amaskp->fld[i]->enabled, !amaskp->fld[i]->disnodisp});
    };
  }
};

TEST_F(DeviceSettings, ModemSettingsOfAPort)
{
  // Port 2, a new init command: kept in the port's settings and the file.
  comn[1].minit = "ATZ";
  run(modemconfig, Keys{keydown, keycr} + chars("AT&F") + Keys{ctrlenter});
  EXPECT_EQ(comn[1].minit, "AT&F");
  EXPECT_TRUE(holds("COM2-Init=AT&F")) << cfg();
  // Esc in the port list: no dialog, and the menu closes.
  fs::remove(dir + "/DUNRIK.CFG");
  menurestart = true;
  play({keyesc});
  modemconfig();
  EXPECT_FALSE(menurestart);
  EXPECT_FALSE(fs::exists(dir + "/DUNRIK.CFG"));
}

TEST_F(DeviceSettings, LineDescriptionsOffered)
{
  comn[2].cport = 0x2f8;
  comn[2].cirq = 3;
  EXPECT_EQ(comminitoffer(3, 1), "Serial Port:3 Speed:115200");
  EXPECT_EQ(comminitoffer(3, 2), "Serial IO:2f8 IRQ:3 Speed:115200");
  EXPECT_EQ(comminitoffer(3, 3), "Fossil Port:3 Speed:115200");
  comn[2].cport = 0xe800;
  EXPECT_EQ(comminitoffer(3, 2), "Serial IO:e800 IRQ:3 Speed:115200");
}

TEST_F(DeviceSettings, DirectoriesAreStoredExpandedAndAsTyped)
{
  fs::create_directories(dir + "/Old");
  struct Case {
    const char* what;
    std::string in;
    Keys answer;  // to the question whether to create it
    bool ok;
    std::string out;
    bool created;
  } const cases[] = {
      {"an existing relative one", "Old", {}, true, dir + "/Old/", true},
      {"a new relative one, created", "Work\\Tmp", chars("y"), true, dir + "/Work/Tmp/", true},
      {"an absolute one", dir + "/Old/../Old", {}, true, dir + "/Old/", true},
      {"a new one not created", "Nope", chars("n"), false, dir + "/Nope/", false},
      {"one that cannot be created", "/proc/nodir", chars("y"), false, "/proc/nodir/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    play(c.answer);
    std::string s = c.in;
    EXPECT_EQ(formpath(s), c.ok);
    EXPECT_EQ(s, c.out);
    EXPECT_EQ(fs::is_directory(c.out), c.created);
    EXPECT_EQ(errors, c.in == "/proc/nodir" ? std::vector<int>{208} : std::vector<int>{});
  }
  // Through the dialog: stored in the file as expanded.
  temppath = extractpath = sendpath = logpath = filepath = dir + "/";
  run(path_config, chars("Old") + Keys{ctrlenter});
  EXPECT_EQ(temppath, dir + "/Old/");
  std::ifstream t(dir + "/TAMRIX.CFG");
  const std::string tamrix((std::istreambuf_iterator<char>(t)), {});
  EXPECT_NE(tamrix.find("TempDir=" + dir + "/Old/"), std::string::npos) << tamrix;
}

TEST_F(DeviceSettings, PathsShowTheDirectoriesAsOnDisk)
{
  // The directories as the program spells them at start (its own
  // separator at the end): the form shows them with slashes only, as the
  // disk has them; Esc leaves them as they were.
  for (const char* d : {"TEMP", "FILES", "SEND", "LOG"}) fs::create_directories(dir + "/" + d);
  temppath = dir + "/TEMP\\";
  extractpath = filepath = dir + "/FILES\\";
  sendpath = dir + "/SEND\\";
  logpath = dir + "/LOG\\";
  const std::string want[] = {dir + "/TEMP/", dir + "/FILES/", dir + "/SEND/", dir + "/LOG/", dir + "/FILES/"};
  std::vector<std::string> shown;
  std::string screentext;
  run(path_config, Keys{keyesc}, [&] {
    if (next != 0) return;
    for (int i = 1; i <= amaskp->felder; ++i) shown.push_back(amaskp->fld[i]->cont);
    for (int y = 1; y <= 25; ++y) screentext += row(y) + "\n";
  });
  ASSERT_EQ(shown.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(shown[i], want[i]);
  EXPECT_EQ(screentext.find('\\'), std::string::npos) << screentext;
  EXPECT_NE(screentext.find("/TEMP/"), std::string::npos) << screentext;
  EXPECT_EQ(logpath, dir + "/LOG\\");
}

TEST_F(DeviceSettings, UnpackerCommandsAndTheirMarks)
{
  struct Case {
    std::string in, out;
    bool ok;
  } const cases[] = {
      {"unzip $ARCHIV $DATEI", "unzip $ARCHIV $DATEI", true},
      {"unzip -o $archiv $Datei", "unzip -o $ARCHIV $DATEI", true},
      {"unzip $ARCHIV", "unzip $ARCHIV", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    errors.clear();
    std::string s = c.in;
    EXPECT_EQ(testarc(s), c.ok);
    EXPECT_EQ(s, c.out);
    EXPECT_EQ(errors, c.ok ? std::vector<int>{} : std::vector<int>{209});
  }
  // The marks: a check mark beside a command whose program is there, at
  // 80 and at 132 columns, when drawn and after a field check.
  EXPECT_EQ(arcmarkcolumn(80), 64);
  EXPECT_EQ(arcmarkcolumn(132), 90);
  for (const int width : {80, 132}) {
    SCOPED_TRACE(width);
    screen.setdisplaysize(width, 25);
    syssetscreensize(25, width);
    screenwidth = width;
    unpacker = TUnpacker{};
    unpacker.unarc = "sh $ARCHIV $DATEI";
    unpacker.unarj = "no-such-unpacker $ARCHIV $DATEI";
    const int col = arcmarkcolumn(width);
    std::string arcmark, arjmark, arjafter;
    int arcrow = 0;
    // Esc on the changed form: its question, answered yes.
    run(arcoptions, Keys{keycr} + chars("cat $ARCHIV $DATEI") + Keys{keycr, keyesc, "y"}, [&] {
      if (next == 0) {
        for (int y = 1; y <= 25; ++y)
          if (cells(1, y, width).find("sh $ARCHIV") != std::string::npos) arcrow = y;
        arcmark = cells(col, arcrow, 1);
        arjmark = cells(col, arcrow + 2, 1);
      }
      if (next == script.size() - 2) arjafter = cells(col, arcrow + 2, 1);
    });
    ASSERT_GT(arcrow, 0);
    EXPECT_EQ(arcmark, "\xFB");
    EXPECT_EQ(arjmark, " ");
    EXPECT_EQ(arjafter, "\xFB");
  }
}

TEST_F(DeviceSettings, PrinterPorts)
{
  drucklpt = 0;
  std::string port = "?";
  run(druckconfig, {keyesc}, [&] { port = trim(getfield(1)); });
  EXPECT_EQ(port, "");
  run(druckconfig, chars("LPT3") + Keys{ctrlenter});
  EXPECT_EQ(drucklpt, 3);
  EXPECT_TRUE(holds("LPT=3")) << cfg();
}

TEST_F(DeviceSettings, ViewerListsEndInADotEvenAfterEsc)
{
  viewer_save = ".BMP.GIF";
  viewer_lister = ".TXT.ASC.";
  run(vieweroptions, {keyesc});
  EXPECT_EQ(viewer_save, ".BMP.GIF.");
  EXPECT_EQ(viewer_lister, ".TXT.ASC.");
  for (auto [text, ok] : {std::pair{".BMP.GIF", true}, std::pair{"", true}, std::pair{".BMP GIF", false},
                          std::pair{".bmp", false}, std::pair{".B*P", false}}) {
    std::string s = text;
    EXPECT_EQ(testfilename(s), ok) << text;
  }
  // Typed lower case goes in as capitals.
  run(vieweroptions, Keys{keycr} + chars(".png") + Keys{ctrlenter});
  EXPECT_EQ(viewer_save, ".PNG.");
}

TEST_F(DeviceSettings, TerminalTakesTheDefaultServersPort)
{
  termcom = 2;
  termbaud = 38400;
  std::string port;
  run(terminaloptions, chars("COM4") + Keys{ctrlenter}, [&] {
    if (next == 0) port = trim(getfield(1));
  });
  EXPECT_EQ(port, "COM2");
  EXPECT_EQ(termcom, 4);
  EXPECT_TRUE(holds("TermPort=4")) << cfg();
}

TEST_F(DeviceSettings, PhonePrefixesAndViaLines)
{
  for (auto [in, out] : {std::pair{"30", "49-30"}, std::pair{"1-212", "1-212"}, std::pair{"", ""}}) {
    std::string s = in;
    setvorwahl(s);
    EXPECT_EQ(s, out) << in;
  }
  keepvia = false;
  std::string via;
  run(fidooptions, Keys(2, keycr) + chars("30") + Keys{keycr, ctrlenter}, [&] {
    if (next == 0) via = getfield(8);
  });
  EXPECT_EQ(via, "J");
  EXPECT_EQ(vorwahl, "49-30");
  EXPECT_FALSE(keepvia);
  EXPECT_EQ(fidoto, brettalle);
  EXPECT_TRUE(holds("Vorwahl=49-30")) << cfg();
}

TEST_F(DeviceSettings, NetTypesAndSizesByLanguage)
{
  struct Case {
    bool german;
    int netfields, sizefields;
  } const cases[] = {{false, 9, 6}, {true, 14, 12}};
  test::FakeConfigRoutines routines;
  routines.onrandom = [] { return 0.5; };
  ScopedSeam<ConfigRoutines> scoped(cfgroutines, routines);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.german ? "German" : "English");
    deutsch = c.german;
    run(netoptions, {keyesc}, seefields());
    EXPECT_EQ(static_cast<int>(fields.size()), c.netfields);
    run(sizeoptions, {keyesc}, seefields());
    EXPECT_EQ(static_cast<int>(fields.size()), c.sizefields);
  }
  deutsch = false;
  // The English size dialog leaves families 4 to 6 alone.
  pmlimits[3] = {111, 222};
  run(sizeoptions, chars("5000") + Keys{ctrlenter});
  EXPECT_EQ(pmlimits[0][0], 5000);
  EXPECT_EQ(pmlimits[3][0], 111);
  EXPECT_EQ(pmlimits[3][1], 222);
}

TEST_F(DeviceSettings, ZConnectMimeWarnsOnceAndOnlyChainingRebuilds)
{
  int rebuilds = 0;
  test::FakeConfigRoutines routines;
  routines.onbezugneuaufbau = [&] { ++rebuilds; };
  ScopedSeam<ConfigRoutines> scoped(cfgroutines, routines);
  zc_mime = false;
  // Down to the field (the sixth), on: warned, confirmed; off, on again:
  // no second warning.
  run(netoptions, Keys(7, keycr) + chars("J") + Keys{keycr} + chars("Y") + Keys{keyup} + chars("N") + Keys{keycr, keyup} +
                      chars("J") + Keys{ctrlenter});
  EXPECT_TRUE(zc_mime);
  EXPECT_EQ(errsounds, 2);
  EXPECT_EQ(rebuilds, 0);
  // Not confirmed: back to no.
  zc_mime = false;
  errsounds = 0;
  run(netoptions, Keys(7, keycr) + chars("J") + Keys{keycr} + chars("N") + Keys{ctrlenter});
  EXPECT_FALSE(zc_mime);
  EXPECT_EQ(errsounds, 2);
  // The chaining row (German only) rebuilds the reference index.
  deutsch = true;
  ombrelverkettung = false;
  run(netoptions, Keys(13, keycr) + chars("J") + Keys{ctrlenter});
  deutsch = false;
  EXPECT_TRUE(ombrelverkettung);
  EXPECT_EQ(rebuilds, 1);
}

TEST_F(DeviceSettings, GnuPGOptionsFieldFollowsTheVersion)
{
  pgpversion = "2.6.x";
  // At the start the field is there whatever the version.
  run(pgp_options, {keyesc}, seefields());
  ASSERT_FALSE(fields.empty());
  EXPECT_TRUE(fields.back().enabled);
  EXPECT_TRUE(fields.back().shown);
  struct Case {
    const char* version;
    bool on;
  } const cases[] = {{"5.x", false}, {"gnupg", false}, {"GnuPG", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    bool enabled = !c.on, shown = !c.on;
    run(pgp_options, chars(c.version) + Keys{keyesc, "y"}, [&] {
      if (next != script.size() - 2) return;
      enabled = amaskp->fld[amaskp->felder]->enabled;
      shown = !amaskp->fld[amaskp->felder]->disnodisp;
    });
    EXPECT_EQ(enabled, c.on);
    EXPECT_EQ(shown, c.on);
  }
}

// Every option set offered for GnuPG is one the installed GnuPG takes.
TEST(GnuPGPresets, TheInstalledGnuPGTakesThem)
{
  if (std::system("gpg --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no gpg";
  char tmpl[] = "/tmp/dunrik-gpg-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string home = tmpl;
  for (const std::string& preset : gpgencodingpresets()) {
    const std::string cmd = "echo hi | timeout 20 gpg --homedir " + home +
                            " --batch --quiet --pinentry-mode loopback --passphrase x --symmetric " + preset +
                            " -o /dev/null 2>" + home + "/err";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << preset;
  }
  // The check is real: the preset of the PGP 2 days is refused.
  const std::string old = "echo hi | timeout 20 gpg --homedir " + home +
                          " --batch --quiet --pinentry-mode loopback --passphrase x --symmetric --rfc1991 -o /dev/null "
                          "2>/dev/null";
  EXPECT_NE(std::system(old.c_str()), 0);
  // The agent gpg started removes its sockets as it goes: stop it first.
  std::system(("gpgconf --homedir " + home + " --kill all >/dev/null 2>&1").c_str());
  std::error_code ec;
  fs::remove_all(home, ec);
}

}  // namespace
}  // namespace dunrik
