// Packing a message store: which rows stay and go, the stored bytes of
// every survivor unchanged, a crossposted text stored once; and a packing
// stopped at each of its file steps (and killed at random moments) leaves
// every message readable after the next start's recovery.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "base/hooks.h"
#include "database/dberror.h"
#include "msgbase/import.h"
#include "msgbase/storepack.h"
#include "import_testutil.h"
#include "msgbase_testutil.h"
#include "platform/fileenv.h"

namespace dunrik {

namespace {

std::string zc(const std::string& emp, const std::string& id, int bodylen = 20)
{
  std::string h;
  size_t p = 0;
  for (size_t q; (q = emp.find(',', p)) != std::string::npos; p = q + 1) h += "EMP: " + emp.substr(p, q - p) + "\r\n";
  h += "EMP: " + emp.substr(p) + "\r\nABS: s@x.de (S)\r\nBET: b " + id + "\r\nEDA: 20261209120000W+0\r\nMID: " + id +
       "\r\n";
  std::string body = "body of " + id + " ";
  body += std::string(static_cast<size_t>(bodylen), static_cast<char>('a' + id.size() % 26)) + "\r\n";
  return h + "LEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

class StorePackTest : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    output.emplace(console, trace);
    wallclock.install([] { return std::time_t(1796904000); });
  }
  void TearDown() override
  {
    setfileenv(nullptr);
    MsgbaseTest::TearDown();
  }
  void import(const std::string& data)
  {
    spit(path("IN.ZER"), data);
    ASSERT_TRUE(puffereinlesen(path("IN.ZER"), "", false, false, false, 0));
  }
  // Sets a field of every row of message id.
  void setfield(const std::string& id, int field, int32_t value)
  {
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase))
      if (dbreadnstr(mbase, mb_betreff) == "b " + id) dbwritenint(mbase, field, value);
    dbflush(mbase);
  }
  // Row -> (id, stored bytes); every row must lie inside its store.
  std::multimap<std::string, std::string> contents()
  {
    std::multimap<std::string, std::string> m;
    getablsizes();
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase)) {
      const int32_t size = dbreadintn(mbase, mb_msgsize);
      const int a = dbreadintn(mbase, mb_ablage);
      EXPECT_TRUE(a >= 0 && a < ablagen && int64_t{dbreadintn(mbase, mb_adresse)} + size <= ablsize[a])
          << dbreadnstr(mbase, mb_betreff);
      std::string text(static_cast<size_t>(std::max(size, 0)), '\0');
      int32_t got = size;
      xmemread(0, got, text.data());
      text.resize(static_cast<size_t>(std::max(got, 0)));
      m.emplace(dbreadnstr(mbase, mb_betreff).substr(2), text);
    }
    return m;
  }
  int usedstore()
  {
    dbsetindex(mbase, 0);
    dbgotop(mbase);
    return dbreadintn(mbase, mb_ablage);
  }
  void restart()
  {
    test::closemainbases();
    test::reopenmainbases();
    ASSERT_TRUE(recoverreorg());
  }
  // Ten messages, a crosspost into three boards, messages to drop: "d1"
  // flagged 2, "u1" flagged 2 but unsent (stays), "x1" crossposted and
  // flagged 2 in one copy only (its text stays once).
  void base()
  {
    std::string b;
    for (int i = 0; i < 10; ++i) b += zc("/a/one", "m" + std::to_string(i) + "@x", 10 + i * 37);
    b += zc("/b/two", "two@x") + zc("/c/three", "three@x") + zc("/a/one,/b/two,/c/three", "cross@x", 300);
    b += zc("/a/one", "d1@x", 5000) + zc("/a/one", "u1@x") + zc("/a/one,/b/two", "x1@x", 50);
    import(b);
    setfield("d1@x", mb_halteflags, 2);
    setfield("u1@x", mb_halteflags, 2);
    setfield("u1@x", mb_unversandt, 1);
    setfield("m3@x", mb_gelesen, 7);
    // One copy of x1 goes, the other stays.
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase))
      if (dbreadnstr(mbase, mb_betreff) == "b x1@x") {
        dbwritenint(mbase, mb_halteflags, 2);
        break;
      }
    dbflush(mbase);
  }
  // The closed base's files, copied into snapshot.
  void takesnapshot(const std::string& snapshot)
  {
    std::filesystem::create_directory(snapshot);
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.is_regular_file()) std::filesystem::copy_file(e.path(), snapshot + "/" + e.path().filename().string());
  }
  // The base as in the snapshot, and a child process with it open (0 in
  // the child).
  pid_t restoreandfork(const std::string& snapshot)
  {
    for (const char* f : {kReorgJournal, kReorgWork, "REORG.JN$"}) std::filesystem::remove(path(f));
    for (const auto& e : std::filesystem::directory_iterator(snapshot))
      std::filesystem::copy_file(e.path(), path(e.path().filename().string()),
                                 std::filesystem::copy_options::overwrite_existing);
    const pid_t pid = fork();
    if (pid == 0) test::reopenmainbases();
    return pid;
  }
  static std::multimap<std::string, std::string> without(std::multimap<std::string, std::string> m,
                                                         const std::string& id, size_t n = 99)
  {
    for (auto it = m.find(id); it != m.end() && it->first == id && n > 0; --n) it = m.erase(it);
    return m;
  }

  std::string console;  // the engine's console
  std::vector<std::string> trace;
  std::optional<CapturedDbOutput> output;
};

