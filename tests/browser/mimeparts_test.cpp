// The parts of received multipart messages: part lists and decoded
// payloads of small .eml fixtures equal what Python's email package finds
// (tests/browser/mime_oracle.py); text parts recoded into code page 437
// equal iconv's output; the list's structure (levels, labels, names,
// dates) and the walk's edge cases as tables.
#include "browser/mimeparts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "base/upcalls.h"
#include "base/resets.h"
#include "base/resource.h"
#include "platform/path.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

using test::slurp;
std::string run(const std::string& cmd) { return test::commandoutput(cmd); }

// Takes the digits in pairs, so "4a" becomes the byte 0x4A; a single digit left over at the end is
// dropped. The test i + 1 < size also holds for an empty string, where size - 1 would wrap around.
// Characters that are not hex digits make stoi throw.
std::string unhex(const std::string& h)
{
  std::string s;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return s;
}

std::string nocr(std::string s)
{
  std::erase(s, '\r');
  return s;
}

// Empty fields between separators are kept, but a separator at the very end adds no empty field:
// "a\t\tb" gives three strings, "a\t" gives one. An empty string gives an empty vector.
std::vector<std::string> split(const std::string& s, char sep)
{
  std::vector<std::string> v;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) v.push_back(cur);
  return v;
}

// Gives a test its own directory for the message, the body and the written part. The file names in
// it are fixed, so a further call of message() or written() replaces what the one before left
// there.
class MimeParts : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resetall();
    // The tests fetch the expected type labels with getres2 instead of spelling them out, so the
    // resource must be open before a test body runs.
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
    // Error numbers are collected in order of arrival, so a test can check both which error came
    // and how often.
    fakescreen().rfehler_ = [this](int nr) { errors.push_back(nr); };
  }
  void TearDown() override
  {
    closeresource();
    resetall();
  }
  // The message with CR LF line ends; body: the part behind the header.
  std::string message(const std::string& text, std::string& body)
  {
    std::string crlf;
    // The split drops the line feeds, so a last line without one still gets its CR LF here.
    for (const std::string& l : split(text, '\n')) crlf += l + "\r\n";
    const std::string eml = dir / "m.eml";
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before anything reads it.
    std::ofstream(eml, std::ios::binary) << crlf;
    // The text must have an empty line behind its header: the body starts 4 bytes after the start
    // of the first CR LF CR LF. Offsets in a part list count from there, not from the start of
    // m.eml.
    std::ofstream(dir / "body", std::ios::binary) << crlf.substr(crlf.find("\r\n\r\n") + 4);
    body = dir / "body";
    return eml;
  }
  // Leaves the body file in the directory but does not return its path. A test that also wants
  // payloads calls message() itself, with the same text, so that the offsets still fit.
  std::vector<TMimePart> parts(const std::string& text, const std::string& boundary, int32_t* anzahl0 = nullptr)
  {
    std::string body;
    message(text, body);
    int32_t n = 0;
    auto v = makepartlist(body, boundary, n);
    if (anzahl0) *anzahl0 = n;
    return v;
  }
  std::string written(const std::string& body, const TMimePart& p, bool utf8 = false)
  {
    const std::string out = dir / "out";
    writepart(body, p, out, false, utf8);
    return slurp(out);
  }
  test::Scratch dir;
  std::vector<int> errors;
};

