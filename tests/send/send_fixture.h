// A scratch program directory with a private temporary directory, the
// English texts, error boxes recorded instead of shown, and random numbers
// that tests set.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "base/upcalls.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "send_fakes.h"
#include "../base/basefakes.h"

namespace dunrik::send::test {

using dunrik::test::slurp;

inline void writefile(const std::string& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }

// Files directly in a directory.
inline std::vector<std::string> filesin(const std::string& dir)
{
  std::vector<std::string> r;
  for (const auto& e : std::filesystem::directory_iterator(dir)) r.push_back(e.path().string());
  return r;
}

class SendTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resetall();
    ownpath = scratch.path();
    tmpdir = scratch / "tmp/";
    ::mkdir(tmpdir.c_str(), 0700);
    temppath = tmpdir;
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
    fakescreen().rfehler1_ = [this](int nr, const std::string& s) { errors.push_back({nr, s}); };
    routines.onrandom = [this](uint32_t n) -> uint32_t {
      if (n == 0) return 0;
      uint32_t v = randoms.empty() ? 0 : randoms.front();
      if (!randoms.empty()) randoms.pop_front();
      return v % n;
    };
    sendroutines.set(&routines);
  }
  void TearDown() override
  {
    if (resisopen()) closeresource();
    resetall();
  }

  std::string file(const std::string& name, const std::string& data)
  {
    writefile(scratch / name, data);
    return scratch / name;
  }

  dunrik::test::Scratch scratch;
  std::string tmpdir;
  std::vector<std::pair<int, std::string>> errors;
  std::deque<uint32_t> randoms;  // the next random numbers (taken modulo n)
  FakeSendRoutines routines;
};

}  // namespace dunrik::send::test
