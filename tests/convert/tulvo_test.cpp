// The Fido converter in both directions and its frame, run in process on
// files in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/uihooks.h"
#include "dwlib/console.h"
#include "convert/tulvo/tulvo.h"
#include "../platform/scratch.h"
#include "tulvo_test.h"
#include "../base/basefakes.h"
#include "../ui/english_texts.h"

namespace dunrik::tulvo {
namespace {

using test::get16;
using test::PktMsg;
using test::zcmsg;

// One message of a packet as the converter wrote it.
struct Packed {
  uint16_t type, orignode, destnode, orignet, destnet, attr, cost;
  std::string date, to, from, subject, text;
};

// The messages of a packet (after the 58-byte header) up to the end mark.
std::vector<Packed> unpack(const std::string& pkt)
{
  // The packet has to be whole: the four strings are found by their closing NUL, and the search
  // has no other stop.
  std::vector<Packed> r;
  size_t p = kPacketHeaderSize;
  auto str = [&pkt, &p]() {
    const size_t e = pkt.find('\0', p);
    std::string s = pkt.substr(p, e - p);
    p = e + 1;
    return s;
  };
  // A type word of 0 is the end mark. The length test comes first so that the word is not read
  // past the end of a packet without one.
  while (p + 2 <= pkt.size() && get16(pkt, p) != 0) {
    Packed m{get16(pkt, p), get16(pkt, p + 2), get16(pkt, p + 4), get16(pkt, p + 6), get16(pkt, p + 8),
             get16(pkt, p + 10), get16(pkt, p + 12), pkt.substr(p + 14, 20), "", "", "", ""};
    // The fixed part is seven words, 14 bytes, and the 20 bytes of the date, together 34. The date
    // keeps its closing NUL, as it is taken by length.
    p += 34;
    // The four calls share the position p, so they must stay in the order in which the packet
    // stores the strings.
    m.to = str();
    m.from = str();
    m.subject = str();
    m.text = str();
    r.push_back(m);
  }
  return r;
}

// zf and fz run one direction each: they write the input into the scratch directory, convert it
// and read the result back. The settings live in run, which outlasts a call, so a test that
// converts several times keeps its options, and also an earlier _result, until it assigns a new
// TulvoRun. count holds what the last conversion returned.
class Tulvo : public ::testing::Test {
 protected:
  // The tool speaks German, as without a chosen language.
  test::GermanTexts texts_;
  void SetUp() override
  {
    run = TulvoRun();
    resetunder("base/upcalls/");
  }
  void TearDown() override
  {
    run = TulvoRun();
    resetunder("base/upcalls/");
  }

  // ZConnect buffer to packet, from 2:999/5000.7 to 2:999/5000 unless set.
  std::string zf(const std::string& buffer, const std::string& from = "2:999/5000.7",
                 const std::string& to = "2:999/5000")
  {
    run.infile = dir / "in.zc";
    run.outfile = dir / "out.pkt";
    dir.put("in.zc", buffer);
    // tulvoproc is called directly, without getpar or testadr before it, so the split addresses
    // have to be put into run here.
    splitfido(from, run._from);
    splitfido(to, run._to);
    if (run.bretter.empty()) run.bretter = "/FIDO/";
    count = tulvoproc(run);
    return test::slurp(run.outfile);
  }

  // Packet to ZConnect messages (read back by the message base's reader).
  std::vector<test::ZMsg> fz(const std::string& pkt, const std::string& name = "IN.PKT")
  {
    dir.put(name, pkt);
    run.outfile = dir / "OUT.ZC";
    // The default is filled in only if there is no board table either, so that a test with a table
    // gets its boards from the table.
    if (run.bretter.empty() && run.bretths.empty()) run.bretter = "/FIDO/";
    // With false the output starts afresh, so repeated calls within a test see only their own
    // messages.
    count = fidozfile(run, dir / name, false);
    // The raw text is kept for lines that a test checks as written, such as F-Via or X-Fido-Flags.
    raw = test::slurp(run.outfile);
    return test::readzbuffer(raw);
  }

