// A failed write at every point of xwrite: the message reads back as the
// old text (and the failure was reported) or as the complete new one, the
// store is never cut short, and the other messages of the store survive.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "database/dberror.h"
#include "msgbase/store.h"
#include "msgbase_testutil.h"
#include "platform/dosfile.h"
#include "platform/fileenv.h"

namespace dunrik {
namespace {

using Fault = FaultyFileEnv::Fault;

// size bytes that repeat only every 251: a letter and running numbers.
inline std::string pattern(size_t size, char letter)
{
  std::string s(size, letter);
  for (size_t i = 0; i < size; ++i)
    if (i % 7) s[i] = static_cast<char>('0' + i % 251 % 10 + (i % 251 / 10 % 4) * 10);
  return s;
}

class StoreFaults : public MsgbaseTest {
 protected:
  std::string readall()
  {
    const std::string out = path("out.txt");
    {
      DosFile f(out);
      EXPECT_TRUE(f.rewrite(1));
      xreadf(0, f);
    }
    return slurp(out);
  }
};

// How the message to rewrite lies in its store.
enum class Layout { last, inthemiddle, shared };

struct Case {
  Layout layout;
  const char* name;
  size_t oldsize;
};

TEST_F(StoreFaults, EveryFailedWriteKeepsTheOldTextOrGivesTheNewOne)
{
  // Texts of varying bytes, so that a shifted or mixed copy shows.
  const std::string newtext = pattern(150000, 'n');  // three blocks
  const std::string other = "other message";
  spit(path("new.txt"), newtext);

  const Case cases[] = {{Layout::last, "last in its store, the new text longer", 100},
                        {Layout::last, "last in its store, the new text moves down", 200000},
                        {Layout::inthemiddle, "followed by another", 100},
                        {Layout::shared, "shared with a copy", 100}};
  for (const Case& c : cases) {
    const std::string oldtext = pattern(c.oldsize, 'o');
    for (Fault fault : {Fault::nospace, Fault::ioerror, Fault::shortwrite}) {
      // k = 0 counts the writes of an undisturbed run; then every one fails once.
      int total = 0, failed = 0;
      for (int k = 0; k == 0 || k <= total; ++k) {
        SCOPED_TRACE(std::string(c.name) + ", fault " + std::to_string(static_cast<int>(fault)) + ", write " +
                     std::to_string(k));
        closeablage();
        std::filesystem::remove(path("MPUFFER.10"));
        std::filesystem::remove(path("REORG.DAT"));
        const int32_t first = addmsg(10, other, 5);
        const int32_t rec = addmsg(10, oldtext, 50);
        if (c.layout == Layout::inthemiddle) addmsg(10, other, 5);
        if (c.layout == Layout::shared) addrec(10, static_cast<int32_t>(other.size()), static_cast<int32_t>(c.oldsize), 50);
        const std::string before = slurp(path("MPUFFER.10"));
        dbgo(mbase, rec);
        errors.clear();

        // The writes to the store; those of the table are the database's
        // own case.
        FaultyFileEnv env;
        env.onlyfiles("MPUFFER");
        bool ok = false;
        {
          ScopedFileEnv scope(env);
          if (k > 0) env.failwrite(k, fault);
          ok = xwrite(path("new.txt"));
        }
        if (k == 0) {
          total = env.writes();
          ASSERT_GT(total, 2);
          ASSERT_TRUE(ok);
        }
        dbgo(mbase, rec);
        const std::string text = readall();
        if (ok) {
          EXPECT_EQ(text, newtext);
          EXPECT_TRUE(errors.empty());
        } else {
          ++failed;
          EXPECT_TRUE(env.fired());
          EXPECT_EQ(text, oldtext);
          EXPECT_EQ(slurp(path("MPUFFER.10")), before);
          EXPECT_EQ(errors.size(), 1u);
        }
        // The store is never cut short of what its records point at.
        EXPECT_GE(static_cast<int64_t>(slurp(path("MPUFFER.10")).size()),
                  int64_t{dbreadintn(mbase, mb_adresse)} + dbreadintn(mbase, mb_msgsize));
        dbgo(mbase, first);
        EXPECT_EQ(readall(), other);
        if (HasFailure()) return;
      }
      // The writes of the new text itself can only fail the whole call.
      EXPECT_GE(failed, 3) << c.name;
    }
  }
}

}  // namespace
}  // namespace dunrik

namespace dunrik {
namespace {

// The process stopped at every write of xwrite (run in a child): afterwards
// the message reads back as the old text or as the new one, never as a mix.
TEST_F(StoreFaults, StoppedAtEveryWriteTheMessageIsOldOrNew)
{
  const std::string oldtext = pattern(100000, 'o');  // the new text fits in its place
  const std::string newtext = pattern(70000, 'n');   // two blocks
  spit(path("new.txt"), newtext);
  int total = 0;
  for (int k = 0; k == 0 || k <= total; ++k) {
    SCOPED_TRACE("stop at write " + std::to_string(k));
    closeablage();
    closedatabases();
    for (const char* t : {"MSGS"}) {
      std::filesystem::remove(path(std::string(t) + ".DB1"));
      std::filesystem::remove(path(std::string(t) + ".IX1"));
      createmsgbasetable(t);
    }
    opendatabases();
    std::filesystem::remove(path("MPUFFER.10"));
    addmsg(10, "other", 5);
    const int32_t rec = addmsg(10, oldtext, 50);
    dbgo(mbase, rec);
    dbflush(mbase);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FaultyFileEnv env;
      ScopedFileEnv scope(env);
      if (k > 0) env.failwrite(k, Fault::stop);
      xwrite(path("new.txt"));
      closedatabases();
      std::fflush(nullptr);
      _exit(k == 0 ? 10 + std::min(env.writes(), 200) : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (k == 0) {
      total = WEXITSTATUS(status) - 10;
      ASSERT_GT(total, 3);
      ASSERT_LT(total, 190);
      continue;
    }
    // What the stopped process left on disk, read afresh.
    closedatabases();
    opendatabases();
    dbgo(mbase, rec);
    const std::string text = readall();
    EXPECT_TRUE(text == oldtext || text == newtext) << text.substr(0, 20) << "... " << text.size() << " bytes";
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace dunrik
