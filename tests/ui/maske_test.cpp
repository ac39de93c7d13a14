// The form model: the stack of forms and the template slot, the adders
// with their geometry and text forms, selection entries, case and
// character rules, help numbers that count up, the field access and the
// fatal misuse exits (death tests).
#include "ui/maske.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ui/cursor.h"
#include "../deathstyle.h"

namespace dunrik {
namespace {

// Form stack, template slot and options are globals, and tests here end with forms still open.
// Resetting the unit on both sides gives each test an empty stack and a fresh template, whatever
// order they run in.
class Maske : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // Set before the unit is initialised, so that anything derived from the colour switch starts
    // from the monochrome case.
    color = false;
    initmaskeunit();
  }
  void TearDown() override { initmaskeunit(); }
};

using MaskeDeathTest = Maske;

// Death tests match standard error; the unit writes to standard output.
void tostderr() { dup2(2, 1); }

// The DeathTest suffix makes GoogleTest run this suite before the others. Each exit happens in a
// child process, so the parent's form stack is unchanged afterwards and the steps build on one
// another.
TEST_F(MaskeDeathTest, MisuseEndsTheProgram)
{
  const dunrik::test::DeathStyle style;
  // Ten open forms fill the stack. The eleventh is opened only inside the child below, so masks
  // stays at 10 here.
  for (int i = 0; i < 10; ++i) openmask(1, 10, 1, 5, false);
  EXPECT_EQ(masks, 10);
  // The comma expression redirects output first and misuses the unit second. The other way round,
  // the message would miss standard error, the only stream the matcher reads.
  EXPECT_EXIT((tostderr(), openmask(1, 10, 1, 5, false)), ::testing::ExitedWithCode(1), "MASK: Overflow\n");
  // Empties the stack, so that closemask has nothing to close and mhnr finds no form at all.
  initmaskeunit();
  EXPECT_EXIT((tostderr(), closemask()), ::testing::ExitedWithCode(1), "MASK: Underflow\n");
  EXPECT_EXIT((tostderr(), mhnr(5)), ::testing::ExitedWithCode(1), "MASK: Operation on non-existing field");
  // Now a form is open but has no field, and the decorator must fail with the same message as
  // without a form.
  openmask(1, 40, 1, 10, false);
  EXPECT_EXIT((tostderr(), mdisable()), ::testing::ExitedWithCode(1), "MASK: Operation on non-existing field");
  std::string s;
  maddstring(1, 1, "A", s, 5, 5, "");
  EXPECT_EXIT((tostderr(), getfield(2)), ::testing::ExitedWithCode(1), "MASK: illegal fieldpos: 2\n");
  EXPECT_EXIT((tostderr(), setfield(0, "x")), ::testing::ExitedWithCode(1), "MASK: illegal fieldpos: 0\n");
  // With one field present, 1 is the only valid position; 2, 0 and a negative number lie on either
  // side of it.
  EXPECT_EXIT((tostderr(), mappendsel(-3, false, "x")), ::testing::ExitedWithCode(1),
              "MASK: illegal fieldpos: -3\n");
  std::int16_t i16 = 0;
  std::int32_t i32 = 0;
  // Type number 7 is refused outright; it is the number that maddreal gives its fields.
  EXPECT_EXIT((tostderr(), maddint(1, 2, "N", i16, 7, 5, 0, 9)), ::testing::ExitedWithCode(1),
              "MASK: illegal Int type");
  // A type number that does not fit the variable would write past it.
  EXPECT_EXIT((tostderr(), maddint(1, 2, "N", i16, 6, 5, 0, 9)), ::testing::ExitedWithCode(1),
              "MASK: illegal Int type");
  // The string field is number 1, so these 139 additions bring the form to exactly 140 fields, and
  // the next one has to exit.
  for (int i = 2; i <= 140; ++i) maddint(1, i, "", i32, 6, 5, 0, 9);
  EXPECT_EQ(fieldpos(), 140);
  EXPECT_EXIT((tostderr(), maddint(1, 141, "", i32, 6, 5, 0, 9)), ::testing::ExitedWithCode(1),
              "MASK: no more fields");
}

