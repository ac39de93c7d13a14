#include "msgbase/store.h"

#include <cstring>

#include "base/resource.h"
#include "database/dbindex.h"
#include "dwlib/stream.h"
#include "msgbase/references.h"
#include "msgbase_testutil.h"
#include "platform/dosfile.h"

namespace dunrik {
namespace {

// A ZConnect message: header lines, the empty line, the body.
std::string zmsg(const std::string& body, std::initializer_list<std::string> extra = {})
{
  std::string h = "EMP: first@example.org\r\nEMP: second@example.org\r\nEMP: third@example.org\r\n";
  for (const std::string& l : extra) h += l + "\r\n";
  h += "ABS: me@example.net\r\nBET: Subject\r\nMID: id1@example.net\r\nEDA: 20240101120000W+0\r\nLEN: " +
       std::to_string(body.size()) + "\r\n\r\n";
  return h + body;
}

// A Z-Netz 3.8 message whose header is hdsize bytes (a long path line).
std::string znetzmsg(size_t hdsize, const std::string& body)
{
  const std::string start = "A@B.ZER\r\nSubject\r\nC@D.ZER\r\n2401011200\r\n";
  const std::string tail = "\r\n1234@D.ZER\r\nT\r\n" + std::to_string(body.size()) + "\r\n";
  return start + std::string(hdsize - start.size() - tail.size(), 'p') + tail + body;
}

class Store : public MsgbaseTest {
 protected:
  std::string readall(int32_t ofs, bool isodecode = false)
  {
    const std::string out = path("out.txt");
    {
      DosFile f(out);
      EXPECT_TRUE(f.rewrite(1));
      EXPECT_TRUE(xreadf(ofs, f, isodecode));
    }
    return slurp(out);
  }
  int halteflags() { return dbreadintn(mbase, mb_halteflags); }
};

TEST_F(Store, HeaderSizeLimitsByStore)
{
  const std::string m = znetzmsg(9000, "body!");
  for (int ablage : {5, 0, 1}) {
    const int32_t rec = addmsg(ablage, m, 5, 0);
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, false);
    dbgo(mbase, rec);
    if (ablage == 5) {
      EXPECT_EQ(hds, 9000);
      EXPECT_EQ(hd.msgid, "1234@D.ZER");
      EXPECT_EQ(halteflags(), 0);
    } else {
      EXPECT_EQ(hds, 1) << ablage;
      EXPECT_EQ(halteflags(), 2) << ablage;
    }
  }
}

TEST_F(Store, BadHeaderMarksUnreachableStoreDoesNot)
{
  // A header the parser rejects: marked for deletion, box with the store.
  addmsg(12, "no colon here\r\n\r\nxy", 2);
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, true);
  EXPECT_EQ(hds, 1);
  EXPECT_EQ(halteflags(), 2);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("12"), std::string::npos);
  // A store that cannot be opened: the read fails, the message stays.
  addrec(13, 0, 100, 10);
  readheader(hd, hds, true);
  EXPECT_EQ(hds, 1);
  EXPECT_EQ(halteflags(), 0);
  EXPECT_EQ(errors.size(), 2u);
  // The same message reads once its store is there again.
  spit(path("MPUFFER.13"), zmsg("0123456789"));
  dbwritenint(mbase, mb_msgsize, static_cast<int32_t>(zmsg("0123456789").size()));
  readheader(hd, hds, false);
  EXPECT_EQ(hds, static_cast<int32_t>(zmsg("0123456789").size()) - 10);
  EXPECT_EQ(halteflags(), 0);
}

TEST_F(Store, RecipientNumber)
{
  addmsg(10, zmsg("abc"), 3, 2 | (2 << 24));
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, false);
  EXPECT_EQ(hd.empfaenger.at(0), "second@example.org");
  readheader(hd, hds, false, 3);
  EXPECT_EQ(hd.empfaenger.at(0), "third@example.org");
  // The choice was for that read only.
  readheader(hd, hds, false);
  EXPECT_EQ(hd.empfaenger.at(0), "second@example.org");
}

TEST_F(Store, InternalRecipientMarkerRemoved)
{
  const std::string m = "EMP: /" + std::string(2, '\0') + "\x08\x08TO:somebody\r\nLEN: 0\r\n\r\n";
  addmsg(10, m, 0);
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, false);
  EXPECT_EQ(hd.empfaenger.at(0), "somebody");
}

