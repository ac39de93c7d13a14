/*
 * Feeds hand-built header buffers to makeheader and checks the fields, the reported size and the
 * ok flag that come back. The msg helper joins lines into a header with its closing empty line,
 * and readhd runs the reader on a memory stream and returns its results as one value. Reader
 * limits and custom header names are global settings, so the fixture resets the settings around
 * each of its tests. The cases go from plain headers through damaged or oversized input to a data
 * file that is walked message by message.
 */
#include "base/settings.h"
#include "msgformat/zconnect_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "dwlib/stream.h"
#include "msgformat/header.h"

namespace dunrik {
namespace {

struct Read {
  THeader hd;
  // Starts at -1, which no header can measure, so a size the reader did not set is not taken for
  // the 0 expected of empty data.
  int64_t size = -1;
  bool ok = false;
};

// The position is set before the read because the header is taken from where the stream stands.
// The one conv argument feeds both trailing flags of makeheader, so these tests cannot switch them
// separately.
Read readhd(const std::string& buffer, int32_t nrof = 0, bool zconnect = true, bool conv = false, int64_t at = 0)
{
  TMemoryStream s(buffer);
  s.setposition(at);
  Read r;
  makeheader(zconnect, s, nrof, r.size, r.hd, r.ok, conv, conv);
  return r;
}

// Header lines joined with CR LF, the empty line and the body.
std::string msg(std::initializer_list<std::string> lines, const std::string& body = "")
{
  std::string r;
  for (const std::string& l : lines) r += l + "\r\n";
  // The extra CR LF is the empty line that ends the header: msg({"LEN: 0"}) gives "LEN:
  // 0\r\n\r\n", ten bytes.
  return r + "\r\n" + body;
}

class ZReader : public ::testing::Test {
 protected:
  // Runs before and after each test, because some tests write to global settings such as
  // mheadercustom.
  void SetUp() override { resetsettings(); }
  void TearDown() override { resetsettings(); }
};

TEST_F(ZReader, BasicHeaderAndSize)
{
  std::string h = msg({"EMP: user@example.org", "ABS: me@example.net (Me Myself)", "BET: Subject",
                       "EDA: 20231231233000W+1", "MID: id@x", "ROT: a!b", "LEN: 5"});
  // Five body bytes match LEN, and the text behind them belongs to something else. The size covers
  // the header up to and including its empty line; the body length is reported apart from it in
  // groesse.
  Read r = readhd(h + "Hallo" + "next message");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.size, static_cast<int64_t>(h.size()));
  EXPECT_EQ(r.hd.netztyp, 2);
  EXPECT_EQ(r.hd.typ, "T");
  EXPECT_EQ(r.hd.empfaenger, (TStringList{"user@example.org"}));
  EXPECT_EQ(r.hd.absender, "me@example.net");
  EXPECT_EQ(r.hd.realname, "Me Myself");
  EXPECT_EQ(r.hd.zdatum, "20231231233000W+1");
  // The digits of zdatum are universal time: 23:30 on 31 December plus one hour is 00:30 on 1
  // January 2024, written with a two-digit year as 2401010030.
  EXPECT_EQ(r.hd.datum, "2401010030");
  EXPECT_EQ(r.hd.pfad, "a!b");
  EXPECT_EQ(r.hd.groesse, 5);
  // A half-hour zone moves the local date by hours and minutes.
  r = readhd(msg({"EDA: 20231231233000W-5:30", "LEN: 0"}));
  // 23:30 minus 5:30 is 18:00 on the same day, so the minutes of the zone must carry the sign of
  // its hours.
  EXPECT_EQ(r.hd.datum, "2312311800");
}

TEST_F(ZReader, LineEnds)
{
  std::string crlf = msg({"EMP: a@b", "BET: x", "LEN: 1"}, "y");
  // A CR alone ends a line just as CR LF does, and two in a row form the empty line. The body is
  // the single byte "y", hence the size of the buffer minus one below.
  std::string cr = "EMP: a@b\rBET: x\rLEN: 1\r\ry";
  Read a = readhd(crlf), b = readhd(cr);
  EXPECT_TRUE(b.ok);
  EXPECT_EQ(b.hd.betreff, a.hd.betreff);
  EXPECT_EQ(b.size, static_cast<int64_t>(cr.size()) - 1);
  // A LF alone is part of the line: the BET line swallows the next one.
  Read c = readhd("EMP: a@b\r\nBET: x\nMID: m\r\nLEN: 0\r\n\r\n");
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.hd.betreff, "x\nMID: m");
  EXPECT_EQ(c.hd.msgid, "");
  // Lines longer than a read block and lines across block boundaries.
  std::string big(5000, 'b');
  Read d = readhd(msg({"EMP: a@b", "BET: " + big, "LEN: 0"}));
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.hd.betreff, big);
  std::string pad(2041, 'p');
  Read e = readhd(msg({"BET: " + pad, "MID: m", "LEN: 0"}));  // CR LF split across blocks
  EXPECT_TRUE(e.ok);
  EXPECT_EQ(e.hd.msgid, "m");
  // 2041 bytes of value, 5 for "BET: ", 2 for its CR LF, 8 each for the MID and LEN lines, and 2
  // for the empty line: 2066 in all.
  EXPECT_EQ(e.size, static_cast<int64_t>(pad.size() + 5 + 2 + 8 + 8 + 2));
}

