// UU decoding: line reading, begin-line names kept inside the target
// directory, data lines short and long, size and sum lines (also when
// appending), messages holding several files, marked parts joined by
// section lines, dates or arrival, continuation parts, write failures, and
// files made by sharutils' uuencode agreeing with what uudeview decodes.
#include "upcallfakes.h"
#include "msgbase/uudecode.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/resource.h"
#include "msgbase/extract.h"
#include "msgbase/marks.h"
#include "msgformat/mimeencoding.h"
#include "msgbase_testutil.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

std::string uuline(const std::string& data, size_t pos, size_t len)
{
  uint8_t b[64] = {};
  for (size_t i = 0; i < len; ++i) b[i] = static_cast<uint8_t>(data[pos + i]);
  std::string l;
  encode_uu(b, static_cast<uint16_t>(len), l);
  return l;
}

// The data lines of data, CR LF after each.
std::string uulines(const std::string& data)
{
  std::string s;
  for (size_t p = 0; p < data.size(); p += 45) s += uuline(data, p, std::min<size_t>(45, data.size() - p)) + "\r\n";
  return s;
}

std::string uuencoded(const std::string& data, const std::string& name)
{
  return "begin 644 " + name + "\r\n" + uulines(data) + "`\r\nend\r\n";
}

std::string bytes(size_t n, unsigned seed)
{
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(g());
  return s;
}

class UuDecode : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
    resetuudecode();
    resetextract();
    resetmarks();
    resetunder("msgbase/upcalls/");
    extractpath = dir + "/files/";
    std::filesystem::create_directory(extractpath);
    temppath = dir + "/tmp/";
    std::filesystem::create_directory(temppath);
    fakescreen().hinweis_ = [this](const std::string& t) { notices.push_back(t); };
    fakescreen().rfehler_ = [this](int nr) { rerrors.push_back(nr); };
    fakescreen().rfehler1_ = [this](int nr, const std::string&) { rerrors.push_back(nr); };
    fakescreen().trfehler_ = [this](int nr, int) { rerrors.push_back(nr); };
    fakescreen().msgbox_ = [this](int, int, const std::string&, int& x, int& y) {
      x = y = 1;
      ++boxes;
    };
    fakescreen().moment_ = [this] { ++boxes; };
    fakescreen().closebox_ = [this] { --boxes; };
    fakedialogs().readfilenameclip = [this](const std::string& prompt, std::string& name, bool&) {
      prompts.push_back(prompt + "|" + name);
      if (answers.empty()) return false;
      name = answers.front();
      answers.erase(answers.begin());
      return !name.empty();
    };
    fakedialogs().readjnesc = [](const std::string&, bool, bool&) { return true; };
  }
  void TearDown() override
  {
    resetuudecode();
    resetextract();
    resetmarks();
    resetunder("msgbase/upcalls/");
    closeresource();
    MsgbaseTest::TearDown();
  }

  // A ZConnect message with the given body, created at eda (14 digits).
  int32_t store(const std::string& body, const std::string& eda = "20241214103000")
  {
    const std::string text = "EMP: me@example.org\r\nABS: you@example.net\r\nBET: file\r\nMID: " +
                             std::to_string(++ids) + "@example.net\r\nEDA: " + eda + "W+0\r\nLEN: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body;
    const int32_t rec = addmsg(10, text, static_cast<int32_t>(body.size()));
    dbwritenstr(mbase, mb_brett, std::string("A\0\0\0\1", 5));
    dbwritenint(mbase, mb_empfdatum, ixdat(eda.substr(2, 10)));
    dbflush(mbase);
    return rec;
  }
  void mark(int32_t rec)
  {
    dbgo(mbase, rec);
    msgaddmark();
  }
  // Decodes text through the file decoder into a fresh DATA.BIN (kept
  // when keep is set).
  std::string decodefile(const std::string& text, bool keep = false)
  {
    if (!keep) std::filesystem::remove(extractpath + "DATA.BIN");
    spit(path("in.txt"), text);
    EXPECT_TRUE(uudecfile(path("in.txt"), extractpath, false));
    return slurp(extractpath + "DATA.BIN");
  }

  std::vector<std::string> notices, prompts, answers;
  std::vector<int> rerrors;
  int boxes = 0, ids = 0;
};

