// ZConnect to RFC: the header writer's pieces and rules, the UUCP spool
// files of the driver's layouts, and batch compression through the real
// gzip, bzip2 and compress.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "convert/torvik/batch_compress.h"
#include "convert/torvik/rfc_header_writer.h"
#include "convert/torvik/torvik.h"
#include "convert/torvik/torvik_main.h"
#include "convert/torvik/uucp_spool.h"
#include "dwlib/stream.h"
#include "platform/path.h"
#include "platform/system.h"

namespace dunrik {
namespace {

using test::CwdGuard;
using test::Scratch;
using test::slurp;
using Lines = std::vector<std::string>;

struct ZuProbe : TTORVIK {
  using TTORVIK::addhd;
  using TTORVIK::smtpfirst;
  using TTORVIK::ztou_xcharset;
};

// One ZConnect message: header lines, "LEN" and the body.
std::string zcmsg(const Lines& lines, const std::string& body)
{
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s + "LEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The header writer's output for hd (CR LF kept).
std::string header(ZuProbe& t, bool mail)
{
  TMemoryStream m;
  t.writerfcheader(m, mail, false);
  return m.data();
}

bool has(const std::string& text, const std::string& line)
{
  return text.find("\r\n" + line + "\r\n") != std::string::npos || text.rfind(line + "\r\n", 0) == 0;
}

TEST(TorvikZu, RfcDates)
{
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"20031224163000S+2", "24 Dec 2003 18:30:00 +0200"},
      // half-hour zones shift by hours and minutes, also across days
      {"20031224230000W-5:30", "24 Dec 2003 17:30:00 -0530"},
      {"20040101020015W-5:30", "31 Dec 2003 20:30:15 -0530"},
      {"20031231233000W+5:30", "01 Jan 2004 05:00:00 +0530"},
      {"20040228230000W+1", "29 Feb 2004 00:00:00 +0100"},
      {"20000101000000W+0", "01 Jan 2000 00:00:00 +0000"},
      {"20031224163000S", ""},      // shorter than 16
      {"20031324163000W+1", ""},    // no such month
      {"2003122416x000W+1", ""},
  };
  for (const auto& [z, rfc] : cases) EXPECT_EQ(zcrfc::ztorfcdate(z), rfc) << z;
  EXPECT_EQ(zcrfc::rfcmonth(12), "Dec ");
  EXPECT_EQ(zcrfc::rfcmonth(13), "");
}

TEST(TorvikZu, SubjectsAndNewsgroups)
{
  const std::vector<std::array<std::string, 3>> cases = {
      {"AW: Frage", "Re: ", "Frage"}, {"Re:", "Re: ", ""},        {" sv :  hej ", "Re: ", "hej"},
      {"Fwd: Frage", "", "Fwd: Frage"}, {"Rede: x", "", "Rede: x"}, {"ohne", "", "ohne"},
  };
  for (const auto& c : cases) {
    std::string prefix, rest;
    zcrfc::splitsubject(c[0], prefix, rest);
    EXPECT_EQ(prefix, c[1]) << c[0];
    EXPECT_EQ(rest, c[2]) << c[0];
  }
  EXPECT_EQ(zcrfc::formnews("/de/comp/os/Linux", 0), "de.comp.os.linux");
  EXPECT_EQ(zcrfc::formnews("/de/comp/os/Linux", 40), "de.comp.os.Linux");
  EXPECT_EQ(zcrfc::newsgroupsline({"/A/B", "x@y.z", "/C/D"}, 0), "a.b,c.d");
}

TEST(TorvikZu, ReferencesAreShortenedAndFolded)
{
  Lines ids;
  for (int i = 0; i < 40; ++i) ids.push_back("id" + std::to_string(100 + i) + std::string(23, 'x') + "@h");
  ASSERT_EQ(ids[0].size(), 30u);
  Lines lines = zcrfc::referenceslines(ids);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("References: <id100", 0), 0u);
  size_t total = 14, count = 0;
  std::string all;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string text = lines[i].substr(i == 0 ? 12 : 1);
    if (i > 0) {
      EXPECT_EQ(lines[i][0], '\t');
    }
    size_t idchars = 0, n = 0;
    for (size_t p = text.find('<'); p != std::string::npos; p = text.find('<', p + 1)) {
      idchars += 30;
      ++n;
    }
    EXPECT_LE(idchars, i == 0 ? 60u : 70u) << lines[i];
    count += n;
    all += text + " ";
  }
  total += count * 33;
  EXPECT_LE(total, 980u);
  EXPECT_GT(total + 33, 980u);  // no more ids dropped than needed
  // The oldest after the first went; the newest stay.
  EXPECT_EQ(all.find("<id101"), std::string::npos);
  EXPECT_NE(all.find("<id139"), std::string::npos);
  EXPECT_EQ(zcrfc::referenceslines({"a@b"}), Lines{"References: <a@b>"});
}

