// The B-tree index: 200,000 records appended with their key inserted,
// 200,000 seeks (in insertion order, and in a random order that
// bench/btree_vs_sqlite.cpp shares), 200,000 deletes (each record sought by its key), and the
// rebuild of the index of a 200,000-record table. Keys are (i x 7919) mod
// 200003 for i = 1 to 200,000 (all distinct, in scrambled order);
// bench/btree_vs_sqlite.sh times SQLite on the same rows. The counters
// give the system calls that write and read per row (the close included).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "database/database.h"
#include "database/dberror.h"
#include "database/dbindex.h"
#include "lookup_order.h"

namespace dunrik {

namespace {

using benchrows::kRows;

// The engine's console text dropped; trace lines and the program end as
// the program has them.
class QuietDbOutput final : public SystemDbOutput {
 public:
  void console(std::string_view) override {}
};
QuietDbOutput quietoutput;

// Slots of the node cache: the application's 8,000 unless
// DUNRIK_BENCH_CACHE says otherwise (a slot holds one node of 218 bytes
// here, so 8,000 take about the memory of SQLite's default page cache).
uint16_t cache_pages()
{
  const char* s = std::getenv("DUNRIK_BENCH_CACHE");
  return static_cast<uint16_t>(s && std::atoi(s) > 0 ? std::atoi(s) : 8000);
}

int32_t key_of(int i)
{
  return static_cast<int32_t>(benchrows::key_of(i));
}

// Counts the write and read system calls of the process (of every kind:
// write, pwrite, read, pread), from /proc/self/io; stores through a mapped
// file are no system calls and are not counted.
class SyscallCount {
 public:
  SyscallCount() { start(); }
  void start() { base_ = now(); }
  void report(benchmark::State& state) const
  {
    const auto [r, w] = now();
    state.counters["writes_per_row"] = static_cast<double>(w - base_.second) / kRows;
    state.counters["reads_per_row"] = static_cast<double>(r - base_.first) / kRows;
  }

 private:
  static std::pair<int64_t, int64_t> now()
  {
    std::ifstream f("/proc/self/io");
    std::string key;
    int64_t v = 0, r = 0, w = 0;
    while (f >> key >> v) {
      if (key == "syscr:") r = v;
      if (key == "syscw:") w = v;
    }
    return {r, w};
  }
  std::pair<int64_t, int64_t> base_;
};

struct BenchTable {
  std::string dir;
  std::string path;

  BenchTable()
  {
    char tmpl[] = "/tmp/dunrik_bench_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
    path = dir + "/BENCH";
    dboutput.set(&quietoutput);
    dbseticp([](dbIndexCRec& r) {
      if (r.command == 1) r.indexnr = 1;
      if (r.command == 2) r.indexstr = "KEY";
    });
    dbFLP fl;
    dballocatefl(fl, 2);
    fl->feld[1].fname = "KEY";
    fl->feld[1].ftyp = dbTypInt;
    fl->feld[1].fsize = 4;
    fl->feld[2].fname = "NAME";
    fl->feld[2].ftyp = dbTypString;
    fl->feld[2].fsize = 20;
    dbcreate(path, *fl);
  }
  ~BenchTable() { std::filesystem::remove_all(dir); }

  void fill()
  {
    DB db = nullptr;
    dbopen(db, path, dbFlagIndexed);
    for (int i = 1; i <= kRows; ++i) {
      dbappend(db);
      dbwriteint(db, "KEY", key_of(i));
      dbwritestr(db, "NAME", "row " + std::to_string(i));
    }
    dbclose(db);
  }
};

void BM_IndexInsert(benchmark::State& state)
{
  dbsetindexcache(cache_pages());
  SyscallCount calls;
  for (auto _ : state) {
    state.PauseTiming();
    BenchTable t;
    calls.start();
    state.ResumeTiming();
    t.fill();
  }
  calls.report(state);
  state.SetItemsProcessed(state.iterations() * kRows);
}

// 200,000 seeks in the order the rows were inserted (rows 1 to 200,000),
// or in the shared random order.
void lookups(benchmark::State& state, const std::vector<int>& order)
{
  dbsetindexcache(cache_pages());
  BenchTable t;
  t.fill();
  DB db = nullptr;
  dbopen(db, t.path, dbFlagIndexed);
  SyscallCount calls;
  for (auto _ : state) {
    int64_t sum = 0;
    for (const int i : order) {
      dbseek(db, 1, dblongstr(key_of(i)));
      if (!dbfound()) std::abort();
      sum += dbrecno(db);
    }
    benchmark::DoNotOptimize(sum);
  }
  calls.report(state);
  dbclose(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_IndexLookup(benchmark::State& state)
{
  std::vector<int> order(kRows);
  for (int i = 0; i < kRows; ++i) order[i] = i + 1;
  lookups(state, order);
}

void BM_IndexLookupRandom(benchmark::State& state)
{
  lookups(state, benchrows::random_order());
}

void BM_IndexDelete(benchmark::State& state)
{
  dbsetindexcache(cache_pages());
  SyscallCount calls;
  for (auto _ : state) {
    state.PauseTiming();
    BenchTable t;
    t.fill();
    calls.start();
    state.ResumeTiming();
    DB db = nullptr;
    dbopen(db, t.path, dbFlagIndexed);
    for (int i = 1; i <= kRows; ++i) {
      dbseek(db, 1, dblongstr(key_of(i)));
      if (!dbfound()) std::abort();
      dbdelete(db);
    }
    if (dbreccount(db) != 0) std::abort();
    dbclose(db);
  }
  calls.report(state);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_IndexRebuild(benchmark::State& state)
{
  dbsetindexcache(cache_pages());
  BenchTable t;
  t.fill();
  for (auto _ : state) {
    std::filesystem::remove(t.path + ".IX1");
    DB db = nullptr;
    dbopen(db, t.path, dbFlagIndexed);  // builds the index
    dbclose(db);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

BENCHMARK(BM_IndexInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_IndexLookup)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_IndexLookupRandom)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_IndexDelete)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_IndexRebuild)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace dunrik
