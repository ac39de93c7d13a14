// The search pattern: splitting, the term loop, text preparation, the
// plain and regular-expression tests of a text window.
#include "browser/searchpattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/strings.h"
#include "msgbase/subjects.h"

namespace dunrik {
namespace {

// Terms as text, a negated one with "~" in front; "&" or "|" first.
std::string split(const std::string& opts, const std::string& text)
{
  SearchPattern p;
  p.sst = text;
  check_seekmode(p, opts);
  std::string r = p.suchand ? "&" : "|";
  for (int j = 0; j < p.suchanz; ++j) r += std::string(" [") + (p.seeknot[j] ? "~" : "") + p.term(j) + "]";
  return r;
}

TEST(SearchPattern, SplitsTermsAsTheOptionsSay)
{
  const struct {
    const char* opts;
    const char* text;
    const char* terms;
  } cases[] = {
      {"au", "foo bar", "& [foo] [bar]"},
      {"a", "foo \"two words\" ~baz", "& [~baz] [foo] [two words]"},
      {"a", "foo ~\"no such\" bar", "& [~no such] [foo] [bar]"},
      {"a", "\"in ~ side\"", "& [in ~ side]"},
      {"a", "foo\"bar baz\"", "& [foo] [bar baz]"},
      {"i", "two words", "& [two words]"},
      {"i", "~tilde", "& [~tilde]"},
      {"o", "~not yes", "| [~not] [yes]"},
      {"o", "single", "& [single]"},
      {"a", "foo ~", "& [foo]"},
      {"a", "foo \"", "& [foo]"},
      {"a", "  ", "&"},
      {"i", "   ", "&"},
      {"a", "\"\"\"", "&"},
      {"a", "~", "&"},
      {"a", " ~ \" ~", "&"},
      {"AO", "x y", "| [x] [y]"},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.opts, c.text), c.terms) << c.opts << " / " << c.text;
}

TEST(SearchPattern, UsesTheFirstTwentyTerms)
{
  std::string text;
  for (int i = 0; i < 25; ++i) text += "w" + std::to_string(i) + " ";
  SearchPattern p;
  p.sst = text;
  check_seekmode(p, "a");
  ASSERT_EQ(p.suchanz, 20);
  EXPECT_EQ(p.term(19), "w19");
}

TEST(SearchPattern, TermLoopTruthTable)
{
  // Which of the words a text holds -> whether it matches.
  const struct {
    const char* opts;
    const char* text;
    std::vector<std::string> holds;
    bool match;
  } cases[] = {
      {"a", "x y", {"x", "y"}, true},      {"a", "x y", {"x"}, false},          {"a", "x ~y", {"x"}, true},
      {"a", "x ~y", {"x", "y"}, false},    {"a", "~y", {}, true},               {"a", "~y", {"y"}, false},
      {"o", "x y", {"y"}, true},           {"o", "x y", {}, false},             {"o", "~n x", {"x", "n"}, false},
      {"o", "~n x", {"x"}, true},          {"o", "~n x", {}, false},            {"o", "~n ~m", {}, false},
      {"a", "", {}, false},                {"a", "~", {}, false},               {"a", "\" \"", {" "}, false},
  };
  for (const auto& c : cases) {
    SearchPattern p;
    p.sst = c.text;
    check_seekmode(p, c.opts);
    const bool r = termloop(p, [&c](const std::string& t) {
      for (const std::string& h : c.holds)
        if (h == t) return true;
      return false;
    });
    EXPECT_EQ(r, c.match) << c.opts << " / " << c.text;
  }
}

TEST(SearchPattern, PreparesAndMatchesFields)
{
  // "u": folded, then upper-cased; the compared text likewise.
  std::string s = "M\x81ller gr\xe1\x94\xe1" "e";
  preparetext(s, true, true);
  EXPECT_EQ(s, "MUELLER GRSSOESSE");
  s = "m\x81ller";
  preparetext(s, true, false);
  EXPECT_EQ(s, "M\x9aLLER");
  SearchPattern p;
  p.sst = "M\x81LLER ~SPAM";
  preparetext(p.sst, true, true);
  check_seekmode(p, "au");
  std::string subj = "Re: Herr M\x81ller";
  preparetext(subj, true, true);
  EXPECT_TRUE(fieldmatch(p, subj));
  EXPECT_FALSE(fieldmatch(p, "MUELLER SPAM"));
}

TEST(SearchPattern, TildeAndAddressForms)
{
  const struct {
    const char* in;
    const char* out;
    bool neg;
  } tildes[] = {{"~ ~foo", "foo", true}, {"foo~", "foo~", false}, {"~", "", true}, {"", "", false}};
  for (const auto& c : tildes) {
    std::string s = c.in;
    bool neg = true;
    scantilde(s, neg);
    EXPECT_EQ(s, c.out);
    EXPECT_EQ(neg, c.neg) << c.in;
  }
  EXPECT_EQ(userform(" hans  @ example.org "), "hans@example.org");
  EXPECT_EQ(userform(" no at "), " no at ");
}

TEST(SearchPattern, PlainWindowTest)
{
  const struct {
    const char* key;  // prepared as the search prepares it
    const char* text;
    bool igcase, umlaut, match;
  } cases[] = {
      {"HALLO", "sagt hallo", true, false, true},
      {"HALLO", "sagt hallo", false, false, false},
      {"hallo", "sagt hallo", false, false, true},
      {"MUELLER", "Herr M\x81ller kommt", true, true, true},  // ü in the text, "ue" in the key
      {"MUELLER", "Herr Mueller", true, true, true},
      {"M\x9aLLER", "Herr M\x81ller", true, false, true},  // "i": umlauts in either case
      {"MUELLER", "Herr M\xfcller kommt", true, true, true},  // ISO-8859-1 text, found on the retry
      {"H?LLO", "h.llo", true, false, true},
      {"A*C", "a bbb c", true, false, true},
      {"A*C", "a b\nc", true, false, false},              // "*" stays within a line
      {"", "", true, false, false},
  };
  for (const auto& c : cases) {
    std::string buf = c.text;
    EXPECT_EQ(windowmatch(buf.data(), buf.size(), c.key, c.igcase, c.umlaut), c.match) << c.key << " / " << c.text;
  }
}

// The test as a plain reading of its rule: the block folded, searched,
// and when that fails and the folded block holds bytes above 7Fh,
// converted from ISO-8859-1, folded and searched again.
bool foldandfind(std::string block, const std::string& key, bool igcase)
{
  auto fold = [igcase](std::string& b) {
    if (igcase) txtfold(b.data(), b.size());
  };
  fold(block);
  if (!block.empty() && block.find(key) != std::string::npos) return true;
  if (std::none_of(block.begin(), block.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return false;
  iso1toibm(block.data(), block.size());
  fold(block);
  return block.find(key) != std::string::npos;
}

TEST(SearchPattern, TermMatcherAgreesWithFoldingTheWholeBlock)
{
  // Words with umlauts in code page 437 and in ISO-8859-1, accents, and
  // letters in both cases; keys taken from the texts, so that hits sit
  // at every offset of the vector scan, at the block's start and end.
  const char* words[] = {"m\x81ller", "M\xfcller", "Stra\xe1" "e", "caf\x82", "CAF\xc9", "\x8e" "rger", "\xc4" "rger",
                         "zebra",     "ZEBRA",      "e",         "ee",      "x",       "Quark", "kw\xe9"};
  uint32_t seed = 99;
  auto rnd = [&seed](uint32_t n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
  std::vector<char> scratch;
  int hits = 0, misses = 0;
  for (int n = 0; n < 1500; ++n) {
    std::string text;
    const uint32_t count = rnd(12);
    for (uint32_t w = 0; w < count; ++w) text += std::string(words[rnd(std::size(words))]) + (rnd(3) ? " " : "");
    std::string key = words[rnd(std::size(words))];
    if (rnd(2) && !text.empty()) {
      const std::size_t a = rnd(static_cast<uint32_t>(text.size()));
      key = text.substr(a, 1 + rnd(8));
    }
    for (const bool igcase : {false, true}) {
      std::string k = key;
      preparetext(k, igcase, false);
      TermMatcher m;
      m.set(k, igcase, false);
      const bool expect = foldandfind(text, k, igcase);
      EXPECT_EQ(m.match(text.data(), text.size(), scratch), expect) << "key " << k << " text " << text;
      (expect ? hits : misses)++;
    }
  }
  EXPECT_GT(hits, 100);
  EXPECT_GT(misses, 100);
}

TEST(SearchPattern, RegularExpressionsReachTheLibraryUnchanged)
{
  SearchRegex rx;
  const struct {
    const char* expr;
    bool caseless;
    const char* text;
    bool match;
  } cases[] = {
      {"\\d{3}", false, "room 101", true},  {"\\d{3}", false, "room ten", false},
      {"^ab", false, "x\nabc", true},       {"abc$", false, "abc\nx", true},
      {"Foo", false, "foo", false},         {"Foo", true, "foo", true},
      {"a.c", false, "a\nc", false},        {"", false, "", true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(rx.set(c.expr, c.caseless)) << rx.error();
    EXPECT_EQ(rx.match(c.text, std::string(c.text).size()), c.match) << c.expr << " / " << c.text;
  }
  EXPECT_FALSE(rx.set("(unclosed", false));
  EXPECT_NE(rx.error().find("missing closing parenthesis"), std::string::npos) << rx.error();
  EXPECT_FALSE(rx.match("(unclosed", 9));
}

}  // namespace
}  // namespace dunrik
