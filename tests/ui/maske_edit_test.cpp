// The form edit loop, its field checks and its editing keys: scripted keys
// in, the bound variables, the cursor and screen cells out. Date checks and
// counting are compared with Python's calendar and with date(1).
#include "ui/maske_edit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "base/settings.h"
#include "base/clip.h"
#include "base/debug.h"
#include "base/upcalls.h"
#include "english_texts.h"
#include "inout_fixture.h"
#include "keyscript.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/maske.h"
#include "ui/maske_check.h"
#include "ui/maske_keys.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "../deathstyle.h"

namespace dunrik {
namespace {

using test::chars;
using test::operator+;

// Accepts the form from whichever field is active, so a script can end without walking to the last
// field.
const taste kCtrlEnter = "\n";
// The length 2 is given because the first byte is NUL: read as a plain C string, the key would be
// empty.
const taste kProbe{"\0\xE0", 2};  // a key no one uses: the test looks at the screen

// Builds a function key the way the keyboard queue holds it, a NUL and then the scan code: ext(60)
// is F2, ext(61) F3, ext(84) Shift-F1 and ext(85) Shift-F2.
taste ext(int sc) { return taste{'\0', static_cast<char>(sc)}; }

// Each test opens a form, queues a whole key script and then lets readmask work through it. State
// in the middle of a form can only be seen through kProbe, whose handler calls the test's probe
// function while readmask is still running.
class MaskeEdit : public test::InoutUi {
 protected:
  void SetUp() override
  {
    InoutUi::SetUp();
    color = false;
    initmaskeunit();
    // The function key texts are global, so those set by one test would be typed in the next if
    // they were not cleared here and in TearDown.
    fndef = {};
    temppath = tmp.path();
    // A script that runs out of keys ends the test instead of waiting.
    multi3 = [] {
      // The exception leaves readmask and fails the one test; a form that waited for a key would
      // hang the whole run.
      if (!keypressed()) throw std::logic_error("out of keys");
    };
    // The probe key runs as a registered key inside get(), which then
    // goes on waiting: the form never sees it.
    altproc[1].schluessel = kProbe;
    // Looks up probe when the key arrives, not when it is registered, so a test may set it after
    // SetUp. Without one the key does nothing.
    altproc[1].funktion = [this] {
      if (probe) probe();
    };
  }
  void TearDown() override
  {
    // Forms and form settings are global. Resetting them here too keeps a test that stopped
    // halfway, with a form still open, from affecting what runs next.
    initmaskeunit();
    fndef = {};
    temppath.clear();
    InoutUi::TearDown();
  }

  static void keys(const std::vector<taste>& ks)
  {
    // Appends to the queue in order, behind keys that already wait there.
    for (const auto& k : ks) pushkey(k);
  }
  // Gives only the colour of a cell, cut to its low byte so that it can be compared with the
  // form's colour fields.
  static std::uint8_t attrat(int x, int y)
  {
    char c;
    std::uint16_t a;
    getscreenchar(x, y, c, a);
    return static_cast<std::uint8_t>(a);
  }

  // Runs the current form on the keys; true when it was cancelled.
  static bool run(const std::vector<taste>& ks)
  {
    // The whole script is queued before the form starts, so it must also hold the answers to any
    // question the form asks on the way.
    keys(ks);
    bool brk = false;
    readmask(brk);
    // A key left over means that the form ended earlier than the script expected, which the field
    // contents alone may not show.
    EXPECT_FALSE(keypressed()) << "keys left over";
    // Keeps leftovers of a failed case out of the next form; many tests run several forms in a
    // loop.
    clearkeybuf();
    return brk;
  }

