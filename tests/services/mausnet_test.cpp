// MausNet: the logs of an exchange (entries, ids, the status words and
// report lines), the group list into the board list, and, on a message
// base, new message ids with their reply chains, the PM status report and
// the info board that keeps the newest copy of each info file.
#include "../msgbase/upcallfakes.h"
#include "services/mausnet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../msgbase/msgbase_testutil.h"
#include "../send/dosend_fixture.h"
#include "dwlib/stream.h"
#include "app/boxpar.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "msgbase/boards.h"
#include "msgbase/control.h"
#include "msgbase/references.h"
#include "msgformat/header.h"
#include "send/dosend.h"

namespace dunrik {
namespace {

using Lines = std::vector<std::string>;

TEST(MausLog, EntriesOfTheLogs)
{
  struct Case {
    Lines lines;
    bool mauslog;
    const char* want;  // id kind text | ...
  };
  // A # line opens an entry, lines with ! are passed over, and = or ? completes it; further ?
  // lines are collected in more. A new # drops an entry still open. With the flag set, a # line of
  // exactly 12 characters gives no entry: #ABCDEFGHIJ has 11 and counts, #ABCDEFGHIJK has 12 and
  // does not.
  const Case cases[] = {
      {{"#ABCDEFGHIJ", "!x", "!y", "=A1@M2.maus.de"}, true, "ABCDEFGHIJ=A1@M2.maus.de|"},
      {{"#ABCDEFGHIJK", "=A1@M2"}, true, ""},  // 12 characters: no entry
      {{"#ABCDEFGHIJ", "?Fehler", "?weiter", "?und", "#KLMNOPQRST", "=B2@M2"}, true,
       "ABCDEFGHIJ?Fehler+weiter+und|KLMNOPQRST=B2@M2|"},
      {{"#ABCDEFGHIJ", "#KLMNOPQRST", "!z", "=B2@M2"}, true, "KLMNOPQRST=B2@M2|"},
      {{"#ABCDEFGHIJ", "!nur"}, true, ""},  // incomplete at the end
      {{"Kopf", "#A1@M2", "=G9912241030", "rest"}, false, "A1@M2=G9912241030|"},
      {{"#A1@M2", "xQ"}, false, ""},
  };
  for (const Case& c : cases) {
    std::string got;
    for (const MausLogEntry& e : mausparselog(c.lines, c.mauslog)) {
      got += e.id + e.kind + e.text;
      for (const std::string& m : e.more) got += "+" + m;
      got += "|";
    }
    EXPECT_EQ(got, c.want) << c.lines.front();
  }
  // A short id takes its server from the text behind the @. The ending .maus.de is cut and the
  // server put in capitals, so m2.maus.de gives M2, while a bare m2 stays as it is. An id that
  // already names its server is returned unchanged.
  const std::pair<MausLogEntry, const char*> ids[] = {
      {{"ABCDEFGHIJ", '=', "A1@m2.maus.de", {}}, "ABCDEFGHIJ@M2"},
      {{"ABCDEFGHIJ", '=', "A1@m2", {}}, "ABCDEFGHIJ@m2"},
      {{"A1@M2", '=', "G99", {}}, "A1@M2"},
  };
  for (const auto& [e, want] : ids) EXPECT_EQ(mauslogid(e), want);
}

TEST(MausLog, StatusWordsReportLinesAndResending)
{
  // The literal for Z is split in two because c is a hex digit: written in one piece, the escape
  // would run on into the word.
  const std::pair<char, const char*> words[] = {
      {'A', "angekommen"}, {'B', "beantwortet"}, {'G', "gelesen"},   {'M', "im Netz"},
      {'T', "im Tausch"},  {'W', "weitergel."},  {'Y', "beim Gateway"}, {'Z', "zur\x81" "ckgest."},
      {'N', ""},           {'Q', "Q - ???"},
  };
  for (const auto& [l, w] : words) EXPECT_EQ(mausstatusword(l), w) << l;
  // The date is turned round, the server behind the @ dropped, and the status read by its first
  // letter, G. Blanks fill the columns: the subject starts 23 places after the start of the name,
  // the status word 32 after that of the subject.
  EXPECT_EQ(mausstatusline("9912241030", "Hans Muster@M2", "Frage", "G9912241100"),
            "24.12.99   Hans Muster" + std::string(10, ' ') + "  Frage" + std::string(25, ' ') + "  gelesen");
  // The text must begin with Mitteilung and contain "nicht gefunden", in capitals or not; the last
  // row has all the words but starts with Die.
  const std::pair<const char*, bool> resend[] = {
      {"Mitteilung A1 nicht gefunden", true},   {"MITTEILUNG wurde NICHT GEFUNDEN", true},
      {"Mitteilung zu lang", false},            {"Die Mitteilung nicht gefunden", false},
  };
  for (const auto& [t, want] : resend) EXPECT_EQ(mausresend(t), want) << t;
}

TEST(MausItg, TheGroupListBecomesTheBoardList)
{
  // A group is complete once its G, U and F lines have come, in varying order: Dreissig stands
  // before its name, Letzte behind its flags. The group with V=1 is left out, so four groups give
  // three.
  const Lines itg = {"GEINS",         "UDie erste",  "FL+",  "",     "GVERSTECKT", "UGeheim",
                     "FV=1 L+",       "UDreissig",   "G" + std::string(30, 'D'), "FL-",
                     "G" + std::string(31, 'E'),     "FL+S-", "ULetzte"};
  const std::vector<MausGroup> g = mausparseitg(itg);
  ASSERT_EQ(g.size(), 3u);
  // L+ gives the plus sign, L- a blank. The name fills 30 columns with two blanks behind it, so
  // EINS is followed by 28, and a name of 31 pushes its description one column on.
  EXPECT_EQ(mausitgline(g[0]), "+ EINS" + std::string(28, ' ') + "Die erste");
  EXPECT_EQ(mausitgline(g[1]), "  " + std::string(30, 'D') + "  Dreissig");
  EXPECT_EQ(mausitgline(g[2]), "+ " + std::string(31, 'E') + "  Letzte");
}

TEST(MausInf, TheRequestFileAndTheLogOfTheBox)
{
  const std::string today = "16.12.2026";
  // The date is passed in, not read from the clock, which keeps the result fixed. Blank lines give
  // no record, the id is cut to five characters, and words behind the check number are ignored.
  const std::vector<infrec> ia =
      mausreadinf({"iie 30 01.02.2025 4711", "INK 150 02.02.2025", "IIM -3", "", "   ", "ABCDEFG 7 03.03.2025 -1 rest"},
                  today);
  std::string got;
  for (const infrec& r : ia) got += mausinfline(r.inf, r.intervall, r.lastdate, r.crc) + "|";
  // Upper case, interval within 0..99, a missing date today, a missing
  // check number none.
  EXPECT_EQ(got, "IIE 30 01.02.2025 4711|INK 99 02.02.2025 -1|IIM 0 16.12.2026 -1|ABCDE 7 03.03.2025 -1|");

  std::vector<infrec> list = mausreadinf({"IIE 30 01.02.2025 4711", "IGS 0 01.01.1980 -1"}, today);
  mausinflog(list,
             {
                 "Kopfzeile",
                 "$IIE=9999 Bytes",    // known: new check number and date
                 "$NEU=123 x",         // unknown: appended with 30 days
                 "$IGS (generiert)",   // generated: only the date
                 "$AB=5 x",            // "=" before the fifth position
                 "$XYZ=77",            // no blank after the number
                 "$ABCDEFGHIJKLMNOPQ=1 x",  // the blank lies beyond 20 characters
                 " $IIE=1 x",          // not at the line's start
             },
             today);
  got.clear();
  for (const infrec& r : list) got += mausinfline(r.inf, r.intervall, r.lastdate, r.crc) + "|";
  EXPECT_EQ(got, "IIE 30 16.12.2026 9999|IGS 0 16.12.2026 -1|NEU 30 16.12.2026 123|");
}

TEST(MausInf, TheIntervalEditorsDefaultsOverlayAndForm)
{
  const std::pair<const char*, int> days[] = {{"IIM", 7}, {"IIL", 14}, {"INK", 14}, {"ITG", 1}, {"ITI", 1},
                                              {"IGS", 0}, {"ITB", 0},  {"IIE", 30}, {"IGL", 30}, {"ISG", 0},
                                              {"JXY", 0}};
  for (const auto& [id, d] : days) EXPECT_EQ(mausdefaultinterval(id), d) << id;

  std::vector<MausInfRec> list = mausbuildinfolist();
  // Unlike mausreadinf, the overlay keeps what a line leaves out: IIE 200 has no date, so the
  // built-in one stays. The id matches in lower case too, and the unknown XXX adds no entry, as
  // the order below shows.
  mausoverlayinf(list, {"ink 7 02.03.2025 4711", "XXX 5 01.01.2000 1", "IIE 200"});
  const auto ink = std::find_if(list.begin(), list.end(), [](const MausInfRec& r) { return r.id == "INK"; });
  EXPECT_EQ(ink->intervall, 7);
  EXPECT_EQ(ink->lastdate, "02.03.2025");
  EXPECT_EQ(ink->crc, 4711);
  EXPECT_EQ(list[0].intervall, 99);  // IIE: clamped, date and number kept
  EXPECT_EQ(list[0].lastdate, "01.01.1980");

  // The built-in list in the form's groups; ITI is not shown. Entries a
  // box adds go behind, those beginning with "J" last.
  MausInfRec j, z;
  j.id = "JAB";
  j.text = "J";
  z.id = "ZZZ";
  z.text = "Z";
  // Put at the front to show that the form goes by id, not by place in the list. The insertion may
  // invalidate ink, which is not used any more.
  list.insert(list.begin(), j);
  list.push_back(z);
  std::string order;
  // A negative index stands for the gap between groups. The five fixed groups hold 23 ids, the 24
  // built-in ones less ITI.
  for (int i : mausinfoform(list)) order += i < 0 ? std::string("| ") : list[static_cast<std::size_t>(i)].id + " ";
  EXPECT_EQ(order,
            "IGK IGL ING ITG | INK INL INP | IIE IIA IIB IIT INA IIG III | IIL IIM IIH IIN IIP | IGT IGS IGE IIK | "
            "ZZZ | JAB ");
}

TEST(MausInf, ThePmLogBecomesReadConfirmations)
{
  // Each id becomes a pair of lines; blank lines give nothing, so a log without ids leaves an
  // empty result.
  EXPECT_EQ(mauspmlines({"A1@M2", "", "  ", "B2@M2"}), (Lines{"#A1@M2", "BG", "#B2@M2", "BG"}));
  EXPECT_TRUE(mauspmlines({"", " "}).empty());
}

// A scratch message base with a fake send procedure that keeps a mail as recipient|subject|body.
// The fake captures this, so TearDown has to remove it.
class MausNetBase : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    temppath = dir + "/";
    oldcwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    fakecomposer().dosend = [this](const SendRequest& a) {
      sent.push_back(a.empfaenger + "|" + a.betreff + "|" + slurp(a.datei));
      return true;
    };
  }
  void TearDown() override
  {
    std::filesystem::current_path(oldcwd);
    fakecomposer().dosend = nullptr;
    MsgbaseTest::TearDown();
  }
  // A stored MausTausch message with its header, in a ZConnect store (the
  // stores from 10 on hold ZConnect headers); parent: the id answered.
  int32_t store(const std::string& id, const std::string& parent, const std::string& brett = "1aaaa",
                const std::string& betreff = "Frage", const std::string& absender = "me@MBOX")
  {
    // The same values are written twice, to the header in the store and to the fields of the MSGS
    // record, because a new id has to reach both.
    THeader hd;
    hd.netztyp = nt_maus;
    hd.msgid = id;
    hd.betreff = betreff;
    hd.absender = absender;
    hd.datum = "9912241030";
    hd.empfaenger.push_back("Hans Muster@M2");
    hd.groesse = 6;
    TMemoryStream ms;
    hd.WriteToStream(ms);
    const int32_t rec = addmsg(10, ms.data() + "Hallo\n", 6, nt_maus);
    dbwritenstr(mbase, mb_brett, brett);
    dbwritenstr(mbase, mb_betreff, betreff);
    dbwritenstr(mbase, mb_absender, absender);
    dbwritenstr(mbase, mb_msgid, formmsgid(id));
    dbflush(mbase);
    // Links the message to its parent by id index, with 0 for none; this reference is what must
    // follow when the parent's id changes.
    addnewbezug(rec, msgidindex(id), parent.empty() ? 0 : msgidindex(parent), 0);
    // Callers go on writing to this record, as the info board test does with the receive date, so
    // it has to be the current one on return.
    dbgo(mbase, rec);
    return rec;
  }
  // Moves MSGS to rec as a side effect; the id test relies on this when it reads mb_msgid right
  // after the call.
  THeader header(int32_t rec)
  {
    dbgo(mbase, rec);
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, false);
    return hd;
  }
  std::vector<std::string> sent;
  std::filesystem::path oldcwd;
};

