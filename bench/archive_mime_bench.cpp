// Listing an archive's directory (open, every entry, close) and building
// the part list of a multipart body as stored. The files are named by
// DUNRIK_BENCH_ZIP and DUNRIK_BENCH_MIME (bench/archive_mime_vs_peers.sh
// writes them and times unzip -l and Python's email package on them);
// DUNRIK_BENCH_RES names the resource file for the part labels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/archive.h"
#include "base/resource.h"
#include "browser/mimeparts.h"

namespace dunrik {
namespace {

void BM_ArchiveList(benchmark::State& state)
{
  const char* fn = std::getenv("DUNRIK_BENCH_ZIP");
  if (!fn) {
    state.SkipWithError("DUNRIK_BENCH_ZIP not set");
    return;
  }
  int64_t entries = 0;
  for (auto _ : state) {
    ArchRec ar;
    openarchive(fn, 0, ar);
    for (entries = 0; !ar.ende; arcnext(ar)) ++entries;
    closearchive(ar);
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_ArchiveList)->Unit(benchmark::kMillisecond);

void BM_PartList(benchmark::State& state)
{
  const char* fn = std::getenv("DUNRIK_BENCH_MIME");
  const char* b = std::getenv("DUNRIK_BENCH_BOUNDARY");
  if (!fn || !b) {
    state.SkipWithError("DUNRIK_BENCH_MIME or DUNRIK_BENCH_BOUNDARY not set");
    return;
  }
  if (const char* res = std::getenv("DUNRIK_BENCH_RES"); res && *res && !resisopen()) openresource(res);
  size_t parts = 0;
  for (auto _ : state) {
    int32_t n = 0;
    parts = makepartlist(fn, b, n).size();
  }
  state.counters["parts"] = static_cast<double>(parts);
}
BENCHMARK(BM_PartList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dunrik