  // Set by a test before run(). It often captures the test's locals by reference, so it must not
  // run after they are gone.
  std::function<void()> probe;
  test::Scratch tmp;
};

// --- the loop -----------------------------------------------------------------

TEST_F(MaskeEdit, EnterWalksAndAcceptsOnTheLastFieldEscKeepsTheVariables)
{
  // The scripts answer the question with "y" or "n" and one test searches for its wording, so the
  // English texts have to be in force while the form runs.
  const test::EnglishTexts texts;
  for (const bool esc : {false, true}) {
    std::string a = "one", b = "two";
    std::int32_t n = 5;
    openmask(2, 40, 2, 6, false);
    // In this mode Enter on the last field accepts the form, which is why the accepting script
    // ends with a plain Enter and not with Ctrl-Enter.
    masksetwrapmode(endonlast);
    // The two numbers after the variable are the visible width and the greatest length of the
    // text.
    maddstring(1, 1, "A", a, 10, 10, "");
    maddstring(1, 2, "B", b, 10, 10, "");
    // Shown 4 columns wide, with 0 to 99 as the allowed range.
    maddint(1, 3, "N", n, 6, 4, 0, 99);
    std::vector<std::string> log;
    // Belongs to the field added last, here N. That is why the log never shows the contents of A
    // or B.
    mset3proc([&log](std::string& s) { log.push_back("t3 " + s); });
    // On entry a field is marked: the first character replaces it.
    // Esc asks before it throws the changes away: yes.
    const std::vector<taste> script =
        esc ? chars("x") + std::vector<taste>{keycr, keycr} + chars("7") + std::vector<taste>{keyesc, "y"}
            : chars("x") + std::vector<taste>{keycr} + chars("y") + std::vector<taste>{keycr} + chars("42") +
                  std::vector<taste>{keycr};
    const bool brk = run(script);
    EXPECT_EQ(brk, esc);
    // True after accepting as well as after cancelling: it tells that something was typed, not
    // that the variables were written.
    EXPECT_TRUE(mmodified());
    closemask();
    if (esc) {
      EXPECT_EQ(a, "one");
      EXPECT_EQ(b, "two");
      // On Esc the callback sees "7" just as it was typed, because the number was never checked
      // and formatted. On the accepting path below it sees "  42", set right in the 4 columns of
      // the field.
      EXPECT_EQ(n, 5);
      // The active field's last callback still runs.
      EXPECT_EQ(log, std::vector<std::string>{"t3 7"});
    } else {
      EXPECT_EQ(a, "x");
      EXPECT_EQ(b, "y");
      EXPECT_EQ(n, 42);
      EXPECT_EQ(log, std::vector<std::string>{"t3   42"});
    }
  }
}

// Esc on a form whose contents changed asks before it throws them away:
// No (also Enter or Esc on the question) goes back into the form with what
// was typed, Yes cancels it; a form unchanged, changed back, or keeping
// its values on Esc ends at once.
TEST_F(MaskeEdit, EscOnAChangedFormAsksBeforeItDiscards)
{
  const test::EnglishTexts texts;
  using K = std::vector<taste>;
  // A kProbe after keyesc looks at the screen while the question is open. Cases that expect no
  // question have no kProbe; if one appeared all the same, the script would run dry and the
  // exception from multi3 would fail the test.
  struct Case {
    const char* what;
    bool keeponesc;
    K keys;
    bool asked, brk;
    const char* a;  // the variable afterwards
  } const cases[] = {
      {"unchanged", false, {keydown, keyesc}, false, true, "one"},
      {"changed back", false, chars("one") + K{keyesc}, false, true, "one"},
      {"yes throws the changes away", false, chars("x") + K{keyesc, kProbe, "y"}, true, true, "one"},
      {"no goes back to the form", false, chars("x") + K{keyesc, kProbe, "n"} + chars("y") + K{kCtrlEnter}, true,
       false, "xy"},
      {"Esc on the question goes back too", false, chars("x") + K{keyesc, kProbe, keyesc, kCtrlEnter}, true, false,
       "x"},
      {"a form that keeps its values on Esc", true, chars("x") + K{keyesc}, false, true, "x"},
      {"a change in another field counts", false, K{keydown} + chars("z") + K{keyesc, kProbe, "y"}, true, true, "one"},
      {"a choice in a field that takes no typing counts", false, K{keydown, keydown, ext(60), keyesc, kProbe, "y"},
       true, true, "one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string a = "one", b = "two";
    openmask(2, 40, 2, 6, false);
    masksetwrapmode(endonlast);
    // The first argument makes the form keep its values on Esc, so nothing would be lost and there
    // is nothing to ask.
    if (c.keeponesc) masksetstat(true, false, ext(60));
    maddstring(1, 1, "A", a, 10, 10, "");
    maddstring(1, 2, "B", b, 10, 10, "");
    std::string picked = "old";
    // This field takes no typing; its content can change only through this procedure, which F2
    // starts. It proves that such a choice counts as a change too.
    maddcustomsel(1, 3, "C", picked, 10, [](customrec& cr) { cr.s = "chosen"; });
    bool asked = false;
    probe = [&] {
      // Searches all 25 rows, so the test does not depend on where the question opens. The result
      // is only ever switched on, never off again.
      for (int y = 1; y <= 25; ++y) asked = asked || cells(1, y, 80).find("Throw away your changes?") != std::string::npos;
      EXPECT_EQ(help_page, 3501) << "F1 on the question explains it";
    };
    // The value returned is the form's own end, not the answer to the question: after "n" or Esc
    // there, the later Ctrl-Enter makes it false.
    EXPECT_EQ(run(c.keys), c.brk);
    closemask();
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(picked, "old") << "nothing chosen is kept";
    EXPECT_EQ(wpp(), 0);
  }
}

TEST_F(MaskeEdit, AcceptGoesToTheFirstInvalidFieldAndTheMoveClamps)
{
  // N starts at 50 with an allowed range of 1 to 10. The first Ctrl-Enter finds it invalid and
  // goes there, leaving " 50" to be seen. Up then leaves the field and sets it to " 10", so the
  // second Ctrl-Enter finds all fields valid and ends the form.
  std::string a = "a", b = "b";
  std::int32_t n = 50;
  openmask(1, 40, 1, 5, false);
  maddstring(1, 1, "A", a, 5, 5, "");
  maddstring(1, 2, "B", b, 5, 5, "");
  maddint(1, 3, "N", n, 6, 3, 1, 10);
  std::int32_t seen = 0;
  probe = [&] {
    seen = fieldpos();
    EXPECT_EQ(getfield(3), " 50");  // re-formatted, not clamped
  };
  // Ctrl-Enter keeps the form open on field 3; leaving it by a move clamps.
  run({kCtrlEnter, kProbe, keyup, kCtrlEnter});
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(getfield(3), " 10");
  closemask();
  // The variable gets the corrected value when the form is accepted.
  EXPECT_EQ(n, 10);
}

TEST_F(MaskeEdit, KeepOnEscChecksAndWritesButReportsTheCancel)
{
  std::string s = "old";
  openmask(1, 40, 1, 5, false);
  masksetstat(true, false, ext(60));
  maddstring(1, 1, "S", s, 5, 5, "");
  // Returns true although s is written: with this setting a caller cannot take the cancel flag to
  // mean that the variables are unchanged.
  EXPECT_TRUE(run(chars("new") + std::vector<taste>{keyesc}));
  closemask();
  EXPECT_EQ(s, "new");
}

TEST_F(MaskeEdit, WrapModesAndLongJumps)
{
  struct Case {
    wrapmodes wm;
    std::vector<taste> keys;
    std::int32_t field;
  } const cases[] = {
      {dont_wrap, {keyup}, 1},
      {do_wrap, {keyup}, 3},          // field 4 is disabled: the last enabled one
      {do_wrap, {keycpgd, keydown}, 1},
      {dont_wrap, {keycpgd}, 3},      // onto the disabled last field: back up
      {dont_wrap, {keydown, keydown, keydown}, 3},
      {endonlast, {keydown, keydown, keytab}, 3},
  };
  for (const auto& c : cases) {
    // Starts each case from the defaults, so that no setting of the case before is carried over.
    initmaskeunit();
    std::int32_t v[4] = {1, 2, 3, 4};
    openmask(1, 40, 1, 10, false);
    masksetwrapmode(c.wm);
    for (int i = 0; i < 4; ++i) maddint(1, i + 1, "F", v[i], 6, 3, 0, 9);
    // Applies to the field added last, so field 4 is the disabled one and 3 is the last that can
    // be reached.
    mdisable();
    // No field has the number 0, so a probe that never ran cannot pass for a result.
    std::int32_t at = 0;
    probe = [&] { at = fieldpos(); };
    // The probe also shows that the form is still open. In the endonlast case Tab on field 3 must
    // stay there; if it accepted the form as Enter does, at would still be 0 and keys would be
    // left over.
    run(c.keys + std::vector<taste>{kProbe, kCtrlEnter});
    EXPECT_EQ(at, c.field) << static_cast<int>(c.wm) << " " << c.keys.size();
    closemask();
  }
}

TEST_F(MaskeEdit, QuitFunctionVetoAndCallbackOrder)
{
  std::string s = "ab";
  std::vector<std::string> log;
  int asked = 0;
  openmask(1, 40, 1, 5, false);
  // Asked before every end of the form, with brk telling Esc from accepting. False keeps the form
  // open; here the first two asks give false and the third true.
  masksetqfunc([&](bool brk, bool) {
    log.push_back(brk ? "quit esc" : "quit ok");
    return ++asked > 2;
  });
  maddstring(1, 1, "S", s, 5, 5, "");
  // These callbacks have to be set before field T is added, since they go to the newest field. The
  // first runs on entering the field, the second on leaving it.
  msetprocs([&](std::string& c) { log.push_back("t0 " + c); }, [&](std::string& c) { log.push_back("t3 " + c); });
  // Gets the content as it would be after the key. False drops the change: "abz" is refused, so
  // the next key makes "aby" and not "abzy".
  mset1func([&](std::string& c) {
    log.push_back("t1 " + c);
    return c != "abz";  // refused: the content stays
  });
  msetvfunc([&](std::string& c) {
    log.push_back("t2 " + c);
    return true;
  });
  maddstring(1, 2, "T", s, 5, 5, "");
  // Ctrl-Enter and Esc are vetoed, the third ask lets Ctrl-Enter through
  // (Esc is let past its own question first).
  const test::EnglishTexts texts;
  // Down leaves S between the second veto and the last Ctrl-Enter, so that the check and the
  // leaving callback of S run once through a move.
  run({keyend, "z", "y", kCtrlEnter, keyesc, "y", keydown, kCtrlEnter});
  closemask();
  // The quit function comes before the field checks: the vetoed ends log no t2. The last
  // Ctrl-Enter is let through and then checks all fields, so "t2 aby" appears again although T is
  // active, while t3 stays out because S was left before.
  const std::vector<std::string> want = {"t0 ab",    "t1 abz",  "t1 aby",   "quit ok", "quit esc",
                                         "t2 aby",   "t3 aby",  "quit ok",  "t2 aby"};
  EXPECT_EQ(log, want);
}

TEST_F(MaskeEdit, InsertModeTogglesAndEachRunStartsInInsertMode)
{
  std::string s = "abc";
  openmask(1, 40, 1, 5, false);
  maddstring(1, 1, "S", s, 5, 5, "");
  run({keyhome, keyins, "X", kCtrlEnter});
  // The switch is global and keeps its state after the form has ended; only the next readmask sets
  // it back to inserting. Here X overwrote the a.
  EXPECT_FALSE(insert_mode);
  EXPECT_EQ(getfield(1), "Xbc");
  // The same form runs again with its contents kept. Y is inserted before the X, which shows that
  // overwriting was not carried over.
  run({keyhome, "Y", kCtrlEnter});
  EXPECT_EQ(getfield(1), "YXbc");
  closemask();
}

TEST_F(MaskeEdit, ScrollingFormWithScrollMarks)
{
  std::int32_t v[8] = {};
  openmask(3, 30, 3, 5, true);  // three lines for eight fields
  maskrahmen(4, 2, 31, 2, 6);
  for (int i = 0; i < 8; ++i) maddint(1, i + 1, "F" + std::to_string(i + 1), v[i], 6, 2, 0, 99);
  std::vector<std::string> tops, bottoms, rows;
  probe = [&] {
    tops.push_back(cells(2, 2, 2));
    bottoms.push_back(cells(2, 6, 2));
    // Labels on the first and last visible line, so "F1F3" means that fields 1 to 3 are showing.
    rows.push_back(cells(3, 3, 2) + cells(3, 5, 2));
  };
  // Taken before readmask paints the form, to be compared with the same cells after closemask.
  const std::string under = cells(2, 2, 31);
  // The four probes see fields 1 to 3, then 6 to 8 after the jump to the end, 5 to 7 after three
  // steps up from field 8, and 1 to 3 again.
  run({kProbe, keycpgd, kProbe, keyup, keyup, keyup, kProbe, keycpgu, kProbe, kCtrlEnter});
  closemask();
  // The top corner changes only while fields are hidden above, the bottom one only while fields
  // are hidden below. With fields 5 to 7 showing, both are changed.
  EXPECT_EQ(tops, (std::vector<std::string>{"\xC9\xCD", "\xD6\xC4", "\xD6\xC4", "\xC9\xCD"}));
  EXPECT_EQ(bottoms, (std::vector<std::string>{"\xD3\xC4", "\xC8\xCD", "\xD3\xC4", "\xD3\xC4"}));
  EXPECT_EQ(rows, (std::vector<std::string>{"F1F3", "F6F8", "F5F7", "F1F3"}));
  EXPECT_EQ(cells(2, 2, 31), under);  // pushed: the screen is back
}

TEST_F(MaskeEdit, PaintsLabelsContentsCheckBoxesAndTexts)
{
  std::string s = "hello world";
  bool b = true;
  openmask(1, 40, 1, 5, false);
  // Keeps a column free on each side of a field for its arrows. "Name" ends in column 4 and its
  // content starts in column 7, where without this setting it would start in column 6.
  masksetarrowspace(true);
  maddtext(1, 4, "free text", 0);
  maddstring(1, 1, "Name", s, 5, 20, "");
  maskcheckbuttons();
  maddbool(1, 2, "Box", b);
  probe = [&] {
    // Five of the eleven characters fit, and the character after them marks that the text goes on
    // to the right.
    EXPECT_EQ(cells(1, 1, 13), "Name  hello\x10 ");
    EXPECT_EQ(attrat(7, 1), amaskp->stat.col.colfeldmarked);
    // With check buttons the box stands before its label, unlike the other fields.
    EXPECT_EQ(cells(1, 2, 11), " [x]   Box ");
    EXPECT_EQ(cells(1, 4, 9), "free text");
  };
  run({kProbe, kCtrlEnter});
  closemask();
}

TEST_F(MaskeEdit, SecretFieldShowsStarsAndLogsNothing)
{
  std::string pw;
  openmask(1, 40, 1, 5, false);
  maddstring(1, 1, "PW", pw, 10, 10, "");
  msecret();
  probe = [&] { EXPECT_EQ(cells(4, 1, 6), "******"); };
  // The stars are probed before ^C is sent, which must copy nothing from a secret field.
  run(chars("s3cret") + std::vector<taste>{kProbe, "\x03", kCtrlEnter});
  closemask();
  EXPECT_EQ(pw, "s3cret");
  EXPECT_EQ(clip2string(), "");  // not copied
  // A logged key would stand in quotes, so the first typed character is searched for in that form.
  for (const auto& line : lastlogmessages()) EXPECT_EQ(line.find("'s'"), std::string::npos) << line;
}

TEST_F(MaskeEdit, ReadStringIsAOneFieldPrompt)
{
  std::string s = "x";
  bool brk = true;
  // Queued directly, as run() calls readmask itself, while readstring opens, runs and closes a
  // form of its own.
  keys(chars("abc") + std::vector<taste>{keycr});
  masksetwrapmode(endonlast);
  readstring(5, 10, "Text:", s, 8, 20, ">", brk);
  EXPECT_FALSE(brk);
  // The ">" argument turns typed letters into capitals: "abc" arrives as "ABC". The first of them
  // replaced the "x", since the field is marked on entry.
  EXPECT_EQ(s, "ABC");
  EXPECT_EQ(cells(5, 10, 9), "Text: ABC");
  EXPECT_EQ(masks, 0);
}

// --- checks -------------------------------------------------------------------

TEST_F(MaskeEdit, NumberRealAndForcedListChecks)
{
  std::int32_t n = 0;
  double r = 0;
  std::string s;
  openmask(1, 40, 1, 5, false);
  maddint(1, 1, "N", n, 6, 3, 1, 10);
  maddreal(1, 2, "R", r, 6, 2, 0, 99);
  maddstring(1, 3, "S", s, 10, 10, "");
  // The byte F9 separates the entries. The literal has to be split after it, because the B of
  // "Beta" is a hex digit and would be read as part of the escape. True makes the list binding:
  // other contents are invalid.
  mappsel(true, "Alpha\xF9" "Beta");
  // Fields are numbered from 1, in the order they were added. The references let the test set a
  // content directly, without typing.
  feldrec& fn = *amaskp->fld[1];
  feldrec& fs = *amaskp->fld[3];
  fn.cont = "  0";
  // With false, valid only judges a number and leaves the content alone; with true it moves the
  // value into the range and formats it, so "  0" becomes "  1".
  EXPECT_FALSE(valid(fn, false));
  EXPECT_EQ(fn.cont, "  0");
  EXPECT_TRUE(valid(fn, true));
  EXPECT_EQ(fn.cont, "  1");
  fn.cont = " 12 34";  // cut at the inner blank
  EXPECT_TRUE(valid(fn, true));
  // The cut at the blank leaves 12, which is then brought down to the maximum of 10.
  EXPECT_EQ(fn.cont, " 10");
  fn.cont = "x";  // no number: 0
  EXPECT_FALSE(valid(fn, false));
  // The start of an entry is enough, in capitals or small letters, and is completed: "be" gives
  // "Beta". A whole entry stays as typed, so "ALPHA" is kept. An empty content matches nothing,
  // although every entry begins with it.
  for (const auto& [in, ok, out] : std::vector<std::tuple<std::string, bool, std::string>>{
           {"be", true, "Beta"}, {"ALPHA", true, "ALPHA"}, {"alp", true, "Alpha"}, {"x", false, "x"}, {"", false, ""}}) {
    fs.cont = in;
    EXPECT_EQ(valid(fs, false), ok) << in;
    EXPECT_EQ(fs.cont, out);
  }
  // The loop left this field empty, which the binding list refuses; Ctrl-Enter would then stop at
  // it instead of ending the form.
  fs.cont = "Beta";
  // A typed comma becomes a full stop; the real gets its decimals.
  run({keydown, "1", ",", "5", keyup, kCtrlEnter});
  EXPECT_EQ(getfield(2), "  1.50");
  closemask();
  EXPECT_DOUBLE_EQ(r, 1.5);
}

TEST_F(MaskeEdit, TimeChecks)
{
  // The first argument of testtime is the length of the content: 5 for hours and minutes, 8 with
  // seconds. A time left blank counts as valid.
  for (const auto& [t, ok] : std::vector<std::pair<std::string, bool>>{
           {"24:00", false}, {"23:59", true}, {"  :  ", true}, {"12:60", false}, {"00:00", true}}) {
    EXPECT_EQ(testtime(5, t), ok) << t;
  }
  EXPECT_FALSE(testtime(8, "12:00:60"));
  EXPECT_TRUE(testtime(8, "12:00:59"));
}

// Runs a command and returns what it printed; empty when it failed.
std::string capture(const std::string& cmd)
{
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // Output of a command that failed may be incomplete. Dropping it lets the callers skip the test
  // as if the tool were not there.
  if (pclose(p) != 0) out.clear();
  return out;
}

TEST_F(MaskeEdit, DateChecksAgreeWithPythonsLeapYears)
{
  // Prints one line for each year from 1900 to 2099 with 1 for a leap year and 0 otherwise, which
  // is where the count of 200 below comes from.
  const std::string leaps = capture(
      "python3 -c 'import calendar\nfor y in range(1900,2100): print(y, int(calendar.isleap(y)))' 2>/dev/null");
  if (leaps.empty()) GTEST_SKIP() << "python3 not available";
  std::string d8 = "", d10 = "", de = "";
  openmask(1, 40, 1, 5, false);
  // The first flag asks for a four-digit year, the second allows the date to stay empty.
  madddate(1, 1, "D", d8, false, false);
  madddate(1, 2, "D", d10, true, false);
  madddate(1, 3, "D", de, false, true);
  feldrec& f8 = *amaskp->fld[1];
  feldrec& f10 = *amaskp->fld[2];
  std::istringstream in(leaps);
  int y, leap, count = 0;
  while (in >> y >> leap) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "29.02.%04d", y);
    f10.cont = buf;
    // 29 February exists only in a leap year, so one date per year tests the whole rule, including
    // 1900, which is none, and 2000, which is one.
    EXPECT_EQ(testdate(f10), leap == 1) << buf;
    // Two-digit years: 70 to 99 are 19xx, 00 to 69 are 20xx.
    if ((y >= 1970 && y < 2000) || (y >= 2000 && y < 2070)) {
      std::snprintf(buf, sizeof buf, "29.02.%02d", y % 100);
      f8.cont = buf;
      EXPECT_EQ(testdate(f8), leap == 1) << buf;
    }
    ++count;
  }
  EXPECT_EQ(count, 200);
  // Day and month limits, with days that do not exist such as 31 April. The blank date is refused
  // here because this field may not stay empty.
  for (const auto& [c, ok] : std::vector<std::pair<std::string, bool>>{
           {"29.02.70", false}, {"29.02.04", true}, {"31.04.04", false}, {"00.01.04", false},
           {"31.12.99", true},  {"01.13.04", false}, {"  .  .  ", false}}) {
    f8.cont = c;
    EXPECT_EQ(testdate(f8), ok) << c;
  }
  EXPECT_TRUE(testdate(*amaskp->fld[3]));  // may stay empty
  closemask();
}

TEST_F(MaskeEdit, CountingAgreesWithDate)
{
  // A sample of dates at month and year ends, leap days and turns of the
  // century, each counted one day forward and back.
  std::vector<std::string> sample;
  for (int y : {1950, 1999, 2000, 2004, 2023, 2024, 2049, 2100}) {
    for (const char* dm : {"01.01", "31.01", "28.02", "29.02", "01.03", "30.04", "01.05", "30.06", "31.07",
                           "31.08", "30.09", "31.10", "30.11", "31.12"}) {
      // Leaves out 29 February where it does not exist, as date(1) would reject the line. Of these
      // years 2000, 2004 and 2024 keep it; 2100 does not, since it divides by 100 but not by 400.
      if (std::string(dm) == "29.02" && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))) continue;
      char buf[16];
      std::snprintf(buf, sizeof buf, "%s.%04d", dm, y);
      sample.push_back(buf);
    }
  }
  const std::string file = tmp.path() + "dates.txt";
  {
    // The inner block closes the file, and so writes it out in full, before date reads it.
    std::ofstream out(file);
    for (const auto& d : sample)
      for (const char* step : {"tomorrow", "yesterday"})
        out << d.substr(6, 4) << "-" << d.substr(3, 2) << "-" << d.substr(0, 2) << " " << step << "\n";
  }
  // Gives two lines for each sample date, first the next day and then the day before, in the form
  // countcontent uses. UTC has no clock changes that could shift a day.
  const std::string got = capture("TZ=UTC date -f '" + file + "' +%d.%m.%Y 2>/dev/null");
  if (got.empty()) GTEST_SKIP() << "date(1) not available";
  std::istringstream in(got);
  for (const auto& d : sample) {
    std::string next, prev;
    in >> next >> prev;
    // The second argument tells what is counted, 1 for a date and 2 for a time; the third gives
    // the direction, true for forward.
    EXPECT_EQ(countcontent(d, 1, true), next) << d;
    EXPECT_EQ(countcontent(d, 1, false), prev) << d;
    // The short form: years 50 to 99 are 19xx, 00 to 49 20xx.
    const int y = std::stoi(d.substr(6));
    if (y >= 1950 && y < 2050) {
      // Cuts the century out: "31.12.1999" becomes "31.12.99", and the day after is expected as
      // "01.01.00". The split at 50 used here is not the split at 70 in the date check above.
      const std::string s = d.substr(0, 6) + d.substr(8);
      EXPECT_EQ(countcontent(s, 1, true), next.substr(0, 6) + next.substr(8)) << s;
      EXPECT_EQ(countcontent(s, 1, false), prev.substr(0, 6) + prev.substr(8)) << s;
    }
  }
  // A time counts by minutes and wraps at midnight in both directions. Seconds, where there are
  // any, stay as they are.
  EXPECT_EQ(countcontent("23:59", 2, true), "00:00");
  EXPECT_EQ(countcontent("00:00", 2, false), "23:59");
  EXPECT_EQ(countcontent("10:59:30", 2, true), "11:00:30");
  EXPECT_EQ(countcontent("  .  .  ", 1, true), "  .  .  ");
}