TEST_F(ZReader, ShortLinesControlCharactersAndDamage)
{
  // "X_C:" and "ab" are passed over without damage and leave nothing in zline, and the control
  // character before BET is dropped. The literal is split because "\x01BE" would otherwise be read
  // as one longer hex escape.
  Read r = readhd(msg({"EMP: a@b", "X_C:", "ab", "\x01" "BET: x", "LEN: 0"}));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.hd.betreff, "x");
  EXPECT_TRUE(r.hd.zline.empty());

  std::string damaged = "EMP: a@b\r\nno colon\r\nBET: later\r\n\r\n";
  Read d = readhd(damaged);
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.hd.empfaenger, (TStringList{"a@b"}));
  EXPECT_EQ(d.hd.betreff, "");
  // Ten bytes for the EMP line and ten for "no colon" with its CR LF, so the damaged line itself
  // is counted. Fields read before it stay filled, while the BET line behind it is not read.
  EXPECT_EQ(d.size, 20);  // up to the damaged line
  EXPECT_FALSE(readhd(msg({":value"})).ok);
}

TEST_F(ZReader, Recipients)
{
  // A name in parentheses is cut from a mail address, but on a board, which has no @, the
  // parentheses are part of the value.
  Read r = readhd(msg({"EMP: a@x.de (Real Name)", "EMP: /BOARD (a comment)", "LEN: 0"}));
  EXPECT_EQ(r.hd.empfaenger, (TStringList{"a@x.de", "/BOARD (a comment)"}));
  // nrof counts from one and moves that recipient to the front while the others keep their order:
  // 2 turns a, b, c into b, a, c. Zero leaves the order alone.
  r = readhd(msg({"EMP: a", "EMP: b", "EMP: c", "LEN: 0"}), 2);
  EXPECT_EQ(r.hd.empfaenger, (TStringList{"b", "a", "c"}));
  r = readhd(msg({"EMP: a", "EMP: b", "EMP: c", "LEN: 0"}), 0);
  EXPECT_EQ(r.hd.empfaenger, (TStringList{"a", "b", "c"}));
  // Board recipients with a server address, for the import.
  std::string boards = msg({"EMP: /BOARD@SERVER", "EMP: user@server", "LEN: 0"});
  EXPECT_EQ(readhd(boards, 0, true, true).hd.empfaenger, (TStringList{"/BOARD", "user@server"}));
  EXPECT_EQ(readhd(boards, 0, true, false).hd.empfaenger[0], "/BOARD@SERVER");
}

