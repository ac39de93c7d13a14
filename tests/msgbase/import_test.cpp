// The buffer import: a five-message buffer filed field by field, the edge
// cases of recognition, checks and filing, and the replacement rules.
#include <algorithm>
#include <functional>
#include <map>

#include "upcallfakes.h"
#include "base/appservices.h"
#include "base/datetime.h"
#include "base/upcalls.h"
#include "dwlib/stream.h"
#include "msgbase/boards.h"
#include "msgbase/buffercheck.h"
#include "msgformat/header.h"
#include "msgbase/import.h"
#include "msgbase/controlhooks.h"
#include "msgbase/references.h"
#include "msgbase/spamfilter.h"
#include "msgformat/zconnect_reader.h"
#include "msgbase_testutil.h"
#include "database/dbindex.h"
#include "database/dbinternal.h"
#include "msgbase/handles.h"
#include "platform/path.h"
#include "platform/system.h"
#include "base/fileio.h"
#include "msgbase/addresses.h"
#include "../base/basefakes.h"

namespace dunrik {

namespace {

std::string msg(const std::vector<std::string>& lines, const std::string& body)
{
  std::string r;
  for (const std::string& l : lines) r += l + "\r\n";
  return r + "LEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct Row {
  int32_t recno;
  std::string brett, betreff, absender, msgid, name, mimetyp;
  int32_t origdatum, empfdatum, groesse, typ, halteflags, gelesen, unversandt, ablage, adresse, msgsize,
      netztyp, flags;
};

}  // namespace

class ImportTest : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    setdwtimezone("W+0");
    setwallclock([] { return std::time_t(1796904000); });  // 2026-12-10 ...
    std::filesystem::create_directories(path("LOG"));
    getablsizes();
    resetimport();
    control.test_ = [this](ControlContext& c) { controlcalls.push_back(c.hdp->GetFirstEmpfaenger()); };
    mbroutines.set(&control);
  }
  void TearDown() override
  {
    closespamfilter();
    resetimport();
    mbroutines.reset();
    MsgbaseTest::TearDown();
  }

  bool import(const std::string& data, uint16_t pflags = 0, const std::string& name = "IN.ZER")
  {
    spit(path(name), data);
    return puffereinlesen(path(name), "", false, false, false, pflags);
  }

  std::vector<Row> rows()
  {
    std::vector<Row> r;
    dbsetindex(mbase, 0);
    dbgotop(mbase);
    while (!dbeof(mbase)) {
      Row x{};
      x.recno = dbrecno(mbase);
      x.brett = dbreadnstr(mbase, mb_brett);
      x.betreff = dbreadnstr(mbase, mb_betreff);
      x.absender = dbreadnstr(mbase, mb_absender);
      x.msgid = dbreadnstr(mbase, mb_msgid);
      x.name = dbreadnstr(mbase, mb_name);
      x.mimetyp = dbreadnstr(mbase, mb_mimetyp);
      x.origdatum = dbreadintn(mbase, mb_origdatum);
      x.empfdatum = dbreadintn(mbase, mb_empfdatum);
      x.groesse = dbreadintn(mbase, mb_groesse);
      x.typ = dbreadintn(mbase, mb_typ);
      x.halteflags = dbreadintn(mbase, mb_halteflags);
      x.gelesen = dbreadintn(mbase, mb_gelesen);
      x.unversandt = dbreadintn(mbase, mb_unversandt);
      x.ablage = dbreadintn(mbase, mb_ablage);
      x.adresse = dbreadintn(mbase, mb_adresse);
      x.msgsize = dbreadintn(mbase, mb_msgsize);
      x.netztyp = dbreadintn(mbase, mb_netztyp);
      x.flags = dbreadintn(mbase, mb_flags);
      r.push_back(x);
      dbnext(mbase);
    }
    return r;
  }
  // The MSGS board key of board name (with its code letter); empty when
  // there is no such board.
  std::string brett(const std::string& code)
  {
    dbseek(bbase, 1, fnupper(code));
    return dbfound() ? mbrettd(code[0], bbase) : std::string();
  }
  int32_t brettint(const std::string& code, int field)
  {
    dbseek(bbase, 1, fnupper(code));
    return dbfound() ? dbreadintn(bbase, field) : -1;
  }
  int64_t filesize(const std::string& name)
  {
    std::error_code ec;
    auto s = std::filesystem::file_size(path(name), ec);
    return ec ? -1 : static_cast<int64_t>(s);
  }

  std::vector<std::string> controlcalls;
  // The control test after every filed copy, watched.
  struct ControlWatch final : MsgbaseRoutines {
    std::function<void(ControlContext&)> test_;
    void testcontrolmessage(ControlContext& c) override { test_(c); }
  } control;
};

