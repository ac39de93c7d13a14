// The line editor: editing keys as tables of scripted keys against the
// headless screen (text, cursor, end, insert mode), table mode, number
// sets, upper-casing, hot keys inside a field, the default entry, the
// one-character reader and the typed readers with their limits.
#include "ui/lineedit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "inout_fixture.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/screenoutput.h"

namespace dunrik {
namespace {

class LineEdit : public test::InoutUi {
 protected:
  void SetUp() override
  {
    InoutUi::SetUp();
    resetlineedit();
    // A script that runs out of keys ends the test instead of waiting.
    multi3 = [] {
      if (!keypressed()) throw std::logic_error("out of keys");
    };
  }
  void TearDown() override
  {
    resetlineedit();
    InoutUi::TearDown();
  }

  static void keys(const std::vector<taste>& ks)
  {
    for (const auto& k : ks) pushkey(k);
  }
};

const taste kEnter = keycr;
const taste kCtrlT = "\x14";
const taste kCtrlY = "\x19";

std::vector<taste> chars(const std::string& s)
{
  std::vector<taste> v;
  for (char c : s) v.emplace_back(1, c);
  return v;
}

TEST_F(LineEdit, EditingKeys)
{
  struct Case {
    const char* what;
    std::string start;
    std::uint8_t width;
    std::uint8_t px;
    bool insert;
    std::vector<taste> keys;
    std::string result;
    std::uint8_t cursor;  // characters before the cursor at the end
  } const cases[] = {
      {"overwrite at the start", "abc", 10, 0, false, chars("x"), "xbc", 1},
      {"insert at the start", "abc", 10, 0, true, chars("x"), "xabc", 1},
      {"full field refuses in overwrite", "12345", 5, 5, false, chars("6"), "12345", 5},
      {"insert cuts to the width", "12345", 5, 0, true, chars("9"), "91234", 1},
      {"backspace", "abc", 10, 3, false, {keybs}, "ab", 2},
      {"backspace at 0 does nothing", "abc", 10, 0, false, {keybs}, "abc", 0},
      {"del", "abc", 10, 1, false, {keydel}, "ac", 1},
      {"del at the end", "abc", 10, 3, false, {keydel}, "abc", 3},
      {"left right home end", "abcd", 10, 2, false, {keyleft, keyleft, keyleft, keyrght, keyend, keyrght}, "abcd", 4},
      {"home then type", "abcd", 10, 4, false, {keyhome, "z"}, "zbcd", 1},
      {"ctrl-t word and delimiter", "foo, bar", 20, 0, false, {kCtrlT}, " bar", 0},
      {"ctrl-t twice takes the blank", "foo, bar", 20, 0, false, {kCtrlT, kCtrlT}, "bar", 0},
      {"ctrl-t three times", "foo, bar", 20, 0, false, {kCtrlT, kCtrlT, kCtrlT}, "", 0},
      {"ctrl-t word and blanks", "ab  cd", 20, 0, false, {kCtrlT}, "cd", 0},
      {"ctrl-t on a delimiter", "a-b", 20, 1, false, {kCtrlT}, "ab", 1},
      {"ctrl-y clears", "abc", 10, 2, false, {kCtrlY, "q"}, "q", 1},
      {"ctrl-left twice", "ab  cd", 20, 6, false, {keyclft}, "ab  cd", 4},
      {"ctrl-left to the start", "ab  cd", 20, 6, false, {keyclft, keyclft}, "ab  cd", 0},
      {"ctrl-right", "ab  cd ef", 20, 0, false, {keycrgt}, "ab  cd ef", 4},
      {"ctrl-right to the end", "ab  cd", 20, 4, false, {keycrgt}, "ab  cd", 6},
      {"ins toggles", "abc", 10, 0, false, {keyins, "x"}, "xabc", 1},
      {"function keys ignored", "abc", 10, 0, false, {taste("\0\x3c", 2), keyup, keypgdn}, "abc", 0},
      {"trailing blanks trimmed", "ab   ", 10, 0, false, {keyend, " ", " "}, "ab", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetlineedit();
    einfueg = c.insert;
    keys(c.keys);
    // Where the cursor stands once the script's keys are used up.
    std::int32_t cx = 0;
    multi3 = [&cx] {
      if (keypressed()) return;
      cx = wherex;
      pushkey(kEnter);
    };
    std::string s = c.start;
    std::uint8_t px = c.px;
    EndeEdTyp e;
    readedit(3, 4, "Name: ", s, c.width, chml[1], px, editedit, e);
    EXPECT_EQ(s, c.result);
    EXPECT_EQ(e, enreturn);
    EXPECT_EQ(cx - 9, c.cursor);
  }
}

TEST_F(LineEdit, CursorAndFieldOnScreen)
{
  // The cursor stands at the field column p while the key is read; the
  // field shows fill characters while editing and blanks afterwards.
  std::string s = "ab";
  std::uint8_t px = 1;
  EndeEdTyp e;
  // A hot key: its procedure runs; the field is redrawn and editing goes on.
  int ran = 0;
  fnproc[0][1] = [&ran] {
    ++ran;
    fwrt(10, 4, "XXXXXXXX");  // the procedure paints over the field
  };
  keys({taste("\0\x3b", 2), "q"});
  pushkey(kEnter);
  fchar = '.';
  readedit(3, 4, "Name: ", s, 6, chml[1], px, editedit, e);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(s, "aq");
  EXPECT_EQ(e, enreturn);
  EXPECT_EQ(cells(3, 4, 12), "Name: aq    ");
  EXPECT_EQ(retonfn, "");
  EXPECT_EQ(curon, curnorm);

  // While the edit runs: fill characters and the cursor after the text.
  multi3 = [] {
    if (!keypressed()) {
      EXPECT_EQ(cells(9, 4, 6), "ab....");
      EXPECT_EQ(wherex, 11);
      EXPECT_EQ(wherey, 4);
      EXPECT_EQ(retonfn, "\x01\x01");
      pushkey(kEnter);
    }
  };
  s = "ab";
  px = 9;  // beyond the text: the cursor goes to its end
  readedit(3, 4, "Name: ", s, 6, chml[1], px, editedit, e);
  EXPECT_EQ(s, "ab");
}

TEST_F(LineEdit, InsertModeShowsInTheCursorAndPersists)
{
  CurType shape = curoff;
  multi3 = [&shape] {
    if (keypressed()) return;
    shape = lastcur;
    pushkey(kEnter);
  };
  keys({"a", keyins, "b"});
  std::string s;
  std::uint8_t px = 0;
  EndeEdTyp e;
  readedit(1, 1, "", s, 5, chml[1], px, editedit, e);
  EXPECT_TRUE(einfueg);  // kept for the next edit
  EXPECT_EQ(curon, curnorm);
  EXPECT_EQ(s, "ab");
  EXPECT_EQ(shape, cureinf);  // the big cursor in insert mode
}

TEST_F(LineEdit, EscAndWrappers)
{
  // rd ignores Esc: only Enter ends it, and it starts empty.
  std::string s = "old";
  keys({keyesc, "n", "e", "w", kEnter});
  rd(1, 1, "", s, 10, 1);
  EXPECT_EQ(s, "new");

  // bd: the text is edited in place, Esc reports.
  s = "abc";
  bool brk = false;
  keys({"x", keyesc});
  bd(1, 1, "", s, 10, 1, brk);
  EXPECT_EQ(s, "xbc");
  EXPECT_TRUE(brk);

  // ed ends on Esc too.
  s = "abc";
  keys({"z", keyesc});
  ed(1, 1, "", s, 10, 1);
  EXPECT_EQ(s, "zbc");

  // A set number outside 1..5 allows nothing.
  s = "abc";
  keys({"z", kEnter});
  ed(1, 1, "", s, 10, 9);
  EXPECT_EQ(s, "abc");
}

TEST_F(LineEdit, NumberSetAndUpperCasing)
{
  struct Case {
    const char* what;
    std::string li;
    std::string start;
    std::uint8_t px;
    std::vector<taste> keys;
    std::string result;
  } const cases[] = {
      {"second point refused", chml[2], "3.5", 3, chars("."), "3.5"},
      {"point over the point at the cursor", chml[2], "3.5", 1, chars("."), "3.5"},
      {"comma becomes a point", chml[2], "", 0, chars(",5"), ".5"},
      {"letters refused in numbers", chml[3], "1", 1, chars("a2"), "12"},
      {"comma refused in whole numbers", chml[3], "1", 1, chars(","), "1"},
      {">> upper-cases", ">>ABC", "", 0, chars("abd"), "AB"},
      {"without >> no upper-casing", "ABC", "", 0, chars("abC"), "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    keys(c.keys);
    pushkey(kEnter);
    std::string s = c.start;
    std::uint8_t px = c.px;
    EndeEdTyp e;
    readedit(1, 1, "", s, 10, c.li, px, editedit, e);
    EXPECT_EQ(s, c.result);
  }
}

TEST_F(LineEdit, TableMode)
{
  struct Case {
    const char* what;
    std::string start;
    std::uint8_t px;
    std::vector<taste> keys;  // ending the edit by themselves
    EndeEdTyp end;
    std::uint8_t pxafter;
    std::string result;
  } const cases[] = {
      {"right at the end of a full cell", "abc", 3, {keyrght}, enrechts, 3, "abc"},
      {"left at 0", "abc", 0, {keyleft}, enlinks, 0, "abc"},
      {"backspace at 0", "abc", 0, {keybs}, enlinks, 0, "abc"},
      {"typing the third character", "ab", 2, chars("c"), enrechts, 3, "abc"},
      {"up", "ab", 1, {keyup}, enoben, 1, "ab"},
      {"down", "ab", 1, {keydown}, enunten, 1, "ab"},
      {"pgdn", "ab", 1, {keypgdn}, enpgdn, 1, "ab"},
      {"ctrl-enter", "ab", 1, {"\n"}, enpgdn, 1, "ab"},
      {"ctrl-left at 0", "ab", 0, {keyclft}, enlinks, 0, "ab"},
      {"ctrl-right at the end", "ab", 2, {keycrgt}, enrechts, 2, "ab"},
      {"enter", "ab ", 1, {keycr}, enreturn, 0, "ab "},
      {"esc", "ab", 1, {keyesc}, enabbr, 1, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    keys(c.keys);
    std::string s = c.start;
    std::uint8_t px = c.px;
    EndeEdTyp e;
    readedit(1, 1, "", s, 3, chml[1], px, edittabelle, e);
    EXPECT_EQ(e, c.end);
    EXPECT_EQ(px, c.pxafter);
    EXPECT_EQ(s, c.result);  // not trimmed in table mode
    EXPECT_TRUE(forwardkeys.empty());
  }

  // End with a blank fill character: after the last non-blank.
  fchar = ' ';
  keys({keyend, keyesc});
  std::string s = "ab ";
  std::uint8_t px = 0;
  EndeEdTyp e;
  readedit(1, 1, "", s, 3, chml[1], px, edittabelle, e);
  EXPECT_EQ(px, 2);
}

TEST_F(LineEdit, RdedtruncOffKeepsTrailingBlanks)
{
  rdedtrunc = false;
  keys({"a", " ", kEnter});
  std::string s;
  bool brk;
  bd(1, 1, "", s, 10, 1, brk);
  EXPECT_EQ(s, "a ");
}

TEST_F(LineEdit, DefaultEntry)
{
  struct Case {
    const char* what;
    std::vector<taste> keys;
    std::string result;
    bool brk;
  } const cases[] = {
      {"enter keeps", {kEnter}, "abc", false},
      {"esc keeps and reports", {keyesc}, "abc", true},
      {"typing replaces", {"x", "y", kEnter}, "xy", false},
      {"a cursor key edits", {keyrght, "x", kEnter}, "axc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    keys(c.keys);
    std::string s = "abc";
    bool brk = !c.brk;
    ld(2, 5, "Suche: ", s, 10, 1, true, brk);
    EXPECT_EQ(s, c.result);
    EXPECT_EQ(brk, c.brk);
  }
  // The default was shown inverse, the fill after it in the normal colour.
  multi3 = [] {
    if (!keypressed()) {
      char ch;
      std::uint16_t a;
      getscreenchar(9, 5, ch, a);
      EXPECT_EQ(ch, 'a');
      EXPECT_EQ(a, invattr);
      getscreenchar(12, 5, ch, a);
      EXPECT_EQ(ch, '_');
      EXPECT_EQ(a, 7);
      pushkey(kEnter);
    }
  };
  std::string s = "abc";
  bool brk;
  ld(2, 5, "Suche: ", s, 10, 1, true, brk);
  EXPECT_EQ(cells(2, 5, 17), "Suche: abc       ");
}

TEST_F(LineEdit, OneCharacterReader)
{
  struct Case {
    const char* what;
    char start;
    std::vector<taste> keys;
    char result;
    bool brk;
  } const cases[] = {
      {"typed and upper-cased", 'A', {"c", kEnter}, 'C', false},
      {"not in the set", 'A', {"x", kEnter}, 'A', false},
      {"up cycles", 'C', {keyup, kEnter}, 'A', false},
      {"down cycles", 'A', {keydown, kEnter}, 'C', false},
      {"up from outside the set", 'Z', {keyup, kEnter}, 'A', false},
      {"down from outside the set", 'Z', {keydown, kEnter}, 'C', false},
      {"esc", 'B', {keyup, keyesc}, 'C', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    keys(c.keys);
    char ch = c.start;
    bool brk = !c.brk;
    bdchar(1, 1, "Art: ", ch, "ABC", brk);
    EXPECT_EQ(ch, c.result);
    EXPECT_EQ(brk, c.brk);
    EXPECT_EQ(copychr(6, 1), c.result);
  }
}

TEST_F(LineEdit, TypedReaders)
{
  // Integers: conversion, repetition on bad input, empty input.
  std::int32_t l = 7;
  keys({"1", "2", kEnter});
  readi(1, 1, l);
  EXPECT_EQ(l, 12);
  keys({kEnter});
  readi(1, 1, l);  // empty: unchanged
  EXPECT_EQ(l, 12);
  keys({"1", " ", "2", kEnter, "3", kEnter});  // "1 2" does not convert
  readi(1, 1, l);
  EXPECT_EQ(l, 3);
  keys({"9", "9", "9", "9", "9", "9", kEnter});  // five places
  readi(1, 1, l);
  EXPECT_EQ(l, 99999);
  keys({"1", "2", "3", "4", "5", "6", "7", "8", "9", "9", kEnter});
  readl(1, 1, l);
  EXPECT_EQ(l, 123456789);

  bool brk = false;
  keys({"4", keyesc});
  readiesc(1, 1, l, brk);  // Esc reported, the text still converted
  EXPECT_EQ(l, 4);
  EXPECT_TRUE(brk);
  l = 42;
  keys({keyend, "1", keyesc});
  readiescue(1, 1, l, brk);  // leaves at once, unchanged
  EXPECT_EQ(l, 42);
  EXPECT_TRUE(brk);
  keys({keyend, "1", kEnter});
  readlescue(1, 1, l, brk);
  EXPECT_EQ(l, 421);
  EXPECT_FALSE(brk);

  std::uint32_t w = 5;
  keys({"6", "5", "5", "3", "5", kEnter});
  readw(1, 1, w);
  EXPECT_EQ(w, 65535u);
  keys({keyend, keybs, "9", kEnter});
  readwescue(1, 1, w, brk);
  EXPECT_EQ(w, 65539u);

  // Bytes: 0..255.
  std::uint8_t b = 5;
  keys({"3", "0", "0", kEnter, "2", "5", "5", kEnter});
  readb(1, 1, b);
  EXPECT_EQ(b, 255);
  b = 200;
  keys({"3", "0", "0", kEnter, keyesc});
  readbescue(1, 1, b, brk);  // 300 is asked again, Esc leaves 200
  EXPECT_EQ(b, 200);
  EXPECT_TRUE(brk);
  keys({"1", "7", kEnter});
  readbescue(1, 1, b, brk);
  EXPECT_EQ(b, 170);  // overwrite mode: "17" over "200" gives "170"
  keys({"9", keyesc});
  readbesc(1, 1, b, brk);
  EXPECT_EQ(b, 170);
  EXPECT_TRUE(brk);
  keys({"9", kEnter});
  readbesc(1, 1, b, brk);
  EXPECT_EQ(b, 9);

  // Reals: set 2, comma as point, the default with its zeros removed.
  double r = 1;
  keys({"3", ",", "2", "5", kEnter});
  readr(1, 1, r);
  EXPECT_DOUBLE_EQ(r, 3.25);
  keys({kEnter});
  readresc(1, 1, r, brk);
  EXPECT_DOUBLE_EQ(r, 3.25);
  EXPECT_FALSE(brk);
  multi3 = [] {
    if (!keypressed()) {
      EXPECT_EQ(cells(1, 2, 9), "3.25_____");
      pushkey(keyesc);
    }
  };
  readrescue(1, 2, r, brk);
  EXPECT_TRUE(brk);
  EXPECT_DOUBLE_EQ(r, 3.25);
  r = 12;
  multi3 = [] {
    if (!keypressed()) {
      EXPECT_EQ(cells(1, 2, 9), "12_______");
      pushkey(kEnter);
    }
  };
  readrescue(1, 2, r, brk);
  EXPECT_DOUBLE_EQ(r, 12);
}

}  // namespace
}  // namespace dunrik
