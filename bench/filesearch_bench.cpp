// The file-list search and the nodelist browser's scan on the files that
// bench/filesearch_bench.sh writes:
//  BM_FileSearch  every list of DUNRIK_FL_DIR/FILELIST.CFG searched for
//                 DUNRIK_FL_TERM, case ignored, the result to /dev/null
//  BM_NodeScan    every list of DUNRIK_NS_DIR (nodelist format) read with
//                 the sysop condition DUNRIK_NS_SYSOP
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/settings.h"
#include "nodelist/nodelistcfg.h"
#include "services/filesearch.h"
#include "services/nodebrowser.h"

namespace dunrik {
namespace {

std::string env(const char* name, const char* def)
{
  const char* v = std::getenv(name);
  return v ? v : def;
}

// The directory named by variable, as the Fido directory; "" (the
// benchmark skipped) when the variable is not set.
std::string usedir(benchmark::State& state, const char* variable)
{
  const std::string dir = env(variable, "");
  if (dir.empty())
    state.SkipWithError("the directory variable is not set");
  else
    fidopath = dir + "/";
  return dir;
}

void BM_FileSearch(benchmark::State& state)
{
  if (usedir(state, "DUNRIK_FL_DIR").empty()) return;
  nodelist.reset();
  const std::string term = env("DUNRIK_FL_TERM", "zip");
  int found = 0;
  for (auto _ : state) {
    std::FILE* out = std::fopen("/dev/null", "wb");
    found = searchfilelists(term, true, false, out, {}).found;
    std::fclose(out);
  }
  state.counters["found"] = found;
}
BENCHMARK(BM_FileSearch)->Unit(benchmark::kMillisecond);

void BM_NodeScan(benchmark::State& state)
{
  const std::string dir = usedir(state, "DUNRIK_NS_DIR");
  if (dir.empty()) return;
  defaultzone = 2;
  TNodeList nl;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    TNodeListItem it;
    it.flistfile = e.path().filename().string();
    it.fformat = nlNodelist;
    nl.add(it);
  }
  NodeBRec r;
  r.sysop = env("DUNRIK_NS_SYSOP", "muster");
  const NodeScanFilter f = scanfilter(r);
  NodeScanProgress p;
  long polls = 0;
  p.escape = [&] { return ++polls < 0; };  // polled per line, as the dialog does
  std::size_t found = 0;
  for (auto _ : state) found = scannodelists(nl, f, p).lines.size();
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_NodeScan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dunrik
