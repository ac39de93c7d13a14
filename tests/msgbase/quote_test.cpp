// Quoting for a reply: the prefix from the quote string, one more level for
// quoted lines, empty lines, Fido lines and the rewrapping of paragraphs.
#include "msgbase/quote.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "dwlib/stream.h"

namespace dunrik {
namespace {

std::vector<std::string> quote(const std::vector<std::string>& lines, bool utf8 = false)
{
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  TMemoryStream in(text), out;
  TLineReader r(in);
  quotettof(r, out, utf8);
  std::vector<std::string> res;
  const std::string& d = out.data();
  size_t p = 0;
  while (p < d.size()) {
    const size_t e = d.find("\r\n", p);
    res.push_back(d.substr(p, e - p));
    p = e + 2;
  }
  return res;
}

class QuoteTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resetsettings();
    qchar = "> ";
    qchar_quoteempty = false;
  }
  void TearDown() override { resetsettings(); }
};

TEST_F(QuoteTest, PrefixFromQuoteString)
{
  struct Case {
    const char* quotechar;
    uint8_t netztyp;
    const char* absender;
    const char* realname;
    const char* qchar;
    bool empty;
  };
  const Case cases[] = {
      {"> ", 2, "hugo@box.de", "", "> ", false},
      {"$> ", 2, "jd@box.de", "John Doe", "JD> ", false},
      {"$> ", 2, "john@box.de", "John", "> ", false},              // one word: no initials
      {"@> ", 2, "john@box.de", "John", "j> ", false},             // "@": even one initial
      {"$> ", 2, "john.doe@box.de", "", "jd> ", false},            // from the address up to "@"
      {"&> ", 2, "j.d#x@box.de", "John Doe", "> ", false},         // "&" and "#" in the address
      {"&> ", 2, "jd@box.de", "John Doe", "JD> ", false},          // "&" is "$"
      {"$> ", 40, "jd@box.de", "John Doe", "> ", false},           // RFC: no initials
      {"$> ", 2, "zu_lang_x@box.de", "John Doe", "> ", false},     // ZU_LANG_ sender
      {"%> ", 2, "hugo@box.de", "", "> ", true},
      {" \x84$> ", 2, "x@y", "\x8E" "rger M\x81ller", " \x84\x8EM> ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quotechar);
    quotechar = c.quotechar;
    THeader hd;
    hd.absender = c.absender;
    hd.realname = c.realname;
    setqc(c.netztyp, hd);
    EXPECT_EQ(qchar, c.qchar);
    EXPECT_EQ(qchar_quoteempty, c.empty);
  }
}

TEST_F(QuoteTest, FindsExistingPrefix)
{
  struct Case {
    const char* line;
    int p, offset;
  };
  const Case cases[] = {{"text", 0, 0},     {"> text", 1, 1},     {"> > text", 3, 1}, {">>text", 2, 0},
                        {"AB> x", 3, 1},    {"    > x", 5, 1},    {"     > x", 0, 0}, {"a>bcde>  x", 7, 2},
                        {"a>bcdef>x", 2, 0}};
  for (const Case& c : cases) {
    int offset = -1;
    EXPECT_EQ(getqcpos(c.line, offset), c.p) << c.line;
    EXPECT_EQ(offset, c.offset) << c.line;
  }
}

TEST_F(QuoteTest, Levels)
{
  using V = std::vector<std::string>;
  EXPECT_EQ(quote({"Hello"}), (V{"> Hello", ""}));
  EXPECT_EQ(quote({"> Hello"}), (V{">> Hello", ""}));
  EXPECT_EQ(quote({"> > Hello"}), (V{">>> Hello", ""}));
  EXPECT_EQ(quote({">Hello"}), (V{">> Hello", ""}));
  EXPECT_EQ(quote({"   > Hello   "}), (V{">> Hello", ""}));
  EXPECT_EQ(quote({"      > x"}), (V{">       > x", ""}));  // six blanks: not quoted
  qchar = "JD> ";
  EXPECT_EQ(quote({"Hello"}), (V{"JD> Hello", ""}));
  EXPECT_EQ(quote({"AB> Hello"}), (V{"AB>> Hello", ""}));
}

TEST_F(QuoteTest, EmptyLinesAndFidoLines)
{
  using V = std::vector<std::string>;
  EXPECT_EQ(quote({"a", "", "", "b"}), (V{"> a", "", "", "> b", ""}));
  qchar_quoteempty = true;
  EXPECT_EQ(quote({"a", "", "", "b"}), (V{"> a", ">", ">", "> b", ""}));
  EXPECT_EQ(quote({"> a", "", "", "> b"}), (V{">> a", "", "", ">> b", ""}));
  qchar_quoteempty = false;
  EXPECT_EQ(quote({"x", "", "", "", "> y"}), (V{"> x", "", ">> y", ""}));
  EXPECT_EQ(quote({"x", "", ""}), (V{"> x", ""}));  // deferred lines at the end go
  EXPECT_EQ(quote({"---"}), (V{"> -+-", ""}));
  EXPECT_EQ(quote({"--- GoldED", " * Origin: Somewhere (2:2/3)"}),
            (V{"> -+- GoldED", ">  + Origin: Somewhere (2:2/3)", ""}));
  EXPECT_EQ(quote({"a", "\x03", "b"}), (V{"> a", "", "> b", ""}));
}

TEST_F(QuoteTest, Reflow)
{
  using V = std::vector<std::string>;
  quotebreak = 20;
  EXPECT_EQ(quote({"one two three four five six", "seven"}),
            (V{"> one two three", "> four five six", "> seven", ""}));
  // A paragraph ends at an empty line; the carry does not join it.
  EXPECT_EQ(quote({"one two three four five six", "", "x"}),
            (V{"> one two three", "> four five six", "", "> x", ""}));
  // A word longer than the width is cut hard.
  EXPECT_EQ(quote({"abcdefghijklmnopqrstuvwxyz"}), (V{"> abcdefghijklmnopq", "> rstuvwxyz", ""}));
  // Box drawing at the end: never wrapped.
  const std::string box = "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF";
  EXPECT_EQ(quote({box}), (V{"> " + box, ""}));
  // A long paragraph keeps its words in order, every line shorter than the width.
  quotebreak = 30;
  std::vector<std::string> para;
  std::string words;
  for (int i = 0; i < 12; ++i) {
    std::string l;
    for (int j = 0; j < 6; ++j) l += "w" + std::to_string(i * 6 + j) + " ";
    para.push_back(l);
    words += l;
  }
  const V out = quote(para);
  std::string joined;
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    EXPECT_LT(out[i].size(), 30u) << out[i];
    ASSERT_EQ(out[i].substr(0, 2), "> ");
    joined += out[i].substr(2) + " ";
  }
  EXPECT_EQ(joined, words);
  // A prefix wider than the width cannot loop.
  quotebreak = 3;
  qchar = "ABCDEF> ";
  EXPECT_FALSE(quote({"aa bb cc dd"}).empty());
}

