// Message, dialog and error boxes: notices, the error and note boxes, the
// timed error box with its countdown and log line, numbered errors with
// their help pages, I/O error texts, tones, the error log, the wait for a
// key, the wildcard file box and the hooks the boxes are installed into.
#include "app/boxes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/config.h"
#include "toolkitfakes.h"
#include "app/msgbaseanswers.h"
#include "msgbase/upcalls.h"
#include "appbox_fixture.h"
#include "ownpath_scope.h"
#include "base/settings.h"
#include "base/clip.h"
#include "base/fileio.h"
#include "base/uihooks.h"
#include "ui/helpkeys.h"
#include "platform/dosfile.h"
#include "ui/buttons.h"
#include "ui/lister.h"
#include "ui/mouse.h"
#include "ui/windows.h"

namespace dunrik {
namespace {

class AppBoxes : public test::AppBoxUi {
 protected:
  std::string readlog()
  {
    std::ifstream in(errorlogname(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

using Tones = std::vector<std::pair<unsigned, unsigned>>;

TEST_F(AppBoxes, MessageIsCutToTheScreen)
{
  const std::string text(100, 'm');
  boxes::message(text);
  // Height 3 at row 12; the box is capped at the screen's width.
  EXPECT_EQ(copychr(1, 12), '\xDA');
  EXPECT_EQ(copychr(80, 12), '\xBF');
  EXPECT_EQ(cells(4, 13, 74), text.substr(0, 74));
  EXPECT_EQ(cells(78, 13, 1), " ");
  boxes::closebox();
  EXPECT_EQ(wpp(), 0);
  boxes::message("Working");  // 7 + 6 wide: x 34
  EXPECT_EQ(cells(37, 13, 7), "Working");
  closebox();  // through the installed hook
  EXPECT_EQ(wpp(), 0);
}

TEST_F(AppBoxes, ErrorAndNoteBoxes)
{
  struct Case {
    bool note;
    const char* title;
  } cases[] = {{false, " Fehler "}, {true, " Hinweis "}};
  for (const auto& c : cases) {
    std::string title, text;
    play({"x"}, [&] {
      title = cells(38, 11, 9);  // box of 4 + 6 = 10 columns at 36, 11
      text = cells(39, 13, 4);
    });
    tones.clear();
    _fehler("Oops", c.note);
    EXPECT_EQ(title.substr(0, std::string(c.title).size()), c.title);
    EXPECT_EQ(text, "Oops");
    EXPECT_EQ(tones, (Tones{{1000, 25}, {780, 25}}));
    EXPECT_EQ(wpp(), 0);
    EXPECT_TRUE(forwardkeys.empty());
  }
  EXPECT_TRUE(test::InoutUi::logged("_fehler: Oops"));
  EXPECT_EQ(readlog(), "");  // the error box itself writes no log line
}

// The words inside a full-width box's frame (columns 4 to 77) of the
// screen rows, from the row that holds first on, blanks squeezed.
std::string boxwords(const std::vector<std::string>& rows, const std::string& first)
{
  std::string shown;
  for (const std::string& r : rows) {
    const std::string inner = r.substr(3, 74);
    if (inner.find(first) != std::string::npos || !shown.empty()) shown += inner + " ";
  }
  std::string words;
  for (char ch : shown)
    if (ch != ' ' || (!words.empty() && words.back() != ' ')) words += ch;
  return words;
}

TEST_F(AppBoxes, ErrorBoxBreaksATextWiderThanTheScreen)
{
  // 90 characters: more than the 74 a row of the box holds on 80 columns.
  const std::string text = "Reply tree: the message has references that point to " +
                           std::string("messages no longer in the base at all");
  ASSERT_GT(text.size(), 74u);
  std::vector<std::string> rows;
  play({"x"}, [&] {
    for (int y = 1; y <= 25; ++y) rows.push_back(cells(1, y, 80));
  });
  _fehler(text, false);
  ASSERT_EQ(rows.size(), 25u);
  // Every word is on the screen, inside the box's frame (columns 4 to 77).
  EXPECT_EQ(boxwords(rows, "Reply tree").substr(0, text.size()), text);
  EXPECT_EQ(wpp(), 0);
}

TEST_F(AppBoxes, TimedErrorBreaksATextWiderThanTheScreen)
{
  // A refused netcall: 91 characters, more than a row of the box holds.
  const std::string text = "FIDOBOX: point name or password missing - please correct the server settings "
                           "of this server.";
  std::vector<std::string> rows;
  play({"x"}, [&] {
    for (int y = 1; y <= 25; ++y) rows.push_back(cells(1, y, 80));
  });
  boxes::tfehler(text, 30);
  ASSERT_EQ(rows.size(), 25u);
  const std::string words = boxwords(rows, "FIDOBOX");
  EXPECT_EQ(words.substr(0, text.size()), text);
  EXPECT_NE(words.find(text + " \x04 00:30"), std::string::npos) << words;
  EXPECT_EQ(wpp(), 0);
}

TEST_F(AppBoxes, FormFieldShapes)
{
  play({"x", "x", "x"});
  EXPECT_TRUE(fehlfunc("bad"));
  EXPECT_FALSE(mfehler(true, "not shown"));
  EXPECT_EQ(idles, 1);
  EXPECT_TRUE(mfehler(false, "shown"));
  EXPECT_EQ(idles, 2);
  EXPECT_TRUE(_errsound());
}

TEST_F(AppBoxes, TimedErrorCountsDownClosesByItselfAndLogs)
{
  patient = true;
  std::vector<std::pair<double, std::string>> seen;
  const double start = elapsed();
  play({}, [&] { seen.push_back({elapsed() - start, cells(31, 13, 20)}); });
  boxes::tfehler("Disk full", 65);  // 9 + 16 = 25 wide: x 28, y 11
  const double took = elapsed() - start;
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().second, "Disk full  \x04  01:05 ");
  bool counted = false;
  for (const auto& [t, s] : seen)
    if (t > 11.0 && t < 11.5) {
      EXPECT_EQ(s.substr(14, 5), "00:54") << t;
      counted = true;
    }
  EXPECT_TRUE(counted);
  EXPECT_GE(took, 64.5);
  EXPECT_LT(took, 67);
  EXPECT_EQ(wpp(), 0);
  const std::string log = readlog();
  EXPECT_TRUE(std::regex_match(log, std::regex("\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d Disk full\r\n")))
      << log;
  struct stat st;
  ASSERT_EQ(stat(errorlogname().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AppBoxes, TimedErrorOfZeroSecondsClosesAtOnce)
{
  patient = true;
  std::string shown;
  play({}, [&] { shown = cells(31, 13, 14); });
  const double start = elapsed();
  tfehler("Gone", 0);  // through the base services
  EXPECT_LT(elapsed() - start, 1.0);
  EXPECT_EQ(wpp(), 0);
  EXPECT_NE(readlog().find(" Gone\r\n"), std::string::npos);
  // A key ends it early.
  patient = false;
  play({"k"});
  boxes::tfehler("Early", 30);
  EXPECT_LT(elapsed() - start, 2.0);
}

TEST_F(AppBoxes, ErrorNumbersMapToPagesAndHelpPages)
{
  struct Case {
    int nr, page, line, help;
  } cases[] = {{9, 10000, 9, 20009}, {1234, 11200, 34, 21234}, {415, 10400, 15, 20415}, {4, 10000, 4, 20004}};
  for (const auto& c : cases) {
    EXPECT_EQ(errorpage(c.nr), c.page);
    EXPECT_EQ(errorline(c.nr), c.line);
    EXPECT_EQ(errorhelppage(c.nr), c.help);
    int during = 0;
    std::string text;
    play({"x"}, [&] {
      during = helppage();
      text = cells(1, 13, 80);
    });
    boxes::rfehler1(static_cast<std::uint16_t>(c.nr), "\"F\"");
    EXPECT_EQ(during, c.help) << c.nr;
    EXPECT_EQ(helpstp, 1);
    if (c.nr == 4) {
      EXPECT_NE(text.find("The file \"F\" could not be deleted."), std::string::npos);
    }
  }
}

TEST_F(AppBoxes, RfehlerEatsOneForwardedEnterFehlerDoesNot)
{
  keyboard("\r");
  fehler("plain");  // closed by the forwarded Enter: no wait
  EXPECT_EQ(idles, 0);
  EXPECT_TRUE(forwardkeys.empty());

  keyboard("\r");
  play({"y"});
  rfehler(4);  // the Enter is dropped; a real key is waited for
  EXPECT_EQ(idles, 1);
  EXPECT_TRUE(forwardkeys.empty());

  keyboard("a\r");
  rfehler(4);  // only one trailing Enter: "a" closes it
  EXPECT_EQ(idles, 1);
  EXPECT_TRUE(forwardkeys.empty());
}

TEST_F(AppBoxes, TimedNumberedErrorsInsertTheText)
{
  patient = true;
  trfehler1(4, "\"X.TMP\"", 0);
  EXPECT_NE(readlog().find("The file \"X.TMP\" could not be deleted.\r\n"), std::string::npos);
  afehler("automatic", true);
  EXPECT_NE(readlog().find(" automatic\r\n"), std::string::npos);
  patient = false;
  play({"x"});
  arfehler(4, false);
  EXPECT_EQ(readlog().find("%s"), std::string::npos);
}

TEST_F(AppBoxes, IoErrorTexts)
{
  setioresult(5);
  EXPECT_EQ(boxes::ioerror(5, "fallback"), "Access denied");
  EXPECT_EQ(ioresult(), 0);  // read and cleared
  EXPECT_EQ(boxes::ioerror(6, "fallback"), "fallback");
  EXPECT_EQ(boxes::ioerror(101, "fallback"), "Disk full");
  closeresource();
  EXPECT_EQ(boxes::ioerror(5, "fallback"), "Access denied");
  EXPECT_EQ(boxes::ioerror(6, "fallback"), "fallback");
  EXPECT_EQ(boxes::ioerror(2, ""), "File not found");
}

TEST_F(AppBoxes, Tones)
{
  patient = true;
  struct Case {
    bool quiet, flash, signalon;
    Tones err, sig;
    bool pause;
  } cases[] = {
      {false, false, true, {{1000, 25}, {780, 25}}, {{1205, 60}, {1000, 60}, {800, 60}}, false},
      {true, false, true, {}, {}, false},
      {true, true, true, {{1000, 25}, {780, 25}}, {}, true},
      {false, true, false, {{1000, 25}, {780, 25}}, {}, true},
  };
  for (const auto& c : cases) {
    parquiet = c.quiet;
    soundflash = c.flash;
    tonsignal = c.signalon;
    tones.clear();
    double t0 = elapsed();
    errsound();
    EXPECT_EQ(tones, c.err) << c.quiet << c.flash;
    EXPECT_EQ(elapsed() - t0 >= 0.05, c.pause) << c.quiet << c.flash;
    tones.clear();
    signal();
    EXPECT_EQ(tones, c.sig) << c.quiet << c.signalon;
  }
}

TEST_F(AppBoxes, ErrorLogAppendsAndNeverTruncates)
{
  logerror("first");
  logerror("second");
  const std::string log = readlog();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
  EXPECT_NE(log.find(" first\r\n"), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 9), " second\r\n");
  ASSERT_EQ(chmod(errorlogname().c_str(), 0400), 0);
  logerror("third");  // cannot be written: swallowed, the log stays
  chmod(errorlogname().c_str(), 0600);
  if (geteuid() != 0) {
    EXPECT_EQ(readlog(), log);
  }
  logpath = dir + "/missing/";
  logerror("nowhere");  // no exception
}

TEST_F(AppBoxes, WaitSkipsMouseMovesAndWaitsForTheRelease)
{
  keyboard("");
  pushkey(mausmoved);
  pushkey(mauswheelup);
  pushkey(mausleft);
  pushkey("a");
  pushkey(mauslup);
  pushkey("b");
  wait(curoff);
  EXPECT_EQ(forwardkeys, "b");
  clearkeybuf();
  pushkey(mausldouble);
  pushkey("c");
  wait(curoff);
  EXPECT_EQ(forwardkeys, "c");
}

TEST_F(AppBoxes, CondClearKeyBufKeepsForwardedKeys)
{
  keyboard("z");
  condclearkeybuf();
  EXPECT_EQ(forwardkeys, "z");
}

TEST_F(AppBoxes, FileBoxOnlyForWildcards)
{
  std::string name = dir + "/REPORT.TXT";
  file_box(name, true);
  EXPECT_EQ(name, dir + "/REPORT.TXT");
  EXPECT_EQ(idles, 0);
  std::ofstream(dir + "/one.txt") << "1";
  name = dir + "/*.txt";
  int during = 0;
  play({keycr}, [&] { during = helppage(); });
  file_box(name, false);
  EXPECT_EQ(name, dir + "/one.txt");
  EXPECT_EQ(during, 89);
  EXPECT_EQ(helpstp, 1);
  EXPECT_EQ(normattr, col.colselbox);
}

TEST_F(AppBoxes, ListboxDialogUtilboxAndSelboxNest)
{
  auto list = listbox(20, 5, "Pick");
  EXPECT_EQ(list->col.coltext, col.colselbox);
  EXPECT_EQ(list->col.colselbar, col.colselbar);
  EXPECT_EQ(list->col.colmarkbar, (col.colselbar & 0xF0) | (col.colselhigh & 0x0F));
  list.reset();
  std::int32_t x = 0, y = 0;
  boxes::dialog(30, 4, "Form", x, y);
  EXPECT_EQ(masks, 1);
  EXPECT_EQ(amaskp->li, x);
  EXPECT_EQ(amaskp->re, x + 29);
  EXPECT_EQ(amaskp->stat.fnkeyinfo, " [F2] ");
  EXPECT_EQ(amaskp->stat.fnix, x + 30 - 7);
  enddialog();
  EXPECT_EQ(masks, 0);
  utilbox(5, 30, 3, 8, "Util");
  EXPECT_EQ(cells(7, 3, 6), " Util ");
  selbox(10, 4, "", x, y, false);
  EXPECT_EQ(wpp(), 3);
  closebox();
  closebox();
  closebox();
  EXPECT_EQ(wpp(), 0);
}

// A list box for more lines than the screen holds is as high as the
// screen gives it, at every size: a change while it shows lays it out
// anew, centred, from the same first line.
TEST_F(AppBoxes, AListBoxAsHighAsTheScreenFollowsItsSize)
{
  dotsunderwindows();
  // The change, not a key, ends the wait; a list that stays as it was is
  // left after a few waits.
  patient = true;
  int waits = 0;
  onidle = [&] {
    if (++waits > 3) pushkey(keyesc);
  };
  auto list = listbox(40, 60, 6, "Pick");
  for (int i = 0; i < 60; ++i) list->addline("line " + std::to_string(i));
  std::string corners;  // top left and bottom left at 80x25: (20, 3) and (20, 23)
  int shown = 0;
  list->FOnShowLines = [&](const std::string&) {
    if (++shown == 1) {
      corners = cells(20, 3, 1) + cells(20, 23, 1);
      screen.setdisplaysize(132, 43);
      return;
    }
    // 37 lines in a box of 42 by 39 centred on 132 by 43.
    EXPECT_EQ(cells(46, 3, 1) + cells(46, 41, 1), corners);
    EXPECT_EQ(cells(47, 4, 6), "line 0");
    EXPECT_EQ(cells(47, 40, 7), "line 36");
    EXPECT_EQ(cells(45, 20, 1), ".");
    pushkey(keyesc);
  };
  EXPECT_TRUE(list->show());
  EXPECT_EQ(shown, 2);
  list.reset();
  closebox();
  EXPECT_EQ(wpp(), 0);
  EXPECT_EQ(cells(1, 20, 132), std::string(132, '.'));
}

TEST_F(AppBoxes, WaititRunsTheWorkAndWaits)
{
  patient = true;
  bool ran = false;
  int boxesopen = 0;
  const double start = elapsed();
  waitit("Sending", [&] { ran = true; boxesopen = wpp(); }, 3);
  EXPECT_TRUE(ran);
  EXPECT_EQ(boxesopen, 1);
  EXPECT_GE(elapsed() - start, 2.5);
  EXPECT_EQ(wpp(), 0);
}

TEST_F(AppBoxes, WriteclipfileMovesAFileIntoTheClipboard)
{
  temppath = dir + "/";
  std::ofstream(dir + "/cut.txt") << "first line\nsecond\n";
  writeclipfile(dir + "/cut.txt");
  EXPECT_EQ(clip2string(), "first line");
  EXPECT_FALSE(existf(dir + "/cut.txt"));
  writeclipfile(dir + "/cut.txt");  // gone: nothing happens
  EXPECT_EQ(clip2string(), "first line");
  EXPECT_EQ(idles, 0);
}

TEST_F(AppBoxes, InstalledIntoTheLowerLayersHooks)
{
  play({"y"});
  EXPECT_TRUE(mbdialogs->readjn("Really", false));
  mbdialogs->pushhp(1504);
  EXPECT_EQ(helppage(), 1504);
  mbdialogs->pophp();
  EXPECT_EQ(boxcolours().selrahmen, col.colselrahmen);  // the toolkit paints in the colour set
  mbdialogs->logerror("from the import");
  EXPECT_NE(readlog().find(" from the import\r\n"), std::string::npos);
  std::int32_t x = 0, y = 0;
  msgbox(20, 5, "T", x, y);
  EXPECT_EQ(x, 31);
  closebox();
  moment();
  EXPECT_GT(findrow("One moment, please ..."), 0);
  closebox();
  std::vector<std::string> shown;
  play({"b"}, [&] { shown = {cells(1, 11, 80), cells(1, 12, 80), cells(1, 14, 80)}; });
  EXPECT_EQ(mbdialogs->readbutton("Lost", {"The user table is gone."}, "^Again,^Build"), 2);
  EXPECT_NE(shown[0].find(" Lost "), std::string::npos);
  EXPECT_NE(shown[1].find("The user table is gone."), std::string::npos);
  EXPECT_NE(shown[2].find("Again"), std::string::npos);
  play({keyesc});
  EXPECT_EQ(mbdialogs->choose("Which", "^User,^Board", 2), 0);
  int help = 0;
  play({keycr}, [&] { help = helppage(); });
  EXPECT_EQ(appdialogs->readbutton(5, 5, "^Append,^Overwrite,^Cancel", 2, 76), 2);
  EXPECT_EQ(help, 76);
  std::ofstream(dir + "/only.txt") << "1";
  play({keycr});
  EXPECT_EQ(appdialogs->file_box(dir + "/*.txt", true), dir + "/only.txt");
  // Before the end the unsaved settings are asked for: Escape keeps the
  // program running, yes saves.
  {
    const test::OwnPathScope own(dir + "/");
    savetype = 2;
    cfgmodified = true;
    play({keyesc});
    EXPECT_FALSE(asksave());
    EXPECT_TRUE(cfgmodified);
    play({keycr});
    EXPECT_TRUE(asksave());
    EXPECT_FALSE(cfgmodified);
    EXPECT_TRUE(std::filesystem::exists(dir + "/DUNRIK.CFG"));
    savetype = 0;
  }
  colourreceivers.fileselframe(0x1F);
  EXPECT_EQ(fsb_rcolor, 0x1F);
  EXPECT_EQ(wpp(), 0);
}

}  // namespace
}  // namespace dunrik