// --- editing keys -------------------------------------------------------------

enum class Kind { str5_10, str10, full5, date8, datepempty, time5, autodown, nonedit, str20 };

// One editing case: a fresh field of the given kind starts with a content, takes the keys, and is
// then accepted with Ctrl-Enter, which the test adds.
struct KeyCase {
  const char* name;
  Kind kind;
  std::string start;
  std::vector<taste> keys;
  std::string want;
  int cursor;  // cursor position in the field (1 = first column); 0: not checked
};

TEST_F(MaskeEdit, EditingKeys)
{
  const taste bs = keybs, ctrla = "\x01", ctrly = "\x19";
  // In "date: Right skips the stop" two steps from column 1 lead to column 4, over the full stop
  // in column 3. The 1 typed there replaces a digit instead of moving the rest, giving "01.12.03"
  // with the cursor in column 5. On a full text field an inserted character pushes the last one
  // out: "abcde" becomes "xabcd".
  const std::vector<KeyCase> cases = {
      {"typing in insert mode", Kind::str5_10, "", chars("123"), "123", 4},
      {"overwrite after Home", Kind::str5_10, "123", {keyhome, keyins, "9"}, "923", 2},
      {"insert on a full field", Kind::full5, "abcde", {keyhome, "x"}, "xabcd", 2},
      {"date: Right skips the stop", Kind::date8, "01.02.03", {keyhome, keyrght, keyrght, "1"}, "01.12.03", 5},
      {"date: Left skips back", Kind::date8, "01.02.03", {keyend, keyleft, keyleft}, "01.02.03", 5},
      {"date: + over a leap day", Kind::date8, "28.02.00", {"+"}, "29.02.00", 0},
      {"date: + twice", Kind::date8, "28.02.00", {"+", "+"}, "01.03.00", 0},
      {"date: + on an empty date", Kind::datepempty, "  .  .  ", {"+", "-"}, "  .  .  ", 0},
      {"time: - at midnight", Kind::time5, "00:00", {"-"}, "23:59", 0},
      {"^A then x", Kind::str10, "abc", {keyhome, ctrla, "x"}, "x", 0},
      {"^A then Backspace", Kind::str10, "abc", {keyend, ctrla, bs}, "", 1},
      {"marked on entry", Kind::str10, "abc", chars("q"), "q", 2},
      {"Backspace", Kind::str10, "abc", {keyend, bs}, "ab", 3},
      {"Backspace at the start", Kind::str10, "abc", {keyhome, bs}, "abc", 1},
      {"Del", Kind::str10, "abc", {keyhome, keydel}, "bc", 1},
      {"^T deletes word and blanks", Kind::str20, "one two three", {keyhome, keycrgt, "\x14"}, "one three", 5},
      {"Ctrl-Backspace", Kind::str20, "one two three", {keyend, "\x7F"}, "one two", 8},
      {"Ctrl-Left", Kind::str20, "one two three", {keyend, keyclft, keyclft, "X"}, "one Xtwo three", 6},
      {"Ctrl-Right", Kind::str20, "one two three", {keyhome, keycrgt, keycrgt, "X"}, "one two Xthree", 10},
      {"End", Kind::str20, "abc", {keyhome, keyend, "d"}, "abcd", 5},
      {"^G", Kind::str10, "abc", {"\x07"}, "ABC", 0},
      {"^G with autodown", Kind::autodown, "Abc", {"\x07"}, "abc", 0},
      {"^K", Kind::str10, "ABC", {"\x0B"}, "abc", 0},
      {"^X", Kind::str20, "hELLO wORLD", {"\x18"}, "Hello World", 0},
      {"^Y", Kind::str10, "abc", {ctrly}, "", 1},
      {"^Y on a non-editable field", Kind::nonedit, "abc", {ctrly}, "abc", 0},
      {"Ctrl-Del on a non-editable field", Kind::nonedit, "abc", {keycdel}, "", 0},
      {"^Y on a date", Kind::datepempty, "01.02.03", {ctrly}, "  .  .  ", 1},
      {"disallowed character", Kind::str10, "", {"\xB3", "a"}, "a", 0},
  };
  for (const auto& c : cases) {
    initmaskeunit();
    // Global and set by Ctrl-Del, so it must be cleared for each case or the check below would see
    // the press of an earlier one.
    cdel_pressed = false;
    std::string s = c.start;
    openmask(1, 60, 1, 5, false);
    const int labelw = 2;  // "S "
    switch (c.kind) {
      // Only 5 columns are visible but 10 characters fit, so the content can be longer than what
      // the screen shows.
      case Kind::str5_10: maddstring(1, 1, "S", s, 5, 10, ""); break;
      case Kind::str10: maddstring(1, 1, "S", s, 10, 10, ""); break;
      case Kind::str20: maddstring(1, 1, "S", s, 20, 20, ""); break;
      case Kind::full5: maddstring(1, 1, "S", s, 5, 5, ""); break;
      case Kind::date8: madddate(1, 1, "S", s, false, false); break;
      case Kind::datepempty: madddate(1, 1, "S", s, false, true); break;
      case Kind::time5: maddtime(1, 1, "S", s, false); break;
      // The "<" keeps the content in small letters, even against ^G: "Abc" ends as "abc", where
      // the plain field gives "ABC".
      case Kind::autodown: maddstring(1, 1, "S", s, 10, 10, "<"); break;
      case Kind::nonedit: maddcustomsel(1, 1, "S", s, 10, [](customrec&) {}); break;
    }
    run(c.keys + std::vector<taste>{kCtrlEnter});
    // Read before closemask: the variable is already written when readmask accepts the form.
    EXPECT_EQ(s, c.want) << c.name;
    if (c.cursor) {
      // Turns the position in the field into a screen column. The field starts in column 3, after
      // the label and a blank, so position 4 is column 6.
      EXPECT_EQ(wherex, 1 + labelw + c.cursor - 1) << c.name;
    }
    if (c.kind == Kind::nonedit) {
      // On a field that takes no typing, only Ctrl-Del clears the content and sets the flag; ^Y
      // does neither.
      EXPECT_EQ(cdel_pressed, c.keys[0] == keycdel) << c.name;
    }
    closemask();
  }
}