// The name in parentheses keeps a section sign (15h) at its ends; blanks
// around it go.
TEST_F(ZReader, SectionSignAtTheEdgesOfANameStays)
{
  // Trimming may take blanks only: the third case loses two blanks on each side but keeps 14h and
  // 15h, which a trim of all control characters would remove.
  const std::pair<const char*, const char*> cases[] = {
      {"ABS: p@x (Paragraph \x15)", "Paragraph \x15"},
      {"ABS: p@x (\x15 5 BGB)", "\x15 5 BGB"},
      {"ABS: p@x (  \x14 Absatz \x15  )", "\x14 Absatz \x15"},
  };
  for (const auto& [line, name] : cases) {
    Read r = readhd(msg({"EMP: a@b", line, "LEN: 0"}));
    EXPECT_EQ(r.hd.realname, name) << line;
  }
}

TEST_F(ZReader, NamesAndLists)
{
  Read r = readhd(msg({"ABS: x (Real @ inside)", "OAB: o@x (Orig Name)", "WAB: w@x", "BEZ: id@x", "BEZ: ID@X",
                       "BEZ:", "BEZ: id2@x", "ROT: a", "O-ROT: b", "Stichwort: a", "Stichwort: b",
                       "ANTWORT-AN: r@x (Name)", "EB: e@x (Name)", "DISKUSSION-IN: /B", "DISKUSSION-IN: m@x",
                       "LEN: 0"}));
  // There is no @ before the parenthesis here, so the value is not split into address and name,
  // although an @ stands inside the parentheses.
  EXPECT_EQ(r.hd.absender, "x (Real @ inside)");
  EXPECT_EQ(r.hd.realname, "");
  EXPECT_EQ(r.hd.oab, "o@x");
  EXPECT_EQ(r.hd.oar, "Orig Name");
  EXPECT_EQ(r.hd.wab, "w@x");
  // References are compared without regard to case, so ID@X counts as a repeat of id@x and the
  // first spelling stays. The empty BEZ line adds nothing.
  EXPECT_EQ(r.hd.references, (TStringList{"id@x", "id2@x"}));
  // ROT and O-ROT are joined into one path with "!", in the order of the lines; repeated Stichwort
  // lines are joined with a comma.
  EXPECT_EQ(r.hd.pfad, "a!b");
  EXPECT_EQ(r.hd.keywords, "a,b");
  EXPECT_EQ(r.hd.replyto, "r@x");
  EXPECT_EQ(r.hd.empfbestto, "e@x");
  EXPECT_EQ(r.hd.attrib, attrReqEB);
  // DISKUSSION-IN feeds two lists: boards go to followup, mail addresses to mailcopies. An address
  // alone also sets pm_reply, as the next header shows.
  EXPECT_EQ(r.hd.followup, (TStringList{"/B"}));
  EXPECT_EQ(r.hd.mailcopies, (TStringList{"m@x"}));
  EXPECT_FALSE(r.hd.pm_reply);  // a follow-up board is set
  r = readhd(msg({"DISKUSSION-IN: m@x", "LEN: 0"}));
  EXPECT_TRUE(r.hd.pm_reply);
  // Once "Nobody" is taken, the second line is not added to mailcopies but kept in uline without
  // its "U-". Unlike an address in DISKUSSION-IN, "Nobody" does not ask for a private reply.
  r = readhd(msg({"U-Mail-Copies-To: Nobody", "U-Mail-Copies-To: m@x", "LEN: 0"}));
  EXPECT_EQ(r.hd.mailcopies, (TStringList{"Nobody"}));
  EXPECT_EQ(r.hd.uline, (TStringList{"Mail-Copies-To: m@x"}));
  EXPECT_FALSE(r.hd.pm_reply);
}