class TorvikZuHeader : public ::testing::Test {
 protected:
  Scratch dir;
  CwdGuard cwd{dir.path()};
  ZuProbe t;
  void SetUp() override
  {
    t.hd.absender = "karl@box.zer";
    t.hd.empfaenger = {"erna@example.org"};
    t.hd.zdatum = "20031224163000S+2";
    t.hd.msgid = "m1@box.zer";
    t.hd.betreff = "Hallo";
    t.hd.typ = "T";
    t._to = "uucpserver";
  }
};

TEST_F(TorvikZuHeader, ReplyFieldsAndSubjects)
{
  t.hd.references = {"old@x", "parent@x"};
  std::string h = header(t, true);
  EXPECT_TRUE(has(h, "In-Reply-To: <parent@x>")) << h;
  EXPECT_EQ(h.find("References:"), std::string::npos);
  t.hd.attrib = zcrfc::attrPmReply;
  h = header(t, true);
  EXPECT_TRUE(has(h, "References: <old@x> <parent@x>")) << h;
  EXPECT_EQ(h.find("In-Reply-To:"), std::string::npos);

  t.hd.betreff = "<NONE>";
  EXPECT_TRUE(has(header(t, true), "Subject: "));
  t.hd.empfaenger = {"/de/test"};
  EXPECT_TRUE(has(header(t, false), "Subject: <NONE>"));

  // A board message whose replies go by mail.
  t.hd.pm_reply = true;
  h = header(t, false);
  EXPECT_TRUE(has(h, "Reply-To: karl@box.zer")) << h;
  EXPECT_TRUE(has(h, "Followup-To: poster"));
}

TEST_F(TorvikZuHeader, ForwardedMail)
{
  t.hd.wab = "otto@fwd.example";
  t.hd.war = "Otto";
  t.hd.oem = {"first@example.org"};
  std::string h = header(t, true);
  EXPECT_EQ(h.rfind("From otto 24 Dec 2003 18:30:00 +0200 remote from fwd.example\r\n", 0), 0u) << h;
  EXPECT_NE(h.find("Received: by fwd.example\r\n\t  for erna@example.org;\r\n\t  "), std::string::npos) << h;
  EXPECT_TRUE(has(h, "To: first@example.org"));
  EXPECT_TRUE(has(h, "Sender: otto@fwd.example (Otto)"));
  EXPECT_TRUE(has(h, "Date: 24 Dec 2003 18:30:00 +0200"));
}

