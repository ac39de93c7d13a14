// Node lookups and the difference tool on the files that
// bench/nodelookup_vs_peers.sh writes into DUNRIK_NL_DIR:
//  BM_LookupKeptOpen     every address of addrs.txt looked up, the index
//                        kept open over the run
//  BM_LookupOpenedPerCall the same, the index opened for each lookup
//  BM_LookupHashMap      the floor: the same addresses in a hash map of
//                        the list's lines, built beforehand
//  BM_SaprelApply        NODEDIFF.052 applied to a copy of NODELIST.045
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/upcalls.h"
#include "base/settings.h"
#include "nodelist/nodeindex.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelookup.h"
#include "nodelist/saprel.h"

namespace dunrik {

namespace {

// Empty when the variable is unset, which the callers test for; otherwise it ends in a slash, so
// file names are appended directly.
std::string nldir()
{
  const char* dir = std::getenv("DUNRIK_NL_DIR");
  return dir ? std::string(dir) + "/" : std::string();
}

// One entry per line, taken as it stands: nothing is trimmed and blank lines count as addresses. A
// file that can't be opened gives an empty list.
std::vector<std::string> addresses(const std::string& d)
{
  std::vector<std::string> a;
  std::ifstream f(d + "addrs.txt");
  for (std::string l; std::getline(f, l);) a.push_back(l);
  return a;
}

// The index of NODELIST.045 built and opened once.
bool openindex(const std::string& d)
{
  // The library may call a benchmark function several times, and both lookup benchmarks share the
  // global nodelist, so only the first call builds. Later calls ignore d and just report whether
  // the index is open, also after a failed build.
  static bool done = false;
  if (done) return nodelist && nodelist->fopen;
  done = true;
  std::filesystem::create_directories(d + "tmp");
  fidopath = d;
  temppath = d + "tmp/";
  defaultzone = 2;
  nodelist = std::make_unique<TNodeList>();
  TNodeListItem it;
  it.flistfile = "NODELIST.###", it.fnumber = 45, it.fformat = nlNodelist, it.fzone = 2;
  nodelist->add(it);
  if (!buildnodeindex(*nodelist, d + "NODELIST.IDX", d + "NODEUSER.IDX", nullptr).ok) return false;
  opennodeindex(d + "NODELIST.IDX");
  return nodelist->fopen;
}

void lookups(benchmark::State& state, bool keep)
{
  const std::string d = nldir();
  if (d.empty() || !openindex(d)) {
    state.SkipWithError("DUNRIK_NL_DIR is not set or its list not indexed");
    return;
  }
  const std::vector<std::string> a = addresses(d);
  int64_t found = 0;
  for (auto _ : state) {
    // Reset in each pass, so the counter reports the hits of one pass and not a sum that grows
    // with the iterations.
    found = 0;
    // Inside the timed loop: this variant pays for keeping the index open and releasing it once
    // per pass, not once per address.
    if (keep) keepnodeindexopen();
    nodeinfo ni;
    for (const std::string& s : a) {
      getnodeinfo(s, ni, 1);
      found += ni.found;
    }
    if (keep) keepnodeindexclosed();
  }
  state.counters["lookups"] = static_cast<double>(a.size());
  state.counters["found"] = static_cast<double>(found);
}

void BM_LookupKeptOpen(benchmark::State& state) { lookups(state, true); }
void BM_LookupOpenedPerCall(benchmark::State& state) { lookups(state, false); }

void BM_LookupHashMap(benchmark::State& state)
{
  const std::string d = nldir();
  if (d.empty()) {
    state.SkipWithError("DUNRIK_NL_DIR is not set");
    return;
  }
  std::unordered_map<std::string, std::string> lines;
  std::ifstream f(d + "NODELIST.045", std::ios::binary);
  int zone = 0, net = 0;
  for (std::string l; std::getline(f, l);) {
    // The file is read in binary mode and getline cuts only at the line feed, so the carriage
    // return of a CRLF ending is still there.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.empty() || l[0] == ';') continue;
    const std::string kw = l.substr(0, l.find(','));
    // The number follows the first comma: "Host,240,..." has a keyword of 4 characters, so reading
    // starts at offset 5 and gives 240; ",5,..." has an empty keyword, starts at offset 1 and
    // gives 5.
    const int nr = std::atoi(l.c_str() + kw.size() + 1);
    // A zone line also sets the net, so a node 5 listed directly under zone 2 gets the key "2:2/5"
    // until a region or host line changes the net.
    if (kw == "Zone") zone = net = nr;
    else if (kw == "Region" || kw == "Host") net = nr;
    // Zone, region and host lines only set the context and get no entry of their own. With a
    // repeated address, emplace keeps the first line.
    if (kw != "Zone" && kw != "Region" && kw != "Host")
      lines.emplace(std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(nr), l);
  }
  const std::vector<std::string> a = addresses(d);
  int64_t found = 0;
  for (auto _ : state) {
    found = 0;
    nodeinfo ni;
    for (const std::string& s : a) {
      const auto it = lines.find(s);
      if (it == lines.end()) continue;
      // Cleared for each hit, so no field of the previous node carries over. Parsing the line is
      // part of the measured time; a miss costs only the hash lookup.
      ni = nodeinfo{};
      setinfo(it->second, ni);
      ++found;
    }
  }
  state.counters["found"] = static_cast<double>(found);
}

void BM_SaprelApply(benchmark::State& state)
{
  const std::string d = nldir();
  if (d.empty()) {
    state.SkipWithError("DUNRIK_NL_DIR is not set");
    return;
  }
  const std::string w = d + "apply/";
  std::filesystem::create_directories(w);
  for (auto _ : state) {
    state.PauseTiming();
    // Every pass starts from the same unpatched list, with the copying left out of the time.
    // Working in apply/ keeps the list that the lookup benchmarks read unchanged.
    std::filesystem::copy_file(d + "NODELIST.045", w + "NODELIST.045", std::filesystem::copy_options::overwrite_existing);
    state.ResumeTiming();
    processlist(w + "NODELIST.045", d + "NODEDIFF.052");
  }
}

BENCHMARK(BM_LookupKeptOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupOpenedPerCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupHashMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaprelApply)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace dunrik