  test::Scratch dir;
  // Built from dir, so it has to be declared after it; being declared later, it is also destroyed
  // before the directory object.
  test::CwdGuard cwd{dir.path()};
  TulvoRun run;
  int32_t count = 0;
  std::string raw;
};

// The sender is point 7 of 2:999/5000. Lines in extra go behind the five fixed ones.
std::string netmail(const std::string& to, const std::string& body = "Text\r\n",
                    const std::vector<std::string>& extra = {})
{
  std::vector<std::string> lines = {"EMP: " + to, "ABS: Max Muster@2:999/5000.7 (Max Muster)", "BET: Betreff",
                                    "EDA: 20010309140500W+0", "MID: 1234@2:999/5000.7"};
  lines.insert(lines.end(), extra.begin(), extra.end());
  return zcmsg(lines, body);
}

TEST_F(Tulvo, EmptyBufferGivesHeaderAndEndMark)
{
  run.ppassword = "ABCDEFGHIJ";
  run.prodcode = 0xA7;
  const std::string pkt = zf("");
  // The 58 bytes of the header and the two of the end mark.
  ASSERT_EQ(pkt.size(), 60u);
  EXPECT_EQ(count, 0);
  const PacketHeader h = unpackheader(pkt);
  EXPECT_EQ(h.orgnode, 5000);
  EXPECT_EQ(h.destnode, 5000);
  EXPECT_EQ(h.orgnet, 999);
  EXPECT_EQ(h.destnet, 999);
  EXPECT_EQ(h.pktver, 2);
  EXPECT_EQ(h.hour + h.min + h.sec + h.baud, 0);
  // Months count from 0 in the packet header, so December is 11.
  EXPECT_LE(h.month, 11);
  EXPECT_GE(h.year, 2024);
  // The product code is split into its half bytes: 0xA7 gives 7 low and 0x0A high.
  EXPECT_EQ(h.prdcodl, 0x07);
  EXPECT_EQ(h.prdcodh, 0x0A);
  EXPECT_EQ(h.password, "ABCDEFGH");  // cut to 8
  EXPECT_EQ(h.qorgzone, 2);
  EXPECT_EQ(h.orgzone, 2);
  // This is the capability word with its bytes swapped: 0x0001 becomes 0x0100. The two must change
  // together.
  EXPECT_EQ(h.capvalid, 0x0100);
  EXPECT_EQ(h.capword, 1);
  EXPECT_EQ(h.orgpoint, 7);
  EXPECT_EQ(h.destpoint, 0);
  EXPECT_EQ(get16(pkt, 58), 0);
}

TEST_F(Tulvo, NetmailFromAPoint)
{
  // The length is given because the text contains a NUL, where a plain C string would end: 15
  // characters, the NUL and 7 more make 23.
  const std::string buf = netmail("Hans Meier@2:999/1", std::string("Ohne Zeilenende\0mit NUL", 23),
                                  {"X-DW-ATT: 1012", "BEZ: ref@x", "X-DW-CTL: 42", "X-Charset: ISO-8859-1",
                                   "SIGNED: PGP"});
  auto msgs = unpack(zf(buf, "2:999/5000.7", "2:999/1"));
  ASSERT_EQ(msgs.size(), 1u);
  const Packed& m = msgs[0];
  EXPECT_EQ(m.type, 2);
  EXPECT_EQ(m.orignode, 5000);
  EXPECT_EQ(m.orignet, 999);
  EXPECT_EQ(m.destnode, 1);
  // The converter adds 0x0001 for a private message and 0x0080 for a local one to the attributes
  // of the header. Echomail gets only the second, see EchomailUnderTheBoardLevel.
  EXPECT_EQ(m.attr, 0x1012 | 0x0001 | 0x0080);
  EXPECT_EQ(m.date, std::string("09 Mar 01  14:05:00") + '\0');
  EXPECT_EQ(m.to, "Hans Meier");
  EXPECT_EQ(m.from, "Max Muster");
  // FMPT carries the sender's point, which the message header has no room for. In the body the NUL
  // becomes a blank and the missing line end is added. The literals are split behind \x01 where
  // the next letter is a hex digit, as in FMPT, DWCTL and CHRS; joined, it would become part of
  // the escape.
  EXPECT_EQ(m.text,
            "\x01" "FMPT 7\r\n"
            "\x01MSGID: 1234@2:999/5000.7\r\n"
            "\x01REPLY: ref@x\r\n"
            "\x01PID: " + std::string(kPidProgram) + "\r\n"
            "\x01" "FLAGS RRQ KFS PGPS\r\n"
            "\x01" "DWCTL: 42\r\n"
            "\x01" "CHRS: LATIN-1 2\r\n"
            "Ohne Zeilenende mit NUL\r\n");
}

TEST_F(Tulvo, ThreeDAddressesThroughTheFakeNet)
{
  run.adr3d = true;
  run.fakenet = 31000;
  const std::string pkt = zf(netmail("Hans Meier@2:999/1") +
                             zcmsg({"EMP: /FIDO/GER.TEST", "ABS: Max@2:999/5000.7", "BET: x", "EDA: 20010309140500W+0"},
                                   "Echo\r\n"),
                             "2:999/5000.7", "2:999/1");
  const PacketHeader h = unpackheader(pkt);
  // Point 7 of 2:999/5000 appears as node 7 of the fake net, 31000/7. The point number is
  // therefore 0 and the text needs no FMPT line.
  EXPECT_EQ(h.orgnet, 31000);
  EXPECT_EQ(h.orgnode, 7);
  EXPECT_EQ(h.orgpoint, 0);
  auto msgs = unpack(pkt);
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].orignet, 31000);
  EXPECT_EQ(msgs[0].orignode, 7);
  EXPECT_EQ(msgs[0].text.find("FMPT"), std::string::npos);
  // The control lines name the sender by its fake address too. SEEN-BY lists it with the receiver,
  // PATH has it alone.
  const std::string tail = "\r\nSEEN-BY: 999/1 31000/7 \r\n\x01PATH: 31000/7\r\n";
  EXPECT_EQ(msgs[1].text.substr(msgs[1].text.size() - tail.size()), tail);
}

