/*
 * Checks how placeholders in message templates are filled, from the single replacement up to whole
 * files. rps replaces one placeholder, rpsuser and rpsdate fill in the person and the current
 * date, and expandtemplateline combines such values for one line of an extracted message. Later
 * tests run complete templates through extract_msg and briefschablone and check which quote
 * template a board selects. The fixture pins the clock and the weekday names, and several
 * functions work on the current record of mbase, so the row has to be written before the call.
 */
#include "msgbase/templates.h"

#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "msgbase/addresses.h"
#include "msgbase/boards.h"
#include "../base/fixedclock.h"
#include "msgbase_testutil.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

class Templates : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    setfixedclock(2026, 12, 14, 15, 30, 0);  // a Monday
    // One string holds fixed columns of _daylen_ characters, Monday first. "Donnerstag" fills its
    // ten completely, so the shorter names need their padding or later days would shift.
    _days_ = "Montag    Dienstag  Mittwoch  DonnerstagFreitag   Samstag   Sonntag   ";
    _daylen_ = 10;
  }
  void TearDown() override
  {
    resetwallclock();
    MsgbaseTest::TearDown();
  }
  void user(const std::string& name, const std::string& kommentar)
  {
    addnewuser(name, "BOX");
    // Writes to the row addnewuser has just made current; the pseudonym lookup reads this comment
    // field.
    dbwritenstr(ubase, ub_kommentar, kommentar);
    dbflush(ubase);
  }
};

TEST_F(Templates, Rps)
{
  struct Case {
    const char* line;
    const char* ph;
    const char* value;
    const char* out;
  };
  // Case is ignored and each occurrence is replaced, but inserted text is not searched again, or a
  // value containing its own placeholder would never end. There is no word boundary: "$X" also
  // matches inside "$XY". A longer name such as $TAG2 therefore has to be replaced before $TAG.
  const Case cases[] = {
      {"Hallo $rname2!", "$RNAME2", "Hans", "Hallo Hans!"},
      {"$X $x $X", "$X", "1", "1 1 1"},
      {"Betreff: $SUBJECT", "$SUBJECT", "Zu $SUBJECT", "Betreff: Zu $SUBJECT"},
      {"$SUBJECT$SUBJECT", "$SUBJECT", "$SUBJECT", "$SUBJECT$SUBJECT"},
      {"ohne", "$X", "1", "ohne"},
      {"$XY", "$X", "", "Y"},
  };
  for (const Case& c : cases) {
    std::string s = c.line;
    rps(s, c.ph, c.value);
    EXPECT_EQ(s, c.out) << c.line;
  }
  // Placeholders far into a long line are found like any other.
  std::string longline = std::string(300, '.') + "$X";
  rps(longline, "$X", "!");
  EXPECT_EQ(longline, std::string(300, '.') + "!");
}

TEST_F(Templates, RpsUser)
{
  user("hans.meier@box.zer", "Freund P: Hansi  ");
  user("kurt@example.org", "kein Pseudonym");
  struct Case {
    const char* line;
    const char* name;
    const char* realname;
    const char* out;
  };
  // A pseudonym is the text after "P:" in the user's comment, found whatever the case of the
  // address; without one, the first name steps in. The first name comes from the real name if
  // given, otherwise from the address. An all-capitals single word is recased ("NOAT" to "Noat"),
  // while "HANS MEIER" keeps its capitals. $BOX ends before the last dot part, so "box.zer" gives
  // "box".
  const Case cases[] = {
      {"$USER|$NAME", "hans.meier@box.zer", "", "hans.meier@box.zer|hans.meier@box.zer"},
      {"$MUSER|$TUSER|$BOX", "hans.meier@box.zer", "", "hans.meier|hans.meier|box"},
      {"$MUSER|$TUSER|$BOX", "HANS%gate@box.ZER", "", "HANS|Hans|gate@box"},
      {"$MUSER|$TUSER|$BOX", "SYSOP", "", "SYSOP|Sysop|"},
      {"$VORNAME", "KURT@example.org", "", "Kurt"},
      {"$vorname", "kurt meier", "", "kurt"},
      {"$VORNAME", "HANS MEIER", "", "HANS"},
      {"$VORNAME", "NOAT", "", "Noat"},
      {"$FIRSTNAME", "a@b", "Karl\tOtto Muster", "Karl"},
      {"$VORNAME", "a@b", "Einwort", "Einwort"},
      {"$PSEUDO $PSEUDO", "Hans.Meier@box.zer", "", "Hansi $PSEUDO"},
      {"$VPSEUDO", "hans.meier@box.zer", "", "Hansi"},
      {"$PSEUDO", "KURT@example.org", "", "Kurt"},
      {"$VPSEUDO", "kurt@example.org", "Kurt Beispiel", "Kurt"},
      {"$PSEUDO", "unbekannt@example.org", "", "unbekannt"},
      {"$USER", "\x04[liste]@V", "", "[liste]"},
  };
  for (const Case& c : cases) {
    std::string s = c.line;
    rpsuser(s, c.name, c.realname);
    EXPECT_EQ(s, c.out) << c.line << " / " << c.name;
  }
}

