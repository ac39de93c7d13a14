// Every resource number the code asks for with a literal number exists in
// both compiled language files, with the line a split page needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "base/resource.h"
#include "source_scan.h"

namespace dunrik {
namespace {

// How a function's literal arguments name a resource.
enum class Kind {
  Text,    // f(nr): text nr, no split page
  Exists,  // f(nr): text or page nr
  Page,    // f(nr): split page nr
  Line,    // f(nr, line): line of split page nr
  Error,   // f(n): error n, line n mod 100 of page 10000 + (n div 100) * 100
};

// The functions that take a resource number as their first argument. A unit
// that adds such a function adds it here.
struct Caller {
  const char* name;
  Kind kind;
};
constexpr Caller kResourceCallers[] = {
    {"getres", Kind::Text},      {"getreps", Kind::Text},     {"rmessage", Kind::Text},
    {"isres", Kind::Exists},     {"res2anz", Kind::Page},     {"getres2", Kind::Line},
    {"getreps2", Kind::Line},    {"rfehler", Kind::Error},    {"rfehler1", Kind::Error},
    {"trfehler", Kind::Error},   {"trfehler1", Kind::Error},  {"arfehler", Kind::Error},
};

struct Need {
  std::string where;  // file and call, for the message
  Kind kind;
  int nr;
  int line;  // -1: any
};

// The resources the calls in a text ask for.
std::vector<Need> scan(const std::string& file, const std::string& code)
{
  std::string names;
  for (const Caller& c : kResourceCallers) names += std::string(names.empty() ? "" : "|") + c.name;
  static const std::regex call("\\b(" + names + ")\\s*\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?[,)]");
  std::vector<Need> needs;
  for (std::sregex_iterator it(code.begin(), code.end(), call), end; it != end; ++it) {
    const std::smatch& m = *it;
    const auto caller = std::find_if(std::begin(kResourceCallers), std::end(kResourceCallers),
                                     [&](const Caller& c) { return m[1] == c.name; });
    const int nr = std::stoi(m[2]);
    const int line = m[3].matched ? std::stoi(m[3]) : -1;
    const std::string where = file + ": " + m.str(0);
    if (caller->kind == Kind::Error)
      needs.push_back({where, Kind::Line, 10000 + nr / 100 * 100, nr % 100});
    else
      needs.push_back({where, caller->kind, nr, caller->kind == Kind::Line ? line : -1});
  }
  return needs;
}

// What is wrong with a need in a resource file; empty when it is met.
std::string check(const Resource& r, const Need& n)
{
  const std::string id = std::to_string(n.nr);
  if (!r.isres(n.nr)) return "number " + id + " is missing";
  if (n.kind == Kind::Text && r.issplit(n.nr)) return id + " is a split page, not a text";
  if ((n.kind == Kind::Page || n.kind == Kind::Line) && !r.issplit(n.nr))
    return id + " is no split page";
  if (n.kind == Kind::Line && n.line >= 0) {
    const auto lines = r.pagelines(n.nr);
    if (std::find(lines.begin(), lines.end(), n.line) == lines.end())
      return "line " + id + "." + std::to_string(n.line) + " is missing";
  }
  return {};
}

TEST(ResourceNumbers, ScannerFindsLiteralCalls)
{
  const auto needs = scan("x.cpp",
                          "s = getres(12) + getres2(10000,\n 5);\n rfehler(415); trfehler1(9, f, 30);\n"
                          "getres(nr); getres2(200, n); isres(22); n = xgetres(3);");
  ASSERT_EQ(needs.size(), 6u);
  EXPECT_EQ(needs[0].nr, 12);
  EXPECT_EQ(needs[1].nr, 10000);
  EXPECT_EQ(needs[1].line, 5);
  EXPECT_EQ(needs[2].nr, 10400);
  EXPECT_EQ(needs[2].line, 15);
  EXPECT_EQ(needs[3].nr, 10000);
  EXPECT_EQ(needs[3].line, 9);
  EXPECT_EQ(needs[4].nr, 200);
  EXPECT_EQ(needs[4].line, -1);
  EXPECT_EQ(needs[5].kind, Kind::Exists);
}

TEST(ResourceNumbers, EveryNumberTheCodeAsksForExists)
{
  std::vector<Need> needs;
  for (const auto& [file, code] : test::programsources()) {
    const auto found = scan(file, code);
    needs.insert(needs.end(), found.begin(), found.end());
  }
  for (const char* name : {"TAMRIX-D.RES", "TAMRIX-E.RES"}) {
    SCOPED_TRACE(name);
    const Resource r = Resource::fromfile(std::string(std::string(DUNRIK_BINARY_DIR) + "/") + name);
    for (const Need& n : needs) {
      const std::string problem = check(r, n);
      EXPECT_TRUE(problem.empty()) << n.where << ": " << problem;
    }
  }
}

}  // namespace
}  // namespace dunrik
