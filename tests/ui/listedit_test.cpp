// The list editor and the multi-field editor: scripted keys in, the texts,
// the field numbers, the tests called and screen cells out.
#include "ui/listedit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inout_fixture.h"
#include "keyscript.h"
#include "ui/keyloop.h"
#include "ui/lineedit.h"

namespace dunrik {
namespace {

using test::chars;
using test::operator+;

// Queues whole key scripts in the forward-key buffer, lets the list editor or the multi-field
// editor run until a key ends it, and compares what is left behind: texts, break flag, field
// number and screen cells. One fixture resets the editors' shared globals around each test, and
// the other builds a four-field form on top of it. A script has to end the editor with its own
// last key, and a key left unread counts as a failure.
const taste kCtrlY{"\x19", 1};

class ListEdit : public test::InoutUi {
 protected:
  void SetUp() override
  {
    InoutUi::SetUp();
    // ListEditorScreen relies on the default position and mark at its start and then changes
    // esfch, esfx and esfy.
    resetlistedit();
    resetlineedit();
  }
  void TearDown() override
  {
    resetlistedit();
    InoutUi::TearDown();
  }
  static void keys(const std::vector<taste>& ks)
  {
    for (const taste& k : ks) pushkey(k);
  }
  static slcta three()
  {
    // Entries count from 1, as editsf reads them; l[0] stays value-initialized.
    slcta l{};
    l[1] = {"one", false, 10};
    l[2] = {"two", false, 10};
    l[3] = {"three", false, 10};
    return l;
  }
};

TEST_F(ListEdit, ListEditorKeys)
{
  // In the fourth row two Rights bring the cursor to column 2, Down keeps that column, and Z
  // replaces the "o" of "two", giving "twZ".
  struct Case {
    const char* what;
    char mark;
    std::vector<taste> keys;
    std::vector<std::string> texts;
    bool brk;
  } const cases[] = {
      {"Enter on the third ends", '>', {keycr, keycr, keycr}, {"one", "two", "three"}, false},
      {"typing overwrites from the start", '>', chars("X") + std::vector<taste>{keycr, keycr, keycr},
       {"Xne", "two", "three"}, false},
      {"Left at the start of the second continues at the end of the first", '>',
       std::vector<taste>{keycr, keyleft} + chars("!") + std::vector<taste>{keycr, keycr, keycr},
       {"one!", "two", "three"}, false},
      {"Down keeps the cursor column", '>',
       std::vector<taste>{keyrght, keyrght, keydown} + chars("Z") + std::vector<taste>{keypgdn},
       {"one", "twZ", "three"}, false},
      {"Up from the first ends", '*', {keyup}, {"one", "two", "three"}, false},
      {"Esc", '>', chars("Q") + std::vector<taste>{keyesc}, {"Qne", "two", "three"}, true},
      {"Ctrl-Enter ends", '>', {taste("\n")}, {"one", "two", "three"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    esfch = c.mark;
    slcta l = three();
    keys(c.keys);
    // Preset to the opposite of the expected value, so the check fails unless editsf sets the
    // flag.
    bool brk = !c.brk;
    editsf(l, 3, brk);
    EXPECT_EQ(brk, c.brk);
    EXPECT_EQ((std::vector<std::string>{l[1].EL, l[2].EL, l[3].EL}), c.texts);
    EXPECT_FALSE(keypressed());
    // Keeps keys left over by a failed case out of the next one.
    clearkeybuf();
  }
}

TEST_F(ListEdit, ListEditorScreen)
{
  slcta l = three();
  keys({keypgdn});
  bool brk = false;
  editsf(l, 3, brk);
  // The mark takes columns 8 and 9, so the text begins at column 10; entry 3 stands two rows below
  // entry 1.
  EXPECT_EQ(cells(8, 9, 7), "> one  ");
  EXPECT_EQ(cells(8, 11, 7), "> three");
  esfch = '*';
  esfx = 2;
  esfy = 3;
  keys({keypgdn});
  editsf(l, 3, brk);
  // With '*' no mark is drawn and the text begins at esfx itself.
  EXPECT_EQ(cells(2, 3, 4), "one ");
  EXPECT_EQ(cells(2, 5, 5), "three");
}

class MultiField : public ListEdit {
 protected:
  void SetUp() override
  {
    ListEdit::SetUp();
    feld.resize(4);
    feld[0] = {5, 3, 0, 5, 0, "abc", nullptr, nullptr};
    feld[1] = {5, 4, 0, -1, 0, "label", nullptr, nullptr};
    // Has its own test, so run installs no recorder here and its texts go to tested instead.
    feld[2] = {5, 5, 0, 5, 0, "xyz", [this](std::string& s, bool& ok) {
                 tested.push_back(s);
                 ok = s != "bad";
               }, nullptr};
    feld[3] = {5, 6, 0, 1, 0, "k", nullptr, nullptr};
  }
  // Runs the editor; the fields entered, in order.
  std::vector<int> run(const std::vector<taste>& ks, bool& brk)
  {
    // The recorders put into feld refer to this local and stay there after the return. Call SetUp
    // before another run on the same fixture; it fills feld anew but does not empty tested.
    std::vector<int> entered;
    keys(ks);
    // The first field's test records every field entered.
    for (auto& f : feld)
      if (f.width > 0 && !f.test) f.test = [&entered](std::string&, bool& ok) {
          entered.push_back(editmsp);
          ok = true;
        };
    editms(4, feld, false, brk);
    EXPECT_FALSE(keypressed());
    clearkeybuf();
    return entered;
  }
  std::vector<msfield> feld;
  std::vector<std::string> tested;
};

TEST_F(MultiField, EnterWalksThroughTheFieldsAndSkipsTheShownOnly)
{
  bool brk = true;
  const auto entered = run({keycr, keycr, keycr}, brk);
  EXPECT_FALSE(brk);
  // Field 2 is only shown and field 3 records in tested, which leaves 1 and 4.
  EXPECT_EQ(entered, (std::vector<int>{1, 4}));
  EXPECT_EQ(tested, std::vector<std::string>{"xyz"});
  // Enter on the last field leaves the number one past the four fields.
  EXPECT_EQ(editmsp, 5);
  EXPECT_EQ(cells(5, 3, 5), "abc  ");
  EXPECT_EQ(cells(5, 4, 5), "label");
}

TEST_F(MultiField, ARefusedTextKeepsTheCursorInItsField)
{
  bool brk = true;
  // The second Ctrl-Y must clear "bad" in the same field; had the cursor moved on, "ok" would land
  // in field 4.
  run(std::vector<taste>{keycr, kCtrlY} + chars("bad") + std::vector<taste>{keycr, kCtrlY} + chars("ok") +
          std::vector<taste>{keycr, keypgdn},
      brk);
  EXPECT_EQ(tested, (std::vector<std::string>{"bad", "ok"}));
  EXPECT_EQ(feld[2].text, "ok");
  EXPECT_FALSE(brk);
}

TEST_F(MultiField, MovesAndEndings)
{
  // In the second row the last Up is pressed on the first field and must not end the editor, or
  // PgDn would stay unread.
  struct Case {
    const char* what;
    std::vector<taste> keys;
    bool brk;
    std::string last;  // the one-character field
  } const cases[] = {
      {"Esc", {keyesc}, true, "k"},
      {"Up from the third skips the label", {keydown, keyup, keyup, keypgdn}, false, "k"},
      {"PgDn ends", {keypgdn}, false, "k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    bool brk = !c.brk;
    run(c.keys, brk);
    EXPECT_EQ(brk, c.brk);
    EXPECT_EQ(feld[3].text, c.last);
  }
  // Typing into the one-character field keeps it there; Right moves on.
  SetUp();
  bool brk = false;
  run(std::vector<taste>{keycr, keycr} + chars("q") + std::vector<taste>{keyesc}, brk);
  EXPECT_TRUE(brk);
  EXPECT_EQ(feld[3].text, "q");
  EXPECT_EQ(editmsp, 4);
  SetUp();
  run(std::vector<taste>{keycr, keycr, keyrght}, brk);
  EXPECT_FALSE(brk);
  EXPECT_EQ(editmsp, 5);
}

TEST_F(MultiField, CursorRulesOnEnteringAField)
{
  feld[0].width = 8;
  feld[0].text = "abcdef";
  feld[0].curpos = 1;  // where it was left
  feld[2].width = 8;
  feld[2].text = "uvwxyz";
  feld[2].curpos = 2;  // where the last field was left
  feld[2].test = nullptr;
  bool brk = true;
  // Three Rights from 0 give column 3, not 4 as from the saved 1. Down keeps column 3 despite the
  // saved 2, so Z replaces "x"; Left steps back from 4 to 3, and after Up Q replaces "d".
  run(std::vector<taste>{keyrght, keyrght, keyrght, keydown} + chars("Z") +
          std::vector<taste>{keyleft, keyup} + chars("Q") + std::vector<taste>{keypgdn},
      brk);
  EXPECT_EQ(feld[2].text, "uvwZyz");
  EXPECT_EQ(feld[0].text, "abcQef");
}

TEST_F(MultiField, CustomFieldsDrawAndEditThemselves)
{
  std::vector<int> calls;  // the cursor positions the editor was called with
  feld[1].width = 0;
  feld[1].edit = [&calls](std::uint8_t x, std::uint8_t y, std::string& s, std::int8_t& p, EndeEdTyp& en) {
    calls.push_back(p);
    // Draws before the text changes, so "<edited>" on the screen proves a later drawing pass.
    fwrt(x, y, "<" + s + ">");
    if (p >= 0) {
      s = "edited";
      en = enunten;
    }
  };
  bool brk = true;
  // The custom field reads no key: it returns enunten by itself, and PgDn is read in the field
  // below.
  run({keycr, keypgdn}, brk);
  EXPECT_EQ(feld[1].text, "edited");
  EXPECT_EQ(cells(5, 4, 8), "<edited>");
  // Drawn (-1) with every pass, edited once at position 0.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), 0), 1);
  EXPECT_GE(std::count(calls.begin(), calls.end(), -1), 2);
  // The dummy editor ends at once with Esc.
  SetUp();
  feld[0].width = 0;
  feld[0].edit = dummyed;
  // Needs no keys, since dummyed ends the edit itself.
  run({}, brk);
  EXPECT_TRUE(brk);
  std::string s = "x";
  bool ok = false;
  dummyproc(s, ok);
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace dunrik