TEST_F(Templates, Dates)
{
  struct Case {
    const char* line;
    const char* out;
  };
  // A lone "$date" stays as it is, but next to a "$DATE" in the same line both are replaced.
  const Case cases[] = {
      {"$DATUM $UHRZEIT", "14.12.26 15:30"},
      {"$TIME", "15:30"},
      {"$DATE", "14 Dec 26"},
      {"$date", "$date"},
      {"$date $DATE", "14 Dec 26 14 Dec 26"},
      {"$TAG2, $TAG", "Mo, Montag"},
      {"$DAY2 $day", "Mo Montag"},
  };
  for (const Case& c : cases) {
    std::string s = c.line;
    rpsdate(s);
    EXPECT_EQ(s, c.out) << c.line;
  }
  // Two- and four-digit years give the same result, and month 13 has no name, which leaves two
  // blanks in a row.
  const std::pair<const char*, const char*> dats[] = {
      {"05.03.26", "05 Mar 26"}, {"05.03.2026", "05 Mar 26"}, {"31.12.99", "31 Dec 99"}, {"01.13.26", "01  26"}};
  for (const auto& [d, out] : dats) {
    std::string s = "<$D>";
    rpsdat(s, "$D", d);
    EXPECT_EQ(s, std::string("<") + out + ">") << d;
  }
}

