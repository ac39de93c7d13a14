// Multipart messages taken back from the outgoing buffer and sent again,
// more than once: the editor gets the text part decoded each time, and the
// body that goes out keeps every attachment, read back by Python's email
// package.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "../app/editorfake.h"
#include "app/extprog.h"
#include "msgbase/des.h"
#include "msgformat/addresstext.h"
#include "send/copylist.h"
#include "send/forward.h"
#include "send/mimewrite.h"
#include "send/senddialog.h"
#include "send/sendpart.h"
#include "unsent_fixture.h"

namespace dunrik::send::test {
namespace {

std::string slurp(const std::string& fn)
{
  std::ifstream f(fn, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string run(const std::string& cmd)
{
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

class UnsentMime : public UnsentTest {
 protected:
  void SetUp() override
  {
    UnsentTest::SetUp();
    steps.oneditnachricht = editnachricht;
    exteditor = 1;
    vareditor.clear();
    // Put in force after the fixture's reset.
    editor.emplace();
    editor->edit = [this](const std::string& fn, bool) {
      seen.push_back(slurp(fn));
      if (!append.empty()) std::ofstream(fn, std::ios::binary | std::ios::app) << append;
    };
    std::mt19937 rng(124);
    for (int i = 0; i < 5000; ++i) binary += static_cast<char>(rng() & 0xFF);
  }

  // The attachments of the first send: a binary, two text files (one with
  // LF lines, one with umlauts in code page 437) and a small picture.
  void attach(TSendPartList& parts)
  {
    PartContext ctx;
    ctx.netztyp = sendstate.netztyp;
    const std::pair<const char*, std::string> files[] = {
        {"data.bin", binary}, {"notes.txt", lftext}, {"umlaut.txt", umlauts}, {"pic.gif", gif}};
    for (const auto& [name, data] : files) {
      addfilepart(parts, text(name, data), false, ctx);
      std::unique_ptr<TSendAttach_Part> p = std::move(parts.front());
      parts.erase(parts.begin());
      p->setfilenameo(name);
      p->contentdisposition.FDISPO = TMimeDispositionType::MimeDispositionAttach;
      parts.push_back(std::move(p));
    }
  }

    // The unsent row of the message in the server's buffer becomes current.
  bool selectqueued(const std::string& box)
  {
    const auto msgs = readbuffer(buffer(box + ".PP"));
    if (msgs.size() != 1) return false;
    const std::string key = formmsgid(msgs[0].get("MID"));
    for (int32_t r = 1; r <= dbphysrecs(mbase); ++r) {
      if (dbdeleted(mbase, r)) continue;
      dbgo(mbase, r);
      if ((dbreadintn(mbase, mb_unversandt) & 1) && dbreadstrn(mbase, mb_msgid) == key) return true;
    }
    return false;
  }

  // The buffer's only message as Python reads it: for each leaf part its
  // type, file name and charset and its data without transfer encoding.
  struct Parsed {
    std::string types, parts, defects;  // types: type and file name of each
    std::vector<std::string> data, charsets;
  };
  Parsed python(const std::string& box)
  {
    const auto msgs = readbuffer(buffer(box + ".PP"));
    EXPECT_EQ(msgs.size(), 1u);
    if (msgs.size() != 1) return {};
    return python(msgs);
  }
  Parsed python(const std::vector<BufferMsg>& msgs)
  {
    const std::string d = dir + "/oracle/";
    std::filesystem::remove_all(d);
    std::filesystem::create_directory(d);
    std::ofstream(d + "message.eml", std::ios::binary)
        << "From: a@example.org\r\nMIME-Version: 1.0\r\nContent-Type: " << msgs[0].get("U-Content-Type") << "\r\n\r\n"
        << msgs[0].body;
    const std::string cmd = std::string("python3 '") + DUNRIK_SOURCE_DIR + "/tests/send/mime_body_oracle.py' '" + d + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Parsed r;
    r.defects = slurp(d + "defects.txt");
    for (const std::string& l : split(slurp(d + "parts.txt"), '\n')) {
      if (l.empty()) continue;
      const auto f = split(l, '\t');
      r.parts += l + "\n";
      r.types += (r.types.empty() ? "" : " ") + f[0] + " " + f[2];
      r.charsets.push_back(f[1].empty() ? "US-ASCII" : f[1]);
      r.data.push_back(slurp(d + "out_" + std::to_string(r.data.size()) + ".bin"));
    }
    return r;
  }
  static std::vector<std::string> split(const std::string& s, char c)
  {
    std::vector<std::string> r(1);
    for (const char ch : s) {
      if (ch == c)
        r.emplace_back();
      else
        r.back() += ch;
    }
    return r;
  }
  std::string iconv(const std::string& in, const std::string& from, const std::string& to)
  {
    text("iconv.in", in);
    return run("iconv -f " + from + " -t " + to + " '" + dir + "/iconv.in'");
  }

  std::optional<::dunrik::test::FakeEditor> editor;
  std::vector<std::string> seen;
  std::string append;
  std::string binary;
  const std::string lftext = "line one\nline two\n";
  const std::string umlauts = "F\x81r M\x81nchen: \x84\x94\x81\r\n";
  const std::string gif = std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!", 20);
};

// Sent with four attachments, then changed and sent again from the unsent
// list twice: each time the editor shows the text decoded with the lines
// added before, and the body holds the text and the four files unchanged.
TEST_F(UnsentMime, AMultipartMessageSurvivesEditingAgainAndAgain)
{
  for (const char* box : {"ZBOX", "UBOX"}) {
    SCOPED_TRACE(box);
    std::filesystem::remove(dir + "/" + box + ".PP");
    steps.onsenddialog = [this](SendRunView& r) -> std::int8_t {
      attach(r.parts);
      return 1;
    };
    next.forcebox = box;
    const std::string first = "Hallo Anna,\r\nsch\x94ne Gr\x81\xE1" "e.\r\n";
    SendRequest a = args(true, text("m.txt", first), "otto@example.com", "Four files");
    a.sendbox = true;
    ASSERT_TRUE(dosend(a));
    steps.onsenddialog = [](SendRunView&) -> std::int8_t { return 1; };

    std::string body = first;
    // Changed, sent again unchanged, changed, changed.
    const bool change[] = {true, false, true, true};
    for (int round = 1; round <= 4; ++round) {
      const bool modi = change[round - 1];
      SCOPED_TRACE((modi ? "change " : "send again ") + std::to_string(round));
      seen.clear();
      errors.clear();
      append = "Zeile " + std::to_string(round) + " \x84\r\n";
      ASSERT_TRUE(selectqueued(box));
      unversandt(true, modi);
      EXPECT_TRUE(errors.empty());
      if (modi) {
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], body);
        body += append;
      } else {
        EXPECT_TRUE(seen.empty());
      }
      consistent();

      const Parsed p = python(box);
      EXPECT_EQ(p.defects, "");
      ASSERT_EQ(p.data.size(), 5u) << p.parts;
      EXPECT_EQ(p.types, "text/plain  application/octet-stream data.bin text/plain notes.txt text/plain umlaut.txt "
                         "application/octet-stream pic.gif");
      // The texts in whatever charset they went out in.
      EXPECT_EQ(iconv(p.data[0], p.charsets[0], "UTF-8"), iconv(body, "CP437", "UTF-8"));
      EXPECT_EQ(iconv(p.data[3], p.charsets[3], "UTF-8"), iconv(umlauts, "CP437", "UTF-8"));
      EXPECT_TRUE(p.data[1] == binary);
      EXPECT_EQ(p.data[2], lftext);
      EXPECT_EQ(p.data[4], gif);
    }
  }
}

// A message coded for the buffer is taken apart from its stored form,
// whatever the coded entry in the buffer says about its body.
TEST_F(UnsentMime, ACodedMultipartMessageIsTakenApartFromItsStoredForm)
{
  for (const int method : {1, 2}) {
    SCOPED_TRACE(method == 1 ? "QPC" : "DES");
    std::filesystem::remove(dir + "/ZBOX.PP");
    const std::string who = method == 1 ? "qpc@example.org" : "des@example.org";
    adduser(who, "ZBOX", 1 | 2, method);
    dbwritexstr(ubase, "passwort", 9, "geheim12");
    steps.onsenddialog = [this](SendRunView& r) -> std::int8_t {
      attach(r.parts);
      return 1;
    };
    const std::string first = "Geheim: Gr\x81\xE1" "e.\r\n";
    SendRequest a = args(true, text("c.txt", first), who, "Coded");
    a.sendbox = true;
    ASSERT_TRUE(dosend(a));
    steps.onsenddialog = [](SendRunView&) -> std::int8_t { return 1; };
    std::string body = first;
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE("change " + std::to_string(round));
      seen.clear();
      errors.clear();
      append = "Zeile " + std::to_string(round) + "\r\n";
      ASSERT_TRUE(selectqueued("ZBOX"));
      unversandt(true, true);
      EXPECT_TRUE(errors.empty());
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0], body);
      body += append;
      const auto msgs = readbuffer(buffer("ZBOX.PP"));
      ASSERT_EQ(msgs.size(), 1u);
      EXPECT_EQ(msgs[0].get("CRYPT").empty(), false);
      ASSERT_TRUE(selectqueued("ZBOX"));
      const Parsed p = python(readbuffer(stored(dbrecno(mbase))));
      EXPECT_EQ(p.defects, "");
      ASSERT_EQ(p.data.size(), 5u) << p.parts;
      EXPECT_EQ(iconv(p.data[0], p.charsets[0], "UTF-8"), iconv(body, "CP437", "UTF-8"));
      EXPECT_TRUE(p.data[1] == binary);
      EXPECT_EQ(p.data[4], gif);
    }
  }
}