TEST_F(MausNetBase, NewIdsReachTheRepliesAndTwelveCharacterLinesChangeNothing)
{
  const int32_t a = store("ABCDEFGHIJ@M2", "");
  const int32_t reply = store("ZZZ@M2", "ABCDEFGHIJ@M2");
  spit(path("MAUS.LOG"), "#ABCDEFGHIJ\r\n!ok\r\n=A4711@m2.maus.de\r\n#XBCDEFGHIJK\r\n=B1@m2\r\n#UNKNOWN123\r\n=C1@m2\r\n");
  // The first entry's short id gets the server M2 and so finds message a. The second has a # line
  // of 12 characters and is skipped, and UNKNOWN123 belongs to no message.
  mauslogfiles(0, false, "MBOX");
  EXPECT_EQ(header(a).msgid, "A4711@m2.maus.de");
  EXPECT_EQ(dbreadstrn(mbase, mb_msgid), formmsgid("A4711@m2.maus.de"));
  // The reply's reference record now names the new id.
  dbsetindex(bezbase, 0);
  bool found = false;
  for (dbgotop(bezbase); !dbeof(bezbase); dbskip(bezbase, 1))
    if (dbreadintn(bezbase, bezb_msgpos) == reply) {
      EXPECT_EQ(dbreadintn(bezbase, bezb_ref), msgidindex("A4711@m2.maus.de"));
      found = true;
    }
  // Without this a lost reference record would pass, since the loop would then compare nothing.
  EXPECT_TRUE(found);
  EXPECT_TRUE(sent.empty());
  // Only 12-character lines: nothing at all.
  spit(path("MAUS.LOG"), "#A4711@m2.ma\r\n=D1@m2\r\n");
  // The # line has 12 characters, so it is dropped both as a new id (0) and as a rejection (2).
  mauslogfiles(0, false, "MBOX");
  mauslogfiles(2, false, "MBOX");
  EXPECT_EQ(header(a).msgid, "A4711@m2.maus.de");
  EXPECT_TRUE(sent.empty());
}