TEST_F(TorvikZuHeader, SmtpEnvelopeAndCopies)
{
  t.smtp = true;
  t.smtpfirst = true;
  t.hd.empfaenger = {"erna@example.org", "/de/test", "otto@example.net"};
  std::string h = header(t, true);
  EXPECT_EQ(h.rfind("HELO box.zer\r\nMAIL FROM:<karl@box.zer>\r\nRCPT TO:<erna@example.org>\r\n"
                    "RCPT TO:<otto@example.net>\r\nDATA\r\n",
                    0),
            0u)
      << h;
  EXPECT_TRUE(has(h, "Cc: otto@example.net"));
  EXPECT_EQ(h.find("/de/test"), std::string::npos);
  EXPECT_EQ(header(t, true).find("HELO"), std::string::npos);  // only the first of the run
  t.client = true;
  EXPECT_EQ(header(t, true).rfind("HELO", 0), 0u);  // client mode: every file
  t.hd.nokop = true;
  EXPECT_EQ(header(t, true).find("Cc:"), std::string::npos);
}

// A message with repeated sender and copy fields gets one "Sender:" and
// one "Cc:" field (folded when long), whatever case the raw lines use.
TEST_F(TorvikZuHeader, RepeatedFieldsBecomeOne)
{
  auto count = [](const std::string& h, const std::string& name) {
    size_t n = 0;
    for (size_t p = 0; (p = h.find("\r\n", p)) != std::string::npos; p += 2)
      n += h.compare(p + 2, name.size(), name) == 0;
    return n + (h.rfind(name, 0) == 0);
  };
  t.hd.wab = "otto@fwd.example";
  t.hd.empfaenger = {"erna@example.org", "otto@example.net", "/de/test", "a-very-long-address-indeed@example.com",
                     "another-long-address@example.org"};
  t.hd.uline = {"Sender: real@x.org", "Cc: carl@y.org", "cc: dora@z.org", "SENDER: other@x.org", "Comments: kept"};
  std::string h = header(t, true);
  EXPECT_EQ(count(h, "Sender:") + count(h, "SENDER:"), 1u) << h;
  EXPECT_TRUE(has(h, "Sender: otto@fwd.example")) << h;
  EXPECT_EQ(count(h, "Cc:") + count(h, "cc:"), 1u) << h;
  EXPECT_NE(h.find("Cc: otto@example.net, a-very-long-address-indeed@example.com,\r\n\t"
                   "another-long-address@example.org, carl@y.org, dora@z.org\r\n"),
            std::string::npos)
      << h;
  EXPECT_TRUE(has(h, "Comments: kept"));
  // Without an envelope sender the first raw one stays.
  t.hd.wab.clear();
  h = header(t, true);
  EXPECT_EQ(count(h, "Sender:") + count(h, "SENDER:"), 1u) << h;
  EXPECT_TRUE(has(h, "Sender: real@x.org")) << h;
}

TEST_F(TorvikZuHeader, MimeLongFieldsAndCustomLines)
{
  t.hd.empfaenger = {"/de/test"};
  t.ztou_xcharset = false;
  t.setmimedata();
  EXPECT_EQ(header(t, false).find("Content-Type"), std::string::npos);  // plain news
  t.hd.empfaenger = {"erna@example.org"};
  std::string h = header(t, true);
  EXPECT_TRUE(has(h, "MIME-Version: 1.0"));
  EXPECT_TRUE(has(h, "Content-Type: text/plain; charset=US-ASCII")) << h;

  t.rfc1522 = true;
  t.hd.summary = std::string(50, 'a') + " " + std::string(30, 'b') + " \x84" + std::string(20, 'c');
  t.hd.organisation = "M\x81hle";
  t.addhd = {{"X-News: n", 0}, {"X-Mail: m", 1}};
  h = header(t, true);
  // Cut at the last blank before 60 - 9 characters; each piece encoded
  // on its own, measured before encoding.
  EXPECT_NE(h.find("Summary: " + std::string(50, 'a') + "\r\n\t=?ISO-8859-1?Q?" + std::string(30, 'b') +
                   "_=E4cccccccccccccccccccc?=\r\n"),
            std::string::npos)
      << h;
  EXPECT_TRUE(has(h, "Organization: =?ISO-8859-1?Q?M=FChle?="));
  EXPECT_TRUE(has(h, "X-Mail: m"));
  EXPECT_EQ(h.find("X-News"), std::string::npos);
  EXPECT_EQ(h.substr(h.size() - 4), "\r\n\r\n");
}

