// The RFC to ZConnect readers (mail files, batched SMTP, rnews batches) and
// the driver's naming rules, as tables of inputs and the messages the
// buffer holds afterwards (read back by the ZConnect reader).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "base/settings.h"
#include "convert/torvik/torvik.h"
#include "dwlib/stream.h"
#include "msgformat/mimeencoding.h"
#include "msgformat/zconnect_reader.h"
#include "torvik_test.h"

namespace dunrik {
namespace {

using test::Scratch;
using test::TorvikProbe;

struct Msg {
  THeader hd;
  std::string body;
};

// Reads every message of a ZConnect buffer.
std::vector<Msg> readbuffer(const std::string& fn)
{
  std::vector<Msg> out;
  TFileStream f(fn, fmOpenRead);
  int64_t pos = 0, total = f.size();
  while (pos < total) {
    f.seek(pos, soFromBeginning);
    Msg m;
    int64_t size = 0;
    bool ok = false;
    makeheader(true, f, 0, size, m.hd, ok, false, false);
    EXPECT_TRUE(ok);
    if (!ok) break;
    f.seek(pos + size, soFromBeginning);
    m.body.resize(static_cast<size_t>(m.hd.groesse));
    f.readbuffer(m.body.data(), m.body.size());
    pos += size + m.hd.groesse;
    out.push_back(std::move(m));
  }
  return out;
}

enum Kind { kMail, kSmtp, kNews };

// Converts one input file with a fresh converter; returns the messages.
// With recode, text bodies in a known charset are recoded to IBM437.
std::vector<Msg> convert(Kind kind, const std::string& input, const std::string& mailuser = "",
                         const std::string& ownsite = "", bool recode = false)
{
  Scratch dir;
  test::CwdGuard cwd(dir.path());  // a damaged batch is kept in "BAD" here
  std::string in = dir.put("in", input);
  TorvikProbe t;
  t.ownsite = ownsite;
  t.nocharsetrecode = !recode;
  t.f2.assign(dir / "out");
  t.f2.rewrite(1);
  int32_t count = 0;
  if (kind == kMail) t.convertmailfile(in, mailuser, count);
  if (kind == kSmtp) t.convertsmtpfile(in, count);
  if (kind == kNews) t.convertnewsfile(in, count);
  t.flushoutbuf();
  t.f2.close();
  auto msgs = readbuffer(dir / "out");
  EXPECT_EQ(count, static_cast<int32_t>(msgs.size()));
  return msgs;
}

TEST(TorvikUz, U2DosFileAndSafeNames)
{
  EXPECT_EQ(u2dosfile("D.serverC12aB"), "D-C12AB8");
  EXPECT_EQ(u2dosfile("D.gateC0003"), "D-C00030");
  EXPECT_EQ(u2dosfile("D.gateABCDE"), "D-ABCDEF");
  EXPECT_EQ(u2dosfile("X.ab"), "X-XAB1");
  for (const char* bad : {"", ".", "../x", "a/b", "a\\b", "c:x", "a\nb", "D..x"}) EXPECT_FALSE(safespoolname(bad)) << bad;
  EXPECT_TRUE(safespoolname("D.gateC0003"));
  EXPECT_TRUE(unbatch("#! bunbatch\n"));
  EXPECT_FALSE(unbatch("#! rnews 12"));
}

TEST(TorvikUz, SetMailUser)
{
  TorvikProbe t;
  t.ownsite = "own.site";
  for (const char* u : {"hans", "gate!box!hans", "hans@other.example"}) EXPECT_EQ(t.setmailuser(u), "hans@own.site");
  EXPECT_EQ(t.setmailuser(""), "");
  t.ownsite.clear();
  EXPECT_EQ(t.setmailuser("hans"), "");
  EXPECT_EQ(t.setmailuser("hans@other.example"), "hans@other.example");
}

TEST(TorvikUz, MailFileEnvelopeSender)
{
  struct Case {
    const char* envelope;
    const char* wab;
  } cases[] = {
      {"From host1!host2!user Mon Jan 1 10:00:00 2024", "user@host2"},
      {"From host2!user@domain Mon Jan 1 10:00:00 2024", "user%host2@domain"},
      {"From user Mon Jan 1 10:00:00 2024 remote from gate", "user@gate"},
      {"From user Mon Jan 1 10:00:00 2024", ""},
      {">From a@b.example Mon Jan 1", "a@b.example"},
      // A later envelope line replaces an earlier one.
      {"From x@y.example Mon\nFrom z@w.example Tue", "z@w.example"},
  };
  for (const Case& c : cases) {
    auto m = convert(kMail, std::string(c.envelope) + "\nFrom: Real <real@sender.example>\nSubject: s\n\nb\n");
    ASSERT_EQ(m.size(), 1u) << c.envelope;
    EXPECT_EQ(m[0].hd.wab, c.wab) << c.envelope;
    EXPECT_EQ(m[0].hd.absender, "real@sender.example");
    EXPECT_EQ(m[0].body, "b\r\n");
  }
}

TEST(TorvikUz, MailFileRecipientsAndBody)
{
  // The rmail argument decides; the header's recipient is kept as OEM.
  auto m = convert(kMail, "From a@b Mon\nFrom: a@b\nTo: other@x.example\n\nline\n", "point@my.site", "my.site");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].hd.empfaenger, TStringList{"point@my.site"});
  EXPECT_EQ(m[0].hd.oem, TStringList{"other@x.example"});
  // No recipient in the header: the envelope recipient is it.
  m = convert(kMail, "From: a@b\nSubject: x\n\nline\n", "point@my.site", "my.site");
  EXPECT_EQ(m[0].hd.empfaenger, TStringList{"point@my.site"});
  // "Envelope-To:" gives the recipient when the caller has none.
  m = convert(kMail, "From: a@b\nTo: c@d\nEnvelope-To: <hans@gate.example>\n\nx\n", "", "my.site");
  EXPECT_EQ(m[0].hd.empfaenger, TStringList{"hans@my.site"});
  // Two messages one after the other: one message, the rest is body.
  m = convert(kMail, "From: a@b\nSubject: 1\n\nx\nFrom c@d Mon\nFrom: c@d\nSubject: 2\n\ny\n");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].body, "x\r\nFrom c@d Mon\r\nFrom: c@d\r\nSubject: 2\r\n\r\ny\r\n");
  // "Lines: 0": empty body, the next header follows.
  m = convert(kMail, "From: a@b\nSubject: 1\nLines: 0\n\nFrom: c@d\nSubject: 2\n\ny\n");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].body, "");
  EXPECT_EQ(m[1].hd.betreff, "2");
  // Envelope lines without a header: no message; the file is no mail and
  // is set aside by the caller, not deleted as done with.
  EXPECT_THROW(convert(kMail, "From a@b Mon\n\n"), TORVIKException);
  // Quoted-printable is decoded.
  m = convert(kMail, "From: a@b\nContent-Transfer-Encoding: quoted-printable\n\nG=FCte=\n und=3D\n");
  EXPECT_EQ(m[0].body, "G\xfcte und=\r\n");
}