TEST_F(MausNetBase, PmStatusIsStoredAndReportedOnce)
{
  const int32_t a = store("P1@M2", "");
  store("P2@M2", "");
  // P1 has been read, P2 has the status N, whose word is empty, and P9 does not exist, so one
  // message is left to report.
  spit(path("MAUSSTAT.LOG"), "#P1@M2\r\n=G9912241100\r\n#P2@M2\r\n=N\r\n#P9@M2\r\n=G1\r\n");
  mauslogfiles(1, false, "MBOX");
  EXPECT_EQ(header(a).pm_bstat, "G9912241100");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("$/\xafMausstatus|PM-Status vom "), std::string::npos) << sent[0];
  EXPECT_NE(sent[0].find("24.12.99   Hans Muster"), std::string::npos);
  EXPECT_EQ(sent[0].find("P2"), std::string::npos);
  // The same status again: no report.
  sent.clear();
  // The first run stored G9912241100 in the header, so the same log now brings no change.
  mauslogfiles(1, false, "MBOX");
  EXPECT_TRUE(sent.empty());
}

TEST_F(MausNetBase, TheInfoBoardKeepsTheNewestCopyPerServerOrNetWide)
{
  dbappend(bbase);
  dbwritenstr(bbase, bb_brettname, "$/\xafMausinfo");
  dbflush(bbase);
  const std::string key = mbrettd('$', bbase);
  struct Msg {
    const char* subject;
    const char* from;
  };
  // Oldest first (received dates ascending).
  const Msg msgs[] = {{"Netzplan", "MausInfo@M1"}, {"Netzplan", "MausInfo@M2"}, {"Login-Zeiten", "MausInfo@M1"},
                      {"Login-Zeiten", "MausInfo@M2"}, {"Login-Zeiten", "MausInfo@M1"},
                      {"Netzplan", "MausInfo@M1"}};
  std::vector<int32_t> recs;
  int32_t d = 100;
  for (const Msg& m : msgs) {
    recs.push_back(store(std::string("I") + std::to_string(d) + "@X", "", key, m.subject, m.from));
    dbwritenint(mbase, mb_empfdatum, d++);
    dbflush(mbase);
  }
  // M1's info list marks the net plan as the same at every box.
  spit(path("M1.iti"), "#INP\r\n:netzplan\r\nFIN\r\n#IIL\r\n:Login-Zeiten\r\n");
  mausinforeorg();
  std::vector<int32_t> flags;
  for (int32_t r : recs) {
    dbgo(mbase, r);
    flags.push_back(dbreadintn(mbase, mb_halteflags));
  }
  // A 2 marks an outdated copy. The net plan counts as one for all servers: the last of its three
  // copies stays 0, the first two get 2. Login-Zeiten is judged by sender: M1's earlier copy gets
  // 2, while its later one and M2's single copy stay 0.
  EXPECT_EQ(flags, (std::vector<int32_t>{2, 2, 2, 0, 0, 0}));
}

