// The message search over the fixture base: hit counts beside grep and
// pcre2grep over the same texts exported one message per file, the full
// form's header texts and filters, scopes, the found-list filter, message
// ids, the history files, and the subject and resubmission searches.
#include "browser/search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "browser/searchpattern.h"
#include "browser_fixture.h"
#include "msgbase/marks.h"

namespace dunrik::test {
namespace {

std::string slurp(const std::string& fn)
{
  std::ifstream f(fn, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int shellcount(const std::string& cmd)
{
  FILE* p = popen(("LC_ALL=C; " + cmd).c_str(), "r");
  if (!p) return -1;
  char buf[64] = {};
  const bool got = std::fgets(buf, sizeof buf, p) != nullptr;
  pclose(p);
  return got ? std::atoi(buf) : -1;
}

class SearchTest : public BrowserFixture {
 protected:
  void SetUp() override
  {
    BrowserFixture::SetUp();
    resetsearch();
    resetmarks();
  }
  void TearDown() override
  {
    resetsearch();
    resetmarks();
    BrowserFixture::TearDown();
  }

  // A search with the text preset, accepted at once (Ctrl-Enter); more
  // keys answer the boxes that follow.
  bool run(const std::string& field, const std::string& text, const std::string& opts, int8_t view = kViewAutoMsgs,
           const std::string& keys = "<x0a><Esc>")
  {
    srch.suchopt = opts;
    aktdispmode = view;
    bool r = false;
    playrun(keys, [&] { r = suche("T", field, text); });
    return r;
  }

  // Subjects of the marked messages.
  static std::multiset<std::string> markedsubjects()
  {
    std::multiset<std::string> s;
    for (const markrec& m : marked) {
      dbgo(mbase, m.recno);
      s.insert(dbreadnstr(mbase, mb_betreff));
    }
    return s;
  }

  // A corpus of small messages of a few words, for the grep comparison.
  void addcorpus()
  {
    static const char* words[] = {"alpha", "Beta", "GAMMA", "delta", "Alpha7", "beta42", "gamma-ray", "epsilon"};
    std::string b;
    uint32_t seed = 12345;
    auto rnd = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int n = 0; n < 80; ++n) {
      std::string body;
      const int lines = 1 + static_cast<int>(rnd() % 4);
      for (int l = 0; l < lines; ++l) {
        for (int w = 0; w < 3; ++w) body += std::string(words[rnd() % 8]) + (w < 2 ? " " : "");
        body += "\r\n";
      }
      char eda[32];
      std::snprintf(eda, sizeof eda, "202611%02d120000", 1 + n % 28);
      b += zconnect({"/CORPUS", "c" + std::to_string(n) + "@example.org", "Corpus " + std::to_string(n), eda,
                     "c" + std::to_string(n) + "@example.org", "", body});
    }
    const std::string fn = dir + "/CORPUS.ZER";
    std::ofstream(fn, std::ios::binary) << b;
    ASSERT_TRUE(puffereinlesen(fn, "", true, false, false, 0));
  }

  // Every message's text window as one file.
  std::string exportbodies()
  {
    const std::string out = dir + "/export";
    std::filesystem::create_directories(out);
    dbsetindex(mbase, 0);
    dbgotop(mbase);
    int n = 0;
    std::vector<char> buf(kTextWindow);
    while (!dbeof(mbase)) {
      const int32_t s = dbreadintn(mbase, mb_msgsize);
      const int32_t o = s - dbreadintn(mbase, mb_groesse);
      int32_t w = std::min<int32_t>(s, static_cast<int32_t>(kTextWindow)) - o;
      if (w > 0) xmemread(o, w, buf.data());
      std::ofstream(out + "/" + std::to_string(++n) + ".txt", std::ios::binary).write(buf.data(), std::max(w, 0));
      dbnext(mbase);
    }
    return out;
  }
};

TEST_F(SearchTest, HitCountsEqualGrepAndPcre2grep)
{
  addcorpus();
  const std::string d = exportbodies();
  const struct {
    const char* opts;
    const char* text;
    std::string peer;
  } cases[] = {
      {"i", "alpha", "grep -rciF alpha " + d + " | grep -vc ':0$'"},
      {"au", "gamma", "grep -rciF gamma " + d + " | grep -vc ':0$'"},
      {"", "Beta", "grep -rcF Beta " + d + " | grep -vc ':0$'"},
      {"ai", "alpha beta epsilon",
       "grep -rliF alpha " + d + " | xargs -r grep -liF beta | xargs -r grep -liF epsilon | wc -l"},
      {"oi", "delta epsilon", "grep -rliF -e delta -e epsilon " + d + " | wc -l"},
      {"ai", "alpha ~gamma", "grep -rliF alpha " + d + " | xargs -r grep -LiF gamma | wc -l"},
      {"ai", "\"beta gamma\"", "grep -rliF 'beta gamma' " + d + " | wc -l"},
      {"r", "\\d{2}\\b", "pcre2grep -c '\\d{2}\\b' " + d + "/* | grep -vc ':0$'"},
      {"r", "^Alpha7", "pcre2grep -c '^Alpha7' " + d + "/* | grep -vc ':0$'"},
      {"ri", "gamma(-ray)? epsilon$", "pcre2grep -N ANYCRLF -ci 'gamma(-ray)? epsilon$' " + d + "/* | grep -vc ':0$'"},
  };
  for (const auto& c : cases) {
    const int expect = shellcount(c.peer);
    ASSERT_GT(expect, 0) << c.peer;
    resetmarks();
    run("", c.text, c.opts);
    EXPECT_EQ(static_cast<int>(marked.size()), expect) << c.opts << " / " << c.text;
    EXPECT_EQ(srch.searchcounts.found, expect) << c.opts << " / " << c.text;
  }
}

TEST_F(SearchTest, BlankTextsAndBadExpressionsFindNothing)
{
  EXPECT_FALSE(run("", " ", "au"));  // one blank: empty, nothing searched
  EXPECT_EQ(srch.searchcounts.tested, 0);
  for (const char* text : {"   ", "~", "\"\"", " ~ \""}) {
    EXPECT_FALSE(run("", text, "au")) << text;
    EXPECT_TRUE(marked.empty()) << text;
  }
  // A compile error shows the library's message and ends the search.
  EXPECT_FALSE(run("", "(open", "r", kViewAutoMsgs, "<x0a>"));
  bool shown = false;
  for (int y = 1; y <= screenlines; ++y) shown = shown || row(y).find("missing closing parenthesis") != std::string::npos;
  EXPECT_TRUE(shown);
  EXPECT_TRUE(marked.empty());
}

TEST_F(SearchTest, FieldModesAndScopes)
{
  // Subject: reply prefixes do not matter; sender with the personal name.
  EXPECT_TRUE(run("Betreff", "question", "au"));
  EXPECT_EQ(markedsubjects(), (std::multiset<std::string>{"Question", "Re^2: Question"}));
  EXPECT_TRUE(run("Absender", "big @ example.org", "au"));
  EXPECT_EQ(marked.size(), 3u);
  // The board list without marks: board messages only; view 10: its board.
  EXPECT_TRUE(run("", "line", "au", kViewBoards));
  EXPECT_EQ(marked.size(), 30u);
  dbseek(bbase, 1, "A/NET/RFC");
  bs._dispspec = mbrettd('A', bbase);
  EXPECT_TRUE(run("Betreff", "s", "au", kViewMessages));
  EXPECT_EQ(markedsubjects(), (std::multiset<std::string>{"Question", "Re^2: Question", "Plain answer", "Cross"}));
  // "l" with read mode 1: read messages are skipped.
  readmode = 1;
  EXPECT_TRUE(run("Betreff", "talk", "ail"));
  EXPECT_EQ(marked.size(), 20u);
  readmode = 0;
}

TEST_F(SearchTest, FullFormHeaderTextsAndFilters)
{
  const struct {
    const char* name;
    std::function<void(SuchRec&)> set;
    int found;
  } cases[] = {
      {"sender OR alone", [](SuchRec& s) { s.user = "maja"; s.or_user = true; }, 4},
      {"sender or subject", [](SuchRec& s) { s.user = "maja"; s.or_user = true; s.betr = "talk 05"; s.or_betr = true; }, 5},
      {"subject and unread", [](SuchRec& s) { s.betr = "talk 1"; s.status = "unread"; }, 9},
      {"negated subject", [](SuchRec& s) { s.betr = "~talk"; s.user = "example.org"; }, 10},
      {"tilde only", [](SuchRec& s) { s.user = "~"; }, 0},
      {"dates", [](SuchRec& s) { s.vondat = "07.12.26"; s.bisdat = "31.12.69"; }, 4},
      {"sizes", [](SuchRec& s) { s.vonkb = 9; s.biskb = 9; }, 2},
      {"text", [](SuchRec& s) { s.betr = "mail"; s.txt = "2"; }, 1},
  };
  for (const auto& c : cases) {
    resetmarks();
    srch.srec = SuchRec{};
    c.set(srch.srec);
    run("*", "", "au");
    EXPECT_EQ(static_cast<int>(marked.size()), c.found) << c.name;
  }
}

TEST_F(SearchTest, TextWindowIsTheFirst64KBOrTheHeader)
{
  const std::string body = "headword\r\n" + std::string(70000, '.') + "\r\ntailword\r\n";
  const std::string fn = dir + "/LONG.ZER";
  std::ofstream(fn, std::ios::binary)
      << zconnect({"/LONG", "long@example.org", "Long", "20261209120000", "uniquemid@example.org", "", body});
  ASSERT_TRUE(puffereinlesen(fn, "", true, false, false, 0));
  const struct {
    const char* opts;
    const char* text;
    bool found;
  } cases[] = {
      {"au", "headword", true},  {"au", "tailword", false}, {"auh", "headword", false},
      {"auh", "uniquemid", true}, {"aug", "uniquemid", true}, {"au", "uniquemid", false},
  };
  for (const auto& c : cases) {
    resetmarks();
    EXPECT_EQ(run("", c.text, c.opts), c.found) << c.opts << " / " << c.text;
  }
}

TEST_F(SearchTest, LongStoreUmlautsCharsetsAndDeletedRecords)
{
  // Three hundred messages of 3 to 9 KB, about 1.8 MB of store: the walk
  // reads it in blocks of up to 1 MB. Every fifth message holds a key
  // word at its first byte, its last bytes or in between; the count must
  // be grep's over the same texts.
  std::string b;
  uint32_t seed = 4711;
  auto rnd = [&seed](uint32_t n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
  for (int n = 0; n < 300; ++n) {
    std::string body;
    const uint32_t size = 3000 + rnd(6000);
    while (body.size() < size) body += "filler text line " + std::to_string(rnd(100000)) + "\r\n";
    if (n % 5 == 0) {
      const std::string word = n % 2 ? "BoundaryWord" : "boundaryword";
      switch (n % 3) {
        case 0: body.insert(0, word); break;
        case 1: body += word; break;
        default: body.insert(rnd(static_cast<uint32_t>(body.size())), " " + word + " ");
      }
    }
    const std::string id = "long" + std::to_string(n) + "@example.org";
    b += zconnect({"/LONGSTORE", id, "Long " + std::to_string(n), "20261201120000", id, "", body});
  }
  // Umlauts in code page 437 and in ISO-8859-1, spelt out, and without.
  for (const char* body : {"Herr M\x81ller\r\n", "Herr M\xfcller\r\n", "Herr Mueller\r\n", "Herr MULLER\r\n"})
    b += zconnect({"/UMLAUTS", "u@example.org", "Umlaut", "20261201120000", "", "", body});
  const std::string fn = dir + "/LONGSTORE.ZER";
  std::ofstream(fn, std::ios::binary) << b;
  ASSERT_TRUE(puffereinlesen(fn, "", true, false, false, 0));

  const std::string d = exportbodies();
  EXPECT_EQ(fulltextsearch("boundaryword", "i"), shellcount("grep -rciF boundaryword " + d + " | grep -vc ':0$'"));
  EXPECT_EQ(fulltextsearch("BoundaryWord", ""), shellcount("grep -rcF BoundaryWord " + d + " | grep -vc ':0$'"));
  EXPECT_EQ(fulltextsearch("boundaryword", "i"), 60);
  const struct {
    const char* text;
    const char* opts;
    int found;
  } umlauts[] = {
      {"m\x81ller", "i", 2},  // ü and Ü alike; the ISO text on the second look
      {"mueller", "u", 3},     // and the spelt form
      {"M\x81ller", "", 2},
      {"MULLER", "", 1},
  };
  for (const auto& c : umlauts) EXPECT_EQ(fulltextsearch(c.text, c.opts), c.found) << c.text << " / " << c.opts;

  // A record without a stored size is deleted by the walk, which goes on
  // with the next one.
  ASSERT_EQ(fulltextsearch("boundaryword", "i"), 60);
  const int32_t gone = marked.front().recno;
  dbgo(mbase, gone);
  dbwritenint(mbase, mb_msgsize, 0);
  EXPECT_EQ(fulltextsearch("boundaryword", "i"), 59);
  EXPECT_TRUE(dbdeleted(mbase, gone));
  EXPECT_EQ(fulltextsearch("boundaryword", "i"), 59);
}

TEST_F(SearchTest, UmlautsMeetTheTextInItsCharset)
{
  // The same sentence stored in code page 437, ISO-8859-1 and UTF-8 (as
  // a body of each arrives), spelt out, and without umlauts; the text or
  // expression is typed in code page 437.
  const char* bodies[] = {"Wir f\x81rchten die Fr\x94sche.\r\n", "Wir f\xfcrchten die Fr\xf6sche.\r\n",
                          "Wir f\xc3\xbcrchten die Fr\xc3\xb6sche.\r\n", "Wir fuerchten die Froesche.\r\n",
                          "Wir furchten die Frosche.\r\n"};
  std::string b;
  for (const char* body : bodies) b += zconnect({"/UMLAUTRX", "u@example.org", "Frogs", "20261201120000", "", "", body});
  const std::string fn = dir + "/UMLAUTRX.ZER";
  std::ofstream(fn, std::ios::binary) << b;
  ASSERT_TRUE(puffereinlesen(fn, "", true, false, false, 0));
  const struct {
    std::string text, opts;
    int found;
  } cases[] = {
      {"f\x81rchten", "r", 3},
      {"Fr\x94sche", "r", 3},
      {"f[u\x81]e?rchten", "r", 5},
      {"f.rchten", "r", 3},         // one character: the UTF-8 letter is two bytes
      {"^Wir f\x81rchten die Fr\x94sche\\.$", "r", 3},
      {"FR\x99SCHE", "ri", 3},      // Ö and ö alike
      {"FR\x99SCHE", "r", 0},
      {"fr\x94sche", "r", 0},       // the text has a capital F
      {"f\x81rchten|Froesche", "r", 4},
      {"\\bFr\\w+sche\\b|\x8e", "r", 5},  // ö is a word character
      {"\\bFr\\w+sche\\b", "r", 2},        // an ASCII expression takes the bytes as they are
      // The plain search: as it is, as ISO-8859-1, as UTF-8.
      {"f\x81rchten", "", 3},
      {"FR\x99SCHE", "i", 3},
      {"fr\x94sche", "u", 4},
      {"f?rchten", "i", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(fulltextsearch(c.text, c.opts), c.found) << c.text << " / " << c.opts;
}

TEST_F(SearchTest, FoundListFilterKeepsMatchesOrRestores)
{
  ASSERT_TRUE(run("Betreff", "talk", "au"));
  ASSERT_EQ(marked.size(), 30u);
  EXPECT_TRUE(run("Betreff", "\"talk 1\"", "au", kViewMarked));
  EXPECT_EQ(marked.size(), 10u);
  const auto before = marked.size();
  EXPECT_TRUE(run("Betreff", "nowhere", "au", kViewMarked));  // a note, and the list as it was
  EXPECT_EQ(marked.size(), before);
  // "m": nothing added counts as nothing found; the marks stay.
  EXPECT_FALSE(run("Betreff", "nowhere", "aum"));
  EXPECT_EQ(marked.size(), before);
}

TEST_F(SearchTest, MessageIdsByReferenceIndexAndRequestFile)
{
  EXPECT_TRUE(run("MsgID", "talk3@example.org talk5@example.org", "au"));
  EXPECT_EQ(markedsubjects(), (std::multiset<std::string>{"Talk 03", "Talk 05"}));
  const std::string fn = dir + "/NEWS.MID";
  std::ofstream(fn, std::ios::binary) << "b@x\r\nD@x\r\n";
  EXPECT_TRUE(addrequestids(fn, "c@x  A@x d@X"));
  EXPECT_EQ(slurp(fn), "A@x\r\nb@x\r\nc@x\r\nD@x\r\n");
  EXPECT_FALSE(addrequestids(fn, "e@x\x01\x02"));
  EXPECT_EQ(slurp(fn), "A@x\r\nb@x\r\nc@x\r\nD@x\r\n");
}

TEST_F(SearchTest, HistoryFilesByteExact)
{
  srch.suchopt = "au";
  for (int i = 0; i < 15; ++i) checkhistory("t" + std::to_string(i));
  auto file = [](std::initializer_list<int> order) {
    std::string s;
    for (int i : order) s += (i < 0 ? std::string() : "t" + std::to_string(i)) + "\r\n";
    return s;
  };
  EXPECT_EQ(slurp(dir + "/SEEK.TXT"), file({14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(slurp(dir + "/OPTIONS.TXT"), "au\r\n\r\n\r\n\r\n\r\n");
  checkhistory("t9");  // entry 5 moves to the top
  EXPECT_EQ(slurp(dir + "/SEEK.TXT"), file({9, 14, 13, 12, 11, 10, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  checkhistory("new");  // a new text drops the last entry
  EXPECT_EQ(srch.history[14], "t1");
  const std::string before = slurp(dir + "/SEEK.TXT");
  checkhistory("");
  EXPECT_EQ(slurp(dir + "/SEEK.TXT"), before);
  // Loading: missing lines are empty entries, long ones cut to 160.
  std::ofstream(dir + "/SEEK.TXT", std::ios::binary) << "one\r\n" << std::string(200, 'x') << "\r\n";
  std::ofstream(dir + "/OPTIONS.TXT", std::ios::binary) << "i\r\n";
  srch.history = {};
  inithistory();
  EXPECT_EQ(srch.history[0], "one");
  EXPECT_EQ(srch.history[1], std::string(160, 'x'));
  EXPECT_EQ(srch.history[2], "");
  EXPECT_EQ(srch.opthist[0], "i");
}

TEST_F(SearchTest, OptionsClearHistoryAndFillTheLibrary)
{
  srch.suchopt = "au";
  for (const char* t : {"a1", "a2", "a3"}) checkhistory(t);
  // "s" clears the history and asks again; "k" then files the text and
  // asks again; the third confirmation searches.
  run("Betreff", "talk 2", "ksau", kViewAutoMsgs, "<x0a><x0a><x0a><Esc>");
  EXPECT_EQ(srch.suchopt, "au");
  EXPECT_EQ(slurp(dir + "/SEEKLIB.TXT"), "talk 2\r\n");
  EXPECT_EQ(srch.history[0], "talk 2");
  for (std::size_t i = 1; i < srch.history.size(); ++i) EXPECT_EQ(srch.history[i], "") << i;
  EXPECT_EQ(marked.size(), 12u);  // both words: Talk 02, 12, 20 to 29
}

TEST_F(SearchTest, SubjectAndResubmissionSearches)
{
  dbgo(mbase, FixtureBase::msgrec("Question"));
  playrun("<Esc>", [] { betreffsuche(); });
  EXPECT_EQ(markedsubjects(), (std::multiset<std::string>{"Question", "Re^2: Question"}));
  // Waiting is the flag, not a date after 2027.
  FixtureBase::setmsgfield("Talk 07", mb_unversandt, 8);
  FixtureBase::setmsgfield("Mail one", mb_unversandt, 8);
  FixtureBase::setmsgfield("Talk 08", mb_empfdatum, ixdat("2801010000"));
  resetmarks();
  playrun("<Esc>", [] { suchewiedervorlage(); });
  EXPECT_EQ(markedsubjects(), (std::multiset<std::string>{"Talk 07", "Mail one"}));
}

}  // namespace
}  // namespace dunrik::test
