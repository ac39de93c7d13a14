// The help keys: F1 and Alt+F1 from the key loop open the help box on the
// page of the context (a form field's own page, else the page on top of
// the help stack), the box goes again on Esc and the program reads on;
// a missing help file gives the error box; Ctrl+D prints with the
// printer's own start and end sequences.
#include "ui/helpkeys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/settings.h"
#include "help_fixture.h"
#include "ui/helpstack.h"
#include "ui/helpview.h"
#include "ui/keyloop.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

const taste kF1{"\0\x3b", 2};
const taste kAltF1{"\0\x68", 2};

class HelpKeys : public test::HelpUi {
 protected:
  void SetUp() override
  {
    HelpUi::SetUp();
    resethelpkeys();
    initmaskeunit();
    olddocdir = docdir;
    docdir = dir.string() + "/";
    helpfile = "K.HLP";
    fnproc[0][1] = hilfe;
    fnproc[3][1] = hilfealt;
    ASSERT_TRUE(compile("%width 52\n%default 9\n%contents 5\n"
                        "%page 5\nContents\nThe contents.\n"
                        "%page 7\nSeven\nPage seven.\n"
                        "%page 9\nMissing\nNo such page.\n"
                        "%page 320\nField\nThe field's page.\n",
                        "K.HLP"));
  }
  void TearDown() override
  {
    resethelpkeys();
    docdir = olddocdir;
    HelpUi::TearDown();
  }
  // The key the program reads after the keys (the help box eats its own).
  taste readafter(const std::vector<taste>& keys)
  {
    for (const taste& k : keys) pushkey(k);
    pushkey("x");
    taste t;
    get(t, curoff);
    return t;
  }
  std::string olddocdir;
};

TEST_F(HelpKeys, F1ShowsThePageOnTopOfTheHelpStack)
{
  const HelpPage page(7);
  gotoxy(1, 1);
  fwrt(40, 12, "Z");
  EXPECT_EQ(readafter({kF1, keyesc}), "x");
  EXPECT_TRUE(inithlp);
  EXPECT_EQ(helpcurrentpage(), 7);
  EXPECT_EQ(cells(40, 12, 1), "Z");  // the box has gone again
  EXPECT_EQ(wpp(), 0);
  // Alt+F1 shows the page last read; Esc and F1 in it the contents.
  EXPECT_EQ(readafter({kAltF1, kF1, keyesc}), "x");
  EXPECT_EQ(helpcurrentpage(), 5);
}

TEST_F(HelpKeys, TheBoxAndItsPage)
{
  const HelpPage page(7);
  // When the keys run out the viewer waits: the idle step looks at the
  // screen and presses Esc.
  std::vector<std::string> rows;
  std::vector<std::uint16_t> attrs;  // frame corner, left margin, text, right margin, bottom frame
  multi3 = [&] {
    if (!rows.empty()) return;
    for (int y = 5; y <= 22; ++y) rows.push_back(cells(12, y, 58));
    attrs = {attrat(12, 5), attrat(13, 9), attrat(15, 9), attrat(68, 9), attrat(69, 9), attrat(30, 22)};
    keyboard("\x1bx");
  };
  sethelpcol(0x70, 0x7e, 0x71, 0x30);
  pushkey(kF1);
  taste t;
  get(t, curoff);
  EXPECT_EQ(t, "x");
  multi3 = dummyfn;
  ASSERT_EQ(rows.size(), 18u);
  // A double frame of 58 by 18 centred on 80 by 25 as every box is, from (12, 5).
  EXPECT_EQ(rows[0], "\xc9" + std::string(56, '\xcd') + "\xbb");
  EXPECT_EQ(rows[17], "\xc8" + std::string(44, '\xcd') + std::string(11, '\xc4') + "\xcd\xbc");
  // Title, rule and text from column x + 3.
  EXPECT_EQ(rows[1].substr(3, 12), "Hilfe: Seven");
  EXPECT_EQ(rows[2].substr(3, 52), std::string(52, '\xc4'));
  EXPECT_EQ(rows[4].substr(3, 11), "Page seven.");
  EXPECT_EQ(rows[1][0], '\xba');
  EXPECT_EQ(rows[1][57], '\xba');
  // Frame, margins and text all in the help colour.
  EXPECT_EQ(attrs, std::vector<std::uint16_t>(6, colhelp));
}

