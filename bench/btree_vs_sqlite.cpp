// SQLite's side of bench/btree_vs_sqlite.sh, through the C API with
// prepared statements and one call per row, on the rows of
// bench/btree_bench.cpp: keys (i x 7919) mod 200003 for i = 1 to 200,000
// with a short text per row.
//   mode "tx":  all inserts in one transaction, all lookups in one read
//               transaction, all deletes in one transaction (the default
//               rollback journal),
//   mode "wal": autocommit with journal_mode=WAL and synchronous=OFF: each
//               insert, lookup and delete its own transaction, safe
//               against a killed process.
// The lookups run twice: in insertion order ("lookup") and in the random
// order of lookup_order.h ("lookuprandom"). The index rebuild is one CREATE
// INDEX in both. Prints "insert", "lookup", "lookuprandom", "rebuild" and
// "delete", each with wall and CPU milliseconds.
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lookup_order.h"

namespace {

using benchrows::kRows;
using benchrows::key_of;

void check(int rc, sqlite3* db, const char* what)
{
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

void exec(sqlite3* db, const char* sql)
{
  check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

double ms_since(std::chrono::steady_clock::time_point t)
{
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// CPU time of the process (user and system) in milliseconds: on a loaded
// machine the steadier figure.
double cpums()
{
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s tx|wal file\n", argv[0]);
    return 2;
  }
  const bool wal = std::strcmp(argv[1], "wal") == 0;
  sqlite3* db = nullptr;
  check(sqlite3_open(argv[2], &db), db, "open");
  if (wal) {
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=OFF");
  }
  exec(db, "CREATE TABLE t(k INTEGER, name TEXT)");
  exec(db, "CREATE INDEX ik ON t(k)");

  sqlite3_stmt* ins = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO t(k, name) VALUES(?, ?)", -1, &ins, nullptr), db, "prepare");
  auto t0 = std::chrono::steady_clock::now();
  double c0 = cpums();
  if (!wal) exec(db, "BEGIN");
  std::string name;
  for (int i = 1; i <= kRows; ++i) {
    name = "row " + std::to_string(i);
    sqlite3_bind_int64(ins, 1, key_of(i));
    sqlite3_bind_text(ins, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    check(sqlite3_step(ins), db, "insert");
    sqlite3_reset(ins);
  }
  if (!wal) exec(db, "COMMIT");
  std::printf("insert %.1f %.1f\n", ms_since(t0), cpums() - c0);
  sqlite3_finalize(ins);

  sqlite3_stmt* sel = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT rowid FROM t WHERE k = ?", -1, &sel, nullptr), db, "prepare");
  std::vector<int> inorder(kRows);
  for (int i = 0; i < kRows; ++i) inorder[i] = i + 1;
  const std::vector<int> randomorder = benchrows::random_order();
  const std::vector<int>* shuffled = &randomorder;
  const std::vector<int>* insertion = &inorder;
  for (const auto& [label, order] : {std::pair{"lookup", insertion}, std::pair{"lookuprandom", shuffled}}) {
    t0 = std::chrono::steady_clock::now();
    c0 = cpums();
    if (!wal) exec(db, "BEGIN");
    long long sum = 0;
    for (const int i : *order) {
      sqlite3_bind_int64(sel, 1, key_of(i));
      if (sqlite3_step(sel) != SQLITE_ROW) {
        std::fprintf(stderr, "key %lld not found\n", key_of(i));
        return 1;
      }
      sum += sqlite3_column_int64(sel, 0);
      sqlite3_reset(sel);
    }
    if (!wal) exec(db, "COMMIT");
    std::printf("%s %.1f %.1f\n", label, ms_since(t0), cpums() - c0);
    if (sum == 0) return 1;
  }
  sqlite3_finalize(sel);

  exec(db, "DROP INDEX ik");
  t0 = std::chrono::steady_clock::now();
  c0 = cpums();
  exec(db, "CREATE INDEX ik ON t(k)");
  std::printf("rebuild %.1f %.1f\n", ms_since(t0), cpums() - c0);

  sqlite3_stmt* del = nullptr;
  check(sqlite3_prepare_v2(db, "DELETE FROM t WHERE k = ?", -1, &del, nullptr), db, "prepare");
  t0 = std::chrono::steady_clock::now();
  c0 = cpums();
  if (!wal) exec(db, "BEGIN");
  for (int i = 1; i <= kRows; ++i) {
    sqlite3_bind_int64(del, 1, key_of(i));
    check(sqlite3_step(del), db, "delete");
    if (sqlite3_changes(db) != 1) {
      std::fprintf(stderr, "key %lld not deleted\n", key_of(i));
      return 1;
    }
    sqlite3_reset(del);
  }
  if (!wal) exec(db, "COMMIT");
  std::printf("delete %.1f %.1f\n", ms_since(t0), cpums() - c0);
  sqlite3_finalize(del);
  sqlite3_close(db);
  return 0;
}
