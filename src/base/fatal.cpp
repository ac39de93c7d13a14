#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace dunrik {

void fatalerror(std::string_view line)
{
  // Taken out first, so that a failure inside it cannot loop back here.
  auto cleanup = fatalcleanup.get();
  fatalcleanup.reset();
  if (cleanup) cleanup();
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
  std::exit(1);
}

}  // namespace dunrik