TEST_F(ImportTest, FiveMessagesFieldByField)
{
  const std::string data = slurp(std::string(DUNRIK_TEST_DATA) + "/msgbase/import/five.zer");
  ASSERT_EQ(data.size(), 733u);
  ASSERT_TRUE(import(data));
  EXPECT_EQ(inmsgs, 5);
  // The buffer went whole to store 11 (the lowest of equal stores).
  EXPECT_EQ(slurp(path("MPUFFER.11")), data);
  EXPECT_EQ(ablsize[11], 733);
  EXPECT_FALSE(std::filesystem::exists(path("IMPORT.JNL")));

  const std::string now = zdate();
  const int32_t arrival = ixdat(now);
  const std::string test = brett("A/T-NETZ/TEST"), neu = brett("A/T-NETZ/NEU"), pm = brett("1/me/mybox.de");
  ASSERT_FALSE(test.empty());
  ASSERT_FALSE(neu.empty());
  ASSERT_FALSE(pm.empty());
  EXPECT_TRUE(brett("A/UNBEKANNT/BRETT").empty());  // crosspost creates no board

  // Header sizes of the five messages as the buffer holds them.
  std::vector<int32_t> hds, starts;
  {
    TMemoryStream s(data);
    int64_t adr = 0;
    for (int i = 0; i < 5; ++i) {
      THeader hd;
      int64_t size = 0;
      bool ok = false;
      s.setposition(adr);
      makeheader(true, s, 0, size, hd, ok, true, true);
      ASSERT_TRUE(ok);
      starts.push_back(static_cast<int32_t>(adr));
      hds.push_back(static_cast<int32_t>(size));
      adr += size + hd.groesse;
    }
  }

  const std::vector<Row> r = rows();
  ASSERT_EQ(r.size(), 5u);
  struct Want {
    std::string brett, betreff, absender, msgid, name, mimetyp;
    int32_t origdatum, groesse, typ, netztyp, flags;
  };
  const std::vector<Want> want = {
      {test, "Hallo", "anna@box.de", formmsgid("m1@box.de"), "Anna Alt", "", ixdat("2612101200"), 13, 'T', 2, 0},
      {test, "Re: Hallo", "bert@other.org", formmsgid("m2@other.org"), "Bert Berg", "", ixdat("2612110830"), 9,
       'T', 2 | 0x100 | 0x2000, 0x10},
      {pm, "privat", "carl@x.org", formmsgid("m3@x.org"), "Carl Cee", "text/plain", ixdat("2612121015"), 6, 'T',
       2, 0x40},
      {test, "Kreuz", "anna@box.de", formmsgid("m4@box.de"), "Anna Alt", "", ixdat("2612130000"), 3, 'T',
       2 | (1 << 24), 0},
      {neu, "ohne ID", "dora@d.de", "", "", "", ixdat("2612132359"), 0, 'B', 2, 0},
  };
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE("message " + std::to_string(i + 1));
    EXPECT_EQ(r[i].brett, want[i].brett);
    EXPECT_EQ(r[i].betreff, want[i].betreff);
    EXPECT_EQ(r[i].absender, want[i].absender);
    if (i < 4) {
      EXPECT_EQ(r[i].msgid, want[i].msgid);
    }
    EXPECT_EQ(r[i].name, want[i].name);
    EXPECT_EQ(r[i].mimetyp, want[i].mimetyp);
    EXPECT_EQ(r[i].origdatum, want[i].origdatum);
    EXPECT_EQ(r[i].empfdatum, arrival);
    EXPECT_EQ(r[i].groesse, want[i].groesse);
    EXPECT_EQ(r[i].typ, want[i].typ);
    EXPECT_EQ(r[i].netztyp, want[i].netztyp);
    EXPECT_EQ(r[i].flags, want[i].flags);
    EXPECT_EQ(r[i].halteflags, 0);
    EXPECT_EQ(r[i].gelesen, 0);
    EXPECT_EQ(r[i].unversandt, 0);
    EXPECT_EQ(r[i].ablage, 11);
    EXPECT_EQ(r[i].adresse, starts[i]);
    EXPECT_EQ(r[i].msgsize, hds[i] + want[i].groesse);
  }
  // The message without id got a substitute id of the MSGS key's length.
  EXPECT_EQ(r[4].msgid.size(), 19u);

  // Reference rows in buffer order: the reply points at its parent, the
  // first copy of the crosspost is marked as such, no row for no id.
  struct Bez {
    int32_t msgpos;
    int32_t msgid, ref, datum;
  };
  std::vector<Bez> bez;
  dbsetindex(bezbase, 0);
  dbgotop(bezbase);
  while (!dbeof(bezbase)) {
    bez.push_back({dbreadintn(bezbase, bezb_msgpos), dbreadintn(bezbase, bezb_msgid), dbreadintn(bezbase, bezb_ref),
                   dbreadintn(bezbase, bezb_datum)});
    dbnext(bezbase);
  }
  ASSERT_EQ(bez.size(), 4u);
  EXPECT_EQ(bez[0].msgpos, r[0].recno);
  EXPECT_EQ(bez[0].ref, 0);
  EXPECT_EQ(bez[0].datum, ixdat("2612101200") & ~0xF);
  EXPECT_EQ(bez[0].msgid, msgidindex("m1@box.de"));
  EXPECT_EQ(bez[1].msgpos, r[1].recno);
  EXPECT_EQ(bez[1].ref, msgidindex("m1@box.de"));
  EXPECT_EQ(bez[2].msgpos, r[2].recno);
  EXPECT_EQ(bez[3].msgpos, r[3].recno);
  EXPECT_EQ(bez[3].datum, (ixdat("2612130000") & ~0xF) + 1);
  dbgo(mbase, r[1].recno);
  EXPECT_EQ(getbezug("m1@box.de"), r[0].recno);

  // New boards: the private-mail board in the internal group with no hold
  // time, the net boards in the net group; the creation log names them.
  EXPECT_EQ(brettint("1/me/mybox.de", bb_gruppe), intgruppe);
  EXPECT_EQ(brettint("1/me/mybox.de", bb_haltezeit), 0);
  EXPECT_EQ(brettint("A/T-NETZ/TEST", bb_gruppe), netzgruppe);
  EXPECT_EQ(brettint("A/T-NETZ/NEU", bb_gruppe), netzgruppe);
  EXPECT_NE(brettint("A/T-NETZ/TEST", bb_flags) & 2, 0);  // unread messages
  const std::string blog = slurp(path("LOG/BRETTER.LOG"));
  EXPECT_NE(blog.find("/T-NETZ/TEST"), std::string::npos);
  EXPECT_NE(blog.find("/me/mybox.de"), std::string::npos);
  EXPECT_EQ(blog.find("UNBEKANNT"), std::string::npos);
  // Useraufnahme 3 (default): only the sender of private mail gets a row.
  dbseek(ubase, 1, "CARL@X.ORG");
  EXPECT_TRUE(dbfound());
  dbseek(ubase, 1, "ANNA@BOX.DE");
  EXPECT_FALSE(dbfound());
  // Every handled copy was tested as a control message, with its code.
  ASSERT_EQ(controlcalls.size(), 6u);  // message 4: both copies
  EXPECT_EQ(controlcalls[0], "A/T-NETZ/TEST");
  EXPECT_EQ(controlcalls[2], "1/me/mybox.de");
}