TEST(TorvikZu, SpoolNamesAndNumbers)
{
  EXPECT_EQ(zcrfc::localdataname("uucpserver", 0x4F), "D.uucpserD004F");
  EXPECT_EQ(zcrfc::remotedataname("mypoint", 'C', 0x4F), "D.mypointC004F");
  EXPECT_EQ(zcrfc::remotedataname("abc", 'd', 0xABC), "D.abcd0ABC");
  EXPECT_EQ(zcrfc::localexecname("uucpserver", 0x50), "X.uucpserX0050");
  EXPECT_EQ(zcrfc::remoteexecname("mypoint", 'C', 0x50), "X.mypointC0050");
  EXPECT_EQ(zcrfc::sizefield(12), " \"\" 12");
  Scratch dir;
  CwdGuard cwd(dir.path());
  TTORVIK t;
  t.uunumber = 0xFFFE;
  EXPECT_EQ(t.nextuunumber(), 0xFFFE);
  EXPECT_EQ(t.nextuunumber(), 0xFFFF);
  EXPECT_EQ(t.nextuunumber(), 0);
  struct {
    const char* name;
    int32_t number;
  } const names[] = {{"D-004F.OUT", 0x4F}, {"x-ffff.out", 0xFFFF}, {"C-0000.OUT", 0}, {"M1A2B.OUT", 0x1A2B},
                     {"n0001.OUT", 1},     {"D-004F", -1},         {"D-04F.OUT", -1},   {"M-1A2B.OUT", -1},
                     {"Q-0001.OUT", -1},   {"D-00G1.OUT", -1},     {"D-C12AB8", -1},    {"", -1}};
  for (const auto& c : names) EXPECT_EQ(zcrfc::spooljobnumber(c.name), c.number) << c.name;
  EXPECT_EQ(torviktimezone(5), "S+2");
  EXPECT_EQ(torviktimezone(11), "W+1");
}

// A run of ztou over a buffer in a scratch spool directory.
class TorvikZuRun : public ::testing::Test {
 protected:
  Scratch dir;
  CwdGuard cwd{dir.path()};
  TTORVIK t;
  void run(const std::string& buffer)
  {
    t.source = dir.put("buffer.zc", buffer);
    t.dest = dir / "spool/";
    dir.put("spool/.keep");
    t._from = "mypoint";
    t._to = "uucpserver";
    t.ztou();
  }
  std::string spool(const std::string& name) { return slurp(dir / ("spool/" + name)); }
  bool exists(const std::string& name) { return std::filesystem::exists(dir / ("spool/" + name)); }
};

const Lines kMail = {"EMP: erna@example.org", "ABS: karl@box.zer", "BET: Hallo",
                     "EDA: 20040101120000W+1", "MID: m1@box.zer"};
const Lines kNews = {"EMP: /de/test", "ABS: karl@box.zer", "BET: Hallo", "EDA: 20040101120000W+1",
                     "MID: n1@box.zer"};

TEST_F(TorvikZuRun, ExecuteCommandsAndNumberWrap)
{
  t.parecmd = true;
  t.uunumber = 0xFFFE;
  run(zcmsg(kMail, "Hallo\r\n"));
  // C-FFFE, the news file FFFF (deleted: no news), the mail 0000.
  EXPECT_FALSE(exists("D-FFFF.OUT"));
  const std::string size = std::to_string(spool("D-0000.OUT").size());
  EXPECT_EQ(spool("C-FFFE.OUT"), "E D.uucpserD0000 D.mypointC0000 mail - D.uucpserD0000 0666 \"\" " + size +
                                      " rmail erna@example.org\r\n");
  EXPECT_EQ(dir.entries(), 2);  // buffer and spool
  EXPECT_FALSE(exists("X-0001.OUT"));
  EXPECT_EQ(t.uunumber, 1);
}

