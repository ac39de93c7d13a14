// Start-up of the message base: a new program directory, tables of older
// layouts (made here with the engine from the field lists of those
// layouts: the present lists without the fields the upgrade appends),
// the fields filled from the stored messages, the layout-version steps,
// outdated index files, a lost USER.EB1, too little disk space, and the
// default files.
#include "upcallfakes.h"
#include "msgbase/initdatabase.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/resource.h"
#include "base/strings.h"
#include "msgformat/header.h"
#include "platform/fileenv.h"
#include "msgbase_testutil.h"
#include "../deathstyle.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

std::string upper(std::string s)
{
  // The cast to unsigned char is needed because toupper is undefined for negative char values,
  // which bytes above 0x7F can have.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// "NAME type size" of every field but field 0, as stored.
std::vector<std::string> storedfields(const std::string& file)
{
  // Opened with flag 0, as the other tests here do when they want a table without its indexes, so
  // looking at the layout leaves no index file behind.
  DB d = nullptr;
  dbopen(d, file, 0);
  std::vector<std::string> r;
  // The field list is 1-based, with felder as the last valid index; createold fills it the same
  // way with feld[i + 1].
  for (int i = 1; i <= d->feldlist->felder; ++i) {
    const dbFeldTyp& f = d->feldlist->feld[i];
    r.push_back(f.fname + " " + std::to_string(f.ftyp) + " " + std::to_string(f.fsize));
  }
  dbclose(d);
  return r;
}

// The expected counterpart of a storedfields line, built from a declared field. A string field
// declared with size 19 is described with 20, an external field with 8 whatever its declared size,
// and other types keep theirs. The name is upper-cased, so "Realname" in a list matches REALNAME
// in the file.
std::string fielddesc(const std::string& name, uint8_t typ, uint16_t size)
{
  // Strings keep a length byte, external fields an 8-byte reference.
  const int stored = typ == dbTypString ? size + 1 : typ == dbTypExtern ? 8 : size;
  return upper(name) + " " + std::to_string(typ) + " " + std::to_string(stored);
}

const MsgbaseTable& table(const std::string& name)
{
  for (const MsgbaseTable& t : msgbasetables())
    if (name == t.name) return t;
  // A misspelt table name ends the test with an exception instead of handing back an unrelated
  // table.
  throw std::runtime_error("no table " + name);
}

// Fixture for one program start in an empty directory. Tests lay out files by hand, call
// initdatabase and then look at the tables, the files and what the fakes recorded. The fakes
// capture this, so they must not outlive the fixture object.
class Startup : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    // The tables have to be closed before clear deletes their files. initdatabase is to find a
    // directory without any base, not the one the base fixture prepared.
    closedatabases();
    clear();
    // Swaps whatever resource is open for the real English one, because the tests compare files
    // and dialog texts with getres and getres2.
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
    resetstartupservices();
    // Counts its calls and leaves 4711 in user flag 8 of MSGS. A test can thus see that the hook
    // ran, that mbase was open by then and that the value stayed.
    fakestartup().initpwsystem = [this] {
      ++pwinits;
      dbwriteuserflag(mbase, 8, 4711);
    };
    fakestartup().dw32welcome = [this] { ++welcomes; };
    fakescreen().msgbox_ = [](int, int, const std::string&, int& x, int& y) { x = y = 1; };
    // Keeps each progress text. saw and sawprefix search this list to tell which conversion steps
    // ran.
    fakeprogress().progresswrt = [this](int, int, const std::string& t) { shown.push_back(t); };
  }
  void TearDown() override
  {
    closedatabases();
    // Drops the fakes that hold a pointer to this fixture before its members go away.
    resetstartupservices();
    closeresource();
    MsgbaseTest::TearDown();
  }
  // Removes every file of the program directory.
  void clear()
  {
    closedatabases();
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
  }
  // Creates table name in the layout of the present list without the
  // fields in omit; returns the fields kept.
  void createold(const std::string& name, const std::set<std::string>& omit)
  {
    // Fields are filtered from the present list in their present order, so the result is an old
    // layout only if the omitted ones are those the upgrade appends. The names in omit must be
    // upper case: a lower-case one matches nothing and its field would stay in the table.
    const MsgbaseTable& t = table(name);
    std::vector<MsgbaseField> keep;
    for (const MsgbaseField& f : t.fields)
      if (!omit.count(upper(f.name))) keep.push_back(f);
    dbFLP fl;
    dballocatefl(fl, static_cast<uint16_t>(keep.size()));
    for (size_t i = 0; i < keep.size(); ++i) {
      fl->feld[i + 1].fname = keep[i].name;
      fl->feld[i + 1].ftyp = keep[i].typ;
      fl->feld[i + 1].fsize = keep[i].size;
      fl->feld[i + 1].fnlen = keep[i].width;
    }
    dbcreate(msgbasefile(name), *fl);
  }
  // Describes what createold leaves for the same omit set, by the same filter. Followed by the
  // appended fields it gives the complete layout expected after an upgrade.
  std::vector<std::string> oldfields(const std::string& name, const std::set<std::string>& omit)
  {
    std::vector<std::string> r;
    for (const MsgbaseField& f : table(name).fields)
      if (!omit.count(upper(f.name))) r.push_back(fielddesc(f.name, f.typ, f.size));
    return r;
  }
  bool saw(const std::string& text) const { return std::find(shown.begin(), shown.end(), text) != shown.end(); }
  // For texts of which only the start is known for certain; rfind with position 0 can match
  // nowhere but at the beginning.
  bool sawprefix(const std::string& prefix) const
  {
    return std::any_of(shown.begin(), shown.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
  }

  // A ZConnect message in store 10 and its MSGS row in the open handle d
  // (whatever its layout); returns the record number.
  int32_t storemsg(DB d, const std::string& head, const std::string& body, int32_t netztyp, int unversandt = 0)
  {
    const std::string text = head + "LEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    const std::string p = path(afile(10));
    // The message is appended to the store file, so its address is the file size before the write:
    // 0 for the first message, the length of the first for the second.
    const int32_t adr = std::filesystem::exists(p) ? static_cast<int32_t>(std::filesystem::file_size(p)) : 0;
    spit(p, text, true);
    dbappend(d);
    dbwriteint(d, "brett", 0);
    // The explicit length 5 keeps the zero bytes; built from the bare literal, the string would
    // end after "A".
    dbwritestr(d, "brett", std::string("A\0\0\0\1", 5));
    dbwriteint(d, "ablage", 10);
    dbwriteint(d, "adresse", adr);
    // msgsize covers header and body, groesse the body alone, which is also the number in the LEN
    // line.
    dbwriteint(d, "msgsize", static_cast<int32_t>(text.size()));
    dbwriteint(d, "groesse", static_cast<int32_t>(body.size()));
    dbwriteint(d, "empfdatum", ixdat("2412141030"));
    dbwriteint(d, "origdatum", ixdat("2412141030"));
    dbwriteint(d, "unversandt", unversandt);
    // Layouts without NETZTYP are allowed here, so the field is looked up first; a negative number
    // means it is missing.
    if (dbgetfeldnr(d, "netztyp") >= 0) dbwriteint(d, "netztyp", netztyp);
    dbflush(d);
    return dbrecno(d);
  }

  int pwinits = 0, welcomes = 0;
  std::vector<std::string> shown;
};

