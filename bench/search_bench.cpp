// The full-text search over a filled program directory, for
// bench/search_vs_rg.sh: DUNRIK_SEARCH_HOME names the directory,
// DUNRIK_SEARCH_TEXT and DUNRIK_SEARCH_OPTS the search text and options.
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
  ownpath = std::string(home) + "/";
  installmsgbasehooks();
  opendatabases();
  getfieldnumbers();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t found = fulltextsearch(text, opts ? opts : "i");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    state.counters["found"] = found;
  }
  closeablage();
  closedatabases();
}

BENCHMARK(BM_SearchFullText)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dunrik
