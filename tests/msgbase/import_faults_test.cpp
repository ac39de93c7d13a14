// A full disk at a write of the import: the import reports the failure,
// the messages stored before stay as they were, the buffer stays, nothing
// of it is left in the base (after the start-up's recovery), and importing
// it again files every message exactly once.
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <random>
#include <set>

#include "base/appservices.h"
#include "base/datetime.h"
#include "base/upcalls.h"
#include "database/dberror.h"
#include "msgbase/import.h"
#include "import_testutil.h"
#include "upcallfakes.h"
#include "../ui/english_texts.h"
#include "msgbase_testutil.h"
#include "platform/fileenv.h"
#include "platform/path.h"
#include "../base/basefakes.h"

namespace dunrik {

namespace {

std::string zc(const std::string& emp, const std::string& id, const std::string& extra = "")
{
  std::string h = "";
  size_t p = 0;
  for (size_t q; (q = emp.find(',', p)) != std::string::npos; p = q + 1) h += "EMP: " + emp.substr(p, q - p) + "\r\n";
  h += "EMP: " + emp.substr(p) + "\r\nABS: s@x.de (S)\r\nBET: b " + id + "\r\nEDA: 20261209120000W+0\r\nMID: " + id +
       "\r\n" + extra;
  const std::string body = "body of " + id + "\r\n";
  return h + "LEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

class ImportFaults : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    output.emplace(console, trace);
    setwallclock([] { return std::time_t(1796904000); });
    fresh();
  }
  void TearDown() override
  {
    setfileenv(nullptr);
    resetimport();
    MsgbaseTest::TearDown();
  }
  // Closes every table; one that took a failed write raises on closing.
  void closeall() { test::closemainbases(); }
  // A new base holding the messages of buffer A.
  void fresh()
  {
    closeall();
    resetmsgbaseschema();
    resetstore();
    installmsgbasehooks();
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
    std::filesystem::create_directories(path("LOG"));
    for (const MsgbaseTable& t : msgbasetables()) createmsgbasetable(t.name);
    opendatabases();
    getfieldnumbers();
    getablsizes();
    resetimport();
    spit(path("A.ZER"), zc("/a/one", "a1@x") + zc("/a/one", "a2@x", "BEZ: a1@x\r\n") + zc("me@here.de", "a3@x"));
    ASSERT_TRUE(puffereinlesen(path("A.ZER"), "", false, false, false, 0));
  }
  // A fresh base, buffer B holding b, the captured errors and console
  // cleared.
  void freshwith(const std::string& b)
  {
    fresh();
    spit(path("B.ZER"), b);
    errors.clear();
    console.clear();
  }
  // What the program's next start does: the tables open (repaired where
  // one is due) and the interrupted import is undone.
  void restart()
  {
    closeall();
    test::reopenmainbases();
    ASSERT_TRUE(recoverimport());
  }
  std::string console;  // the engine's console, where a test captures it
  std::vector<std::string> trace;
  std::optional<CapturedDbOutput> output;
  // Bytes in all stores.
  int64_t storebytes()
  {
    int64_t n = 0;
    for (int i = 0; i < ablagen; ++i) {
      const std::string p = path(afile(static_cast<uint8_t>(i)));
      if (std::filesystem::exists(p)) n += static_cast<int64_t>(std::filesystem::file_size(p));
    }
    return n;
  }
  // Message id -> (subject, stored bytes) of every row.
  std::multimap<std::string, std::string> contents()
  {
    std::multimap<std::string, std::string> m;
    dbsetindex(mbase, 0);
    std::string text(1 << 16, '\0');
    for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase)) {
      int32_t size = static_cast<int32_t>(text.size());
      xmemread(0, size, text.data());  // writes nothing: works on a full disk
      m.emplace(dbreadnstr(mbase, mb_msgid), dbreadnstr(mbase, mb_betreff) + "|" + text.substr(0, static_cast<size_t>(size)));
    }
    return m;
  }
};

class ImportFaultKinds : public ImportFaults, public ::testing::WithParamInterface<FaultyFileEnv::Fault> {};

