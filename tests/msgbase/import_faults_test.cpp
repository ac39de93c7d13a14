// A full disk at a write of the import: the import reports the failure,
// the messages stored before stay as they were, the buffer stays, nothing
// of it is left in the base (after the start-up's recovery), and importing
// it again files every message exactly once.
#include <map>

#include "base/appservices.h"
#include "base/datetime.h"
#include "base/hooks.h"
#include "database/dberror.h"
#include "msgbase/import.h"
#include "import_testutil.h"
#include "msgbase_testutil.h"
#include "platform/fileenv.h"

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
    db_exit_hook.install([](int code) { throw test::DbExit{code}; });
    db_console_hook.install([](std::string_view) {});
    wallclock.install([] { return std::time_t(1796904000); });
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
  // What the program's next start does: the tables open (repaired where
  // one is due) and the interrupted import is undone.
  void restart()
  {
    closeall();
    test::reopenmainbases();
    ASSERT_TRUE(recoverimport());
  }
  // Message id -> (subject, stored bytes) of every row.
  std::multimap<std::string, std::string> contents()
  {
    std::multimap<std::string, std::string> m;
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase)) {
      const std::string out = path("x.out");
      xread(out, false);
      m.emplace(dbreadnstr(mbase, mb_msgid), dbreadnstr(mbase, mb_betreff) + "|" + slurp(out));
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
  // The base with both buffers, as a clean run makes it.
  spit(path("B.ZER"), b);
  ASSERT_TRUE(puffereinlesen(path("B.ZER"), "", false, false, false, 0));
  const auto both = contents();
  ASSERT_EQ(both.size(), 7u);

  int tried = 0;
  for (int n = 1; n < 2000 && !HasFailure(); n += stride) {
    SCOPED_TRACE("failing write " + std::to_string(n));
    fresh();
    spit(path("B.ZER"), b);
    errors.clear();
    FaultyFileEnv env;
    bool ok = false;
    {
      ScopedFileEnv scope(env);
      env.failwrite(n, fault);
      ok = puffereinlesen(path("B.ZER"), "", false, false, false, 0);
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
    EXPECT_FALSE(errors.empty());  // the failure was reported
    restart();
    EXPECT_FALSE(std::filesystem::exists(path("IMPORT.JNL")));
    EXPECT_EQ(contents(), before);
    ASSERT_TRUE(puffereinlesen(path("B.ZER"), "", false, false, false, 0));
    EXPECT_EQ(contents(), both);
  }
  EXPECT_GT(tried * stride, 30);
}

INSTANTIATE_TEST_SUITE_P(Faults, ImportFaultKinds,
                         ::testing::Values(FaultyFileEnv::Fault::nospace, FaultyFileEnv::Fault::shortwrite,
                                           FaultyFileEnv::Fault::ioerror));

}  // namespace dunrik