TEST_F(Maske, TemplateSlotAndNesting)
{
  // Slot 0 holds the template and does not count as an open form. With masks at 0, amaskp points
  // to that slot.
  EXPECT_EQ(masks, 0);
  EXPECT_EQ(amaskp, mask[0].get());
  // The length is passed explicitly because the key starts with a zero byte, where a scan for the
  // terminator would stop at once.
  EXPECT_EQ(amaskp->stat.selboxkey, taste("\0\x3c", 2));
  EXPECT_EQ(amaskp->stat.autojump, 5);
  EXPECT_TRUE(amaskp->stat.fautohigh);
  EXPECT_TRUE(amaskp->stat.quitfn(true, true));
  EXPECT_EQ(amaskp->stat.wrapmode, dont_wrap);

  openmask(1, 20, 1, 5, true);  // opened before the change: keeps its copy
  // The pointer is used only while its form is open; closemask follows right after the check.
  masktyp* first = amaskp;
  EXPECT_TRUE(first->dopush);
  closemask();
  masksetwrapmode(endonlast);  // no form open: the template changes
  maskupdownarrows(3, 4, 5, 6, '-', 0x1E);
  openmask(1, 20, 1, 5, false);
  EXPECT_EQ(amaskp->stat.wrapmode, endonlast);
  // Of the four coordinates 3, 4, 5, 6 only the third is 5, so this also checks the argument
  // order. The arrows were set on the template and reached the form by copy.
  EXPECT_EQ(amaskp->uda.x2, 5);
  masksetwrapmode(do_wrap);  // a form open: only it changes
  EXPECT_EQ(mask[0]->stat.wrapmode, endonlast);
  // A nested form copies the template, not the form beneath it: the outer one has do_wrap by now,
  // yet this one starts with endonlast.
  openmask(2, 10, 2, 4, false);
  EXPECT_EQ(masks, 2);
  EXPECT_EQ(amask, 2);
  EXPECT_EQ(amaskp->stat.wrapmode, endonlast);
  EXPECT_EQ(amaskp->li, 2);
  EXPECT_EQ(amaskp->un, 4);
  std::string s;
  maddstring(1, 1, "", s, 3, 3, "");
  // Closing must restore both globals: amaskp returns to the outer form, and lastfld must not keep
  // pointing at the inner form's field.
  closemask();
  EXPECT_EQ(amaskp->stat.wrapmode, do_wrap);
  EXPECT_EQ(lastfld, nullptr);  // the outer form has no field yet
  closemask();
  EXPECT_EQ(amaskp, mask[0].get());

  // Every option routine reaches the current form.
  openmask(1, 20, 1, 5, false);
  colrec c;
  c.colback = 0x42;
  maskcol(c);
  maskrahmen(4, 1, 2, 3, 4);
  masksetstat(true, true, keyins);
  masksetfillchar('.');
  masksethelp(1, 25, 78, true);
  masksetfninfo(60, 24, "F2", '\xC4');
  masksetautojump(1);
  maskdontclear();
  maskcheckbuttons();
  curon = curnorm;
  maskselcursor(curnorm);
  // This function ignores its second argument and refuses on a break, so quitfn(true, false) gives
  // false below, which shows that the default was replaced.
  masksetqfunc([](bool brk, bool) { return !brk; });
  masksetarrowspace(true);
  masksetmausarrows(true);
  masksetautohigh(false);
  int painted = 0;
  // The count is 1 after a single explicit call, so installing the routine does not run it.
  msetuserdisp([&painted] { ++painted; });
  const maskstat& st = amaskp->stat;
  EXPECT_EQ(st.col.colback, 0x42);
  EXPECT_EQ(st.rahmentyp, 4);
  EXPECT_EQ(st.ru, 4);
  EXPECT_TRUE(st.keeponesc && st.autoselbox);
  EXPECT_EQ(st.selboxkey, keyins);
  EXPECT_EQ(st.fillchar, '.');
  EXPECT_TRUE(st.hcenter);
  EXPECT_EQ(st.hpl, 78);
  EXPECT_EQ(st.fnkeyinfo, "F2");
  EXPECT_EQ(st.fnkeyfill, '\xC4');
  EXPECT_EQ(st.autojump, 1);
  EXPECT_TRUE(st.dontclear && st.checkbutts && st.selcursor && st.arrowspace && st.mausarrows);
  EXPECT_FALSE(st.fautohigh);
  EXPECT_FALSE(st.quitfn(true, false));
  st.userdisp();
  EXPECT_EQ(painted, 1);
  // All of the options above went to the open form's copy; the template keeps its own colour.
  EXPECT_EQ(mask[0]->stat.col.colback, 0x07);
}