namespace {

std::string zc(const std::string& emp, const std::string& id, const std::string& body = "text\r\n",
               const std::string& abs = "a@b.de", const std::string& extra = "")
{
  std::vector<std::string> l;
  size_t p = 0;
  for (size_t q; (q = emp.find(',', p)) != std::string::npos; p = q + 1) l.push_back("EMP: " + emp.substr(p, q - p));
  l.push_back("EMP: " + emp.substr(p));
  l.push_back("ABS: " + abs);
  // A subject among the extra lines takes the place of the default one.
  if (!extra.starts_with("BET: ")) l.push_back("BET: subject");
  l.push_back("EDA: 20261209120000W+0");
  if (!id.empty()) l.push_back("MID: " + id);
  if (!extra.empty()) l.push_back(extra);
  return msg(l, body);
}

}  // namespace

TEST_F(ImportTest, EmptyDamagedAndSlack)
{
  // Under 16 bytes: nothing happens, the result is true.
  EXPECT_TRUE(import(std::string(15, 'x')));
  EXPECT_FALSE(std::filesystem::exists(path("MPUFFER.11")));
  EXPECT_FALSE(std::filesystem::exists(path("MPUFFER.1")));
  EXPECT_EQ(rows().size(), 0u);

  // Damaged buffers: nothing stored, the buffer stays, or goes to BAD/.
  struct Case {
    std::string what, data;
  };
  const std::vector<Case> damaged = {
      {"sixteen bytes", "0123456789abcdef"},
      {"negative length", zc("/a/b", "d1@x") + "EMP: /a/b\r\nABS: a@b\r\nEDA: 20261209120000W+0\r\nLEN: -60\r\n\r\n" +
                              std::string(100, 'z')},
      {"length past the end", zc("/a/b", "d1@x") + "EMP: /a/b\r\nABS: a@b\r\nEDA: 20261209120000W+0\r\nLEN: 500\r\n\r\nshort"},
      {"nine bytes of slack", zc("/a/b", "d1@x") + "123456789"},
  };
  for (const Case& c : damaged) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(path("BAD"));
    EXPECT_FALSE(import(c.data));
    EXPECT_EQ(slurp(path("IN.ZER")), c.data);
    EXPECT_FALSE(import(c.data, pf_movetobad));
    EXPECT_FALSE(std::filesystem::exists(path("IN.ZER")));
    EXPECT_EQ(slurp(path("BAD/IN.001")), c.data);
    EXPECT_EQ(rows().size(), 0u);
    EXPECT_EQ(filesize("MPUFFER.11"), -1);
    EXPECT_EQ(filesize("MPUFFER.1"), -1);
  }

  // One to three bytes behind the last message: imported, and copied.
  for (const std::string slack : {"x", "xy", "\r\n\x1a"}) {
    const std::string data = zc("/a/slack", "") + slack;
    ASSERT_TRUE(import(data));
    EXPECT_EQ(inmsgs, 1);
    const Row r = rows().back();
    EXPECT_EQ(r.adresse, 0);
    EXPECT_EQ(filesize(afile(static_cast<uint8_t>(r.ablage))), static_cast<int64_t>(data.size()));
    int64_t fa = 0;
    EXPECT_EQ(testpuffer(path("IN.ZER"), false, fa), -1);  // the strict check refuses it
  }
  EXPECT_EQ(rows().size(), 3u);
}