TEST_F(Tulvo, IntlLines)
{
  // Between different zones the INTL line is written even with localintl off. Within one zone it
  // takes localintl, and zone 2 gets none even then. The line names the destination before the
  // origin.
  struct Case {
    const char* from;
    const char* to;
    bool li;
    const char* intl;  // nullptr: none
  } cases[] = {
      {"7:1/2", "Hans@7:1/3", true, "\x01INTL 7:1/3 7:1/2\r\n"},
      {"7:1/2", "Hans@7:1/3", false, nullptr},
      {"2:999/2", "Hans@2:999/3", true, nullptr},
      {"1:1/2", "Hans@2:999/3", false, "\x01INTL 2:999/3 1:1/2\r\n"},
  };
  for (const Case& c : cases) {
    // A new run for each case, so that nothing from the case before is left in the settings.
    run = TulvoRun();
    run.localintl = c.li;
    const std::string buf = zcmsg({std::string("EMP: ") + c.to, std::string("ABS: A@") + c.from, "EDA: 20010309140500W+0"}, "");
    auto msgs = unpack(zf(buf, c.from, "2:999/1"));
    ASSERT_EQ(msgs.size(), 1u);
    if (c.intl)
      EXPECT_NE(msgs[0].text.find(c.intl), std::string::npos) << c.from << " " << c.to;
    else
      EXPECT_EQ(msgs[0].text.find("INTL"), std::string::npos) << c.from << " " << c.to;
    EXPECT_EQ(msgs[0].text.back(), '\n');  // an empty body gets no line end of its own
    EXPECT_EQ(msgs[0].text.find("\r\n\r\n"), std::string::npos);
  }
}

TEST_F(Tulvo, InternetRecipientThroughAGateway)
{
  auto msgs = unpack(zf(netmail("hans # example.com@2:999/9", "Hallo\r\n")));
  ASSERT_EQ(msgs.size(), 1u);
  // The Internet address does not go into the name field: the message is addressed to UUCP at the
  // gateway node, and the real recipient stands in a To: line with an empty line behind it, the "
  // # " turned back into "@".
  EXPECT_EQ(msgs[0].to, "UUCP");
  EXPECT_EQ(msgs[0].destnode, 9);
  EXPECT_NE(msgs[0].text.find("\r\nTo: hans@example.com\r\n\r\nHallo\r\n"), std::string::npos);
}

TEST_F(Tulvo, EchomailUnderTheBoardLevel)
{
  // Written in small letters on purpose: the boards below start with /FIDO/, so the comparison has
  // to ignore case.
  run.bretter = "/fido/";
  const std::string buf =
      zcmsg({"EMP: /FIDO/GER.TEST", "ABS: Max Muster@2:999/5000.7", "BET: Echo", "EDA: 20010309140500W+0",
             "F-TO: Hans (Kurz)", "MID: m1"},
            "Text\r\n--- Tamrix\r\n * Origin: Test (2:999/5000.7)\r\n") +
      zcmsg({"EMP: /NEWS/OTHER", "ABS: Max@2:999/5000.7", "EDA: 20010309140500W+0"}, "skipped\r\n") +
      zcmsg({"EMP: /FIDO/NOTO", "ABS: Max@2:999/5000.7", "EDA: 20010309140500W+0"}, "");
  auto msgs = unpack(zf(buf, "2:999/5000.7", "2:999/5000"));
  EXPECT_EQ(count, 3);  // the skipped message counts
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].to, "Hans (Kurz)");
  EXPECT_EQ(msgs[0].attr, 0x0080);
  EXPECT_EQ(msgs[0].destnode, 5000);
  // The board level is cut off the board name, so /FIDO/GER.TEST becomes the area GER.TEST.
  EXPECT_EQ(msgs[0].text.substr(0, 14), "AREA:GER.TEST\r");
  // Sender and receiver are both 999/5000 once the point is left out, so the node is listed once.
  EXPECT_NE(msgs[0].text.find(" * Origin: Test (2:999/5000.7)\r\nSEEN-BY: 999/5000 \r\n"), std::string::npos);
  // Without an F-TO line the message is addressed to All.
  EXPECT_EQ(msgs[1].to, "All");
}

TEST_F(Tulvo, FileRequestsGoToTheRequestFile)
{
  run.dorequest = true;
  const std::string buf =
      zcmsg({"EMP: File Request@2:999/1", "ABS: Max@2:999/1.5", "BET: file1  file2/Geheim", "EDA: 20010309140500W+0"},
            "") +
      zcmsg({"EMP: file request@12:999/1", "ABS: Max@2:999/1.5", "BET: other", "EDA: 20010309140500W+0"}, "") +
      netmail("Hans@2:999/1");
  auto msgs = unpack(zf(buf, "2:999/1.5", "2:999/1"));
  // Only the ordinary netmail reaches the packet, and the requests do not count as messages. The
  // request to zone 12, which is not the system called, appears in neither file.
  EXPECT_EQ(msgs.size(), 1u);
  EXPECT_EQ(count, 1);
  // The file is named after net and node of the receiver in hex: 999 is 03E7 and 1 is 0001. Blanks
  // separate the files asked for; the names become capitals, while the password behind the slash
  // goes behind a "!" with its case kept.
  EXPECT_EQ(test::slurp(dir / "03E70001.REQ"), "FILE1\r\nFILE2 !Geheim\r\n");
}

TEST_F(Tulvo, ABadHeaderStopsTheRunAsAFailure)
{
  const std::string buf = netmail("Hans@2:999/1") + "EMP: x\r\nkein Doppelpunkt\r\nLEN: 0\r\n\r\n" + netmail("Otto@2:999/1");
  const std::string pkt = zf(buf);
  EXPECT_EQ(run._result, 1);
  // What came before the bad header stays converted. Reading does not go on behind it, so the
  // message to Otto is missing although it is well formed.
  auto msgs = unpack(pkt);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].to, "Hans");
  // The packet still gets its end mark, so the messages in it can be read, and the temporary file
  // is gone.
  EXPECT_EQ(get16(pkt, pkt.size() - 2), 0);
  EXPECT_FALSE(std::filesystem::exists(run.outfile + ".$$$"));

  // A body the buffer cuts short is no message either.
  run = TulvoRun();
  std::string cut = netmail("Hans@2:999/1") + netmail("Otto@2:999/1", "lang genug\r\n");
  // Four bytes short, the body has less than its LEN line promises, while the header itself is
  // complete.
  cut.resize(cut.size() - 4);
  msgs = unpack(zf(cut));
  EXPECT_EQ(run._result, 1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].to, "Hans");
}