TEST_F(Maske, AddersGeometryAndTextForms)
{
  // Left column 10 and top row 5 are the base for field positions, which count from 1: column 1
  // becomes 10 + 1 - 1 = 10, row 1 becomes 5.
  openmask(10, 60, 5, 15, false);
  // Forty characters exceed the maximum length of 30, and two of them are control characters, so
  // cutting and replacing are tested together.
  std::string s(40, 'q');
  s[3] = '\x07';
  s[4] = '\x08';
  maddstring(1, 1, "Label", s, 20, 30, "");
  feldrec& f = *amaskp->fld[1];
  EXPECT_EQ(f.xx, 10);
  EXPECT_EQ(f.yy, 5);
  // A label gets one blank appended, making six characters, so the input area starts at column 10
  // + 6 = 16.
  EXPECT_EQ(f.txt, "Label ");
  EXPECT_EQ(f.xx2, 16);
  EXPECT_EQ(f.len, 20);
  EXPECT_EQ(f.maxlen, 30);
  // Three letters, two blanks for the control characters and 25 letters make up the 30 that are
  // kept.
  EXPECT_EQ(f.cont, "qqq  " + std::string(25, 'q'));
  EXPECT_EQ(s.substr(3, 2), "  ");  // replaced in the caller's variable
  EXPECT_EQ(f.typ, 1);
  EXPECT_TRUE(f.enabled && f.noslpos && f.forcesll && f.autohigh);
  EXPECT_EQ(f.slmin, 5);
  EXPECT_EQ(f.autotrim, 1);
  std::string probe = "x";
  // A field given no hooks still has callable ones, and the default checks accept the text.
  EXPECT_TRUE(f.test1(probe) && f.test2(probe));
  f.test0(probe);
  f.test3(probe);

  std::string e;
  maddstring(3, 2, "", e, 5, 1, "");  // no label: input area at the label's column
  // The label column is 10 + 3 - 1 = 12, and with an empty label nothing is added to it.
  EXPECT_EQ(amaskp->fld[2]->xx2, 12);
  EXPECT_EQ(amaskp->fld[2]->txt, "");
  EXPECT_FALSE(amaskp->fld[2]->autohigh);  // one-character field

  // Numbers are right-aligned in the field width. One that is too wide is kept whole, so 123456 in
  // width 3 yields six characters instead of a cut, wrong number.
  struct IntCase {
    const char* what;
    std::int32_t value;
    std::int32_t width;
    const char* cont;
  } const ints[] = {{"7 in 5", 7, 5, "    7"}, {"-12 in 4", -12, 4, " -12"}, {"too wide", 123456, 3, "123456"}};
  for (const IntCase& c : ints) {
    SCOPED_TRACE(c.what);
    std::int32_t v = c.value;
    maddint(1, 3, "N", v, 6, c.width, 0, 99);
    EXPECT_EQ(lastfld->cont, c.cont);
    EXPECT_EQ(lastfld->allowed, digits);
  }
  // The type number has to match the variable: 2 goes with int8, 3 with uint8, 4 with int16, 5
  // with uint16 and 6 with int32.
  std::int16_t i16 = 7;
  maddint(1, 3, "N", i16, 4, 5, -5, 500);
  EXPECT_EQ(lastfld->cont, "    7");
  EXPECT_EQ(lastfld->typ, 4);
  EXPECT_EQ(lastfld->_max, 500);
  EXPECT_TRUE(std::holds_alternative<std::int16_t*>(lastfld->variable));
  // The values from here on show that width and sign survive: 200 must not turn into -56 or a
  // character, nor 65535 into -1.
  std::uint8_t u8 = 200;
  maddint(1, 3, "N", u8, 3, 3, 0, 255);
  EXPECT_EQ(lastfld->cont, "200");
  std::int8_t i8 = -1;
  maddint(1, 3, "N", i8, 2, 3, -9, 9);
  EXPECT_EQ(lastfld->cont, " -1");
  std::uint16_t u16 = 65535;
  maddint(1, 3, "N", u16, 5, 5, 0, 65535);
  EXPECT_EQ(lastfld->cont, "65535");

  // Two decimals give "3.50", and two blanks in front fill the width of 6.
  double r = 3.5;
  maddreal(1, 4, "R", r, 6, 2, 0, 10);
  EXPECT_EQ(lastfld->cont, "  3.50");
  EXPECT_EQ(lastfld->typ, 7);
  EXPECT_EQ(lastfld->nk, 2);
  EXPECT_TRUE(lastfld->convcolon);
  EXPECT_EQ(lastfld->allowed, digits + ".");

  std::string d;
  // An empty date is replaced by the blank pattern, in the caller's variable too. The first flag
  // selects the ten-character form with a long year, the second permits an empty date.
  madddate(1, 5, "Datum", d, false, true);
  EXPECT_EQ(d, "  .  .  ");
  EXPECT_EQ(lastfld->cont, "  .  .  ");
  EXPECT_EQ(lastfld->mask, "  .  .  ");
  EXPECT_EQ(lastfld->typ, 8);
  EXPECT_EQ(lastfld->len, 8);
  EXPECT_EQ(lastfld->allowed, " 0123456789");
  EXPECT_TRUE(lastfld->pempty);
  EXPECT_EQ(lastfld->counter, 1);
  EXPECT_EQ(lastfld->autotrim, 0);
  EXPECT_FALSE(lastfld->autohigh);
  std::string dl = "01.02.2024";
  madddate(1, 5, "Datum", dl, true, false);
  EXPECT_EQ(lastfld->cont, "01.02.2024");
  EXPECT_EQ(lastfld->mask, "  .  .    ");

  std::string t;
  maddtime(1, 6, "Zeit", t, false);
  EXPECT_EQ(lastfld->cont, "  :  ");
  EXPECT_EQ(lastfld->typ, 9);
  EXPECT_EQ(lastfld->counter, 2);
  EXPECT_EQ(lastfld->allowed, "0123456789");
  std::string tl;
  maddtime(1, 6, "Zeit", tl, true);
  EXPECT_EQ(lastfld->cont, "  :  :  ");

  std::string cs = "abc";
  int chosen = 0;
  // The field cannot be typed into; its value comes from the callback, which hands the choice back
  // in rec.s.
  maddcustomsel(1, 7, "Wahl", cs, 12, [&chosen](customrec& rec) {
    ++chosen;
    rec.s = "neu";
  });
  EXPECT_TRUE(lastfld->nonedit && lastfld->hassel);
  EXPECT_EQ(lastfld->maxlen, 12);
  customrec rec;
  lastfld->custom(rec);
  EXPECT_EQ(rec.s, "neu");
  EXPECT_EQ(chosen, 1);

  bool b = true;
  maddbool(1, 8, "Ja?", b);
  EXPECT_EQ(lastfld->cont, "J");
  EXPECT_EQ(lastfld->txt, "Ja? ");
  EXPECT_TRUE(lastfld->autoup);
  EXPECT_EQ(lastfld->allowed, "JN");
  EXPECT_FALSE(lastfld->checkbutt);
  // The first two characters stand for true and false, so a false value now shows as N and the
  // allowed set becomes YN.
  masklanguage("YNx");
  bool no = false;
  maddbool(1, 9, "", no);
  EXPECT_EQ(lastfld->cont, "N");
  EXPECT_EQ(lastfld->allowed, "YN");

  // Attribute 0 means the form's field name colour. The column is shifted to 10 + 5 - 1 = 14,
  // while the row is stored as passed, 12.
  maddtext(5, 12, "Hinweis", 0);
  maddtext(1, 13, "Rot", 0x4F);
  ASSERT_NE(mtextpos(), nullptr);
  EXPECT_EQ(mtextpos()->txt, "Rot");  // newest first
  EXPECT_EQ(amaskp->mtxt.back().xx, 14);
  EXPECT_EQ(amaskp->mtxt.back().yy, 12);
  EXPECT_EQ(amaskp->mtxt.back().attr, amaskp->stat.col.colfeldname);
  // The lowest field sits in row 9, counted within the form. The texts in rows 12 and 13 do not
  // raise this value.
  EXPECT_EQ(amaskp->maxyy0, 9);
}

