// The list selector: its size on screens of 25 and 50 lines, the keys of
// pick mode (bar, pages, default entry, type-ahead), the lines of each
// list, the button row of edit mode and the form-field callbacks.
#include "config/lists/unisel.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "base/numfmt.h"
#include "base/uihooks.h"
#include "config_fakes.h"
#include "config_fixture.h"
#include "ui/keyloop.h"
#include "ui/mouse.h"

namespace dunrik {
namespace {

using test::chars;
using test::operator+;

// The length is given because the key text begins with a zero byte, which would end it if it were
// read as a plain C string.
const taste f2{"\0\x3c", 2};

class Unisel : public test::ConfigUi {
 protected:
  void SetUp() override
  {
    ConfigUi::SetUp();
    // Each list dialog is recorded and shows a box that takes one key; the
    // reply-to-all question is recorded.
    routines.onlistdialog = [this](ListDialog d, UniselPage&, std::int32_t) {
      calls.push_back(test::listdialogname(d));
      hinweis(test::listdialogname(d));
    };
    routines.onaskrta = [this](bool) { calls.push_back("askrta"); };
    cfgroutines.set(&routines);
  }
  void TearDown() override
  {
    // The routines were handed over by address and are a member of this fixture, so they are taken
    // back before the fixture goes.
    cfgroutines.reset();
    ConfigUi::TearDown();
  }
  // Numbers are padded to two digits, SRV01 and USER01 for the first, so up to 99 the order by
  // name is also the order by number.
  void addservers(int n)
  {
    for (int i = 1; i <= n; ++i) addbox("SRV" + formi(i, 2), 2, "USER" + formi(i, 2));
  }
  // Runs the selector; screen rows holding text are counted at its first
  // wait for a key.
  std::string run(std::uint8_t typ, bool edit, const std::string& def, std::vector<taste> keys,
                  const std::string& count = "")
  {
    // The callback runs at each wait. Without this flag, a later wait would overwrite the first
    // screen with one already changed by the keys.
    bool first = true;
    play(std::move(keys), [&] {
      if (!first) return;
      first = false;
      shown.clear();
      shownrows.clear();
      firstscreen.clear();
      // Screen rows count from 1 but the vector from 0, so row y is stored at index y - 1.
      for (int y = 1; y <= screenlines; ++y) firstscreen.push_back(row(y));
      for (int y = 1; y <= screenlines; ++y)
        if (!count.empty() && row(y).find(count) != std::string::npos) {
          shown.push_back(y);
          shownrows.push_back(row(y));
        }
    });
    // The keys have to be queued before this call, because the selector returns only when it is
    // finished.
    return unisel(typ, edit, def);
  }
  std::vector<int> shown;  // the rows that held the counted text
  std::vector<std::string> shownrows;  // and what they held
  std::vector<std::string> firstscreen;  // every row at the first wait
  std::vector<std::string> calls;        // the dialogs reached, in order
  test::FakeConfigRoutines routines;
  // The text must lie within one row, since rows are searched singly and not joined.
  bool onfirstscreen(const std::string& text) const
  {
    for (const std::string& r : firstscreen)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
};

// Sixty servers overfill even the longest page, 37 lines, so the number of rows showing a name
// equals the page length. Edit mode has two lines fewer than pick mode on both screens: 14 against
// 16, and 35 against 37.
TEST_F(Unisel, ListLinesFollowTheScreenSize)
{
  struct Case {
    int lines;
    bool edit;
    int g;
  } const cases[] = {{25, true, 14}, {25, false, 16}, {50, true, 35}, {50, false, 37}};
  addservers(60);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + (c.edit ? " edit" : " pick"));
    screensize(c.lines);
    EXPECT_EQ(unisellines(c.lines, c.edit), c.g);
    run(kListBoxen, c.edit, "", {keyesc}, "SRV");
    ASSERT_EQ(static_cast<int>(shown.size()), c.g);
    // The scroll marks in the frame: nothing above the first line, more
    // below the last.
    const auto frame = shownrows.front().find("SRV01") - 3;
    // If the name were missing, or stood less than three columns from the left, the unsigned
    // subtraction would wrap to a huge number. Stopping here keeps the two lookups below inside
    // the string.
    ASSERT_LT(frame, 80u);
    EXPECT_EQ(shownrows.front()[frame], '\xB3');
    EXPECT_EQ(shownrows.back()[frame], '\x1F');
    // Together with the count above, this shows that the lines follow each other without a gap.
    EXPECT_EQ(shown.back() - shown.front() + 1, c.g);
  }
}

// At 25 lines a page holds 16 entries and PgDn moves on by 15, one line less than the page: SRV01,
// SRV16, SRV31, and then the last line, SRV40. At 50 lines the step is 36, from SRV01 to SRV37.
// Type-ahead ignores case and goes to the first name that fits, so "srv2" gives SRV20. A refused
// letter sounds an error and leaves the bar there. Taking back the 3 of "SRV3" leaves "SRV", which
// fits SRV01 again.
TEST_F(Unisel, PickModeKeys)
{
  const std::vector<taste> none;
  struct Case {
    const char* what;
    int lines;
    std::string def;
    std::vector<taste> keys;
    std::string result;
    int errsounds;
  } const cases[] = {
      {"Enter takes the first", 25, "", {keycr}, "SRV01", 0},
      {"Down moves the bar", 25, "", {keydown, keydown, keycr}, "SRV03", 0},
      {"default on the first page", 25, "srv05", {keycr}, "SRV05", 0},
      {"default on a later page", 25, "SRV30", {keycr}, "SRV30", 0},
      {"default not in the table", 25, "XYZ", {keycr}, "SRV01", 0},
      {"End", 25, "", {keyend, keycr}, "SRV40", 0},
      {"PgDn keeps the bar line", 25, "", {keypgdn, keycr}, "SRV16", 0},
      {"PgDn on the last page goes to the last line", 25, "", {keypgdn, keypgdn, keypgdn, keycr}, "SRV40", 0},
      {"PgDn at 50 lines", 50, "", {keypgdn, keycr}, "SRV37", 0},
      {"Down past the page scrolls by one", 25, "", std::vector<taste>(16, keydown) + std::vector<taste>{keycr},
       "SRV17", 0},
      {"Up above a later page scrolls by one", 25, "SRV30", {keyup, keycr}, "SRV29", 0},
      {"PgUp", 25, "SRV30", {keypgup, keycr}, "SRV15", 0},
      {"Home", 25, "SRV30", {keydown, keyhome, keycr}, "SRV01", 0},
      {"Ctrl-End", 25, "", {keycend, keycr}, "SRV16", 0},
      {"Ctrl-Home", 25, "", {keydown, keydown, keychom, keycr}, "SRV01", 0},
      {"type-ahead", 25, "", chars("srv2") + std::vector<taste>{keycr}, "SRV20", 0},
      {"type-ahead off the page", 25, "", chars("SRV35") + std::vector<taste>{keycr}, "SRV35", 0},
      {"a letter no name continues with", 25, "", chars("SRV2X") + std::vector<taste>{keycr}, "SRV20", 1},
      {"Backspace", 25, "", chars("SRV3") + std::vector<taste>{keybs, keycr}, "SRV01", 0},
      {"Backspace on nothing typed", 25, "", {keybs, keycr}, "SRV01", 1},
      {"Esc", 25, "SRV30", {keyesc}, "", 0},
  };
  addservers(40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screensize(c.lines);
    // The counter belongs to the fixture and would otherwise carry the sounds of earlier cases
    // into this one.
    errsounds = 0;
    EXPECT_EQ(run(kListBoxen, false, c.def, c.keys), c.result);
    EXPECT_EQ(errsounds, c.errsounds);
  }
}

// The default entry becomes the top line even near the end of the list. The page isn't pulled back
// to fill up, so 11 of its 16 lines are used.
TEST_F(Unisel, DefaultOnALaterPageStartsThePage)
{
  addservers(40);
  run(kListBoxen, false, "SRV30", {keyesc}, "SRV");
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shownrows.front().find("SRV30"), std::string::npos);
  EXPECT_NE(shownrows.back().find("SRV40"), std::string::npos);
  EXPECT_EQ(shown.size(), 11u);  // SRV30 to SRV40, then empty lines
}