// --- packets to ZConnect

TEST_F(Tulvo, NetmailAddressesFromIntlAndFmpt)
{
  PktMsg m;
  // INTL names the destination first, then the origin. Its addresses win over the packet header's
  // zone 7, and FMPT adds the sender's point: 2:999/1 and 3 give 2:999/1.3.
  m.text = "\x01INTL 2:999/5 2:999/1\r\x01" "FMPT 3\r\x01MSGID: 2:999/1.3 abcd\rText\r";
  auto msgs = fz(test::packet({m}, 7, 7));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].hd.absender, "Karl Klammer@2:999/1.3");
  EXPECT_EQ(msgs[0].hd.GetFirstEmpfaenger(), "Max Muster@2:999/5");
  EXPECT_EQ(msgs[0].hd.msgid, "2:999/1.3 abcd");
  EXPECT_EQ(msgs[0].body, "Text\r\n");
  EXPECT_EQ(msgs[0].hd.netztyp, 30);

  // Without INTL both zones come from the packet header.
  m.text = "Text\r";
  msgs = fz(test::packet({m}, 7, 3));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].hd.absender, "Karl Klammer@7:999/1");
  // The zone header field given first is 0 here, so the second one supplies the zone, 3 instead of
  // 7.
  msgs = fz(test::packet({m}, 0, 3));
  EXPECT_EQ(msgs[0].hd.absender, "Karl Klammer@3:999/1");
}

// A file attach names its file in the subject: only the plain name goes
// into the buffer, whichever separator the sender's path used.
TEST_F(Tulvo, FileAttachSubjectKeepsThePlainName)
{
  const struct {
    const char* subject;
    const char* name;
  } cases[] = {
      {"../../tmp/x", "x"}, {"C:\\OUT\\FILE.ZIP", "FILE.ZIP"}, {"dir\\sub/a.txt", "a.txt"}, {"plain.arc", "plain.arc"}};
  for (const auto& c : cases) {
    PktMsg m;
    // The file attach bit; it is what makes the converter treat the subject as a file name.
    m.attr = 0x0010;
    m.subject = c.subject;
    m.text = "Text\r";
    auto msgs = fz(test::packet({m}));
    ASSERT_EQ(msgs.size(), 1u) << c.subject;
    EXPECT_EQ(msgs[0].hd.betreff, c.name) << c.subject;
  }
}

TEST_F(Tulvo, EchomailBoardOriginPathAndSeenBy)
{
  PktMsg m;
  m.to = "Hans";
  // The name holds the characters that have a meaning in a ZConnect sender line: "@" parts name
  // and address, and parentheses enclose the real name.
  m.from = "A(B) c@d";
  m.text =
      "AREA:GER.TEST\r\x01PID: Editor 1\rZeile\r--- Tosser 2\r * Origin: Irgendwo (2:999/7.1)\r"
      "SEEN-BY: 999/1 5\r\x01PATH: 999/7 1\r";
  auto msgs = fz(test::packet({m}));
  ASSERT_EQ(msgs.size(), 1u);
  const THeader& hd = msgs[0].hd;
  EXPECT_EQ(hd.GetFirstEmpfaenger(), "/FIDO/GER.TEST");
  EXPECT_EQ(hd.fido_to, "Hans");
  // The sender's address comes from the Origin line, point included, not from the packet.
  // Parentheses in the name become double square brackets and the "@" becomes FEh, so that the
  // line can still be split.
  EXPECT_EQ(hd.absender, "A[[B]] c\xFE" "d@2:999/7.1");
  // The path starts with the system that sent the packet, then a "!" and the entries of the PATH
  // line.
  EXPECT_EQ(hd.pfad, "2:999/1!999/7 1");
  // The PID line and the tear line both name a program and are joined with a slash.
  EXPECT_EQ(hd.programm, "Editor 1 / Tosser 2");
  // SEEN-BY and the control lines are taken out of the body, but tear line and Origin stay.
  EXPECT_EQ(msgs[0].body, "Zeile\r\n--- Tosser 2\r\n * Origin: Irgendwo (2:999/7.1)\r\n");
  EXPECT_EQ(hd.datum, "0103040907");
}

TEST_F(Tulvo, NetmailEndsBeforeItsViaLines)
{
  PktMsg m;
  // The two Via lines put the address in different places, once at the start with a domain and
  // once behind the program's name. Both have to be found.
  m.text = "Text\r\x01Via 2:999/1@fidonet @20010304.090700 Tamrix\r\x01Via Tosser 2:999/2, Sun\r";
  auto msgs = fz(test::packet({m}));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].body, "Text\r\n");
  // The domain is dropped, and the Via addresses follow the packet's sender in their order.
  EXPECT_EQ(msgs[0].hd.pfad, "2:999/1!2:999/1 2:999/2");
  EXPECT_EQ(raw.find("F-Via"), std::string::npos);

  run.keepvia = true;
  // With keepvia the lines are passed on word for word as F-Via headers.
  msgs = fz(test::packet({m}));
  EXPECT_NE(raw.find("F-Via: 2:999/1@fidonet @20010304.090700 Tamrix\r\nF-Via: Tosser 2:999/2, Sun\r\n"),
            std::string::npos);
}