// A mail to a distribution list whose one member gets his copy coded goes
// out as two messages; changed from the unsent list through either of
// them, both carry the new text (the coded one too), and the old entries
// are gone from the buffer.
TEST_F(UnsentMime, EveryCopyOfAListMailCarriesTheChangedText)
{
  const std::string pw = "xenias Schluessel";
  adduser("xenia@example.org", "ZBOX", 1 | 2, 2);
  dbwritexstr(ubase, "passwort", static_cast<uint32_t>(pw.size() + 1), pw);
  adduser("anton@example.org", "ZBOX");
  adduser(vert_long("[Freunde]"), "", 1 | 4);
  ccl l;
  l[1] = "anton@example.org";
  l[2] = "xenia@example.org";
  ASSERT_TRUE(write_verteiler("[Freunde]", l, 2));
  steps.onsenddialog = [](SendRunView&) -> std::int8_t { return 1; };
  std::string body = "Old text.\r\n";
  SendRequest a = args(true, text("l.txt", body), vert_long("[Freunde]"), "List");
  a.sendbox = true;
  ASSERT_TRUE(dosend(a));
  // Another message of the same subject and minute stays as it is.
  send("otto@example.net", "List", "Another text.\r\n");
  ASSERT_EQ(readbuffer(buffer("ZBOX.PP")).size(), 3u);
  consistent();
  // The unsent row whose stored first recipient is who.
  auto rowof = [this](const std::string& who) {
    for (int32_t r = 1; r <= dbphysrecs(mbase); ++r) {
      if (dbdeleted(mbase, r)) continue;
      dbgo(mbase, r);
      if (!(dbreadintn(mbase, mb_unversandt) & 1)) continue;
      const auto m = readbuffer(stored(r));
      if (!m.empty() && upper437(m[0].get("EMP")) == upper437(who)) return r;
    }
    return int32_t{0};
  };
  for (const char* who : {"anton@example.org", "xenia@example.org"}) {
    SCOPED_TRACE(who);
    const auto old = readbuffer(buffer("ZBOX.PP"));
    const int32_t rec = rowof(who);
    ASSERT_NE(rec, 0);
    dbgo(mbase, rec);
    errors.clear();
    seen.clear();
    append = std::string("Changed through ") + who + ".\r\n";
    unversandt(true, true);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], body);
    body += append;
    consistent();
    const auto msgs = readbuffer(buffer("ZBOX.PP"));
    ASSERT_EQ(msgs.size(), 3u);
    int coded = 0;
    for (const BufferMsg& m : msgs) {
      if (upper437(m.get("EMP")) == "OTTO@EXAMPLE.NET") {
        EXPECT_EQ(m.body, "Another text.\r\n");
        continue;
      }
      for (const BufferMsg& o : old) EXPECT_NE(m.get("MID"), o.get("MID"));
      std::string plain = m.body;
      if (!m.get("CRYPT").empty()) {
        ++coded;
        EXPECT_EQ(upper437(m.get("EMP")), "XENIA@EXAMPLE.ORG");
        des_pw(pw);
        des_code(true, plain.data(), 0, static_cast<int32_t>(plain.size()), static_cast<uint16_t>(plain.size()), 0, 0);
        plain.resize(std::min(plain.size(), body.size()));
      } else {
        EXPECT_EQ(upper437(m.get("EMP")), "ANTON@EXAMPLE.ORG");
      }
      EXPECT_EQ(plain, body);
    }
    EXPECT_EQ(coded, 1);
  }
}