// The box is as high as the screen allows: a change of the screen's size
// while it is open lays it out anew, centred at the new height, on the
// same page and line; nothing of the old box is left.
TEST_F(HelpKeys, TheBoxFollowsTheScreensSize)
{
  const HelpPage page(7);
  dotsunderwindows();
  struct Size {
    int cols, lines, x, y, height;
  };
  const std::vector<Size> sizes = {{132, 43, 38, 9, 27}, {80, 25, 12, 5, 18}, {100, 30, 22, 6, 20}};
  std::size_t step = 0;
  bool changed = false;
  std::vector<std::string> failures;
  multi3 = [&] {
    if (step == sizes.size()) return;
    if (!changed) {
      screen.setdisplaysize(sizes[step].cols, sizes[step].lines);
      changed = true;
      return;
    }
    // Laid out anew: the next idle step sees it.
    changed = false;
    const Size& z = sizes[step];
    const std::string at = std::to_string(z.cols) + "x" + std::to_string(z.lines) + ": ";
    const int bottom = z.y + z.height - 1;
    if (cells(z.x, z.y, 2) != "\xc9\xcd" || cells(z.x, bottom, 2) != "\xc8\xcd")
      failures.push_back(at + "the box is not at its place");
    if (cells(z.x + 3, z.y + 1, 12) != "Hilfe: Seven" || cells(z.x + 3, z.y + 4, 11) != "Page seven.")
      failures.push_back(at + "the page is not shown");
    if (cells(z.x - 1, z.y, 1) != "." || cells(z.x, bottom + 2, 1) != ".")
      failures.push_back(at + "something of the old box is left beside or below it");
    if (++step == sizes.size()) keyboard("\x1bx");
  };
  pushkey(kF1);
  taste t;
  get(t, curoff);
  multi3 = dummyfn;
  EXPECT_EQ(t, "x");
  EXPECT_EQ(step, sizes.size());
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(wpp(), 0);
  EXPECT_EQ(cells(1, 12, 100), std::string(100, '.')) << "the box's place shows the screen under it";
}

TEST_F(HelpKeys, F1InAFormFieldShowsTheFieldsPage)
{
  std::string s = "abc";
  openmask(1, 40, 1, 5, false);
  maddstring(1, 1, "S", s, 5, 5, "");
  mhnr(320);
  for (const taste& k : {kF1, keyesc, keyesc}) pushkey(k);
  bool brk = false;
  readmask(brk);
  closemask();
  EXPECT_TRUE(brk);
  EXPECT_EQ(helpcurrentpage(), 320);
}

TEST_F(HelpKeys, AMissingHelpFileGivesTheErrorBox)
{
  std::vector<std::pair<int, std::string>> errors;
  fakescreen().rfehler1_ = [&](int nr, const std::string& s) { errors.emplace_back(nr, s); };
  helpfile = "NONE.HLP";
  EXPECT_EQ(readafter({kF1}), "x");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].first, 1);
  EXPECT_EQ(errors[0].second, docdir + "NONE.HLP");
  EXPECT_FALSE(inithlp);
  EXPECT_TRUE(logged("Internal error: Die Datei " + docdir + "NONE.HLP fehlt"));
  // Tried again at the next request.
  helpfile = "K.HLP";
  EXPECT_EQ(readafter({kF1, keyesc}), "x");
  EXPECT_TRUE(inithlp);
}

TEST_F(HelpKeys, CtrlDPrintsWithThePrintersSequences)
{
  const std::string oldprog = druckprog, oldinit = druckinit, oldexit = druckexit;
  druckprog = path("lp");
  druckinit = "#65^M";
  druckexit = "^L";
  const HelpPage page(7);
  readafter({kF1, "\x04", keyesc});
  druckprog = oldprog;
  druckinit = oldinit;
  druckexit = oldexit;
  std::ifstream in(path("lp") + std::to_string(drucklpt), std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got.substr(0, 8), "A\rSeven\r");
  EXPECT_EQ(got.back(), '\x0c');
  EXPECT_NE(got.find("Page seven."), std::string::npos);
}

}  // namespace
}  // namespace dunrik
