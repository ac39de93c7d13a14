// Loading a large text into the list viewer: the file named by
// DUNRIK_LISTER_TEXT (bench/lister_load.sh makes 50 MB of mail) in code
// page 437 and in UTF-8 without breaking, and in code page 437 broken at 80
// columns. Reports the lines and the memory the lines take per text byte.
// BM_ListerLoad repeats the load in one process; BM_ListerLoadOnce loads
// once (bench/lister_load.sh runs it in a process of its own).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ui/lister.h"

namespace {

void BM_ListerLoad(benchmark::State& state)
{
  const char* path = std::getenv("DUNRIK_LISTER_TEXT");
  if (!path) {
    state.SkipWithError("DUNRIK_LISTER_TEXT names no file");
    return;
  }
  const auto size = static_cast<double>(std::filesystem::file_size(path));
  const bool utf8 = state.range(0) == 1;
  const bool wrap = state.range(0) == 2;
  double lines = 0, memory = 0;
  for (auto _ : state) {
    dunrik::TLister li(1, 80, 1, 25, 1, utf8 ? "/UTF8/" : "");
    li.readfromfile(path, 0, wrap);
    lines = li.flines.count();
    memory = static_cast<double>(li.flines.memoryused());
    benchmark::DoNotOptimize(li.flines.count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["lines"] = lines;
  state.counters["memory_per_byte"] = memory / size;
}
BENCHMARK(BM_ListerLoad)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2);

// One load only: run alone in a fresh process, it is the first load a user
// waits for (its memory new to the process, as for the peers it is set beside).
void BM_ListerLoadOnce(benchmark::State& state) { BM_ListerLoad(state); }
BENCHMARK(BM_ListerLoadOnce)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