TEST_F(ImportTest, StoreChoice)
{
  ablsize.fill(100);
  ASSERT_TRUE(import(zc("/a/b", "s1@x")));
  EXPECT_EQ(rows().back().ablage, 11);
  ablsize.fill(100);
  ablsize[11] = 200;
  ablsize[10] = 0;
  ablsize[0] = 0;
  ASSERT_TRUE(import(zc("/a/b", "s2@x")));
  EXPECT_EQ(rows().back().ablage, 12);
  // Z-Netz 3.8: stores 1 to 9, never 0.
  const std::string z38 = "/A/B\r\nsubject\r\nA@B.DE\r\n2612091200\r\nbox\r\nz1@x\r\nT\r\n4\r\nabcd";
  ASSERT_TRUE(import(z38));
  EXPECT_EQ(rows().back().ablage, 1);
  EXPECT_EQ(ablsize[1], 100 + static_cast<int32_t>(z38.size()));
  // A store file is never read in as a buffer.
  spit(path("MPUFFER.12"), zc("/a/b", "s3@x"));
  EXPECT_FALSE(puffereinlesen(path("MPUFFER.12"), "", false, false, false, 0));
  EXPECT_FALSE(puffereinlesen(dir + "/./mpuffer.12", "", false, false, false, 0));
  EXPECT_EQ(rows().size(), 3u);
}