// First start in an empty directory: every table must get exactly its declared fields, and the
// default files must appear. A second start on the result must neither add rows nor run the
// password set-up again.
TEST_F(Startup, EmptyDirectory)
{
  viewers = {};
  // A single configured viewer, which accounts for the second of the two MIME rows expected below.
  viewers[0].prog = "gifview $FILE";
  initdatabase();
  for (const MsgbaseTable& t : msgbasetables()) {
    std::vector<std::string> want;
    for (const MsgbaseField& f : t.fields) want.push_back(fielddesc(f.name, f.typ, f.size));
    EXPECT_EQ(storedfields(msgbasefile(t.name)), want) << t.name;
  }
  ASSERT_NE(mbase, nullptr);
  ASSERT_NE(bezbase, nullptr);
  // User flag 4 of MSGS holds the layout version. A new base starts at 4 and so needs none of the
  // conversion steps.
  EXPECT_EQ(dbreaduserflag(mbase, 4), 4);
  EXPECT_EQ(pwinits, 1);
  EXPECT_EQ(dbreaduserflag(mbase, 8), 4711);
  EXPECT_EQ(welcomes, 0);
  EXPECT_GT(mb_mimetyp, 0);
  EXPECT_GT(mimeb_programm, 0);
  EXPECT_EQ(dbreccount(mimebase), 2);  // "*/*" and the GIF viewer
  dbsetindex(mimebase, 1);
  dbgotop(mimebase);
  EXPECT_EQ(dbreadstrn(mimebase, mimeb_typ), "*/*");
  // Neither the resubmission fix nor the reference rebuild ran.
  EXPECT_FALSE(sawprefix(getres2(736, 23).substr(0, 12)));
  EXPECT_FALSE(saw(getres(474)));

  EXPECT_EQ(slurp(path("WEITER.DWS")),
            getres2(223, 1) + "\r\n" + getres2(223, 2) + "\r\n" + getres2(223, 3) + "\r\n\r\n");
  EXPECT_EQ(slurp(path("CANCEL.DWS")), "Message was cancelled.\r\n");
  std::string holidays;
  for (int i = 1; i <= res2anz(243); ++i) holidays += getres2(243, i) + "\r\n";
  EXPECT_GT(res2anz(243), 0);
  EXPECT_EQ(slurp(path("FEIERTAG.DAT")), holidays);
  // This file is made only as a copy of QPRIV.DWS, which does not exist here;
  // ExistingDefaultFilesAreKept covers the copying.
  EXPECT_FALSE(std::filesystem::exists(path("QPMPRIV.DWS")));
  const std::string neues = slurp(path("NEUES.DAT"));
  // Ten characters of date and the line end, the same form as "2401010000\r\n" in the next test.
  EXPECT_EQ(neues.size(), 12u);
  EXPECT_EQ(neues.substr(10), "\r\n");

  // A second start changes nothing.
  closedatabases();
  const std::string weiter = slurp(path("WEITER.DWS"));
  initdatabase();
  EXPECT_EQ(pwinits, 1);
  EXPECT_EQ(dbreccount(mimebase), 2);
  EXPECT_EQ(slurp(path("WEITER.DWS")), weiter);
}

