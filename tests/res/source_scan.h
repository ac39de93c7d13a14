// The program's sources for the tests that check what the code cites
// (resource numbers, help pages): every .cpp and .h below src/, with its
// path relative to the source tree.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace dunrik::test {

inline std::vector<std::pair<std::string, std::string>> programsources()
{
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : fs::recursive_directory_iterator(std::string(DUNRIK_SOURCE_DIR) + "/src")) {
    const auto ext = e.path().extension();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out.emplace_back(fs::relative(e.path(), DUNRIK_SOURCE_DIR).string(),
                     std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  return out;
}

}  // namespace dunrik::test