TEST_F(ZReader, TypeAndCharset)
{
  // The charset line comes before the type, so it has to be given up again once the type turns out
  // to be binary. For text it is kept in small letters.
  Read r = readhd(msg({"CHARSET: ISO1", "TYP: BIN", "LEN: 0"}));
  EXPECT_EQ(r.hd.typ, "B");
  EXPECT_EQ(r.hd.charset, "");
  r = readhd(msg({"CHARSET: ISO1", "TYP: TRANSPARENT", "LEN: 0"}));
  EXPECT_EQ(r.hd.typ, "T");
  EXPECT_EQ(r.hd.charset, "iso1");
  r = readhd(msg({"TYP: mime", "LEN: 0"}));
  EXPECT_EQ(r.hd.typ, "M");
  r = readhd(msg({"BIN: whatever", "LEN: 0"}));
  EXPECT_EQ(r.hd.typ, "B");
}

TEST_F(ZReader, UnknownLines)
{
  // The prefixes U- and F- are cut off and the rest of the name keeps its case, while other
  // unknown names are stored in capitals in zline. Unknown X- lines are dropped, and F-TO has a
  // field of its own instead of an entry in fline.
  Read r = readhd(msg({"u-x-signed: yes", "U-Foo-Bar:   value  ", "X-Unknown: dropped", "F-PID: prog", "F-TO: Fido",
                       "Weird-Line: kept", "LEN: 0"}));
  EXPECT_EQ(r.hd.uline, (TStringList{"x-signed: yes", "Foo-Bar: value"}));
  EXPECT_EQ(r.hd.fline, (TStringList{"PID: prog"}));
  EXPECT_EQ(r.hd.fido_to, "Fido");
  EXPECT_EQ(r.hd.zline, (TStringList{"WEIRD-LINE: kept"}));
}

TEST_F(ZReader, StatusCryptAndPgp)
{
  Read r = readhd(msg({"BET: Secret", "STAT: eb  pm-reply nokop ctl other", "CRYPT: qpc", "SIGNED: PGPCLEAR",
                       "PGP: please", "PGP-ID: Name <n@x.de>", "PGP-Key-Avail:", "PGP-PUBLIC-KEY: A",
                       "PGP-KEY-COMPROMISE: yes", "X-DW-PGP: SigError", "Crypt-Content-TYP: MIME",
                       "Crypt-Content-Charset: ISO1", "Crypt-Content-KOM: 2", "LEN: 3"}, "abc"));
  EXPECT_TRUE(r.ok);
  // Two bits come from the words in STAT and attrQPC from the CRYPT line. The double blank and the
  // unknown word "other" have no effect.
  EXPECT_EQ(r.hd.attrib, attrIsEB | attrControl | attrQPC);
  EXPECT_TRUE(r.hd.pgpflags & fPGP_please);
  EXPECT_TRUE(r.hd.pm_reply);
  EXPECT_TRUE(r.hd.nokop);
  EXPECT_EQ(r.hd.crypt.method, "QPC");
  // Each flag has its own source line. PGP-Key-Avail counts by being present, even with an empty
  // value.
  EXPECT_EQ(r.hd.pgpflags, fPGP_clearsig | fPGP_please | fPGP_avail | fPGP_haskey | fPGP_comprom | fPGP_sigerr);
  // Only the part between angle brackets is the user id; without brackets it stays empty, even if
  // the value contains an @.
  EXPECT_EQ(r.hd.pgp_uid, "n@x.de");
  EXPECT_EQ(r.hd.crypt.typ, "M");
  EXPECT_EQ(r.hd.crypt.charset, "iso1");
  EXPECT_EQ(r.hd.crypt.komlen, 2);
  // The method puts its prefix before the subject. The check for an existing prefix ignores case,
  // so "qpc:Secret" below is left as it is.
  EXPECT_EQ(r.hd.betreff, "QPC:Secret");
  // Read again, no second prefix.
  r = readhd(msg({"BET: qpc:Secret", "CRYPT: QPC", "LEN: 0"}));
  EXPECT_EQ(r.hd.betreff, "qpc:Secret");
  r = readhd(msg({"PGP-ID: no brackets@x", "LEN: 0"}));
  EXPECT_EQ(r.hd.pgp_uid, "");
  // The status words go through the code-page case table: "\x89" (e with
  // diaeresis) has no capital of its own and becomes "E"; "\x81" (u with
  // diaeresis) becomes its own capital "\x9A", which is no word.
  r = readhd(msg({"STAT: \x89" "b nok\x81" "p", "LEN: 0"}));
  EXPECT_EQ(r.hd.attrib, attrIsEB);
  EXPECT_FALSE(r.hd.nokop);
}