TEST_F(Startup, ExistingDefaultFilesAreKept)
{
  spit(path("WEITER.DWS"), "mine\r\n");
  spit(path("CANCEL.DWS"), "gone\r\n");
  spit(path("NEUES.DAT"), "2401010000\r\n");
  // With QPRIV.DWS present and QPMPRIV.DWS missing, the start copies the first to the second. The
  // second start below shows that an existing QPMPRIV.DWS is not overwritten by that copy.
  spit(path("QPRIV.DWS"), "quote template\r\n");
  spit(path("FEIERTAG.DAT"), "");
  initdatabase();
  EXPECT_EQ(slurp(path("WEITER.DWS")), "mine\r\n");
  EXPECT_EQ(slurp(path("CANCEL.DWS")), "gone\r\n");
  EXPECT_EQ(slurp(path("NEUES.DAT")), "2401010000\r\n");
  EXPECT_EQ(slurp(path("QPMPRIV.DWS")), "quote template\r\n");
  EXPECT_FALSE(slurp(path("FEIERTAG.DAT")).empty());  // an empty one is written anew
  closedatabases();
  spit(path("QPMPRIV.DWS"), "own\r\n");
  spit(path("FEIERTAG.DAT"), "01.05.25 1\r\n");
  initdatabase();
  EXPECT_EQ(slurp(path("QPMPRIV.DWS")), "own\r\n");
  EXPECT_EQ(slurp(path("FEIERTAG.DAT")), "01.05.25 1\r\n");
}

