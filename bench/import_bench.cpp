// The buffer import: the buffer named by DUNRIK_IMPORT_BUFFER read into an
// empty message base, and into a base that already holds the messages of
// DUNRIK_IMPORT_BASEBUFFER (imported first, untimed). Without the
// variables the benchmarks are skipped; bench/import_vs_notmuch.sh makes
// the buffers with tools/gen_buffer.py and times notmuch and cp beside us.
// The time runs from the start of the import to the closed base.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/settings.h"
#include "msgbase/import.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/spamfilter.h"

namespace dunrik {
namespace {

struct BenchImportBase {
  std::string dir;
  BenchImportBase()
  {
    char tmpl[] = "/tmp/dunrik_import_bench_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
    ownpath = dir + "/";
    resetsettings();
    std::filesystem::create_directories(dir + "/LOG");
    installmsgbasehooks();
    for (const MsgbaseTable& t : msgbasetables()) createmsgbasetable(t.name);
    opendatabases();
    getfieldnumbers();
    getablsizes();
  }
  // Closes the base: what the import wrote is on the disk.
  void close()
  {
    if (open) {
      closeablage();
      closespamfilter();
      closedatabases();
      open = false;
    }
  }
  ~BenchImportBase()
  {
    close();
    std::filesystem::remove_all(dir);
  }
  bool open = true;
};

void run(benchmark::State& state, const char* basevar)
{
  const char* buf = std::getenv("DUNRIK_IMPORT_BUFFER");
  const char* basebuf = basevar ? std::getenv(basevar) : nullptr;
  if (!buf || (basevar && !basebuf)) {
    state.SkipWithError("DUNRIK_IMPORT_BUFFER / DUNRIK_IMPORT_BASEBUFFER not set");
    return;
  }
  for (auto _ : state) {
    BenchImportBase base;
    if (basebuf && !puffereinlesen(basebuf, "", false, false, false, 0)) state.SkipWithError("base import failed");
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = puffereinlesen(buf, "", false, false, false, 0);
    // Timed up to the closed base, as the peer's run ends with its
    // database closed.
    const double messages = inmsgs;
    base.close();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (!ok) state.SkipWithError("import failed");
    state.counters["messages"] = messages;
  }
}

void BM_ImportIntoEmptyBase(benchmark::State& state) { run(state, nullptr); }
void BM_ImportIntoFullBase(benchmark::State& state) { run(state, "DUNRIK_IMPORT_BASEBUFFER"); }

BENCHMARK(BM_ImportIntoEmptyBase)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportIntoFullBase)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dunrik
