#include "msgbase/spamfilter.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <sstream>

#include "base/numfmt.h"
#include "database/dbindex.h"
#include "dwlib/stream.h"
#include "../base/fixedclock.h"
#include "msgbase_testutil.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

// The words of a text with their counts, in list order.
std::vector<std::pair<std::string, int32_t>> words(const std::string& text)
{
  TMemoryStream s(text);
  auto list = make_wordlist(s);
  std::vector<std::pair<std::string, int32_t>> r;
  list->restart();
  while (list->next()) r.emplace_back(list->getcurrentkey(), list->getcurrentcount());
  return r;
}

using W = std::vector<std::pair<std::string, int32_t>>;

TEST(SpamWords, Extraction)
{
  struct Case {
    std::string text;
    W words;
  };
  const Case cases[] = {
      {"Re: ok", {}},
      {"don't", {{"DON", 1}}},
      {"Spamming SPAMMING spammin", {{"SPAMMIN", 2}}},
      {"well-known snake_case mail@host.example", {{"EXAMPLE", 1}, {"HOST", 1}, {"MAIL", 1}, {"SNAKE_C", 1}, {"WELL-KN", 1}}},
      {"five five five five five", {{"FIVE", 2}}},
      {"x\x84rger X\x8eRGER", {{"X\x84RGER", 2}}},  // one word under the form met first
      {"\xe1\xe1\xe1 caf\x82", {{"CAF\x82", 1}, {"\xe1\xe1\xe1", 1}}},
      {"zz_ zz^ zza zz0 zz~", {{"ZZ0", 1}, {"ZZ^", 1}, {"ZZ_", 1}, {"ZZA", 1}, {"ZZ~", 1}}},
      {"abc abcd ab", {{"ABC", 1}, {"ABCD", 1}}},
      {"a\x0f\x10\x11 #$%&*+ \x13\x15\x16", {{"\x13\x15\x16", 1}, {"#$%&*+", 1}, {"A\x0f\x10\x11", 1}}},
      {"one\x12two\x14six\x17ten\"x'y(z)w,q.r/s:t;u<v=w>x?y@z[a\\b]c`d{e|f}g", {{"ONE", 1}, {"SIX", 1}, {"TEN", 1}, {"TWO", 1}}},
  };
  for (const Case& c : cases) {
    W expected;
    for (const auto& w : c.words)
      if (w.second > 0) expected.push_back(w);
    EXPECT_EQ(words(c.text), expected) << c.text;
  }
}

TEST(SpamWords, LimitOf20001Bytes)
{
  std::string text;
  while (text.size() < 20001) text += "word" + std::to_string(text.size()) + " ";
  text.resize(20001);
  const std::string cut = text;
  // Whatever follows the limit plays no part, an unfinished word at the
  // limit neither.
  EXPECT_EQ(words(cut + "tail more words"), words(cut));
  EXPECT_EQ(words(cut.substr(0, 20000) + " " + "zzzlast"), words(cut.substr(0, 20000) + " "));
  // Below the limit the last word counts.
  const W small = words("abc defg");
  EXPECT_EQ(small, (W{{"ABC", 1}, {"DEFG", 1}}));
}

TEST(SpamWords, WordListCells)
{
  TWordList l;
  EXPECT_THROW(l.getwords("NONE"), std::out_of_range);
  EXPECT_FALSE(l.exists("NONE"));
  for (int i = 0; i < 9000; ++i) l.setwords("W" + std::to_string(i), i);
  l.setwords("W5", -5);
  EXPECT_EQ(l.count(), 9000);
  EXPECT_EQ(l.getwords("W8999"), 8999);
  EXPECT_EQ(l.getwords("W0"), 0);
  EXPECT_EQ(l.getwords("w5"), -5);  // lookups fold case
  int n = 0;
  l.restart();
  while (l.next()) ++n;
  EXPECT_EQ(n, 9000);
  EXPECT_FALSE(l.next());
}