TEST_F(MimeParts, PartsAndPayloadsEqualPythonsEmailPackage)
{
  // Without the tools there is nothing to compare with, so the test is skipped rather than failed.
  if (run("python3 -c 'import email; print(1)'") != "1\n" || run("command -v iconv").empty())
    GTEST_SKIP() << "python3 or iconv missing";
  for (const char* name : {"nested.eml", "vcard.eml"}) {
    SCOPED_TRACE(name);
    std::string body;
    const std::string eml = message(slurp(std::string(std::string(DUNRIK_TEST_DATA) + "/mime/") + name), body);
    // The first line of the oracle's output is the outer boundary. The lines behind it stand for
    // one part each, with four fields parted by tabs: type/subtype, file name, character set and
    // the payload in hex.
    const std::vector<std::string> oracle =
        split(run(std::string("python3 ") + DUNRIK_SOURCE_DIR + "/tests/browser/mime_oracle.py '" + eml + "'"), '\n');
    ASSERT_FALSE(oracle.empty());
    int32_t n = 0;
    std::vector<TMimePart> got = makepartlist(body, oracle[0], n);
    // The entries for preamble, epilogue and whole message have no line in the oracle's output.
    // They must go before the comparison, which pairs entries by position.
    std::erase_if(got, [](const TMimePart& p) {
      return p.typ == getres2(2440, 1) || p.typ == getres2(2440, 2) || p.typ == getres2(2440, 10);
    });
    ASSERT_EQ(got.size(), oracle.size() - 1);
    for (std::size_t i = 0; i < got.size(); ++i) {
      const std::vector<std::string> f = split(oracle[i + 1], '\t');
      // An empty payload would end the line with a tab, and split() would then return three
      // fields; the fixtures therefore need parts with content.
      ASSERT_EQ(f.size(), 4u) << oracle[i + 1];
      SCOPED_TRACE(f[0]);
      EXPECT_EQ(got[i].typ + "/" + got[i].subtyp, f[0]);
      EXPECT_EQ(got[i].fname, f[1]);
      EXPECT_EQ(fnlower(got[i].charset), f[2]);
      const std::string payload = unhex(f[3]);
      const std::string ours = written(body, got[i]);
      if (got[i].typ != "text") {
        EXPECT_EQ(ours, payload);
        continue;
      }
      // Text in code page 437, as iconv recodes what Python decoded.
      std::ofstream(dir / "payload", std::ios::binary) << payload;
      // A part that names no character set is expected to be read as CP1252.
      const std::string cs = f[2].empty() ? "CP1252" : f[2];
      // Carriage returns are taken out of our side alone, so the payload must come from Python
      // with bare line feeds. The / binds tighter than the +, so the path is built before it is
      // appended.
      EXPECT_EQ(nocr(ours), run("iconv -f " + cs + " -t CP437 " + dir / "payload"));
    }
  }
}

TEST_F(MimeParts, ListOfANestedMessage)
{
  int32_t n = 0;
  const std::vector<TMimePart> v = parts(slurp(std::string(DUNRIK_TEST_DATA) + "/mime/nested.eml"), "outer", &n);
  struct Want {
    int level;
    std::string typ, subtyp, fname;
    int lines;
  };
  const std::string epilogue = getres2(2440, 2), whole = getres2(2440, 10);
  // The notice in front of the first boundary is not listed; the inner
  // container has no line of its own; a part without Content-Type is
  // text; the Content-Type name wins over the disposition's filename.
  const Want want[] = {
      {2, "text", "plain", "", 3},      {2, "text", "html", "", 1},   {1, "application", "octet-stream", "data.bin", 9},
      {1, "text", "plain", "", 2},      {1, "image", "png", "pic.png", 1}, {1, epilogue, "", "", 1},
      {1, whole, "", "", 44},
  };
  ASSERT_EQ(v.size(), std::size(want));
  // The list has seven entries but the count is 6: the entry for the whole message, at the end, is
  // not counted.
  EXPECT_EQ(n, 6);
  for (std::size_t i = 0; i < v.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v[i].level, want[i].level);
    EXPECT_EQ(v[i].typ, want[i].typ);
    EXPECT_EQ(v[i].subtyp, want[i].subtyp);
    EXPECT_EQ(v[i].fname, want[i].fname);
    EXPECT_EQ(v[i].lines, want[i].lines);
    EXPECT_EQ(v[i].part, static_cast<int32_t>(i));
  }
  EXPECT_EQ(v.back().offset, 0);
  EXPECT_EQ(v.back().code, TMimeEncoding::MimeEncodingBinary);
  EXPECT_EQ(v[2].code, TMimeEncoding::MimeEncodingBase64);
  EXPECT_EQ(v[0].code, TMimeEncoding::MimeEncodingQuotedPrintable);
  // The part's date goes to the file written.
  std::string body;
  message(slurp(std::string(DUNRIK_TEST_DATA) + "/mime/nested.eml"), body);
  // Twelve digits, down to the minute. The seconds are checked through the file's time below.
  EXPECT_EQ(v[4].ddatum.substr(0, 12), "202612151020");
  written(body, v[4]);
  struct stat st{};
  // Must come before the next written(), which writes to the same file. The expected time is 15
  // December 2026, 10:20:30 UTC.
  ASSERT_EQ(::stat((dir / "out").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1797330030);
  // UTF-8 output of an ISO-8859-1 part.
  EXPECT_EQ(nocr(written(body, v[0], true)).substr(0, 13), "Gr\xC3\xBC\xC3\x9F" "e aus M");
}