TEST_F(MaskeEdit, ClipboardCopyAndPaste)
{
  std::string a = "ab", b = "xyz";
  openmask(1, 40, 1, 5, false);
  maddstring(1, 1, "A", a, 5, 5, "");
  maddstring(1, 2, "B", b, 5, 5, "");
  // Field A has room for three more characters after "ab" and takes "123". Field B is marked on
  // entry, so the paste replaces "xyz" and all five characters fit.
  string2clip("12345");
  // Only the room left is pasted; a marked field is replaced.
  run({keyend, "\x16", keydown, "\x16", kCtrlEnter});
  EXPECT_EQ(getfield(1), "ab123");
  EXPECT_EQ(getfield(2), "12345");
  // The second run starts in field 1 again, so ^C copies "ab123" and not the content of field 2.
  run({"\x03", kCtrlEnter});  // ^C copies
  EXPECT_EQ(clip2string(), "ab123");
  closemask();
}

TEST_F(MaskeEdit, ShiftF2FillsTheSeekFieldsOnly)
{
  std::string a, b;
  maskshiftf2([](std::string& x) { x = "[" + x + "]"; }, 77);
  // With the value 1, Shift-F2 works in field 1 but not in field 2.
  maskseekmenu = 1;
  // The procedure given to maskshiftf2 receives the clipboard text, here "c", and what it makes of
  // it goes into the field.
  string2clip("c");
  openmask(1, 40, 1, 5, false);
  maddstring(1, 1, "A", a, 10, 10, "");
  maddstring(1, 2, "B", b, 10, 10, "");
  run({ext(85), keydown, ext(85), kCtrlEnter});
  closemask();
  EXPECT_EQ(a, "[c]");
  EXPECT_EQ(b, "");
}