// Each case removes fields from one table, starts the program and expects them back at the end in
// the listed order. BOXEN and SYSTEME appear twice because their fields may be missing in part,
// and then only the missing ones may be added.
TEST_F(Startup, OldLayoutsGetExactlyTheAppendedFields)
{
  auto d = [](const char* n, uint8_t t, uint16_t s) { return fielddesc(n, t, s); };
  const uint8_t S = dbTypString, I = dbTypInt;
  struct Case {
    const char* table;
    std::set<std::string> omit;
    std::vector<std::string> appended;
  };
  const std::vector<Case> cases = {
      {"MSGS",
       {"NETZTYP", "MSGID", "NAME", "FLAGS", "MIMETYP"},
       {d("netztyp", I, 4), d("msgid", S, 19), d("name", S, 25), d("flags", I, 4), d("mimetyp", S, 30)}},
      {"BRETTER", {"INDEX", "ADRESSE"}, {d("index", I, 4), d("adresse", S, 80)}},
      {"BOXEN",
       {"NETZTYP", "REALNAME", "POINTNAME", "DOMAIN", "FQDN", "EMAIL", "FIDONAME", "REPLYTO", "AVERTRETER",
        "PVERTRETER", "BOXDOMAIN"},
       {d("netztyp", I, 1), d("Realname", S, 40), d("Pointname", S, 25), d("Domain", S, 60), d("FQDN", S, 60),
        d("Email", S, 80), d("Fidoname", S, 40), d("ReplyTo", S, 80), d("AVertreter", S, 20),
        d("PVertreter", S, 20), d("Boxdomain", S, 60)}},
      {"BOXEN", {"PVERTRETER", "BOXDOMAIN"}, {d("PVertreter", S, 20), d("Boxdomain", S, 60)}},
      {"GRUPPEN",
       {"ORIGIN", "ADRESSE", "AMREALNAME", "AMMAIL", "AMREPLYTO", "AMFQDN", "PMREALNAME", "PMMAIL", "PMREPLYTO",
        "PMFQDN"},
       {d("origin", S, 50), d("adresse", S, 50), d("amrealname", S, 40), d("ammail", S, 80), d("amreplyto", S, 80),
        d("amfqdn", S, 60), d("pmrealname", S, 40), d("pmmail", S, 80), d("pmreplyto", S, 80),
        d("pmfqdn", S, 60)}},
      {"SYSTEME", {"ZBV1", "ZBV2"}, {d("ZBV1", S, 60), d("ZBV2", S, 60)}},
      {"SYSTEME", {"ZBV2"}, {d("ZBV2", S, 60)}},
      {"AUTOMSG", {"LASTMSGID"}, {d("LastMsgID", S, 120)}},
  };
  for (const Case& c : cases) {
    // Two cases may use the same table, and the previous start created all the others, so each
    // case begins with an empty directory.
    clear();
    createold(c.table, c.omit);
    // One row whose first field must survive the rework.
    DB t = nullptr;
    dbopen(t, msgbasefile(c.table), 0);
    dbappend(t);
    // Written by number, since the first field has a different name in each table.
    dbwritenstr(t, 1, "Kept");
    dbclose(t);
    initdatabase();
    // The handles are closed before the file is opened again for its layout and its row.
    closedatabases();
    std::vector<std::string> want = oldfields(c.table, c.omit);
    want.insert(want.end(), c.appended.begin(), c.appended.end());
    EXPECT_EQ(storedfields(msgbasefile(c.table)), want) << c.table;
    dbopen(t, msgbasefile(c.table), 0);
    dbgotop(t);
    EXPECT_EQ(dbreadstrn(t, 1), "Kept") << c.table;
    dbclose(t);
  }
}