// Job files found in the spool keep their numbers: the run takes others
// and never writes over them, nor removes them with its own empty news file.
TEST_F(TorvikZuRun, FilesFoundInTheSpoolKeepTheirNumbers)
{
  dir.put("spool/D-0011.OUT", "an earlier job");
  dir.put("spool/x-0013.out", "an earlier job");
  dir.put("spool/D-0012", "no job file");
  t.uunumber = 0x10;
  Lines second = kMail;
  second[4] = "MID: m2@box.zer";
  run(zcmsg(kMail, "Eins\r\n") + zcmsg(second, "Zwei\r\n"));
  for (const char* f : {"D-0011.OUT", "x-0013.out"}) EXPECT_EQ(spool(f), "an earlier job") << f;
  EXPECT_EQ(spool("D-0012"), "no job file");
  // C-0010, the empty news file 0012, the mails 0014 (X-0015) and 0016 (X-0017).
  const std::string c = spool("C-0010.OUT");
  for (const char* name : {"D.uucpserD0014", "X.uucpserX0015", "D.uucpserD0016", "X.uucpserX0017"})
    EXPECT_NE(c.find(name), std::string::npos) << name << "\n" << c;
  EXPECT_NE(spool("D-0014.OUT").find("Eins"), std::string::npos);
  EXPECT_NE(spool("D-0016.OUT").find("Zwei"), std::string::npos);
  EXPECT_EQ(t.messagesleft(), 0);
}

// A mail with more recipients than a run on an empty spool has job numbers
// for stays in the buffer on its own, said so; the mails behind it go, and
// so they do again when the buffer is run once more.
TEST_F(TorvikZuRun, MailNoRunCanTakeStaysAsideAndTheOthersGo)
{
  Lines many = kMail;
  many[0] = "EMP: u0@example.org";
  for (int i = 1; i < 33000; ++i) many.push_back("EMP: u" + std::to_string(i) + "@example.org");
  many[4] = "MID: many@box.zer";
  Lines third = kMail;
  third[4] = "MID: m3@box.zer";
  const std::string big = zcmsg(many, "Viele\r\n");
  run(zcmsg(kMail, "Eins\r\n") + big + zcmsg(third, "Drei\r\n"));
  EXPECT_EQ(t.messagesleft(), 1);
  EXPECT_EQ(t.messagessetaside(), 1);
  EXPECT_EQ(slurp(t.source), big);
  std::string sent;
  for (const auto& e : std::filesystem::directory_iterator(dir / "spool"))
    if (e.path().filename().string().starts_with("D-")) sent += slurp(e.path().string());
  EXPECT_NE(sent.find("Eins"), std::string::npos);
  EXPECT_NE(sent.find("Drei"), std::string::npos);
  EXPECT_EQ(sent.find("Viele"), std::string::npos);
  // Once more, on what stayed: the mail stays, nothing of it goes out.
  std::filesystem::remove_all(dir / "spool");
  run(big);
  EXPECT_EQ(t.messagessetaside(), 1);
  EXPECT_EQ(slurp(t.source), big);
  for (const auto& e : std::filesystem::directory_iterator(dir / "spool"))
    EXPECT_FALSE(e.path().filename().string().starts_with("D-")) << e.path();
}