class Spam : public MsgbaseTest {
 protected:
  void TearDown() override
  {
    closespamfilter();
    resetwallclock();
    MsgbaseTest::TearDown();
  }
  static void reg(const std::string& text, TSpamStatus n, TSpamStatus o)
  {
    TMemoryStream s(text);
    register_message_as_spam(s, n, o);
  }
  static double rate(const std::string& text, TSpamStats* st = nullptr)
  {
    TMemoryStream s(text);
    return calc_spam_stats(s, st);
  }
  struct Row {
    int32_t good, bad, datum;
    bool operator==(const Row&) const = default;
  };
  // Every SPAMFLT row by word.
  std::map<std::string, Row> rows()
  {
    closespamfilter();
    std::map<std::string, Row> m;
    withtable("SPAMFLT", [&](DB d) {
      for (dbgotop(d); !dbeof(d); dbskip(d, 1))
        m[dbreadstr(d, "word")] = {dbreadint(d, "goodcnt"), dbreadint(d, "badcnt"), dbreadint(d, "datum")};
    });
    return m;
  }
  void setrow(const std::string& word, int32_t good, int32_t bad, int32_t datum = 0)
  {
    closespamfilter();
    withtable("SPAMFLT", [&](DB d) {
      dbseek(d, 1, word);
      if (!dbfound()) {
        dbappend(d);
        dbwritestr(d, "word", word);
      }
      dbwriteint(d, "goodcnt", good);
      dbwriteint(d, "badcnt", bad);
      dbwriteint(d, "datum", datum);
    });
  }
};

TEST_F(Spam, RegistrationMovesCounts)
{
  setfixedclock(2026, 12, 14, 15, 17, 0);
  const int32_t h = 46370 * 24 + 15;  // 14.12.2026 is day 46370 since 30.12.1899
  const std::string msg = "Lottery winner winner winner claim prize";
  reg(msg, stSpam, stUnknown);
  EXPECT_EQ(rows(), (std::map<std::string, Row>{{"CLAIM", {0, 1, h}},
                                                {"LOTTERY", {0, 1, h}},
                                                {"PRIZE", {0, 1, h}},
                                                {"WINNER", {0, 2, h}}}));
  // The same verdict again touches nothing, not even the date.
  setfixedclock(2026, 12, 15, 15, 17, 0);
  const std::string before = slurp(path("SPAMFLT.DB1"));
  reg(msg, stSpam, stSpam);
  EXPECT_EQ(slurp(path("SPAMFLT.DB1")), before);
  // Spam, then wanted: the counts move over, the date is averaged.
  reg(msg, stHam, stSpam);
  const int32_t h2 = (h + h + 24 + 1) / 2;
  EXPECT_EQ(rows(), (std::map<std::string, Row>{{"CLAIM", {1, 0, h2}},
                                                {"LOTTERY", {1, 0, h2}},
                                                {"PRIZE", {1, 0, h2}},
                                                {"WINNER", {2, 0, h2}}}));
  // Undecided takes the wanted counts back and adds nothing.
  reg("winner", stUnknown, stHam);
  EXPECT_EQ(rows().at("WINNER").good, 1);
}

TEST_F(Spam, CountsStayInRange)
{
  setrow("FULL", 1073741823, 1073741823);
  setrow("ZERO", 0, 0);
  reg("full zero", stSpam, stHam);
  const auto r = rows();
  EXPECT_EQ(r.at("FULL").good, 1073741822);
  EXPECT_EQ(r.at("FULL").bad, 1073741823);
  EXPECT_EQ(r.at("ZERO").good, 0);
  EXPECT_EQ(r.at("ZERO").bad, 1);
}

