// Every help page the code cites with a literal number exists in both
// compiled help files: the pages dialogs push, the field and form pages,
// the pages shown directly, and page 20000 + n of every numbered error n.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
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

std::vector<Cite> scan(const std::string& file, const std::string& code)
{
  std::string pages, errors;
  for (const char* c : kPageCallers) pages += std::string(pages.empty() ? "" : "|") + c;
  for (const char* c : kErrorCallers) errors += std::string(errors.empty() ? "" : "|") + c;
  static const std::regex pagecall("\\b(" + pages + ")\\s*\\(\\s*(\\d+)\\s*[,)]");
  static const std::regex errorcall("\\b(" + errors + ")\\s*\\(\\s*(\\d+)\\s*[,)]");
  std::vector<Cite> out;
  for (std::sregex_iterator it(code.begin(), code.end(), pagecall), end; it != end; ++it)
    if (const int n = std::stoi((*it)[2]); n > 0) out.push_back({file + ": " + it->str(0), n});
  for (std::sregex_iterator it(code.begin(), code.end(), errorcall), end; it != end; ++it)
    out.push_back({file + ": " + it->str(0), 20000 + std::stoi((*it)[2])});
  return out;
}

TEST(HelpPages, ScannerFindsLiteralCitations)
{
  const auto c = scan("x.cpp", "hooks.pushhp(1504); if (h) pushhp(n); rfehler1(2301, f); mhnr(0);\n"
                               "runhooks.sethelppage(1); ihs(0); trfehler(7, 30);");
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].page, 1504);
  EXPECT_EQ(c[1].page, 1);
  EXPECT_EQ(c[2].page, 22301);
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
