// The header view, item by item, with the English labels of the compiled
// resource file; expectations are built from the labels, so only numbers
// and layout are checked, not wording.
#include "upcallfakes.h"
#include "msgbase/upcalls.h"
#include "msgbase/headerview.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/appservices.h"
#include "base/settings.h"
#include "base/resource.h"

namespace dunrik {
namespace {

// Stands in for the screen: it keeps the lines in the order they are written. It must also
// maintain lastseparator after each line, because the separator tests depend on that flag to hold
// back a second separator.
struct Capture : HeaderViewSink {
  std::vector<std::string> lines;
  int sizeline = -1;
  void writeline(const std::string& l, bool size) override
  {
    // Read before the push_back below, so the size is the index the flagged line is about to get.
    if (size) sizeline = static_cast<int>(lines.size());
    lines.push_back(l);
    // Five dashes are enough to count as a separator, whatever its width; a shorter line compares
    // unequal.
    lastseparator = l.compare(0, 5, "-----") == 0;
  }
};

std::string gr(int n) { return getres2(361, n); }

class HeaderView : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // Settings are globals that outlive a test, so they are reset on the way in as well as in
    // TearDown.
    resetsettings();
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
    ASSERT_EQ(gr(2).size(), 12u);  // the labels are loaded, not the missing-text marker
    // The names are packed without a divider, three characters to a day, so both values have to
    // change together.
    _days_ = "MonTueWedThuFriSatSun";
    _daylen_ = 3;
    // With both hooks null the sender line carries no node details; a test that wants them
    // installs its own.
    fakeservices().nodelistopen = nullptr;
    fakeservices().getnodeinfo = nullptr;
    resetsettings();
  }
  void TearDown() override
  {
    closeresource();
    fakeservices().nodelistopen = nullptr;
    fakeservices().getnodeinfo = nullptr;
    resetsettings();
    resetsettings();
  }
  // Runs the view over the given items and returns its lines. The fixture's hd replaces whatever
  // d.hd held. A caller passes cap to preset lastseparator or to read sizeline afterwards; lines
  // already in it are returned too.
  std::vector<std::string> view(std::initializer_list<uint8_t> items, HeaderViewData d = {}, Capture* cap = nullptr)
  {
    extraktheader = {};
    int i = 0;
    for (uint8_t it : items) extraktheader.v[i++] = it;
    // anz is the index of the last item, not the count: {0, 9, 0} gives 2.
    extraktheader.anz = i - 1;
    d.hd = &hd;
    Capture local;
    Capture& c = cap ? *cap : local;
    writeheaderview(c, d);
    return c.lines;
  }
  // Changes stay in force for the later views of the same test; googletest builds a new fixture
  // object for the next one.
  THeader hd;
};

using V = std::vector<std::string>;

TEST_F(HeaderView, Separators)
{
  EXPECT_EQ(view({0, 0}), V{std::string(78, '-')});
  // After a template line of dashes no further separator.
  Capture c;
  c.lastseparator = true;
  EXPECT_TRUE(view({0}, {}, &c).empty());
  // A non-empty varlister narrows the separator from 78 to 70 dashes, or to 72 in mode 4.
  varlister = "less";
  HeaderViewData d;
  d.mode = 4;
  EXPECT_EQ(view({0}, d), V{std::string(72, '-')});
  EXPECT_EQ(view({0}), V{std::string(70, '-')});
  varlister.clear();
  // A line between two separators lets the second one through.
  hd.programm = "X";
  EXPECT_EQ(view({0, 9, 0}).size(), 3u);
  // Item numbers that stand for no line are passed over silently.
  EXPECT_TRUE(view({32, 40, 255}).empty());
}

