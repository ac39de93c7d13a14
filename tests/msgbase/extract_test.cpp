// Extraction of stored messages: every mode, recoding, unreadable headers,
// resubmission dates, templates, single MIME parts, quotes and selection
// files, the hex dump against its golden file, decoding (ROT13, QPC, DES
// with their errors) and Fido tear lines.
#include "upcallfakes.h"
#include "msgbase/extract.h"

#include <string>
#include <vector>

#include "base/appservices.h"
#include "base/resource.h"
#include "msgbase/addresses.h"
#include "msgbase/des.h"
#include "msgformat/qpc.h"
#include "msgbase_testutil.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

// A ZConnect message: header lines, the empty line, the body.
std::string zmsg(const std::string& body, std::initializer_list<std::string> extra = {},
                 const std::string& subject = "Subject")
{
  std::string h = "EMP: me@example.org\r\nABS: you@example.net\r\nBET: " + subject +
                  "\r\nMID: id1@example.net\r\nEDA: 20241214103000W+0\r\n";
  for (const std::string& l : extra) h += l + "\r\n";
  h += "LEN: " + std::to_string(body.size()) + "\r\n\r\n";
  return h + body;
}

class Extract : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
    resetextract();
    resetdes();
    extraktheader = {};
    extraktheader.anz = -1;
    fakescreen().rfehler_ = [this](int nr) { rerrors.push_back(nr); };
    out = path("out.txt");
  }
  void TearDown() override
  {
    resetextract();
    resetdes();
    closeresource();
    MsgbaseTest::TearDown();
  }
  int32_t store(const std::string& text, int32_t groesse, int ablage = 10, int32_t netztyp = 2)
  {
    const int32_t rec = addmsg(ablage, text, groesse, netztyp);
    dbwritenstr(mbase, mb_brett, std::string("A\0\0\0\1", 5));
    dbwritenint(mbase, mb_empfdatum, ixdat("2412141030"));
    dbflush(mbase);
    return rec;
  }
  int32_t storebody(const std::string& body, std::initializer_list<std::string> extra = {},
                    const std::string& subject = "Subject", int32_t netztyp = 2)
  {
    return store(zmsg(body, extra, subject), static_cast<int32_t>(body.size()), 10, netztyp);
  }
  std::string run(int32_t art, int8_t decode = 0, bool append = false, const std::string& tmpl = "")
  {
    extract_msg(art, tmpl, out, append, decode);
    return slurp(out);
  }
  void adduser(const std::string& name, const std::string& pw, int codierer)
  {
    addnewuser(name, "BOX");
    if (!pw.empty()) dbwritexstr(ubase, "passwort", static_cast<uint32_t>(pw.size() + 1), pw);
    dbwritenint(ubase, ub_codierer, codierer);
    dbflush(ubase);
  }
  std::string out;
  std::vector<int> rerrors;
};

TEST_F(Extract, RawAndText)
{
  const std::string m = zmsg("Hello\r\n");
  store(m, 7);
  EXPECT_EQ(run(xmRaw), m);
  EXPECT_EQ(run(xmRaw, 0, true), m + m);
  EXPECT_EQ(run(xmText), "Hello\r\n");
  EXPECT_EQ(run(xmText, 0, true), "Hello\r\nHello\r\n");
  EXPECT_EQ(extheadersize, 0);
  EXPECT_EQ(exthdlines, 0);
  std::filesystem::remove(out);
  EXPECT_EQ(run(xmText, 0, true), "Hello\r\n");  // append on a missing file creates it
}

