// The settings dialogs typed through on the headless screen, and the
// checks of their fields.
#include "config/settings/settingsdialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/config.h"
#include "config/upcalls.h"
#include "base/datetime.h"
#include "base/resource.h"
#include "base/settings.h"
#include "config/settings/settingschecks.h"
#include "config_fixture.h"
#include "settings_fixture.h"
#include "msgbase/viewstate.h"
#include "ui/keyloop.h"
#include "ui/lister.h"
#include "ui/menu.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using test::chars;
using test::operator+;
using Keys = std::vector<taste>;

// Accepts the whole form from whichever field the cursor is in, so a script need not walk through
// the remaining fields.
const taste ctrlenter{"\n", 1};

// Moves n fields on by pressing Enter, not the cursor key. From the first field, down(2) ends in
// the third, and each field passed is left unchanged.
Keys down(int n) { return Keys(static_cast<std::size_t>(n), keycr); }

TEST(SettingsChecks, TimeZones)
{
  // The accepted zones mark the edges: hours reach 13 in both directions, minutes may follow a
  // colon, and a colon with nothing after it still passes.
  for (const char* z : {"W+1", "S+2", "W+10:30", "S-5", "W+13", "W-13", "S+0:45", "W+1:"}) {
    std::string s = z;
    EXPECT_TRUE(testtimezone(s)) << z;
  }
  // Each refused zone breaks one part of the form: the leading letter, the sign, the hours (14,
  // three digits or none) or the minutes (60, three digits or a second colon).
  for (const char* z : {"W+14", "W-14", "X+1", "W1", "W+1:60", "W+1:300", "W+1:0:0", "W+", "", "W+123", "S*1",
                        "W+:30"}) {
    std::string s = z;
    EXPECT_FALSE(testtimezone(s)) << z;
  }
}

using SettingsUi = test::SettingsUi;

// Calls the field checks directly, without a form. The numeric cases sit on the edges: testenv
// takes 0 and then nothing below 128, scstest takes 0 and then nothing below 5. The editor and
// lister cases expect sh and cat to be installed on the machine running the test.
TEST_F(SettingsUi, FieldChecksRewriteOrRefuse)
{
  struct Case {
    const char* what;
    bool (*check)(std::string&);
    // A check may rewrite its argument, so the text afterwards is compared too: "ARCHIV/ALT" gains
    // its leading slash and commas in an address become semicolons. The refused inputs here come
    // back unchanged.
    std::string in, out;
    bool ok;
    // A refusal can come with 0 here: "    4" for the saver and an unknown character set are
    // turned down without a recorded error number.
    int error;  // the error box shown, 0 none
  } const cases[] = {
      {"board with slash", testbrett, "/ARCHIV", "/ARCHIV", true, 0},
      {"board without slash", testbrett, "ARCHIV/ALT", "/ARCHIV/ALT", true, 0},
      {"no board", testbrett, "", "", true, 0},
      {"address", testpostanschrift, "Weg 1, 12345 Ort, DE", "Weg 1; 12345 Ort; DE", true, 0},
      {"no homepage", testurl, "", "", true, 0},
      {"http", testurl, "http://example.org/", "http://example.org/", true, 0},
      {"https in capitals", testurl, "HTTPS://example.org", "HTTPS://example.org", true, 0},
      {"ftp", testurl, "ftp://example.org", "ftp://example.org", false, 220},
      {"no scheme", testurl, "www.example.org", "www.example.org", false, 220},
      {"env 0", testenv, "   0", "   0", true, 0},
      {"env 128", testenv, " 128", " 128", true, 0},
      {"env 9999", testenv, "9999", "9999", true, 0},
      {"env 1", testenv, "   1", "   1", false, 207},
      {"env 127", testenv, " 127", " 127", false, 207},
      {"saver off", scstest, "    0", "    0", true, 0},
      {"saver 4", scstest, "    4", "    4", false, 0},
      {"saver 5", scstest, "    5", "    5", true, 0},
      {"charset", testvalidcharset, "iso-8859-1", "ISO-8859-1", true, 0},
      {"unknown charset", testvalidcharset, "klingon", "klingon", false, 0},
      {"no editor", testexist_st, "  ", "  ", true, 0},
      {"editor with a star", testexist_st, "*sh", "*sh", true, 0},
      {"editor with arguments", testexist_st, "sh -c", "sh -c", true, 0},
      {"missing editor", testexist_st, "no-such-editor-here", "no-such-editor-here", false, 206},
      {"no lister", testexecutable, "", "", true, 0},
      {"lister", testexecutable, "cat", "cat", true, 0},
      {"lister with a star", testexecutable, "*cat", "*cat", false, 206},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorded errors pile up across calls, so they are emptied for each case; otherwise an
    // earlier refusal would fail the comparison below.
    errors.clear();
    std::string s = c.in;
    EXPECT_EQ(c.check(s), c.ok);
    EXPECT_EQ(s, c.out);
    EXPECT_EQ(errors, c.error ? std::vector<int>{c.error} : std::vector<int>{});
  }
  // An empty or blank quote string becomes the default "> ", while " | " below keeps its outer
  // blanks, since they belong to the quote mark.
  for (const char* q : {"", "   "}) {
    std::string s = q;
    testqc(s);
    EXPECT_EQ(s, "> ");
  }
  std::string s = " | ";
  testqc(s);
  EXPECT_EQ(s, " | ");
}

