// The full-text search over a filled program directory, for
// bench/search_vs_rg.sh: DUNRIK_SEARCH_HOME names the directory,
// DUNRIK_SEARCH_TEXT and DUNRIK_SEARCH_OPTS the search text and options.
// The time is that of the search alone, the base open as in the running
// program; the counters open_s and close_s give what opening and closing
// the base take around it in a process of its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "base/settings.h"
#include "browser/search.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"

namespace dunrik {
namespace {

void BM_SearchFullText(benchmark::State& state)
{
  const char* home = std::getenv("DUNRIK_SEARCH_HOME");
  const char* text = std::getenv("DUNRIK_SEARCH_TEXT");
  const char* opts = std::getenv("DUNRIK_SEARCH_OPTS");
  if (!home || !text) {
    state.SkipWithError("DUNRIK_SEARCH_HOME / DUNRIK_SEARCH_TEXT not set");
    return;
  }
  const auto seconds = [](std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  auto t0 = std::chrono::steady_clock::now();
  ownpath = std::string(home) + "/";
  installmsgbasehooks();
  opendatabases();
  getfieldnumbers();
  state.counters["open_s"] = seconds(t0);
  for (auto _ : state) {
    t0 = std::chrono::steady_clock::now();
    const int32_t found = fulltextsearch(text, opts ? opts : "i");
    state.SetIterationTime(seconds(t0));
    state.counters["found"] = found;
  }
  t0 = std::chrono::steady_clock::now();
  closeablage();
  closedatabases();
  state.counters["close_s"] = seconds(t0);
}

BENCHMARK(BM_SearchFullText)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dunrik