// A recipient the buffer names twice (in another case, too) gets one
// rmail job, and one RCPT TO in an SMTP batch.
TEST_F(TorvikZuRun, ARecipientNamedTwiceGetsOneJob)
{
  Lines twice = kMail;
  twice[0] = "EMP: bob@example.net";
  twice.insert(twice.begin() + 1, {"EMP: carl@example.net", "EMP: Bob@Example.NET"});
  run(zcmsg(twice, "Twice\r\n"));
  std::string c;  // the commands and execute files
  for (const auto& e : std::filesystem::directory_iterator(dir / "spool"))
    if (!e.path().filename().string().starts_with("D-")) c += slurp(e.path().string());
  auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(c, " rmail "), 2) << c;
  EXPECT_EQ(count(c, " rmail bob@example.net"), 1) << c;
  EXPECT_EQ(count(c, " rmail carl@example.net"), 1) << c;

  std::filesystem::remove_all(dir / "spool");
  t.smtp = true;
  run(zcmsg(twice, "Twice\r\n"));
  std::string sent;
  for (const auto& e : std::filesystem::directory_iterator(dir / "spool"))
    if (!e.path().filename().string().starts_with("C-")) sent += slurp(e.path().string());
  EXPECT_EQ(count(fnupper(sent), "RCPT TO:<BOB@EXAMPLE.NET>"), 1) << sent;
  EXPECT_EQ(count(sent, "RCPT TO:"), 2) << sent;
}

// A header line of some MiB is read and goes out (in folded lines).
TEST_F(TorvikZuRun, HeaderLinesOfSomeMiBGoOut)
{
  Lines big = kMail;
  big[2] = "BET: " + std::string(3 << 20, 's');
  run(zcmsg(big, "Hallo\r\n"));
  std::string sent;
  for (const auto& e : std::filesystem::directory_iterator(dir / "spool"))
    if (e.path().filename().string().starts_with("D-")) sent += slurp(e.path().string());
  EXPECT_NE(sent.find("Hallo"), std::string::npos);
  EXPECT_NE(sent.find(big[2].substr(5)), std::string::npos);
}

TEST_F(TorvikZuRun, ClientAndPppLayouts)
{
  t.ppp = t.client = t.smtp = true;
  t.uunumber = 0x10;
  run(zcmsg(kNews, "Text\r\n") + zcmsg(kMail, ".Punkt\r\n") + zcmsg(kMail, "Zwei\r\n"));
  EXPECT_EQ(spool("N0010.OUT").rfind("Path: ", 0), std::string::npos);
  EXPECT_EQ(spool("N0010.OUT").rfind("Date: ", 0), 0u);  // no "#! rnews" line in client mode
  for (const char* f : {"M0011.OUT", "M0012.OUT"}) {
    std::string m = spool(f);
    EXPECT_EQ(m.rfind("HELO box.zer\n", 0), 0u) << f;
    EXPECT_EQ(m.substr(m.size() - 9), "\n.\nQUIT\r\n") << f;
  }
  EXPECT_NE(spool("M0011.OUT").find("\n..Punkt\n"), std::string::npos);

  // PPP: the articles back to back in one file, without rnews lines.
  TTORVIK p;
  p.ppp = true;
  Lines second = kNews;
  second[4] = "MID: n2@box.zer";
  p.source = dir.put("news.zc", zcmsg(kNews, "Eins\r\n") + zcmsg(second, "Zwei\r\n"));
  p.dest = dir / "out.txt";
  p.ztou();
  std::string out = slurp(p.dest);
  EXPECT_EQ(out.rfind("Date: ", 0), 0u) << out;
  EXPECT_NE(out.find("Eins\nDate: "), std::string::npos) << out;
  EXPECT_EQ(out.find("#! rnews"), std::string::npos);
}

