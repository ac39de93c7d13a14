// The Fido converter's ZConnect header reader and writer, its address
// parser and the packed message date.
#include <gtest/gtest.h>

#include <string>

#include "convert/tulvo/tulvo.h"
#include "convert/tulvo/tulvo_header.h"
#include "tulvo_test.h"

namespace dunrik::tulvo {
namespace {

// The header comes back even when ok is false, so look at ok before its fields. The size, if asked
// for, is the length of the header block with its closing empty line, which is also the offset of
// the body.
zheader readblock(const std::string& block, bool& ok, int32_t* size = nullptr)
{
  zheader hd;
  int32_t s = 0;
  makeheader(block, s, hd, ok);
  if (size) *size = s;
  return hd;
}

TEST(TulvoHeader, ReadsTheKnownLines)
{
  const std::string block =
      "EMP: first@2:999/1\r\n"
      "emp: Hans Meier@2:999/1\r\n"  // the second wins, keys without case
      "ABS: Max Muster@2:999/5000.7 (Max Muster)\r\n"
      "BET: Hallo\r\n"
      "EDA: 20010309140500W+0\r\n"
      "MID: abc@def\r\n"
      "BEZ: ref@def\r\n"
      "PRIO: 35\r\n"
      "X-DW-NTP: 200\r\n"
      "SIGNED: pgpclear\r\n"
      "X-DW-ATT: 1012345\r\n"
      "X-DW-FTO: Alle\r\n"
      "X-Charset: ISO-8859-1\r\n"
      "X-DW-CTL: 4711\r\n"
      "MAILER: Tamrix\r\n"
      "FILE: name.zip\r\n"
      "BIN:\r\n"
      "CRYPT: QPC\r\n"
      "UNKNOWN: is passed over\r\n"
      "LEN: 12\r\n"
      "\r\n";
  bool ok = false;
  int32_t size = 0;
  // The appended body must not count towards size; it shows that reading stops behind the empty
  // line.
  const zheader hd = readblock(block + "body follows", ok, &size);
  EXPECT_TRUE(ok);
  EXPECT_EQ(size, static_cast<int32_t>(block.size()));
  EXPECT_EQ(hd.empfaenger, "Hans Meier@2:999/1");
  EXPECT_EQ(hd.absender, "Max Muster@2:999/5000.7");
  EXPECT_EQ(hd.realname, "Max Muster");
  // The short date is the long one without century, seconds and zone: 20010309140500W+0 gives
  // 0103091405.
  EXPECT_EQ(hd.datum, "0103091405");
  EXPECT_EQ(hd.zdatum, "20010309140500W+0");
  // PRIO 35 comes back as 20 and, below, X-DW-NTP 200 as 99, so neither number is stored as it
  // stands.
  EXPECT_EQ(hd.prio, 20);
  EXPECT_EQ(hd.netztyp, 99);
  EXPECT_TRUE(hd.pgpsigned);
  EXPECT_TRUE(hd.pgpencode);
  // The value is read as hex digits and only the first four count: 1012345 gives 0x1012, not the
  // low word 0x2345.
  EXPECT_EQ(hd.attrib, 0x1012);
  EXPECT_EQ(hd.fido_to, "Alle");
  EXPECT_EQ(hd.x_charset, "ISO-8859-1");
  EXPECT_EQ(hd.dunrikctl, 4711);
  // The type comes from the BIN line, whose presence is enough, as it has no value.
  EXPECT_EQ(hd.typ, "B");
  EXPECT_EQ(hd.groesse, 12);
  EXPECT_EQ(hd.ref, "ref@def");
  EXPECT_EQ(hd.datei, "name.zip");
}

// The name keeps a section sign (15h) at its ends.
TEST(TulvoHeader, SectionSignAtTheEdgesOfANameStays)
{
  bool ok = false;
  EXPECT_EQ(readblock("ABS: a@2:2/2 (Paragraph \x15)\r\nLEN: 0\r\n\r\n", ok).realname, "Paragraph \x15");
  // Blanks inside the parentheses are trimmed, but 15h lies below the blank, so a trim that drops
  // everything up to 20h would take the section sign too.
  EXPECT_EQ(readblock("ABS: a@2:2/2 ( \x15 5 BGB )\r\nLEN: 0\r\n\r\n", ok).realname, "\x15 5 BGB");
}

TEST(TulvoHeader, SenderWithoutNameAndMalformedBlocks)
{
  bool ok = false;
  zheader hd = readblock("ABS: a@2:2/2\r\nLEN: 0\r\n\r\n", ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(hd.absender, "a@2:2/2");
  EXPECT_EQ(hd.realname, "");

  // The blocks each break one rule, named in why, which the failure message prints.
  struct Case {
    const char* block;
    const char* why;
  } cases[] = {
      {"EMP: a\r\nno colon here\r\nLEN: 1\r\n\r\n", "line without colon"},
      {"EMP: a\r\nLEN: zwölf\r\n\r\n", "LEN not a number"},
      {"EMP: a\r\nLEN: -5\r\n\r\n", "negative LEN"},
      {"EMP: a\r\n\r\n", "no LEN"},
      {"EMP: a\r\nLEN: 1\r\n", "no empty line"},
  };
  for (const Case& c : cases) {
    readblock(c.block, ok);
    EXPECT_FALSE(ok) << c.why;
  }
  bool incomplete = false;
  int32_t size = 0;
  // The buffer ends inside the ROT line. The optional last argument reports that the input ran
  // out, which ok alone does not tell.
  makeheader("EMP: a\r\nROT: aaaa", size, hd, ok, &incomplete);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(incomplete);
}

TEST(TulvoHeader, WriterOrderAndRoundTrip)
{
  zheader hd;
  hd.empfaenger = "/FIDO/GER.TEST";
  hd.absender = "Max Muster@2:999/5000.7";
  hd.realname = "Max Muster";
  hd.betreff = "Tab\there";
  hd.pfad = std::string(3000, 'p');
  hd.datum = "0103091405";
  hd.groesse = 5;
  hd.netztyp = 30;
  hd.attrib = 0x1002;
  hd.fido_to = "All";
  hd.x_charset = "ISO-8859-1";
  hd.dunrikctl = 7;
  hd.pgpencode = true;
  const std::string block = headerblock(hd, {"2:999/1 @20010304.090700 Tamrix"});
  // The whole text is compared because the order of the lines counts as well. The tab in the
  // subject becomes an underscore, MID is written even when empty, the ten-digit date gets
  // century, seconds and zone back, and the attribute goes out as hex digits without a prefix.
  EXPECT_EQ(block,
            "EMP: /FIDO/GER.TEST\r\n"
            "ABS: Max Muster@2:999/5000.7 (Max Muster)\r\n"
            "BET: Tab_here\r\n"
            "ROT: " + std::string(3000, 'p') + "\r\n"
            "MID: \r\n"
            "EDA: 20010309140500W+0\r\n"
            "LEN: 5\r\n"
            "CRYPT: PGP\r\n"
            "F-Via: 2:999/1 @20010304.090700 Tamrix\r\n"
            "X_C:\r\n"
            "X-DW-NTP: 30\r\n"
            "X-DW-ATT: 1002\r\n"
            "F-TO: All\r\n"
            "X-DW-Charset: ISO-8859-1\r\n"
            "X-DW-CTL: 7\r\n"
            "\r\n");
  // The long path reads back whole: the reader takes any line the writer
  // writes.
  bool ok = false;
  const zheader back = readblock(block + "12345", ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(back.pfad, hd.pfad);
  EXPECT_EQ(back.absender, hd.absender);
  EXPECT_EQ(back.realname, hd.realname);
  EXPECT_EQ(back.attrib, hd.attrib);
  // And so does the message base's reader.
  const auto msgs = test::readzbuffer(block + "12345");
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].hd.pfad, hd.pfad);
}

TEST(TulvoAddress, Splitfido)
{
  // Numbers beyond 16 bits are held at the limit, not wrapped: 99999 gives 65535. The minus in
  // -999 is dropped, a net that is no number becomes 0, and a dot with nothing behind it still
  // sets ispoint, with point 0. If the separators are missing or out of order, the name is kept
  // and the numbers stay 0.
  struct Case {
    const char* in;
    const char* name;
    uint16_t zone, net, node, point;
    bool ispoint;
  } cases[] = {
      {"Max Muster@2:999/5000.7", "Max Muster", 2, 999, 5000, 7, true},
      {"2:999/1", "", 2, 999, 1, 0, false},
      {"999/1", "", 0, 999, 1, 0, false},
      {"  Name  @ 2:999/1 ", "Name", 2, 999, 1, 0, false},
      {"a@2:999", "a", 0, 0, 0, 0, false},         // no "/": only the name
      {"a@999/1:2", "a", 0, 0, 0, 0, false},       // ":" behind "/"
      {"a@2.1:999/1", "a", 0, 0, 0, 0, false},     // "." before "/"
      {"2:-999/99999", "", 2, 999, 65535, 0, false},
      {"2:x/1.", "", 2, 0, 1, 0, true},
  };
  for (const Case& c : cases) {
    FidoAdr a;
    splitfido(c.in, a);
    EXPECT_EQ(a.username, c.name) << c.in;
    EXPECT_EQ(a.zone, c.zone) << c.in;
    EXPECT_EQ(a.net, c.net) << c.in;
    EXPECT_EQ(a.node, c.node) << c.in;
    EXPECT_EQ(a.point, c.point) << c.in;
    EXPECT_EQ(a.ispoint, c.ispoint) << c.in;
  }
  FidoAdr a;
  splitfido(std::string(50, 'x') + "@2:2/2", a);
  // A name longer than 35 characters is cut to that length.
  EXPECT_EQ(a.username.size(), 35u);
}

TEST(TulvoDate, PackedDates)
{
  // The result is YYMMDDhhmm, so the seconds are dropped. A weekday in front and a one-digit day
  // are accepted, and the month is matched without regard to case.
  EXPECT_EQ(fzdate("04 Mar 01  09:07:22"), "0103040907");
  EXPECT_EQ(fzdate("Sun 04 Mar 01 09:07"), "0103040907");
  EXPECT_EQ(fzdate("Sun  4 Mar 01 09:07"), "0103040907");
  EXPECT_EQ(fzdate("31 DEC 99  23:59:59"), "9912312359");
  // An unknown month becomes 00 and the rest of the date is still used.
  EXPECT_EQ(fzdate("04 Xyz 01  09:07:22"), "0100040907");
  // Only the length is fixed for an empty date, so that callers still get a field of ten
  // characters.
  EXPECT_EQ(fzdate("").size(), 10u);
}

}  // namespace
}  // namespace dunrik::tulvo
