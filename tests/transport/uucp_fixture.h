// Shared pieces of the UUCP tests (the scratch directory and slurp() come
// from scratch.h): a line that only has carrier, a netcall whose log lines
// are kept, the resource file, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/resource.h"
#include "../platform/scratch.h"
#include "../ui/english_texts.h"
#include "transport/uucp_netcall.h"

namespace dunrik::test {

inline void writefile(const std::string& path, const std::string& data)
{
  std::ofstream(path, std::ios::binary) << data;
}

// n bytes of noise, the same for the same seed.
inline std::string randomdata(std::size_t n, unsigned seed)
{
  std::mt19937 r(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(r());
  return s;
}

inline std::vector<std::string> listdir(const std::string& dir)
{
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A line with carrier and nothing else.
class NullLine : public TCommStream {
 public:
  bool carrier() override { return true; }
};

// The English resource file of the build, open until the returned object
// goes (a test after this one finds no resource open, as at start).
[[nodiscard]] inline std::unique_ptr<test::EnglishTexts> openenglishresource()
{
  return std::make_unique<test::EnglishTexts>();
}

// A netcall that keeps its log lines as "c text".
struct LoggedNetcall {
  explicit LoggedNetcall(TCommStream& line) : nc(line)
  {
    nc.logsink = [this](char c, const std::string& t) { log.push_back(std::string(1, c) + " " + t); };
  }
  bool logged(const std::string& line) const
  {
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  TUUCPNetcall nc;
  std::vector<std::string> log;
};

}  // namespace dunrik::test