TEST_F(Maske, CheckBoxes)
{
  openmask(5, 40, 3, 10, false);
  maskcheckbuttons();
  bool b = false;
  maddbool(1, 3, "Aktiv ?  ", b);
  EXPECT_TRUE(lastfld->checkbutt);
  EXPECT_EQ(lastfld->txt, "Aktiv ");  // blanks, then one "?" dropped; no blank added
  // With check boxes the order is reversed: the input column is the form's left edge, 5, and the
  // label follows at 12.
  EXPECT_EQ(lastfld->xx2, 5);
  EXPECT_EQ(lastfld->xx, 12);
  EXPECT_EQ(lastfld->yy, 5);
}

TEST_F(Maske, SelectionEntries)
{
  openmask(1, 60, 1, 10, false);
  std::string s;
  maddstring(1, 1, "S", s, 10, 10, "");
  // The literal is split before "drei" because a hex escape would otherwise swallow the d as
  // another digit. The false argument also clears forcesll, which is set on a new field.
  mappsel(false, "eins\xF9zwei\xF9" "drei");
  EXPECT_EQ(lastfld->selliste, (std::vector<std::string>{"eins", "zwei", "drei"}));
  EXPECT_FALSE(lastfld->forcesll);
  EXPECT_TRUE(lastfld->hassel);
  // New entries are appended to the three already there. This one has 102 characters and is cut to
  // 80.
  mappsel(true, "\xF9" "a" + std::string(100, 'b'));  // a separator first belongs to the entry
  EXPECT_EQ(lastfld->selliste.size(), 4u);
  EXPECT_EQ(lastfld->selliste[3].size(), 80u);
  EXPECT_EQ(lastfld->selliste[3].substr(0, 2), "\xF9" "a");
  EXPECT_TRUE(lastfld->forcesll);

  std::int32_t n = 0;
  maddint(1, 2, "N", n, 6, 4, 0, 99);
  // Entries take the text form of their field, here right-aligned to width 4, so they compare
  // equal to its contents.
  mappsel(true, "1\xF9" "20");
  EXPECT_EQ(lastfld->selliste, (std::vector<std::string>{"   1", "  20"}));
  double r = 0;
  maddreal(1, 3, "R", r, 6, 1, 0, 99);
  // Addresses the field by number. With one decimal, 2.25 is an exact tie that goes to the even
  // digit and gives 2.2, and 7 becomes 7.0.
  mappendsel(3, false, "2.25\xF9" "7");
  EXPECT_EQ(amaskp->fld[3]->selliste, (std::vector<std::string>{"   2.2", "   7.0"}));
  mclearsel(1);
  EXPECT_TRUE(amaskp->fld[1]->selliste.empty());
  EXPECT_TRUE(amaskp->fld[1]->hassel);  // unchanged
}