TEST_F(Tulvo, TextLineEndsAndCharsets)
{
  PktMsg m;
  m.subject = "M\xE4rz";
  m.text = "\x01" "CHRS: LATIN-1 2\r\x01" "FLAGS RRQ PGPS\rGr\xFC\xDF" "e\x8D" "bare\rcrlf\r\nend";
  auto msgs = fz(test::packet({m}));
  ASSERT_EQ(msgs.size(), 1u);
  // A CR, a CR LF and the soft return 8Dh each become one CR LF, and the last line stays without
  // an end. Latin-1 FCh and DFh become 81h and E1h of the DOS character set.
  EXPECT_EQ(msgs[0].body, "Gr\x81\xE1" "e\r\nbare\r\ncrlf\r\nend");
  // The subject is converted as well, by the charset named in the text.
  EXPECT_EQ(msgs[0].hd.betreff, "M\x84rz");
  // The receipt request in FLAGS sets bit 0x1000, although the message's own attribute word was
  // not set here.
  EXPECT_EQ(msgs[0].hd.attrib & 0x1000, 0x1000);
  EXPECT_TRUE(msgs[0].hd.pgpflags & fPGP_clearsig || raw.find("SIGNED: PGPCLEAR") != std::string::npos);
  EXPECT_NE(raw.find("X-Fido-Flags: RRQ PGPS\r\n"), std::string::npos);

  m.text = "\x01" "CHRS: ISO-8859-15 2\rGr\xFC\xDF" "e";
  msgs = fz(test::packet({m}));
  EXPECT_EQ(msgs[0].body, "Gr\x81\xE1" "e");
}

// An encrypted text names the charset of the text inside: out, the CHRS
// kludge says it (the armor itself is ASCII); in, it goes back with the
// message, for its text once decrypted.
TEST_F(Tulvo, EncryptedTextCarriesItsCharset)
{
  const std::string armor = "-----BEGIN PGP MESSAGE-----\r\n\r\nhQEMA\r\n-----END PGP MESSAGE-----\r\n";
  // The header calls the charset ISO1 and the kludge LATIN-1; the second half of the test takes
  // the same pair the other way.
  auto out = unpack(zf(netmail("Hans Meier@2:999/1", armor, {"CRYPT: PGP", "Crypt-Content-Charset: ISO1"}),
                       "2:999/5000.7", "2:999/1"));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NE(out[0].text.find("\x01" "FLAGS PGPC\r\n"), std::string::npos) << out[0].text;
  EXPECT_NE(out[0].text.find("\x01" "CHRS: LATIN-1 2\r\n"), std::string::npos) << out[0].text;

  PktMsg m;
  m.text = "\x01" "CHRS: LATIN-1 2\r\x01" "FLAGS PGPC\r" + armor;
  auto msgs = fz(test::packet({m}));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_NE(raw.find("CRYPT: PGP\r\nCrypt-Content-Charset: ISO1\r\n"), std::string::npos) << raw;
}

TEST_F(Tulvo, InternetSenders)
{
  PktMsg m;
  m.from = "Gateway";
  m.text = "\x01REPLYADDR Hans Wurst <hans@example.com>\rText";
  auto msgs = fz(test::packet({m}));
  ASSERT_EQ(msgs.size(), 1u);
  // The address between the angle brackets is used, with " # " in place of its "@", because the
  // "@" is needed before the gateway's node. The name in the message header becomes the real name.
  EXPECT_EQ(msgs[0].hd.absender, "hans # example.com@2:999/1");
  EXPECT_EQ(msgs[0].hd.realname, "Gateway");

  m.text = "From: otto@example.org\rText";
  msgs = fz(test::packet({m}));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].hd.absender, "otto # example.org@2:999/1");
  // Unlike the REPLYADDR kludge, a From: line in the text stays in the body, and an empty line is
  // put between it and the text.
  EXPECT_EQ(msgs[0].body, "From: otto@example.org\r\n\r\nText");
}

TEST_F(Tulvo, DamagedMessageHeaderIsSkippedToTheNextEchomail)
{
  PktMsg a, b, c;
  a.text = "Netmail\r";
  b.text = "AREA:GER.TEST\rVerloren\r";
  c.text = "AREA:GER.TEST\rGerettet\r";
  std::string pkt = test::packet({a, b, c});
  // The type word of b is the first thing behind a, so its offset is the packet header plus the
  // whole length of a.
  const size_t bat = kPacketHeaderSize + test::packmsg(a).size();
  pkt[bat] = 'X';  // b's type word
  testing::internal::CaptureStdout();
  // The warning checked below is read from standard output, so the run is marked as one from the
  // command line.
  run.commandline = true;
  auto msgs = fz(pkt);
  const std::string out = testing::internal::GetCapturedStdout();
  // Losing one message does not make the run a failure as long as the reader finds its way back to
  // a later one.
  EXPECT_EQ(run._result, 0);
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[1].body, "Gerettet\r\n");
  EXPECT_NE(out.find("Warnung: fehlerhafte Nachricht"), std::string::npos);
}