TEST_F(Templates, ExpandTemplateLine)
{
  THeader hd;
  hd.empfaenger = {"/tamrix/16/news"};
  hd.absender = "hans.meier@box.zer";
  hd.realname = "Hans Meier";
  hd.fido_to = "Fido Empf";
  hd.betreff = "Gruss";
  hd.datum = "2603051207";  // Thursday
  hd.msgid = "abc@box.zer";
  // The length is given explicitly because the board key contains zero bytes that would end a
  // plain literal. The struct holds a pointer to hd, so the later changes to hd take effect
  // without rebuilding m.
  const ExtractTemplateData m{&hd, std::string("A\0\0\0\1", 5), ixdat("2603061530")};
  struct Case {
    const char* line;
    const char* out;
  };
  // Three dates must stay apart: 05.03.26 is from the header, 06.03.26 is the receipt and 14.12.26
  // is the pinned clock. $RNAME brings its own trailing blank, $RNAME2 does not. A line with a
  // placeholder loses one trailing blank, a line without keeps them.
  const Case cases[] = {
      {"$NEWSGROUP", "tamrix/16.news"},
      {"$BRETT", "/tamrix/16/news"},
      {"$AREA", "news"},
      {"Am $ERSTELLT um $ERSTZEIT ($ERSTTAG2/$ERSTTAG) schrieb $RNAME2:", "Am 05.03.26 um 12:07 (Do/Donnerstag) schrieb Hans Meier:"},
      {"$RNAME<$USER>", "Hans Meier <hans.meier@box.zer>"},
      {"$USER $(RNAME2)", "hans.meier@box.zer (Hans Meier)"},
      {"$(RNAME)x", "(Hans Meier) x"},
      {"$MSGDATE $ERHALTEN $MSGID", "05 Mar 26 06.03.26 abc@box.zer"},
      {"$FIDOEMPF: $SUBJECT / $BETREFF", "Fido Empf: Gruss / Gruss"},
      {"Hallo $VORNAME ", "Hallo Hans"},
      {"Hallo $VORNAME  ", "Hallo Hans "},
      {"ohne Platzhalter  ", "ohne Platzhalter  "},
      {"$rname2 am $DATUM", "Hans Meier am 14.12.26"},
      {"$MUSER bei $BOX", "hans.meier bei box"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(expandtemplateline(c.line, m), c.out) << c.line;

  // A subject holding a placeholder is inserted once.
  hd.betreff = "Zu $SUBJECT und $MSGID";
  // $MSGID is filled after the subject is in place, so the one inside the subject is expanded as
  // well.
  EXPECT_EQ(expandtemplateline("[$SUBJECT]", m), "[Zu $SUBJECT und abc@box.zer]");

  // Without a real name the parenthesised forms vanish.
  hd.realname.clear();
  // The first name now falls back to the sender's address, up to the "@".
  EXPECT_EQ(expandtemplateline("$RNAME$(RNAME)$(RNAME2)|$VORNAME", m), "|hans.meier");
}

TEST_F(Templates, BoardPlaceholders)
{
  THeader hd;
  hd.datum = "2603051207";
  struct Case {
    const char* board;
    char kind;
    const char* line;
    std::string out;
  };
  const std::string intern = getres2(361, 1);
  // A newsgroup name turns slashes into dots except between "tamrix" and 16 or 32, at any position
  // and in either case; 17 gets its dot. The wording of internal boards is taken from the
  // resources, so the expectations follow the loaded texts.
  const Case cases[] = {
      {"/\xAFNetzanruf", '$', "$BRETT", "/Netzanruf" + intern},
      {"/\xAFNetzanruf", '$', "$AREA", trim(intern)},
      {"hans@box", '1', "$AREA", getres2(361, 48)},
      {"einwort", 'A', "$AREA", "einwort"},
      {"/de/comp/misc", 'A', "$NEWSGROUP", "de.comp.misc"},
      {"/TAMRIX/32/x", 'A', "$NEWSGROUP", "TAMRIX/32.x"},
      {"/ab/tamrix/16", 'A', "$NEWSGROUP", "ab.tamrix/16"},
      {"/tamrix/17/x", 'A', "$NEWSGROUP", "tamrix.17.x"},
      {"tamrix/16/x", 'A', "$NEWSGROUP", "tamrix/16.x"},
  };
  for (const Case& c : cases) {
    hd.empfaenger = {c.board};
    std::string out = c.out;  // an expanded line loses one trailing blank
    if (!out.empty() && out.back() == ' ') out.pop_back();
    EXPECT_EQ(expandtemplateline(c.line, ExtractTemplateData{&hd, std::string(1, c.kind) + "1234", 0}), out) << c.board << " " << c.line;
  }
}

TEST_F(Templates, ExtractionExpandsItsTemplate)
{
  const std::string body = "Text\r\n";
  addmsg(10,
         "EMP: /de/test\r\nABS: hans@example.org (Hans Meier)\r\nBET: Frage\r\nMID: m1@example.org\r\n"
         "EDA: 20260305120700W+0\r\nLEN: " + std::to_string(body.size()) + "\r\n\r\n" + body,
         static_cast<int32_t>(body.size()));
  // The receipt date comes from this row, whereas the creation date in the result comes from the
  // EDA header.
  dbwritenstr(mbase, mb_brett, std::string("A\0\0\0\1", 5));
  dbwritenint(mbase, mb_empfdatum, ixdat("2603061530"));
  dbflush(mbase);
  // The first line ends in a blank that disappears on expansion; the second has no placeholder and
  // must keep both of its blanks.
  spit(path("T.DWS"), "$VORNAME schrieb am $ERSTELLT in $AREA ($ERHALTEN): \r\nkein Platzhalter  \r\n");
  extract_msg(xmText, "T.DWS", path("out.txt"), false, 0);
  EXPECT_EQ(slurp(path("out.txt")), "Hans schrieb am 05.03.26 in test (06.03.26):\r\nkein Platzhalter  \r\nText\r\n");
}

TEST_F(Templates, QuoteTemplates)
{
  // Group 5 names its own quote template, the board belongs to it.
  int32_t gruppe = 0;
  withtable("GRUPPEN", [&](DB g) {
    dbappend(g);
    dbwritestr(g, "name", "Eigene");
    dbwritestr(g, "quotemsk", " my q ");
    dbflush(g);
    // The number is read back from the new row; the board for "Leer" then relies on the next row
    // getting the number after it.
    gruppe = dbreadint(g, "int_nr");
    dbappend(g);
    dbwritestr(g, "name", "Leer");
    dbwritestr(g, "quotemsk", "   ");
  });
  addnewbrett("A/de/eigen", "", "BOX", 14, gruppe, 0);
  // Takes the key from the current bbase row, so it must run before the next board is added.
  const std::string eigen = mbrettd('A', bbase);
  addnewbrett("A/de/leer", "", "BOX", 14, gruppe + 1, 0);
  const std::string leer = mbrettd('A', bbase);
  dbflush(bbase);

  struct Case {
    std::string brett;
    bool pm;
    const char* quote;
    const char* group;
  };
  // The private flag affects only quoteschab; the group's template is the same either way. Blanks
  // inside a template name are dropped (" my q " becomes "myq.DWS"), and a name of blanks alone
  // counts as none. The default also applies when the number belongs to no board.
  const Case cases[] = {
      {eigen, false, "QBRETT.DWS", "myq.DWS"},
      {eigen, true, "QPRIV.DWS", "myq.DWS"},
      {leer, false, "QBRETT.DWS", "QBRETT.DWS"},
      {"1" + eigen.substr(1), true, "QPMPRIV.DWS", "myq.DWS"},
      {"U" + eigen.substr(1), true, "QPMPRIV.DWS", "QBRETT.DWS"},  // a USER row's number
      {"A\x7f\x7f\x7f\x7f", false, "QBRETT.DWS", "QBRETT.DWS"},
  };
  for (const Case& c : cases) {
    addrec(10, 0, 0, 0);
    dbwritenstr(mbase, mb_brett, c.brett);
    dbflush(mbase);
    EXPECT_EQ(quoteschab(c.pm), c.quote);
    EXPECT_EQ(grquotemsk(), c.group);
  }
}

TEST_F(Templates, LetterTemplate)
{
  user("kurt@example.org", "P: Kurti");
  spit(path("BRIEF.DWS"), "Lieber $PSEUDO ($USER),\r\nheute, am $DATUM:\r\n$VORNAME\r\n");
  const std::string out = path("OUT.TXT");
  ASSERT_TRUE(briefschablone(true, "BRIEF.DWS", out, "kurt@example.org", "Kurt Beispiel"));
  EXPECT_EQ(slurp(out), "Lieber Kurti (kurt@example.org),\r\nheute, am 14.12.26:\r\nKurt\r\n");
  // With false only the date is filled in, and the placeholders for the person remain as text.
  ASSERT_TRUE(briefschablone(false, "BRIEF.DWS", out, "kurt@example.org", "Kurt Beispiel"));
  EXPECT_EQ(slurp(out), "Lieber $PSEUDO ($USER),\r\nheute, am 14.12.26:\r\n$VORNAME\r\n");

  // A missing template counts as success and leaves an existing output file untouched; an output
  // that cannot be created is what returns false.
  spit(out, "unberuehrt");
  EXPECT_TRUE(briefschablone(true, "FEHLT.DWS", out, "kurt@example.org", ""));
  EXPECT_EQ(slurp(out), "unberuehrt");
  EXPECT_FALSE(briefschablone(true, "BRIEF.DWS", path("nodir/OUT.TXT"), "k@x", ""));
}

}  // namespace
}  // namespace dunrik