// Upgrade of a base with real messages: the new MSGS fields are filled from the stored headers. As
// the table carries no layout version, the later conversion steps run in the same start.
TEST_F(Startup, MsgsUpgradeFillsTheNewFields)
{
  createold("BRETTER", {"ADRESSE"});
  withtable("BRETTER", [](DB b) {
    dbappend(b);
    dbwritestr(b, "brettname", "A/test");
    // 0xF8 sets bits 3 to 7 and 2 sets bit 1. Of the 250 written, only the 2 may be left after the
    // start.
    dbwriteint(b, "flags", 0xF8 | 2);
  });
  createold("MSGS", {"MSGID", "NAME", "FLAGS", "MIMETYP"});
  DB d = nullptr;
  dbopen(d, msgbasefile("MSGS"), 0);
  // The name comes from the brackets of the ABS line, and the multipart type must set flag value
  // 4.
  const std::string head1 =
      "EMP: a@b.c\r\nABS: you@example.net (Your Name)\r\nBET: s\r\nMID: one@example.net\r\n"
      "EDA: 20241214103000W+0\r\nMIME-TYPE: multipart/mixed; boundary=\"xyz\"\r\n";
  // Stored with netztyp 30. The name expected is the recipient from F-TO, not the "Sysop" of the
  // ABS line.
  const std::string head2 =
      "EMP: a@b.c\r\nABS: sys@fido.example (Sysop)\r\nBET: s\r\nMID: two@fido\r\nEDA: 20241214103000W+0\r\n"
      "F-TO: Fido Reader\r\n";
  const int32_t r1 = storemsg(d, head1, "--xyz\r\n", 2);
  const int32_t r2 = storemsg(d, head2, "text\r\n", 30, 8);  // marked for resubmission
  // There is no line break in this head, so the LEN line runs straight on from it and no message
  // ID can be found. The row must not stop the upgrade, and it adds no reference: three messages,
  // but two rows in bezbase.
  const int32_t r3 = storemsg(d, "garbage without header end", "", 2);
  dbclose(d);
  (void)r3;

  initdatabase();
  EXPECT_EQ(welcomes, 1);
  dbgo(mbase, r1);
  EXPECT_EQ(dbreadstrn(mbase, mb_msgid), formmsgid("one@example.net"));
  EXPECT_EQ(dbreadstrn(mbase, mb_name), "Your Name");
  EXPECT_EQ(dbreadstrn(mbase, mb_mimetyp).substr(0, 15), "multipart/mixed");
  EXPECT_EQ(dbreadintn(mbase, mb_flags) & 4, 4);
  // This message is not marked for resubmission, so its date stays, unlike that of r2.
  EXPECT_EQ(dbreadintn(mbase, mb_empfdatum), ixdat("2412141030"));
  dbgo(mbase, r2);
  EXPECT_EQ(dbreadstrn(mbase, mb_msgid), formmsgid("two@fido"));
  EXPECT_EQ(dbreadstrn(mbase, mb_name), "Fido Reader");
  EXPECT_EQ(dbreadintn(mbase, mb_flags) & 4, 0);
  // Layout version 0: the resubmission date is fixed, the board date
  // follows, and the references are rebuilt.
  EXPECT_EQ(dbreadintn(mbase, mb_empfdatum), ixdat("2712310000"));
  EXPECT_EQ(dbreaduserflag(mbase, 4), 4);
  EXPECT_TRUE(sawprefix(getres2(736, 23).substr(0, 12)));
  EXPECT_TRUE(saw(getres(474)));
  dbgotop(bbase);
  EXPECT_EQ(dbreadintn(bbase, bb_ldatum), ixdat("2712310000"));
  EXPECT_EQ(dbreadintn(bbase, bb_flags), 2);  // bits 3-7 cleared, unread kept
  EXPECT_EQ(dbreccount(bezbase), 2);           // both readable headers
}

// Order keys for boards and point names for server boxes come from outside the old rows: the first
// from the sorting of the names, the second from the readpointname upcall.
TEST_F(Startup, BoardOrderAndPointNamesAreFilled)
{
  createold("BRETTER", {"INDEX", "ADRESSE"});
  // Without indexes: the old layout has no field for the order key.
  DB b = nullptr;
  dbopen(b, msgbasefile("BRETTER"), 0);
  // Entered out of order, so that keys given in record order would show up as wrong. Sorted, the
  // names get 10000, 10100 and 10200.
  for (const char* n : {"A/zeta", "A/Alpha", "A/mid"}) {
    dbappend(b);
    dbwritestr(b, "brettname", n);
  }
  dbclose(b);
  createold("BOXEN", {"POINTNAME", "DOMAIN", "FQDN", "EMAIL", "FIDONAME", "REPLYTO", "AVERTRETER", "PVERTRETER",
                      "BOXDOMAIN"});
  withtable("BOXEN", [](DB b) {
    dbappend(b);
    dbwritestr(b, "boxname", "server");
    dbwritestr(b, "dateiname", "SERVER");
  });
  std::vector<std::string> asked;
  fakestartup().readpointname = [&](const std::string& f) {
    asked.push_back(f);
    return std::string("mypoint");
  };
  initdatabase();
  // Asked once for the one box, with its dateiname "SERVER" and not its boxname "server".
  EXPECT_EQ(asked, std::vector<std::string>{"SERVER"});
  std::map<std::string, int32_t> order;
  dbsetindex(bbase, 0);
  for (dbgotop(bbase); !dbeof(bbase); dbskip(bbase, 1))
    order[dbreadstrn(bbase, bb_brettname)] = dbreadintn(bbase, bb_index);
  EXPECT_EQ(order, (std::map<std::string, int32_t>{{"A/Alpha", 10000}, {"A/mid", 10100}, {"A/zeta", 10200}}));
  withtable("BOXEN", [](DB b) {
    dbgotop(b);
    EXPECT_EQ(dbreadstr(b, "pointname"), "mypoint");
  });
}