TEST_F(ZReader, ConversionLinesAndNumbers)
{
  // Numbers above a field's range are cut to its upper limit: 250 becomes 99, PRIO 99 becomes 20,
  // U-X-Priority 9 becomes 5. Text that is not wholly a number gives 0, so "10zz" does not count
  // as 10.
  Read r = readhd(msg({"X-DW-NTP: 250", "X-DW-ATT: 10zz", "PRIO: 99", "U-X-Priority: 9", "X-DW-CTL: x",
                       "X-DW_F:  7", "X-DW-ARC:", "LEN: 0"}));
  EXPECT_EQ(r.hd.netztyp, 99);
  EXPECT_EQ(r.hd.attrib, 0);
  EXPECT_EQ(r.hd.prio, 20);
  EXPECT_EQ(r.hd.priority, 5);
  EXPECT_EQ(r.hd.dunrikctl, 0);
  EXPECT_EQ(r.hd.filterattr, 7);
  EXPECT_TRUE(r.hd.archive);
  EXPECT_EQ(readhd(msg({"X-DW_F:7", "LEN: 0"})).hd.filterattr, 0);  // needs the blank
  EXPECT_EQ(readhd(msg({"X-DW_F: 99999", "LEN: 0"})).hd.filterattr, 65535);
}

TEST_F(ZReader, MimeLines)
{
  // Both lines name a file and the name from the content type is the one kept. Quotes around the
  // boundary go, the blank inside stays.
  Read r = readhd(msg({"U-Content-Type: Multipart/Mixed; boundary=\"=_x y\"; name=a.txt; charset=utf-8",
                       "U-Content-Disposition: attachment; filename=b.txt; modification-date=\"Tue, 5 Mar 2002 14:07:33 +0100\"",
                       "U-Content-Transfer-Encoding: BASE64", "MIME-Version: 1.0", "U-Content-ID: <c@x>", "LEN: 0"}));
  EXPECT_EQ(r.hd.typ, "M");
  EXPECT_EQ(r.hd.boundary, "=_x y");
  EXPECT_EQ(r.hd.datei, "a.txt");
  EXPECT_EQ(r.hd.x_charset, "utf-8");
  // 14:07:33 at +0100 is stored as universal time, 13:07:33, with the zone behind it as W+01.
  EXPECT_EQ(r.hd.ddatum, "20020305130733W+01");
  EXPECT_EQ(r.hd.mime.ctype, "Multipart/Mixed; boundary=\"=_x y\"; name=a.txt; charset=utf-8");
  EXPECT_EQ(r.hd.mime.disposition, "attachment; filename=b.txt; modification-date=\"Tue, 5 Mar 2002 14:07:33 +0100\"");
  EXPECT_EQ(r.hd.mime.encoding, TMimeEncoding::MimeEncodingBase64);
  EXPECT_EQ(r.hd.mime.mversion, "1.0");
  EXPECT_EQ(r.hd.mime.cid, "<c@x>");
  EXPECT_EQ(readhd(msg({"MIME-Encoding: x-uue", "LEN: 0"})).hd.mime.encoding, TMimeEncoding::MimeEncodingUnknown);
}