TEST_F(Tulvo, DamagedPacketsGoToBad)
{
  // The converter moves damaged packets there, and the directory has to be present beforehand.
  std::filesystem::create_directory(dir / "BAD");
  run.baddir = true;
  PktMsg a;
  a.text = "Netmail\r";
  std::string bad = test::packet({a, a});
  bad[kPacketHeaderSize + test::packmsg(a).size()] = 'X';  // no echomail behind to resynchronise to
  fz(bad, "X.PKT");
  // The first message was whole, but as the packet is rejected, it does not count.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(run._result, 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "BAD/X.000"));
  EXPECT_FALSE(std::filesystem::exists(dir / "X.PKT"));
  fz(bad, "X.PKT");
  // The number in the extension goes up if the name is taken, so an earlier damaged packet of the
  // same name is not overwritten.
  EXPECT_TRUE(std::filesystem::exists(dir / "BAD/X.001"));

  // A packet cut inside a message's text is damaged too.
  std::string cut = test::packet({a});
  cut.resize(cut.size() - 3);
  fz(cut, "CUT.PKT");
  EXPECT_TRUE(std::filesystem::exists(dir / "BAD/CUT.000"));

  // Shorter than a packet header: nothing, and no error.
  run._result = 0;
  EXPECT_TRUE(fz("short", "S.PKT").empty());
  EXPECT_EQ(run._result, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "S.PKT"));
}

// The packet password is the uplink's own: a packet is read whatever it
// carries, whatever the run's own password is.
TEST_F(Tulvo, PacketPasswordIsNeitherCheckedNorUsed)
{
  std::filesystem::create_directory(dir / "BAD");
  run.baddir = true;
  PktMsg a;
  a.text = "Text";
  for (const char* own : {"geheim", ""})
    for (const char* pw : {"GEHEIM", "", "FALSCH", "12345678"}) {
      run.ppassword = own;
      // Cleared for each pair, so that a failure is reported for the pair that caused it.
      run._result = 0;
      EXPECT_EQ(fz(test::packet({a}, 2, 2, pw), "P.PKT").size(), 1u) << own << "/" << pw;
      EXPECT_EQ(run._result, 0) << own << "/" << pw;
    }
  EXPECT_TRUE(std::filesystem::is_empty(dir / "BAD"));
}

TEST_F(Tulvo, DeleteEmptyMessages)
{
  run.delempty = true;
  PktMsg a, b;
  a.text = "";
  b.text = "Text";
  auto msgs = fz(test::packet({a, b}));
  // The empty message counts as read, though it is not written.
  EXPECT_EQ(count, 2);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].body, "Text");
}

TEST_F(Tulvo, BoardLevelTable)
{
  // Both comment signs are tried, and a tab as separator. Two of the four bretter lines give no
  // entry: the one with blanks around the equals sign, and the last, which has no blank between
  // address and board. The key is matched without regard to case.
  dir.put("TULVO.CFG",
           "# Kommentar\r\n; auch\r\nbretter = 9:9/9 /NIX/\r\nBretter=2:999/2 /NAH/\r\nbretter=2:999/1\t/GENAU/\r\n"
           "bretter=ohneleer\r\n");
  ASSERT_TRUE(readtulvocfg(run.bretths));
  ASSERT_EQ(run.bretths.size(), 2u);
  EXPECT_EQ(run.bretths[1].box, "2:999/1");
  EXPECT_EQ(run.bretths[1].brett, "/GENAU/");

  PktMsg m;
  m.text = "AREA:A\rx";
  auto msgs = fz(test::packet({m}));  // origin 2:999/1: the exact entry
  EXPECT_EQ(msgs[0].hd.GetFirstEmpfaenger(), "/GENAU/A");
  // With the exact entry gone, 2:999/2 is left; it shares the start 2:999/ with 2:999/1, which is
  // enough to choose it.
  run.bretths.erase(run.bretths.begin() + 1);
  msgs = fz(test::packet({m}));  // the longest common start, 2:999/
  EXPECT_EQ(msgs[0].hd.GetFirstEmpfaenger(), "/NAH/A");
  EXPECT_EQ(msgs[0].hd.pfad, "2:999/2");  // not a server of the table

  std::string many;
  for (int i = 0; i < 25; ++i) many += "bretter=2:2/" + std::to_string(i) + " /B" + std::to_string(i) + "/\n";
  dir.put("TULVO.CFG", many);
  run.bretths.clear();
  readtulvocfg(run.bretths);
  // The table holds at most 20 entries, and the lines beyond that are ignored.
  EXPECT_EQ(run.bretths.size(), 20u);
}

// --- the frame