TEST_F(Store, CopiesAndDamageCheck)
{
  addmsg(11, "padding", 0);
  const std::string m = zmsg("0123456789");
  const int32_t hdsize = static_cast<int32_t>(m.size()) - 10;
  const int32_t rec = addmsg(11, m, 10);
  EXPECT_EQ(readall(0), m);
  EXPECT_EQ(readall(hdsize), "0123456789");
  TMemoryStream s;
  xreads(hdsize, s);
  EXPECT_EQ(s.data(), "0123456789");
  char buf[6];
  int32_t size = 6;
  xmemread(hdsize + 2, size, buf);
  EXPECT_EQ(size, 6);
  EXPECT_EQ(std::string(buf, 6), "234567");
  // At or behind the end: size zero bytes.
  std::memset(buf, 'x', sizeof buf);
  size = 4;
  xmemread(static_cast<int32_t>(m.size()), size, buf);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));

  // One byte short: the damage text instead of (xreadf) or before (xreads)
  // what the store still holds.
  closeablage();
  std::filesystem::resize_file(path("MPUFFER.11"), std::filesystem::file_size(path("MPUFFER.11")) - 1);
  dbgo(mbase, rec);
  const std::string damage = (getreps(304, "11") + "\r\n").substr(0, 40);
  EXPECT_EQ(readall(hdsize), damage);
  TMemoryStream s2;
  xreads(hdsize, s2);
  EXPECT_EQ(s2.data(), damage + "012345678");
}

TEST_F(Store, CommentLengthCountsIn)
{
  // A copy from behind the 4-byte comment: the damage check takes the
  // comment off again, so a sound store passes.
  const std::string h = "EMP: a@example.org\r\nBET: x\r\nKOM: 4\r\nLEN: 8\r\n\r\n";
  const std::string m = h + "KOMMbody";
  addmsg(10, m, 8, 2 | 0x8000);
  const auto ofs = static_cast<int32_t>(h.size() + 4);
  EXPECT_EQ(readall(ofs), "body");
  // Without the flag in Netztyp the header is not consulted.
  dbwritenint(mbase, mb_netztyp, 2);
  EXPECT_EQ(readall(ofs), (getreps(304, "10") + "\r\n").substr(0, 40));
}

TEST_F(Store, IsoConversion)
{
  addmsg(10, zmsg("\xe4"), 1, 2 | 0x2000);
  const int32_t hdsize = static_cast<int32_t>(zmsg("\xe4").size()) - 1;
  EXPECT_EQ(readall(hdsize, true), "\x84");
  EXPECT_EQ(readall(hdsize), "\xe4");
}

TEST_F(Store, RewriteLastShortensOthersAppend)
{
  const int32_t a = addmsg(10, "AAAAAAAAAA", 5);
  const int32_t b = addmsg(10, "BBBBBBBBBB", 5);
  spit(path("new.txt"), "bbb");
  dbgo(mbase, b);
  xwrite(path("new.txt"));
  EXPECT_EQ(slurp(path("MPUFFER.10")), "AAAAAAAAAAbbb");
  EXPECT_EQ(dbreadintn(mbase, mb_adresse), 10);
  EXPECT_EQ(dbreadintn(mbase, mb_msgsize), 3);
  spit(path("new.txt"), "aa");
  dbgo(mbase, a);
  xwrite(path("new.txt"));
  EXPECT_EQ(slurp(path("MPUFFER.10")), "AAAAAAAAAAbbbaa");
  EXPECT_EQ(dbreadintn(mbase, mb_adresse), 13);
  // A new text that cannot be read changes nothing.
  dbgo(mbase, b);
  xwrite(path("missing.txt"));
  EXPECT_EQ(slurp(path("MPUFFER.10")), "AAAAAAAAAAbbbaa");
  EXPECT_EQ(dbreadintn(mbase, mb_adresse), 10);
  EXPECT_EQ(dbreadintn(mbase, mb_msgsize), 3);
  // A missing store is created.
  addrec(15, 0, 0, 0);
  xwrite(path("new.txt"));
  EXPECT_EQ(slurp(path("MPUFFER.15")), "aa");
}

TEST_F(Store, SharedTextSurvivesRewrite)
{
  const int32_t first = addmsg(10, "shared text", 4);
  const int32_t copy = addrec(10, 0, 11, 4);  // a crossposted copy of the same bytes
  spit(path("new.txt"), "new");
  dbgo(mbase, first);
  xwrite(path("new.txt"));
  dbwritenint(mbase, mb_groesse, 3);
  EXPECT_EQ(dbreadintn(mbase, mb_adresse), 11);
  dbgo(mbase, copy);
  EXPECT_EQ(readall(0), "shared text");
  dbgo(mbase, first);
  EXPECT_EQ(readall(0), "new");
}