TEST(TorvikUz, MailFileCharsets)
{
  const std::string latin = "From: a@b\nContent-Type: text/plain; charset=ISO-8859-1\n\nGr\xfc\xdf" "e\n";
  Scratch dir;
  std::string in = dir.put("in", latin);
  for (bool recode : {true, false}) {
    TorvikProbe t;
    t.nocharsetrecode = !recode;
    t.f2.assign(dir / "out");
    t.f2.rewrite(1);
    int32_t n = 0;
    t.convertmailfile(in, "", n);
    t.flushoutbuf();
    t.f2.close();
    auto m = readbuffer(dir / "out");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].body, recode ? "Gr\x81\xe1" "e\r\n" : "Gr\xfc\xdf" "e\r\n");
    EXPECT_EQ(t.hd.charset, recode ? "IBM437" : "ISO1");
  }
}

TEST(TorvikUz, BatchedSmtp)
{
  auto m = convert(kSmtp,
                   "HELO gate\n"
                   "MAIL FROM:<a!b!c@d.example>\nRCPT TO:<one@x>\nRCPT TO:<two@x>\nDATA\n"
                   "From: c@b\nTo: someone@else\nSubject: s1\n\n..\n..x\n.\n"
                   "QUIT\n"
                   "MAIL FROM:<k@gate> SIZE=12\nRCPT TO:<three@x>\nDATA\n"
                   "From k@gate Mon\nSubject: s2\n\nbody\n.\n",
                   "", "");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].hd.absender, "c@b");  // the envelope sender a!b!c@... is c@b
  EXPECT_EQ(m[0].hd.empfaenger, TStringList{"two@x"});
  EXPECT_EQ(m[0].hd.oem, TStringList{"someone@else"});
  EXPECT_EQ(m[0].body, ".\r\n.x\r\n");
  // After QUIT commands are still read; ESMTP parameters after ">" are
  // no part of the address.
  EXPECT_EQ(m[1].hd.absender, "k@gate");
  EXPECT_EQ(m[1].hd.empfaenger, TStringList{"three@x"});
  EXPECT_EQ(m[1].body, "body\r\n");
}

