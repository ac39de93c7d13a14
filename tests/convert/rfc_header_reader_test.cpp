// The RFC header reader, the MIME evaluation of incoming messages and the
// converter's ZConnect header writer, from message text to ZConnect lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "convert/torvik/mime_incoming.h"
#include "dwlib/stream.h"
#include "msgformat/zconnect_reader.h"
#include "rfc_uz_test.h"

namespace dunrik {
namespace {

using test::convertrfc;
using test::UzOptions;

// Sends message text through the converter and checks it at two levels: the fields of the THeader
// in r.hd and the ZConnect lines in r.zc. news and sized set the options; zclines, has and withkey
// take the written header apart. Most tests follow one header line from its RFC form to both
// results. Another fills a TorvikProbe by hand to reach the writer directly, and the last two read
// the written header back with the message base's makeheader, which shows whether a foreign line
// could pass for one of the converter's own.
UzOptions news()
{
  UzOptions o;
  o.mail = false;
  return o;
}

// The size is not measured from the text: it goes into LEN as given, so a test that reads the
// result back must append a body of that many bytes. wab is the envelope sender.
UzOptions sized(int32_t groesse, const std::string& wab = "")
{
  UzOptions o;
  o.groesse = groesse;
  o.wab = wab;
  return o;
}

// Cuts at CR LF alone, so a single LF stays inside its line and makes a comparison fail. The blank
// line that ends the header becomes an empty entry; text after the last CR LF is left out.
std::vector<std::string> zclines(const std::string& zc)
{
  std::vector<std::string> lines;
  size_t pos = 0, eol;
  while ((eol = zc.find("\r\n", pos)) != std::string::npos) {
    lines.push_back(zc.substr(pos, eol - pos));
    pos = eol + 2;
  }
  return lines;
}

// Compares whole lines, so "LEN: 4" is not found in "LEN: 40" or behind a longer keyword.
bool has(const std::string& zc, const std::string& line)
{
  auto l = zclines(zc);
  return std::find(l.begin(), l.end(), line) != l.end();
}

// Values in the order written. The key must start the line, in this very case, and be followed by
// ": ", so "LEN" does not pick up "U-X-ZC-LEN: 999". A line with an empty value still counts as an
// entry.
std::vector<std::string> withkey(const std::string& zc, const std::string& key)
{
  std::vector<std::string> r;
  for (const std::string& l : zclines(zc))
    if (l.rfind(key + ": ", 0) == 0) r.push_back(l.substr(key.size() + 2));
  return r;
}

TEST(RfcHeaderReader, UnfoldingAndFields)
{
  auto r = convertrfc(
      "From: Joe <joe@x.org>\r\n"
      "Subject: one\r\n"
      "   two \r\n"
      "\tthree\r\n"
      "To: a@b.org\r\n"
      "Date: Sun, 3 Jan 1999 10:15:00 +0100 (CET)\r\n"
      "Message-ID: (c) <1@x.org> \r\n"
      "Supersedes: <0@x.org>\r\n"
      "Lines: 12\r\n"
      "X-Mailer: m1\r\n"
      "User-Agent: m2\r\n"
      "Organization: =?ISO-8859-1?Q?Gr=FC=DFe?=\r\n"
      "Encrypted: pgp\r\n"
      "X-No-Archive: Yes (please)\r\n"
      "Content-Transfer-Encoding: Quoted-Printable (qp)\r\n"
      "\r\n"
      "body\r\n");
  const THeader& hd = r.hd;
  // Each continuation is joined with one blank, and the white space around it goes.
  EXPECT_EQ(hd.betreff, "one two three");
  EXPECT_EQ(hd.absender, "joe@x.org");
  EXPECT_EQ(hd.realname, "Joe");
  EXPECT_EQ(hd.xempf, TStringList{"a@b.org"});
  // zdatum holds UTC with the sender's offset behind it, so 10:15 at +0100 becomes 0915 and W+01.
  // datum keeps the local 10:15.
  EXPECT_EQ(hd.zdatum, "19990103091500W+01");
  EXPECT_EQ(hd.datum, "9901031015");
  EXPECT_EQ(hd.msgid, "1@x.org");
  EXPECT_EQ(hd.ersetzt, "0@x.org");
  EXPECT_EQ(hd.lines, 12);
  EXPECT_EQ(hd.programm, "m1 / m2");
  // Header text ends up in code page 437: FCh becomes 81h and DFh becomes E1h. The literal is
  // split so that the final "e" is not read as part of the hex escape.
  EXPECT_EQ(hd.organisation, "Gr\x81\xE1" "e");
  EXPECT_EQ(hd.pgpflags, 1);
  EXPECT_TRUE(hd.xnoarchive);
  EXPECT_TRUE(r.qprint);
  EXPECT_EQ(r.body, "body");  // the input stands at the first body line
  EXPECT_TRUE(has(r.zc, "ABS: joe@x.org (Joe)"));
  EXPECT_TRUE(has(r.zc, "CRYPT: PGP"));
}

TEST(RfcHeaderReader, RawLinesTable)
{
  // X-ZC- gives a ZConnect keyword back, X-FTN- turns into F-, and other X- lines stay as they
  // are. A name without X- gets "U-", a foreign X-DW- line is dropped, and a line without a
  // keyword before its colon yields nothing.
  struct Case {
    const char* header;
    const char* line;  // the raw line, or "" for none
  } cases[] = {
      {"X-ZC-ORG: Foo", "ORG: Foo"},
      {"X-FTN-PID: Tosser 1", "F-PID: Tosser 1"},
      {"X-Foo: bar", "X-Foo: bar"},
      {"Comments: hi", "U-Comments: hi"},
      {"Comments:hi", "U-Comments: hi"},
      {"X-DW-Foo: x", ""},
      {"To: a@b", "U-To: a@b"},  // news
      {"Comments: =?ISO-8859-1?Q?=E4?=", "U-Comments: \x84"},
      {"no colon here", ""},
      {": colon first", ""},
  };
  for (const Case& c : cases) {
    // Read as news, because there "To:" names no recipient and is kept as a raw line; in mail it
    // would fill xempf.
    auto r = convertrfc(std::string("Subject: s\n") + c.header + "\n\n", news());
    if (*c.line)
      EXPECT_EQ(r.hd.uline, TStringList{c.line}) << c.header;
    else
      EXPECT_TRUE(r.hd.uline.empty()) << c.header;
  }
}

// A section sign (code page 437 15h) at either end of a display name is a
// character of the name, however the name is written.
TEST(RfcHeaderReader, SectionSignAtTheEdgesOfANameStays)
{
  // 15h lies below the blank, so trimming that takes every control character for white space would
  // cut the sign off. The rows try an encoded word, a comment, a quoted name and a plain one.
  struct Case {
    const char* from;
    const char* abs;
  } cases[] = {
      {"=?ISO-8859-1?Q?Paragraph_=A7?= <p@x.org>", "ABS: p@x.org (Paragraph \x15)"},
      {"p@x.org (=?UTF-8?Q?=C2=A7_5_BGB?=)", "ABS: p@x.org (\x15 5 BGB)"},
      {"\"\xA7 5\" <p@x.org>", "ABS: p@x.org (\x15 5)"},
      {"Mitte \xA7 drin <p@x.org>", "ABS: p@x.org (Mitte \x15 drin)"},
  };
  for (const Case& c : cases) {
    auto r = convertrfc(std::string("From: ") + c.from + "\nSubject: s\n\n");
    EXPECT_TRUE(has(r.zc, c.abs)) << c.from << "\n" << r.zc;
  }
}

TEST(RfcHeaderReader, SenderDefaults)
{
  // Without "From:" the envelope sender steps in, and without that a fixed placeholder, so ABS
  // still gets an address.
  EXPECT_EQ(convertrfc("Subject: x\n\n", sized(0, "env@x.org")).hd.absender, "env@x.org");
  auto none = convertrfc("Subject: x\n\n");
  EXPECT_EQ(none.hd.absender, "Unknown@Sender");
  EXPECT_TRUE(has(none.zc, "ABS: Unknown@Sender"));

  // The envelope sender stays only when it differs.
  EXPECT_EQ(convertrfc("From: A@X.org\n\n", sized(0, "a@x.org")).hd.wab, "");
  EXPECT_EQ(convertrfc("From: a@x.org\n\n", sized(0, "b@x.org")).hd.wab, "b@x.org");
  // A sender without "@" gives way to "Sender:".
  auto s = convertrfc("From: local\nSender: real@x.org\n\n");
  EXPECT_EQ(s.hd.absender, "real@x.org");
  EXPECT_TRUE(has(s.zc, "WAB: real@x.org"));
}

TEST(RfcHeaderReader, PriorityTable)
{
  // Numbers are forced into 1 to 5, so 9 gives 5 and 0 gives 1. Unknown or empty words give 0,
  // which means not set: "bulk" lets a later X-Priority: 4 through, whereas "high" stands against
  // a later 5.
  struct Case {
    const char* headers;
    int want;
  } cases[] = {
      {"X-Priority: 2 (High)", 2}, {"X-Priority: 2 High", 2}, {"Priority: urgent", 1},
      {"Priority: normal", 3},     {"Priority: Low", 5},      {"X-Priority: 9", 5},
      {"X-Priority: 0", 1},        {"X-Priority: +3", 3},     {"Priority: high\nX-Priority: 5", 1},
      {"Priority: bulk", 0},       {"Priority:", 0},          {"Priority: bulk\nX-Priority: 4", 4},
  };
  for (const Case& c : cases) {
    auto r = convertrfc(std::string(c.headers) + "\n\n");
    EXPECT_EQ(r.hd.priority, c.want) << c.headers;
    // A priority of 0 must leave no line behind, any other exactly one.
    EXPECT_EQ(withkey(r.zc, "U-X-PRIORITY").size(), c.want ? 1u : 0u) << c.headers;
  }
}

TEST(RfcHeaderReader, FollowupsInNews)
{
  // "poster" asks for private replies. They go to the Reply-To address, or to the sender if there
  // is none, as the next message shows.
  auto poster = convertrfc(
      "From: a@x.org\nReply-To: r@x.org\nNewsgroups: de.test\nFollowup-To: poster\n\n", news());
  EXPECT_TRUE(poster.hd.pm_reply);
  EXPECT_EQ(poster.hd.mailcopies, TStringList{"r@x.org"});
  EXPECT_TRUE(has(poster.zc, "STAT: PM-REPLY"));
  EXPECT_EQ(withkey(poster.zc, "DISKUSSION-IN"), TStringList{"r@x.org"});
  EXPECT_EQ(withkey(poster.zc, "ANTWORT-AN"), TStringList{"r@x.org"});

  auto noreply = convertrfc("From: a@x.org\nNewsgroups: de.test\nFollowup-To: poster\n\n", news());
  EXPECT_EQ(noreply.hd.mailcopies, TStringList{"a@x.org"});

  // A follow-up list equal to the newsgroups says nothing new and is dropped; one that names just
  // some of the groups, as in the last case, is kept.
  auto same = convertrfc("Newsgroups: de.test\nFollowup-To: de.test\n\n", news());
  EXPECT_TRUE(same.hd.followup.empty());
  EXPECT_EQ(withkey(same.zc, "EMP"), TStringList{"/de/test"});
  EXPECT_TRUE(withkey(same.zc, "DISKUSSION-IN").empty());

  auto other = convertrfc("Newsgroups: de.test,de.a\nFollowup-To: de.a\n\n", news());
  EXPECT_EQ(withkey(other.zc, "DISKUSSION-IN"), TStringList{"/de/a"});
}

TEST(RfcHeaderReader, HeaderEndsWithTheInput)
{
  EXPECT_EQ(convertrfc("From: a@x.org\nSubject: last").hd.betreff, "last");
  // The folded line is still waiting for a possible continuation when the input ends, and must not
  // be lost with it.
  EXPECT_EQ(convertrfc("From: a@x.org\nSubject: last\n folded").hd.betreff, "last folded");
  auto r = convertrfc("Subject: only\n");
  EXPECT_EQ(r.hd.betreff, "only");
}

TEST(MimeIncoming, TypesTable)
{
  // The transfer encoding helps to decide the type: application/octet-stream is binary with base64
  // but text with 8bit. A missing charset or "unknown-8bit" is taken as windows-1252. An
  // unsupported one is kept and reported in error, and the message is converted all the same.
  struct Case {
    const char* headers;
    const char* typ;
    const char* charset;
    const char* error;
    bool qprint, b64;
  } cases[] = {
      {"", "T", "windows-1252", "", false, false},
      {"Content-Type: text/plain; charset=unknown-8bit", "T", "windows-1252", "", false, false},
      {"Content-Type: text/plain; charset=x-martian", "T", "x-martian", "Unsupported character set: x-martian", false,
       false},
      {"Content-Type: text/plain; charset=\"ISO-8859-15\"\nContent-Transfer-Encoding: base64", "T", "ISO-8859-15", "",
       false, true},
      {"Content-Type: application/octet-stream; name=a.zip\nContent-Transfer-Encoding: base64", "B", "", "", false,
       true},
      {"Content-Type: application/octet-stream; name=a.zip\nContent-Transfer-Encoding: 8bit", "T", "", "", false, false},
      {"Content-Type: image/png", "B", "", "", false, false},
      {"Content-Type: message/rfc822\nContent-Transfer-Encoding: base64", "T", "", "", false, true},
      // a multipart body is never decoded
      {"Content-Type: Multipart/Mixed; boundary=\"b1\"\nContent-Transfer-Encoding: quoted-printable", "M", "", "",
       false, false},
      {"Content-Type: multipart/signed; boundary=\"b1\"\nContent-Transfer-Encoding: base64", "M", "", "", false,
       false},
  };
  for (const Case& c : cases) {
    auto r = convertrfc(std::string("Subject: s\n") + c.headers + "\n\n");
    EXPECT_EQ(r.hd.typ, c.typ) << c.headers;
    EXPECT_EQ(r.hd.x_charset, c.charset) << c.headers;
    EXPECT_EQ(r.hd.error, c.error) << c.headers;
    EXPECT_EQ(r.qprint, c.qprint) << c.headers;
    EXPECT_EQ(r.b64, c.b64) << c.headers;
  }

  auto bin = convertrfc(
      "Content-Type: application/octet-stream; name=a.zip; x-date=\"3 Jan 1999 10:15:00 +0000\"\n"
      "Content-Transfer-Encoding: base64\n\n");
  EXPECT_EQ(bin.hd.datei, "a.zip");
  // The file's date comes from the x-date parameter and is written in the same form as the message
  // date.
  EXPECT_EQ(bin.hd.ddatum, "19990103101500W+00");
  EXPECT_TRUE(has(bin.zc, "TYP: BIN"));
  EXPECT_TRUE(has(bin.zc, "FILE: a.zip"));
  EXPECT_TRUE(has(bin.zc, "U-Content-Type: application/octet-stream; name=a.zip; x-date=\"3 Jan 1999 10:15:00 +0000\""));
  EXPECT_TRUE(has(bin.zc, "U-Content-Disposition: attachment; filename=a.zip"));  // the name goes with it
  EXPECT_TRUE(has(bin.zc, "U-Content-Transfer-Encoding: base64"));
  // An empty name counts as missing, so x-filename supplies the file name.
  EXPECT_EQ(convertrfc("Content-Type: text/plain; x-filename=b.txt; name=\"\"\n\n").hd.datei, "b.txt");

  auto multi = convertrfc("Content-Type: multipart/mixed; boundary=\"=_b1\"\nContent-Transfer-Encoding: 7bit\n\n");
  // The boundary is stored without its quotes. For a multipart message the type and encoding go
  // out as MIME-Type and MIME-Encoding, not as the U-Content- lines a single part gets.
  EXPECT_EQ(multi.hd.boundary, "=_b1");
  EXPECT_TRUE(has(multi.zc, "MIME-Type: multipart/mixed; boundary=\"=_b1\""));
  EXPECT_TRUE(has(multi.zc, "MIME-Encoding: 7bit"));
  EXPECT_TRUE(has(multi.zc, "X-DW-Boundary: =_b1"));
}

TEST(MimeIncoming, DecodeLineTable)
{
  // Lines come in without their line end and plain text gets CR LF added. Quoted-printable drops
  // blanks at the end, and a final "=" suppresses the line end. Base64 whose length is no multiple
  // of four, like "ab" or "abcde", stays as it is.
  struct Case {
    const char* line;
    bool qprint, b64;
    std::string want;
  } cases[] = {
      {"plain", false, false, "plain\r\n"},
      {"Gr=FC=DFe  ", true, false, "Gr\xFC\xDF" "e\r\n"},
      {"soft=", true, false, "soft"},
      {"aGFsbG8=", false, true, "hallo"},
      {"aGFsbG8gd2VsdA==", false, true, "hallo welt"},
      {"", false, true, ""},  // binary data never grows by a line end
      {"ab", false, true, "ab"},
      {"abcde", false, true, "abcde"},
  };
  for (const Case& c : cases) {
    std::string s = c.line;
    // Decodes in place and leaves the character set alone: FCh stays FCh here, unlike in the
    // header fields.
    zcrfc::decodeline(s, c.qprint, c.b64);
    EXPECT_EQ(s, c.want) << c.line;
  }
}

TEST(ZcHeaderWriter, LinesInOrder)
{
  auto r = convertrfc(
      "From: Joe Public <joe@x.org>\n"
      "To: a@b.org\n"
      "Subject: Hi\n"
      "Date: Sun, 3 Jan 1999 10:15:00 +0100\n"
      "Message-ID: <1@x.org>\n"
      "Cc: carl@y.org\n"
      "References: <r1@x> <r2@x>\n"
      "In-Reply-To: <r3@x>\n"
      "Keywords: a, b,, c\n"
      "Disposition-Notification-To: joe@x.org\n"
      "X-DW-CTL: 42\n"
      "Received: from hosta by hostb; Sun\n"
      "\n",
      sized(5, "env@x.org"));
  // Compared as one text, so a line that moves, doubles or goes missing fails the test. The
  // In-Reply-To id r3@x comes last among the references, the empty keyword is skipped, and a
  // message without MIME headers still gets a charset and a content type.
  std::string want =
      "EMP: a@b.org\r\n"
      "ABS: joe@x.org (Joe Public)\r\n"
      "WAB: env@x.org\r\n"
      "BET: Hi\r\n"
      "ROT: hostb!hosta\r\n"
      "MID: 1@x.org\r\n"
      "EDA: 19990103091500W+01\r\n"
      "LEN: 5\r\n"
      "BEZ: r1@x\r\n"
      "BEZ: r2@x\r\n"
      "BEZ: r3@x\r\n"
      "EB: \r\n"
      "STICHWORT: a\r\n"
      "STICHWORT: b\r\n"
      "STICHWORT: c\r\n"
      "X-DW-Charset: windows-1252\r\n"
      "U-Content-Type: text/plain\r\n"
      "KOP: carl@y.org\r\n"
      "U-Received: from hosta by hostb; Sun\r\n"
      "X-DW-NTP: 0\r\n"
      "X-DW-CTL: 42\r\n"
      "\r\n";
  EXPECT_EQ(r.zc, want);
  EXPECT_TRUE(r.hd.inreplyto.empty());

  // An In-Reply-To id among the references keeps its place.
  auto known = convertrfc("References: <r1@x> <r2@x>\nIn-Reply-To: <r1@x>\n\n");
  EXPECT_EQ(withkey(known.zc, "BEZ"), (TStringList{"r1@x", "r2@x"}));
}

TEST(ZcHeaderWriter, RecipientsAndDiscussion)
{
  auto nobody = convertrfc("To: nobody at all\n\n");
  EXPECT_EQ(withkey(nobody.zc, "EMP"), TStringList{"nobody at all"});  // refused by the caller
  auto empty = convertrfc("Subject: x\n\n");
  // A message that names no recipient at all goes to a fixed board, so that the header still has
  // an EMP line.
  EXPECT_EQ(withkey(empty.zc, "EMP"), TStringList{"/UNZUSTELLBAR"});

  auto refused = convertrfc("Newsgroups: de.a\nMail-Copies-To: nobody\n\n", news());
  EXPECT_TRUE(has(refused.zc, "U-Mail-Copies-To: nobody"));
  EXPECT_TRUE(withkey(refused.zc, "DISKUSSION-IN").empty());

  auto copies = convertrfc("Newsgroups: de.a,de.b\nMail-Copies-To: Me <me@x.org>\n\n", news());
  // The copy address comes first and the newsgroups follow, although there is no Followup-To; with
  // the address alone the discussion would leave the groups.
  EXPECT_EQ(withkey(copies.zc, "DISKUSSION-IN"), (TStringList{"me@x.org", "/de/a", "/de/b"}));
}

TEST(ZcHeaderWriter, AttributesAndCounters)
{
  test::TorvikProbe t;
  test::Scratch dir;
  t.f2.assign(dir / "out");
  t.f2.rewrite(1);
  t.hd.absender = "a@b";
  // The bits are taken out of attrib while the header is written. Nothing remains afterwards, so
  // no X-DW-ATT line appears.
  t.hd.attrib = 0x3000;
  t.hd.netztyp = 40;
  t.hd.control = "Cancel <x@y>";
  // The empty entry must not produce an EMP line without an address.
  t.hd.xempf = {"a@b", ""};
  // The first entry begins with the recipient a@b, case aside, and gives no OEM line; the second
  // names someone else and is kept.
  t.hd.xoem = {"A@B.extra", "other@c"};
  t.hd.mime.disposition = "attachment; filename=\"old name.bin\"";
  // The file name in datei replaces the one in the disposition, which otherwise would still
  // announce "old name.bin".
  t.hd.datei = "new.bin";
  t.writeheader();
  // The writer collects its output in a buffer; without this call before close, bytes still held
  // there would be missing from the file read below.
  t.flushoutbuf();
  t.f2.close();
  std::string zc = test::slurp(dir / "out");
  EXPECT_TRUE(has(zc, "STAT: EB"));
  EXPECT_TRUE(withkey(zc, "X-DW-ATT").empty());
  EXPECT_EQ(t.hd.attrib, 0);
  EXPECT_TRUE(has(zc, "X-DW-NTP: 40"));
  EXPECT_TRUE(has(zc, "STAT: CTL"));
  EXPECT_TRUE(has(zc, "CONTROL: Cancel <x@y>"));
  EXPECT_EQ(withkey(zc, "EMP"), TStringList{"a@b"});
  EXPECT_EQ(withkey(zc, "OEM"), TStringList{"other@c"});
  EXPECT_EQ(withkey(zc, "BET"), TStringList{""});  // always written
  EXPECT_EQ(withkey(zc, "U-Content-Disposition"), TStringList{"attachment; filename=new.bin"});
}

// No incoming header adds a length, recipient or control line: the buffer
// still reads as one message with its own length and recipients.
TEST(ZcHeaderWriter, IncomingHeadersNeverForgeStructure)
{
  // The same keyword is tried in lower case, with a blank before the colon, with a control
  // character and as an encoded word. The Comments line hides an encoded CR LF: if that survived
  // decoding, "LEN: 5" would start a line of its own.
  auto r = convertrfc(
      "From: a@x.org\n"
      "To: me@y.org\n"
      "X-ZC-LEN: 999\n"
      "X-ZC-EMP: evil@z.org\n"
      "X-ZC-OEM: evil@z.org\n"
      "X-ZC-KOP: evil@z.org\n"
      "X-ZC-KOM: 3\n"
      "X-ZC-len : 998\n"
      "X-ZC-\x01LEN: 997\n"
      "X-ZC-=?us-ascii?q?LEN?=: 996\n"
      "X-ZC-STAT: CTL\n"
      "X-ZC-Control: cancel <victim@x>\n"
      "X-ZC-X-DW-ATT: 0020\n"
      "X-ZC-CRYPT: PGP\n"
      "X-ZC-TYP: BIN\n"
      "X-ZC-: empty\n"
      "X-ZC-ORG: kept\n"
      "X-DW-NTP: 3\n"
      "Comments: =?us-ascii?q?=0D=0ALEN:_5?=\n"
      "\n",
      sized(4));
  EXPECT_EQ(withkey(r.zc, "LEN"), TStringList{"4"});
  EXPECT_TRUE(has(r.zc, "U-X-ZC-LEN: 999"));
  EXPECT_TRUE(has(r.zc, "=?us-ascii?q?LEN?=: 996"));  // the keyword is never decoded
  EXPECT_TRUE(has(r.zc, "ORG: kept"));

  // The four bytes of body match sized(4), so the reader sees one complete message.
  TMemoryStream in(r.zc + "body");
  THeader back;
  int64_t size = 0;
  bool ok = false;
  makeheader(true, in, 0, size, back, ok, false, false);
  EXPECT_TRUE(ok);
  // The reader's header length equals all that was written, so no line ended the header early and
  // pushed the rest into the body.
  EXPECT_EQ(size, static_cast<int64_t>(r.zc.size()));
  EXPECT_EQ(back.groesse, 4);
  EXPECT_EQ(back.komlen, 0);
  EXPECT_EQ(back.empfaenger, TStringList{"me@y.org"});
  EXPECT_TRUE(back.kopien.empty());
  EXPECT_TRUE(back.oem.empty());
  EXPECT_EQ(back.attrib, 0);
  // The incoming X-DW-NTP: 3 must not get through: the value read back is the converter's own 0.
  EXPECT_EQ(back.netztyp, 0);
  EXPECT_EQ(back.typ, "T");
  EXPECT_TRUE(back.control.empty());
  EXPECT_TRUE(back.crypt.method.empty());
}

// Nor does it stand in for the sender, subject, path, id or date the
// converter writes itself: each forged line stays an RFC line, and the
// message reads back with the values of its own header.
TEST(ZcHeaderWriter, IncomingHeadersNeverForgeOwnLines)
{
  auto r = convertrfc(
      "From: Real <real@x.org>\n"
      "To: me@y.org\n"
      "Subject: real subject\n"
      "Message-ID: <real@x.org>\n"
      "Date: Tue, 1 Dec 2026 10:00:00 +0000\n"
      "Path: real!path\n"
      "X-ZC-ABS: boss@bank.example (The Boss)\n"
      "X-ZC-BET: forged subject\n"
      "X-ZC-MID: victim@x.org\n"
      "X-ZC-EDA: 19990101000000Z\n"
      "X-ZC-ROT: forged!path\n"
      "X-ZC-O-ROT: forged\n"
      "X-ZC-WAB: boss@bank.example\n"
      "X-ZC-ABR: The Boss\n"
      "X-ZC-ERSETZT: victim@x.org\n"
      "X-ZC-U-Sender: boss@bank.example\n"
      "X-ZC-bet : forged subject\n"
      "\n",
      sized(0));
  // Each forged line must still be there once under its U-X-ZC- name, which shows that it was
  // renamed and not lost. The lower-case "bet" does not add to the count, as withkey heeds case.
  for (const char* key : {"ABS", "BET", "MID", "EDA", "ROT", "O-ROT", "WAB", "ABR", "ERSETZT", "U-Sender"})
    EXPECT_EQ(withkey(r.zc, std::string("U-X-ZC-") + key).size(), 1u) << key;
  EXPECT_EQ(withkey(r.zc, "ABS"), TStringList{"real@x.org (Real)"});
  EXPECT_EQ(withkey(r.zc, "BET"), TStringList{"real subject"});
  EXPECT_EQ(withkey(r.zc, "MID"), TStringList{"real@x.org"});
  EXPECT_EQ(withkey(r.zc, "ROT"), TStringList{"real!path"});
  EXPECT_EQ(withkey(r.zc, "EDA").size(), 1u);
  EXPECT_TRUE(withkey(r.zc, "O-ROT").empty());
  // No envelope sender was given, so a WAB line here could come from nothing but the forged
  // header.
  EXPECT_TRUE(withkey(r.zc, "WAB").empty());
  EXPECT_TRUE(withkey(r.zc, "ERSETZT").empty());
  EXPECT_TRUE(withkey(r.zc, "U-Sender").empty());

  TMemoryStream in(r.zc);
  THeader back;
  int64_t size = 0;
  bool ok = false;
  // Reading back checks more than the text: the reader must take sender, subject, id and path from
  // the message's own lines, with the renamed ones standing beside them.
  makeheader(true, in, 0, size, back, ok, false, false);
  EXPECT_TRUE(ok);
  EXPECT_EQ(back.absender, "real@x.org");
  EXPECT_EQ(back.realname, "Real");
  EXPECT_EQ(back.betreff, "real subject");
  EXPECT_EQ(back.msgid, "real@x.org");
  EXPECT_EQ(back.pfad, "real!path");
  EXPECT_NE(back.zdatum, "19990101000000Z");
  EXPECT_TRUE(back.wab.empty());
  EXPECT_TRUE(back.ersetzt.empty());
}

}  // namespace
}  // namespace dunrik