TEST_F(Tulvo, SwitchesAndArguments)
{
  testing::internal::CaptureStdout();
  // The words that are no switches are taken by position: input, output, from, to. "fuenf" is a
  // fifth one and is reported, like the unknown switch -x, without ending the run.
  getpar({"-zf", "-h/FIDO/", "in.zc", "out.pkt", "2:999/1.5", "2:999/1", "-p:geheim", "-2d:31000", "-NLI", "-r",
          "-pc:1f", "-x", "fuenf"},
         run);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(run.direction, 1);
  EXPECT_EQ(run.bretter, "/FIDO/");
  EXPECT_EQ(run.infile, "in.zc");
  EXPECT_EQ(run.outfile, "out.pkt");
  EXPECT_EQ(run.fromadr, "2:999/1.5");
  EXPECT_EQ(run.toadr, "2:999/1");
  // A password from the command line is put into capitals, whereas convert() passes its own on
  // unchanged, see InProgramEntry.
  EXPECT_EQ(run.ppassword, "GEHEIM");
  EXPECT_TRUE(run.adr3d);
  EXPECT_EQ(run.fakenet, 31000);
  EXPECT_FALSE(run.localintl);
  EXPECT_TRUE(run.dorequest);
  // The value behind -pc: is read as hex.
  EXPECT_EQ(run.prodcode, 0x1F);
  // Written for the terminal.
  const bool utf8 = consoleisutf8();
  EXPECT_NE(out.find(consoletext("Warnung - ung\x81ltiger Schalter: -x\x07\n", utf8)), std::string::npos) << out;
  EXPECT_NE(out.find(consoletext("Warnung - ung\x81ltiger Parameter: fuenf\x07\n", utf8)), std::string::npos);

  run = TulvoRun();
  EXPECT_EQ(run.prodcode, kDefaultProdCode);  // a new run starts from the defaults
  // Switches may start with a slash as well, in either case. The board level keeps its own slashes
  // and its spelling.
  getpar({"/FZ", "/H/Fido/", "/D", "/VIA", dir / "a.pkt", dir / "b.zc"}, run);
  EXPECT_EQ(run.direction, 2);
  EXPECT_EQ(run.bretter, "/Fido/");
  EXPECT_TRUE(run.delempty);
  EXPECT_TRUE(run.keepvia);
  EXPECT_EQ(run.infile, dir / "a.pkt");  // absolute paths are no switches
  EXPECT_EQ(run.outfile, dir / "b.zc");

  run = TulvoRun();
  getpar({"-fz", "a", "b"}, run);
  EXPECT_EQ(run.bretter, "/FIDO/");  // no board level and no TULVO.CFG
}

TEST_F(Tulvo, FileAndAddressTests)
{
  // Node 0 is valid, but net 0 is not, and zone, net and node all have to be given.
  struct Case {
    const char* from;
    const char* to;
    const char* error;  // nullptr: passes
  } cases[] = {
      {"2:999/0", "2:999/1", nullptr},
      {"2:0/0", "2:999/1", "ung\x81ltige From-Adresse: 2:0/0"},
      {"999/1", "2:999/1", "ung\x81ltige From-Adresse: 999/1"},
      {"2:999/1", "2:999", "ung\x81ltige To-Adresse: 2:999"},
  };
  for (const Case& c : cases) {
    run.fromadr = c.from;
    run.toadr = c.to;
    try {
      testadr(run);
      // Reached only if testadr did not throw, so a case that expects an error fails here.
      EXPECT_EQ(c.error, nullptr) << c.from;
    } catch (const TulvoException& e) {
      ASSERT_NE(c.error, nullptr) << c.from;
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
  run.direction = 1;
  run.infile = "fehlt.zc";
  run.outfile = "out.pkt";
  EXPECT_THROW(testfiles(run), TulvoException);
  // EXPECT_THROW does not hand out the exception, so the call is repeated to check its text.
  try {
    testfiles(run);
  } catch (const TulvoException& e) {
    EXPECT_EQ(std::string(e.what()), "Eingabedatei fehlt: fehlt.zc");
  }
  // The input has to exist now, or the test would end in the message about the missing input and
  // not reach the output name.
  dir.put("da.zc");
  run.infile = "da.zc";
  run.outfile = "a*b";
  try {
    testfiles(run);
    // Without this the test would pass if nothing were thrown.
    ADD_FAILURE();
  } catch (const TulvoException& e) {
    EXPECT_EQ(std::string(e.what()), "Ung\x81ltige Ausgabedatei: a*b");
  }
}

TEST_F(Tulvo, WildcardsReplaceThenAppend)
{
  PktMsg a;
  a.text = "eins";
  dir.put("A.PKT", test::packet({a}));
  a.text = "zwei";
  dir.put("B.PKT", test::packet({a}));
  dir.put("OUT.ZC", zcmsg({"EMP: alt@2:2/2"}, "alt"));
  run.infile = dir / "*.PKT";
  run.outfile = dir / "OUT.ZC";
  run.bretter = "/FIDO/";
  // With a wildcard the old content of the output is replaced by the first packet, and the second
  // is appended to it. The result is the sum over both packets.
  EXPECT_EQ(fidoz(run), 2);
  auto msgs = test::readzbuffer(test::slurp(run.outfile));
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].body, "eins");
  EXPECT_EQ(msgs[1].body, "zwei");

  // The name is written in small letters while the file is A.PKT, so it is found without regard to
  // case.
  run.infile = dir / "a.pkt";  // no wildcard: appended
  EXPECT_EQ(fidoz(run), 1);
  msgs = test::readzbuffer(test::slurp(run.outfile));
  EXPECT_EQ(msgs.size(), 3u);
}

// The options of a run inside the program, board level "/FIDO/".
TulvoOptions inprogram(int32_t direction, const std::string& in, const std::string& out,
                       const std::string& from = "", const std::string& to = "")
{
  TulvoOptions o;
  o.direction = direction;
  o.infile = in;
  o.outfile = out;
  o.fromadr = from;
  o.toadr = to;
  o.bretter = "/FIDO/";
  return o;
}