// A mail whose header runs up to "." without an empty line ends there; the
// next mail's commands are not taken for header lines.
TEST(TorvikUz, BatchedSmtpHeaderEndingAtDot)
{
  auto m = convert(kSmtp,
                   "MAIL FROM:<a@x>\nRCPT TO:<one@x>\nDATA\nFrom: a@x\nSubject: s1\n.\n"
                   "MAIL FROM:<b@x>\nRCPT TO:<two@x>\nDATA\nFrom: b@x\nSubject: s2\n\nbody\n.\n");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].hd.betreff, "s1");
  EXPECT_EQ(m[0].body, "");
  EXPECT_EQ(m[1].hd.absender, "b@x");
  EXPECT_EQ(m[1].hd.empfaenger, TStringList{"two@x"});
  EXPECT_EQ(m[1].body, "body\r\n");
}

std::string article(const std::string& text) { return "#! rnews " + std::to_string(text.size()) + "\n" + text; }

TEST(TorvikUz, RnewsBatches)
{
  const std::string a1 = "From: a@b\nNewsgroups: de.test\nSubject: 1\n\none\n";
  const std::string a2 = "From: a@b\nNewsgroups: de.test\nSubject: 2\n\ntwo\ntwo\n";
  const std::string a3 = "From: a@b\nNewsgroups: de.test\nSubject: 3\n\n";
  auto m = convert(kNews, article(a1) + article(a2) + article(a3));
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[1].body, "two\r\ntwo\r\n");
  EXPECT_EQ(m[2].body, "");
  // Counts are bytes as they stand in the file, CR LF line ends included.
  std::string crlf = a2;
  for (size_t p = 0; (p = crlf.find('\n', p)) != std::string::npos; p += 2) crlf.insert(p, "\r");
  m = convert(kNews, "#! rnews " + std::to_string(crlf.size()) + "\r\n" + crlf + article(a1));
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].body, "two\r\ntwo\r\n");
  // A count that does not fit (one byte per line end, ending inside a
  // line, too large): the article ends at the next batch line, nothing is
  // lost.
  const std::pair<size_t, std::string> misfits[] = {{a2.size(), crlf}, {a2.size() - 3, a2}, {999999, a2}};
  for (const auto& [n, text] : misfits) {
    m = convert(kNews, "#! rnews " + std::to_string(n) + "\n" + text + article(a1));
    ASSERT_EQ(m.size(), 2u) << n;
    EXPECT_EQ(m[0].body, "two\r\ntwo\r\n") << n;
    EXPECT_EQ(m[1].hd.betreff, "1") << n;
  }
  // A count that ends at a line end behind the header ends its article:
  // what stands there is an article of its own when it begins with a
  // header, else it is kept in "BAD" — never appended to the article.
  const std::string junkafter = "#! rnews " + std::to_string(a2.size() - 4) + "\n" + a2 + article(a1);
  m = convert(kNews, junkafter);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].body, "two\r\n");
  EXPECT_EQ(m[1].hd.betreff, "1");
  m = convert(kNews, article(a1) + a3 + article(a2));
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].body, "one\r\n");
  EXPECT_EQ(m[1].hd.betreff, "3");
  EXPECT_EQ(m[2].body, "two\r\ntwo\r\n");
  // An empty line between articles is skipped.
  EXPECT_EQ(convert(kNews, article(a1) + "\n" + article(a2)).size(), 2u);
  // A count that is no number: the article runs to the end of the batch.
  m = convert(kNews, "#! rnews x\n" + a1);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].body, "one\r\n");
  // An unknown format is an error (the caller sets the file aside); an
  // empty file gives nothing.
  EXPECT_ANY_THROW(convert(kNews, "HELLO\n" + a1));
  EXPECT_TRUE(convert(kNews, "\n").empty());
}

