// Message ids by net type and the control number.
#include "send/msgid.h"

#include <regex>

#include "base/crc.h"
#include "base/settings.h"
#include "base/strings.h"
#include "msgbase/control.h"
#include "msgformat/nettype.h"
#include "send_fixture.h"

namespace dunrik::send::test {
namespace {

// A character's position is its digit value in base 64 ('0' is 0, 'A' 10, '$' 36, 'a' 37, '+' 63),
// so reordering the string breaks the decoding below.
const std::string kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ$abcdefghijklmnopqrstuvwxyz+";

class MsgIdTest : public SendTest {
 protected:
  MsgIdData data(uint8_t nt)
  {
    MsgIdData m;
    m.netztyp = nt;
    // More than 16 bits and five decimal digits (74565), so cutting shows: the Fido serial keeps
    // 0x2345, the nt_pronet form 4565.
    m.int_nr = 0x12345;
    m.now = DateTime{2026, 12, 15, 9, 7, 0};
    m.box = "KISTE";
    m.pointname = "Punkt";
    m.username = "anna@mail.example.org";
    m.domain = ".de";
    m.fidoabsadr = "2:240/5.7";
    return m;
  }
};

TEST_F(MsgIdTest, DayCode)
{
  // A code is 384 * (year % 165) + 32 * (month - 1) + day - 1. 2026-12-31 gives 384 * 46 + 352 +
  // 30 = 18046; 2144 reaches 63358, and 2145 starts again at 0.
  struct Case {
    DateTime d;
    uint16_t code;
  } cases[] = {
      {{2026, 1, 1}, static_cast<uint16_t>(384 * (2026 % 165))},
      {{2026, 12, 31}, static_cast<uint16_t>(30 + 352 + 384 * (2026 % 165))},
      {{2134, 12, 31}, static_cast<uint16_t>(30 + 352 + 384 * 154)},
      {{2139, 12, 31}, 30 + 352 + 384 * 159},
      {{2144, 12, 31}, 30 + 352 + 384 * 164},  // the largest code: still 16 bits
      {{2145, 1, 1}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(daycode(c.d), c.code) << c.d.year << "-" << c.d.month << "-" << c.d.day;
}

TEST_F(MsgIdTest, StampCarriesDateNumberRandomAndUser)
{
  const DateTime d{2026, 12, 15};
  randoms = {4095};
  const std::string s = idstamp(d, 0x1FFFF, "anna");
  ASSERT_EQ(s.size(), 10u);
  for (char c : s) EXPECT_NE(kAlphabet.find(c), std::string::npos) << s;
  // Decoded: the two 30-bit halves.
  auto decode = [](const std::string& five) {
    uint32_t v = 0;
    for (char c : five) v = v * 64 + static_cast<uint32_t>(kAlphabet.find(c));
    return v;
  };
  // 16 bits of day code stand above the upper 14 bits of the record number, of which only the low
  // 16 bits count: 0x1FFFF becomes 0xFFFF.
  EXPECT_EQ(decode(s.substr(0, 5)), uint32_t{daycode(d)} * 16384 + 0xFFFF / 4);
  // The number's last two bits (here 3) lead the second half, followed by 12 random bits and the
  // 16-bit checksum of the user name.
  EXPECT_EQ(decode(s.substr(5)), 3u * (1u << 28) + 4095u * 65536 + crc16strdw("anna"));

  // Two messages of the same second differ by record number or random part.
  randoms = {7, 7, 8};
  // 100 and 101 give the same first half (both 25 after division by 4); only the two low bits in
  // the second half tell a from b. b and c differ in the random part alone.
  const std::string a = idstamp(d, 100, "anna"), b = idstamp(d, 101, "anna"), c = idstamp(d, 101, "anna");
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
}

TEST_F(MsgIdTest, FormsByNetType)
{
  // Random numbers all 0 here; the stamp is compared as a pattern.
  const std::string st = "[0-9A-Za-z$+]{10}";
  struct Case {
    uint8_t nt;
    bool fqdn, aliaspt;
    const char* pattern;
    const char* username = nullptr;  // in place of the full address
  } cases[] = {
      {nt_znetz, false, false, "@KISTE"},
      {nt_qwk, false, false, "@KISTE"},
      {nt_zconnect, false, false, "B@punkt\\.kiste\\.de"},
      {nt_zconnect, true, false, "B@fq\\.example\\.net"},
      {nt_magicnet, false, false, "B@punkt\\.de"},
      {nt_magicnet, false, true, "PunktB@kiste\\.de"},
      {nt_quickmail, false, false, "B@Punkt"},
      {nt_gsmailbox, false, false, "B@Punkt"},
      {nt_uucp, false, false, "B@Punkt\\.de"},
      {nt_uucp, true, false, "B@fq\\.example\\.net"},
      {nt_client, false, false, "B@mail\\.example\\.org"},
      {nt_nntp, true, false, "B@fq\\.example\\.net"},
      {nt_pop3, false, false, "B@mail\\.example\\.org"},
      {nt_imap, false, false, "B@mail\\.example\\.org"},
      // The first start's split address: user name, point name, domain.
      {nt_pop3, false, false, "B@Punkt\\.de", "anna"},
      {nt_client, false, false, "B@Punkt\\.de", "anna"},
  };
  for (const Case& c : cases) {
    MsgIdData m = data(c.nt);
    if (c.fqdn) m.fqdn = "fq.example.net";
    m.aliaspt = c.aliaspt;
    if (c.username) m.username = c.username;
    const std::string id = messageid(m);
    // regex_match needs the whole id to fit, so text before the stamp or after the domain fails
    // too.
    EXPECT_TRUE(std::regex_match(id, std::regex(st + c.pattern))) << int(c.nt) << ": " << id;
  }
}

TEST_F(MsgIdTest, FixedForms)
{
  MsgIdData m = data(nt_maus);
  m.int_nr = 1234567;
  randoms = {42};
  // Day 15, the last six digits of 1234567, then the random number 42.
  EXPECT_EQ(messageid(m), "15234567" "42@KISTE");

  // The first letter depends on two things: private or not, and whether the message refers to
  // another one.
  struct Pro {
    bool pm;
    const char* bezug;
    char kind;
  } pro[] = {{true, "", 'P'}, {true, "x@y", 'Q'}, {false, "", 'A'}, {false, "x@y", 'R'}};
  for (const Pro& p : pro) {
    MsgIdData n = data(nt_pronet);
    n.pm = p.pm;
    n.bezug = p.bezug;
    // Time 09:07, the last four digits of 74565, then the date as day, month and year.
    EXPECT_EQ(messageid(n), std::string(1, p.kind) + "/0907" "4565" "15122026_013@KISTE;Punkt.de");
  }
}

TEST_F(MsgIdTest, FidoSerial)
{
  MsgIdData m = data(nt_fido);
  m.domain = "";
  randoms = {5};
  // 13 bits of day code, 16 of record number and 3 random bits fill 32 bits. Here 18030 % 8192 =
  // 1646, which gives 33711a2d.
  const uint32_t serial = (uint32_t{daycode(m.now)} % 8192) * (1u << 19) + 0x2345 * 8 + 5;
  char hexdigits[9];
  std::snprintf(hexdigits, sizeof hexdigits, "%08x", serial);
  EXPECT_EQ(messageid(m), std::string("2:240/5.7 ") + hexdigits);
  m.domain = "fidonet";
  randoms = {5};
  EXPECT_EQ(messageid(m), std::string("2:240/5.7@fidonet ") + hexdigits);
  // The top bit can be set: all 8 digits show the 32-bit pattern.
  m.now = DateTime{2026, 12, 31};
  // The largest values for both lower fields: together they fill the low 19 bits without carrying
  // into the day code.
  m.int_nr = 0xFFFF;
  randoms = {7};
  EXPECT_TRUE(std::regex_match(messageid(m), std::regex("2:240/5\\.7@fidonet [0-9a-f]{8}")));
  // 1991 % 165 = 11 gives day code 4224; from 4096 up the shift by 19 sets the top bit.
  EXPECT_GE(fidoserial(DateTime{1991, 1, 1}, 0), 0x80000000u);
}

TEST_F(MsgIdTest, NoIdsWhenTheServerMakesThem)
{
  for (uint8_t nt : {0, 2, 3, 4, 10, 11, 20, 30, 31, 40, 41, 50, 51, 52}) {
    MsgIdData m = data(nt);
    // Checked first, so that the empty id below can only come from nomids.
    EXPECT_FALSE(messageid(m).empty()) << int(nt);
    m.nomids = true;
    EXPECT_EQ(messageid(m), "") << int(nt);
  }
}

TEST_F(MsgIdTest, PartBehindTheStampAtMost80)
{
  MsgIdData m = data(nt_uucp);
  m.fqdn = std::string(100, 'f');
  // "B@" and 100 letters make 102 characters, cut to 80; the 10 of the stamp are not counted.
  EXPECT_EQ(messageid(m).size(), 10u + 80u);
}

TEST_F(MsgIdTest, ControlNumber)
{
  // Each step below meets one more condition, and the number stays 0 until the last one holds. The
  // file name matches the setting although the case differs.
  THeader hd;
  hd.datum = "2612150907";
  hd.msgid = "abc@example.org";
  hd.datei = "SUPPORT.CFG";
  hd.netztyp = nt_zconnect;
  // Unset settings: none.
  EXPECT_EQ(dunrikctl(hd), 0);
  supportcfg = "support.cfg";
  EXPECT_EQ(dunrikctl(hd), 0) << "no marker setting";
  dwctlmarker = "CTL%s.MRK";
  EXPECT_EQ(dunrikctl(hd), 0) << "no marker file";
  // The marker's name takes the first six digits of datum in place of %s; an empty file is enough.
  file("CTL261215.MRK", "");
  randoms = {2};
  const int32_t ctl = dunrikctl(hd);
  EXPECT_EQ(ctl, dwctlchecksum(hd.datum, hd.msgid) * dwctldivisor + 2);
  hd.dunrikctl = ctl;
  EXPECT_TRUE(dwctlok(hd)) << "the import accepts it";
  // Another file name: none.
  hd.datei = "OTHER.CFG";
  // Settings and marker file are still in place, so the file name alone decides here.
  EXPECT_EQ(dunrikctl(hd), 0);
}

}  // namespace
}  // namespace dunrik::send::test