TEST_F(Extract, BodyCharsets)
{
  struct Case {
    const char* charset;  // CHARSET header, "" for none
    int32_t flags;
    std::string body, expected;
  };
  const Case cases[] = {
      {"", xmUTF8, "gr\x81\xE1", "gr\xC3\xBC\xC3\x9F"},               // none: code page 437
      {"", 0, "gr\x81\xE1", "gr\x81\xE1"},
      {"US-ASCII", xmUTF8, "a\x81", "a\x81"},                          // never converted
      {"x-unknown-thing", xmUTF8, "a\x81", "a\x81"},
      {"x-unknown-thing", 0, "a\xE4", "a\xE4"},
      {"UTF-8", 0, "gr\xC3\xBC\xC3\x9F", "gr\x81\xE1"},                // UTF-8 to code page 437
      {"UTF-8", xmUTF8, "gr\xC3\xBC", "gr\xC3\xBC"},
      {"ISO1", 0, "gr\xFC", "gr\x81"},
      {"ISO1", xmUTF8, "gr\xFC", "gr\xC3\xBC"},
      {"ISO1", xmOwnCharset, "gr\xFC", "gr\xFC"},                      // own charset kept
      {"ISO1", xmOwnCharset | xmUTF8, "gr\xFC", "gr\xFC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + " " + std::to_string(c.flags));
    if (*c.charset)
      storebody(c.body, {std::string("CHARSET: ") + c.charset});
    else
      storebody(c.body);
    EXPECT_EQ(run(xmText | c.flags), c.expected);
  }
}

TEST_F(Extract, HeaderViewAndResults)
{
  storebody("Body\r\n");
  extraktheader.v[0] = 0;
  extraktheader.v[1] = 5 - 2;  // subject
  extraktheader.v[2] = 7;      // size
  extraktheader.anz = 2;
  const std::string got = run(xmHeaderText);
  const std::string view = std::string(78, '-') + "\r\n" + getres2(361, 5) + "Subject\r\n" +
                           reps(getres2(361, 11), "6") + "\r\n";
  EXPECT_EQ(got, view + "Body\r\n");
  EXPECT_EQ(extheadersize, static_cast<int32_t>(view.size()));
  EXPECT_EQ(exthdlines, 3);
  screenlines = 7;
  run(xmHeaderText);
  EXPECT_EQ(exthdlines, 2);
  // UTF-8: labels converted, lines cut by display columns.
  screenlines = 25;
  storebody("x", {}, std::string(100, '\x81'));
  const std::string u = run(xmHeaderText | xmUTF8);
  const std::string first = u.substr(u.find("\r\n") + 2);
  const std::string subj = first.substr(0, first.find("\r\n"));
  EXPECT_EQ(subj, getres2(361, 5) + [] {
    std::string s;
    for (int i = 0; i < 66; ++i) s += "\xC3\xBC";
    return s;
  }());
}

TEST_F(Extract, UnreadableHeaderLosesNothing)
{
  store("no header at all", 3);  // the parser refuses it
  spit(out, "kept\r\n");
  EXPECT_EQ(run(xmHeaderText, 0, true), "kept\r\n");
  EXPECT_EQ(run(xmHeaderText, 0, false), "");
  std::filesystem::remove(out);
  EXPECT_EQ(run(xmText, 0, true), "");
  EXPECT_TRUE(std::filesystem::exists(out));
  EXPECT_FALSE(errors.empty());  // the store showed its error
}

TEST_F(Extract, ReceiveDateAndTemplate)
{
  storebody("B\r\n");
  dbwritenint(mbase, mb_empfdatum, ixdat("2801011200"));  // a message received in 2028
  dbwritenint(mbase, mb_wvdatum, ixdat("2412010800"));
  dbflush(mbase);
  // The template's placeholders take the sender and the receive date.
  spit(path("T.DWS"), "Dear $MUSER,\r\nreceived $ERHALTEN\r\nplain line  \r\n");
  auto expanded = [](const char* received) {
    return "Dear you,\r\nreceived " + fdat(longdat(ixdat(received))) + "\r\nplain line  \r\n";
  };
  EXPECT_EQ(run(xmText, 0, false, "T.DWS"), expanded("2801011200") + "B\r\n");  // no resubmission flag: the arrival date
  dbwritenint(mbase, mb_unversandt, 8);
  dbflush(mbase);
  EXPECT_EQ(run(xmText, 0, false, "T.DWS"), expanded("2412010800") + "B\r\n");
  // Template lines count as header lines in mode 1.
  run(xmHeaderText, 0, false, "T.DWS");
  EXPECT_EQ(exthdlines, 3);
  EXPECT_EQ(extheadersize, static_cast<int32_t>(expanded("2412010800").size()));
  run(xmText, 0, false, "MISSING.DWS");
}

TEST_F(Extract, SelectedMimePartOnce)
{
  storebody("whole body\r\n");
  std::vector<std::string> calls;
  fakelists().extractmultipart = [&](const TMimePart& p, const std::string& fn, bool append, bool utf8) {
    calls.push_back(p.fname + (append ? " a" : " n") + (utf8 ? " u" : ""));
    spit(fn, "the part, ten thousand bytes long " + std::string(10000, 'x'), append);
  };
  TMimePart part;
  part.offset = 100;
  part.fname = "f.txt";
  extractsetmimepart(&part);
  TMimePart other = part;
  other.fname = "other";
  extractsetmimepart(&other);  // one is selected already
  extraktheader.v[0] = 7;
  extraktheader.v[1] = 10;
  extraktheader.anz = 1;
  const std::string got = run(xmHeaderText | xmUTF8);
  ASSERT_EQ(calls, std::vector<std::string>{"f.txt a u"});
  const std::string size = reps(getres2(361, 11), "10034") + "\r\n";
  const std::string view = size + getres2(361, 12) + "f.txt\r\n";
  EXPECT_EQ(got.substr(0, view.size()), view);
  EXPECT_EQ(got.size(), view.size() + 10034);
  EXPECT_EQ(extheadersize, static_cast<int32_t>(view.size()));
  // The second extraction writes the whole body.
  EXPECT_EQ(run(xmText), "whole body\r\n");
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Extract, Quote)
{
  storebody("First line\r\n> quoted\r\n");
  EXPECT_EQ(run(xmQuote), "> First line\r\n>> quoted\r\n\r\n");
  // The viewer's selection: a placeholder header, then the chosen lines.
  listquotemsg = path("SEL.TMP");
  spit(listquotemsg, "HDR: x\r\n\r\nchosen\r\n");
  EXPECT_EQ(run(xmQuote), "> chosen\r\n\r\n");
  EXPECT_FALSE(std::filesystem::exists(path("SEL.TMP")));
  EXPECT_TRUE(listquotemsg.empty());
  // A Z-Netz store: eight header lines are skipped.
  const std::string z = "A@B.ZER\r\nSubject\r\nC@D.ZER\r\n2401011200\r\nPATH\r\n1234@D.ZER\r\nT\r\n4\r\nab\r\n";
  store(z, 4, 0, 0);
  EXPECT_EQ(run(xmQuote), "> ab\r\n\r\n");
  // Initials come from the message's sender.
  quotechar = "$> ";
  const std::string body = "x\r\n";
  store("EMP: me@example.org\r\nABS: jd@example.net (John Doe)\r\nBET: s\r\nEDA: 20241214103000W+0\r\nLEN: 3\r\n\r\n" + body, 3);
  EXPECT_EQ(run(xmQuote), "JD> x\r\n\r\n");
}

TEST_F(Extract, HexDumpGolden)
{
  const std::string m = "BET: x\r\n\r\n\x01\x7F\xE4" "abcd";
  ASSERT_EQ(m.size(), 17u);
  store(m, 7);
  EXPECT_EQ(run(xmHeaderDump), slurp(std::string(DUNRIK_TEST_DATA) + "/msgbase/hexdump17.txt"));
  EXPECT_EQ(hexdumpline(0x10, reinterpret_cast<const unsigned char*>("d"), 1).size(), 61u);
}

TEST_F(Extract, Rot13AndPrivateMail)
{
  storebody("Uryyb\r\n");
  EXPECT_EQ(run(xmText, xdRot13), "Hello\r\n");
  // QPC: the key of the sender's user row.
  const std::string plain = "Geheime Nachricht\r\n";
  std::string coded = plain;
  uint16_t pp = 1;
  qpc(false, coded.data(), static_cast<int32_t>(coded.size()), "pw", pp);
  storebody(coded, {}, "QPC: hi");
  EXPECT_EQ(run(xmText, xdPrivate), coded);  // no user yet
  EXPECT_EQ(rerrors, std::vector<int>{308});
  adduser("you@example.net", "pw", 2);
  rerrors.clear();
  EXPECT_EQ(run(xmText, xdPrivate), coded);  // the user codes with DES
  EXPECT_EQ(rerrors, std::vector<int>{309});
  dbwritenint(ubase, ub_codierer, 1);
  dbflush(ubase);
  rerrors.clear();
  EXPECT_EQ(run(xmText, xdPrivate), plain);
  EXPECT_TRUE(rerrors.empty());
  EXPECT_EQ(run(xmText, xdNone), coded);
  // A subject with neither marker: nothing is decoded.
  storebody(coded, {}, "plain subject");
  EXPECT_EQ(run(xmText, xdPrivate), coded);
}

TEST_F(Extract, DesBodyDecodedRecodedWithProgress)
{
  adduser("you@example.net", "secret", 2);
  std::string plain;
  for (int i = 0; i < 300; ++i) plain += "Gr\xFC\xDF" "e Zeile " + std::to_string(i) + "\r\n";
  std::string coded = plain;
  des_pw("secret");
  des_code(false, coded.data(), 0, static_cast<int32_t>(coded.size()), static_cast<uint16_t>(coded.size()), 0, 0);
  storebody(coded, {"CHARSET: ISO1"}, "DES: hi");
  int boxes = 0;
  fakescreen().rmessage_ = [&](int nr) {
    EXPECT_EQ(nr, 360);
    ++boxes;
  };
  fakeprogress().wherexy = [](int& x, int& y) {
    x = 50;
    y = 10;
  };
  std::vector<std::string> shown;
  fakeprogress().desprogress = [&](int x, int y, const std::string& t) {
    EXPECT_EQ(x, 45);
    EXPECT_EQ(y, 10);
    shown.push_back(t);
  };
  std::string expected = plain;
  for (char& c : expected) {
    if (c == '\xFC') c = '\x81';
    if (c == '\xDF') c = '\xE1';
  }
  EXPECT_EQ(run(xmText, xdPrivate), expected);
  EXPECT_EQ(boxes, 1);
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "100");
  // The quote decodes its work file the same way.
  const std::string q = run(xmQuote, xdPrivate);
  const std::string q0 = "> Gr\x81\xE1" "e Zeile 0\r\n";
  EXPECT_EQ(q.substr(0, q0.size()), q0);
  // A DES partner set to QPC: error 310.
  dbwritenint(ubase, ub_codierer, 1);
  dbflush(ubase);
  rerrors.clear();
  EXPECT_EQ(run(xmText, xdPrivate).size(), coded.size());
  EXPECT_EQ(rerrors, std::vector<int>{310});
}

