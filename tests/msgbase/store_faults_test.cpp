// A failed write at every point of xwrite: the message reads back as the
// old text (and the failure was reported) or as the complete new one, the
// store is never cut short, and the other messages of the store survive.
#include <gtest/gtest.h>

#include "database/dberror.h"
#include "msgbase/store.h"
#include "msgbase_testutil.h"
#include "platform/dosfile.h"
#include "platform/fileenv.h"

namespace dunrik {
namespace {

using Fault = FaultyFileEnv::Fault;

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
};

TEST_F(StoreFaults, EveryFailedWriteKeepsTheOldTextOrGivesTheNewOne)
{
  const std::string oldtext(100, 'o');
  const std::string newtext = std::string(150000, 'n') + "end";  // three blocks
  const std::string other = "other message";
  spit(path("new.txt"), newtext);

  const Case cases[] = {{Layout::last, "last in its store"},
                        {Layout::inthemiddle, "followed by another"},
                        {Layout::shared, "shared with a copy"}};
  for (const Case& c : cases) {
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
        if (c.layout == Layout::shared) addrec(10, static_cast<int32_t>(other.size()), 100, 50);
        const std::string before = slurp(path("MPUFFER.10"));
        dbgo(mbase, rec);
        errors.clear();

        FaultyFileEnv env;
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