TEST_P(ImportFaultKinds, AtEveryWrite)
{
  const FaultyFileEnv::Fault fault = GetParam();
  const int stride = fault == FaultyFileEnv::Fault::nospace ? 1 : 5;
  const std::string b = zc("/b/new", "b1@x") + zc("/a/one", "b2@x", "BEZ: a2@x\r\n") + zc("me@here.de", "b3@x") +
                        zc("/a/one,/b/other", "b4@x");
  const auto before = contents();
  ASSERT_EQ(before.size(), 3u);
  const int64_t storedbefore = storebytes();
  // The base with both buffers, as a clean run makes it.
  spit(path("B.ZER"), b);
  ASSERT_TRUE(puffereinlesen(path("B.ZER"), "", false, false, false, 0));
  const auto both = contents();
  ASSERT_EQ(both.size(), 7u);

  int tried = 0;
  for (int n = 1; n < 2000 && !HasFailure(); n += stride) {
    SCOPED_TRACE("failing write " + std::to_string(n));
    freshwith(b);
    FaultyFileEnv env;
    bool ok = false;
    {
      ScopedFileEnv scope(env);
      env.failwrite(n, fault);
      ok = puffereinlesen(path("B.ZER"), "", false, false, false, 0);
      if (!ok && env.fired() && fault != FaultyFileEnv::Fault::ioerror) {
        // The next start on the still-full disk: the base opens, and the
        // import is undone.
        restart();
        EXPECT_EQ(contents(), before);
      }
      env.disarm();
    }
    if (!env.fired()) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(contents(), both);
      break;
    }
    ++tried;
    EXPECT_EQ(slurp(path("B.ZER")), b);
    if (ok) {
      // A write that does not carry messages failed (a log line, the date
      // of the last call): the import is whole.
      restart();
      EXPECT_EQ(contents(), both);
      continue;
    }
    // The failure was reported: in an error box, or in the import's own
    // box that names the cause and what stays.
    EXPECT_FALSE(errors.empty() && importfailure.empty());
    restart();
    EXPECT_FALSE(std::filesystem::exists(path("IMPORT.JNL")));
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(storebytes(), storedbefore) << "the store keeps the copy of the buffer";
    ASSERT_TRUE(puffereinlesen(path("B.ZER"), "", false, false, false, 0));
    EXPECT_EQ(contents(), both);
  }
  EXPECT_GT(tried * stride, 30);
}

// With the index nodes held in the cache, a full disk at each write of the
// import: an import that reports success leaves nothing behind that the
// still-full disk cannot take (its index nodes reached their files).
TEST_F(ImportFaults, SuccessMeansTheIndexesReachedTheirFiles)
{
  const std::string b = zc("/b/new", "b1@x") + zc("/a/one", "b2@x", "BEZ: a2@x\r\n") + zc("me@here.de", "b3@x");
  dbsetindexcache(500);
  int succeeded = 0;
  for (int n = 1; n < 2000 && !HasFailure(); ++n) {
    SCOPED_TRACE("failing write " + std::to_string(n));
    fresh();
    spit(path("B.ZER"), b);
    console.clear();
    FaultyFileEnv env;
    {
      ScopedFileEnv scope(env);
      env.failwrite(n, FaultyFileEnv::Fault::nospace);
      const bool ok = puffereinlesen(path("B.ZER"), "", false, false, false, 0);
      if (ok && env.fired()) {
        ++succeeded;
        closeall();
        EXPECT_EQ(console.find("interner Fehler"), std::string::npos) << console;
      }
    }
    if (!env.fired()) break;
  }
  dbsetindexcache(0);
  EXPECT_GT(succeeded, 0);
}