TEST_F(Extract, FidoTearLine)
{
  const std::string body = "Text\r--- Tear 1.0\r * Origin: Somewhere nice (2:240/1)\r";
  storebody(body, {}, "Subject", 30);
  EXPECT_EQ(run(xmText), "Text");
  extcliptearline = false;
  extchgtearline = true;
  EXPECT_EQ(run(xmText), "Text\r-+- Tear 1.0\r + Origin: Somewhere nice (2:240/1)\r");
  // The switches are back to their defaults.
  EXPECT_TRUE(extcliptearline);
  EXPECT_FALSE(extchgtearline);
  EXPECT_EQ(run(xmText), "Text");
  // CR LF lines; a tear line within the last 20 bytes stays.
  storebody("Text\r\n--- x\r\n", {}, "Subject", 30);
  EXPECT_EQ(run(xmText), "Text\r\n--- x\r\n");
  storebody("Text\r\n--- a tear line that is long\r\n", {}, "Subject", 30);
  EXPECT_EQ(run(xmText), "Text");
  // A MIME part writer that extracts the raw message (a nested call) does
  // not take the caller's switches away.
  fakelists().extractmultipart = [](const TMimePart&, const std::string& fn, bool append, bool) {
    extract_msg(xmRaw, "", fn + ".raw", false, 0);
    spit(fn, "Part\r--- Tear 1.0 with some length\r", append);
  };
  TMimePart part;
  part.offset = 1;
  extractsetmimepart(&part);
  extcliptearline = false;
  extchgtearline = true;
  EXPECT_EQ(run(xmText), "Part\r-+- Tear 1.0 with some length\r");
  fakelists().extractmultipart = nullptr;
  // Other net types and other modes keep it.
  storebody("Text\r\n--- a tear line that is long\r\n", {}, "Subject", 2);
  EXPECT_EQ(run(xmText), "Text\r\n--- a tear line that is long\r\n");
}

}  // namespace
}  // namespace dunrik