TEST_F(MaskeEdit, CheckBoxToggles)
{
  bool b = true;
  openmask(1, 40, 1, 5, false);
  maskcheckbuttons();
  maddbool(1, 1, "Flag", b);
  std::vector<std::string> boxes;
  probe = [&] { boxes.push_back(cells(1, 1, 5)); };
  // The blank switches the box off and on again, and "n" then clears it, so the form ends with
  // false.
  run({kProbe, " ", kProbe, " ", kProbe, "n", kProbe, kCtrlEnter});
  closemask();
  EXPECT_EQ(boxes, (std::vector<std::string>{" [x] ", " [ ] ", " [x] ", " [ ] "}));
  EXPECT_FALSE(b);
}

TEST_F(MaskeEdit, FunctionKeyTexts)
{
  std::string a, b;
  // Index 3 is the text of F3. Its ";" acts as Enter and moves on to field B, so the "Q" typed
  // later lands there.
  fndef[3] = "ab;";
  // Shift-F1 follows after the ten plain function keys, so its index is 11.
  fndef[11] = "Q";
  openmask(1, 40, 1, 5, false);
  maddstring(1, 1, "A", a, 10, 10, "");
  maddstring(1, 2, "B", b, 10, 10, "");
  // The texts queue behind what waits, so the script comes in batches.
  std::vector<std::vector<taste>> batches = {{ext(62), ext(61)}, {ext(60), ext(84)}, {kCtrlEnter}};
  std::size_t next = 0;
  // Replaces the hook from SetUp: it hands out the next batch only when the queue is empty, and
  // like the first one throws when nothing is left.
  multi3 = [&] {
    if (keypressed()) return;
    if (next >= batches.size()) throw std::logic_error("out of keys");
    keys(batches[next++]);
  };
  // Starts as true, so that the check after readmask proves the form has set it to false.
  bool brk = true;
  readmask(brk);  // F4 has no text; F2 is the selection key, here without a list
  closemask();
  EXPECT_FALSE(brk);
  EXPECT_EQ(a, "ab");
  EXPECT_EQ(b, "Q");
}