TEST_F(Unisel, OneServerIsTakenWithoutAWindowUnlessF2LedHere)
{
  addbox("ONLY", 2);
  EXPECT_EQ(unisel(kListBoxen, false, ""), "ONLY");  // no key is read
  // With F2 as the last key, the window opens even for one server. Esc can then refuse the choice,
  // and the result is empty instead of "ONLY".
  lastkey = f2;
  EXPECT_EQ(run(kListBoxen, false, "", {keyesc}, "ONLY"), "");
  EXPECT_EQ(shown.size(), 1u);
}

// Enter and Esc are both tried, because Enter on a list without entries must not return a name
// either.
TEST_F(Unisel, EmptyListGivesNothing)
{
  for (const taste& k : {keycr, keyesc}) EXPECT_EQ(run(kListGruppen, false, "", {k}), "");
  EXPECT_EQ(unisel(9, false, ""), "");  // no such list: no window either
}

TEST_F(Unisel, TypeAheadStopsAtTwentyCharacters)
{
  addbox("ABCDEFGHIJKLMNOPQRST", 2);
  // A second server is needed, since a single one would be taken without a window and no typed key
  // would be read.
  addbox("ZZ", 2);
  std::vector<taste> keys = chars("ABCDEFGHIJKLMNOPQRSTU");
  keys.insert(keys.end(), 21, keybs);
  keys.push_back(keycr);
  EXPECT_EQ(run(kListBoxen, false, "", keys), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(errsounds, 2);  // the 21st character, the 21st Backspace
}

TEST_F(Unisel, LinesOfEachList)
{
  defaultbox = "DEF";
  deffidobox = "FIDO";
  addbox("DEF", 2, "KARL", "the comment");
  addbox("FIDO", 30, "Karl Wolf");
  // "Plain" is expected without flag letters, although its header and signature fields are filled.
  // "Own" gets K and Q for its own header and quote file, but nothing for the signature, which has
  // the same text in both. A limit of 5000 is shown as 5.000 and an unset one as a sign.
  withtable("GRUPPEN", [](DB d) {
    dbappend(d);
    dbwritestr(d, "name", "Plain");
    dbwritestr(d, "kopf", "header");
    dbwritestr(d, "signatur", "signatur");
    dbappend(d);
    dbwritestr(d, "name", "Own");
    dbwritestr(d, "kopf", "mine");
    dbwritestr(d, "quotemsk", "qmine");
    dbwritestr(d, "signatur", "signatur");
    dbwriteint(d, "msglimit", 5000);
    dbwriteint(d, "umlaute", 2);
  });
  // The two records differ in type. The first shows F, and P for its password; the type 3 record
  // shows U and no P, although its password field is filled too.
  withtable("SYSTEME", [](DB d) {
    dbappend(d);
    dbwritestr(d, "name", "FILESRV");
    dbwritestr(d, "fs-name", "FILESERVER");
    dbwritestr(d, "fs-passwd", "secret");
    dbappend(d);
    dbwritestr(d, "name", "UUCPSRV");
    dbwritestr(d, "fs-passwd", "index");
    dbwriteint(d, "fs-typ", 3);
  });
  withtable("PSEUDOS", [](DB d) {
    dbappend(d);
    dbwritestr(d, "kurzname", "KW");
    dbwritestr(d, "langname", "karl@example.org");
    dbwritestr(d, "pollbox", "DEF");
  });
  // This table is already open for the test, so it is written directly. A type that begins with a
  // slash is listed with "appl." before it, and one without a program as "(internal)".
  dbappend(mimebase);
  dbwritestr(mimebase, "typ", "/pdf");
  dbwritestr(mimebase, "extension", "pdf");
  dbwritestr(mimebase, "programm", std::string(40, 'p'));
  dbappend(mimebase);
  dbwritestr(mimebase, "typ", "text/plain");
  dbwritestr(mimebase, "extension", "txt");
  dbflush(mimebase);
  struct Case {
    std::uint8_t typ;
    std::vector<std::string> lines;  // each found on one screen row
  } const cases[] = {
      {kListBoxen,
       {"\xFB " + forms("DEF", 11) + " " + forms("ZConnect", 12) + forms("KARL", 17) + " the comment",
        "f " + forms("FIDO", 11) + " " + forms("Fido", 12) + "Karl Wolf"}},
      {kListGruppen,
       {"     " + forms("Plain", 28) + " " + forms("IBM", 6) + sp(12) + "\xEC ",
        " KQ  " + forms("Own", 28) + " " + forms("ISO", 6) + "        5.000 "}},
      {kListSysteme, {" FP FILESRV", " U  UUCPSRV"}},
      {kListPseudos, {" " + forms("KW", 12) + " " + forms("karl@example.org", 36) + " DEF"}},
      {kListMimetyp,
       {" " + forms("appl./pdf", 26) + " " + forms("pdf", 6) + std::string(31, 'p'),
        " " + forms("text/plain", 26) + " " + forms("txt", 6) + "(internal)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.typ));
    run(c.typ, true, "", {keyesc});
    for (const std::string& l : c.lines) EXPECT_TRUE(onfirstscreen(l)) << "missing: " << l;
  }
}

// The "x" in the key strings only closes the box of the dialog just opened. Where a letter should
// do nothing, no "x" follows it: in "detfo" on an empty server list, a dialog opened by mistake
// would swallow the next letter and appear in the calls. Leaving the server list asks the
// reply-to-all question even when nothing was edited. Deleting in an empty group list still
// reaches its dialog, while an empty pseudonym or MIME list ignores it.
TEST_F(Unisel, EditModeButtonsReachTheDialogs)
{
  struct Case {
    std::uint8_t typ;
    bool filled;
    std::vector<taste> keys;  // each stand-in's box takes one key
    std::vector<std::string> calls;
  } const cases[] = {
      {kListBoxen, true, chars("e") + std::vector<taste>{keycr} + chars("o"), {"editbox", "askrta"}},
      {kListBoxen, true, chars("n") + std::vector<taste>{keycr, keyesc}, {"newbox", "askrta"}},
      {kListBoxen, true, chars("dx") + chars("fx") + chars("tx") + std::vector<taste>{keyesc},
       {"delbox", "setdefaultbox", "editnetztyp", "askrta"}},
      {kListBoxen, false, chars("detfo"), {"askrta"}},
      {kListGruppen, true, chars("nxdxex+x-xo"), {"neuegruppe", "delgruppe", "editgruppe", "addhzeit", "addhzeit"}},
      {kListGruppen, false, chars("dxo"), {"delgruppe"}},
      {kListSysteme, false, chars("nxdxexo"), {"neuessystem", "delsystem", "editsystem"}},
      {kListPseudos, false, chars("nxdeo"), {"editpseudo"}},
      {kListPseudos, true, chars("exdxo"), {"editpseudo", "delpseudo"}},
      {kListMimetyp, true, chars("nxexdx") + std::vector<taste>{keyesc}, {"editmimetyp", "editmimetyp", "delmimetyp"}},
      {kListMimetyp, false, chars("deo"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.typ) + (c.filled ? " filled" : " empty"));
    if (c.filled) {
      addbox("BOX", 2);
      withtable("GRUPPEN", [](DB d) { dbappend(d); dbwritestr(d, "name", "G"); });
      withtable("PSEUDOS", [](DB d) { dbappend(d); dbwritestr(d, "kurzname", "P"); });
      dbappend(mimebase);
      dbwritestr(mimebase, "typ", "text/plain");
      dbflush(mimebase);
    }
    calls.clear();
    EXPECT_EQ(run(c.typ, true, "", c.keys), "");
    EXPECT_EQ(calls, c.calls);
    // The selector's table must be closed again once it has returned.
    EXPECT_EQ(miscbase, nullptr);
    // All cases share one set of tables, so they are emptied here. Otherwise a case marked as
    // empty would find the records of the filled case before it.
    for (const char* t : {"BOXEN", "GRUPPEN", "PSEUDOS"})
      withtable(t, [](DB d) {
        while (dbreccount(d) > 0) {
          dbgotop(d);
          dbdelete(d);
        }
      });
    while (dbreccount(mimebase) > 0) {
      dbgotop(mimebase);
      dbdelete(mimebase);
    }
  }
}

TEST_F(Unisel, NestedDialogsSeeTheOpenTableAndTheBar)
{
  addservers(3);
  std::string seen;
  routines.onlistdialog = [&](ListDialog d, UniselPage& pg, std::int32_t) {
    if (d != ListDialog::editbox) return;
    EXPECT_EQ(miscbase, pg.d);
    // The table is put on the record under the bar before it is read. One Down makes that the
    // second server.
    pg.gobar();
    seen = dbreadstr(pg.d, "boxname");
  };
  run(kListBoxen, true, "", {keydown, taste("e"), keyesc});
  EXPECT_EQ(seen, "SRV02");
}

TEST_F(Unisel, MouseChoosesAndCancels)
{
  addservers(3);
  maus_tasten_an();
  // Mouse events at a cell, queued while the selector waits; each step
  // runs at one wait.
  const auto at = [](const std::string& text, int dx, int dy) {
    // The text is looked up on the current screen, so this works only while the selector is
    // showing its list. Cells count from 1 and mouse positions are in steps of 8 from 0, so column
    // 10 becomes 72.
    const int y = rowof(text);
    const int x = static_cast<int>(row(y).find(text)) + 1;
    return std::pair{(x + dx - 1) * 8, (y + dy - 1) * 8};
  };
  // Event bit 2 is used here for the press, 1 for the move and 4 for the release. The drag presses
  // on SRV01, one row above SRV02, and moves to and releases on SRV03, one row below.
  struct Case {
    const char* what;
    bool edit;
    std::vector<std::array<int, 3>> events;  // event bits, buttons, rows below SRV02 (or left of it)
    bool outside;
    std::string result;
    std::vector<std::string> calls;
  } const cases[] = {
      {"a click on a line chooses it", false, {{2, 1, 0}, {4, 0, 0}}, false, "SRV02", {}},
      {"a press and release outside cancel", false, {{2, 1, 0}, {4, 0, 0}}, true, "", {}},
      {"a drag moves the bar, a release chooses", false, {{2, 1, -1}, {1, 1, 1}, {4, 0, 1}}, false, "SRV03", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    fake.advance(1);  // no double click across cases
    std::size_t step = 0;
    play(c.edit ? std::vector<taste>{taste("x"), keyesc} : std::vector<taste>{}, [&] {
      if (step >= c.events.size()) return;
      // Six columns left of the name lies outside the window, whose frame is three columns left of
      // it.
      const auto [px, py] = at("SRV02", c.outside ? -6 : 0, c.events[step][2]);
      mint(c.events[step][0], c.events[step][1], px, py);
      ++step;
    });
    EXPECT_EQ(unisel(kListBoxen, c.edit, ""), c.result);
    EXPECT_EQ(calls, c.calls);
  }
}

// Enter on the server field gives its old content back, which shows that the field was passed as
// the default. Esc empties the field and sets the break flag.
TEST_F(Unisel, FieldCallbacksTakeTheFieldAsDefault)
{
  addservers(3);
  customrec cr;
  cr.s = "SRV02";
  play({keycr});
  boxselproc(cr);
  EXPECT_EQ(cr.s, "SRV02");
  EXPECT_FALSE(cr.brk);
  // One group is enough here: unlike a single server, it isn't taken without a window, so Esc can
  // still cancel.
  withtable("GRUPPEN", [](DB d) { dbappend(d); dbwritestr(d, "name", "Netz"); });
  play({keyesc});
  gruppenselproc(cr);
  EXPECT_EQ(cr.s, "");
  EXPECT_TRUE(cr.brk);
}

}  // namespace
}  // namespace dunrik