// A message with a line beyond maxmsgline is set aside alone, as a batch of
// its own in "BAD" that can be fed again; the messages around it are
// converted once. Lines of some MiB are read whole at the default bound.
TEST(TorvikUz, OverlongLineSetsAsideOnlyItsMessage)
{
  const std::string longline(1536 * 1024, 'x');
  using Make = std::function<std::string(const std::string&, const std::string&)>;
  const Make smtpmail = [](const std::string& subject, const std::string& body) {
    return "MAIL FROM:<a@x>\nRCPT TO:<one@x>\nDATA\nFrom: a@x\nSubject: " + subject + "\n\n" + body + ".\n";
  };
  const Make news = [](const std::string& subject, const std::string& body) {
    return article("From: a@b\nNewsgroups: de.test\nSubject: " + subject + "\n\n" + body);
  };
  for (const Kind kind : {kSmtp, kNews})
    for (const bool inheader : {false, true}) {
      const std::string where = (kind == kSmtp ? "smtp" : "news") + std::string(inheader ? " header" : " body");
      const Make& msg = kind == kSmtp ? smtpmail : news;
      const std::string middle = inheader ? msg("m2 " + longline, "two\n") : msg("m2", "two\n" + longline + "\n");
      Scratch dir;
      test::CwdGuard cwd(dir.path());
      auto run = [&](const std::string& in) {
        TorvikProbe t;
        t.f2.assign(dir / "out");
        t.f2.rewrite(1);
        int32_t count = 0;
        if (kind == kSmtp)
          t.convertsmtpfile(in, count);
        else
          t.convertnewsfile(in, count);
        t.flushoutbuf();
        t.f2.close();
        auto msgs = readbuffer(dir / "out");
        EXPECT_EQ(count, static_cast<int32_t>(msgs.size())) << where;
        return msgs;
      };
      const int32_t saved = maxmsgline;
      maxmsgline = 1 << 20;
      const auto first = run(dir.put("in", (kind == kSmtp ? "HELO gate\n" : "") + msg("m1", "one\n") + middle +
                                               msg("m3", "three\n")));
      maxmsgline = saved;
      ASSERT_EQ(first.size(), 2u) << where;
      EXPECT_EQ(first[0].hd.betreff, "m1") << where;
      EXPECT_EQ(first[1].hd.betreff, "m3") << where;
      EXPECT_EQ(first[1].body, "three\r\n") << where;
      EXPECT_FALSE(std::filesystem::exists(dir / "BAD/in.002")) << where;
      const auto again = run(dir / "BAD/in.001");
      ASSERT_EQ(again.size(), 1u) << where;
      EXPECT_EQ(again[0].hd.betreff, inheader ? "m2 " + longline : "m2") << where;
      EXPECT_EQ(again[0].body, inheader ? "two\r\n" : "two\r\n" + longline + "\r\n") << where;
    }
}

// Where two large bodies first differ, instead of printing megabytes.
std::string firstdiff(const std::string& got, const std::string& want)
{
  if (got == want) return "";
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return "sizes " + std::to_string(got.size()) + "/" + std::to_string(want.size()) + ", first difference at " +
         std::to_string(i);
}