TEST_F(HeaderView, Recipients)
{
  hd.empfaenger = {"user@fido.node"};
  hd.netztyp = 30;
  hd.fido_to = "Hugo";
  // Net type 30 sets blanks around the "@" and appends fido_to; net type 2 below leaves the
  // address as it is.
  EXPECT_EQ(view({1}), V{gr(2) + "user @ fido.node (Hugo)"});
  hd.netztyp = 2;
  hd.fido_to.clear();
  EXPECT_EQ(view({1}), V{gr(2) + "user@fido.node"});
  // Several: joined while they fit, the Fido name on the last line.
  const std::string a(30, 'a'), b(30, 'b'), c(30, 'c');
  hd.empfaenger = {a, b, c};
  hd.fido_to = "F";
  // With the 12-character label, a and b make 74 characters with their comma and fit; c would
  // bring it to 106 and starts a new line, which repeats the label.
  EXPECT_EQ(view({1}), (V{gr(2) + a + ", " + b, gr(2) + c + " (F)"}));
  // A first address longer than the limit alone: no line with the label only.
  const std::string big(90, 'x');
  hd.empfaenger = {big, "y"};
  hd.fido_to.clear();
  EXPECT_EQ(view({1}), (V{gr(2) + big, gr(2) + "y"}));
  // The wrap limit: 77 without and 76 with the scroll bar.
  const std::string fits(77 - gr(2).size() - 1, 'f');
  // fits has 77 - 12 - 1 = 64 characters. Label, fits and "z" add up to exactly 77, so they share
  // a line: the ", " is not counted in the limit. With the scroll bar 77 exceeds 76 and "z" wraps.
  hd.empfaenger = {fits, "z"};
  EXPECT_EQ(view({1}).size(), 1u);
  listscroller = true;
  EXPECT_EQ(view({1}).size(), 2u);
  listscroller = false;
  hd.kopien.clear();
  EXPECT_TRUE(view({25}).empty());
  hd.kopien = {"k1", "k2"};
  EXPECT_EQ(view({25}), V{gr(28) + "k1, k2"});
}

TEST_F(HeaderView, SenderWithNodelist)
{
  hd.absender = "Hugo Fido@2:240/1";
  hd.netztyp = 30;
  EXPECT_EQ(view({2}), V{gr(6) + "Hugo Fido @ 2:240/1"});
  fakeservices().nodelistopen = [] { return true; };
  // The lookup gets the address as stored, without the blanks that the display adds.
  fakeservices().getnodeinfo = [](const std::string& adr, nodeinfo& ni, int pt) {
    EXPECT_EQ(adr, "Hugo Fido@2:240/1");
    EXPECT_EQ(pt, 0);
    ni.found = true;
    ni.boxname = "Some BBS";
    ni.standort = "Town";
  };
  EXPECT_EQ(view({2}), V{gr(6) + "Hugo Fido @ 2:240/1  (Some BBS, Town)"});
  // A real name takes the place of the node details, though the hooks are still installed.
  hd.realname = "Hugo";
  EXPECT_EQ(view({2}), V{gr(6) + "Hugo Fido @ 2:240/1  (Hugo)"});
  hd.netztyp = 2;
  hd.realname.clear();
  EXPECT_EQ(view({2}), V{gr(6) + "Hugo Fido@2:240/1"});
}

TEST_F(HeaderView, Subject)
{
  hd.betreff = "parsed";
  HeaderViewData d;
  // The raw BET line wins over hd.betreff and is shown undecoded. The search ends at the blank
  // line, so the BET in the body does not count.
  d.rawheader = "EMP: a@b\r\nBET: raw =?iso?q?x?= \x81\r\n\r\nBET: body\r\n";
  EXPECT_EQ(view({3}, d), V{gr(5) + "raw =?iso?q?x?= \x81"});
  d.rawheader = "EMP: a@b\r\n\r\nBET: body\r\n";
  EXPECT_EQ(view({3}, d), V{gr(5) + "parsed"});
  hd.betreff.clear();
  EXPECT_EQ(view({3}, d), V{gr(5)});  // written also when empty
  // Wrapped after the last blank; further lines indented.
  const size_t w = 78 - gr(5).size();
  // The first w characters end exactly after "word", but the blank behind it is already outside.
  // The cut therefore falls at the blank before it, and "word" moves down with "tail".
  hd.betreff = std::string(w - 5, 's') + " word " + "tail";
  EXPECT_EQ(view({3}, d), (V{gr(5) + std::string(w - 5, 's') + " ", std::string(gr(5).size(), ' ') + "word tail"}));
  hd.betreff = std::string(w + 3, 'n');  // no blank: cut at the width
  EXPECT_EQ(view({3}, d), (V{gr(5) + std::string(w, 'n'), std::string(gr(5).size(), ' ') + "nnn"}));
  hd.summary = "short";
  EXPECT_EQ(view({20}), V{gr(23) + "short"});
}

