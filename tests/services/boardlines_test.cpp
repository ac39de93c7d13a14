// The lines of the board lists: where each list kind keeps a board's name
// or code, the request line and the local board a list line gives, which
// lines may be marked and which are highlighted, the MagicNET and ProNET
// conversions, the code tables and newsgroup names used to unsubscribe,
// and the ".RC" upkeep of servers that fetch news themselves.
#include <gtest/gtest.h>

#include <optional>

#include "app/colours.h"
#include "base/numfmt.h"
#include "base/uihooks.h"
#include "services/boardlists.h"
#include "services/boardmanager.h"
#include "services/boardselect.h"
#include "services/unsubscribe.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

TEST(BoardLines, FidoAreaTags)
{
  // Blanks, "+" and "*" before a tag are skipped, and so is a lone letter followed by a blank. The
  // tag ends at a blank, a tab or a run of dots; single dots belong to it, so
  // "ECHO.GER.......German" gives ECHO.GER.
  struct Case {
    const char* line;
    const char* tag;
  } const cases[] = {
      {"ECHO.GER  German echo", "ECHO.GER"},   {"  + ECHO.GER  subscribed", "ECHO.GER"},
      {"+ECHO.GER", "ECHO.GER"},               {"*ECHO.GER linked", "ECHO.GER"},
      {"+*ECHO", "ECHO"},                       {"ECHO.GER.......German", "ECHO.GER"},
      {"ECHO\tdescription with blanks", "ECHO"}, {"X ECHO\tdesc", "ECHO"},
      {"TAB\tonly", "TAB"},
  };
  for (const Case& c : cases) EXPECT_EQ(fidobrett(c.line), c.tag) << c.line;
}

