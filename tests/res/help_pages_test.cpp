// Every help page the code cites with a literal number exists in both
// compiled help files: the pages dialogs push, the field and form pages,
// the pages shown directly, and page 20000 + n of every numbered error n.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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
// whose first argument is an error number with page 20000 + n. A unit that
// adds such a function adds it here.
const char* const kPageCallers[] = {"pushhp", "sethelppage", "mhnr", "mselhnr", "do_help", "ihs"};
const char* const kErrorCallers[] = {"rfehler", "rfehler1", "trfehler", "trfehler1", "arfehler", "arfehler1"};

// The literal first argument of every call of name in code (a plain
// regex over all sources is slow in the sanitized build).
std::vector<std::pair<std::size_t, int>> literalcalls(const std::string& code, const std::string& name)
{
  auto ident = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::vector<std::pair<std::size_t, int>> out;
  for (std::size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
    if ((at > 0 && ident(code[at - 1])) || (at + name.size() < code.size() && ident(code[at + name.size()])))
      continue;
    std::size_t i = at + name.size();
    while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
    if (i >= code.size() || code[i] != '(') continue;
    ++i;
    while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
    const std::size_t digits = i;
    while (i < code.size() && std::isdigit(static_cast<unsigned char>(code[i]))) ++i;
    if (i == digits || i - digits > 6) continue;
    const std::size_t d = i;
    while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
    if (i >= code.size() || (code[i] != ',' && code[i] != ')')) continue;
    out.emplace_back(at, std::stoi(code.substr(digits, d - digits)));
  }
  return out;
}

std::vector<Cite> scan(const std::string& file, const std::string& code)
{
  std::vector<std::pair<std::size_t, Cite>> found;
  for (const char* c : kPageCallers)
    for (const auto& [at, n] : literalcalls(code, c))
      if (n > 0) found.push_back({at, {file + ": " + c + "(" + std::to_string(n) + ")", n}});
  for (const char* c : kErrorCallers)
    for (const auto& [at, n] : literalcalls(code, c))
      found.push_back({at, {file + ": " + c + "(" + std::to_string(n) + ")", 20000 + n}});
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
    ASSERT_TRUE(inithelp(std::string(DUNRIK_BINARY_DIR "/") + name, 1, 1, false, false, false));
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