TEST_F(Startup, LayoutVersionSteps)
{
  struct Case {
    uint16_t version;
    bool records, fix, rebuild;
  };
  // Version 2 with messages needs the resubmission fix and the reference rebuild, version 3 only
  // the rebuild. An empty table goes through neither, yet its version is still raised to 4.
  const Case cases[] = {{2, true, true, true}, {3, true, false, true}, {2, false, false, false}};
  for (const Case& c : cases) {
    clear();
    // The texts of the previous case would otherwise make saw and sawprefix report steps that did
    // not run in this one.
    shown.clear();
    createmsgbasetable("MSGS");
    createmsgbasetable("BRETTER");
    withtable("BRETTER", [](DB b) {
      dbappend(b);
      dbwritestr(b, "brettname", "A/test");
    });
    DB d = nullptr;
    dbopen(d, msgbasefile("MSGS"), 0);
    dbwriteuserflag(d, 4, c.version);
    if (c.records) {
      storemsg(d, "EMP: a@b.c\r\nABS: x@y.z\r\nBET: s\r\nMID: id@y.z\r\nEDA: 20241214103000W+0\r\n", "t\r\n", 2, 8);
      // storemsg leaves its new row current, so this overwrites that row's ID. The rebuild must
      // replace it with the one from the stored header.
      dbwritestr(d, "msgid", "stale");
    }
    dbclose(d);
    initdatabase();
    EXPECT_EQ(dbreaduserflag(mbase, 4), 4) << c.version;
    EXPECT_EQ(sawprefix(getres2(736, 23).substr(0, 12)), c.fix) << c.version;
    EXPECT_EQ(saw(getres(474)), c.rebuild) << c.version;
    if (c.records) {
      dbsetindex(mbase, 0);
      dbgotop(mbase);
      EXPECT_EQ(dbreadstrn(mbase, mb_msgid), formmsgid("id@y.z"));
      // The row is marked with 8 in both cases, but only the step from version 2 moves its date to
      // the end of 2027; from version 3 it keeps the date it was stored with.
      EXPECT_EQ(dbreadintn(mbase, mb_empfdatum), c.fix ? ixdat("2712310000") : ixdat("2412141030"));
      EXPECT_EQ(dbreccount(bezbase), 1);
    }
  }
}

// An index file older than its table needs is deleted at the start. The cases sit on both sides of
// the limit: BRETTER and BOXEN keep version 2, USER needs 3.
TEST_F(Startup, OutdatedIndexFilesAreRebuilt)
{
  struct Case {
    const char* table;
    uint8_t version;
    bool kept;
  };
  const Case cases[] = {{"BRETTER", 1, false}, {"BRETTER", 2, true}, {"USER", 2, false},
                        {"USER", 3, true},     {"BOXEN", 1, false},  {"BOXEN", 2, true}};
  for (const Case& c : cases) {
    clear();
    createmsgbasetable(c.table);
    // Sets the version for index files created from here on. The empty withtable call then opens
    // the table just to have its index written.
    dbsetindexversion(c.version);
    withtable(c.table, [](DB) {});
    const std::string ix = msgbasefile(std::string(c.table) + ".IX1");
    ASSERT_EQ(dbgetindexversion(ix), c.version);
    initdatabase();
    closedatabases();
    // BRETTER and USER are opened again (a rebuilt index has version 3);
    // BOXEN is not, so a deleted index stays missing.
    const uint8_t after = dbgetindexversion(ix);
    // 255 is what dbgetindexversion gives for a missing file.
    if (c.kept)
      EXPECT_EQ(after, c.version) << c.table;
    else
      EXPECT_EQ(after, std::string(c.table) == "BOXEN" ? 255 : 3) << c.table;
  }
}