TEST_F(UuDecode, ReadsLinesOfEveryEnding)
{
  // CR LF, a lone LF, a TAB, an empty line and a last line without end;
  // a line of more than 100 characters goes on as the next line.
  spit(path("t.txt"), "a\r\nb\nc\td\n\nfin" + std::string(150, 'x') + "\r\nlast");
  UuInput in;
  ASSERT_TRUE(uuopeninput(in, path("t.txt")));
  std::vector<std::string> lines;
  for (std::string l = readinputline(in); !in.eofinput; l = readinputline(in)) lines.push_back(l);
  const std::vector<std::string> want = {
      "a", "b", "c", "d", "", "fin" + std::string(97, 'x'), std::string(53, 'x'), "last"};
  EXPECT_EQ(lines, want);
}

TEST_F(UuDecode, BeginNamesStayPlain)
{
  const std::pair<const char*, const char*> cases[] = {
      {"data.zip", "DATA.ZIP"}, {"../../x", "X"},  {"..\\..\\x", "X"}, {"/etc/x", "X"},   {"c:x.txt", "X.TXT"},
      {"..", ""},               {".profile", "PROFILE"}, {"my file$.txt", "MY_FILE_.TXT"}, {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(uuplainname(in), out) << in;

  // A hostile name lands inside the target directory.
  spit(path("in.txt"), uuencoded("secret", "../../escape"));
  ASSERT_TRUE(uudecfile(path("in.txt"), extractpath, false));
  EXPECT_EQ(slurp(extractpath + "ESCAPE"), "secret");
  EXPECT_FALSE(std::filesystem::exists(dir + "/../escape"));
}

TEST_F(UuDecode, FileRoundTripAndTrailers)
{
  const std::string data = bytes(1002, 1);
  EXPECT_EQ(decodefile("junk\r\n" + uuencoded(data, "data.bin")), data);
  // Size line: shorter cuts, longer and 0 leave it.
  const std::string enc = uuencoded(data, "data.bin");
  EXPECT_EQ(decodefile(enc + "size 1000\r\n"), data.substr(0, 1000));
  EXPECT_EQ(decodefile(enc + "size 2000\r\n"), data);
  EXPECT_EQ(decodefile(enc + "size 0\r\n"), data);
  // Sum lines: only "entire" with a length a little below the size counts.
  const std::string d1010 = bytes(1010, 2), d1030 = bytes(1030, 3);
  EXPECT_EQ(decodefile(uuencoded(d1010, "data.bin") + "sum -r/size 12345/1000 entire input file\r\nx\r\n"),
            d1010.substr(0, 1000));
  EXPECT_EQ(decodefile(uuencoded(d1030, "data.bin") + "sum -r/size 12345/1000 entire input file\r\nx\r\n"), d1030);
  EXPECT_EQ(decodefile(uuencoded(d1010, "data.bin") + "sum -r/size 12345/1000 section\r\nx\r\n"), d1010);
  // LF line ends decode as well.
  std::string lf = uuencoded(data, "data.bin");
  for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.erase(p, 1);
  EXPECT_EQ(decodefile(lf), data);
  EXPECT_TRUE(notices.empty());
}

TEST_F(UuDecode, ShortLinesArePadded)
{
  // 44 bytes end in a group whose last characters are blanks; cut in
  // transit, the line is padded and still gives 44 bytes.
  std::string data = bytes(44, 4);
  data[42] = data[43] = 0;
  std::string line = uuline(data, 0, 44);
  ASSERT_EQ(line.size(), 61u);
  for (char& c : line)
    if (c == '`') c = ' ';
  while (line.back() == ' ') line.pop_back();
  ASSERT_LT(line.size(), 61u);
  EXPECT_EQ(decodefile("begin 644 data.bin\r\n" + line + "\r\n`\r\nend\r\n"), data);
  EXPECT_EQ(notices.size(), 1u);
}

TEST_F(UuDecode, AppendAsksAndSizeCutsOnlyNewData)
{
  const std::string old = "old content that must stay\r\n";
  spit(extractpath + "DATA.BIN", old);
  std::vector<std::string> asked;
  fakedialogs().overwrite = [&](const std::string& n, bool, bool&) {
    asked.push_back(n);
    return false;  // append
  };
  const std::string data = bytes(100, 5);
  EXPECT_EQ(decodefile(uuencoded(data, "data.bin") + "size 90\r\n", true), old + data.substr(0, 90));
  EXPECT_EQ(asked.size(), 1u);
  // Escape keeps the file as it is.
  fakedialogs().overwrite = [](const std::string&, bool, bool& brk) {
    brk = true;
    return false;
  };
  spit(path("in.txt"), uuencoded("new", "data.bin"));
  EXPECT_FALSE(uudecfile(path("in.txt"), extractpath, false));
  EXPECT_EQ(slurp(extractpath + "DATA.BIN"), old + data.substr(0, 90));
}

TEST_F(UuDecode, NoBeginLine)
{
  spit(path("in.txt"), "nothing here\r\n");
  EXPECT_FALSE(uudecfile(path("in.txt"), extractpath, false));
  EXPECT_EQ(rerrors, std::vector<int>{2403});
  store("just text\r\n");
  uudecode();
  EXPECT_EQ(rerrors, (std::vector<int>{2403, 2402}));
  EXPECT_TRUE(prompts.empty());
  EXPECT_EQ(boxes, 0);
}

TEST_F(UuDecode, MessageWithTwoFiles)
{
  const std::string a = bytes(300, 6), b = bytes(200, 7);
  const int32_t rec = store("Two files:\r\n" + uuencoded(a, "a.bin") + "\r\nand\r\n" + uuencoded(b, "b.bin"));
  store("another message");
  dbgo(mbase, rec);
  answers = {"", "b.out"};  // the first prompt is cancelled
  uudecode();
  const std::string prompt = getres(2402);
  EXPECT_EQ(prompts, (std::vector<std::string>{prompt + "|A.BIN", prompt + " 2|B.BIN"}));
  EXPECT_EQ(slurp(extractpath + "b.out"), b);
  EXPECT_FALSE(std::filesystem::exists(extractpath + "A.BIN"));
  EXPECT_EQ(dbrecno(mbase), rec);
  EXPECT_EQ(boxes, 0);
  // Only the temporary file of the run was there, and it is gone.
  EXPECT_TRUE(std::filesystem::is_empty(temppath));
}

// Three parts of one file, each body starting with a section line.
struct Parts {
  std::string data;
  std::vector<std::string> bodies;
};
Parts threeparts(unsigned seed, const std::vector<std::string>& sectionlines)
{
  Parts p;
  p.data = bytes(45 * 30 + 20, seed);
  const std::string lines = uulines(p.data);
  // 10 full lines in each of the first two parts, the rest in the third.
  const size_t l10 = 63 * 10, l20 = 63 * 20;  // 61 characters and CR LF a line
  const std::string chunks[3] = {"begin 644 parts.bin\r\n" + lines.substr(0, l10), lines.substr(l10, l20 - l10),
                                 lines.substr(l20) + "`\r\nend\r\n"};
  for (int i = 0; i < 3; ++i)
    p.bodies.push_back((sectionlines.empty() ? "" : sectionlines[i] + "\r\n") + "\r\n" + chunks[i]);
  return p;
}

TEST_F(UuDecode, MarkedPartsBySection)
{
  Parts p = threeparts(8, {"section 1 of 3 of file parts.bin", "section 2 of 3 of file parts.bin",
                           "section 3 of 3 of file parts.bin"});
  // Stored (and dated) in the order 3, 1, 2.
  mark(store(p.bodies[2], "20241214100000"));
  mark(store(p.bodies[0], "20241214110000"));
  mark(store(p.bodies[1], "20241214120000"));
  answers = {"parts.out"};
  uudecode();
  EXPECT_EQ(slurp(extractpath + "parts.out"), p.data);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(prompts.size(), 1u);
  EXPECT_EQ(boxes, 0);
}

TEST_F(UuDecode, MarkedPartsByDateOrArrival)
{
  // A section line without anything behind its number counts as none:
  // the parts go by creation date.
  Parts p = threeparts(9, {"section 1", "section 2", "section 3"});
  mark(store(p.bodies[1], "20241214100002"));
  mark(store(p.bodies[2], "20241214100003"));
  mark(store(p.bodies[0], "20241214100001"));
  answers = {"bydate.out"};
  uudecode();
  EXPECT_EQ(slurp(extractpath + "bydate.out"), p.data);
  EXPECT_TRUE(notices.empty());

  // Same month, day and time in different years: equal date keys, so the
  // notice and the order of arrival.
  resetmarks();
  Parts q = threeparts(10, {});
  mark(store(q.bodies[0], "20221214100000"));
  mark(store(q.bodies[1], "20231214100000"));
  mark(store(q.bodies[2], "20241214100000"));
  answers = {"byarrival.out"};
  uudecode();
  EXPECT_EQ(slurp(extractpath + "byarrival.out"), q.data);
  EXPECT_EQ(notices, std::vector<std::string>{getres(2404)});
}

TEST_F(UuDecode, SortKeys)
{
  EXPECT_EQ(uudatekey("2312141000", "20231214100007W+0"), uudatekey("2412141000", "20241214100007W+0"));
  EXPECT_LT(uudatekey("2412141000", "20241214100007W+0"), uudatekey("2412141000", "20241214100008W+0"));
  EXPECT_EQ(uusection("section 12 of 20"), 12);
  EXPECT_EQ(uusection("section 12"), 0);
  EXPECT_EQ(uusection("Section 1 of 2"), 0);
  std::vector<UUMARKREC> v(3);
  const int keys[3] = {5, -1, 5};
  for (int i = 0; i < 3; ++i) {
    v[i].recno = i + 1;
    v[i].sortfld[fldsection] = keys[i];
  }
  EXPECT_FALSE(sortfor(v, fldsection));
  EXPECT_EQ(v[0].recno, 2);
  EXPECT_EQ(v[1].recno, 1);  // stable
  EXPECT_EQ(v[2].recno, 3);
}

TEST_F(UuDecode, ContinuationAndNonDataLines)
{
  const std::string data = bytes(45 * 4 + 10, 11);
  const std::string lines = uulines(data);
  const size_t l2 = 63 * 2;
  // Part 1 ends at its first line that is no data line; what follows it
  // there (a line that would decode) is not used. Part 2 starts at its
  // first "M" line; headers, a section line and a repeated begin line
  // before it are ignored; in the last part text lines are skipped.
  const std::string one = "section 1 of 2\r\nbegin 644 c.bin\r\n" + lines.substr(0, l2) + "\r\n" + "Mxxxx\r\n";
  const std::string two = "section 2 of 2\r\nSubject: part 2\r\nbegin 644 c.bin\r\n" + lines.substr(l2, 63) +
                          "a text line\r\n" + lines.substr(l2 + 63) + " indented\r\n`\r\nend\r\n";
  mark(store(one, "20241214100000"));
  mark(store(two, "20241214100001"));
  answers = {"c.out"};
  uudecode();
  EXPECT_EQ(slurp(extractpath + "c.out"), data);
}

TEST_F(UuDecode, LastPartWithOnlyTheShortLine)
{
  // The split falls right before the final short line: the last part
  // holds that line alone (behind a header line in capitals that is no
  // data line), and it is not lost.
  const std::string data = bytes(45 * 3 + 7, 14);
  const std::string lines = uulines(data);
  mark(store("section 1 of 2\r\nbegin 644 s.bin\r\n" + lines.substr(0, 63 * 3)));
  mark(store("section 2 of 2\r\nFROM: ME\r\n" + lines.substr(63 * 3) + "`\r\nend\r\n"));
  answers = {"s.out"};
  uudecode();
  EXPECT_EQ(slurp(extractpath + "s.out"), data);
}

TEST_F(UuDecode, WriteFailureInSecondPart)
{
  // Parts of 20 full lines (900 bytes each, about 1,300 bytes of text);
  // files may grow to 1,530 bytes, so the second part's write fails.
  const std::string data = bytes(45 * 60, 12);
  const std::string lines = uulines(data);
  const size_t part = 63 * 20;
  mark(store("section 1 of 3\r\nbegin 644 w.bin\r\n" + lines.substr(0, part)));
  mark(store("section 2 of 3\r\n" + lines.substr(part, part)));
  mark(store("section 3 of 3\r\n" + lines.substr(2 * part) + "`\r\nend\r\n"));
  answers = {"w.out"};
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  void (*oldsig)(int) = std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> shownparts;
  fakeprogress().progresswrt = [&](int x, int, const std::string& t) {
    if (x == 1 + 23) shownparts.push_back(t);
  };
  rlimit lim = old;
  lim.rlim_cur = 1530;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  uudecode();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldsig);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(boxes, 0);
  // The third part was never decoded.
  ASSERT_FALSE(shownparts.empty());
  EXPECT_EQ(shownparts.back(), "  2");
  EXPECT_EQ(std::count(shownparts.begin(), shownparts.end(), "  3"), 0);
  const std::string out = slurp(extractpath + "w.out");
  EXPECT_EQ(out, data.substr(0, out.size()));
  EXPECT_GE(out.size(), 900u);
  EXPECT_LT(out.size(), 1800u);
}

// --- against sharutils uuencode and uudeview ---------------------------------

bool have(const char* prog) { return std::system((std::string("command -v ") + prog + " >/dev/null 2>&1").c_str()) == 0; }

TEST_F(UuDecode, SharutilsSectionsAgreeWithUudeview)
{
  if (!have("uuencode") || !have("uudeview")) GTEST_SKIP() << "sharutils or uudeview missing";
  const std::string data = bytes(45 * 200 + 17, 13);
  spit(path("orig.bin"), data);
  ASSERT_EQ(std::system(("cd '" + dir + "' && uuencode orig.bin sample.dat > enc.txt").c_str()), 0);
  const std::string enc = slurp(path("enc.txt"));
  // Split after every 70 lines into four parts, each behind a section line.
  std::vector<std::string> lines;
  for (size_t p = 0, q; p < enc.size(); p = q + 1) {
    q = enc.find('\n', p);
    if (q == std::string::npos) q = enc.size();
    lines.push_back(enc.substr(p, q - p));
  }
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  const size_t per = 70, n = (lines.size() + per - 1) / per;
  ASSERT_GE(n, 3u);
  std::vector<std::string> parts(n);
  for (size_t i = 0; i < n; ++i) {
    std::string body = "section " + std::to_string(i + 1) + " of " + std::to_string(n) + " of file sample.dat\n\n";
    for (size_t l = i * per; l < std::min(lines.size(), (i + 1) * per); ++l) body += lines[l] + "\n";
    parts[i] = body;
    spit(path("part" + std::to_string(i + 1) + ".txt"), body);
  }
  // Stored in reverse order, dated in reverse as well.
  for (size_t i = n; i-- > 0;) mark(store(parts[i], "2024121410000" + std::to_string(n - i)));
  answers = {"ours.dat"};
  uudecode();
  EXPECT_EQ(slurp(extractpath + "ours.dat"), data);

  std::filesystem::create_directory(path("uudeview"));
  std::string cmd = "cd '" + dir + "' && uudeview -i -q -p uudeview/";
  for (size_t i = 1; i <= n; ++i) cmd += " part" + std::to_string(i) + ".txt";
  ASSERT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(slurp(path("uudeview/sample.dat")), data);

  // The whole encoded file at once, through the file decoder.
  ASSERT_TRUE(uudecfile(path("enc.txt"), extractpath, false));
  EXPECT_EQ(slurp(extractpath + "SAMPLE.DAT"), data);
}

}  // namespace
}  // namespace dunrik