// --- selection ----------------------------------------------------------------

TEST_F(MaskeEdit, PickListPreselectsChoosesAndCloses)
{
  std::string s = "gamma", t;
  openmask(1, 40, 2, 8, false);
  maddstring(1, 1, "S", s, 10, 10, "");
  // The entry "Gamma" differs in its capital from the variable's "gamma"; the list must still open
  // with the bar on it.
  mappsel(false, "alpha\xF9" "beta\xF9" "Gamma\xF9" "delta");
  maddstring(1, 2, "T", t, 10, 10, "");
  const colrec& col = amaskp->stat.col;
  std::vector<std::string> bars;
  probe = [&] {
    // Column 3 of row 4 lies on the left edge of the open list. Any character other than these two
    // there means that the list is gone.
    if (copychr(3, 4) != '\xB3' && copychr(3, 4) != '\x1E') {
      bars.push_back("closed");
      return;
    }
    // The chosen entry is recognised by its colour, so exactly one row should add its text to
    // bars.
    for (int row = 4; row <= 7; ++row)
      if (attrat(5, row) == col.colselbar) bars.push_back(cells(5, row, 6));
  };
  const taste f2 = ext(60);
  // Box below the field: rows 3..6 hold the four entries.
  run({f2, kProbe, f2, f2, keydown, kProbe, keycr, kProbe, kCtrlEnter});
  EXPECT_EQ(bars, (std::vector<std::string>{"Gamma ", "delta ", "closed"}));
  EXPECT_EQ(getfield(1), "delta");
  closemask();
  EXPECT_EQ(s, "delta");
}

