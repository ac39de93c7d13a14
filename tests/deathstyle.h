// How a death test makes its child, for one scope: forked from the test
// process ("fast") while that runs on one thread; else the test binary
// started anew ("threadsafe"), since a lock another thread held at the fork
// could hang a forked child. A start of the sanitizer binary costs a second
// and more, so the fork is taken wherever it is safe. The style before
// comes back at the end of the scope: it is one flag for the whole process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

namespace dunrik::test {

class DeathStyle {
 public:
  DeathStyle() : DeathStyle(onethread() ? "fast" : "threadsafe") {}
  // A style the test needs whatever runs beside it.
  explicit DeathStyle(const char* style) : before_(GTEST_FLAG_GET(death_test_style))
  {
    GTEST_FLAG_SET(death_test_style, style);
  }
  ~DeathStyle() { GTEST_FLAG_SET(death_test_style, before_); }
  DeathStyle(const DeathStyle&) = delete;
  DeathStyle& operator=(const DeathStyle&) = delete;

  static bool onethread()
  {
    std::error_code ec;
    const std::filesystem::directory_iterator tasks("/proc/self/task", ec);
    return !ec && std::distance(tasks, std::filesystem::directory_iterator()) == 1;
  }

 private:
  std::string before_;
};

}  // namespace dunrik::test
