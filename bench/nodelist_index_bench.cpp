// The node index and the sysop-name index built from the lists in the
// directory DUNRIK_NL_DIR (bench/nodelist_vs_peers.sh writes them):
//  BM_NodelistIndex  nodelist.001 (format 1, zone 2) and points.001 (boss
//                    lines) indexed into NODELIST.IDX and NODEUSER.IDX of
//                    that directory, temporary files in DUNRIK_NL_DIR/tmp.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/upcalls.h"
#include "base/settings.h"
#include "nodelist/nodeindex.h"
#include "nodelist/nodelistcfg.h"

namespace dunrik {

namespace {

void BM_NodelistIndex(benchmark::State& state)
{
  const char* dir = std::getenv("DUNRIK_NL_DIR");
  if (!dir) {
    state.SkipWithError("DUNRIK_NL_DIR is not set");
    return;
  }
  const std::string d = std::string(dir) + "/";
  std::filesystem::create_directories(d + "tmp");
  fidopath = d;
  temppath = d + "tmp/";
  TNodeList nl;
  TNodeListItem nodes, points;
  nodes.flistfile = "nodelist.###", nodes.fnumber = 1, nodes.fformat = nlNodelist, nodes.fzone = 2;
  points.flistfile = "points.###", points.fnumber = 1, points.fformat = nlPointBoss, points.fzone = 2;
  nl.add(nodes);
  nl.add(points);
  NodeIndexResult r;
  for (auto _ : state) {
    r = buildnodeindex(nl, d + "NODELIST.IDX", d + "NODEUSER.IDX", nullptr);
    if (!r.ok) state.SkipWithError("index not written");
  }
  state.counters["nets"] = static_cast<double>(r.nets);
  state.counters["names"] = static_cast<double>(r.names);
  temppath.clear();
}
BENCHMARK(BM_NodelistIndex)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

}  // namespace dunrik