TEST_F(ZReader, CustomHeaders)
{
  mheadercustom[0] = "X-Face";
  mheadercustom[1] = "Weird";
  // Configured names match without regard to case. A custom X- line escapes the dropping of
  // unknown X- lines, and a custom line of another kind is stored twice, in cust2 and in zline.
  Read r = readhd(msg({"x-face: abc", "WEIRD: def", "LEN: 0"}));
  EXPECT_EQ(r.hd.cust1, "abc");
  EXPECT_EQ(r.hd.cust2, "def");
  EXPECT_EQ(r.hd.zline, (TStringList{"WEIRD: def"}));
}

TEST_F(ZReader, EndOfData)
{
  // A message without body may end the data right behind its empty line,
  // or even without it.
  EXPECT_TRUE(readhd("EMP: a@b\r\nLEN: 0\r\n\r\n").ok);
  EXPECT_TRUE(readhd("EMP: a@b\r\nLEN: 0\r\n").ok);
  EXPECT_FALSE(readhd("EMP: a@b\r\nLEN: 2\r\n").ok);
  Read r = readhd("EMP: a@b\r\nBET: cut");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.hd.betreff, "cut");
  // Ten bytes for the EMP line and eight for "BET: cut", which has no line end. The value is
  // stored although the header fails.
  EXPECT_EQ(r.size, 18);
  // No data is no header: nothing is invented at the end of a buffer.
  r = readhd("");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.size, 0);
  EXPECT_FALSE(readhd("", 0, false).ok);
}

// Lengths from a peer must fit into the data behind the header.
TEST_F(ZReader, LengthsMustFit)
{
  // KOM is measured against LEN, but Crypt-Content-KOM against the data behind the header: with
  // LEN 1 and three bytes of body, 3 passes and 4 fails. 2147483647 is the largest 32-bit value,
  // so adding a header size to it in 32 bits would overflow.
  struct Case {
    std::string lines;
    std::string body;
    bool ok;
  } cases[] = {
      {"LEN: 3", "abc", true},
      {"LEN: 3", "abcdef", true},  // more messages follow
      {"LEN: 4", "abc", false},
      {"LEN: -1", "abc", false},
      {"LEN: 2147483647", "abc", false},
      {"LEN: 99999999999", "abc", false},
      {"LEN: 3x", "abc", false},
      {"LEN:", "", false},
      {"LEN: 3\r\nKOM: 3", "abc", true},
      {"LEN: 3\r\nKOM: 4", "abc", false},
      {"LEN: 3\r\nKOM: -2", "abc", false},
      {"LEN: x\r\nKOM: 1", "abc", true},  // the last number decides its validity
      {"KOM: x\r\nLEN: 1", "abc", true},
      {"LEN: 1\r\nKOM: x", "abc", false},
      {"LEN: 1\r\nCrypt-Content-KOM: 4", "abc", false},
      {"LEN: 1\r\nCrypt-Content-KOM: -4", "abc", false},
      {"LEN: 1\r\nCrypt-Content-KOM: 3", "abc", true},
  };
  for (const Case& c : cases) {
    std::string buffer = c.lines + "\r\n\r\n" + c.body;
    EXPECT_EQ(readhd(buffer).ok, c.ok) << c.lines;
  }
  // The header in the middle of a buffer: only what follows counts.
  std::string first = msg({"LEN: 2"}, "xy");
  std::string buffer = first + msg({"LEN: 3"}, "abc");
  Read r = readhd(buffer, 0, true, false, static_cast<int64_t>(first.size()));
  EXPECT_TRUE(r.ok);
  // The size is counted from the start position, not from the start of the buffer: 8 bytes for
  // "LEN: 3\r\n" and 2 for the empty line.
  EXPECT_EQ(r.size, 10);
  EXPECT_FALSE(readhd(first + msg({"LEN: 4"}, "abc"), 0, true, false, static_cast<int64_t>(first.size())).ok);
}