TEST_F(Startup, LostUserExternalFile)
{
  createmsgbasetable("USER");
  withtable("USER", [](DB u) {
    dbappend(u);
    dbwritestr(u, "username", "someone@example.org");
    dbwritexstr(u, "adresse", 6, "where");
  });
  std::filesystem::remove(msgbasefile("USER.EB1"));
  std::string title, buttons;
  std::vector<std::string> lines;
  // Stands in for the question to the user and records its texts. Button 2 lets the start go on
  // with a new external file, button 1 ends the program, as the next test shows.
  fakedialogs().readbutton = [&](const std::string& t, const std::vector<std::string>& l, const std::string& b) {
    title = t;
    lines = l;
    buttons = b;
    return 2;
  };
  initdatabase();
  EXPECT_EQ(title, getres2(211, 0));
  EXPECT_EQ(buttons, getres2(211, 1));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], getres2(211, 2));
  EXPECT_TRUE(std::filesystem::exists(msgbasefile("USER.EB1")));
  dbgotop(ubase);
  EXPECT_EQ(dbreadstrn(ubase, ub_username), "someone@example.org");
  // The row survives, but its external text went with the file, so the reference must read as
  // empty and not point into the new file.
  EXPECT_EQ(dbxsize(ubase, "adresse"), 0);
}

TEST_F(Startup, LostUserExternalFileRefused)
{
  const dunrik::test::DeathStyle style;
  createmsgbasetable("USER");
  std::filesystem::remove(msgbasefile("USER.EB1"));
  fakedialogs().readbutton = [](const std::string&, const std::vector<std::string>&, const std::string&) {
    return 1;
  };
  // EXPECT_EXIT runs the start in a child process, so its handles and variables are out of reach
  // here; what can be checked afterwards is the disk.
  EXPECT_EXIT(initdatabase(), ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(std::filesystem::exists(msgbasefile("USER.EB1")));
}

TEST_F(Startup, TooLittleDiskSpaceStopsBeforeTheRework)
{
  const dunrik::test::DeathStyle style;
  createold("MSGS", {"NAME", "FLAGS", "MIMETYP"});
  // Reports no free space. It is declared before the ScopedFileEnv that uses it and is therefore
  // destroyed after it.
  struct FullDisk : FileEnv {
    int64_t diskfree(const std::string&) override { return 0; }
  } full;
  ScopedFileEnv scoped(full);
  EXPECT_EXIT(initdatabase(), ::testing::ExitedWithCode(1), "Zu wenig Plattenplatz zum Konvertieren von MSGS");
  // Still without the field: the space check has to come before anything is changed in the table.
  EXPECT_FALSE(dbhasfield(msgbasefile("MSGS"), "name"));

  clear();
  // The same with MSGID missing too, an older layout; the empty pattern accepts any message.
  createold("MSGS", {"MSGID", "NAME", "FLAGS", "MIMETYP"});
  EXPECT_EXIT(initdatabase(), ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(dbhasfield(msgbasefile("MSGS"), "msgid"));
}

TEST_F(Startup, EngineErrorsPassOnWithTablesClosed)
{
  initdatabase();
  closedatabases();
  // The first start has made all tables, so this is the only damaged one: 100 bytes of x are no
  // table header. The error must reach the caller as DbError, with the handles back at null.
  spit(msgbasefile("BEZUEGE.DB1"), std::string(100, 'x'));
  EXPECT_THROW(initdatabase(), DbError);
  EXPECT_EQ(mbase, nullptr);
  EXPECT_EQ(ubase, nullptr);
}

}  // namespace
}  // namespace dunrik