// The program stopped at each write, sync, truncate, rename and remove of
// an import that drops its buffer, up to the last one (the import in the
// child, on freshly opened tables, takes more steps than one on tables
// already open: the stops go on until a child finishes without one).
// After the next start the buffer is gone with every message filed once,
// or it is still there and importing it again (without duplicate
// replacement) files every message once; the stores hold its copy once.
TEST_F(ImportFaults, StoppedAtEveryStepEveryMessageOnce)
{
  const std::string b = zc("/b/new", "b1@x") + zc("/a/one", "b2@x", "BEZ: a2@x\r\n") + zc("me@here.de", "b3@x");
  const std::string buffer = path("B.ZER");
  auto importing = [&] { return puffereinlesen(buffer, "", false, false, false, 0, true); };
  spit(buffer, b);
  int total = 0;
  {
    FaultyFileEnv env;
    ScopedFileEnv scope(env);
    ASSERT_TRUE(importing());
    total = env.steps();
  }
  EXPECT_FALSE(std::filesystem::exists(buffer));
  const auto both = contents();
  const int64_t bytes = storebytes();
  ASSERT_GT(total, 5);
  bool finished = false;
  for (int k = 1; k < 10 * total && !finished && !HasFailure(); ++k) {
    SCOPED_TRACE("stopped at step " + std::to_string(k));
    fresh();
    spit(buffer, b);
    closeall();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FaultyFileEnv env;
      ScopedFileEnv scope(env);
      test::reopenmainbases();
      env.stopat(k);
      const bool ok = importing();
      _exit(ok ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // 0: the import ended before step k, every step has had its stop.
    finished = WEXITSTATUS(status) == 0;
    if (!finished) {
      EXPECT_EQ(WEXITSTATUS(status), FaultyFileEnv::stopcode);
    }
    restart();
    if (std::filesystem::exists(buffer)) {
      ASSERT_TRUE(importing());
    }
    EXPECT_FALSE(std::filesystem::exists(buffer));
    EXPECT_EQ(contents(), both);
    EXPECT_EQ(storebytes(), bytes);
  }
  EXPECT_TRUE(finished) << "the import never ended without a stop";
}

// The disk runs full at a random write of the import of a 300-message
// buffer and stays full for the next start: the import reports the
// failure (or had finished), the base opens on the full disk with the
// import undone and the store cut back, and with room again the buffer
// imports once. DUNRIK_FULLDISK_CASES sets the number of cases (3;
// bench/fulldisk_run.sh runs 40).
TEST_F(ImportFaults, FullDiskAtRandomWrites)
{
  const char* env_cases = std::getenv("DUNRIK_FULLDISK_CASES");
  const int cases = env_cases && std::atoi(env_cases) > 0 ? std::atoi(env_cases) : 3;
  std::string b;
  for (int i = 0; i < 300; ++i)
    b += zc(i % 5 ? "/f/b" + std::to_string(i % 7) : std::string("me@here.de"), "f" + std::to_string(i) + "@x",
            i % 3 ? "BEZ: f" + std::to_string(i - 1) + "@x\r\n" : "");
  const auto before = contents();
  const int64_t storedbefore = storebytes();
  spit(path("B.ZER"), b);
  int total = 0;
  {
    FaultyFileEnv env;
    ScopedFileEnv scope(env);
    ASSERT_TRUE(puffereinlesen(path("B.ZER"), "", false, false, false, 0));
    total = env.writes();
  }
  const auto both = contents();
  std::mt19937 rng(112);
  for (int c = 0; c < cases && !HasFailure(); ++c) {
    const int n = static_cast<int>(rng() % static_cast<unsigned>(total)) + 1;
    SCOPED_TRACE("case " + std::to_string(c) + ", failing write " + std::to_string(n));
    fresh();
    spit(path("B.ZER"), b);
    FaultyFileEnv env;
    {
      ScopedFileEnv scope(env);
      env.failwrite(n, FaultyFileEnv::Fault::nospace);
      const bool ok = puffereinlesen(path("B.ZER"), "", false, false, false, 0);
      ASSERT_TRUE(env.fired());
      restart();
      if (ok) {
        EXPECT_EQ(contents(), both);
        continue;
      }
      EXPECT_EQ(contents(), before);
      EXPECT_EQ(storebytes(), storedbefore);
      env.disarm();
    }
    ASSERT_TRUE(puffereinlesen(path("B.ZER"), "", false, false, false, 0));
    EXPECT_EQ(contents(), both);
  }
}

// A full disk at each write of the import, and the disk stays full: the
// import reports the failure (or had finished), and the base goes on with
// it: no table is left refusing writes, a change that needs no new room
// gets through, and the program's end closes the tables. The next start
// opens them without a repair that ends the program, and holds the base
// as it was before the import (or with it).
TEST_F(ImportFaults, TheBaseGoesOnAfterAFullDiskAtEveryWrite)
{
  const std::string b = zc("/b/new", "b1@x") + zc("/a/one", "b2@x", "BEZ: a2@x\r\n") + zc("me@here.de", "b3@x") +
                        zc("/a/one,/b/other", "b4@x");
  const auto before = contents();
  spit(path("B.ZER"), b);
  ASSERT_TRUE(puffereinlesen(path("B.ZER"), "", false, false, false, 0));
  const auto both = contents();
  int failed = 0;
  for (int n = 1; n < 2000 && !HasFailure(); ++n) {
    SCOPED_TRACE("failing write " + std::to_string(n));
    freshwith(b);
    FaultyFileEnv env;
    bool ok = false;
    {
      ScopedFileEnv scope(env);
      env.failwrite(n, FaultyFileEnv::Fault::nospace);
      ok = puffereinlesen(path("B.ZER"), "", false, false, false, 0);
      if (!env.fired()) break;
      if (!ok) ++failed;
      for (DB d : {mbase, ubase, bbase, bezbase, mimebase}) {
        // The first row written again as it is: no new room needed.
        dbsetindex(d, 0);
        dbgotop(d);
        if (dbeof(d)) continue;
        std::vector<uint8_t> rec(d->recbuf.begin() + 5, d->recbuf.end());
        EXPECT_NO_THROW({
          dbwriten(d, 1, rec.data());
          dbflush(d);
        }) << d->dbname;
      }
      EXPECT_EQ(contents(), ok ? both : before);
      EXPECT_NO_THROW(closedatabases());
    }
    // The next start, with room again.
    resetmsgbaseschema();
    resetstore();
    installmsgbasehooks();
    try {
      opendatabases();
    } catch (const DbExit&) {
      ADD_FAILURE() << "the next start ends for a repair:\n" << console;
      test::reopenmainbases();
    }
    getfieldnumbers();
    getablsizes();
    ASSERT_TRUE(recoverimport());
    EXPECT_EQ(contents(), ok ? both : before);
    EXPECT_EQ(console.find("korrigiert"), std::string::npos) << console;
  }
  EXPECT_GT(failed, 10);
}

// The disk runs full during the import of a 60-message buffer and stays
// full: one box names the full disk in the user's language, says how many
// of the buffer's messages are in the base at that moment (counted in the
// base) and that the buffer is kept; the netcall report reads the same.
TEST_F(ImportFaults, AFullDiskIsNamedAndWhatStaysIsSaidTruly)
{
  std::string b;
  for (int i = 0; i < 60; ++i) b += zc(i % 2 ? "/f/b" : "me@here.de", "g" + std::to_string(i) + "@x");
  struct Language {
    bool german;
    std::string full, none, some, kept;
  };
  const Language languages[] = {
      {false, "Disk full", "None of its messages is in the message base.", " of its messages stay until",
       "The buffer " + path("B.ZER") + " is kept"},
      {true, "Platte voll", "Keine seiner Nachrichten ist in der Nachrichtenbasis.", " seiner Nachrichten bleiben",
       "Der Puffer " + path("B.ZER") + " bleibt zum"},
  };
  for (const Language& l : languages) {
    std::optional<test::EnglishTexts> en;
    std::optional<test::GermanTexts> de;
    if (l.german)
      de.emplace();
    else
      en.emplace();
    bool sawnone = false, sawsome = false;
    for (int n = 1; n < 4000 && !HasFailure(); n += 23) {
      SCOPED_TRACE(std::string(l.german ? "German" : "English") + ", failing write " + std::to_string(n));
      fresh();
      spit(path("B.ZER"), b);
      std::string box;
      fakeprogress().progresswrt = [&](int, int, const std::string& t) { box += t + "\n"; };
      FaultyFileEnv env;
      bool ok = false;
      int inbase = 0;
      {
        ScopedFileEnv scope(env);
        env.failwrite(n, FaultyFileEnv::Fault::nospace);
        ok = puffereinlesen(path("B.ZER"), "", false, false, false, 0);
        std::set<std::string> ids;
        for (const auto& [id, text] : contents())
          if (text.starts_with("b g")) ids.insert(id);
        inbase = static_cast<int>(ids.size());
        env.disarm();
      }
      fakeprogress().progresswrt = nullptr;
      if (!env.fired()) break;
      if (ok) continue;
      EXPECT_NE(box.find(l.full), std::string::npos) << box;
      EXPECT_EQ(box.find("<DB>"), std::string::npos) << box;
      EXPECT_NE(box.find(l.kept), std::string::npos) << box;
      if (inbase == 0) {
        sawnone = true;
        EXPECT_NE(box.find(l.none), std::string::npos) << box;
      } else {
        sawsome = true;
        EXPECT_NE(box.find(std::to_string(inbase) + l.some), std::string::npos) << inbase << "\n" << box;
      }
      EXPECT_NE(importfailure.find(l.full), std::string::npos) << importfailure;
      EXPECT_TRUE(std::filesystem::exists(path("B.ZER")));
    }
    EXPECT_TRUE(sawnone);
    // The tables that took the failure are opened again and the import is
    // rolled back on the full disk: no message of it stays.
    EXPECT_FALSE(sawsome);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, ImportFaultKinds,
                         ::testing::Values(FaultyFileEnv::Fault::nospace, FaultyFileEnv::Fault::shortwrite,
                                           FaultyFileEnv::Fault::ioerror));

}  // namespace dunrik