TEST(BoardLines, RequestLineOfEachListKind)
{
  // The first argument is the server's net type, the number BOXEN holds as netztyp.
  const MapsListKind maf = mapslistkind(3, 0), pro = mapslistkind(4, 0), maus = mapslistkind(20, 0),
                     fido = mapslistkind(30, 0), qwk = mapslistkind(31, 0), uucp = mapslistkind(40, 0),
                     zc = mapslistkind(2, 0), quick = mapslistkind(10, 0), gs = mapslistkind(11, 0);
  // "/MAGIC/TALK" has 11 characters and replaces 11 blanks, so the name field stays 40 wide and
  // the code begins in column 41. In magicshift it begins one column later and must still be
  // found.
  const std::string magicline = std::string(40, ' ').replace(0, 11, "/MAGIC/TALK") + "AB12  bestellt";
  const std::string magicshift = std::string(40, ' ').replace(0, 11, "/MAGIC/TALK") + " CD3   bestellt";
  struct Case {
    const char* what;
    std::string line;
    MapsListKind k;
    // 0 subscribes, 1 unsubscribes and 4 rescans.
    int art;
    // Puts "+" before a Fido area when subscribing. The rescan row sets it too and still gets the
    // bare tag.
    bool areaplus;
    // No value means that the line gives no request at all, which is different from an empty
    // request.
    std::optional<std::string> out;
  } const cases[] = {
      {"MagicNET code", magicline, maf, 0, false, "AB12"},
      {"MagicNET code after a blank", magicshift, maf, 0, false, "CD3"},
      {"ProNET code", "0012   X  ...", pro, 0, false, "0012"},
      {"MausTausch group", "+ Talk       Talk about everything", maus, 0, false, "Talk"},
      {"MausTausch group with ?", "  ?Hidden    a group", maus, 1, false, "Hidden"},
      {"Fido subscribe with +", "ECHO.GER  German", fido, 0, true, "+ECHO.GER"},
      {"Fido subscribe without +", "ECHO.GER  German", fido, 0, false, "ECHO.GER"},
      {"Fido unsubscribe", "+ ECHO.GER  German", fido, 1, true, "-ECHO.GER"},
      {"Fido rescan", "ECHO.GER", fido, 4, true, "ECHO.GER"},
      {"QWK subscribe", "012 Conference twelve", qwk, 0, false, "ADD 012"},
      {"QWK unsubscribe", "012 Conference twelve", qwk, 1, false, "DROP 012"},
      {"UUCP group and tab", "de.comp.lang\tThe languages, and more", uucp, 0, false, "de.comp.lang"},
      {"UUCP group and blank", "de.test  Tests", uucp, 0, false, "de.test"},
      {"ZConnect marker", "* /Z-NETZ/ALT  description", zc, 0, false, "/Z-NETZ/ALT"},
      {"ZConnect name without slash", "Z-NETZ/ALT description", zc, 0, false, "/Z-NETZ/ALT"},
      {"ZConnect marker, no slash", "+ T-NETZ/X desc", zc, 0, false, "/T-NETZ/X"},
      {"QuickMail keeps its name", "X QUICK\\BOARD desc", quick, 0, false, "QUICK\\BOARD"},
      {"GS without slash", "BRETT.A", gs, 0, false, "BRETT.A"},
      {"a lone character", " x ", zc, 0, false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(writeform(c.line, c.k, c.art, c.areaplus), c.out) << c.what;
}

TEST(BoardLines, LocalBoardOfEachListKind)
{
  // Put before names that carry no local path of their own, here MausTausch, Fido and QWK; the
  // "/MAGIC/TALK" line already has one and does not get it twice.
  const std::string magic = "/MAGIC/";
  // How much of the line survives depends on the kind: Fido is cut after the tag, while MausTausch
  // keeps its description. For UUCP the dots become slashes up to the tab only, so "v2.1" in the
  // description keeps its dot. QuickMail swaps slash and backslash.
  struct Case {
    std::string line;
    int nt;
    std::string out;
  } const cases[] = {
      {std::string(40, ' ').replace(0, 11, "/MAGIC/TALK") + "AB12  bestellt", 3, "/MAGIC/TALK"},
      {std::string("0012   X") + std::string(23, ' ') + "/PRO/TALK  x", 4, "/PRO/TALK  x"},
      {"+ ?Talk     Talk about it", 20, "/MAGIC/Talk     Talk about it"},
      {"+ECHO.GER  German", 30, "/MAGIC/ECHO.GER"},
      {"012 Conference twelve", 31, "/MAGIC/Conference twelve"},
      {"QUICK/BOARD\\X desc", 10, "QUICK\\BOARD/X desc"},
      {"de.comp.lang\tThe languages v2.1", 40, "de/comp/lang\tThe languages v2.1"},
      {"/Z-NETZ/ALT desc", 2, "/Z-NETZ/ALT desc"},
      {" ", 2, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(newboardline(c.line, mapslistkind(static_cast<uint8_t>(c.nt), 0), magic), c.out);
}

TEST(BoardLines, MarksAndColours)
{
  // The hooks below hold references to these two locals, so they must be removed before the test
  // returns.
  int sounds = 0;
  std::vector<int> errs;
  fakescreen().errsound_ = [&] { ++sounds; };
  fakescreen().rfehler_ = [&](int nr) { errs.push_back(nr); };
  struct Case {
    int nt, art;
    const char* line;
    // With block set a refused line stays silent: the blank line sounds once in the second row and
    // not in the third.
    bool block, ok;
    // Number of the error box, 0 for none. A "-" line is refused with 826 when subscribing, a "!"
    // line with 827 when unsubscribing; with the other action each may be marked.
    int sound, err;
  } const cases[] = {
      {30, 0, "ECHO", false, true, 0, 0},       {30, 0, "   ", false, false, 1, 0},
      {30, 0, "   ", true, false, 0, 0},        {4, 0, "0012   -  closed", false, false, 1, 0},
      {4, 0, ";comment", false, false, 1, 0},   {4, 0, "CODE  NAME", true, false, 0, 0},
      {4, 0, "0012   X  /A", false, true, 0, 0}, {2, 0, "-/CLOSED", false, false, 0, 826},
      {2, 1, "!/FIXED", false, false, 0, 827},  {2, 1, "-/CLOSED", false, true, 0, 0},
      {2, 0, "!/FIXED", false, true, 0, 0},
  };
  for (const Case& c : cases) {
    sounds = 0;
    errs.clear();
    // brettmark gets only the line and the block flag, so net type and action have to be in maps
    // before the call.
    maps.mapsnt = static_cast<uint8_t>(c.nt);
    maps.mapsart = static_cast<uint8_t>(c.art);
    EXPECT_EQ(brettmark(c.line, c.block), c.ok) << c.line;
    EXPECT_EQ(sounds, c.sound) << c.line;
    EXPECT_EQ(errs, c.err ? std::vector<int>{c.err} : std::vector<int>{}) << c.line;
  }
  // A colour other than 0, since 0 is what comes back for a line that is not highlighted.
  col.colmapsbest = 0x1e;
  // The rule decides what a sign means: "+ Talk" is plain under rule 0 and highlighted under rule
  // 2, while "J" counts under rule 1 but not under rule 2.
  struct Colour {
    int rule;
    const char* line;
    bool high;
  } const colours[] = {
      {0, "+ Talk", false},   {1, "J /A", true},   {1, "! /A", true},   {1, "+", false},
      {1, "- /A", false},     {2, "+ Talk", true}, {2, "J Talk", false}, {4, "+ECHO", true},
      {3, "0012   X /A", true}, {3, ";012   X", false}, {3, "0012   ", false}, {5, "+ x *", false},
  };
  for (const Colour& c : colours) {
    maps.lcoltype = static_cast<uint8_t>(c.rule);
    EXPECT_EQ(mapslistcolor(c.line, 0), c.high ? 0x1e : 0) << c.rule << " " << c.line;
  }
  fakescreen().errsound_ = nullptr;
  fakescreen().rfehler_ = nullptr;
  resetmaps();
}

TEST(BoardLines, MagicNetAndProNetLists)
{
  const std::string tail = "AB12  bestellt";
  // Heading, empty line and noise are dropped. The two list lines stay, whether "bestellt" or
  // "nicht bestellt", get the prefix, and have blanks in the name turned into underscores.
  const std::vector<std::string> text = {
      "Brettliste",
      "",
      forms("TALK ABOUT", 40) + tail,
      "noise line",
      forms("LAST", 40) + " CD3   nicht bestellt",
  };
  EXPECT_EQ(maflines(text, "/M/"), (std::vector<std::string>{forms("/M/TALK_ABOUT", 40) + tail,
                                                              forms("/M/LAST", 40) + " CD3   nicht bestellt"}));
  // The only list line is the last one.
  EXPECT_EQ(maflines({"x", forms("ONE", 40) + "AB12 BESTELLT"}, "/M/").size(), 1u);
  // The word "bestellt" without the columns before it does not make a list line.
  EXPECT_TRUE(maflines({"no list here", "bestellt"}, "/M/").empty());
  const std::string pro = "0012   X" + std::string(23, ' ');  // 31 columns
  // No line is dropped here. The prefix goes in where column 32 holds a slash and the line is no
  // ";" comment, and its last slash replaces the name's own: "/TALK" becomes "/PRO/TALK".
  EXPECT_EQ(promaflines({";0012  X" + std::string(23, ' ') + "/A", pro + "/TALK", pro + "xTALK", "short", ""}, "/PRO/"),
            (std::vector<std::string>{";0012  X" + std::string(23, ' ') + "/A", pro + "/PRO/TALK", pro + "xTALK",
                                      "short", ""}));
}

TEST(BoardLines, CodesConferencesAndNewsgroups)
{
  // The flag picks the layout, false for MagicNET and true for ProNET. Names are brought to local
  // form on reading: the blank becomes an underscore and "M/X" gets its leading slash.
  const BoardCodes maf = readbrettliste(
      {forms("/M/TALK ABOUT", 40) + "AB12  bestellt", forms("M/X", 40) + " CD3   bestellt"}, false);
  EXPECT_EQ(maf, (BoardCodes{{"AB12", "/M/TALK_ABOUT"}, {"CD3", "/M/X"}}));
  // The board is found without regard to case; an unknown one gives an empty code.
  EXPECT_EQ(brettcode(maf, "/m/talk_about"), "AB12");
  EXPECT_EQ(brettcode(maf, "/M/NONE"), "");
  const BoardCodes pro = readbrettliste({";comment", "0012   X" + std::string(23, ' ') + "/PRO/TALK  "}, true);
  EXPECT_EQ(pro, (BoardCodes{{"0012", "/PRO/TALK"}}));
  EXPECT_EQ(qwkbrett({"001 Talk", "002 Talk more", "003 Other"}, "talk"), "002");
  EXPECT_EQ(qwkbrett({"001 Talk"}, "none"), "");
  // The kind letter and the first slash go, and the other slashes become dots.
  EXPECT_EQ(newsgroup("A/de/comp/lang"), "de.comp.lang");
}

TEST(BoardLines, NewsServersKeepTheirSubscriptions)
{
  // alt.test is subscribed already, so it is refused and keeps its own -5 and its unmarked .BL
  // line. The new groups get -20 and HdrOnly from the arguments, and rc comes back sorted while bl
  // keeps its order.
  std::vector<std::string> rc = {"de.comp.lang -10", "alt.test -5 HdrOnly"};
  std::vector<std::string> bl = {"de.comp  computers", "de.comp.lang -", "alt.new new", "alt.test"};
  std::vector<std::string> refused;
  // A group that begins the name of a subscribed one is another group.
  nntpsubscribe(rc, bl, {0, 2, 3}, 20, true, refused);
  EXPECT_EQ(refused, std::vector<std::string>{"alt.test"});
  EXPECT_EQ(rc, (std::vector<std::string>{"alt.new -20 HdrOnly", "alt.test -5 HdrOnly", "de.comp -20 HdrOnly",
                                          "de.comp.lang -10"}));
  EXPECT_EQ(bl, (std::vector<std::string>{"de.comp  computers *", "de.comp.lang -", "alt.new new *", "alt.test"}));
  // Unsubscribing from the .RC list: the .BL loses the mark, not the
  // description.
  std::vector<std::string> bl2 = {"de.comp  computers *", "alt.new *", "x.y"};
  // The numbers index rc as the first call left it: 0 is alt.new and 2 is de.comp. Here the .BL
  // comes back sorted.
  nntpunsubscribe(rc, bl2, {0, 2});
  EXPECT_EQ(rc, (std::vector<std::string>{"alt.test -5 HdrOnly", "de.comp.lang -10"}));
  EXPECT_EQ(bl2, (std::vector<std::string>{"alt.new", "de.comp  computers", "x.y"}));
}

}  // namespace
}  // namespace dunrik