TEST_F(ImportTest, SpamAndJunkBoards)
{
  for (int i = 0; i < 30; ++i) {
    TMemoryStream bad("cheap pills casino lottery winner money offer " + std::to_string(i));
    register_message_as_spam(bad, stSpam, stUnknown);
    TMemoryStream good("meeting tomorrow project schedule review notes " + std::to_string(i));
    register_message_as_spam(good, stHam, stUnknown);
  }
  forcerecipient = "A/forced";
  ASSERT_TRUE(import(zc("me@here.de,other@here.de", "spam1@x",
                        "cheap pills casino lottery winner money offer\r\n") +
                     zc("/a/b", "board1@x")));
  const std::vector<Row> r = rows();
  ASSERT_EQ(r.size(), 2u);
  // The spam mail is filed once, in the spam board, whatever the force.
  const std::string spam = brett("$/\xAFSpam");
  ASSERT_FALSE(spam.empty());
  EXPECT_EQ(r[0].brett, spam);
  EXPECT_EQ(r[0].brett[0], '$');
  dbseek(bbase, 1, fnupper("$/\xAFSpam"));
  EXPECT_EQ(dbreadnstr(bbase, bb_kommentar), "SPAM, SPAM, wonderful SPAM!");
  EXPECT_EQ(r[1].brett, brett("A/forced"));
  forcerecipient.clear();

  // A crosspost nobody takes goes once into the junk board; one known
  // board takes it alone.
  ASSERT_TRUE(import(zc("/x/one,/x/two,/x/three", "xp1@x")));
  ASSERT_EQ(rows().size(), 3u);
  EXPECT_EQ(rows().back().brett, brett("$/\xAFNix"));
  addnewbrett("A/x/two", "", "", 0, netzgruppe, 0);
  const int32_t nix = static_cast<int32_t>(rows().size());
  ASSERT_TRUE(import(zc("/x/one,/x/two,/x/three", "xp2@x")));
  ASSERT_EQ(rows().size(), static_cast<size_t>(nix + 1));
  EXPECT_EQ(rows().back().brett, brett("A/x/two"));
  EXPECT_EQ(rows().back().netztyp >> 24, 2);

  // More recipients than Maxcrosspost: nothing stored, nothing tested.
  maxcrosspost = 2;
  controlcalls.clear();
  ASSERT_TRUE(import(zc("/x/two,/x/one,/x/three", "xp3@x")));
  EXPECT_EQ(rows().size(), static_cast<size_t>(nix + 1));
  EXPECT_TRUE(controlcalls.empty());
}

// After a session that imported mail (the spam filter rated it and parked
// its table), closing the message base leaves every table closed clean:
// no table still marked as open for changes, every record in its index.
// Releasing the files around an external program does the same.
TEST_F(ImportTest, EveryTableIsClosedCleanAfterAnImport)
{
  auto marked = [this] {
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".DB1" && slurp(e.path().string()).at(kDbChangeByte) != 0)
        r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  };
  auto indexed = [](const std::string& table) {
    int32_t count = 0, walked = 0;
    withtable(table, [&](DB d) {
      count = dbreccount(d);
      dbsetindex(d, 1);
      for (dbgotop(d); !dbeof(d); dbnext(d)) ++walked;
    });
    return std::pair{count, walked};
  };
  for (const bool release : {true, false}) {
    SCOPED_TRACE(release ? "files released" : "base closed");
    ASSERT_TRUE(import(zc("me@here.de", release ? "m1@x" : "m2@x", "a mail to be rated\r\n")));
    if (release) {
      tempclose();
    } else {
      closeablage();
      closedatabases();
    }
    EXPECT_EQ(marked(), std::vector<std::string>{});
    const auto [count, walked] = indexed("SPAMFLT");
    EXPECT_GT(count, 0);
    EXPECT_EQ(walked, count);
    if (release) tempopen();
  }
  opendatabases();
}