TEST_F(TorvikZuRun, FileServerTransfers)
{
  const std::string local = dir.put("Data/Report.TXT", "x");
  Lines fs = {"EMP: UUCP-Fileserver@UUCPSERVER", "ABS: karl@box.zer", "BET: " + local,
              "EDA: 20040101120000W+1", "MID: f1@box.zer", "X-DW-ATT: 10"};
  Lines req = fs;
  req[2] = "BET: request";
  Lines missing = fs;
  missing[2] = "BET: " + dir / "nothere";
  t.fileuser = "uucp";
  t.uunumber = 0x20;
  run(zcmsg(fs, "# nothing\r\n") + zcmsg(fs, "/in/a\r\n/in/b\r\n") + zcmsg(req, "# c\r\npub/ls-lR  /tmp/ls \r\nsingle\r\n") +
      zcmsg(missing, ""));
  EXPECT_EQ(spool("C-0020.OUT"), "S " + local + " report.txt uucp - Report.TXT 0666\r\n"
                                 "S " + local + " /in/a uucp - Report.TXT 0666\r\n"
                                 "S " + local + " /in/b uucp - Report.TXT 0666\r\n"
                                 "R pub/ls-lR /tmp/ls uucp -\r\n"
                                 "R single single uucp -\r\n");
  EXPECT_FALSE(exists("D-0021.OUT"));  // neither news nor mail
}

// A text line longer than a mail may carry goes out quoted-printable; a
// line of exactly 998 characters stays as it is. Python's email package
// reads each mail back.
TEST_F(TorvikZuRun, OverlongLinesGoOutQuotedPrintable)
{
  struct Case {
    std::string body, text, encoding;  // ZConnect body, text read back, transfer encoding
  };
  const std::string x998(998, 'x'), x1200(1200, 'x');
  const Case cases[] = {
      {"Anfang\r\n" + x1200 + "\r\nEnde\r\n", "Anfang\n" + x1200 + "\nEnde\n", "quoted-printable"},
      {x998 + "\r\n", x998 + "\n", "7bit"},
      {"Gr\x81\xE1" "e " + x1200 + "\r\n", "Gr\xC3\xBC\xC3\x9F" "e " + x1200 + "\n", "quoted-printable"},
      {x1200, x1200, "quoted-printable"},  // the last line without its end
  };
  std::string buffer;
  int n = 0;
  for (const Case& c : cases) {
    Lines l = kMail;
    l[4] = "MID: long" + std::to_string(++n) + "@box.zer";
    buffer += zcmsg(l, c.body);
  }
  t.parecmd = true;
  t.uunumber = 0x10;
  run(buffer);
  n = 0x12;  // after the command file and the news file
  for (const Case& c : cases) {
    char name[16];
    std::snprintf(name, sizeof name, "D-%04X.OUT", n++);
    const std::string cmd = "python3 '" + std::string(DUNRIK_SOURCE_DIR) + "/tests/convert/rfc_transport_check.py' '" +
                            dir / ("spool/" + std::string(name)) + "' '" + dir / "text" + "' 2>&1; echo $?";
    EXPECT_EQ(test::commandoutput(cmd), c.encoding + "\n0\n") << name;
    // A last line without its end may get one on the way.
    const std::string text = slurp(dir / "text");
    EXPECT_TRUE(text == c.text || text == c.text + "\n") << name;
  }
}

TEST_F(TorvikZuRun, DamagedBufferIsAnError)
{
  EXPECT_THROW(run(zcmsg(kMail, "Hallo\r\n") + "garbage without keyword\r\n\r\nmore text here"), std::runtime_error);
}

// --- compression through the real programs

TEST(TorvikZuCompress, RoundTripsThroughRealPrograms)
{
  Scratch dir;
  CwdGuard cwd(dir.path());
  std::string batch;
  for (int i = 0; i < 200; ++i) batch += "#! rnews 12\nline " + std::to_string(1000 + i) + " ab\n";
  for (TCompression c : {compress_gzip, compress_bzip2, compress_compress}) {
    for (bool news : {true, false}) {
      TTORVIK t;
      t.commandline = true;
      t.dest = dir.path();
      (news ? t.news_compression : t.smtp_compression) = c;
      dir.put("D-0001.OUT", batch);
      TCompression applied = compress_none;
      t.compress("D-0001.OUT", news, applied);
      EXPECT_EQ(applied, c);
      EXPECT_EQ(dir.entries(), 1) << c;  // the compressed file took the data file's name
      std::string packed = slurp(dir / "D-0001.OUT");
      if (news) {
        EXPECT_EQ(packed.substr(0, 12), rnewsshebang(c));
      }
      EXPECT_NE(packed.substr(news ? 12 : 0), batch);
      t.decompress(dir / "D-0001.OUT", news);
      EXPECT_EQ(slurp(dir / "D-0001.OUT"), batch) << c << news;
      EXPECT_EQ(dir.entries(), 1);
    }
  }
}

