// New slots appended through the mapped end of a table's file: a process
// that ends without closing keeps every finished append, the recovery
// drops only the never-written slots of the reserve, and a disk that has
// no room for the reserve lets the appends go on by write() until it is
// full, with the failure reported and nothing lost.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "database/dberror.h"
#include "ix_testutil.h"

namespace dunrik {
namespace {

class TailAppend : public IxTest {
 protected:
  // Table "T": NAME (20, indexed) and NUM.
  std::string make()
  {
    exprs["T"] = {"NAME"};
    return create("T", {{"NAME", dbTypString, 20}, {"NUM", dbTypInt, 4}});
  }
  static std::string name_of(int i) { return "n" + std::to_string(i * 7919 % 10007); }
  static void put(DB db, int i)
  {
    dbappend(db);
    dbwritestr(db, "NAME", name_of(i));
    dbwriteint(db, "NUM", i);
    dbflush(db);
  }
  // Every record i = 1..n is there once with its fields, in both orders,
  // and the files are sound.
  void expect_all(const std::string& p, int n)
  {
    DB db = open(p);
    EXPECT_EQ(db_check(*db), "");
    EXPECT_EQ(dbreccount(db), n);
    std::vector<int> seen(static_cast<size_t>(n) + 1, 0);
    dbsetindex(db, 0);
    for (dbgotop(db); !dbeof(db); dbnext(db)) {
      const int i = dbreadint(db, "NUM");
      ASSERT_TRUE(i >= 1 && i <= n) << i;
      EXPECT_EQ(dbreadstr(db, "NAME"), name_of(i));
      ++seen[static_cast<size_t>(i)];
    }
    for (int i = 1; i <= n; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], 1) << i;
    dbsetindex(db, 1);
    EXPECT_EQ(static_cast<int>(walk(db).size()), n);
    dbclose(db);
  }
  int64_t slots_end(const std::string& p, int n)
  {
    const std::string h = slurp(p + ".DB1").substr(0, 64);
    const auto* b = reinterpret_cast<const uint8_t*>(h.data());
    return db_get16(b + 36) + int64_t{n} * db_get16(b + 34);
  }
};

// Runs work in a child process that ends with _exit (no close, as a killed
// one); the child's exit code.
template <class F>
int in_child(F work)
{
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    int code = 0;
    try {
      code = work();
    } catch (...) {
      code = 90;
    }
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

TEST_F(TailAppend, AppendsOfAProcessThatEndsWithoutCloseAreAllThere)
{
  const std::string p = make();
  constexpr int n = 3000;
  const int code = in_child([&] {
    DB db = open(p);
    for (int i = 1; i <= n; ++i) put(db, i);
    // 2: the appends went through the mapped end (its reserve is there).
    return db->dbfile.tail_active() ? 2 : 1;
  });
  ASSERT_TRUE(code == 1 || code == 2) << code;
  if (code == 2) {
    EXPECT_GT(fsize(p + ".DB1"), slots_end(p, n));
  }
  expect_all(p, n);
  // The close cut the file to its slots, and the next open finds it clean.
  EXPECT_EQ(fsize(p + ".DB1"), slots_end(p, n));
  EXPECT_EQ(slurp(p + ".DB1").at(kDbChangeByte), 0);
  console.clear();
  expect_all(p, n);
  EXPECT_EQ(console, "");
}

TEST_F(TailAppend, RecoveryDropsOnlyTheUnwrittenSlotsOfTheReserve)
{
  // Three records on disk; behind them what a crash may leave: slots with
  // a whole record (W), with only their body (B: first 8 bytes zero) and
  // zero slots (Z). mark: the first slot of the reserve in the header.
  struct Case {
    int32_t mark;
    std::string tail;
    int32_t recs;  // slots after the recovery
  };
  const Case cases[] = {
      {4, "BZZ", 3},  // the append being written when the process died
      {4, "WZ", 4},   // a finished append, then the rest of the reserve
      {4, "WBZ", 4},
      {5, "ZZ", 4},   // a slot before the reserve stays, zero or not
      {0, "Z", 4},    // without the mark no slot is dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mark) + " " + c.tail);
    std::filesystem::remove(path("T.DB1"));
    std::filesystem::remove(path("T.IX1"));
    const std::string p = make();
    DB db = open(p);
    for (int i = 1; i <= 3; ++i) put(db, i);
    dbclose(db);
    std::string f = slurp(p + ".DB1");
    const auto* hb = reinterpret_cast<const uint8_t*>(f.data());
    const size_t recsize = db_get16(hb + 34);
    const std::string rec3 = f.substr(f.size() - recsize);
    for (char t : c.tail) {
      std::string s(recsize, '\0');
      if (t != 'Z') s = rec3;
      if (t == 'W') s[1] = static_cast<char>(s[1] + 10);  // another internal number
      if (t == 'B') std::memset(s.data(), 0, 8);
      f += s;
    }
    f[kDbChangeByte] = 1;
    db_put32(reinterpret_cast<uint8_t*>(f.data()) + kDbTailByte, c.mark);
    {
      std::ofstream out(p + ".DB1", std::ios::binary | std::ios::trunc);
      out << f;
    }
    db = open(p);
    EXPECT_EQ(dbphysrecs(db), c.recs);
    EXPECT_EQ(db_check(*db), "");
    dbclose(db);
    EXPECT_EQ(fsize(p + ".DB1"), slots_end(p, c.recs));
    EXPECT_EQ(db_get32(reinterpret_cast<const uint8_t*>(slurp(p + ".DB1").data()) + kDbTailByte), 0);
  }
}

TEST_F(TailAppend, NoRoomForTheReserveFailsOnlyTheAppendThatFindsNoRoom)
{
  // A file-size limit stands in for the full disk: the reserve finds no
  // room long before the records do. The child counts the finished
  // appends until the first failure.
  const std::string p = make();
  DB db = open(p);
  put(db, 1);
  dbclose(db);
  const int64_t limit = fsize(p + ".DB1") + 20000;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int code = in_child([&] {
    close(fds[0]);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    setrlimit(RLIMIT_FSIZE, &rl);
    DB d = open(p);
    int done = 1;
    try {
      for (int i = 2; i <= 5000; ++i) {
        put(d, i);
        done = i;
      }
    } catch (const DbIoError&) {
    }
    if (write(fds[1], &done, sizeof done) != static_cast<ssize_t>(sizeof done)) return 3;
    try {
      dbclose(d);
    } catch (const DbError&) {
    }
    return done < 5000 ? 0 : 4;
  });
  close(fds[1]);
  int done = 0;
  ASSERT_EQ(read(fds[0], &done, sizeof done), static_cast<ssize_t>(sizeof done));
  close(fds[0]);
  ASSERT_EQ(code, 0) << "child: " << code;
  EXPECT_GT(done, 100);
  console.clear();
  expect_all(p, done);
}

}  // namespace
}  // namespace dunrik