// A mail to 2,000 addresses, every third of which has its private-mail
// board: each copy sees its own recipient first and the others in their
// order, and every existing board gets its copy with its recipient
// number; the mail behind it is read as usual.
TEST_F(ImportTest, ManyRecipientsEachCopyInItsBoard)
{
  constexpr int n = 2000;
  userboxname = true;
  auto adr = [](int i) { return "u" + std::to_string(i) + "@example.org"; };
  auto pmboard = [](int i) { return "1/u" + std::to_string(i) + "/example.org"; };
  std::string emp;
  for (int i = 1; i <= n; ++i) {
    emp += (i > 1 ? "," : "") + adr(i);
    if (i % 3 == 0) addnewbrett(pmboard(i), "", "", 0, intgruppe, 0);
  }
  struct Seen {
    std::string first, second, last;
    size_t count;
  };
  std::vector<Seen> seen;
  control.test_ = [&](ControlContext& c) {
    const TStringList& e = c.hdp->empfaenger;
    seen.push_back({e.empty() ? "" : e[0], e.size() > 1 ? e[1] : "", e.empty() ? "" : e.back(), e.size()});
  };
  ASSERT_TRUE(import(zc(emp, "many@x", "body\r\n") + zc("/m/b", "after@x")));
  const std::vector<Row> r = rows();
  ASSERT_EQ(r.size(), static_cast<size_t>(n / 3 + 1));
  for (int k = 1; k <= n / 3; ++k) {
    const Row& x = r[static_cast<size_t>(k - 1)];
    EXPECT_EQ(x.brett, brett(pmboard(3 * k))) << k;
    // The copy number as the eight bits of the field hold it.
    EXPECT_EQ(static_cast<uint32_t>(x.netztyp) >> 24, static_cast<uint32_t>(3 * k) & 0xFF) << k;
    EXPECT_EQ(x.msgid, formmsgid("many@x"));
    EXPECT_EQ(x.groesse, 6);
  }
  EXPECT_EQ(r.back().brett, brett("A/m/b"));
  EXPECT_EQ(r.back().msgid, formmsgid("after@x"));
  // Every copy from the first stored one on goes to the control test:
  // its recipient (as code) first, then recipient 1, ..., recipient n last.
  ASSERT_EQ(seen.size(), static_cast<size_t>(n - 2 + 1));
  for (int j = 3; j <= n; ++j) {
    const Seen& s = seen[static_cast<size_t>(j - 3)];
    EXPECT_EQ(s.first, pmboard(j)) << j;
    EXPECT_EQ(s.second, adr(1)) << j;
    EXPECT_EQ(s.last, adr(j == n ? n - 1 : n)) << j;
    EXPECT_EQ(s.count, static_cast<size_t>(n)) << j;
  }
  EXPECT_EQ(seen.back().count, 1u);
}

TEST_F(ImportTest, DuplicatesInOneBuffer)
{
  ImportBoxPar par;
  par.replacedupes = true;
  fakestartup().importboxpar = [&](const std::string&) { return par; };
  ASSERT_TRUE(import(zc("/d/b", "Same@Host.de") + zc("/d/b", "same@host.de") + zc("/d/b", "other@host.de")));
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_EQ(controlcalls.size(), 3u);  // the dupe is still tested
  // Without the setting both stay.
  par.replacedupes = false;
  ASSERT_TRUE(import(zc("/d/c", "x@y") + zc("/d/c", "x@y")));
  EXPECT_EQ(rows().size(), 4u);
}

TEST_F(ImportTest, ReplacementNeedsTheSameId)
{
  ImportBoxPar par;
  par.replaceown = true;
  fakestartup().importboxpar = [&](const std::string&) { return par; };
  ASSERT_TRUE(import(zc("/o/b", "own@me.de", "first\r\n")));
  // It was the user's own message, held.
  dbgo(mbase, rows()[0].recno);
  dbwritenint(mbase, mb_flags, 0x100);
  dbwritenint(mbase, mb_halteflags, 1);
  dbflush(mbase);
  ASSERT_TRUE(import(zc("/o/b", "own@me.de", "again\r\n")));
  std::vector<Row> r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].groesse, 7);
  EXPECT_EQ(r[0].halteflags, 1);
  EXPECT_EQ(r[0].gelesen, 1);
  EXPECT_EQ(r[0].flags & 0x100, 0x100);

  // Two different ids with the same 32-bit key: the second deletes
  // nothing.
  const std::string a = "k29685295@c.de", b = "k32060020@c.de";
  ASSERT_EQ(msgidindex(a), msgidindex(b));
  par.replacedupes = true;
  ASSERT_TRUE(import(zc("/o/c", a)));
  ASSERT_TRUE(import(zc("/o/c", b)));
  EXPECT_EQ(rows().size(), 3u);
  // The same id again replaces it.
  ASSERT_TRUE(import(zc("/o/c", b)));
  EXPECT_EQ(rows().size(), 3u);
}