TEST_F(MausNetBase, TheGroupListWritesTheBoardListAndMarksUnsubscribedGroups)
{
  withtable("BOXEN", [](DB d) {
    dbappend(d);
    dbwritestr(d, "boxname", "MBOX");
    dbwritestr(d, "dateiname", "MBOX");
    dbwriteint(d, "netztyp", nt_maus);
  });
  BoxRec b;
  defaultboxpar(nt_maus, &b);
  b.boxname = "MBOX";
  b.magicbrett = "/maus/";
  ASSERT_TRUE(writebox("MBOX", &b));
  for (const char* n : {"A/MAUS/LESEN", "A/MAUS/NUR"}) {
    dbappend(bbase);
    dbwritenstr(bbase, bb_brettname, n);
    dbwritenint(bbase, bb_flags, 1);
  }
  dbflush(bbase);
  spit(path("MBOX.ITG"), "GLesen\r\nULesegruppe\r\nFL+S-\r\nGNur\r\nUNur lesen\r\nFL+\r\n");
  mausimportitg("MBOX");
  EXPECT_EQ(slurp(path("MBOX.BL")), "+ Lesen" + std::string(27, ' ') + "Lesegruppe\r\n+ Nur" + std::string(29, ' ') +
                                        "Nur lesen\r\n");
  // S- adds 8 to the 1 already there and gives 9; the group without it keeps 1. The boards are
  // named A, then the box's /maus/ and the group, all in capitals.
  const std::pair<const char*, int32_t> flags[] = {{"A/MAUS/LESEN", 9}, {"A/MAUS/NUR", 1}};
  for (const auto& [n, f] : flags) {
    dbseek(bbase, 1, n);
    ASSERT_TRUE(dbfound()) << n;
    EXPECT_EQ(dbreadintn(bbase, bb_flags), f) << n;
  }
}