TEST_F(MimeParts, EdgeCasesOfTheWalk)
{
  const std::string pre = getres2(2440, 1), post = getres2(2440, 2);
  struct Case {
    const char* what;
    std::string text, boundary;
    std::vector<std::string> types;  // typ/subtyp of each entry, the whole message left out
    std::vector<std::string> payloads;
  };
  const std::string head = "Subject: x\n\n";
  // Payloads are compared with their CR LF, and the line break in front of a boundary or at the
  // end of the body is not part of them: "one\ntwo\n" is written as "one\r\ntwo". The check of the
  // quoted name below picks its case by index 6, so new cases belong at the end.
  const Case cases[] = {
      // A body without the boundary is one preamble (shown whole).
      {"no boundary in the body", head + "just text\n", "b", {pre + "/"}, {"just text"}},
      {"no boundary anywhere", head + "just text\n", "", {}, {}},
      {"boundary found in the body",
       head + "--zz\nContent-Type: text/plain\n\nfound\n--zz--\n", "", {"text/plain"}, {"found"}},
      {"a segment without a body is an empty part",
       head + "--b\nContent-Type: text/plain\n--b\nContent-Type: text/html\n\nx\n--b--\n", "b",
       {"text/plain", "text/html"}, {"", "x"}},
      {"a header without an empty line behind it",
       head + "--b\nContent-Type: text/plain\nbody line\n--b\n\nsecond\n--b--\n", "b", {"text/plain", "text/plain"},
       {"body line", "second"}},
      {"no closing boundary: the last part runs to the end",
       head + "--b\nContent-Type: text/plain\n\none\ntwo\n", "b", {"text/plain"}, {"one\r\ntwo"}},
      {"another preamble is listed; folded header lines",
       head + "Read me first\n--b\nContent-Type: text/plain;\n\tname=\"a\\\"b;c.txt\"\n\nx\n--b--\n", "b",
       {pre + "/", "text/plain"}, {"Read me first", "x"}},
      {"text after the closing boundary",
       head + "--b\nContent-Type: text/plain\n\nx\n--b--\ntrailing words\n", "b", {"text/plain", post + "/"},
       {"x", "trailing words"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body;
    message(c.text, body);
    int32_t n = 0;
    const std::vector<TMimePart> v = makepartlist(body, c.boundary, n);
    ASSERT_EQ(static_cast<std::size_t>(n), c.types.size());
    // The entry for the whole message is added from two parts on: n = 2 gives three entries, n = 1
    // just one, n = 0 none.
    ASSERT_EQ(v.size(), n >= 2 ? c.types.size() + 1 : c.types.size());
    for (std::size_t i = 0; i < c.types.size(); ++i) {
      EXPECT_EQ(v[i].typ + "/" + v[i].subtyp, c.types[i]);
      // Where a boundary follows the header directly, the length must come out as 0 and not
      // negative.
      EXPECT_GE(v[i].length, 0);
      EXPECT_EQ(written(body, v[i]), c.payloads[i]);
    }
  }
  // The escaped quote and the quoted semicolon stay in the name.
  const auto v = parts(cases[6].text, "b");
  // Entry 0 is the preamble, so the named part is entry 1.
  EXPECT_EQ(v[1].fname, "a\"b;c.txt");
}

// A name in RFC 2231 form, whole or continued in sections, is listed
// decoded into code page 437; a plain one as it stands.
TEST_F(MimeParts, NamesInRfc2231FormAreDecoded)
{
  const std::string text =
      "Subject: x\n\n--b\nContent-Type: text/plain\nContent-Disposition: attachment;\n"
      " filename*=UTF-8''Gr%C3%BC%C3%9Fe.txt\n\nx\n"
      "--b\nContent-Type: text/plain\nContent-Disposition: attachment;\n filename*0*=UTF-8''Ein%20langer%20;\n"
      " filename*1*=Name%20%C3%A4.txt\n\nx\n"
      "--b\nContent-Type: application/octet-stream; name*=ISO-8859-1''K%F6ln.bin\n\nx\n"
      "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=plain.txt\n\nx\n--b--\n";
  const auto v = parts(text, "b");
  // Four parts and the entry for the whole message.
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0].fname, "Gr\x81\xE1" "e.txt");
  // The character set stands in section 0 alone and holds for section 1 too: C3 A4 there becomes
  // 84, the a umlaut of code page 437. The encoded space that ends section 0 is kept.
  EXPECT_EQ(v[1].fname, "Ein langer Name \x84.txt");
  EXPECT_EQ(v[2].fname, "K\x94ln.bin");
  EXPECT_EQ(v[3].fname, "plain.txt");
}

