// Board and system statistics over a filled program directory, for
// bench/boardstats_vs_awk.sh: DUNRIK_STAT_HOME names the directory,
// DUNRIK_STAT_RES the resource file the report's texts come from. Each
// run counts, sorts and writes both reports into DUNRIK_STAT_HOME.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/startchecks.h"
#include "base/resource.h"
#include "base/settings.h"
#include "browser/statistics.h"
#include "msgbase/schema.h"

namespace dunrik {
namespace {

void BM_BoardAndSystemStatistics(benchmark::State& state)
{
  const char* home = std::getenv("DUNRIK_STAT_HOME");
  const char* res = std::getenv("DUNRIK_STAT_RES");
  if (!home || !res) {
    state.SkipWithError("DUNRIK_STAT_HOME / DUNRIK_STAT_RES not set");
    return;
  }
  ownpath = std::string(home) + "/";
  openresource(res);
  installmsgbasehooks();
  opendatabases();
  getfieldnumbers();
  // The groups as the program's start finds them: the local group is
  // "Lokal", which holds none of the imported boards.
  test_defaultgruppen();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::size_t rows = 0;
    for (uint8_t art : {uint8_t(0), uint8_t(1)}) {
      MultistatOptions o;
      o.bis = "31.12.68";
      StatTable t(art == 1, 5000);
      multistatcount(art, o, t);
      t.sortsys(true);
      rows += t.rows().size();
      MultistatHead h{art ? "Board statistics" : "System statistics", "01.01.26", o.von, o.bis, false, 0, "", true};
      std::ofstream out(ownpath + (art ? "boards.txt" : "systems.txt"), std::ios::binary);
      writemultistat(out, t, h);
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    state.counters["rows"] = static_cast<double>(rows);
  }
  closedatabases();
  closeresource();
}

BENCHMARK(BM_BoardAndSystemStatistics)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dunrik
