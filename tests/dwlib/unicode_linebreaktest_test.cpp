// Checks the class table and the pair table against the line-break test
// file of the Unicode character database on this machine (Debian's
// unicode-data). That file is of a newer Unicode version than our table,
// so only cases are checked whose characters have the same class in both
// versions and whose rules have not changed since:
// - classes outside the pair table (Hangul jamo and syllables, WJ, NL,
//   mandatory breaks, and everything newer) are left out, and so are CM
//   (newer versions attach combining marks to their base), IN, PR and PO
//   (newer numeric and leader rules);
// - pairs that newer rules decide differently: AL/NU before OP, BA/HY
//   before GL, IS before AL/NU, SY/HY before NU, SP before IS;
// - text that starts with a space (our breaker sets leading spaces apart).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dwlib/unicode/dwunicode_lbr.h"

namespace dunrik {
namespace {

const char* const ucd = "/usr/share/unicode";

const char* const class_names[] = {
    "OP", "CL", "QU", "GL", "NS", "EX", "SY", "IS", "PR", "PO", "NU",
    "AL", "ID", "IN", "HY", "BA", "BB", "B2", "ZW", "CM", "NL", "JL",
    "JV", "JT", "WJ", "H3", "H2", "CR", "LF", "SP", "BK"};

// Class names of the newer data by code point (missing: none we know).
std::map<TUnicodeChar, std::string> read_classes(std::ifstream& in) {
  std::map<TUnicodeChar, std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    const auto semi = line.find(';');
    if (semi == std::string::npos) continue;
    std::string range = line.substr(0, semi);
    std::istringstream cls(line.substr(semi + 1));
    std::string name;
    cls >> name;
    const auto dots = range.find("..");
    const TUnicodeChar first = std::stoul(range.substr(0, dots), nullptr, 16);
    const TUnicodeChar last =
        dots == std::string::npos ? first : std::stoul(range.substr(dots + 2), nullptr, 16);
    for (TUnicodeChar c = first; c <= last; ++c) out[c] = name;
  }
  return out;
}

bool covered_class(TUnicodeLineBreakType t) {
  return (t < unicode_break_pair_classes || t == unicode_break_sp) &&
         t != unicode_break_cm && t != unicode_break_in &&
         t != unicode_break_pr && t != unicode_break_po;
}

bool changed_pair(TUnicodeLineBreakType a, TUnicodeLineBreakType b) {
  return ((a == unicode_break_al || a == unicode_break_nu) && b == unicode_break_op) ||
         ((a == unicode_break_ba || a == unicode_break_hy) && b == unicode_break_gl) ||
         (a == unicode_break_is && (b == unicode_break_al || b == unicode_break_nu)) ||
         ((a == unicode_break_sy || a == unicode_break_hy) && b == unicode_break_nu) ||
         (a == unicode_break_sp && b == unicode_break_is);
}

TEST(UnicodeLineBreakConformance, AgreesWithTheTestFileWhereTheRulesMatch) {
  std::ifstream classes(std::string(ucd) + "/LineBreak.txt");
  std::ifstream tests(std::string(ucd) + "/auxiliary/LineBreakTest.txt");
  if (!classes || !tests)
    GTEST_SKIP() << "no Unicode data in " << ucd << " (scripts/setup installs unicode-data)";
  const auto newer = read_classes(classes);

  int checked = 0;
  std::string line;
  while (std::getline(tests, line)) {
    // "× 0023 × 0028 ÷": a mark, then each character with the mark after it.
    std::istringstream in(line.substr(0, line.find('#')));
    std::string mark, hex;
    std::vector<TUnicodeLineBreakType> cls;
    std::vector<bool> break_after;
    bool usable = true;
    in >> mark;
    while (in >> hex >> mark) {
      const TUnicodeChar c = std::stoul(hex, nullptr, 16);
      const TUnicodeLineBreakType t = unicodecharacterlinebreaktype(c);
      const auto it = newer.find(c);
      if (!covered_class(t) || it == newer.end() || it->second != class_names[t] ||
          (!cls.empty() && changed_pair(cls.back(), t)))
        usable = false;
      cls.push_back(t);
      break_after.push_back(mark == "\xC3\xB7");
    }
    if (!usable || cls.empty() || cls.front() == unicode_break_sp) continue;
    ++checked;
    for (std::size_t i = 1; i < cls.size(); ++i) {
      // A break before a character: never before a space; otherwise the
      // pair of the last non-space before it and it decides.
      bool allowed = false;
      if (cls[i] != unicode_break_sp) {
        std::size_t j = i - 1;
        while (cls[j] == unicode_break_sp) --j;  // the first is no space
        allowed = unicodelinebreakallowed(cls[j], cls[i], j + 1 < i);
      }
      EXPECT_EQ(allowed, break_after[i - 1]) << line << " (before character " << i + 1 << ")";
    }
  }
  EXPECT_GT(checked, 500);
}

}  // namespace
}  // namespace dunrik
