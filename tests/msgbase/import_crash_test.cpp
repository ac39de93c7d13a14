// The import of a 2,000-message buffer is killed with SIGKILL at random
// moments. After each kill the base opens (repaired where one is due),
// the interrupted import is undone (or had finished), and importing the
// buffer again leaves every message in the base exactly once.
// DUNRIK_IMPORT_CRASH_ROUNDS sets the number of kills (default 4;
// bench/import_crash.sh runs many).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>

#include "upcallfakes.h"
#include "base/hooks.h"
#include "database/dberror.h"
#include "msgbase/import.h"
#include "import_testutil.h"
#include "msgbase_testutil.h"

namespace dunrik {

namespace {

// 2,000 messages in 40 boards, every third a reply to the one before,
// every seventh private mail.
std::string bigbuffer()
{
  std::string out;
  for (int i = 0; i < 2000; ++i) {
    const std::string id = "c" + std::to_string(i) + "@crash.test";
    std::string h = (i % 7 == 0) ? "EMP: me@here.de\r\n" : "EMP: /crash/b" + std::to_string(i % 40) + "\r\n";
    h += "ABS: s" + std::to_string(i % 13) + "@x.de\r\nBET: message " + std::to_string(i) +
         "\r\nEDA: 20261209120000W+0\r\nMID: " + id + "\r\n";
    if (i % 3 == 0 && i > 0) h += "BEZ: c" + std::to_string(i - 1) + "@crash.test\r\n";
    const std::string body = std::string(static_cast<size_t>(50 + i % 500), static_cast<char>('a' + i % 26)) + "\r\n";
    out += h + "LEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  return out;
}

}  // namespace

class ImportCrash : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    output.emplace(console, trace);
    wallclock.install([] { return std::time_t(1796904000); });
  }
  void closeall() { test::closemainbases(); }
  void openall() { test::reopenmainbases(); }
  void freshbase()
  {
    closeall();
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename() != "BIG.ZER") std::filesystem::remove_all(e.path());
    std::filesystem::create_directories(path("LOG"));
    for (const MsgbaseTable& t : msgbasetables()) createmsgbasetable(t.name);
    openall();
  }
  // Message id -> number of rows, and the subject of each.
  std::map<std::string, std::pair<int, std::string>> census()
  {
    std::map<std::string, std::pair<int, std::string>> m;
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase)) {
      auto& e = m[dbreadnstr(mbase, mb_msgid)];
      ++e.first;
      e.second = dbreadnstr(mbase, mb_betreff);
    }
    return m;
  }
  int32_t bezcount()
  {
    int32_t n = 0;
    dbsetindex(bezbase, 0);
    for (dbgotop(bezbase); !dbeof(bezbase); dbnext(bezbase)) ++n;
    return n;
  }

  std::string console;  // the engine's console
  std::vector<std::string> trace;
  std::optional<CapturedDbOutput> output;
};

TEST_F(ImportCrash, KilledImportsLeaveEveryMessageOnce)
{
  const char* env = std::getenv("DUNRIK_IMPORT_CRASH_ROUNDS");
  const int rounds = env ? std::atoi(env) : 4;
  spit(path("BIG.ZER"), bigbuffer());

  // The reference: one import that runs through, and its duration.
  freshbase();
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(puffereinlesen(path("BIG.ZER"), "", false, false, false, 0));
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  const auto want = census();
  ASSERT_EQ(want.size(), 2000u);
  const int32_t wantbez = bezcount();

  std::mt19937 rng(23);
  int killed = 0;
  for (int round = 0; round < rounds && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    freshbase();
    closeall();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      openall();
      const bool ok = puffereinlesen(path("BIG.ZER"), "", false, false, false, 0);
      closeall();
      _exit(ok ? 0 : 3);
    }
    std::uniform_int_distribution<int64_t> when(0, span.count() * 5 / 4);
    usleep(static_cast<useconds_t>(when(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) ++killed;
    else
      ASSERT_EQ(WEXITSTATUS(status), 0);

    openall();
    ASSERT_TRUE(recoverimport());
    // The killed import is undone, or it had finished: never half of it.
    const auto after = census();
    EXPECT_TRUE(after.empty() || after == want) << after.size() << " messages after the kill";
    // The netcall tries the buffer again; the server replaces what it
    // sends twice.
    ImportBoxPar par;
    par.replacedupes = true;
    fakestartup().importboxpar = [par](const std::string&) { return par; };
    ASSERT_TRUE(puffereinlesen(path("BIG.ZER"), "", false, false, false, 0));
    fakestartup().importboxpar = nullptr;
    EXPECT_EQ(census(), want);
    EXPECT_EQ(bezcount(), wantbez);
  }
  if (rounds >= 4) {
    EXPECT_GT(killed, 0);
  }
}

}  // namespace dunrik
