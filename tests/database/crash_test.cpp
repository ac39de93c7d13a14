// A child process appends, rewrites (external field included) and deletes
// records of a table with two indexes, some rounds with header writes
// suspended, and is killed with SIGKILL at random moments. After each kill
// the table opens, every operation that had returned is there and intact,
// no internal number is handed out twice, both indexes agree with the
// table, and the structural check of .DB1, .EB1 and .IX1 finds nothing.
//
// DUNRIK_KILLS sets the number of kills (36 by default);
// tests/database/kill_run.sh runs 1,000.
#include <csignal>
#include <cstdlib>
#include <map>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "ix_testutil.h"

namespace dunrik {

namespace {

// What the child reports through its pipe.
struct Msg {
  int32_t kind;  // 1 write begins, 2 write returned, 3 delete begins, 4 delete returned
  int32_t inr;
  int32_t ver;
};

std::string text_of(int32_t inr, int32_t ver)
{
  std::string s(static_cast<size_t>((inr * 131 + ver * 17) % 700), '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(inr + ver + static_cast<int32_t>(i));
  return s;
}

std::string name_of(int32_t inr, int32_t ver)
{
  return std::to_string(inr) + "v" + std::to_string(ver);
}

void put(DB db, int32_t inr, int32_t ver)
{
  dbwritestr(db, "NAME", name_of(inr, ver));
  dbwriteint(db, "VER", ver);
  std::string t = text_of(inr, ver);
  dbwritex(db, "TEXT", static_cast<uint32_t>(t.size()), t.data());
}

using Rows = std::map<int32_t, std::pair<int32_t, int32_t>>;  // inr -> (recno, version)

[[noreturn]] void child(const std::string& p, int fd, Rows rows, unsigned seed, bool suspended)
{
  try {
    std::mt19937 rng(seed);
    DB db = nullptr;
    dbopen(db, p, dbFlagIndexed);
    dbsetindex(db, 0);
    if (suspended) dbstophu(db);
    auto send = [&](int32_t kind, int32_t inr, int32_t ver) {
      Msg m{kind, inr, ver};
      if (write(fd, &m, sizeof m) != static_cast<ssize_t>(sizeof m)) _exit(4);
    };
    for (int op = 0; op < 100000; ++op) {
      const unsigned what = rng() % 8;
      if (rows.size() < 5 || what < 3) {
        dbappend(db);
        int32_t inr = dbreadintn(db, 0);
        put(db, inr, 0);
        send(1, inr, 0);
        dbflush(db);
        send(2, inr, 0);
        rows[inr] = {dbrecno(db), 0};
        continue;
      }
      auto it = rows.begin();
      std::advance(it, static_cast<long>(rng() % rows.size()));
      auto& [recno, ver] = it->second;
      dbgo(db, recno);
      if (what < 5) {
        send(3, it->first, ver);
        dbdelete(db);
        send(4, it->first, ver);
        rows.erase(it);
      } else if (what < 6) {
        // Only the external field changes.
        std::string t = text_of(it->first, ver + 1) + "x";
        send(1, it->first, -(ver + 1));
        dbwritex(db, "TEXT", static_cast<uint32_t>(t.size()), t.data());
        dbflush(db);
        send(2, it->first, -(ver + 1));
        rows.erase(it);  // no longer in the plain form; left alone from now on
      } else {
        put(db, it->first, ver + 1);
        send(1, it->first, ver + 1);
        dbflush(db);
        ++ver;
        send(2, it->first, ver);
      }
    }
    _exit(0);
  } catch (...) {
    _exit(3);
  }
}

int kills()
{
  const char* s = std::getenv("DUNRIK_KILLS");
  int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 36;
}

}  // namespace

class Crash : public IxTest {};

TEST_F(Crash, KilledWriterLosesNothingAndLeavesSoundFiles)
{
  exprs["K"] = {"NAME", "VER"};
  const std::string p = create("K", {{"NAME", dbTypString, 20}, {"VER", dbTypInt, 4}, {"TEXT", dbTypExtern, 0}});
  dbsetindexcache(20);
  Rows rows;
  // Records whose external field was rewritten alone: inr -> (ver, ok forms)
  std::map<int32_t, std::pair<int32_t, int32_t>> xonly;
  std::mt19937 rng(8);
  const int total = kills();
  int recovered = 0;
  for (int round = 0; round < total && !HasFailure(); ++round) {
    SCOPED_TRACE(round);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const bool suspended = round % 3 == 1;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      child(p, fds[1], rows, static_cast<unsigned>(round), suspended);
    }
    close(fds[1]);
    // inr -> version; a negative version is an external-only rewrite.
    std::map<int32_t, int32_t> done, pending, gone, going;
    auto take = [&](const Msg& m) {
      if (m.kind == 1) pending[m.inr] = m.ver;
      else if (m.kind == 2) done[m.inr] = m.ver, pending.erase(m.inr);
      else if (m.kind == 3) going[m.inr] = m.ver;
      else gone[m.inr] = m.ver, going.erase(m.inr);
    };
    const int returned_before_kill = static_cast<int>(rng() % 60) + 1;
    int returned = 0;
    Msg m;
    while (returned < returned_before_kill && read(fds[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m)) {
      take(m);
      if (m.kind == 2 || m.kind == 4) ++returned;
    }
    if (rng() % 2) usleep(rng() % 400);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself: " << WEXITSTATUS(status);
    while (read(fds[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m)) take(m);
    close(fds[0]);

    console.clear();
    if (slurp(p + ".DB1").at(43) != 0) ++recovered;
    DB db = nullptr;
    dbopen(db, p, dbFlagIndexed);  // no program stop: the crash is recovered
    ASSERT_EQ(db_check(*db), "");
    EXPECT_EQ(console, "");
    dbsetindex(db, 0);
    Rows found;
    std::map<int32_t, std::string> xfound;
    for (dbgotop(db); !dbeof(db); dbnext(db)) {
      int32_t inr = dbreadintn(db, 0);
      int32_t ver = dbreadint(db, "VER");
      ASSERT_EQ(found.count(inr), 0u) << "internal number twice: " << inr;
      EXPECT_EQ(dbreadstr(db, "NAME"), name_of(inr, ver));
      found[inr] = {dbrecno(db), ver};
      xfound[inr] = dbreadxbytes(db, "TEXT");
    }
    // Everything before this round, and what returned in it.
    for (auto& [inr, row] : rows) done.try_emplace(inr, row.second);
    for (auto& [inr, v] : xonly) done.try_emplace(inr, v.first);
    for (auto [inr, ver] : done) {
      if (gone.count(inr)) continue;
      auto it = found.find(inr);
      if (going.count(inr) && it == found.end()) continue;
      ASSERT_NE(it, found.end()) << "lost record " << inr;
      auto pend = pending.find(inr);
      auto ok = [&, inr = inr](int32_t v) {
        if (v >= 0) return it->second.second == v && xfound[inr] == text_of(inr, v);
        return xfound[inr] == text_of(inr, -v) + "x";
      };
      EXPECT_TRUE(ok(ver) || (pend != pending.end() && ok(pend->second))) << inr;
    }
    for (auto [inr, v] : gone) EXPECT_EQ(found.count(inr), 0u) << "deleted record back " << inr;
    for (auto& [inr, row] : found)
      if (done.count(inr) == 0) {
        EXPECT_EQ(pending.count(inr), 1u) << "unknown record " << inr;
      }
    // Both indexes hold every record once, in key order.
    for (int nr = 1; nr <= 2; ++nr) {
      dbsetindex(db, static_cast<uint16_t>(nr));
      std::vector<int32_t> order = walk(db);
      EXPECT_EQ(order.size(), found.size());
    }
    dbsetindex(db, 0);
    // The next round starts from what is there; external-only rewrites are
    // remembered by their text.
    rows.clear();
    xonly.clear();
    for (auto& [inr, row] : found) {
      if (xfound[inr] == text_of(inr, row.second)) rows[inr] = row;
      else if (!xfound[inr].empty() && xfound[inr].back() == 'x') xonly[inr] = {-(row.second + 1), 0};
      else rows[inr] = row;
    }
    // New records get numbers above every number in use.
    dbappend(db);
    EXPECT_GT(dbreadintn(db, 0), found.empty() ? 0 : found.rbegin()->first);
    put(db, dbreadintn(db, 0), 0);
    rows[dbreadintn(db, 0)] = {dbrecno(db), 0};
    dbclose(db);
  }
  EXPECT_GT(recovered, 0);
  if (total >= 1000) std::printf("kills %d, opens after a crash %d\n", total, recovered);
}

}  // namespace dunrik