TEST_F(QuoteTest, Utf8CountsCharacters)
{
  using V = std::vector<std::string>;
  quotebreak = 12;
  // "äöü äöü äöü" is 11 characters but 19 bytes: with the prefix 13 characters.
  EXPECT_EQ(quote({"\xC3\xA4\xC3\xB6\xC3\xBC \xC3\xA4\xC3\xB6\xC3\xBC \xC3\xA4\xC3\xB6\xC3\xBC"}, true),
            (V{"> \xC3\xA4\xC3\xB6\xC3\xBC \xC3\xA4\xC3\xB6\xC3\xBC", "> \xC3\xA4\xC3\xB6\xC3\xBC", ""}));
  // A hard cut never splits a character.
  const V hard = quote({"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"}, true);
  ASSERT_EQ(hard.size(), 3u);
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += "\xC3\xA4";
  EXPECT_EQ(hard[0], "> " + nine);
  EXPECT_EQ(hard[1], "> \xC3\xA4\xC3\xA4\xC3\xA4");
}

TEST(LineReader, LineEnds)
{
  TMemoryStream in(std::string("a\r\nb\nc\rd\r\n\r\ne"));
  TLineReader r(in);
  std::vector<std::string> lines;
  std::string l;
  while (r.readln(l)) lines.push_back(l);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
}

}  // namespace
}  // namespace dunrik