TEST_F(Spam, FreshTableAndRunningMean)
{
  TSpamStats st;
  // No "!ROBX" row yet: the first calculator starts from 0.415 and 500,000.
  // An unseen word gets p = ROBX (distance 0.085) and is passed over.
  const double s3 = rate("alpha beta gamma", &st);
  EXPECT_DOUBLE_EQ(s3, st.robx);
  EXPECT_EQ(st.robx_cnt, 500003);
  EXPECT_NEAR(st.robx, 0.415, 1e-15);
  std::set<std::string> least;
  for (const TSpamStatsWord& w : st.leastinteresting) least.insert(w.word);
  EXPECT_EQ(least, (std::set<std::string>{"", "ALPHA", "BETA", "GAMMA"}));
  const auto r = rows();
  ASSERT_TRUE(r.contains("!ROBX"));
  EXPECT_EQ(r.at("!ROBX").good, static_cast<int32_t>(std::trunc(st.robx * 1e8)));
  EXPECT_EQ(r.at("!ROBX").bad, 500003);
  EXPECT_EQ(r.size(), 1u);  // rating writes no word counts
  // A message without words is rated ROBX: undecided.
  TMemoryStream s("a, b!");
  TSpamicityCalculator calc;
  EXPECT_NEAR(calc.calculatemessagespamicity(s), 0.415, 1e-6);
  EXPECT_TRUE(calc.getisunknown());
  EXPECT_EQ(calc.getspamstatus(), stUnknown);
}

TEST_F(Spam, NewCalculatorReadsZero)
{
  TSpamicityCalculator calc;
  EXPECT_EQ(calc.stats().spamicity, 0);
  EXPECT_TRUE(calc.getisham());
  calc.closedatabase();  // nothing opened, nothing written
  EXPECT_TRUE(rows().empty());
}

// A handle parked in one message base (an import leaves it there) is
// closed by the resets, so the next message base rates from its own table.
TEST_F(Spam, ResetsCloseTheParkedHandle)
{
  const std::string text = "Alpha Bravo Charlie Delta Echo Foxtrot";
  TSpamStats first, second;
  rate(text, &first);
  ASSERT_GT(first.robx_cnt, 500000);
  MsgbaseTest::TearDown();  // not ours: that closes the filter itself
  MsgbaseTest::SetUp();
  rate(text, &second);
  EXPECT_EQ(second.robx_cnt, first.robx_cnt);
  EXPECT_DOUBLE_EQ(second.robx, first.robx);
}

TEST_F(Spam, ThresholdsAreExclusive)
{
  // With ROBX 0.75 a message without words is rated exactly 0.75.
  for (const auto& [good, spam, ham] : {std::tuple{75000000, false, false}, std::tuple{25000000, false, false},
                                        std::tuple{75000001, true, false}, std::tuple{24999999, false, true}}) {
    setrow("!ROBX", good, 500000);
    TMemoryStream s("");
    TSpamicityCalculator calc;
    EXPECT_DOUBLE_EQ(calc.calculatemessagespamicity(s), good / 1e8);
    EXPECT_EQ(calc.getisspam(), spam) << good;
    EXPECT_EQ(calc.getisham(), ham) << good;
    EXPECT_EQ(calc.getspamstatus(), spam ? stSpam : ham ? stHam : stUnknown);
  }
}

TEST_F(Spam, WordAtOneHalfIsListedButPassedOver)
{
  // ROBX 0.5: an unseen word has p exactly 0.5.
  setrow("!ROBX", 50000000, 500000);
  setrow("ZGOOD", 40, 0);
  TSpamStats st;
  const double s = rate("zgood neutral", &st);  // NEUTRAL first, while ROBX is 0.5
  EXPECT_LT(s, 0.25);                             // only ZGOOD counts
  EXPECT_EQ(st.mostinteresting[0].word, "ZGOOD");
  EXPECT_EQ(st.mostinteresting[0].goodcount, 40);
  EXPECT_EQ(st.mostinteresting[1].word, "");
  EXPECT_EQ(st.leastinteresting[0].word, "NEUTRAL");
  EXPECT_EQ(st.leastinteresting[0].prob, 0.5);
  EXPECT_EQ(st.leastinteresting[1].word, "ZGOOD");
  EXPECT_EQ(st.leastinteresting[2].prob, 1.0);  // still the cleared entry
}

TEST_F(Spam, DamagedRunningMeanIsNotUsed)
{
  setrow("!ROBX", 2000000000, 500000);
  TSpamStats st;
  rate("", &st);
  EXPECT_EQ(st.robx, 0.415);
  setrow("!ROBX", 41500000, -3);
  rate("", &st);
  EXPECT_EQ(st.robx_cnt, 500000);
}

