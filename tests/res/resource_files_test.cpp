// The compiled language files: header lines, version text, every entry of
// the sources, and the same numbers in both languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/resource.h"

namespace dunrik {
namespace {

// One row per language: the folder below res/ that holds its sources, and the file compiled from
// them in the build directory.
struct Language {
  const char* folder;
  const char* file;
  const char* name;  // third header line in lower case
};
// The order counts: the last test takes index 0 as German and index 1 as English when it names
// entries found on one side only.
constexpr Language kLanguages[] = {{"de", "TAMRIX-D.RES", "deutsch"},
                                   {"en", "TAMRIX-E.RES", "english"}};

std::string path(const Language& l) { return std::string(std::string(DUNRIK_BINARY_DIR) + "/") + l.file; }

// What the compiler reads from a language's sources: (number, line or -1)
// to the code page 437 bytes.
std::map<std::pair<int, int>, std::string> sources(const Language& l)
{
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(
           std::string(std::string(DUNRIK_SOURCE_DIR) + "/res/") + l.folder))
    if (e.path().extension() == ".txt") files.push_back(e.path().string());
  // A directory is iterated in no fixed order; sorting gives the compiler the same command line on
  // every run.
  std::sort(files.begin(), files.end());
  std::string cmd = std::string(DUNRIK_BINARY_DIR) + "/tools/rescomp/rescomp --list";
  for (const auto& f : files) cmd += " '" + f + "'";
  std::map<std::pair<int, int>, std::string> out;
  std::FILE* p = popen(cmd.c_str(), "r");
  // An empty map is no silent pass: the caller asserts that there are entries.
  if (!p) return out;
  char buf[2048];
  while (std::fgets(buf, sizeof buf, p)) {
    std::string line(buf);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // Each line is number, tab, page line, tab, bytes in hex. "609\t6\t4142" gives t1 = 3 and t2 =
    // 5, so key {609, 6} with the bytes "AB"; an empty middle field marks a plain text and becomes
    // -1.
    const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
    const int nr = std::stoi(line.substr(0, t1));
    const std::string ln = line.substr(t1 + 1, t2 - t1 - 1);
    std::string bytes;
    for (size_t i = t2 + 1; i + 1 < line.size(); i += 2)
      bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
    out[{nr, ln.empty() ? -1 : std::stoi(ln)}] = bytes;
  }
  // Waits for the compiler to end; a non-zero exit status fails the test, yet what was read is
  // still returned.
  EXPECT_EQ(pclose(p), 0);
  return out;
}

TEST(ResourceFiles, HeaderAndVersion)
{
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.file);
    std::ifstream in(path(l), std::ios::binary);
    std::string head(128, '\0');
    // The read fails on a file shorter than 128 bytes, and all three header lines must end within
    // them.
    ASSERT_TRUE(in.read(head.data(), 128));
    std::vector<std::string> lines;
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
      const size_t end = head.find("\r\n", pos);
      ASSERT_NE(end, std::string::npos);
      lines.push_back(head.substr(pos, end - pos));
      pos = end + 2;
    }
    std::string third = lines[2];
    for (char& c : third) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(third, l.name);
    EXPECT_EQ(Resource::fromfile(path(l)).getres(6), "13");
  }
}

TEST(ResourceFiles, EveryEntryOfTheSourcesComesBack)
{
  // Filled in map order, thus ascending, which set_difference below requires of both inputs.
  std::vector<std::pair<int, int>> keys[2];
  for (int i = 0; i < 2; ++i) {
    const Language& l = kLanguages[i];
    SCOPED_TRACE(l.file);
    Resource r = Resource::fromfile(path(l));
    const auto entries = sources(l);
    ASSERT_FALSE(entries.empty());
    std::map<int, int> pagelines;
    for (const auto& [key, bytes] : entries) {
      keys[i].push_back(key);
      const auto [nr, line] = key;
      if (line < 0) {
        EXPECT_EQ(r.getres(nr), bytes) << nr;
      } else {
        EXPECT_EQ(r.getres2(nr, line), bytes) << nr << "." << line;
        ++pagelines[nr];
      }
    }
    for (const auto& [nr, count] : pagelines) EXPECT_EQ(r.res2anz(nr), count) << nr;
    // A split page is one number but one entry per line, so each page's surplus lines are taken
    // off: two texts and a page of three lines make 5 entries, less 2, so 3 numbers.
    EXPECT_EQ(r.numbers().size(), entries.size() - [&] {
      size_t lines = 0;
      for (const auto& [nr, count] : pagelines) lines += static_cast<size_t>(count) - 1;
      return lines;
    }());
  }
  // Both languages define the same numbers and page lines.
  std::vector<std::pair<int, int>> onlyde, onlyen;
  std::set_difference(keys[0].begin(), keys[0].end(), keys[1].begin(), keys[1].end(),
                      std::back_inserter(onlyde));
  std::set_difference(keys[1].begin(), keys[1].end(), keys[0].begin(), keys[0].end(),
                      std::back_inserter(onlyen));
  // Each gap is its own failure, so one run lists them all; a missing plain text 12 shows as
  // 12.-1.
  for (const auto& [nr, line] : onlyde) ADD_FAILURE() << "only German: " << nr << "." << line;
  for (const auto& [nr, line] : onlyen) ADD_FAILURE() << "only English: " << nr << "." << line;
}

}  // namespace
}  // namespace dunrik