TEST_F(MausNetBase, TheRequestFileTakesTheLogsCheckNumbers)
{
  spit(path("MBOX.INF"), "IIE 30 01.02.2025 4711\r\nIGS 0 01.01.1980 -1\r\n");
  mausgetinfs("MBOX", "INFO.LOG");  // no log: nothing changes
  EXPECT_EQ(slurp(path("MBOX.INF")), "IIE 30 01.02.2025 4711\r\nIGS 0 01.01.1980 -1\r\n");
  spit(path("INFO.LOG"), "$IIE=815 Bytes\r\n$IGS (generiert)\r\n");
  // IIE gets its new check number and date; IGS was generated, so its date alone moves and -1
  // stays.
  mausgetinfs("MBOX", "INFO.LOG");
  const std::string today = date();
  EXPECT_EQ(slurp(path("MBOX.INF")), "IIE 30 " + today + " 815\r\nIGS 0 " + today + " -1\r\n");
  EXPECT_TRUE(std::filesystem::exists(path("INFO.LOG")));
}

TEST_F(MausNetBase, PmConfirmationsGoOnlyToAMausTauschServer)
{
  withtable("BOXEN", [](DB d) {
    for (const auto& [name, nt] : {std::pair<const char*, int>{"MBOX", nt_maus}, {"ZBOX", 2}}) {
      dbappend(d);
      dbwritestr(d, "boxname", name);
      dbwritestr(d, "dateiname", name);
      dbwriteint(d, "netztyp", nt);
    }
  });
  mauspms_bestaetigen("MBOX");  // no log
  spit(path("MAUSPM.LOG"), "\r\n");
  mauspms_bestaetigen("MBOX");  // only blank lines
  EXPECT_TRUE(sent.empty());
  spit(path("MAUSPM.LOG"), "A1@M2\r\n\r\nB2@M2\r\n");
  // The log is read and left in place, so all three calls see the same ids. The single mail at the
  // end shows that the box of another net type and the unknown box sent none.
  for (const char* box : {"ZBOX", "NOBOX", "MBOX"}) mauspms_bestaetigen(box);
  EXPECT_EQ(sent, Lines{"MAUS@MBOX|<Maus-Direct-Command>|#A1@M2\r\nBG\r\n#B2@M2\r\nBG\r\n"});
  EXPECT_TRUE(std::filesystem::exists(path("MAUSPM.LOG")));
}

