// The reply tree of one large thread and the rebuild of the reference
// index. The thread: a root with FANOUT (500) answers, each the head of a
// chain DEPTH (40) deep, so FANOUT x DEPTH + 1 messages (20,001), imported
// untimed; then the tree is built from the root (timed). The reference
// index is rebuilt (timed) over that thread and DUNRIK_TREE_EXTRA (179,999)
// further messages, each answering an earlier one of its own threads of
// about 50: 200,000 in all. The size comes from DUNRIK_TREE_FANOUT and
// DUNRIK_TREE_DEPTH. bench/replytree_vs_neomutt.sh runs it beside neomutt
// and notmuch.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "browser/replytree.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/bezugrebuild.h"
#include "msgbase/import.h"
#include "msgbase/schema.h"
#include "msgbase/spamfilter.h"
#include "msgformat/header.h"
#include "sendbase.h"

namespace dunrik {
namespace {

int envint(const char* name, int def)
{
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : def;
}

std::string msg(const std::string& id, const std::string& ref, int n)
{
  char eda[32];
  std::snprintf(eda, sizeof eda, "2026%02d%02d%02d%02d00", 1 + n / 40000 % 12, 1 + n / 1440 % 28, n / 60 % 24, n % 60);
  std::string h = "EMP: /BENCH/TREE\r\nABS: a@example.org\r\nBET: " + std::string(ref.empty() ? "" : "Re: ") +
                  "Thread\r\nEDA: " + eda + "W+0\r\nMID: " + id + "\r\n";
  if (!ref.empty()) h += "BEZ: " + ref + "\r\n";
  return h + "LEN: 6\r\n\r\ntext\r\n";
}

struct TreeBase {
  bench::SendBenchBase base{"tree"};
  int32_t root = 0;
  TreeBase(int fanout, int depth, int extra = 0)
  {
    std::string b = msg("root@bench", "", 0);
    int n = 1;
    for (int f = 0; f < fanout; ++f)
      for (int d = 0; d < depth; ++d, ++n)
        b += msg("m" + std::to_string(f) + "." + std::to_string(d) + "@bench",
                 d ? "m" + std::to_string(f) + "." + std::to_string(d - 1) + "@bench" : "root@bench", n);
    for (int e = 0; e < extra; ++e, ++n)
      b += msg("x" + std::to_string(e) + "@bench",
               e % 50 ? "x" + std::to_string(e - 1 - e * 7 % (e % 50)) + "@bench" : "", n);
    std::ofstream(base.dir + "/TREE.ZER", std::ios::binary) << b;
    if (!puffereinlesen(base.dir + "/TREE.ZER", "", false, false, false, 0)) std::abort();
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase) && !root; dbskip(mbase, 1))
      if (dbreadstrn(mbase, mb_msgid) == formmsgid("root@bench")) root = dbrecno(mbase);
  }
  ~TreeBase() { closespamfilter(); }
};

void BM_ReplyTreeOfOneThread(benchmark::State& state)
{
  TreeBase base(envint("DUNRIK_TREE_FANOUT", 500), envint("DUNRIK_TREE_DEPTH", 40));
  for (auto _ : state) {
    dbgo(mbase, base.root);
    rtstate.kombrett = dbreadstrn(mbase, mb_brett);
    std::string betr = dbreadstrn(mbase, mb_betreff);
    const auto t0 = std::chrono::steady_clock::now();
    bezbaum(betr);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    state.counters["lines"] = static_cast<double>(rtstate.replytreeitems.size());
    clearreplytree();
  }
}
BENCHMARK(BM_ReplyTreeOfOneThread)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReferenceIndexRebuild(benchmark::State& state)
{
  TreeBase base(envint("DUNRIK_TREE_FANOUT", 500), envint("DUNRIK_TREE_DEPTH", 40),
                envint("DUNRIK_TREE_EXTRA", 179999));
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    bezugneuaufbau();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    state.counters["records"] = dbreccount(bezbase);
    state.counters["messages"] = dbreccount(mbase);
  }
}
BENCHMARK(BM_ReferenceIndexRebuild)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dunrik
