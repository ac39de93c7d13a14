// Generated headers written by the ZConnect writer and read back by
// makeheader return every field the writer writes. The expectations below
// list the documented ways a value changes on its way (capital boards on
// ZConnect nets, file names in small letters, fields only the conversion
// block carries, ...).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "keywriterfake.h"
#include "msgformat/upcalls.h"
#include "base/datetime.h"
#include "base/strings.h"
#include "dwlib/stream.h"
#include "msgformat/header.h"
#include "msgformat/nettype.h"
#include "msgformat/zconnect_reader.h"
#include "msgformat/zconnect_util.h"

namespace dunrik {
namespace {

using zcutil::locase;
using zcutil::upcase;

// Source of random header values. The seed fixes the sequence of the engine, but the distribution
// and the order in which operands of + are evaluated are left to the implementation, so another
// toolchain may build other headers from the same seed. A draw added anywhere shifts the values
// that come after it.
class Gen {
 public:
  explicit Gen(uint32_t seed) : rng_(seed) {}
  // Both ends are included, and lo must not be greater than hi.
  int num(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool coin() { return num(0, 1) == 1; }
  // Equal chance for each entry, so a value listed several times comes up more often. The list
  // must not be empty, since num would then be asked for 0 to -1.
  template <typename T>
  T pick(std::initializer_list<T> items) { return items.begin()[num(0, static_cast<int>(items.size()) - 1)]; }

  // A value: printable bytes, code-page letters too, no blanks at the ends.
  std::string text(int minlen, int maxlen, const std::string& extra = " .-_!:#()<>\x84\x94\x81\xe1")
  {
    static const std::string alnum = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string chars = alnum + extra;
    std::string s;
    int n = num(minlen, maxlen);
    for (int i = 0; i < n; ++i) s += chars[num(0, static_cast<int>(chars.size()) - 1)];
    // Trimming can make the value shorter than minlen, or empty if only blanks were drawn. The "x"
    // then keeps a value that must not be empty from vanishing; with minlen 0 an empty result is
    // allowed.
    s = trim(s);
    return s.empty() && minlen > 0 ? "x" : s;
  }
  std::string word(int maxlen = 10) { return text(1, maxlen, ""); }
  std::string mail() { return word(8) + "@" + word(6) + "." + pick({"de", "org", "zer"}); }
  // Contains no @, which is how expected() tells a board from a mail address.
  std::string board() { return "/" + word(6) + "/" + text(1, 10, "-_"); }
  std::string digits(int n)
  {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + num(0, 9));
    return s;
  }
  std::string zdate()
  {
    char buf[32];
    // Fourteen digits: year, month, day, hour, minute, second. Days stop at 28 so that the date
    // exists in every month.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", num(1990, 2060), num(1, 12), num(1, 28), num(0, 23),
                  num(0, 59), num(0, 59));
    return buf;
  }