// Each dialog: its first field changed and accepted (the setting, its
// follow-up and the key in DUNRIK.CFG), cancelled with Esc (nothing), and
// accepted unchanged (no save).
TEST_F(SettingsUi, ADialogStoresOnlyAnAcceptedChange)
{
  // The flags live outside the recorder because the table's lambdas reset and read them, while the
  // dialogs reach the recorder only through cfgbrowser.
  bool autoadvanced = false, treeaddresses = false;
  struct Copies final : NullConfigBrowser {
    bool& autoadvanced;
    bool& treeaddresses;
    Copies(bool& a, bool& t) : autoadvanced(a), treeaddresses(t) {}
    void autoadvance() override { autoadvanced = true; }
    void komshowadr() override { treeaddresses = true; }
  } copies(autoadvanced, treeaddresses);
  // Declared after copies, so it is destroyed first and the recorder is still alive while the seam
  // is being taken down.
  ScopedSeam<ConfigBrowser> scoped(cfgbrowser, copies);
  struct Case {
    const char* what;
    // Run three times per case: cancelled, accepted with the change, and accepted untouched.
    void (*dialog)();
    Keys change;
    // Puts the follow-up state at the opposite of what after expects, so that a passing check
    // shows the dialog changed it.
    std::function<void()> before;
    std::function<void()> after;  // the setting and its follow-up
    const char* line;             // in DUNRIK.CFG
  } const cases[] = {
      {"general", options, chars("|"),
       [] {
         // The two variables start out different; usersortbox can be true afterwards only if
         // accepting the form set it.
         _usersortbox = true;
         usersortbox = false;
       },
       [] {
         EXPECT_EQ(quotechar, "|");
         EXPECT_TRUE(usersortbox);
       },
       "Quote=\"|\""},
      {"interface", ui_options, chars("N"), [&] { autoadvanced = false; },
       [&] {
         EXPECT_FALSE(aamsg);
         EXPECT_TRUE(autoadvanced);
       },
       "AutoAdvance=NJN"},
      {"messages", msgoptions, chars("77"), [] {}, [] { EXPECT_EQ(maxbinsave, 77); }, "MaxBinarySave=77"},
      {"address", adroptions, chars("ACME"), [] {}, [] { EXPECT_EQ(orga, "ACME"); }, "Organisation=ACME"},
      {"netcall", netcalloptions, chars("N"), [] {}, [] { EXPECT_FALSE(showlogin); }, "ShowLogin=N"},
      {"lister", listoptions, down(2) + chars("N"), [] { listwrapback = true; },
       [] {
         // Switching wrapping off has to clear listwrapback as well, which started as true. The
         // field is the third one, hence the two Enters before the N.
         EXPECT_FALSE(listwrap);
         EXPECT_FALSE(listwrapback);
       },
       "ListWrap=N"},
      {"external lister", xlistoptions, chars("cat"), [] {}, [] { EXPECT_EQ(varlister, "cat"); }, "Lister=cat"},
      {"editor", editoptions, chars("sh"), [] { vareditor.clear(); }, [] { EXPECT_EQ(vareditor, "sh"); },
       "Editor=sh"},
      {"shell", shelloptions, chars("J"), [] {}, [] { EXPECT_TRUE(shell25); }, "Shell25=J"},
      {"board list", brett_config, chars("N"), [] { aufbau = false; },
       [] {
         EXPECT_FALSE(userslash);
         EXPECT_TRUE(aufbau);
       },
       "UserSlash=N"},
      {"message list", nachrichtenanzeigecfg, chars("N"),
       [&] {
         aufbau = false;
         treeaddresses = false;
       },
       [&] {
         EXPECT_FALSE(showmsgdatum);
         EXPECT_TRUE(aufbau);
         EXPECT_TRUE(treeaddresses);
       },
       "ShowMsgDatum=N"},
      {"screen saver", miscanzeigecfg, chars("600"), [] {},
       [] {
         EXPECT_EQ(scrsaver, 600);
         EXPECT_EQ(scsavetime, 600);
       },
       "ScreenSaver=600"},
      {"accessibility", accessibilityoptions, chars("J"), [] { mcursor = false; },
       [] {
         EXPECT_TRUE(auswahlcursor);
         EXPECT_TRUE(mcursor);
       },
       "Auswahlcursor=J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    const std::vector<std::string> before = configlines();
    // Esc comes first: it must leave the settings as they were, so the accepting pass starts from
    // the same values and types the same change.
    for (const taste& end : {keyesc, ctrlenter}) {
      // Esc on the changed form asks first: yes, throw the change away.
      run(c.dialog, c.change + (end == keyesc ? Keys{end, "y"} : Keys{end}));
      // run() sets menurestart to false before the dialog starts, so true here comes from the
      // cancelled form and false means an accepted one left it alone.
      EXPECT_EQ(menurestart, end == keyesc);
      if (end == keyesc) {
        EXPECT_FALSE(cfgexists());
        EXPECT_EQ(configlines(), before);  // nothing stored
      }
    }
    c.after();
    EXPECT_TRUE(holds(c.line)) << cfg();
    // With savetype 0 a change is written at once, so the file's existence shows whether a save
    // happened. It is removed here to make the untouched accept below start without one.
    fs::remove(dir + "/DUNRIK.CFG");
    run(c.dialog, {ctrlenter});
    EXPECT_FALSE(menurestart);
    EXPECT_FALSE(cfgexists());
    EXPECT_EQ(errors, std::vector<int>{});
  }
}

// A program field left as it was is taken even when its program is
// missing here; a changed one is checked.
TEST_F(SettingsUi, AProgramFieldLeftAsItWasIsNotCheckedAgain)
{
  // Set directly, past the field check, to get a stored program that cannot be found.
  vareditor = "Q.EXE";
  run(editoptions, {ctrlenter});
  EXPECT_EQ(errors, std::vector<int>{});
  EXPECT_FALSE(menurestart);
  EXPECT_EQ(vareditor, "Q.EXE");
  // Ctrl-Y empties the field before the new name is typed. The refused Ctrl-Enter leaves the form
  // open, so Esc and the "y" to its question are needed to end the dialog, and the old name stays.
  run(editoptions, Keys{taste("\x19")} + chars("R.EXE") + Keys{ctrlenter, keyesc, "y"});
  EXPECT_EQ(errors, std::vector<int>{206});
  EXPECT_EQ(vareditor, "Q.EXE");
}

TEST_F(SettingsUi, ASaveModeOtherThanAtOnceAppliesToItsOwnChange)
{
  // The fixture starts with savetype 0. The new mode already governs the accept that selects it:
  // the change is only marked in cfgmodified and no file is written.
  run(ui_options, down(5) + chars("by hand") + Keys{ctrlenter});
  EXPECT_EQ(savetype, 1);
  EXPECT_FALSE(cfgexists());
  EXPECT_TRUE(cfgmodified);
}

TEST_F(SettingsUi, ReplyToAllRowOnlyWithServersThatAnswerAll)
{
  int keeprow = 0;
  // Called before each key, so keeprow ends up with the row from the last screen of the form.
  auto seerow = [&] { keeprow = rowof(getres2(252, 14)); };
  run(msgoptions, {keyesc}, seerow);
  // The row of the same label without a type 40 server is the baseline; the extra line pushes it
  // down by exactly one.
  const int without = keeprow;
  ntused[40] = 1;
  // Each tuple holds the starting mode, the keys for the reply-to-all field and the mode expected
  // afterwards. The first leaves the field alone and shows that 7 survives an accept; the others
  // go from 64 to 0 and from 0 to 64.
  for (auto [start, keys, stored] : {std::tuple{7, Keys{}, 7}, std::tuple{64, down(3) + chars("never"), 0},
                                     std::tuple{0, down(3) + chars("Always"), 64}}) {
    rtamode = static_cast<std::uint8_t>(start);
    run(msgoptions, chars("1") + keys + Keys{ctrlenter}, seerow);
    EXPECT_EQ(rtamode, stored);
    EXPECT_EQ(keeprow, without + 1);
  }
}

TEST_F(SettingsUi, NoonTimesDisableTheTimeZone)
{
  replaceetime = false;
  bool enabled = true;
  // Finds the zone field by the start of its label, as its position is not fixed here. The mask
  // numbers its fields from 1 up to and including felder.
  auto zonefield = [&] {
    for (int i = 1; i <= amaskp->felder; ++i)
      if (amaskp->fld[i]->txt.find(getres2(252, 23)) == 0) enabled = amaskp->fld[i]->enabled;
  };
  // The Enter after the J leaves the field before the form is accepted, which gives zonefield a
  // wait in which the zone is already disabled.
  run(msgoptions, down(5) + chars("J") + Keys{keycr, ctrlenter}, zonefield);
  EXPECT_TRUE(replaceetime);
  EXPECT_FALSE(enabled);
  // A zone the field refuses keeps the cursor in it; a valid one is stored.
  replaceetime = false;
  const std::string zone = dwtimezone();
  std::int32_t at = 0;
  // Seven Enters lead to the eighth field. The Enter after "W+14" is refused, so the position
  // stays 8 instead of moving on, and Esc with "y" drops the form.
  run(msgoptions, down(7) + chars("W+14") + Keys{keycr, keyesc, "y"}, [&] { at = fieldpos(); });
  EXPECT_EQ(at, 8);
  EXPECT_EQ(dwtimezone(), zone);
  // The lower-case letter is deliberate: the zone is stored and saved in capitals.
  run(msgoptions, down(7) + chars("w-12") + Keys{ctrlenter});
  EXPECT_EQ(dwtimezone(), "W-12");
  EXPECT_TRUE(holds("TimeZone=W-12"));
}

TEST_F(SettingsUi, HayesSwitchOffWarnsOnceAfterAConfirmation)
{
  hayescomm = true;
  // Not confirmed: back to yes.
  run(netcalloptions, down(2) + chars("N") + Keys{keycr} + chars("N") + Keys{ctrlenter});
  EXPECT_TRUE(hayescomm);
  EXPECT_EQ(errsounds, 2);
  // Confirmed: off, on again and off again warns once.
  errsounds = 0;
  // Keyup returns to the switch after each Enter. The script holds one answer, Y, for two
  // switch-offs, so a second question would swallow a key meant for the form.
  run(netcalloptions, down(2) + chars("N") + Keys{keycr} + chars("Y") + Keys{keyup} + chars("J") + Keys{keycr, keyup} +
                          chars("N") + Keys{keycr, ctrlenter});
  EXPECT_FALSE(hayescomm);
  // Still 2, the count of a single warning, as in the unconfirmed run above.
  EXPECT_EQ(errsounds, 2);
}

TEST_F(SettingsUi, NewsgroupNamesForAllImplyNewsgroupNames)
{
  newsgroupdisp = newsgroupdispall = false;
  // The two runs build on each other: turning on the fourth field pulls the third on with it, then
  // turning off the third takes the fourth down too.
  run(brett_config, down(3) + chars("J") + Keys{ctrlenter});
  EXPECT_TRUE(newsgroupdisp);
  EXPECT_TRUE(newsgroupdispall);
  run(brett_config, down(2) + chars("N") + Keys{ctrlenter});
  EXPECT_FALSE(newsgroupdisp);
  EXPECT_FALSE(newsgroupdispall);
}

TEST_F(SettingsUi, HeaderNamesLoseOneTrailingColon)
{
  // Only one colon is cut, so "X-Baz::" keeps its first.
  run(miscanzeigecfg, down(5) + chars("X-Bar:") + Keys{keycr} + chars("X-Baz::") + Keys{ctrlenter});
  EXPECT_EQ(mheadercustom[0], "X-Bar");
  EXPECT_EQ(mheadercustom[1], "X-Baz:");
}

TEST_F(SettingsUi, TheEditorKindIsTakenOnEveryAccept)
{
  vareditor.clear();
  // Accepting the untouched form turns this 9 into 3, yet that alone does not count as a change,
  // so nothing is saved until INTERNAL is picked below.
  exteditor = 9;
  run(editoptions, {ctrlenter});
  EXPECT_EQ(exteditor, 3);
  EXPECT_FALSE(cfgexists());
  run(editoptions, down(3) + chars("INTERNAL") + Keys{ctrlenter});
  EXPECT_EQ(exteditor, 1);
  EXPECT_TRUE(holds("ExtEditor=1"));
}

TEST_F(SettingsUi, TheGeneralDialogMapsTheAdmissionAndKeepsAQuoteString)
{
  useraufnahme = 3;
  // The blank goes into the quote field, and the third field then takes NONE. The screen word and
  // the saved word differ: the choice is stored as 2 and written as "Keine".
  run(options, chars(" ") + down(2) + chars("NONE") + Keys{ctrlenter});
  EXPECT_EQ(quotechar, "> ");  // emptied, then given the default when left
  EXPECT_EQ(useraufnahme, 2);
  EXPECT_TRUE(holds("Useraufnahme=Keine"));
}

}  // namespace
}  // namespace dunrik
