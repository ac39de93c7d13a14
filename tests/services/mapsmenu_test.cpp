// The board managers' command menus: the menu of each kind of manager, the
// board-list command, and, on the headless screen, the mail a chosen
// command becomes (recipient, subject, CR LF body) through sendmaps.
#include "../msgbase/upcallfakes.h"
#include "services/mapsmenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "../app/appbox_fixture.h"
#include "../app/editorfake.h"
#include "../nodelist/nodeindex_fixture.h"
#include "app/boxpar.h"
#include "platform/clock.h"
#include "base/appservices.h"
#include "dwlib/stream.h"
#include "msgformat/header.h"
#include "app/extprog.h"
#include "base/settings.h"
#include "database/database.h"
#include "msgbase/control.h"
#include "msgbase/upcalls.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "send/dosend.h"
#include "services/boardmanager.h"
#include "services/boardselect.h"
#include "services/mausnet.h"
#include "pickerfake.h"
#include "ui/keys.h"
#include "ui/maske.h"

namespace dunrik {
namespace {

using test::slurp;
using test::spit;

TEST(MapsMenu, EachManagerHasItsMenu)
{
  // The number of lines and the height of the window are separate values: MAUS puts 26 entries
  // into a height of 17, while AREAFIX at net type 3 puts 2 entries into 4.
  struct Case {
    std::uint8_t nt, bmtyp;
    const char* name;
    std::size_t lines;
    int height, width;
    const char* first;  // the first command, the last command
    const char* last;
  };
  const Case cases[] = {
      {2, 0, "MAPS", 18, 18, 57, "HILFE *", "DEL"},
      {30, 0, "AreaFix", 5, 5, 57, "List", "Rescan"},
      {2, 0, "AREAFIX", 7, 7, 57, "HILFE", "DEL"},
      {2, 0, "REQUEST", 6, 6, 57, "HILFE", "DEL"},
      {3, 0, "AREAFIX", 2, 4, 57, "HILFE", "LIST ALL BRETTER"},  // MagicNET named AREAFIX: the AREAFIX menu in 4 lines
      {3, 0, "MAF", 4, 4, 57, "HILFE", "LIST UNBESTELLT"},
      {20, 0, "MAUS", 26, 17, 45, "IIE", "GU<"},
      {11, 0, "SYSTEM", 4, 4, 57, "BESTELLBARE BRETTER", "BRETT -"},
      {40, 2, "gup", 3, 3, 57, "help", "newsgroups *"},
      {40, 4, "autosys", 5, 5, 57, "help", "show"},
      {40, 3, "feeder", 5, 5, 57, "@help", "@resume"},
      {40, 1, "changesys", 4, 4, 57, "getgroups", "help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MapsMenuBox f = mapsmenubox(c.nt, c.bmtyp, c.name);
    const MapsMenu m = mapsmenu(f, mausbuildinfolist());
    // An assertion, not an expectation: front() and back() below are undefined on an empty vector,
    // so a wrong count must stop the test before them.
    ASSERT_EQ(m.lines.size(), c.lines);
    EXPECT_EQ(m.height, c.height);
    EXPECT_EQ(m.width, c.width);
    EXPECT_EQ(mapsmenucommand(f, m.lines.front()), c.first);
    EXPECT_EQ(mapsmenucommand(f, m.lines.back()), c.last);
  }
  // The description starts behind the command's column.
  const MapsMenuBox maus = mapsmenubox(20, 0, "MAUS");
  // Index 22 is the 23rd of the 26 lines. Its text starts at offset 9: one blank, then the command
  // padded to eight columns.
  EXPECT_EQ(mapsmenu(maus, mausbuildinfolist()).lines[22], " ITG     Maschinenlesbare Gruppenliste");
  const MapsMenuBox fido = mapsmenubox(30, 0, "AreaFix");
  EXPECT_EQ(mapsmenu(fido, {}).lines[1].substr(0, 16), " Query          ");
}

TEST(MapsMenu, BoardListCommandAndRequestForms)
{
  // The command that asks for the board list directly, without the menu. It need not be the menu's
  // first entry: REQUEST opens with HILFE but lists its boards with LIST BRETTER.
  const std::pair<MapsMenuBox, const char*> lists[] = {
      {mapsmenubox(30, 0, "AreaFix"), "List"},         {mapsmenubox(2, 0, "AREAFIX"), "LIST ALL BRETTER"},
      {mapsmenubox(2, 0, "REQUEST"), "LIST BRETTER"},  {mapsmenubox(3, 0, "MAF"), "LIST ALLE"},
      {mapsmenubox(20, 0, "MAUS"), "ITG"},             {mapsmenubox(11, 0, "SYSTEM"), "BESTELLBARE BRETTER"},
      {mapsmenubox(40, 2, "gup"), "newsgroups *"},     {mapsmenubox(40, 4, "a"), "newsgroups"},
      {mapsmenubox(40, 3, "f"), "@active"},            {mapsmenubox(40, 1, "c"), "getgroups"},
      {mapsmenubox(4, 0, "MAPS"), "REQUEST"},          {mapsmenubox(2, 0, "MAPS"), "LIST VERBOSE BRETTER *"},
  };
  for (const auto& [f, cmd] : lists) EXPECT_EQ(mapslistcommand(f), cmd);
  EXPECT_EQ(mapsverbose("LIST ALL"), "LIST VERBOSE ALL *");
  EXPECT_EQ(mapsverbose("LIST MY BRETTER"), "LIST VERBOSE MY BRETTER *");
  const std::pair<const char*, const char*> words[] = {
      {"Query", "-q"}, {"List", "-l"}, {"Unlinked", "-u"}, {"Help", "-h"}, {"Rescan", "-h"}};
  for (const auto& [cmd, word] : words) {
    EXPECT_EQ(fidocommandword(cmd, true), word);
    EXPECT_EQ(fidocommandword(cmd, false), "");
  }
  using V = std::vector<std::string>;
  // With false the command is a line of its own behind a percent sign. With true the body keeps
  // only the closing line, because the command then travels as a switch word behind the password
  // in the subject.
  EXPECT_EQ(mapsrequestlines(mapsmenubox(30, 0, "A"), "Query", false, "", ""), (V{"%Query", "---"}));
  EXPECT_EQ(mapsrequestlines(mapsmenubox(30, 0, "A"), "Query", true, "", ""), (V{"---"}));
  EXPECT_EQ(mapsrequestlines(mapsmenubox(40, 2, "g"), "help", false, "pt.dom", "pw"),
            (V{"system: pt.dom", "passwd: pw", "help"}));
  EXPECT_EQ(mapsrequestlines(mapsmenubox(4, 0, "MAPS"), "REQUEST", false, "", ""), (V{"", "", "BRETTER"}));
  EXPECT_EQ(mapsrequestlines(mapsmenubox(2, 0, "MAPS"), "INFO", false, "", ""), (V{""}));
  EXPECT_EQ(maususername(" Hans Muster @ M2 "), "Hans Muster @ M2");
  EXPECT_EQ(maususername("hans@m2"), "hans @ m2");
}

TEST(MausInfoList, TheBuiltInListAndTheChecksumFlag)
{
  const std::vector<MausInfRec> l = mausbuildinfolist();
  ASSERT_EQ(l.size(), 24u);
  EXPECT_EQ(l.front().id, "IIE");
  EXPECT_EQ(l.back().id, "ITI");
  // The entries start out as never ordered: interval 0, a date in 1980 and -1 for no check number.
  for (const MausInfRec& r : l) {
    EXPECT_EQ(r.intervall, 0);
    EXPECT_EQ(r.lastdate, "01.01.1980");
    EXPECT_EQ(r.crc, -1);
    EXPECT_TRUE(r.crcflag);
    EXPECT_EQ(r.netflag, 'L');
  }
  std::vector<MausInfRec> two(2);
  two[0].id = two[1].id = "ITG";
  two[1].crcflag = false;
  EXPECT_FALSE(mauscrc(two, "ITG"));  // the last entry counts
  EXPECT_TRUE(mauscrc(two, "IXX"));   // not listed, begins with I
  EXPECT_FALSE(mauscrc(two, "GU>"));
}

// Runs mapscommands as a user would: boxes in a scratch database, queued keys on the headless
// screen, and a fake send procedure that turns each mail into one string to compare.
class MapsCommands : public test::AppBoxUi {
 protected:
  // The order matters: the tables must exist before opendatabases opens them, and the field
  // numbers are fetched once they are open, since storepm below writes through them.
  void SetUp() override
  {
    AppBoxUi::SetUp();
    ownpath = dir + "/";
    temppath = dir + "/";
    oldcwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    masksetwrapmode(endonlast);
    installmsgbasehooks();
    for (const MsgbaseTable& t : msgbasetables()) createmsgbasetable(t.name);
    opendatabases();
    getfieldnumbers();
    // A mail is kept as recipient|subject|body|forceabs. The body is read from its file during the
    // call, so what happens to that file later does not alter the record.
    fakecomposer().dosend = [this](const SendRequest& a) {
      sent.push_back(a.empfaenger + "|" + a.betreff + "|" + slurp(a.datei) + "|" + a.forceabs);
      return true;
    };
    picker.emplace(pick);
  }
  // The fake send procedure captures this, so it must be removed before the fixture dies. The old
  // working directory is restored first, so the scratch directory is no longer the current one
  // when the base class tears down.
  void TearDown() override
  {
    closeablage();
    closedatabases();
    fakecomposer().dosend = nullptr;
    picker.reset();
    resetmaps();
    std::filesystem::current_path(oldcwd);
    AppBoxUi::TearDown();
  }
  // A box lives in two places that have to agree: the BOXEN row and the parameter file written
  // under the row's file name. That name keeps letters and digits alone, so 2:5020/999 is filed as
  // 25020999.
  void addbox(const std::string& name, int nt, const std::string& manager, int bmtyp = 0, bool areabetreff = false)
  {
    std::string file;
    for (char ch : name)
      if (std::isalnum(static_cast<unsigned char>(ch))) file += ch;
    withtable("BOXEN", [&](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", name);
      dbwritestr(d, "dateiname", file);
      dbwriteint(d, "netztyp", nt);
      dbwritestr(d, "nameomaps", manager);
    });
    BoxRec b;
    defaultboxpar(static_cast<uint8_t>(nt), &b);
    b.boxname = name;
    b.areapw = "secret";
    b.pointname = "mypoint";
    b.areabetreff = areabetreff;
    b.bmtyp = static_cast<uint8_t>(bmtyp);
    b.magicbrett = "/MAUS/";
    // In a helper this assertion leaves only addbox; the test itself carries on.
    ASSERT_TRUE(writebox(file, &b));
  }
  // The keys are queued before the command starts, because it reads them while it runs. No mail
  // gives an empty string; more than one gives "several", which matches no expected mail, so a
  // double send cannot pass.
  std::string run(int defcom, const std::vector<taste>& keys)
  {
    sent.clear();
    play(keys);
    mapscommands(defcom);
    return sent.empty() ? "" : sent.size() == 1 ? sent[0] : "several";
  }
  std::vector<std::string> sent;
  std::string pick;
  std::optional<FixedPick> picker;
  std::filesystem::path oldcwd;
  // A wall clock at a whole second: the rare "-o-MAT" manager name stays out.
  FakeClock fakeclock;
  // Declared behind fakeclock on purpose: members are built in this order and destroyed in
  // reverse, so the guard does not outlive the clock it was given.
  ClockGuard clockguard{fakeclock};
};

// Follows a command from the menu to the finished mail. defcom 0 opens the menu and needs keys;
// defcom 1 goes straight to the board list, which is why those rows have none.
TEST_F(MapsCommands, AChosenCommandBecomesTheManagersMail)
{
  addbox("ZBOX", 2, "MAPS");
  addbox("2:5020/999", 30, "AreaFix");
  addbox("2:5020/888", 30, "AreaFix", 0, true);
  addbox("MBOX", 20, "MAUS");
  addbox("PBOX", 4, "MAPS");
  addbox("GUPBOX", 40, "gup", 2);
  struct Case {
    const char* box;
    int defcom;
    std::vector<taste> keys;
    const char* mail;
  };
  const taste no{std::string(1, yesno[1])};
  // Nine downs lead from the first ZBOX entry to the tenth, LIST ALL, and Enter chooses it. The
  // last key answers the question about the verbose form: Enter accepts it, no sends the plain
  // command, Esc drops the mail. "secret" and "mypoint" are the values addbox gave the box.
  const Case cases[] = {
      // "LIST ALL", verbose yes; then no.
      {"ZBOX", 0, {keydown, keydown, keydown, keydown, keydown, keydown, keydown, keydown, keydown, keycr, keycr},
       "MAPS@ZBOX|LIST VERBOSE ALL *|\r\n|"},
      {"ZBOX", 0, {keydown, keydown, keydown, keydown, keydown, keydown, keydown, keydown, keydown, keycr, no},
       "MAPS@ZBOX|LIST ALL|\r\n|"},
      {"ZBOX", 0, {keydown, keydown, keydown, keydown, keydown, keydown, keydown, keydown, keydown, keycr, keyesc},
       ""},
      {"ZBOX", 0, {keyesc}, ""},
      {"ZBOX", 0, {keycr}, "MAPS@ZBOX|HILFE *|\r\n|"},
      {"ZBOX", 1, {}, "MAPS@ZBOX|LIST VERBOSE BRETTER *|\r\n|"},
      // Fido: the command in the body, or as a switch behind the password.
      {"2:5020/999", 0, {keydown, keycr}, "AreaFix@2:5020/999|secret|%Query\r\n---\r\n|"},
      {"2:5020/888", 0, {keydown, keycr}, "AreaFix@2:5020/888|secret -q|---\r\n|"},
      {"2:5020/888", 0, {keydown, keydown, keydown, keycr}, "AreaFix@2:5020/888|secret -h|---\r\n|"},
      {"2:5020/999", 1, {}, "AreaFix@2:5020/999|secret|%List\r\n---\r\n|"},
      // MausTausch: the group list with the checksum switch; an info file.
      {"MBOX", 1, {}, "MAUS@MBOX|<Maus-Command>|ITG -1\r\n|"},
      {"MBOX", 0, {keydown, keycr}, "MAUS@MBOX|<Maus-Command>|IIB -1\r\n|"},
      // ProNET: the board list as the system operator.
      {"PBOX", 1, {}, "MAPS@PBOX|REQUEST|\r\n\r\nBRETTER\r\n|SYSOP"},
      {"GUPBOX", 1, {}, "gup@GUPBOX|newsgroups *|site mypoint secret\r\n\r\nnewsgroups *\r\nquit\r\n|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " " + std::to_string(c.defcom) + " " + std::to_string(c.keys.size()));
    pick = c.box;
    try {
      EXPECT_EQ(run(c.defcom, c.keys), c.mail);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
  // An info list whose ITG entry asks for no checksum.
  sent.clear();
  // C- in the ITG entry switches its checksum off: the mail then says ITG, where the same call in
  // the table above gave ITG -1.
  spit(dir + "/MBOX.iti", "#ITG\r\n:Gruppenliste\r\nFC-\r\n#ITI\r\n:Infoliste\r\n");
  pick = "MBOX";
  std::string screen;
  try {
    play({}, [&] { screen = cells(1, 1, 80) + cells(1, 12, 80) + cells(1, 13, 80); });
    mapscommands(1);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << screen;
  }
  EXPECT_EQ(sent.size() == 1 ? sent[0] : "", "MAUS@MBOX|<Maus-Command>|ITG\r\n|");
}

TEST_F(MapsCommands, ServersWithoutTheCommandSendNothing)
{
  addbox("NEWS", 50, "");
  addbox("CLIENT", 41, "");
  addbox("QWK", 31, "DOVEK");
  addbox("POST", 40, "postmaster", 5);
  struct Case {
    const char* box;
    int defcom;
  };
  for (const Case& c : {Case{"NEWS", 0}, Case{"CLIENT", 0}, Case{"QWK", 1}, Case{"POST", 0}, Case{"CLIENT", 1}}) {
    SCOPED_TRACE(c.box);
    pick = c.box;
    // Emptied for each case, or a tone from the one before would satisfy the check below.
    tones.clear();
    EXPECT_EQ(run(c.defcom, {keycr}), "");
    EXPECT_FALSE(tones.empty());
  }
}

// ADD takes its body from the editor. An empty file cancels the mail with a tone; with text in it,
// the command becomes the subject and the file the body.
TEST_F(MapsCommands, AddWithAnEmptyRequestSendsNothing)
{
  addbox("ZBOX", 2, "MAPS");
  pick = "ZBOX";
  // "ADD" is the second last entry; the editor leaves the file empty.
  ::dunrik::test::FakeEditor editor;
  EXPECT_EQ(run(0, {keyend, keyup, keycr, keycr}), "");
  EXPECT_FALSE(tones.empty());
  editor.edit = [](const std::string& fn, bool) { spit(fn, "/T-NETZ/EINS\r\n"); };
  EXPECT_EQ(run(0, {keyend, keyup, keycr}), "MAPS@ZBOX|ADD|/T-NETZ/EINS\r\n|");
}

// The interval editor of a MausTausch server's info files: the form in its
// groups, and what Enter and Esc leave in the request file.
TEST_F(MapsCommands, TheInfoIntervalEditorWritesTheRequestFile)
{
  addbox("MBOX", 20, "MAUS");
  addbox("ZBOX", 2, "MAPS");
  pick = "ZBOX";
  play({keycr});
  mauseditinfos();
  EXPECT_FALSE(tones.empty());  // not a MausNet box
  EXPECT_FALSE(std::filesystem::exists(dir + "/MBOX.INF"));

  pick = "MBOX";
  spit(dir + "/MBOX.INF", "INK 7 02.03.2025 4711\r\n");
  std::string screen;
  // The picture is taken once, at the first call; later calls leave it alone.
  play({keycpgd, keycr}, [&] {
    if (screen.empty())
      for (int y = 1; y <= 25; ++y) screen += cells(1, y, 80) + "\n";
  });
  mauseditinfos();
  EXPECT_NE(screen.find("Infofile-Bestellintervalle in Tagen"), std::string::npos) << screen;
  // The first group, then a blank line, then the short box list with the
  // request file's interval.
  const std::size_t igk = screen.find("Kurze Gruppenliste"), ink = screen.find("Kurze Boxen-Liste");
  ASSERT_NE(igk, std::string::npos) << screen;
  ASSERT_NE(ink, std::string::npos) << screen;
  // Each captured row ends in a line break, so the count is the distance in rows: the four lines
  // of the first group plus the blank one make 5.
  EXPECT_EQ(std::count(screen.begin() + static_cast<long>(igk), screen.begin() + static_cast<long>(ink), '\n'), 5)
      << screen;
  const std::string inf = slurp(dir + "/MBOX.INF");
  // IIE was not in the file, so it gets its default of 30 days with the built-in date and check
  // number. Its line is 22 characters with CR LF; the 23rd begins the next entry.
  EXPECT_EQ(inf.substr(0, 23), "IIE 30 01.01.1980 -1\r\nI");
  EXPECT_NE(inf.find("\r\nINK 7 02.03.2025 4711\r\n"), std::string::npos) << inf;
  EXPECT_NE(inf.find("\r\nITI 1 01.01.1980 -1\r\n"), std::string::npos) << inf;
  EXPECT_EQ(std::count(inf.begin(), inf.end(), '\n'), 24);

  // Esc keeps the file as it was.
  spit(dir + "/MBOX.INF", "INK 7 02.03.2025 4711\r\n");
  play({keyesc});
  mauseditinfos();
  EXPECT_EQ(slurp(dir + "/MBOX.INF"), "INK 7 02.03.2025 4711\r\n");
}

// The read confirmation of a received MausTausch PM: the question, the
// direct command it sends, and where it sends nothing.
TEST_F(MapsCommands, AReceivedPmIsConfirmedAsReadOrDeferred)
{
  addbox("MBOX", 20, "MAUS");
  addbox("ZBOX", 2, "MAPS");
  // A received PM in a ZConnect store, the current MSGS record.
  auto storepm = [&](const std::string& pfad, int gelesen, int unvers) {
    THeader hd;
    hd.netztyp = 20;
    hd.msgid = "P1@MBOX";
    hd.pfad = pfad;
    hd.betreff = "Frage";
    hd.absender = "hans@MBOX";
    hd.empfaenger = {"ich@MBOX"};
    hd.datum = "9912241030";
    hd.groesse = 6;
    TMemoryStream ms;
    hd.WriteToStream(ms);
    const std::string text = ms.data() + "Hallo\n";
    const std::string store = dir + "/" + afile(10);
    // The old length of the store is the offset of the new message, so it has to be taken before
    // the file grows; a missing file means 0.
    const int32_t adr =
        std::filesystem::exists(store) ? static_cast<int32_t>(std::filesystem::file_size(store)) : 0;
    spit(store, slurp(store) + text);
    closeablage();
    dbappend(mbase);
    dbwritenint(mbase, mb_ablage, 10);
    dbwritenint(mbase, mb_adresse, adr);
    dbwritenint(mbase, mb_msgsize, static_cast<int32_t>(text.size()));
    dbwritenint(mbase, mb_groesse, 6);
    dbwritenint(mbase, mb_netztyp, 20);
    dbwritenint(mbase, mb_typ, 'T');
    dbwritenint(mbase, mb_gelesen, gelesen);
    dbwritenint(mbase, mb_unversandt, unvers);
    dbflush(mbase);
  };
  // The second button's hot key, in the language the test opened.
  const std::string buttons = getres2(737, 8);
  // The hot key follows a ^. With one mark the outer search ends at npos; with none, npos + 1
  // wraps to 0 and it finds nothing either, so the assertion below catches both.
  const std::size_t second = buttons.find('^', buttons.find('^') + 1);
  ASSERT_NE(second, std::string::npos);
  const taste deferred{std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(buttons[second + 1]))))};
  struct Case {
    const char* pfad;
    int gelesen, unvers;
    std::vector<taste> keys;
    bool read;
    int unversafter;
    const char* mail;
  };
  // Bit 64 in unvers means that no confirmation is wanted. Bit 32 marks a deferred one: BZ sets it
  // (0 to 32) and BG clears it (32 to 0). Deferring a second time sends nothing. For the path
  // MBOX!M2 the mail goes to MBOX.
  const Case cases[] = {
      {"MBOX", 0, 64, {}, true, 64, ""},     // no confirmation wanted
      {"", 0, 0, {}, true, 0, ""},           // no server path
      {"MBOX", 0, 0, {keyesc}, false, 0, ""},
      {"MBOX", 0, 32, {keycr}, true, 0, "MAUS@MBOX|<Maus-Direct-Command>|#P1@MBOX\r\nBG\r\n|"},
      {"MBOX!M2", 0, 0, {deferred}, true, 32, "MAUS@MBOX|<Maus-Direct-Command>|#P1@MBOX\r\nBZ\r\n|"},
      {"MBOX", 1, 32, {deferred}, false, 32, ""},  // deferred before
      {"ZBOX", 0, 0, {keycr}, true, 0, ""},         // not a MausTausch server
      {"NOBOX", 0, 0, {keycr}, true, 0, ""},        // not ours
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pfad) + " " + std::to_string(c.unvers) + " " + std::to_string(c.keys.size()));
    storepm(c.pfad, c.gelesen, c.unvers);
    // Remembered to check that the call leaves MSGS on the same record.
    const int32_t rec = dbrecno(mbase);
    sent.clear();
    play(c.keys);
    try {
      EXPECT_EQ(mausbestpm(), c.read);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(dbrecno(mbase), rec);
    EXPECT_EQ(dbreadintn(mbase, mb_unversandt), c.unversafter);
    EXPECT_EQ(sent.empty() ? "" : sent.front(), c.mail);
    EXPECT_LE(sent.size(), 1u);
  }
}

// The board lists and the manager's menu read a net type's dialect alike:
// RFC/Client is a news server's list and the client itself in both.
TEST(MapsDialect, ListsAndMenuAgree)
{
  // An int, because a std::uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int nt = 0; nt < 256; ++nt) {
    SCOPED_TRACE(nt);
    const NtDialect list = mapslistkind(static_cast<std::uint8_t>(nt), 0);
    const NtDialect menu = mapsmenubox(static_cast<std::uint8_t>(nt), 0, "");
    // A flag added to NtDialect has to be added here too, or a difference in it goes unseen.
    const auto fields = [](const NtDialect& d) {
      return std::vector<bool>{d.maf, d.promaf, d.quick, d.maus, d.fido, d.gs, d.uucp, d.nntp, d.client, d.qwk};
    };
    EXPECT_EQ(fields(list), fields(menu));
  }
  const NtDialect client = mapsmenubox(nt_client, 0, "");
  EXPECT_TRUE(client.nntp && client.client);
  EXPECT_FALSE(mapslistkind(nt_nntp, 0).client);
}

}  // namespace
}  // namespace dunrik
