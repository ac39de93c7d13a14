// The buffer import: a five-message buffer filed field by field, the edge
// cases of recognition, checks and filing, and the replacement rules.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "base/appservices.h"
#include "base/datetime.h"
#include "base/hooks.h"
#include "dwlib/stream.h"
#include "msgbase/buffercheck.h"
#include "msgbase/header.h"
#include "msgbase/import.h"
#include "msgbase/importcontext.h"
#include "msgbase/references.h"
#include "msgbase/spamfilter.h"
#include "msgbase/zconnect_reader.h"
#include "msgbase_testutil.h"
#include "database/dbindex.h"
#include "platform/path.h"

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
    wallclock.install([] { return std::time_t(1796904000); });  // 2026-12-10 ...
    std::filesystem::create_directories(path("LOG"));
    getablsizes();
    resetimport();
    msgbasehooks.testcontrolmessage.install([this](ControlContext& c) {
      controlcalls.push_back(c.hdp->GetFirstEmpfaenger());
    });
  }
  void TearDown() override
  {
    closespamfilter();
    resetimport();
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
};

TEST_F(ImportTest, FiveMessagesFieldByField)
{
  const std::string data = slurp(DUNRIK_TEST_DATA "/msgbase/import/five.zer");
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
    if (i < 4) EXPECT_EQ(r[i].msgid, want[i].msgid);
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

}  // namespace dunrik