TEST_F(HeaderView, DatesPathAndId)
{
  hd.datum = "2412141030";
  const std::string shown = zdow("2412141030").substr(0, 2) + " 14.12.24, 10:30";
  HeaderViewData d;
  // A receive date equal to the message date adds nothing; a different one follows in parentheses.
  d.receivedate = ixdat("2412141030");
  EXPECT_EQ(view({4}, d), V{gr(9) + shown});
  d.receivedate = ixdat("2412151100");
  EXPECT_EQ(view({4}, d), V{gr(9) + shown + "  (" + gr(10) + zdow("2412151100").substr(0, 2) + " 15.12.24, 11:00)"});
  hd.datum.clear();
  d.receivedate = 0;
  EXPECT_EQ(view({4}, d), V{gr(9) + "N/A"});

  // Path: cut at the last "!" above position 30, else at the full width.
  const size_t room = 79 - gr(7).size();
  hd.pfad = std::string(room + 10, 'p');
  EXPECT_EQ(view({5}), (V{gr(7) + std::string(room, 'p'), gr(15) + std::string(10, 'p')}));
  // The "!" is the 41st character, so the line ends right after it although more would fit.
  hd.pfad = std::string(40, 'a') + "!" + std::string(room, 'b');
  EXPECT_EQ(view({5}), (V{gr(7) + std::string(40, 'a') + "!", gr(15) + std::string(room, 'b')}));
  hd.pfad = std::string(20, 'a') + "!" + std::string(room, 'b');  // "!" at 21: not above 30
  EXPECT_EQ(view({5})[0], gr(7) + hd.pfad.substr(0, room));

  const size_t w = 78 - gr(8).size();
  hd.msgid = std::string(w, 'm');
  EXPECT_EQ(view({6}).size(), 1u);
  hd.msgid = std::string(w, 'm') + "xy";
  EXPECT_EQ(view({6}), (V{gr(8) + std::string(w, 'm'), std::string(gr(8).size(), ' ') + "xy"}));
}

TEST_F(HeaderView, SmallItems)
{
  hd.groesse = 1234;
  Capture c;
  view({7}, {}, &c);
  EXPECT_EQ(c.lines, V{reps(gr(11), "1234")});
  EXPECT_EQ(c.sizeline, 0);
  // Of several references the last is shown, and ", ..." stands for the rest.
  hd.references = {"a@x", "b@x", "c@x"};
  EXPECT_EQ(view({8}), V{gr(19) + "c@x, ..."});
  hd.references = {"a@x"};
  EXPECT_EQ(view({8}), V{gr(19) + "a@x"});
  hd.datei = "FILE.ZIP";
  hd.ddatum = "20241214103005";
  EXPECT_EQ(view({10}), V{gr(12) + "FILE.ZIP, 14.12.24, 10:30:05"});
  TMimePart part;
  part.fname = "part.txt";
  part.part = 2;
  part.parts = 3;
  HeaderViewData d;
  // The part's name replaces hd.datei, and the file date is dropped. part counts from 0, so 2 is
  // shown as 3.
  d.part = &part;
  EXPECT_EQ(view({10, 28}, d), (V{gr(12) + "part.txt", gr(33) + "3" + gr(34) + "3"}));
  part.part = 0;  // the first of two parts
  part.parts = 2;
  EXPECT_EQ(view({28}, d), V{gr(33) + "1" + gr(34) + "2"});
  part.parts = 1;  // a message of one part names none
  EXPECT_EQ(view({28}, d), V{});
  hd.attrib = 0x0002 | 0x0010 | 0x2000;
  EXPECT_EQ(view({11}), V{gr(21) + "Crash, File-Attach" + getres2(363, 2)});
  hd.attrib = 0x1000;
  // The texts of group 363 begin with a two-character divider, which is cut off when the text
  // comes first.
  EXPECT_EQ(view({11}), V{gr(21) + getres2(363, 1).substr(2)});
  hd.pgpflags = 0x0004;
  HeaderViewData f;
  f.msgflags = 2;
  EXPECT_EQ(view({26}, f), V{gr(29) + getres2(363, 9).substr(2) + getres2(363, 8)});
  hd.oab = "o@x";
  hd.oar = "Orig";
  hd.wab = "w@x";
  hd.empfaenger = {"me@x"};
  // An original recipient that merely extends the actual one gives no line, so three items yield
  // two lines.
  hd.oem = {"me@x.other"};
  EXPECT_EQ(view({13, 14, 15}), (V{gr(18) + "o@x  (Orig)", gr(17) + "w@x"}));
  hd.oem = {"else@x"};
  EXPECT_EQ(view({14}), V{gr(16) + "else@x"});
  hd.absender = "a@b";
  // Differs from the sender in case alone, which counts as the same address.
  hd.replyto = "A@B";
  EXPECT_TRUE(view({17}).empty());
  hd.replyto = "c@d";
  EXPECT_EQ(view({17}), V{gr(27) + "c@d"});
  hd.followup = {"f1", "f2"};
  EXPECT_EQ(view({18}), (V{gr(3) + "f1", gr(3) + "f2"}));
  hd.priority = 2;
  EXPECT_EQ(view({31}), V{gr(35) + getres2(272, 2)});
  // With priority at 0, prio decides the text.
  hd.priority = 0;
  hd.prio = 20;
  EXPECT_EQ(view({31}), V{gr(35) + getres2(604, 8)});
  mheadercustom[0] = "X-Foo";
  hd.cust1 = "bar";
  // The name is padded to the label width: 5 characters, 5 blanks and ": " make 12. Item 30 has no
  // content and gives no line.
  EXPECT_EQ(view({29, 30}), V{"X-Foo" + std::string(gr(2).size() - 2 - 5, ' ') + ": bar"});
}

