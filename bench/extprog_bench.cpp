// The program runner beside a plain /bin/sh -c: each iteration runs `true`.
// The runner adds the screen save and restore, the release and reopen of
// the tables (no-ops here), the debug lines and the change back to the
// program directory. bench/extprog_vs_sh.sh runs both for 1,000 calls and
// prints the overhead per call.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/extprog.h"
#include "base/settings.h"
#include "platform/system.h"

namespace dunrik {
namespace {

void BM_RunnerTrue(benchmark::State& state)
{
  ownpath = std::filesystem::current_path().string() + "/";
  for (auto _ : state) {
    if (runshell("true", 0, 0) != 0) state.SkipWithError("true failed");
  }
}
BENCHMARK(BM_RunnerTrue)->Iterations(1000)->UseRealTime();

void BM_ShTrue(benchmark::State& state)
{
  for (auto _ : state) {
    if (sysshell("true") != 0) state.SkipWithError("true failed");
  }
}
BENCHMARK(BM_ShTrue)->Iterations(1000)->UseRealTime();

}  // namespace
}  // namespace dunrik