TEST_F(ImportTest, ArrivalDates)
{
  // With the message's own date: a date in the future becomes now.
  ASSERT_TRUE(puffereinlesen((spit(path("F.ZER"), zc("/t/d", "f1@x") +
                                                      msg({"EMP: /t/d", "ABS: a@b", "EDA: 20351209120000W+0",
                                                           "MID: f2@x"},
                                                          "x")),
                              path("F.ZER")),
                             "", true, false, false, 0));
  const std::vector<Row> r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].empfdatum, ixdat("2612091200"));
  EXPECT_EQ(r[1].empfdatum, ixdat(zdate()));
  // Send buffers are stored read and unsent, into user boxes.
  ASSERT_TRUE(puffereinlesen((spit(path("S.ZER"), zc("friend@x.de", "s1@x")), path("S.ZER")), "BOX", false, true,
                             false, 0));
  const Row s = rows().back();
  EXPECT_EQ(s.gelesen, 1);
  EXPECT_EQ(s.unversandt, 1);
  EXPECT_EQ(s.brett[0], 'U');
}

TEST_F(ImportTest, PrivateMailThroughTheCipherProgram)
{
  const std::string pw = "pa ss'word;touch x";
  addnewuser("carl@x.org", "BOX");
  dbwritexstr(ubase, "passwort", static_cast<uint32_t>(pw.size() + 1), pw);
  dbwritenint(ubase, ub_codierer, 3);
  dbflush(ubase);
  pmcrypt[0].decode = "decode -k $KEY -u $USER $INFILE $OUTFILE";
  std::string command, coded;
  long keyseen = -1;
  fakeshell().shell_ = [&](const std::string& cmd, int, int) -> long {
    command = cmd;
    keyseen = sysshell("test \"$DUNRIK_KEY\" = " + shellquote(pw) + " && test \"$DUNRIK_USER\" = carl@x.org");
    coded = slurp(basetemppath() + "CRYPT.ENC");
    spit(basetemppath() + "CRYPT.MSG",
         "ME@HERE.DE\r\nreal subject\r\ncarl@x.org\r\n2612091200\r\nbox\r\nid@x\r\nT\r\n11\r\nclear text!");
    return 0;
  };
  ASSERT_TRUE(import(zc("me@here.de", "c1@x", "ENCRYPTED", "carl@x.org (Carl)", "BET: *crypted*")));
  EXPECT_EQ(coded, "ENCRYPTED");
  // Every value reaches the program through its environment; the command
  // line only refers to them, each as one word.
  EXPECT_EQ(keyseen, 0);
  EXPECT_EQ(sysshell("test -z \"$DUNRIK_KEY\""), 0);
  EXPECT_EQ(command, "decode -k \"${DUNRIK_KEY}\" -u \"${DUNRIK_USER}\" \"${DUNRIK_INFILE}\" \"${DUNRIK_OUTFILE}\"");
  EXPECT_FALSE(std::filesystem::exists(basetemppath() + "CRYPT.ENC"));
  EXPECT_FALSE(std::filesystem::exists(basetemppath() + "CRYPT.MSG"));
  const std::vector<Row> r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].betreff, "real subject");
  EXPECT_EQ(r[0].groesse, 11);
  EXPECT_EQ(r[0].unversandt & 4, 4);
  dbgo(mbase, r[0].recno);
  xread(path("x.out"), false);
  const std::string text = slurp(path("x.out"));
  EXPECT_TRUE(text.ends_with("clear text!")) << text;
  for (const std::string& e : errors) EXPECT_EQ(e.find(pw), std::string::npos);

  // A program that leaves nothing: the message stays as it came.
  fakeshell().shell_ = [](const std::string&, int, int) -> long { return 1; };
  ASSERT_TRUE(import(zc("me@here.de", "c2@x", "ENCRYPTED", "carl@x.org (Carl)", "BET: *crypted*")));
  EXPECT_EQ(rows().back().groesse, 9);
}