// The verdict of a signature comes from the record's flags, which only a
// check of this program sets; the header's own claim shows nothing.
TEST_F(HeaderView, SignatureVerdictOnlyFromTheProgramsCheck)
{
  const std::string sig = getres2(363, 9).substr(2);
  const struct {
    uint16_t pgpflags;
    int32_t msgflags;
    std::string shown;
  } cases[] = {
      {0x0008 | 0x0010, 0, sig},
      {0x0008 | 0x0020, 0, sig},
      {0x0008 | 0x0010, 1, sig + getres2(363, 7)},
      {0x0008, 0x800, sig + getres2(363, 10)},
      {0x0008 | 0x0010, 2, sig + getres2(363, 8)},
  };
  for (const auto& c : cases) {
    // Packs both flags into one number, pgpflags above the low 16 bits: 0x0008 with 0x800 is
    // traced as 526336.
    SCOPED_TRACE(c.pgpflags * 0x10000 + c.msgflags);
    hd.pgpflags = c.pgpflags;
    HeaderViewData d;
    d.msgflags = c.msgflags;
    EXPECT_EQ(view({26}, d), V{gr(29) + c.shown});
  }
}

TEST_F(HeaderView, Telephone)
{
  vorwahl = "49-40";
  natvorwahl = "0";
  intvorwahl = "00";
  // Country and area code match vorwahl, so "+49-" becomes the national prefix "0"; the foreign
  // number below gets "00" instead of "+".
  EXPECT_EQ(headerviewtelefon("V+49-40-123456"), "040-123456 (" + gr(51) + ")");
  EXPECT_EQ(headerviewtelefon("+1-555-1234 VF+49-40-1"),
            "001-555-1234, 040-1 (" + gr(51) + ", " + gr(52) + ")");
  EXPECT_EQ(headerviewtelefon("V+49-40-1234Q"), "040-1234 Q (" + gr(51) + ")");
  EXPECT_EQ(headerviewtelefon("12345"), "12345" + gr(50));
  // Without a hyphen there is no country and area code to compare, and the number stays in its
  // international form.
  vorwahl = "4940";
  EXPECT_EQ(headerviewtelefon("B+49-40-1"), "+49-40-1 (" + gr(53) + ")");
  hd.telefon = "P+49-40-9";
  EXPECT_EQ(view({23}), V{gr(26) + "+49-40-9 (" + gr(54) + ")"});
}

TEST_F(HeaderView, MausStatus)
{
  EXPECT_EQ(headerviewmausstatus("B202412141030"), "beantwortet am 14.12.2024 um 10:30");
  // The literal is split because a hex escape would otherwise swallow the following "c" as another
  // digit.
  EXPECT_EQ(headerviewmausstatus("Z202412141030"), "zur\x81" "ckgestellt am 14.12.2024 um 10:30");
  EXPECT_EQ(headerviewmausstatus("Q202412141030"), "unbekannter Status Q (14.12.2024 um 10:30)");
  // Status N gives no line at all, unlike the unknown Q, which is named.
  hd.pm_bstat = "N202412141030";
  EXPECT_TRUE(view({24}).empty());
  hd.pm_bstat = "A202412141030";
  EXPECT_EQ(view({24}), V{gr(13) + "angekommen am 14.12.2024 um 10:30"});
}

}  // namespace
}  // namespace dunrik
