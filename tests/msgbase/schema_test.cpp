/*
 * Pins down the message base's tables and the helpers built on them: record layouts, index keys,
 * the rebuild progress box, flag words, MIME defaults and net types. The tests share the
 * MsgbaseTest fixture and handles such as mbase, bbase, ubase and mimebase, and the helpers work
 * on the handle's current row, so a test appends or seeks a row first. msgbaseicp is mostly driven
 * by hand: r.command picks the action and the answer comes back in the same record. Tests that
 * remove or rebuild table files do so between closedatabases and opendatabases.
 */
#include "upcallfakes.h"
#include "msgbase/schema.h"
#include "msgbase/boards.h"

#include <sys/stat.h>

#include <sstream>

#include "msgbase_testutil.h"
#include "../deathstyle.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

using Schema = MsgbaseTest;

// The layouts as the engine stored them: field order, types, sizes on
// disk, display widths and record size, beside a dump worked out by hand.
TEST_F(Schema, CreatedTablesMatchGolden)
{
  std::ostringstream dump;
  for (const MsgbaseTable& t : msgbasetables()) {
    DB d = nullptr;
    dbopen(d, msgbasefile(t.name), 0);
    const dbFeldListe& fl = *d->feldlist;
    dump << t.name << " fields " << fl.felder << " recsize " << d->hd.recsize << "\n";
    // The bound is inclusive: entry 0 exists besides the felder counted ones, so a table with 5
    // fields prints 6 lines.
    for (int i = 0; i <= fl.felder; ++i) {
      const dbFeldTyp& f = fl.feld[i];
      char line[80];
      std::snprintf(line, sizeof line, "  %2d %-10s typ %d size %3d width %d\n", i, f.fname.c_str(), f.ftyp, f.fsize,
                    f.fnlen);
      dump << line;
    }
    // User flags do not appear in the dump, so the value a new MSGS carries in flag 4 is checked
    // here.
    if (std::string(t.name) == "MSGS") {
      EXPECT_EQ(dbreaduserflag(d, 4), 4);
    }
    dbclose(d);
  }
  // Compared as one string, so the order of the tables counts too. A deliberate layout change
  // needs schema.txt updated, and a new table also the count below.
  EXPECT_EQ(dump.str(), slurp(std::string(DUNRIK_TEST_DATA) + "/msgbase/schema.txt"));
  EXPECT_EQ(msgbasetables().size(), 11u);
}