// The report of rejected messages and the second try, through the real
// send procedure on a scratch base.
class MausNetSend : public send::test::DoSendTest {};

TEST_F(MausNetSend, RejectedMessagesAreReportedAndNotFoundOnesSentAgain)
{
  addboardin("/T/TALK", "ZBOX");
  importzconnect({"EMP: /T/TALK", "ABS: hans@zbox", "BET: Frage", "EDA: 19991224103000W+0", "MID: ABCDEFGHIJ@ZBOX"});
  importzconnect({"EMP: /T/TALK", "ABS: hans@zbox", "BET: Zweite", "EDA: 19991224103000W+0", "MID: KLMNOPQRST@ZBOX"});
  const int32_t before = msgcount();
  // The first message was not found and is to go out again, the second was refused for its length,
  // and the third id belongs to no message, so it must not show in the report.
  text("MAUS.LOG", "#ABCDEFGHIJ\r\n?MITTEILUNG abc Nicht Gefunden\r\n?zweite Zeile\r\n"
                   "#KLMNOPQRST\r\n!x\r\n?Mitteilung zu lang\r\n#UNKNOWN123\r\n?Fehler\r\n");
  std::string screen;
  patient = true;  // the box stays half a second
  play({}, [&] {
    screen.clear();
    for (int y = 1; y <= 25; ++y) screen += cells(1, y, 80) + "\n";
  });
  try {
    mauslogfiles(2, false, "ZBOX");
  } catch (const std::exception& e) {
    FAIL() << e.what() << "\n" << screen;
  }
  // The report is filed as a private mail to the user.
  ASSERT_GT(msgcount(), before);
  std::string report;
  // The report is looked up by its subject among the new records, not by a fixed position.
  for (int32_t r = before + 1; r <= dbphysrecs(mbase); ++r) {
    dbgo(mbase, r);
    if (dbreadnstr(mbase, mb_betreff) == "MausTausch-Fehlerbericht") report = stored(r);
  }
  const std::string want[] = {
      "\r\nDie folgenden Nachrichten wurden wegen eines Fehlers von der\r\nMaus abgewiesen:\r\n" +
          std::string(60, '-') + "\r\n\r\nEmpf\x84nger: /T/TALK\r\n",
      "Betreff  : Frage\r\nDatum    : 24.12.99 10:30\r\nMessageID: ABCDEFGHIJ@ZBOX\r\n"
      "Fehler   : MITTEILUNG abc Nicht Gefunden\r\nFehler   : zweite Zeile\r\n"
      "Hinweis  : Nachricht wurde automatisch neu verschickt\r\n\r\n",
      "MessageID: KLMNOPQRST@ZBOX\r\nFehler   : Mitteilung zu lang\r\n\r\n",
  };
  for (const std::string& w : want) EXPECT_NE(report.find(w), std::string::npos) << w << "\n" << report;
  EXPECT_EQ(report.find("UNKNOWN"), std::string::npos);
  // First and last place are the same, so the note stands once: the message refused for its length
  // gets none.
  EXPECT_EQ(report.find("Hinweis"), report.rfind("Hinweis"));
  // The message the box did not find went out once more.
  const auto queued = send::test::readbuffer(buffer("ZBOX.PP"));
  // Exactly one, which also proves that the refused second message was not queued again.
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].get("BET"), "Frage");
}

}  // namespace
}  // namespace dunrik