TEST_F(Maske, CaseRulesAndAllowedCharacters)
{
  openmask(1, 60, 1, 10, false);
  std::string s;
  // A leading >, < or ! sets the case rule and the rest lists the allowed characters. Without such
  // a sign the whole string is that list, and an empty list is stored as it is.
  struct Case {
    const char* chml;
    bool up, down, top;
    const char* allowed;
  } const cases[] = {
      {">", true, false, false, ""},       {">0123456789ABCDEF", true, false, false, "0123456789ABCDEF"},
      {"<", false, true, false, ""},       {"!", false, false, true, ""},
      {"abc", false, false, false, "abc"}, {"", false, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chml);
    maddstring(1, 1, "S", s, 10, 10, c.chml);
    EXPECT_EQ(lastfld->autoup, c.up);
    EXPECT_EQ(lastfld->autodown, c.down);
    EXPECT_EQ(lastfld->topcase, c.top);
    EXPECT_EQ(lastfld->allowed, c.allowed);
  }
  // An empty rule switches the case off and keeps the characters.
  set_chml(2, "");
  // Each pass of the loop added a field, so field 2 is the one from the second case, upper case
  // with hexadecimal digits.
  EXPECT_FALSE(amaskp->fld[2]->autoup);
  EXPECT_EQ(amaskp->fld[2]->allowed, "0123456789ABCDEF");
}