TEST_F(Schema, PasswordTableIsPrivate)
{
  for (const char* ext : {".DB1", ".EB1"}) {
    struct stat st{};
    ASSERT_EQ(stat(path(std::string("USER") + ext).c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
    // the owner, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << ext;
  }
}

TEST_F(Schema, IndexKeys)
{
  struct Case {
    const char* table;
    int nr;
    const char* key;
  };
  const Case cases[] = {
      {"MSGS", 1, "BRETT/EMPFDATUM/INT_NR"},   {"MSGS", 2, "BRETT/GELESEN/EMPFDATUM/INT_NR"},
      {"BRETTER", 1, "+BRETTNAME"},            {"BRETTER", 4, "INDEX"},
      {"USER", 4, "ADRBUCH/POLLBOX/+USERNAME"}, {"BOXEN", 2, "+DATEINAME"},
      {"GRUPPEN", 2, "INT_NR"},                {"SYSTEME", 3, "+NAME"},
      {"DUPEKILL", 1, "HALTEFLAGS/+BRETT/ORIGDATUM/MSGID"}, {"AUTOMSG", 2, "+BETREFF/EMPFAENGER"},
      {"PSEUDOS", 1, "+KURZNAME"},             {"BEZUEGE", 2, "REF"},
      {"MIMETYP", 1, "+TYP/+EXTENSION"},       {"SPAMFLT", 1, "+WORD"},
  };
  for (const Case& c : cases) {
    dbIndexCRec r;
    r.df = c.table;
    r.indexnr = static_cast<uint8_t>(c.nr);
    // The comma expression sets the command and then yields r itself, not a copy, so the key
    // written by the callback can be read from r.indexstr.
    msgbaseicp((r.command = 2, r));
    EXPECT_EQ(r.indexstr, c.key) << c.table << " " << c.nr;
  }
  const std::pair<const char*, int> counts[] = {{"MSGS", 2}, {"BRETTER", 4}, {"USER", 4}, {"BOXEN", 2},
                                                {"SYSTEME", 1}, {"BEZUEGE", 2}, {"MIMETYP", 2}, {"SPAMFLT", 1}};
  for (const auto& [t, n] : counts) {
    dbIndexCRec r;
    r.df = t;
    // With command 1 indexnr is an output, the number of indexes of the table; with command 2 it
    // is the input that selects one.
    r.command = 1;
    msgbaseicp(r);
    EXPECT_EQ(r.indexnr, n) << t;
  }
  // An unknown index number leaves the key as it was.
  dbIndexCRec r;
  r.df = "BOXEN";
  r.command = 2;
  r.indexnr = 9;
  r.indexstr = "old";
  msgbaseicp(r);
  EXPECT_EQ(r.indexstr, "old");
}

TEST_F(Schema, UnknownTableStops)
{
  const dunrik::test::DeathStyle style;
  dbIndexCRec r;
  r.df = "NOSUCH";
  r.command = 1;
  // The call ends the process, so it runs in the death test's child; the text is matched against
  // what that child writes to stderr.
  EXPECT_EXIT(msgbaseicp(r), ::testing::ExitedWithCode(1), "icIndexNum: falsche Datei: NOSUCH");
}

TEST_F(Schema, ProgressDrawsOnlyChanges)
{
  std::vector<std::string> drawn;
  int boxes = 0, closed = 0, idle = 0;
  fakescreen().msgbox_ = [&](int w, int h, const std::string&, int& x, int& y) {
    ++boxes;
    EXPECT_EQ(w, 26);
    EXPECT_EQ(h, 4);
    // The fake places the box at 10,5. The percentage is expected at 28,7, so it is drawn 18
    // columns and 2 rows from that corner.
    x = 10;
    y = 5;
  };
  fakescreen().closebox_ = [&] { ++closed; };
  fakeprogress().progresswrt = [&](int x, int y, const std::string& s) { drawn.push_back(std::to_string(x) + "," + std::to_string(y) + ":" + s); };
  fakeprogress().progressidle = [&] { ++idle; };
  dbIndexCRec r;
  r.df = "MSGS";
  msgbaseicp((r.command = 3, r));
  EXPECT_EQ(drawn.size(), 2u);
  // Drops the two pieces drawn by command 3, so that only percentages are compared below.
  drawn.clear();
  r.percent = 0;
  msgbaseicp((r.command = 4, r));
  msgbaseicp((r.command = 4, r));  // same value: nothing drawn
  r.percent = 42;
  msgbaseicp((r.command = 4, r));
  EXPECT_EQ(drawn, (std::vector<std::string>{"28,7:  0", "28,7: 42"}));
  EXPECT_EQ(idle, 2);
  msgbaseicp((r.command = 6, r));
  EXPECT_EQ(closed, 1);
  // After the end the next 0 is drawn again.
  r.percent = 0;
  msgbaseicp((r.command = 4, r));
  EXPECT_EQ(drawn.size(), 3u);
}

// Real index builds through the callback: opening a table without its
// .IX1 builds the keys, and a seek by the board key finds the message.
TEST_F(Schema, OpenedTablesIndexedByCallback)
{
  dbappend(bbase);
  dbwritenstr(bbase, bb_brettname, "A/test");
  dbflush(bbase);
  const std::string key = mbrettd('A', bbase);
  EXPECT_EQ(key, mbrett('A', dbreadintn(bbase, 0)));
  dbappend(mbase);
  dbwritenstr(mbase, mb_brett, key);
  dbflush(mbase);
  dbseek(mbase, 1, key);
  EXPECT_TRUE(!dbeof(mbase) && dbreadstrn(mbase, mb_brett) == key);
  // The index file is removed while the tables are closed. The row stays in the table, so only a
  // rebuilt index can lead the seek to it.
  closedatabases();
  std::filesystem::remove(path("MSGS.IX1"));
  opendatabases();
  dbseek(mbase, 1, key);
  EXPECT_FALSE(dbeof(mbase));
}

// Each flag by name reads and writes its own bit of the stored word and
// leaves the others as they are (the priority bits included).
TEST_F(Schema, FlagWordsByName)
{
  struct UserCase {
    UserFlag flag;
    uint8_t bit;
  };
  dbappend(ubase);
  for (const UserCase c : {UserCase{UserFlag::nofilter, 1}, {UserFlag::encode, 2}, {UserFlag::distlist, 4},
                           {UserFlag::noibm, 8}, {UserFlag::receipt, 16}}) {
    SCOPED_TRACE(c.bit);
    // 0xA0 sets two of the three priority bits and none of the flags; setting encode, for example,
    // must give 0xA2.
    dbwritenint(ubase, ub_userflags, 0xA0);
    EXPECT_FALSE(userflag(ubase, c.flag));
    setuserflag(ubase, c.flag, true);
    EXPECT_EQ(dbreadintn(ubase, ub_userflags), 0xA0 | c.bit);
    EXPECT_TRUE(userflag(ubase, c.flag));
    EXPECT_EQ(isdistlist(ubase), c.bit == 4);
    // The opposite start, with every bit set: clearing encode must leave 0xFD.
    dbwritenint(ubase, ub_userflags, 0xFF);
    setuserflag(ubase, c.flag, false);
    EXPECT_EQ(dbreadintn(ubase, ub_userflags), 0xFF & ~c.bit);
  }
  dbwritenint(ubase, ub_userflags, 0xFF);
  uint8_t w = userflags(ubase);
  EXPECT_EQ(userprio(w), 7);
  setuserprio(w, 2);
  // The priority is the top three bits: 0xFF gives 7, and storing 2 keeps the low five bits, so w
  // becomes 0x5F.
  EXPECT_EQ(w, 0x1F | (2 << 5));
  for (bool ibm : {true, false}) {
    newuseribm = ibm;
    // 1 is nofilter alone; 9 adds noibm (8) when newuseribm is off.
    EXPECT_EQ(newuserflags(), ibm ? 1 : 9);
  }

  struct BoardCase {
    BoardFlag flag;
    uint8_t bit;
  };
  dbappend(bbase);
  for (const BoardCase c : {BoardCase{BoardFlag::holdmsgs, 1}, {BoardFlag::unread, 2}, {BoardFlag::nofilter, 4},
                            {BoardFlag::locked, 8}, {BoardFlag::rfc, 16}, {BoardFlag::origin, 32}}) {
    SCOPED_TRACE(c.bit);
    // The six board flags fill the low six bits. 0xC0 sets the two above them, which must survive
    // both setting and clearing.
    dbwritenint(bbase, bb_flags, 0xC0);
    setboardflag(bbase, c.flag, true);
    EXPECT_EQ(dbreadintn(bbase, bb_flags), 0xC0 | c.bit);
    EXPECT_TRUE(boardflag(bbase, c.flag));
    setboardflag(bbase, c.flag, false);
    EXPECT_EQ(boardflags(bbase), 0xC0);
  }
  // The substitute address is Adresse unless it holds the Fido origin.
  dbwritenstr(bbase, bb_adresse, "/ERSATZ");
  setboardflags(bbase, 0);
  EXPECT_EQ(boardsubstaddress(bbase), "/ERSATZ");
  setboardflag(bbase, BoardFlag::origin, true);
  EXPECT_EQ(boardsubstaddress(bbase), "");
}

TEST_F(Schema, MimeDefaults)
{
  viewers[0].prog = "gifview $FILE";
  viewers[1].prog = "";
  viewers[2].prog = "pcxview $FILE";
  viewers[3] = {"PDF", "pdfview $FILE"};
  viewers[4] = {"abc", "abcview $FILE"};
  viewers[5] = {"jpg", ""};  // no program: no row
  closedatabases();
  initmimedb();
  opendatabases();
  std::vector<std::string> rows;
  // The expected rows are not sorted by type or extension, so the walk uses index 0 instead of a
  // key index.
  dbsetindex(mimebase, 0);
  for (dbgotop(mimebase); !dbeof(mimebase); dbskip(mimebase, 1))
    rows.push_back(dbreadstrn(mimebase, mimeb_typ) + "|" + dbreadstrn(mimebase, mimeb_extension) + "|" +
                   dbreadstrn(mimebase, mimeb_programm));
  // The catch-all row comes first, then one row per viewer with a program, in viewer order. The
  // extension is stored in lower case, so PDF becomes pdf.
  EXPECT_EQ(rows, (std::vector<std::string>{"*/*||", "image/gif|gif|gifview $FILE", "|pcx|pcxview $FILE",
                                            "/pdf|pdf|pdfview $FILE", "|abc|abcview $FILE"}));
}

TEST_F(Schema, NetTypeHooksAnswerFromTables)
{
  DB b = nullptr;
  dbopen(b, msgbasefile("BOXEN"), dbFlagIndexed);
  dbappend(b);
  dbwritestr(b, "boxname", "Mybox");
  dbwritestr(b, "dateiname", "mybox");
  dbwriteint(b, "netztyp", 40);
  dbwritestr(b, "domain", ".example.org");
  // Closed before the query, so the hook has to find the row in the table and not through this
  // handle.
  dbclose(b);
  EXPECT_EQ(ntboxnetztyp("mybox"), 40);
  addrec(10, 0, 0, 0, 0x1234);
  // Only the low byte of the stored word is the net type: 0x1234 gives 0x34, which is 52.
  EXPECT_EQ(mbnetztyp(), 0x1234 & 0xff);
}

}  // namespace
}  // namespace dunrik