TEST_F(StorePackTest, KeepsSurvivorsByteForByteAndCopiesASharedTextOnce)
{
  base();
  const auto before = contents();
  const int nr = usedstore();
  // A row pointing outside its store and one with store number 25 go too.
  const int32_t broken = addrec(nr, static_cast<int32_t>(ablsize[nr]) - 10, 100, 50);
  const int32_t stray = addrec(25, 0, 100, 50);
  const StorePack r = packstore(nr);
  ASSERT_TRUE(r.done);
  EXPECT_FALSE(r.counterror);
  EXPECT_TRUE(dbdeleted(mbase, broken));
  EXPECT_TRUE(dbdeleted(mbase, stray));
  const auto after = contents();
  EXPECT_EQ(after, without(without(before, "d1@x"), "x1@x", 1));
  // The crosspost's three rows share one new address; every text is in
  // the store once.
  std::map<std::string, std::set<int32_t>> adr;
  int64_t unique = 0;
  std::set<std::pair<int32_t, int32_t>> seen;
  dbsetindex(mbase, 0);
  for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase)) {
    adr[dbreadnstr(mbase, mb_betreff).substr(2)].insert(dbreadintn(mbase, mb_adresse));
    if (seen.insert({dbreadintn(mbase, mb_adresse), dbreadintn(mbase, mb_msgsize)}).second)
      unique += dbreadintn(mbase, mb_msgsize);
    if (dbreadnstr(mbase, mb_betreff) == "b m3@x") {
      EXPECT_EQ(dbreadintn(mbase, mb_gelesen), 1);
    }
  }
  EXPECT_EQ(before.count("cross@x"), 3u);
  EXPECT_EQ(adr["cross@x"].size(), 1u);
  EXPECT_EQ(r.newsize, unique);
  EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(path(afile(static_cast<uint8_t>(nr))))), unique);
  EXPECT_FALSE(std::filesystem::exists(path(kReorgJournal)));
  EXPECT_FALSE(std::filesystem::exists(path(kReorgWork)));
}

TEST_F(StorePackTest, ReorgDatBytes)
{
  // A missing file is not created; a short one grows with zero bytes.
  clkilled(3);
  EXPECT_FALSE(std::filesystem::exists(path("REORG.DAT")));
  spit(path("REORG.DAT"), std::string("\1\0\1\1\1", 5));
  EXPECT_EQ(testkilled()[2], true);
  EXPECT_EQ(testkilled()[1], false);
  clkilled(12);
  EXPECT_EQ(slurp(path("REORG.DAT")), std::string("\1\0\1\1\1", 5) + std::string(8, '\0'));
  clkilled(2);
  EXPECT_FALSE(testkilled()[2]);
}