TEST_F(Store, RewriteReadsOnlyTheRowsThatMayShareItsText)
{
  for (int i = 0; i < 20; ++i) addmsg(11, "other " + std::to_string(i), 3);
  // Files the current row under id key k in the reference table.
  auto file = [](int32_t k) {
    dbwritenstr(mbase, mb_msgid, dblongstr(k) + "@id");
    dbflush(mbase);
    addnewbezug(dbrecno(mbase), k, 0, 0);
  };
  spit(path("new.txt"), "nn");

  // Not the last text of its store: nobody is asked.
  const int32_t a = addmsg(10, "AAAAAAAAAA", 5);
  addmsg(10, "BBBBBBBBBB", 5);
  dbgo(mbase, a);
  EXPECT_TRUE(xwrite(path("new.txt")));
  EXPECT_EQ(xwritesharedrows(), 0);
  EXPECT_EQ(slurp(path("MPUFFER.10")), "AAAAAAAAAABBBBBBBBBBnn");

  // The last text, filed under its id alone: no row read, moved down.
  addmsg(12, "CCCCCCCCCC", 5);
  file(7);
  EXPECT_TRUE(xwrite(path("new.txt")));
  EXPECT_EQ(xwritesharedrows(), 0);
  EXPECT_EQ(slurp(path("MPUFFER.12")), "nn");
  EXPECT_EQ(dbreadintn(mbase, mb_adresse), 0);

  // A copy and another text under the same id: those two are read, the
  // copy keeps the old text.
  const int32_t s = addmsg(14, "SSSSSSSSSS", 5);
  file(9);
  addmsg(15, "x", 1);
  file(9);
  const int32_t copy = addrec(14, 0, 10, 5);
  file(9);
  dbgo(mbase, s);
  EXPECT_TRUE(xwrite(path("new.txt")));
  EXPECT_EQ(xwritesharedrows(), 2);
  EXPECT_EQ(slurp(path("MPUFFER.14")), "SSSSSSSSSSnn");
  EXPECT_EQ(dbreadintn(mbase, mb_adresse), 10);
  dbgo(mbase, copy);
  EXPECT_EQ(readall(0), "SSSSSSSSSS");

  // A row the reference table lacks: every other row is read.
  addmsg(16, "UUUUUUUUUU", 5);
  EXPECT_TRUE(xwrite(path("new.txt")));
  EXPECT_EQ(xwritesharedrows(), dbreccount(mbase) - 1);
  EXPECT_EQ(slurp(path("MPUFFER.16")), "nn");
}

TEST_F(Store, ReorgFlags)
{
  addmsg(3, "x", 1, 0);
  wrkilled();
  std::string flags = slurp(path("REORG.DAT"));
  ASSERT_EQ(flags.size(), 20u);
  EXPECT_EQ(flags[3], 1);
  EXPECT_EQ(flags.find('\1', 4), std::string::npos);
  // Already flagged: the file is left alone.
  spit(path("REORG.DAT"), std::string(3, '\0') + "\1");
  wrkilled();
  EXPECT_EQ(slurp(path("REORG.DAT")), std::string(3, '\0') + "\1");
}

TEST_F(Store, Sizes)
{
  spit(path("MPUFFER.0"), "12345");
  spit(path("MPUFFER.19"), "1");
  getablsizes();
  EXPECT_EQ(ablsize[0], 5);
  EXPECT_EQ(ablsize[1], 0);
  EXPECT_EQ(ablsize[19], 1);
}

TEST_F(Store, WriteErrorIsReported)
{
  addmsg(10, "message", 3);
  spit(path("ro.txt"), "");
  DosFile f(path("ro.txt"));
  ASSERT_TRUE(f.reset(1, fmRead));
  EXPECT_FALSE(xreadf(0, f));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("XReadF: ", 0), 0u);
}

TEST_F(Store, XreadAppends)
{
  addrec(16, 0, 5, 1);  // its store is missing: an error box, no output
  EXPECT_EQ(readall(0), "");
  EXPECT_EQ(errors, (std::vector<std::string>{getreps(305, "16")}));

  addmsg(10, "message", 3);
  spit(path("x.txt"), "old ");
  EXPECT_TRUE(xread(path("x.txt"), true));
  EXPECT_EQ(slurp(path("x.txt")), "old message");
  EXPECT_TRUE(xread(path("x.txt"), false));
  EXPECT_EQ(slurp(path("x.txt")), "message");
}

}  // namespace
}  // namespace dunrik