// A choice from the list or from the field's own procedure fills the
// field and keeps the cursor in it: Enter then moves on as always, and
// every typed key reaches the next field (the form is not accepted early).
TEST_F(MaskeEdit, AChoiceKeepsTheFieldAndNoKeyIsLost)
{
  for (const bool custom : {false, true}) {
    SCOPED_TRACE(custom ? "procedure" : "list");
    std::string a, b, c;
    openmask(1, 40, 2, 8, false);
    masksetwrapmode(endonlast);
    maddstring(1, 1, "A", a, 10, 10, "");
    if (custom) {
      maddcustomsel(1, 2, "B", b, 10, [](customrec& cr) { cr.s = "picked"; });
    } else {
      maddstring(1, 2, "B", b, 10, 10, "");
      mappsel(false, "one\xF9" "two\xF9" "three\xF9" "four");
    }
    maddstring(1, 3, "C", c, 10, 10, "");
    std::int32_t at = 0;
    probe = [&] { at = fieldpos(); };
    // The procedure fills the field at once on F2, while the list needs three steps down from
    // "one" to "four" and an Enter of its own. That Enter must not also move the form on.
    const std::vector<taste> pick =
        custom ? std::vector<taste>{ext(60)} : std::vector<taste>{ext(60), keydown, keydown, keydown, keycr};
    EXPECT_FALSE(run(std::vector<taste>{keydown} + pick + std::vector<taste>{kProbe, keycr} + chars("zbox.dom") +
                     std::vector<taste>{kCtrlEnter}));
    closemask();
    EXPECT_EQ(at, 2);
    EXPECT_EQ(a, "");
    EXPECT_EQ(b, custom ? "picked" : "four");
    // Complete only if the Enter after the choice went to field 3 and none of the typed characters
    // was taken on the way.
    EXPECT_EQ(c, "zbox.dom");
  }
}

