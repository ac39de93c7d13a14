#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace dunrik {

namespace {

void cleanup()
{
  // Taken out first, so that a failure inside it cannot loop back here.
  auto f = fatalcleanup.get();
  fatalcleanup.reset();
  if (f) f();
}

}  // namespace

void fatalerror(std::string_view line)
{
  cleanup();
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  fatalexit(1);
}

void fatalcleanupnow() { cleanup(); }

void fatalexit(int code)
{
  cleanup();
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace dunrik
