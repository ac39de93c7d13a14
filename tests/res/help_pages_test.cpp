// Every help page the code cites with a literal number exists in both
// compiled help files: the pages dialogs push, the field and form pages,
// the pages shown directly, and page 20000 + n of every numbered error n.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "source_scan.h"
#include "ui/helpview.h"

namespace dunrik {
namespace {

struct Cite {
  std::string where;
  int page;
};

// The functions that take a help page as their first argument, and those
// whose first argument is an error number with page 20000 + n; the help
// stack's guard takes the page as "HelpPage name(page)", the button row of
// the application's hooks as its last argument. A unit that adds such a
// function adds it here.
const char* const kPageCallers[] = {"pushhp", "sethelppage", "mhnr", "mselhnr", "do_help", "ihs", "hlp"};
const char* const kErrorCallers[] = {"rfehler", "rfehler1", "trfehler", "trfehler1", "arfehler", "arfehler1"};
const char* const kLastArgCallers[] = {"readbutton"};

bool ident(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The named constants of a file ("constexpr int kName = 1550;", also
// several in one declaration: "constexpr int kA = 70, kB = 72;").
std::map<std::string, int> constants(const std::string& code)
{
  std::map<std::string, int> out;
  const std::string key = "constexpr ";
  for (std::size_t at = code.find(key); at != std::string::npos; at = code.find(key, at + 1)) {
    const std::size_t end = code.find(';', at);
    if (end == std::string::npos) break;
    const std::string decl = code.substr(at, end - at);
    if (decl.find('(') != std::string::npos || decl.find('{') != std::string::npos) continue;
    for (std::size_t from = 0; from < decl.size();) {
      std::size_t comma = decl.find(',', from);
      if (comma == std::string::npos) comma = decl.size();
      const std::string one = decl.substr(from, comma - from);
      from = comma + 1;
      const std::size_t eq = one.find('=');
      if (eq == std::string::npos) continue;
      std::size_t n = eq;
      while (n > 0 && !ident(one[n - 1])) --n;
      std::size_t b = n;
      while (b > 0 && ident(one[b - 1])) --b;
      std::size_t v = eq + 1;
      while (v < one.size() && std::isspace(static_cast<unsigned char>(one[v]))) ++v;
      std::size_t d = v;
      while (d < one.size() && std::isdigit(static_cast<unsigned char>(one[d]))) ++d;
      if (d > v && d - v <= 6 && one.find_first_not_of(" \t\r\n", d) == std::string::npos)
        out[one.substr(b, n - b)] = std::stoi(one.substr(v, d - v));
    }
  }
  return out;
}

// A constant named "kHelp..." is a help page the code hands on (to a
// dialog routine that takes it as a parameter); the help stack's size is
// not one.
bool namespage(const std::string& name)
{
  return name.rfind("kHelp", 0) == 0 && name != "kHelpStackSize";
}

// The arguments of the call whose "(" is at open, split at the top level.
std::vector<std::string> arguments(const std::string& code, std::size_t open)
{
  std::vector<std::string> args(1);
  int depth = 0;
  char quote = 0;
  for (std::size_t i = open + 1; i < code.size(); ++i) {
    const char c = code[i];
    if (quote) {
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
      args.back() += c;
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') {
      if (depth-- == 0) return args;
    }
    if (c == ',' && depth == 0) {
      args.emplace_back();
      continue;
    }
    args.back() += c;
  }
  return {};
}

// A number written as a literal or as a named constant of the file; -1 else.
int value(std::string arg, const std::map<std::string, int>& named)
{
  const std::size_t a = arg.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return -1;
  arg = arg.substr(a, arg.find_last_not_of(" \t\r\n") - a + 1);
  if (arg.size() <= 6 && arg.find_first_not_of("0123456789") == std::string::npos) return std::stoi(arg);
  const auto it = named.find(arg);
  return it == named.end() ? -1 : it->second;
}

// Every call of name (or, with guard, every "name variable(...)") with the
// argument that holds a number: the first, or the last with last.
std::vector<std::pair<std::size_t, int>> calls(const std::string& code, const std::string& name, bool last = false,
                                               bool guard = false)
{
  const auto named = constants(code);
  std::vector<std::pair<std::size_t, int>> out;
  for (std::size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
    if ((at > 0 && ident(code[at - 1])) || (at + name.size() < code.size() && ident(code[at + name.size()])))
      continue;
    std::size_t i = at + name.size();
    while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
    if (guard) {
      const std::size_t v = i;
      while (i < code.size() && ident(code[i])) ++i;
      if (i == v) continue;
    }
    if (i >= code.size() || code[i] != '(') continue;
    const auto args = arguments(code, i);
    if (args.empty()) continue;
    const int n = value(last ? args.back() : args.front(), named);
    if (n >= 0) out.emplace_back(at, n);
  }
  return out;
}

std::vector<Cite> scan(const std::string& file, const std::string& code)
{
  std::vector<std::pair<std::size_t, Cite>> found;
  auto page = [&](const std::string& c, const std::vector<std::pair<std::size_t, int>>& list) {
    for (const auto& [at, n] : list)
      if (n > 0) found.push_back({at, {file + ": " + c + "(" + std::to_string(n) + ")", n}});
  };
  for (const char* c : kPageCallers) page(c, calls(code, c));
  for (const char* c : kLastArgCallers) page(c, calls(code, c, true));
  page("HelpPage", calls(code, "HelpPage", false, true));
  for (const char* c : kErrorCallers)
    for (const auto& [at, n] : calls(code, c))
      found.push_back({at, {file + ": " + c + "(" + std::to_string(n) + ")", 20000 + n}});
  for (const auto& [name, n] : constants(code))
    if (namespage(name) && n > 0) found.push_back({code.find(name), {file + ": " + name + " = " + std::to_string(n), n}});
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Cite> out;
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

TEST(HelpPages, ScannerFindsLiteralCitations)
{
  const auto c = scan("x.cpp", "hooks.pushhp(1504); if (h) pushhp(n); rfehler1(2301, f); mhnr(0);\n"
                               "runhooks.sethelppage(1); ihs(0); trfehler(7, 30);");
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].page, 1504);
  EXPECT_EQ(c[1].page, 22301);
  EXPECT_EQ(c[2].page, 1);
  EXPECT_EQ(c[3].page, 20007);
  // Pages through named constants, the help stack's guard and the last
  // argument of a button row.
  const auto n = scan("y.cpp", "constexpr int kHelpPage = 1550;\nconstexpr int kOther = f(2);\n"
                               "appdialogs->readbutton(x, f(y, 2), \"*^OK,\", 1, kHelpPage);\n"
                               "HelpPage page(89); HelpPage g(static_cast<int>(h)); pushhp(kHelpPage); hlp(kOther);");
  ASSERT_EQ(n.size(), 4u);
  EXPECT_EQ(n[0].page, 1550);  // the constant itself
  EXPECT_EQ(n[1].page, 1550);
  EXPECT_EQ(n[2].page, 89);
  EXPECT_EQ(n[3].page, 1550);
  // Pages a dialog routine takes as a parameter: every "kHelp" constant,
  // also in a list of several.
  const auto p = scan("z.cpp", "constexpr int kBoardJoin = 322, kUserJoin = 323;\n"
                               "constexpr int kHelpBoardJoin = 70, kHelpUserJoin = 72;\n"
                               "inline constexpr int kHelpStackSize = 20;\njoindialog(kBoardJoin, kHelpBoardJoin);");
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].page, 70);
  EXPECT_EQ(p[1].page, 72);
}

TEST(HelpPages, EveryCitedPageExistsInBothLanguages)
{
  std::vector<Cite> cites;
  for (const auto& [file, code] : test::programsources()) {
    const auto found = scan(file, code);
    cites.insert(cites.end(), found.begin(), found.end());
  }
  ASSERT_GT(cites.size(), 10u);
  for (const char* name : {"TAMRIX-D.HLP", "TAMRIX-E.HLP"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(inithelp(std::string(std::string(DUNRIK_BINARY_DIR) + "/") + name, 1, 1, false, false, false));
    const auto pages = helppages();
    for (const Cite& c : cites)
      EXPECT_TRUE(std::binary_search(pages.begin(), pages.end(), c.page))
          << c.where << ": help page " << c.page << " is missing";
    // Both languages hold the same pages.
    static std::vector<std::uint16_t> first;
    if (first.empty()) first = pages;
    else EXPECT_EQ(pages, first);
    releasehelp();
  }
}

}  // namespace
}  // namespace dunrik