TEST_F(Tulvo, InProgramEntry)
{
  std::map<std::pair<int, int>, std::string> screen;
  // Only the last text at a position is kept, so the count read below is the final one.
  const auto display = [&screen](int x, int y, const std::string& s) { screen[{x, y}] = s; };
  int boxes = 0;
  // The box reports its corner as 10,5, and the count is later expected at 25,7, which is 15
  // columns and 2 rows further. Opening and closing are counted against each other, so boxes must
  // be back at 0 after the run.
  fakescreen().msgbox_ = [&boxes](int, int, const std::string&, int& x, int& y) {
    ++boxes;
    x = 10;
    y = 5;
  };
  fakescreen().closebox_ = [&boxes]() { --boxes; };
  std::vector<int> errors;
  fakescreen().trfehler1_ = [&errors](int nr, const std::string&, int) { errors.push_back(nr); };

  dir.put("buf.zc", netmail("Hans@2:999/1"));
  TulvoOptions o = inprogram(1, "buf.zc", "out.pkt", "2:999/1.5", "2:999/1");
  o.ppassword = "pw";
  o.dorequest = true;
  o.display = display;
  EXPECT_FALSE(convert(o).damaged);
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(screen[std::make_pair(25, 7)], "1");  // the count beside its label
  EXPECT_EQ(unpackheader(test::slurp(dir / "out.pkt")).password, "pw");  // passed unchanged

  std::filesystem::create_directory(dir / "BAD");
  dir.put("DAMAGED.PKT", test::packet({}).substr(0, 58) + "\x05\x00garbage");
  o = inprogram(2, "*.PKT", "FPUFFER");
  o.adr3d = true;
  o.x = 3;
  o.y = 4;
  o.display = display;
  EXPECT_TRUE(convert(o).damaged);
  // A damaged packet is reported to the user once, beside the flag in the result. It is moved to
  // BAD although the options set nothing for that.
  EXPECT_EQ(errors, std::vector<int>{2302});
  EXPECT_TRUE(std::filesystem::exists(dir / "BAD/DAMAGED.000"));

  // A missing input or an empty address is thrown to the caller, not returned as damaged.
  EXPECT_THROW(convert(inprogram(1, "fehlt.zc", "out.pkt", "2:999/1.5", "2:999/1")), TulvoException);
  EXPECT_THROW(convert(inprogram(1, "buf.zc", "out.pkt", "", "2:999/1")), TulvoException);
  // A direction other than 1 or 2 does nothing and gives an empty result.
  const TulvoResult none = convert(inprogram(3, "buf.zc", "x"));
  EXPECT_FALSE(none.damaged);
  EXPECT_EQ(none.messages, 0);
}

// Two runs in one process: the second sees nothing of the first's
// settings or result.
TEST_F(Tulvo, TwoRunsInOneProcessAreIndependent)
{
  dir.put("buf.zc", netmail("Hans@2:999/1"));
  TulvoOptions o = inprogram(1, "buf.zc", "one.pkt", "2:999/1.5", "2:999/1");
  // The first run sets what the second leaves at its defaults, so a setting carried over would
  // show in the second header.
  o.adr3d = true;
  o.fakenet = 31000;
  o.ppassword = "ERSTES";
  o.prodcode = 0xA7;
  const TulvoResult first = convert(o);
  const TulvoResult second = convert(inprogram(1, "buf.zc", "two.pkt", "2:999/1.5", "2:999/1"));
  EXPECT_EQ(first.messages, 1);
  EXPECT_EQ(second.messages, 1);
  const PacketHeader one = unpackheader(test::slurp(dir / "one.pkt"));
  const PacketHeader two = unpackheader(test::slurp(dir / "two.pkt"));
  EXPECT_EQ(one.password, "ERSTES");
  EXPECT_EQ(one.orgnet, 31000);
  // Puts the two half bytes together again: 7 and 0x0A shifted by four give 0xA7.
  EXPECT_EQ(one.prdcodl | one.prdcodh << 4, 0xA7);
  EXPECT_EQ(two.password, "");
  EXPECT_EQ(two.orgnet, 999);
  // Without the fake net the point stays in its own header field, and the net is the real one.
  EXPECT_EQ(two.orgpoint, 5);
  EXPECT_EQ(two.prdcodl | two.prdcodh << 4, kDefaultProdCode);

  // A damaged packet marks its own run only; a board table given to one
  // run is not the next one's (that reads "TULVO.CFG", and without it
  // takes "/FIDO/").
  std::filesystem::create_directory(dir / "BAD");
  dir.put("DAMAGED.PKT", test::packet({}).substr(0, 58) + "\x05\x00garbage");
  PktMsg m;
  m.text = "AREA:A\rx";
  dir.put("GOOD.PKT", test::packet({m}));
  o = inprogram(2, "DAMAGED.PKT", "A.ZC");
  // inprogram fills in a board level, so it is cleared here to leave the choice to the table, and
  // in the next run to the default.
  o.bretter.clear();
  o.bretths = {{"2:999/1", "/EINS/"}};
  EXPECT_TRUE(convert(o).damaged);
  o = inprogram(2, "GOOD.PKT", "B.ZC");
  o.bretter.clear();
  const TulvoResult good = convert(o);
  EXPECT_FALSE(good.damaged);
  EXPECT_EQ(good.messages, 1);
  const auto msgs = test::readzbuffer(test::slurp(dir / "B.ZC"));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].hd.GetFirstEmpfaenger(), "/FIDO/A");
}

}  // namespace
}  // namespace dunrik::tulvo