TEST_F(ZReader, ZNetz38)
{
  // Here the order alone gives the lines their meaning: recipient, subject, sender, date, path,
  // message id, type and length. No empty line follows; the body starts behind the eighth line.
  std::string h = "A@B.ZER   \r\n   Subject\a\bx\r\nC@D.ZER\r\n2401011200\r\nD!E\r\n1234@D.ZER\r\nT\r\n 1 0 \r\n";
  Read r = readhd(h + "0123456789", 0, false);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.size, static_cast<int64_t>(h.size()));
  EXPECT_EQ(r.hd.netztyp, 0);
  EXPECT_EQ(r.hd.empfaenger, (TStringList{"A@B.ZER"}));
  // The two control characters turn into blanks, one for one, and the blanks in front are trimmed.
  // In the length line even the inner blank goes, so " 1 0 " is 10.
  EXPECT_EQ(r.hd.betreff, "Subject  x");
  EXPECT_EQ(r.hd.absender, "C@D.ZER");
  EXPECT_EQ(r.hd.datum, "2401011200");
  EXPECT_EQ(r.hd.zdatum, "");
  EXPECT_EQ(r.hd.pfad, "D!E");
  EXPECT_EQ(r.hd.msgid, "1234@D.ZER");
  EXPECT_EQ(r.hd.typ, "T");
  EXPECT_EQ(r.hd.groesse, 10);
  EXPECT_FALSE(readhd(h + "012345678", 0, false).ok);  // body too short
  EXPECT_FALSE(readhd("A\r\nB\r\n", 0, false).ok);
}

// A real-shaped buffer of several messages, walked as the import does.
TEST_F(ZReader, BufferFixture)
{
  // Opened as binary, so that CR LF reaches the reader unchanged and the byte counts hold.
  std::ifstream f(std::string(DUNRIK_TEST_DATA) + "/zconnect/buffer.zc", std::ios::binary);
  ASSERT_TRUE(f);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string buffer = ss.str();
  TMemoryStream s(buffer);
  int64_t pos = 0;
  std::vector<std::string> subjects;
  while (pos < s.size()) {
    s.setposition(pos);
    THeader hd;
    int64_t size = 0;
    bool ok = false;
    makeheader(true, s, 0, size, hd, ok, true, true);
    // Has to stop the test: after a failed header size and groesse cannot be relied on to move pos
    // forward, and the loop might not end.
    ASSERT_TRUE(ok) << "at " << pos;
    subjects.push_back(hd.betreff);
    // The next header starts behind this header and its body. One wrong length would put every
    // later read at the wrong place, which is why the end position is checked as well.
    pos += size + hd.groesse;
  }
  EXPECT_EQ(pos, static_cast<int64_t>(buffer.size()));
  EXPECT_EQ(subjects, (std::vector<std::string>{"Erste Nachricht", "Binary", "Re: Erste Nachricht"}));
}

}  // namespace
}  // namespace dunrik

namespace dunrik {
namespace {

// A header line beyond maxmsgline makes the header damaged, whatever
// follows; one of exactly the limit is read.
TEST_F(ZReader, HeaderLineBeyondTheLimitIsDamage)
{
  // Lines of some MiB are read: the default bound is far beyond them.
  const std::string huge(3 << 20, 'h');
  Read big = readhd(msg({"EMP: a@b", "BET: " + huge, "LEN: 0"}));
  EXPECT_TRUE(big.ok);
  EXPECT_EQ(big.hd.betreff, huge);
  // The limit is global and restored by hand in the last line. The checks in between are EXPECT,
  // since a failing ASSERT would leave the test before the restore.
  const int32_t saved = maxmsgline;
  maxmsgline = 4096;
  // "BET: " takes five bytes, so the line is exactly 4096 long without its CR LF; the extra "x"
  // below makes it 4097.
  const std::string subject(4096 - 5, 's');
  Read r = readhd(msg({"EMP: a@b", "BET: " + subject, "LEN: 0"}));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.hd.betreff, subject);
  r = readhd(msg({"EMP: a@b", "BET: " + subject + "x", "LEN: 0"}));
  EXPECT_FALSE(r.ok);
  maxmsgline = saved;
}

}  // namespace
}  // namespace dunrik