// The packing stopped before each of its file steps in turn (a write,
// sync, rename or removal): after the next start every message reads
// exactly as before, either still in the old layout or fully packed.
TEST_F(StorePackTest, StoppedAtEveryStepEveryMessageStillReads)
{
  base();
  const auto before = contents();
  const int nr = usedstore();
  const auto packed = without(without(before, "d1@x"), "x1@x", 1);
  const std::string snapshot = path("SNAP");
  test::closemainbases();
  takesnapshot(snapshot);
  bool finished = false;
  int rolledforward = 0, discarded = 0;
  for (int step = 1; step < 200 && !finished && !HasFailure(); ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const pid_t pid = restoreandfork(snapshot);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FaultyFileEnv env;
      setfileenv(&env);
      env.stopat(step);
      const StorePack r = packstore(nr);
      setfileenv(nullptr);
      test::closemainbases();
      _exit(r.done ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 0) finished = true;
    else
      ASSERT_EQ(WEXITSTATUS(status), FaultyFileEnv::stopcode);
    test::reopenmainbases();
    ASSERT_TRUE(recoverreorg());
    const auto now = contents();
    if (now == packed) ++rolledforward;
    else if (now == before) ++discarded;
    else
      ADD_FAILURE() << "neither the old nor the packed base: " << now.size() << " rows";
    EXPECT_FALSE(std::filesystem::exists(path(kReorgJournal)));
    // The next run packs what is left.
    ASSERT_TRUE(packstore(nr).done);
    EXPECT_EQ(contents(), packed);
    test::closemainbases();
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(rolledforward, 0);
  EXPECT_GT(discarded, 0);
  test::reopenmainbases();
}

// A larger base killed with SIGKILL at random moments of the packing.
// DUNRIK_REORG_CRASH_ROUNDS and DUNRIK_REORG_CRASH_MSGS set the rounds
// (default 3) and the messages (default 2,000); bench/reorg_crash.sh runs
// many rounds over 20,000.
TEST_F(StorePackTest, KilledAtRandomMomentsEveryMessageStillReads)
{
  const char* r = std::getenv("DUNRIK_REORG_CRASH_ROUNDS");
  const char* m = std::getenv("DUNRIK_REORG_CRASH_MSGS");
  const int rounds = r ? std::atoi(r) : 3, msgs = m ? std::atoi(m) : 2000;
  std::string b;
  for (int i = 0; i < msgs; ++i)
    b += zc(i % 50 == 0 ? "/a/one,/b/two" : "/b/" + std::to_string(i % 30), "k" + std::to_string(i) + "@x", i % 700);
  import(b);
  dbsetindex(mbase, 0);
  int n = 0;
  for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase))
    if (++n % 3 == 0) dbwritenint(mbase, mb_halteflags, 2);  // about 30 % go
  dbflush(mbase);
  const auto before = contents();
  const int nr = usedstore();
  test::closemainbases();
  const std::string snapshot = path("SNAP");
  takesnapshot(snapshot);
  // The reference: one packing that runs through.
  test::reopenmainbases();
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(packstore(nr).done);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  const auto packed = contents();
  ASSERT_LT(packed.size(), before.size());
  test::closemainbases();
  std::mt19937 rng(41);
  for (int round = 0; round < rounds && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t pid = restoreandfork(snapshot);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const bool ok = packstore(nr).done;
      test::closemainbases();
      _exit(ok ? 0 : 3);
    }
    std::uniform_int_distribution<int64_t> when(0, span.count() * 5 / 4);
    usleep(static_cast<useconds_t>(when(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFSIGNALED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    test::reopenmainbases();
    ASSERT_TRUE(recoverreorg());
    const auto now = contents();
    EXPECT_TRUE(now == before || now == packed) << now.size() << " rows after the kill";
    test::closemainbases();
  }
  test::reopenmainbases();
}

}  // namespace dunrik