// A body beyond the memory hold is read twice (measured, then written
// behind the header): its bytes and size come out as from a held one, and
// the message after it is untouched.
// A base64 text body decoded with LF-only line ends gets the buffer's
// CR LF, also where a CR LF is split between two encoded lines and beyond
// the hold; a binary body keeps its bytes.
TEST(TorvikUz, Base64TextBodiesGetTheBuffersLineEnds)
{
  auto b64mail = [](const std::string& type, const std::string& data, size_t chunk) {
    std::string mail = "From: a@b\nSubject: x\nMIME-Version: 1.0\nContent-Type: " + type +
                       "\nContent-Transfer-Encoding: base64\n\n";
    for (size_t p = 0; p < data.size(); p += chunk)
      mail += encodebase64(data.data() + p, static_cast<uint16_t>(std::min(chunk, data.size() - p))) + "\n";
    return mail;
  };
  const std::string text = "eins\nzwei\r\ndrei\n\nvier";
  for (const bool recode : {false, true})
    for (const size_t chunk : {57u, 3u, 9u}) {
      auto m = convert(kMail, b64mail("text/plain; charset=us-ascii", text, chunk), "", "", recode);
      ASSERT_EQ(m.size(), 1u);
      EXPECT_EQ(m[0].body, "eins\r\nzwei\r\ndrei\r\n\r\nvier") << recode << chunk;
    }
  std::string big, want;
  for (int n = 0; want.size() <= kTorvikBodyHold; ++n) {
    const std::string line = "Zeile " + std::to_string(n) + std::string(50, 'x');
    big += line + "\n";
    want += line + "\r\n";
  }
  auto m = convert(kMail, b64mail("text/plain; charset=us-ascii", big, 57));
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].hd.groesse, static_cast<int32_t>(want.size()));
  EXPECT_EQ(firstdiff(m[0].body, want), "");
  const std::string bin("\x00\n\x01\n\r", 5);
  m = convert(kMail, b64mail("application/octet-stream", bin, 57));
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].body, bin);
}

TEST(TorvikUz, BodiesBeyondTheHoldAreReadTwice)
{
  // A Latin-1 text just over the hold, base64 in 76-character lines; the
  // body arrives decoded and recoded to IBM437.
  std::string latin;
  for (int n = 0; latin.size() <= kTorvikBodyHold; ++n) {
    char line[48];
    std::snprintf(line, sizeof line, "Gr\xfc\xdf" "e aus K\xf6ln, Zeile %07d\r\n", n);
    latin += line;
  }
  std::string want = latin;
  for (char& c : want) c = c == '\xfc' ? '\x81' : c == '\xdf' ? '\xe1' : c == '\xf6' ? '\x94' : c;
  std::string mail =
      "From: a@b\nSubject: big\nMIME-Version: 1.0\nContent-Type: text/plain; charset=ISO-8859-1\n"
      "Content-Transfer-Encoding: base64\n\n";
  for (size_t p = 0; p < latin.size(); p += 57)
    mail += encodebase64(latin.data() + p, static_cast<uint16_t>(std::min<size_t>(57, latin.size() - p))) + "\n";
  auto m = convert(kMail, mail, "", "", true);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].hd.groesse, static_cast<int32_t>(want.size()));
  EXPECT_EQ(firstdiff(m[0].body, want), "");

  // An rnews article just over the hold, then a small one.
  std::string text, body;
  for (int n = 0; body.size() <= kTorvikBodyHold; ++n) {
    const std::string line = "Zeile " + std::to_string(n) + std::string(60, 'x');
    text += line + "\n";
    body += line + "\r\n";
  }
  m = convert(kNews, article("From: a@b\nNewsgroups: de.test\nSubject: big\n\n" + text) +
                         article("From: c@d\nNewsgroups: de.test\nSubject: small\n\nafter\n"));
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].hd.groesse, static_cast<int32_t>(body.size()));
  EXPECT_EQ(firstdiff(m[0].body, body), "");
  EXPECT_EQ(m[1].hd.betreff, "small");
  EXPECT_EQ(m[1].hd.absender, "c@d");
  EXPECT_EQ(m[1].body, "after\r\n");
}

}  // namespace
}  // namespace dunrik