// Forward of a multipart mail, with editing and without: the editor gets
// the template lines and the mail's text, decoded; the text part that goes
// out holds both (and the line added); the attachment goes on unchanged.
TEST_F(UnsentMime, AMultipartMailForwarded)
{
  text("WEITER.DWS", "## Original message\r\n\r\n");
  addboardin("/Z/IN", "ZBOX");
  const std::string body =
      "This is a multi-part message in MIME format.\r\n"
      "--b1\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
      "The minutes, Gr=C3=BC=C3=9Fe.\r\n"
      "--b1\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment; filename=\"m.bin\"\r\n\r\nAAEC/w==\r\n--b1--\r\n";
  const std::string in = "EMP: /Z/IN\r\nABS: maja@example.org\r\nBET: Minutes\r\nEDA: 20261205120000W+0\r\n"
                         "MID: m1@example.org\r\nTYP: MIME\r\nMIME-Version: 1.0\r\n"
                         "U-Content-Type: multipart/mixed; boundary=\"b1\"\r\nLEN: " +
                         std::to_string(body.size()) + "\r\n\r\n" + body;
  ASSERT_TRUE(puffereinlesen(text("IN.ZER", in), "ZBOX", true, false, false, 0));
  const int32_t rec = dbphysrecs(mbase);
  dbgo(mbase, rec);
  ASSERT_EQ(dbreadstrn(mbase, mb_betreff), "Minutes");
  routines.ontarget = [] { return 3; };
  lists.onreaddirect = [](std::string& empf, std::string&, std::string& box) {
    empf = "anna@example.org";
    box.clear();
    return true;
  };
  steps.onsenddialog = [](SendRunView&) -> std::int8_t { return 1; };
  append = "Added.\r\n";
  aktdispmode = 10;

  const std::string text = "## Original message\r\n\r\nThe minutes, Gr\x81\xE1" "e.\r\n";
  for (const bool edit : {true, false}) {
    SCOPED_TRACE(edit ? "with editing" : "as it is");
    std::filesystem::remove(dir + "/ZBOX.PP");
    seen.clear();
    dbgo(mbase, rec);
    ASSERT_TRUE(weiterleit(edit ? wlForwardEdit : wlForward, true));
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(seen.size(), edit ? 1u : 0u);
    if (edit) {
      EXPECT_EQ(seen[0], text);
    }
    const Parsed p = python("ZBOX");
    EXPECT_EQ(p.defects, "");
    ASSERT_EQ(p.data.size(), 2u) << p.parts;
    EXPECT_EQ(p.types, "text/plain  application/octet-stream m.bin");
    EXPECT_EQ(iconv(p.data[0], p.charsets[0], "UTF-8"), iconv(edit ? text + append : text, "CP437", "UTF-8"));
    EXPECT_EQ(p.data[1], std::string("\x00\x01\x02\xff", 4));
  }
}

}  // namespace
}  // namespace dunrik::send::test