TEST_F(Maske, DecoratorsAndHelpNumbers)
{
  openmask(1, 60, 1, 10, false);
  std::string a, b, c;
  maddstring(1, 1, "A", a, 5, 5, "");
  // Numbers the newest field, the first one. Later fields continue from there without a call of
  // their own: 401, then 402.
  mhnr(400);
  maddstring(1, 2, "B", b, 5, 5, "");
  maddstring(1, 3, "C", c, 5, 5, "");
  EXPECT_EQ(amaskp->fld[2]->helpnr, 401);
  EXPECT_EQ(amaskp->fld[3]->helpnr, 402);
  EXPECT_EQ(fieldpos(), 3);  // before the run: the number of fields

  int entered = 0, left = 0;
  // The enter procedure lands in test0 and the leave procedure in test3; the counters would expose
  // a swap.
  msetprocs([&entered](std::string&) { ++entered; }, [&left](std::string&) { ++left; });
  // The text "bad" fails this check but passes the next one, so the two functions cannot have
  // ended up in each other's slot.
  mset1func([](std::string& t) { return t != "bad"; });
  msetvfunc([](std::string& t) { return !t.empty(); });
  mh("Hilfe");
  mselhnr(77);
  // Zeros for the position leave noslpos set, and the third value goes to slmin. The later call
  // with 4, 5, 6 fixes a position and clears the flag.
  msetsel(0, 0, 8);
  mnotrim();
  mspecialcol(0x1F);
  msetautohigh(false);
  // Stays valid for the rest of the test because no further field is added; the decorators keep
  // acting on this one.
  feldrec& f = *lastfld;
  std::string t = "bad";
  f.test0(t);
  f.test3(t);
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(left, 1);
  EXPECT_FALSE(f.test1(t));
  EXPECT_TRUE(f.test2(t));
  EXPECT_EQ(f.hpline, "Hilfe");
  EXPECT_EQ(f.selhelpnr, 77);
  EXPECT_EQ(f.slmin, 8);
  EXPECT_TRUE(f.noslpos);
  msetsel(4, 5, 6);
  EXPECT_EQ(f.sll, 6);
  EXPECT_EQ(f.slx, 4);
  EXPECT_FALSE(f.noslpos);
  EXPECT_EQ(f.autotrim, 0);
  // Three trim levels exist: 0 after mnotrim, 1 on a new string field and 2 here.
  malltrim();
  EXPECT_EQ(f.autotrim, 2);
  EXPECT_TRUE(f.owncol);
  EXPECT_EQ(f.ownattr, 0x1F);
  EXPECT_FALSE(f.autohigh);
  // With false as second argument the field gains a selection but can still be typed into, unlike
  // one made by maddcustomsel.
  mappcustomsel([](customrec&) {}, false);
  EXPECT_TRUE(f.hassel);
  EXPECT_FALSE(f.nonedit);
  mset0proc(nullptr);
  mset3proc(nullptr);
  mdisable();
  EXPECT_FALSE(f.enabled);
  mdisablednodisplay();
  EXPECT_TRUE(f.disnodisp);
}

