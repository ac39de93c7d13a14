// A child process appends and rewrites records and is killed with SIGKILL
// at random moments. After each kill the table opens (after the repair
// where one is due), every record whose write had returned is there and
// intact, and no internal number is handed out twice.
#include <csignal>
#include <map>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "db_testutil.h"

namespace dunrik {

namespace {

// What the child reports through its pipe.
struct Msg {
  int32_t kind;  // 1 write begins, 2 write returned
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

[[noreturn]] void child(const std::string& p, int fd, std::map<int32_t, std::pair<int32_t, int32_t>> rows,
                        unsigned seed, bool suspended)
{
  try {
    std::mt19937 rng(seed);
    DB db = nullptr;
    dbopen(db, p, 0);
    if (suspended) dbstophu(db);
    auto send = [&](int32_t kind, int32_t inr, int32_t ver) {
      Msg m{kind, inr, ver};
      if (write(fd, &m, sizeof m) != static_cast<ssize_t>(sizeof m)) _exit(4);
    };
    for (int op = 0; op < 100000; ++op) {
      if (rows.empty() || rng() % 3 == 0) {
        dbappend(db);
        int32_t inr = dbreadintn(db, 0);
        put(db, inr, 0);
        send(1, inr, 0);
        dbflush(db);
        send(2, inr, 0);
        rows[inr] = {dbrecno(db), 0};
      } else {
        auto it = rows.begin();
        std::advance(it, static_cast<long>(rng() % rows.size()));
        auto& [recno, ver] = it->second;
        dbgo(db, recno);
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

}  // namespace

TEST_F(DbTest, KilledWriterLosesNothingThatReturned)
{
  const std::string p = create("K", {{"NAME", dbTypString, 20}, {"VER", dbTypInt, 4}, {"TEXT", dbTypExtern, 0}});
  std::map<int32_t, std::pair<int32_t, int32_t>> rows;  // inr -> (recno, version returned)
  std::mt19937 rng(8);
  int repairs = 0;
  for (int round = 0; round < 36 && !HasFailure(); ++round) {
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
    std::map<int32_t, int32_t> done, pending;  // inr -> version
    auto take = [&](const Msg& m) {
      if (m.kind == 1) {
        pending[m.inr] = m.ver;
      } else {
        done[m.inr] = m.ver;
        pending.erase(m.inr);
      }
    };
    const int returned_before_kill = static_cast<int>(rng() % 60) + 1;
    int returned = 0;
    Msg m;
    while (returned < returned_before_kill && read(fds[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m)) {
      take(m);
      if (m.kind == 2) ++returned;
    }
    if (rng() % 2) usleep(rng() % 400);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself: " << WEXITSTATUS(status);
    while (read(fds[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m)) take(m);
    close(fds[0]);

    DB db = nullptr;
    try {
      dbopen(db, p, 0);
    } catch (const DbExit&) {
      ++repairs;
      dbopen(db, p, 0);
    }
    std::map<int32_t, std::pair<int32_t, int32_t>> found;  // inr -> (recno, version)
    for (dbgotop(db); !dbeof(db); dbnext(db)) {
      int32_t inr = dbreadintn(db, 0);
      int32_t ver = dbreadint(db, "VER");
      ASSERT_EQ(found.count(inr), 0u) << "internal number twice: " << inr;
      EXPECT_EQ(dbreadstr(db, "NAME"), name_of(inr, ver));
      EXPECT_EQ(dbreadxbytes(db, "TEXT"), text_of(inr, ver)) << inr;
      found[inr] = {dbrecno(db), ver};
    }
    for (auto& [inr, row] : rows) done.try_emplace(inr, row.second);
    for (auto [inr, ver] : done) {
      auto it = found.find(inr);
      ASSERT_NE(it, found.end()) << "lost record " << inr;
      auto pend = pending.find(inr);
      int32_t got = it->second.second;
      EXPECT_TRUE(got == ver || (pend != pending.end() && got == pend->second)) << inr;
    }
    for (auto [inr, row] : found) {
      if (done.count(inr) == 0) {
        EXPECT_EQ(pending.count(inr), 1u) << "unknown record " << inr;
      }
    }
    rows = found;
    // New records get numbers above every number in use.
    dbappend(db);
    EXPECT_GT(dbreadintn(db, 0), rows.empty() ? 0 : rows.rbegin()->first);
    put(db, dbreadintn(db, 0), 0);
    rows[dbreadintn(db, 0)] = {dbrecno(db), 0};
    dbclose(db);
  }
  EXPECT_GT(repairs, 0);
}

}  // namespace dunrik