 private:
  std::mt19937 rng_;
};

// Fills a header with values that should survive the trip, or change only in the ways expected()
// knows. Values that depend on each other, such as the lengths or the crypt method and its bit,
// are drawn together so that the reader does not refuse the header.
THeader generate(Gen& g)
{
  THeader hd;
  // Type 2 is listed three times and so makes up 3 of 17 draws; expected() treats it specially for
  // boards and for the type letter.
  hd.netztyp = g.pick<uint8_t>({2, 2, 2, 3, 4, 10, 11, 20, 30, 31, 40, 41, 50, 51, 52, 7, 99});
  // The count is drawn once, in the loop's start, and then run down to zero. Drawing it in the
  // condition would change the bound on each pass.
  for (int i = g.num(1, 3); i > 0; --i) hd.empfaenger.push_back(g.coin() ? g.mail() : g.board());
  for (int i = g.num(0, 2); i > 0; --i) hd.kopien.push_back(g.coin() ? g.mail() : g.board());
  for (int i = g.num(0, 2); i > 0; --i) hd.followup.push_back(g.board());
  for (int i = g.num(0, 2); i > 0; --i) hd.oem.push_back(g.mail());
  hd.absender = g.mail();
  if (g.coin()) hd.realname = g.text(1, 20);
  if (g.coin()) {
    hd.oab = g.mail();
    if (g.coin()) hd.oar = g.text(1, 20);
  }
  if (g.coin()) {
    hd.wab = g.mail();
    if (g.coin()) hd.war = g.text(1, 20);
  }
  hd.betreff = g.text(0, 60);
  char datum[16];
  std::snprintf(datum, sizeof datum, "%02d%02d%02d%02d%02d", g.num(0, 99), g.num(1, 12), g.num(1, 28), g.num(0, 23),
                g.num(0, 59));
  hd.datum = datum;
  hd.orgdate = g.coin();
  // Without orgdate zdatum stays empty here. The expected datum is therefore worked out from the
  // zdatum found in the header after writing.
  if (hd.orgdate) hd.zdatum = g.zdate() + g.pick({"W+0", "S+2", "W-5", "W+1"});
  hd.msgid = g.word(12) + "@" + g.word(8);
  if (g.coin()) hd.ersetzt = g.word(12) + "@" + g.word(8);
  hd.pfad = g.text(0, 30, "!.");
  // The counter in front keeps the ids different, because the reader drops repeated references.
  for (int i = g.num(0, 3); i > 0; --i) hd.references.push_back(std::to_string(i) + "." + g.word(8) + "@x");
  hd.typ = g.pick({"T", "B", "M"});
  hd.charset = g.pick({"", "", "ISO-8859-1", "UTF-8", "ISO-8859-15", "US-ASCII", "IBM437"});
  hd.groesse = g.num(0, 200);
  // Never above groesse, as the reader refuses a KOM larger than LEN.
  if (g.coin()) hd.komlen = g.num(0, hd.groesse);
  if (g.coin()) hd.programm = g.text(1, 30);
  if (g.coin()) hd.organisation = g.text(1, 30);
  if (g.coin()) hd.postanschrift = g.text(1, 30);
  if (g.coin()) hd.telefon = "+49-" + g.digits(8);
  if (g.coin()) hd.homepage = "http://" + g.word(10) + "/";
  // Case 2 repeats the sender, which expected() clears again; 0 and 3 leave the field empty.
  switch (g.num(0, 3)) {
    case 1: hd.replyto = g.mail(); break;
    case 2: hd.replyto = hd.absender; break;
    default: break;
  }
  if (g.coin()) hd.datei = g.text(1, 12, ".-_");
  // Dates with and without a zone are both drawn, because one without a zone comes back with "W+0"
  // added.
  switch (g.num(0, 2)) {
    case 1: hd.ddatum = g.zdate(); break;
    case 2: hd.ddatum = g.zdate() + "W+01"; break;
    default: break;
  }
  hd.prio = static_cast<uint8_t>(g.pick({0, 0, 1, 10, 20}));
  if (g.coin()) hd.error = g.text(1, 30);
  for (const char* f : {"real_box", "hd_point", "pm_bstat", "replypath", "replygroup", "org_xref", "x_charset"}) {
    std::string v = g.coin() ? g.word(10) : "";
    std::string name = f;
    if (name == "real_box") hd.real_box = v;
    if (name == "hd_point") hd.hd_point = v;
    if (name == "pm_bstat") hd.pm_bstat = v;
    if (name == "replypath") hd.replypath = v;
    if (name == "replygroup") hd.replygroup = v;
    if (name == "org_xref") hd.org_xref = v;
    // Only whether v is empty matters here; the word itself is replaced by a charset name with a
    // number from 1 to 15.
    if (name == "x_charset") hd.x_charset = v.empty() ? v : "iso-8859-" + std::to_string(g.num(1, 15));
  }
  if (g.coin()) hd.fido_to = g.text(1, 20);
  // The extra characters leave out the comma, so a comma in the result always separates two
  // keywords.
  for (int i = g.num(0, 3); i > 0; --i) hd.keywords += (hd.keywords.empty() ? "" : ",") + g.text(1, 60, " .-");
  if (g.coin()) hd.summary = g.text(1, 40);
  if (g.coin()) hd.distribution = g.word(8);
  hd.priority = static_cast<uint8_t>(g.num(0, 5));
  hd.pm_reply = g.coin();
  hd.nokop = g.coin();
  hd.archive = g.coin();
  hd.dunrikctl = g.coin() ? g.num(-100000, 100000) : 0;
  if (g.coin()) hd.boundary = "=_" + g.word(20);
  hd.mime.ctype = g.pick({"", "", "text/plain", "text/html; format=flowed", "multipart/alternative",
                          "application/octet-stream", "message/rfc822"});
  hd.mime.disposition = g.pick({"", "", "inline", "attachment; size=12"});
  hd.mime.encoding = static_cast<TMimeEncoding>(g.num(0, 5));

  // Encryption: one method, with the attribute or PGP bit that goes with it.
  uint16_t pgp = 0;
  for (uint16_t bit : {0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100})
    if (g.num(0, 3) == 0) pgp |= bit;
  uint16_t attrib = 0;
  for (uint16_t bit : {0x20, 0x1000, 0x2000})
    if (g.coin()) attrib |= bit;
  // expected() passes attrib on unchanged, so these bits are drawn only for net types that ntconv
  // accepts.
  if (ntconv(hd.netztyp) && g.coin()) attrib |= static_cast<uint16_t>(g.num(0, 0xffff) & 0x0f82);
  // The reader sets attribute bits from the CRYPT line, so the method and its bit must agree or
  // attrib would differ after reading. XTEA has no bit here, and 0 means no encryption.
  switch (g.num(0, 4)) {
    case 1: hd.crypt.method = "QPC"; attrib |= attrQPC; break;
    case 2: hd.crypt.method = "PMCRYPT2"; attrib |= attrPMCrypt2; break;
    case 3: hd.crypt.method = "PGP"; pgp |= fPGP_encoded; break;
    case 4: hd.crypt.method = "XTEA"; break;
    default: break;
  }
  hd.attrib = attrib;
  hd.pgpflags = pgp;
  // Covers both paths: a subject that already has the prefix must not get a second one, the others
  // have it added by expected().
  if ((attrib & attrQPC) && g.coin()) hd.betreff = "QPC:" + hd.betreff;
  hd.crypt.typ = g.pick({"", "B", "M"});
  hd.crypt.charset = g.pick({"", "ISO-8859-2", "UTF-8", "US-ASCII"});
  // The reader measures this length against the data behind the header, and writeandread puts
  // exactly groesse bytes there.
  hd.crypt.komlen = g.coin() ? g.num(0, hd.groesse) : 0;
  for (int i = g.num(0, 2); i > 0; --i) hd.uline.push_back("X-Gen" + std::to_string(i) + ": " + g.text(0, 30));
  // dump() has no entry for xline, so this line is not compared after reading.
  if (g.coin()) hd.xline.push_back("X-Extra: " + g.word());
  return hd;
}

using Dump = std::vector<std::pair<std::string, std::string>>;

// The brackets keep the borders of the entries visible: "a" and "b" give "[a][b]", while a single
// "ab" gives "[ab]".
std::string joined(const TStringList& l)
{
  std::string r;
  for (const std::string& s : l) r += "[" + s + "]";
  return r;
}

// Turns a header into name and value pairs in a fixed order, so that two dumps can be compared
// index by index and a failure can name its field. A field missing here goes unchecked. Charsets
// are put in small letters on both sides because their case is not kept.
Dump dump(const THeader& h)
{
  return {
      {"netztyp", std::to_string(h.netztyp)},
      {"archive", std::to_string(h.archive)},
      {"attrib", std::to_string(h.attrib)},
      {"empfaenger", joined(h.empfaenger)},
      {"kopien", joined(h.kopien)},
      {"followup", joined(h.followup)},
      {"oem", joined(h.oem)},
      {"betreff", h.betreff},
      {"absender", h.absender},
      {"realname", h.realname},
      {"oab", h.oab + "|" + h.oar},
      {"wab", h.wab + "|" + h.war},
      {"datum", h.datum},
      {"zdatum", h.zdatum},
      {"pfad", h.pfad},
      {"msgid", h.msgid},
      {"ersetzt", h.ersetzt},
      {"typ", h.typ},
      {"crypt", h.crypt.method + "|" + h.crypt.typ + "|" + locase(h.crypt.charset) + "|" + std::to_string(h.crypt.komlen)},
      {"charset", locase(h.charset)},
      {"groesse", std::to_string(h.groesse)},
      {"komlen", std::to_string(h.komlen)},
      {"programm", h.programm},
      {"organisation", h.organisation},
      {"postanschrift", h.postanschrift},
      {"telefon", h.telefon},
      {"homepage", h.homepage},
      {"replyto", h.replyto},
      {"datei", h.datei},
      {"ddatum", h.ddatum},
      {"prio", std::to_string(h.prio)},
      {"error", h.error},
      {"real_box", h.real_box},
      {"hd_point", h.hd_point},
      {"pm_bstat", h.pm_bstat},
      {"org_xref", h.org_xref},
      {"replypath", h.replypath},
      {"replygroup", h.replygroup},
      {"fido_to", h.fido_to},
      {"x_charset", h.x_charset},
      {"keywords", h.keywords},
      {"summary", h.summary},
      {"priority", std::to_string(h.priority)},
      {"distribution", h.distribution},
      {"pm_reply", std::to_string(h.pm_reply)},
      {"pgpflags", std::to_string(h.pgpflags)},
      {"dunrikctl", std::to_string(h.dunrikctl)},
      {"nokop", std::to_string(h.nokop)},
      {"boundary", h.boundary},
      {"references", joined(h.references)},
      {"uline", joined(h.uline)},
      {"ctype", h.mime.ctype},
      {"disposition", h.mime.disposition},
      {"encoding", std::to_string(static_cast<int>(h.mime.encoding))},
  };
}

bool plaincharset(const std::string& cs)
{
  // These names come back as an empty charset, so expected() clears them in the plain and in the
  // encrypted part.
  std::string u = upcase(cs);
  return u.empty() || u == "US-ASCII" || u == "IBM437";
}

// What the reader gives back for the header w as the writer left it.
THeader expected(const THeader& w)
{
  // Starts from a full copy, so a field not touched below must come back unchanged. The header
  // passed in has to be the one left by the writer, not the one generate() returned.
  THeader e = w;
  const bool conv = ntconv(w.netztyp);
  const bool gb = ntgrossbrett(w.netztyp) || w.netztyp == 2;
  size_t mails = 0;
  for (std::string& r : e.empfaenger) {
    // Boards are put in capitals on the nets chosen above, and mail addresses keep their case.
    // Only empfaenger is treated this way; kopien and followup are expected as they were.
    if (r.find('@') != std::string::npos)
      ++mails;
    else if (gb)
      r = upcase(r);
  }
  // The flag needs at least two mail addresses among empfaenger: one address and two boards lose
  // it. Entries in kopien do not count.
  e.nokop = w.nokop && mails > 1;
  e.datum = zctozdatum(w.zdatum);
  // A test for a prefix, so a reply address that starts with the sender's address is expected to
  // be empty. An empty sender would match everything, but generate() always sets one.
  if (e.replyto.rfind(w.absender, 0) == 0) e.replyto.clear();
  if (plaincharset(e.charset)) e.charset.clear();
  if (plaincharset(e.crypt.charset)) e.crypt.charset.clear();
  e.datei = locase(w.datei);
  // A date of 14 digits has no zone: 20240105120000 comes back as 20240105120000W+0, while one
  // ending in W+01 has 18 characters and stays.
  if (!w.ddatum.empty() && w.ddatum.size() <= 14) e.ddatum += "W+0";
  // These six fields are expected back only on nets that ntconv accepts.
  if (!conv)
    for (std::string* f : {&e.real_box, &e.hd_point, &e.pm_bstat, &e.replypath, &e.replygroup, &e.org_xref})
      f->clear();

  // Content type, disposition and encoding.
  bool hasct = !w.boundary.empty() || !w.mime.ctype.empty();
  bool composed = false;
  // The parameters come back as part of the content type. Boundary =_ab and charset iso-8859-1
  // without a type give multipart/mixed; boundary="=_ab"; charset=iso-8859-1, so a boundary alone
  // is enough to make the message multipart.
  if (hasct) {
    e.mime.ctype = w.mime.ctype.empty() ? "multipart/mixed" : w.mime.ctype;
    composed = e.mime.ctype.rfind("multipart/", 0) == 0 || e.mime.ctype.rfind("message/", 0) == 0;
    if (!w.boundary.empty()) e.mime.ctype += "; boundary=\"" + w.boundary + "\"";
    if (!w.x_charset.empty()) e.mime.ctype += "; charset=" + w.x_charset;
  }
  // The charset travels in the content type or with the conversion fields; without either it is
  // lost.
  if (!conv && !hasct) e.x_charset.clear();
  // A file name without a disposition gets one: attachment for binary messages, inline for the
  // rest.
  if (w.mime.disposition.empty() && !w.datei.empty()) e.mime.disposition = w.typ == "B" ? "attachment" : "inline";
  if (!((w.typ == "M" || conv || composed))) e.mime.encoding = TMimeEncoding::MimeEncodingUnknown;
  // The content type outranks the type letter: a binary message with message/rfc822 returns as M.
  // An M without such a content type survives only on net type 2 and is T elsewhere.
  if (composed)
    e.typ = "M";
  else if (w.typ == "M" && w.netztyp != 2)
    e.typ = "T";

  // Attributes and PGP flags: "PGP: PLEASE" round-trips in the PGP flags.
  e.pgpflags = w.pgpflags & ~fPGP_comprom;
  e.attrib = w.attrib;
  if (e.crypt.typ == "T") e.crypt.typ.clear();
  if (e.crypt.komlen <= 0) e.crypt.komlen = 0;
  // Matches the prefix the reader adds for this method; the comparison ignores case.
  if ((e.attrib & attrQPC) && upcase(e.betreff).rfind("QPC:", 0) != 0) e.betreff = "QPC:" + e.betreff;
  return e;
}

// Writes hd with its body, reads it back; the header's size in hsize.
struct Back {
  THeader hd;
  bool ok = false;
  int64_t size = 0;
  // Bytes the writer produced, kept apart from size, which the reader reports. The two must be
  // equal, or the body would be looked for at the wrong place.
  int64_t hsize = 0;
  std::string text;  // the header as written
};

// Changes the caller's header: hd is passed by reference so that the caller can build its
// expectation from what the writer left in it.
Back writeandread(THeader& hd, bool zconnect)
{
  TMemoryStream s;
  if (zconnect)
    hd.WriteZConnect(s);  // hd now holds what the writer made of it
  else
    hd.WriteToStream(s);
  Back b;
  // Taken before the body is added, while the stream holds only the header.
  b.hsize = s.size();
  b.text = s.data();
  // The reader refuses a length that the data does not cover, so groesse bytes of filler follow.
  // The temporary string lives until the end of the call, so its pointer stays valid.
  s.writebuffer(std::string(static_cast<size_t>(hd.groesse), 'b').data(), hd.groesse);
  // The reader starts at the current position, so the stream must go back to the header first.
  s.setposition(0);
  makeheader(zconnect, s, 0, b.size, b.hd, b.ok, false, false);
  return b;
}

TEST(ZRoundTrip, ThousandGeneratedHeaders)
{
  resetsettings();
  test::FakeKeyWriter keys("AAAAAAAAAAAA");
  // Declared after keys and therefore destroyed before it, so the object it refers to outlives it.
  ScopedSeam<MsgformatComposer> scoped(mfcomposer, keys);
  Gen g(20240101);
  for (int i = 0; i < 1000; ++i) {
    THeader hd = generate(g);
    Back b = writeandread(hd, true);
    ASSERT_TRUE(b.ok) << "header " << i << ":\n" << b.text;
    ASSERT_EQ(b.size, b.hsize) << i;
    // Built after the write on purpose, because expected() works from the header as the writer
    // left it.
    Dump want = dump(expected(hd)), got = dump(b.hd);
    for (size_t f = 0; f < want.size(); ++f)
      EXPECT_EQ(got[f].second, want[f].second) << "header " << i << ", field " << want[f].first << ":\n" << b.text;
    // All differing fields of one header are reported first, then the loop ends, so that one
    // mistake does not repeat its messages for hundreds of headers.
    if (HasFailure()) break;
  }
}

// The Z-Netz 3.8 form carries its eight fields.
TEST(ZRoundTrip, ZNetz38)
{
  Gen g(38);
  for (int i = 0; i < 200; ++i) {
    // Other fields keep their defaults, since this form has no line for them; net type 0 is what
    // the reader reports for it.
    THeader hd;
    hd.netztyp = 0;
    hd.empfaenger = {g.coin() ? g.mail() : g.board()};
    hd.betreff = g.text(0, 60);
    hd.absender = g.mail();
    // Any ten digits will do, even if they are no real date, because the form hands them through
    // as text.
    hd.datum = g.digits(10);
    hd.pfad = g.text(0, 20, "!");
    hd.msgid = g.word() + "@" + g.word();
    hd.typ = g.pick({"T", "B"});
    hd.groesse = g.num(0, 50);
    Back b = writeandread(hd, false);
    ASSERT_TRUE(b.ok) << i;
    const THeader& back = b.hd;
    EXPECT_EQ(back.empfaenger, hd.empfaenger);
    // At most 40 bytes of the subject come back, so one of 60 bytes is compared by its first 40.
    EXPECT_EQ(back.betreff, hd.betreff.substr(0, 40));
    // The names a and b hide the outer b inside this loop, which is why its header is bound to
    // back beforehand.
    for (auto [a, b] : {std::pair{&back.absender, &hd.absender}, {&back.datum, &hd.datum}, {&back.pfad, &hd.pfad},
                        {&back.msgid, &hd.msgid}, {&back.typ, &hd.typ}})
      EXPECT_EQ(*a, *b) << i;
    EXPECT_EQ(back.groesse, hd.groesse);
  }
}

}  // namespace
}  // namespace dunrik