TEST_F(Maske, FieldAccess)
{
  openmask(1, 60, 1, 10, false);
  std::string s = "abc";
  maddstring(1, 1, "S", s, 5, 4, "");
  maddtext(1, 5, "Text", 0);
  // Both flags are cleared first, so that a true value further down can come only from the call
  // being tested.
  redispfields = redisptext = false;
  EXPECT_FALSE(mmodified());
  setfield(1, "123456");
  EXPECT_EQ(getfield(1), "1234");  // cut to the maximum length
  EXPECT_TRUE(redispfields);
  EXPECT_TRUE(mmodified());
  EXPECT_EQ(s, "abc");  // the variable waits for an accept

  redispfields = false;
  setfieldenable(1, true);  // no change: no repaint
  EXPECT_FALSE(redispfields);
  setfieldenable(1, false);
  EXPECT_TRUE(redispfields);
  redispfields = false;
  setfieldnodisp(1, false);
  EXPECT_FALSE(redispfields);
  setfieldnodisp(1, true);
  EXPECT_TRUE(redispfields);
  redispfields = false;
  setfieldtext(1, "Neu");
  EXPECT_EQ(amaskp->fld[1]->txt, "Neu");
  EXPECT_TRUE(redispfields);
  settexttext(mtextpos(), "Anders");
  EXPECT_EQ(mtextpos()->txt, "Anders");
  EXPECT_TRUE(redisptext);

  EXPECT_FALSE(readmask_active());
  // Set by hand in place of a running input loop; the active check depends on this flag.
  amaskp->editing = true;
  amaskp->yp = 1;
  EXPECT_TRUE(readmask_active());
  EXPECT_EQ(fieldpos(), 1);
  help_page = 1234;
  EXPECT_EQ(mask_helpnr(), 1234);
  int shifted = 0;
  // Stores the procedure and its help number in two globals. Nothing runs until shiftf2proc is
  // called.
  maskshiftf2([&shifted](std::string&) { ++shifted; }, 99);
  EXPECT_EQ(shiftf2help, 99);
  std::string x;
  shiftf2proc(x);
  EXPECT_EQ(shifted, 1);
}

TEST_F(Maske, DefaultColours)
{
  colrec c;
  // A marker value that neither palette sets, so it shows that defaultcolor leaves the button
  // colour to the caller.
  c.colbuttons = 0x5A;
  color = true;
  defaultcolor(c);
  EXPECT_EQ(c.colfeldname, 0x03);
  EXPECT_EQ(c.colfeldactive, 0x17);
  EXPECT_EQ(c.colselbox, 0x30);
  EXPECT_EQ(c.colbuttons, 0x5A);  // left as it was
  // The same record is filled again, so the monochrome set has to overwrite what the colour set
  // left behind.
  color = false;
  defaultcolor(c);
  EXPECT_EQ(c.colfeldname, 0x0F);
  EXPECT_EQ(c.colfeldmarked, 0x70);
  EXPECT_EQ(c.colselbar, 0x07);
  EXPECT_EQ(c.colbuttons, 0x5A);
}

}  // namespace
}  // namespace dunrik