TEST_F(MaskeEdit, LongListOpensBesideALowField)
{
  std::string s;
  std::string entries;
  // Puts the separator before each entry but the first, so no empty entry arises at either end.
  for (int i = 1; i <= 30; ++i) entries += (i > 1 ? "\xF9" : "") + ("e" + std::to_string(i));
  openmask(1, 40, 20, 20, false);
  maddstring(1, 1, "S", s, 10, 10, "");
  mappsel(false, entries);
  // Field row 20, 30 entries: beside the field (input column 3 + 7), from
  // row 3, 20 lines.
  probe = [&] {
    EXPECT_EQ(copychr(10, 3), '\xDA');
    EXPECT_EQ(cells(12, 4, 2), "e1");
    // Twenty entries show in rows 4 to 23, between the frame corners in rows 3 and 24; the other
    // ten have to be scrolled to.
    EXPECT_EQ(cells(12, 23, 3), "e20");
    EXPECT_EQ(copychr(10, 24), '\xC0');
  };
  // End goes to the last entry, beyond the twenty visible ones, and Enter takes it.
  run({ext(60), kProbe, keyend, keycr, kCtrlEnter});
  closemask();
  EXPECT_EQ(s, "e30");
}

TEST_F(MaskeEdit, CustomSelectionProcedure)
{
  std::string s = "a", t;
  customrec seen;
  openmask(1, 40, 1, 5, false);
  maddcustomsel(1, 1, "S", s, 10, [&seen](customrec& cr) {
    // Copied before the change, so the checks below see what the procedure was given: the old
    // content "a".
    seen = cr;
    cr.s = "chosen";
  });
  maddstring(1, 2, "T", t, 10, 10, "");
  std::int32_t at = 0;
  probe = [&] { at = fieldpos(); };
  run({ext(60), kProbe, kCtrlEnter});
  closemask();
  EXPECT_EQ(seen.s, "a");
  EXPECT_EQ(seen.fpos, 1);
  EXPECT_EQ(at, 1);  // the cursor stays in the field
  EXPECT_EQ(s, "chosen");
}

// --- the mouse ----------------------------------------------------------------

void click(int event, int buttons, int col, int row) { mint(event, buttons, (col - 1) * 8, (row - 1) * 8); }

TEST_F(MaskeEdit, MouseClicksPlaceTheCursorAndClicksBesideTheFormEndIt)
{
  std::string a = "abcdef", b = "123456";
  openmask(1, 40, 1, 5, false);
  maddstring(1, 1, "A", a, 10, 10, "");
  maddstring(1, 2, "B", b, 10, 10, "");
  // Left click on column 6 of field B: the focus moves there, the cursor
  // stands on the clicked column and nothing is marked.
  click(2, 1, 6, 2);
  // The matching release of the left button. A click needs both events, and click() turns cells
  // counted from 1 into mouse units of 8 per cell counted from 0.
  click(4, 0, 6, 2);
  keys({"X", kCtrlEnter});
  bool brk = true;
  readmask(brk);
  EXPECT_FALSE(brk);
  // The content of B starts in column 3, so column 6 is its fourth character and the X goes in
  // before the 4. A marked field would have been replaced by the X.
  EXPECT_EQ(getfield(2), "123X456");
  EXPECT_EQ(getfield(1), "abcdef");
  for (const bool left : {true, false}) {
    // Drops the state of the click before, so each round starts with no button down.
    resetmouse();
    click(left ? 2 : 8, left ? 1 : 2, 60, 20);
    click(left ? 4 : 16, 0, 60, 20);
    readmask(brk);
    // A left click beside the form accepts it, a right click cancels it.
    EXPECT_EQ(brk, !left);
    // The click that ended the form must not stay behind as a key for whatever runs next.
    EXPECT_FALSE(keypressed());
  }
  closemask();
}

using MaskeEditDeathTest = MaskeEdit;

TEST_F(MaskeEditDeathTest, FatalCases)
{
  const dunrik::test::DeathStyle style;
  openmask(1, 40, 1, 5, false);
  bool brk;
  // EXPECT_EXIT compares only the error output, so dup2 sends standard output there first. All of
  // this happens in a child process: the form here stays open and can still get its field below.
  EXPECT_EXIT((dup2(2, 1), readmask(brk)), ::testing::ExitedWithCode(1), "MASK: no fields!");
  std::string s;
  maddstring(1, 1, "S", s, 3, 3, "");
  // The entry has 7 characters and the field takes 3. Adding the list is accepted; only choosing
  // the entry ends the program.
  mappsel(false, "toolong");
  EXPECT_EXIT((dup2(2, 1), keys({ext(60), keycr}), readmask(brk)), ::testing::ExitedWithCode(1),
              "MASK: Eingabefeld zu kurz!");
  closemask();
}

}  // namespace
}  // namespace dunrik
