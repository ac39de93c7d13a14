// Fills a program directory with a message base for bench/startup_vs_mutt.sh:
// DUNRIK_FILL_HOME names the directory (kept afterwards), DUNRIK_FILL_BUFFER
// the ZConnect buffer imported into a new base there, with one ZConnect
// server "BENCH" as the default server. Without the variables the benchmark
// is skipped.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "newhome.h"
#include "base/settings.h"
#include "msgbase/import.h"
#include "msgbase/initdatabase.h"
#include "msgbase/schema.h"
#include "msgbase/spamfilter.h"
#include "msgbase/store.h"
#include "msgformat/nettype.h"

namespace dunrik {
namespace {

void BM_FillProgramDirectory(benchmark::State& state)
{
  const char* home = std::getenv("DUNRIK_FILL_HOME");
  const char* buf = std::getenv("DUNRIK_FILL_BUFFER");
  if (!home || !buf) {
    state.SkipWithError("DUNRIK_FILL_HOME / DUNRIK_FILL_BUFFER not set");
    return;
  }
  for (auto _ : state) {
    bench::newprogramdir(home);
    bench::addserver("BENCH", nt_zconnect, "bench", "bench", ".bench.example");
    getablsizes();
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = puffereinlesen(buf, "", false, false, false, 0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (!ok) state.SkipWithError("import failed");
    state.counters["messages"] = inmsgs;
    closeablage();
    closespamfilter();
    closedatabases();
  }
}

BENCHMARK(BM_FillProgramDirectory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dunrik