TEST(TorvikZuCompress, NetcallCommandsAndFailures)
{
  Scratch dir;
  CwdGuard cwd(dir.path());
  TTORVIK t;
  t.dest = dir.path();
  TCompression ct = compress_bzip2;
  // A command that names no known program leaves the batch alone.
  t.uparcer_smtp = "pack $PUFFER";
  dir.put("D-1.OUT", "data");
  t.compress("D-1.OUT", false, ct);
  EXPECT_EQ(ct, compress_none);
  EXPECT_EQ(slurp(dir / "D-1.OUT"), "data");
  // Upper-case DOS command, lower-case placeholder.
  t.uparcer_smtp = "GZIP.EXE -9 $puffer";
  t.compress("D-1.OUT", false, ct);
  EXPECT_EQ(ct, compress_gzip);
  EXPECT_EQ(slurp(dir / "D-1.OUT").substr(0, 2), "\x1f\x8b");
  // A mail file starting with the gzip magic is decompressed in place.
  t.decompress(dir / "D-1.OUT", false);
  EXPECT_EQ(slurp(dir / "D-1.OUT"), "data");
  // A failing program: sent uncompressed.
  t.uparcer_smtp = "gzip -f $PUFFER; false";
  t.uparcer_news = "sh -c 'exit 3' gzip $PUFFER";
  t.compress("D-1.OUT", true, ct);
  EXPECT_EQ(ct, compress_none);
  EXPECT_EQ(slurp(dir / "D-1.OUT"), "data");
  // A program that takes the file away and leaves nothing is no success.
  t.uparcer_news = "rm -f $PUFFER # gzip";
  EXPECT_THROW(t.compress("D-1.OUT", true, ct), TORVIKException);
  // A short news file is not touched; nor is one that is not compressed.
  dir.put("N", "#! gunbatch");
  t.decompress(dir / "N", true);
  EXPECT_EQ(slurp(dir / "N"), "#! gunbatch");
  dir.put("N", "#! rnews 3\nabc");
  t.decompress(dir / "N", true);
  EXPECT_EQ(slurp(dir / "N"), "#! rnews 3\nabc");
  // Decompression that leaves nothing: the file keeps its name, the run ends.
  dir.put("G", "\x1f\x8bnot really gzip");
  EXPECT_THROW(t.decompress(dir / "G", false), TORVIKException);
  EXPECT_EQ(slurp(dir / "G"), "\x1f\x8bnot really gzip");
}

TEST(TorvikZuCompress, CommandsQuoteFileNames)
{
  EXPECT_EQ(compressionofcommand("FREEZE -if $PUFFER gzip"), compress_freeze);
  EXPECT_EQ(compressionofcommand("/usr/bin/bzip2 -9"), compress_bzip2);
  const std::string evil = "/tmp/a'b;c$(touch x)`y`";
  {
    CommandValues values;
    EXPECT_EQ(torvikcommand("gzip.exe -f $PUFFER", "$PUFFER", evil, values), "gzip -f \"${DUNRIK_PUFFER}\"");
    EXPECT_EQ(sysshell("test \"$DUNRIK_PUFFER\" = " + shellquote(evil)), 0);
  }
  CommandValues values;
  EXPECT_EQ(torvikcommand("gzip -f", "$DOWNFILE", "/tmp/f", values), "gzip -f \"${DUNRIK_DOWNFILE}\"");
}

}  // namespace
}  // namespace dunrik
