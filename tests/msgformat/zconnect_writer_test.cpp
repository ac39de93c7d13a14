/*
 * Checks the exact header lines that THeader writes, both in the ZConnect form and in the shorter
 * Z-Netz form. Tests start from minimal(), set the fields in question, send the header through
 * write(), which splits the output at CR LF, and then search the lines with has() or hasprefix().
 * Writing takes the header by mutable reference and may change it, so a header reused within a
 * test carries over what the earlier write left in it. The time zone, the creation time switch and
 * the archive switch are process-wide, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/settings.h"
#include "keywriterfake.h"
#include "msgformat/upcalls.h"
#include "base/datetime.h"
#include "dwlib/stream.h"
#include "msgformat/header.h"
#include "msgformat/nettype.h"

namespace dunrik {
namespace {

class ZWriter : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resetsettings();
    resetdatetimeunit();
    resetunder("msgformat/upcalls/");
  }
  // The same reset runs after the test, so that settings such as noarchive or replaceetime don't
  // leak into a test of another suite in the same process.
  void TearDown() override { SetUp(); }

  // The net type is left to the caller because it decides the form: 0 gives the unnamed Z-Netz
  // lines, 2 plain ZConnect, 40 adds a conversion block. zdatum stays unset, so the writer has to
  // derive the EDA line from datum, which is yymmddhhmm in local time.
  static THeader minimal(uint8_t nt)
  {
    THeader hd;
    hd.netztyp = nt;
    hd.empfaenger = {"user@example.org"};
    hd.absender = "me@example.net";
    hd.betreff = "Subject";
    hd.datum = "2401011200";
    hd.msgid = "id1@example.net";
    hd.typ = "T";
    return hd;
  }

  // The lines written, without their CR LF; the raw bytes in raw.
  static std::vector<std::string> write(THeader& hd, std::string* raw = nullptr, bool z38 = false)
  {
    TMemoryStream s;
    if (z38)
      hd.WriteZ38(s);
    else
      hd.WriteToStream(s);
    if (raw) *raw = s.data();
    std::vector<std::string> lines;
    const std::string& d = s.data();
    size_t start = 0;
    while (start < d.size()) {
      size_t e = d.find("\r\n", start);
      EXPECT_NE(e, std::string::npos) << "unterminated line";
      // EXPECT_NE records the failure but goes on. Without this break, npos + 2 would wrap round
      // to 1 and the loop would start over near the front of the data.
      if (e == std::string::npos) break;
      // The blank line that ends a ZConnect header is kept as an empty string. A lone CR or LF
      // stays inside its line, where the tests for stray line ends can count it.
      lines.push_back(d.substr(start, e - start));
      start = e + 2;
    }
    return lines;
  }

  static bool has(const std::vector<std::string>& lines, const std::string& line)
  {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  static bool hasprefix(const std::vector<std::string>& lines, const std::string& prefix)
  {
    // rfind with position 0 can match only at the start of the line, so this is a starts-with test
    // that doesn't search the rest.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }
};

TEST_F(ZWriter, MinimalHeaderInOrder)
{
  THeader hd = minimal(2);
  setdwtimezone("W+1");
  // The whole vector is compared, so order and completeness count too. Noon at W+1 is 11:00
  // universal time, hence 110000 with the zone appended. ROT appears with nothing after it because
  // no path was set.
  EXPECT_EQ(write(hd), (std::vector<std::string>{"EMP: user@example.org", "ABS: me@example.net", "BET: Subject",
                                                  "EDA: 20240101110000W+1", "MID: id1@example.net", "ROT: ",
                                                  "LEN: 0", ""}));
  EXPECT_EQ(hd.zdatum, "20240101110000W+1");
  // A half-hour zone: universal time is off by hours and minutes.
  setdwtimezone("W+5:30");
  // The first write has already filled zdatum, yet the date is worked out again from datum,
  // because orgdate isn't set: 12:00 less 5:30 is 06:30.
  EXPECT_TRUE(has(write(hd), "EDA: 20240101063000W+5:30"));
  // Empty fields still give their line.
  THeader empty;
  empty.netztyp = 2;
  auto lines = write(empty);
  for (const char* l : {"BET: ", "MID: ", "ROT: ", "LEN: 0"}) EXPECT_TRUE(has(lines, l)) << l;
}

TEST_F(ZWriter, CreationTimeSettingAndOriginalDate)
{
  replaceetime = true;
  THeader hd = minimal(2);
  // Two-digit years are spread over two centuries: 99 becomes 1999 here and 05 becomes 2005 below.
  hd.datum = "9912311200";
  EXPECT_TRUE(has(write(hd), "EDA: 19991231120000W+0"));
  hd.datum = "0506071200";
  EXPECT_TRUE(has(write(hd), "EDA: 20050607120000W+0"));
  // With orgdate set, zdatum goes out unchanged, zone included, and datum, which still says 2005,
  // is ignored.
  hd.orgdate = true;
  hd.zdatum = "20010101000000S+2";
  EXPECT_TRUE(has(write(hd), "EDA: 20010101000000S+2"));
}

TEST_F(ZWriter, BoardCapitals)
{
  THeader hd = minimal(2);
  // The four recipients differ in how they are treated: the /de/ board is capitalised in the
  // header as well, /other only in the written line, and the address without a leading slash keeps
  // its case. The hex escape ends before the i, which is no hex digit.
  hd.empfaenger = {"/de/board", "x@y.de", "/other", "/\xAFintern"};
  auto lines = write(hd);
  EXPECT_EQ(hd.empfaenger[0], "/DE/BOARD");  // the header itself changes
  EXPECT_EQ(hd.empfaenger[2], "/other");
  for (const char* l : {"EMP: /DE/BOARD", "EMP: x@y.de", "EMP: /OTHER", "EMP: /\xAFINTERN"}) EXPECT_TRUE(has(lines, l)) << l;

  hd = minimal(40);
  hd.empfaenger = {"/de/board"};
  EXPECT_TRUE(has(write(hd), "EMP: /de/board"));
  // Even as the first recipient and on net type 2, this board is capitalised in the output only;
  // the header keeps its spelling.
  hd.empfaenger = {"/\xAFintern"};
  hd.netztyp = 2;
  write(hd);
  EXPECT_EQ(hd.empfaenger[0], "/\xAFintern");
}

TEST_F(ZWriter, ReplyAddress)
{
  // No line is expected when the reply address equals the sender, when it merely begins with the
  // sender, or when the sender is empty. In the last case the spaces before the bracket shrink to
  // one and those at the end go, while the spaces inside the brackets stay.
  struct Case {
    const char* absender;
    const char* replyto;
    const char* line;  // nullptr: no line
  } cases[] = {
      {"me@x.de", "me@x.de", nullptr},
      {"me@x.de", "me@x.de.other", nullptr},
      {"", "other@y.de", nullptr},
      {"me@x.de", "other@y.de", "ANTWORT-AN: other@y.de"},
      {"me@x.de", "other@y.de    (  Real Name )  ", "ANTWORT-AN: other@y.de (  Real Name )"},
  };
  for (const Case& c : cases) {
    // A new header for each case, since a write may alter the one it is given.
    THeader hd = minimal(2);
    hd.absender = c.absender;
    hd.replyto = c.replyto;
    auto lines = write(hd);
    if (c.line)
      EXPECT_TRUE(has(lines, c.line)) << c.replyto;
    else
      EXPECT_FALSE(hasprefix(lines, "ANTWORT-AN")) << c.replyto;
  }
}

TEST_F(ZWriter, MimeLinesByNetType)
{
  THeader hd = minimal(40);
  // On net type 40 the content type and encoding travel in U- lines. TYP and MIME-Type are left
  // out, but MIME-Encoding is still written for this type.
  hd.typ = "M";
  hd.mime.ctype = "text/plain";
  hd.mime.encoding = TMimeEncoding::MimeEncodingQuotedPrintable;
  auto lines = write(hd);
  EXPECT_FALSE(hasprefix(lines, "TYP:"));
  EXPECT_TRUE(has(lines, "U-Content-Type: text/plain"));
  EXPECT_TRUE(has(lines, "U-Content-Transfer-Encoding: quoted-printable"));
  EXPECT_TRUE(has(lines, "MIME-Encoding: quoted-printable"));  // TYP "M"
  EXPECT_FALSE(hasprefix(lines, "MIME-Type:"));

  // The same header on net type 2 now gets the TYP and MIME-Type lines as well, so the net type
  // alone makes the difference.
  hd.netztyp = 2;
  lines = write(hd);
  EXPECT_TRUE(has(lines, "TYP: MIME"));
  EXPECT_TRUE(has(lines, "MIME-Type: text/plain"));
  EXPECT_TRUE(has(lines, "MIME-Encoding: quoted-printable"));

  // A boundary alone makes a multipart/mixed content type with it.
  hd = minimal(2);
  hd.boundary = "=_b";
  hd.x_charset = "iso-8859-1";
  lines = write(hd);
  EXPECT_TRUE(has(lines, "X-DW-Boundary: =_b"));
  EXPECT_TRUE(has(lines, "U-Content-Type: multipart/mixed; boundary=\"=_b\"; charset=iso-8859-1"));
  EXPECT_TRUE(has(lines, "MIME-Type: multipart/mixed; boundary=\"=_b\"; charset=iso-8859-1"));
}

TEST_F(ZWriter, BinaryFileAndDisposition)
{
  THeader hd = minimal(2);
  hd.typ = "B";
  // The mixed case shows where the name is altered: the FILE line is in lower case, while the
  // disposition further down uses the name as stored.
  hd.datei = "Report.PDF";
  auto lines = write(hd);
  EXPECT_TRUE(has(lines, "TYP: BIN"));
  EXPECT_TRUE(has(lines, "FILE: report.pdf"));
  EXPECT_TRUE(has(lines, "U-Content-Disposition: attachment"));

  // Only the filename parameter is replaced, by the value of datei; the type inline and the size
  // parameter after it survive.
  hd.mime.disposition = "inline; filename=old.txt; size=3";
  EXPECT_TRUE(has(write(hd), "U-Content-Disposition: inline; filename=Report.PDF; size=3"));

  hd.ddatum = "20240101120000";
  EXPECT_TRUE(has(write(hd), "DDA: 20240101120000W+0"));
  // A file date that carries a zone keeps it and gets no second one.
  hd.ddatum = "20240101120000W+01";
  EXPECT_TRUE(has(write(hd), "DDA: 20240101120000W+01"));
}

TEST_F(ZWriter, AttributesOnConvertedNet)
{
  THeader hd = minimal(40);
  // The attribute word appears in X-DW-ATT as hex digits without a prefix. EB has no value until
  // wab names an address for it.
  hd.attrib = 0x1001;
  auto lines = write(hd);
  EXPECT_TRUE(has(lines, "CRYPT: QPC"));
  EXPECT_TRUE(has(lines, "EB:"));
  EXPECT_TRUE(has(lines, "X_C:"));
  EXPECT_TRUE(has(lines, "X-DW-NTP: 40"));
  EXPECT_TRUE(has(lines, "X-DW-ATT: 1001"));

  hd.wab = "fw@x.de";
  EXPECT_TRUE(has(write(hd), "EB: fw@x.de"));
  // Net type 2 has no conversion block.
  hd.netztyp = 2;
  // attrib is still 0x1001 here, so the missing line is due to the net type.
  EXPECT_FALSE(hasprefix(write(hd), "X-DW-ATT"));
}

TEST_F(ZWriter, KeywordsAndControl)
{
  THeader hd = minimal(2);
  // Entries are split at commas and trimmed, blank ones are dropped, and one of 70 characters is
  // cut to 60. That leaves three lines from five pieces of input.
  hd.keywords = " a, ,b," + std::string(70, 'k');
  auto lines = write(hd);
  std::vector<std::string> kw;
  // Offset 11 is the length of the prefix with its colon and space, so kw holds the bare keywords
  // in the order written.
  for (const auto& l : lines)
    if (l.rfind("Stichwort: ", 0) == 0) kw.push_back(l.substr(11));
  EXPECT_EQ(kw, (std::vector<std::string>{"a", "b", std::string(60, 'k')}));

  hd.attrib = 0x0020;
  // The cancel line names the last reference, r2@x, and puts it in angle brackets.
  hd.references = {"r1@x", "r2@x"};
  lines = write(hd);
  EXPECT_TRUE(has(lines, "STAT: CTL"));
  EXPECT_TRUE(has(lines, "CONTROL: cancel <r2@x>"));
}

TEST_F(ZWriter, NokopArchiveAndCharsets)
{
  noarchive = true;
  THeader hd = minimal(2);
  hd.empfaenger = {"a@x", "b@x"};
  hd.nokop = true;
  hd.charset = "ISO-8859-1";
  auto lines = write(hd);
  // The NOKOP status comes before the recipients. The charset is rewritten to its short name in
  // the header too, not just in the output.
  EXPECT_EQ(lines.front(), "STAT: NOKOP");
  EXPECT_TRUE(has(lines, "CHARSET: ISO1"));
  EXPECT_EQ(hd.charset, "ISO1");
  EXPECT_FALSE(hasprefix(lines, "U-X-No-Archive"));

  // nokop is still true, but with one board as the sole recipient its line disappears. The same
  // change brings in the no-archive line, which the two personal recipients above didn't get
  // although noarchive was set.
  hd.empfaenger = {"/BOARD"};
  hd.charset = "US-ASCII";
  lines = write(hd);
  EXPECT_FALSE(hasprefix(lines, "STAT: NOKOP"));
  EXPECT_FALSE(hasprefix(lines, "CHARSET"));
  EXPECT_TRUE(has(lines, "U-X-No-Archive: Yes"));
  hd.netztyp = 30;
  EXPECT_FALSE(hasprefix(write(hd), "U-X-No-Archive"));
}

TEST_F(ZWriter, PgpLinesThroughKeyHook)
{
  test::FakeKeyWriter keys("AAAA");
  // The fake has to be declared before the scope object: locals are destroyed in reverse order, so
  // the hook is released while the fake still exists.
  ScopedSeam<MsgformatComposer> scoped(mfcomposer, keys);
  THeader hd = minimal(2);
  hd.pgpflags = 0x03FF;
  auto lines = write(hd);
  std::vector<std::string> pgp;
  // Searching for PGP anywhere in the line also catches lines that carry it only as a value, such
  // as SIGNED and CRYPT.
  for (const auto& l : lines)
    if (l.find("PGP") != std::string::npos) pgp.push_back(l);
  EXPECT_EQ(pgp, (std::vector<std::string>{"PGP-Key-Avail:", "SIGNED: PGP", "SIGNED: PGPCLEAR", "PGP: PLEASE",
                                           "PGP: REQUEST", "PGP-PUBLIC-KEY: AAAA", "X-DW-PGP: SigOk",
                                           "X-DW-PGP: SigError", "CRYPT: PGP"}));
}

TEST_F(ZWriter, ValuesCannotAddLines)
{
  THeader hd = minimal(2);
  hd.betreff = "evil\r\nLEN: 999\r\n\r\nbody";
  // The explicit length is needed because a string built from the bare literal would end at the
  // zero byte and hold just the a.
  hd.absender = std::string("a\0b@x", 5);
  hd.uline = {"X-Foo: a\nb"};
  hd.xline = {"X-Raw: c\rd"};
  hd.empfaenger = {"x@y\r\nEMP: injected@z"};
  std::string raw;
  auto lines = write(hd, &raw);
  // Every accepted line accounts for one LF and one CR, so equal counts prove that no value left a
  // line end of its own in the output.
  EXPECT_EQ(std::count(raw.begin(), raw.end(), '\n'), static_cast<long>(lines.size()));
  EXPECT_EQ(std::count(raw.begin(), raw.end(), '\r'), static_cast<long>(lines.size()));
  EXPECT_EQ(raw.find('\0'), std::string::npos);
  // Each CR and each LF becomes one space, so one CR LF gives two spaces and the double one gives
  // four.
  EXPECT_TRUE(has(lines, "BET: evil  LEN: 999    body"));
  EXPECT_TRUE(has(lines, "EMP: x@y  EMP: injected@z"));
  EXPECT_TRUE(has(lines, "U-X-Foo: a b"));
  EXPECT_TRUE(has(lines, "X-Raw: c d"));
  // Exactly one blank line means that the subject can't end the header early and turn the
  // remaining lines into body text.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 1);
}

TEST_F(ZWriter, ZNetz38)
{
  // Net type 0 writes eight lines that have no names, so position alone tells them apart. The
  // subject is cut from 50 to 40 characters and datum goes out as it stands.
  THeader hd = minimal(0);
  hd.betreff = std::string(50, 's');
  hd.pfad = "A!B";
  hd.groesse = 12;
  std::string raw;
  auto lines = write(hd, &raw);
  EXPECT_EQ(lines, (std::vector<std::string>{"user@example.org", std::string(40, 's'), "me@example.net", "2401011200",
                                             "A!B", "id1@example.net", "T", "12"}));
  // The length is the last line; unlike the ZConnect form, no blank line follows.
  EXPECT_EQ(raw.substr(raw.size() - 4), "12\r\n");
  // Net type 2 through the Z-Netz form: the domains end in ZER.
  hd.netztyp = 2;
  // Of the domain only the part up to the first dot is kept before .ZER is added. An address
  // without a dot, like the sender below, stays as it is.
  hd.empfaenger = {"u@host.example.org"};
  hd.absender = "me@nodot";
  lines = write(hd, nullptr, true);
  EXPECT_EQ(lines[0], "u@host.ZER");
  EXPECT_EQ(lines[2], "me@nodot");
  // Net type 1 is no ZConnect net either.
  hd.netztyp = 1;
  // No z38 flag is passed here: WriteToStream picks the eight-line form itself.
  EXPECT_EQ(write(hd).size(), 8u);
}

}  // namespace
}  // namespace dunrik