TEST_F(MimeParts, NestingDeeperThan25WarnsOnceAndEnds)
{
  std::string text = "Subject: deep\n\n";
  // Each container's header names the boundary of the next, b0 to b30, and none is ever closed.
  for (int i = 0; i < 30; ++i) text += "--b" + std::to_string(i) + "\nContent-Type: multipart/mixed; boundary=b" +
                                       std::to_string(i + 1) + "\n\n";
  text += "--b30\nContent-Type: text/plain\n\ninner\n";
  const auto v = parts(text, "b0");
  EXPECT_EQ(errors, std::vector<int>{2405});
  ASSERT_FALSE(v.empty());
  // The outermost parts have level 1, so 25 steps down end at 26.
  for (const TMimePart& p : v) EXPECT_LE(p.level, 26);
}

TEST_F(MimeParts, NamesOfTypesAndSavedParts)
{
  struct T {
    const char* typ;
    const char* sub;
    std::string want;
  };
  // A known type gets its label from the resource, an unknown one such as model its own name. An
  // empty subtype, as for audio, leaves no empty brackets behind.
  for (const T& t : {T{"text", "plain", getres2(2440, 3)}, T{"image", "png", getres2(2440, 4) + " (png)"},
                     T{"application", "octet-stream", getres2(2440, 7)}, T{"model", "vrml", "model (vrml)"},
                     T{"audio", "", getres2(2440, 6)}})
    EXPECT_EQ(typname(t.typ, t.sub), t.want) << t.typ << "/" << t.sub;
  // The name offered for saving stays inside the extraction directory.
  struct N {
    const char* fname;
    const char* want;
  };
  // What counts is the text behind the last slash, backslash or colon. Leading and trailing dots
  // and spaces go, and wildcards and tabs become underscores. If nothing is left, as with "a/..",
  // the default name is used.
  for (const N& c : {N{"../../etc/passwd", "passwd"}, N{"/etc/shadow", "shadow"}, N{"C:\\DOS\\x.txt", "x.txt"},
                     N{"..", defaultpartname}, N{".", defaultpartname}, N{"", defaultpartname},
                     N{"a/..", defaultpartname}, N{" . ", defaultpartname}, N{".bashrc", "bashrc"},
                     N{"*.*", "_._"}, N{"x?y\ttab.txt", "x_y_tab.txt"}, N{"name. ", "name"},
                     N{"a:b", "b"}, N{"plain.txt", "plain.txt"}})
    EXPECT_EQ(partsavename(c.fname), c.want) << c.fname;
}

}  // namespace
}  // namespace dunrik