TEST_F(Spam, ImportCalculatorKeepsTheMeanInMemory)
{
  setrow("!ROBX", 41500000, 500000);
  TSpamicityCalculator calc;
  TMemoryStream a("alpha beta"), b("gamma delta epsilon");
  calc.calculatemessagespamicity(a);
  calc.calculatemessagespamicity(b);
  EXPECT_EQ(calc.stats().robx_cnt, 500005);
  // The row changes only when the calculator closes.
  EXPECT_EQ(rows().at("!ROBX").bad, 500000);
  calc.closedatabase();
  EXPECT_EQ(rows().at("!ROBX").bad, 500005);
}

// The rating of the fixture equals the one the reference model in Python
// computes from the same rules, and both leave the same table.
TEST_F(Spam, AgreesWithReferenceModel)
{
  const std::string dir = std::string(DUNRIK_TEST_DATA) + "/msgbase/spam/";
  const std::string cmd =
      "python3 '" + std::string(DUNRIK_SOURCE_DIR) + "/tests/msgbase/spam_reference.py' '" + dir + "scenario.txt'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string ref;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) ref.append(buf, n);
  ASSERT_EQ(pclose(p), 0) << ref;

  // Our run of the scenario, written in the reference's output form.
  struct Rated {
    std::string name;
    double spamicity, robx;
    int32_t cnt;
  };
  std::vector<Rated> ours;
  auto status = [](const std::string& s) { return s == "ham" ? stHam : s == "spam" ? stSpam : stUnknown; };
  std::istringstream sc(slurp(dir + "scenario.txt"));
  for (std::string line; std::getline(sc, line);) {
    std::istringstream ws(line.substr(0, line.find('#')));
    std::vector<std::string> a;
    for (std::string w; ws >> w;) a.push_back(w);
    if (a.empty()) continue;
    if (a[0] == "ham" || a[0] == "spam") {
      reg(slurp(dir + a[1]), status(a[0]), stUnknown);
    } else if (a[0] == "move") {
      reg(slurp(dir + a[1]), status(a[3]), status(a[2]));
    } else {
      TSpamicityCalculator calc;
      for (size_t i = 1; i < a.size(); ++i) {
        TMemoryStream s(slurp(dir + a[i]));
        const double sp = calc.calculatemessagespamicity(s);
        ours.push_back({a[i], sp, calc.stats().robx, calc.stats().robx_cnt});
      }
      calc.closedatabase();
    }
  }

  std::istringstream rs(ref);
  size_t rated = 0;
  std::map<std::string, std::pair<int32_t, int32_t>> refrows;
  for (std::string line; std::getline(rs, line);) {
    std::istringstream ls(line);
    std::string kind, name;
    ls >> kind >> name;
    if (kind == "rate") {
      double sp = 0, robx = 0;
      int32_t cnt = 0;
      ls >> sp >> robx >> cnt;
      ASSERT_LT(rated, ours.size());
      const Rated& o = ours[rated++];
      EXPECT_EQ(o.name, name);
      EXPECT_NEAR(o.spamicity, sp, 1e-12) << name << " (rating " << rated << ")";
      EXPECT_NEAR(o.robx, robx, 1e-12) << name;
      EXPECT_EQ(o.cnt, cnt) << name;
    } else if (kind == "row") {
      std::string word;
      for (size_t i = 0; i + 1 < name.size(); i += 2) word += static_cast<char>(std::stoi(name.substr(i, 2), nullptr, 16));
      int32_t g = 0, b = 0;
      ls >> g >> b;
      refrows[word] = {g, b};
    }
  }
  EXPECT_EQ(rated, ours.size());
  EXPECT_GE(rated, 10u);
  std::map<std::string, std::pair<int32_t, int32_t>> ourrows;
  for (const auto& [w, r] : rows()) ourrows[w] = {r.good, r.bad};
  EXPECT_EQ(ourrows, refrows);
  EXPECT_GT(ourrows.size(), 50u);
}

}  // namespace
}  // namespace dunrik
