// The child of a death test ends at its exit() as soon as its output is
// flushed: the end of a process of the sanitizer-built test binary (every
// global of the binary unregistered, its shadow memory written page by page
// after the fork, then the leak scan of a process that is meant to die)
// costs a second and more of its own, and a death test has nothing to learn
// from it. The exit code and what the child wrote stay as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "deathstyle.h"

namespace dunrik::test {
namespace {

bool indeathtestchild()
{
  // Forked ("fast"), or the binary started again for the one statement.
  return ::testing::internal::InDeathTestChild() || !GTEST_FLAG_GET(internal_run_death_test).empty();
}

void endquickly(int status, void*)
{
  if (!indeathtestchild()) return;
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::_exit(status);
}

// Registered before main: the handlers the program registers later (its
// own clean-up at a fatal error) still run first.
const int registered = ::on_exit(endquickly, nullptr);

TEST(DeathTestChild, EndsWithItsExitCodeAndItsOutput)
{
  ASSERT_EQ(registered, 0);
  const DeathStyle style;
  // Standard output, where a buffer holds it until the end, goes to the
  // standard error the death test reads.
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        std::printf("printed, ");
        std::cout << "streamed";
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "printed, streamed");
  EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(indeathtestchild());
}

}  // namespace
}  // namespace dunrik::test