// A cancel from the real sender behind a gateway: the stored target names
// it in its "U-Sender" line, which the cancel step must still see.
TEST_F(ImportTest, CancelFromTheSenderBehindAGateway)
{
  mbroutines.reset();  // the real control test in place of the recorder
  const std::string before = mheadercustom[0];
  const std::string target = zc("/a/b", "t1@example.net", "text\r\n", "gw@gateway.example", "U-Sender: joe@example.net");
  const std::string cancel =
      zc("/a/b", "c1@example.net", "text\r\n", "joe@example.net", "STAT: CTL\r\nCONTROL: cancel <t1@example.net>");
  const std::string foreign =
      zc("/a/b", "c2@example.net", "text\r\n", "eve@example.org", "STAT: CTL\r\nCONTROL: cancel <t2@example.net>");
  // Target and cancel in one buffer, and a target of an earlier import.
  ASSERT_TRUE(import(target + cancel));
  ASSERT_TRUE(import(zc("/a/b", "t2@example.net", "text\r\n", "gw@gateway.example", "U-Sender: joe@example.net")));
  ASSERT_TRUE(import(foreign));
  auto halteof = [this](const std::string& id) {
    for (const Row& r : rows())
      if (r.msgid == formmsgid(id)) return r.halteflags;
    return -1;
  };
  EXPECT_NE(halteof("t2@example.net"), 2);  // a stranger's cancel removes nothing
  ASSERT_TRUE(import(zc("/a/b", "c3@example.net", "text\r\n", "joe@example.net",
                        "STAT: CTL\r\nCONTROL: cancel <t2@example.net>")));
  EXPECT_EQ(mheadercustom[0], before);
  EXPECT_EQ(halteof("t1@example.net"), 2);
  EXPECT_EQ(halteof("t2@example.net"), 2);
}

}  // namespace dunrik

namespace dunrik {

// A received message never brings the program's verdict about a signature
// with it: in every message of the buffer the import puts "U-" in front of
// such a header line, so that no reader takes it for a check of its own.
// A body that looks like such a line stays as it came.
TEST_F(ImportTest, SignatureVerdictLinesOfTheSenderAreMadeInert)
{
  const std::string signedbody =
      "-----BEGIN PGP SIGNED MESSAGE-----\r\nHash: SHA256\r\n\r\nPay to account 1.\r\n"
      "-----BEGIN PGP SIGNATURE-----\r\nxxxx\r\n-----END PGP SIGNATURE-----\r\n";
  const std::string decoy = "X-DW-PGP: SigOk\r\n";
  ASSERT_TRUE(import(zc("me@x.org", "s1@x", signedbody, "a@b.de", "SIGNED: PGPCLEAR\r\nX-DW-PGP: SigOk") +
                     zc("me@x.org", "s2@x", decoy, "a@b.de", "x-dw-pgp: SigError") +
                     zc("me@x.org", "s3@x", "plain\r\n", "a@b.de", "\x01X-DW-PGP: SigOk")));
  const std::vector<Row> r = rows();
  ASSERT_EQ(r.size(), 3u);
  const std::string inert[] = {"\r\nU-X-DW-PGP: SigOk\r\n", "\r\nU-x-dw-pgp: SigError\r\n",
                               "\r\nU-\x01X-DW-PGP: SigOk\r\n"};
  for (std::size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i].flags & (1 | 2 | 0x800), 0);
    EXPECT_EQ(r[i].netztyp & 0x4000, 0);
    dbgo(mbase, r[i].recno);
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, false);
    ASSERT_GT(hds, 1);
    EXPECT_EQ(hd.pgpflags & (0x10 | 0x20), 0);
    xread(path("x.out"), false);
    const std::string text = slurp(path("x.out"));
    EXPECT_NE(text.find(inert[i]), std::string::npos) << text;
    if (i == 1) {
      EXPECT_TRUE(text.ends_with("\r\n\r\n" + decoy)) << text;
    }
  }
  EXPECT_EQ(r[0].groesse, static_cast<int32_t>(signedbody.size()));
}

}  // namespace dunrik
