/*
 * Keeps a list of clean-up routines and ends the process after running them; both endings go
 * through cleanup, which empties the list, so a second call finds nothing to run.
 */
#include "base/fatal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "base/resets.h"

namespace dunrik {

namespace {

std::vector<FatalCleanup>& cleanups()
{
  static std::vector<FatalCleanup> list;
  return list;
}

void cleanup()
{
  // Taken out first, so that a failure inside one cannot loop back here.
  std::vector<FatalCleanup> run;
  run.swap(cleanups());
  for (auto it = run.rbegin(); it != run.rend(); ++it) (*it)();
}

void resetfatalcleanups() { cleanups().clear(); }

const ResetRegistration registeredreset{"base/fatal", resetfatalcleanups};

}  // namespace

void addfatalcleanup(FatalCleanup fn)
{
  auto& list = cleanups();
  // A null routine is ignored and a registered one is not added again: registering A, B, A runs B,
  // then A.
  if (fn && std::find(list.begin(), list.end(), fn) == list.end()) list.push_back(fn);
}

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
