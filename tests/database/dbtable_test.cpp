// The owning table handle and the position guards.
#include "database/dbtable.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "database/dberror.h"
#include "ix_testutil.h"
#include "platform/fileenv.h"

namespace dunrik {
namespace {

using Fault = FaultyFileEnv::Fault;

class TableHandle : public IxTest {
 protected:
  // Table "K" (NAME indexed) with the names in physical order.
  std::string make(std::initializer_list<const char*> names)
  {
    exprs["K"] = {"NAME"};
    const std::string p = create("K", {{"NAME", dbTypString, 20}});
    DbTable t(p, dbFlagIndexed);
    for (const char* n : names) add(t, n);
    t.close();
    return p;
  }
  static std::string name(DB d) { return dbreadstr(d, "NAME"); }
};

TEST_F(TableHandle, ClosesOnceAtTheEndMovesAndHandsOver)
{
  const std::string p = make({"b", "a"});
  {
    DbTable t(p, dbFlagIndexed);
    ASSERT_TRUE(t);
    dbgo(t, 1);
    dbwritestr(t, "NAME", "c");  // written back by the close at the scope's end
    DbTable moved(std::move(t));
    EXPECT_FALSE(t);
    EXPECT_EQ(t.get(), nullptr);
    DbTable target;
    target = std::move(moved);
    EXPECT_FALSE(moved);
    EXPECT_EQ(name(target), "c");
  }
  DbTable t(p, dbFlagIndexed);
  dbgotop(t);
  EXPECT_EQ(name(t), "a");
  dbskip(t, 1);
  EXPECT_EQ(name(t), "c");
  // A released table stays open for its new owner.
  DB d = t.release();
  EXPECT_FALSE(t);
  EXPECT_EQ(dbreccount(d), 2);
  DbTable owner(d);
  owner.close();
  owner.close();  // closed already: nothing
  EXPECT_FALSE(owner);
}

TEST_F(TableHandle, ExplicitCloseReportsAFailedWriteBackTheDestructorDoesNot)
{
  for (bool explicitly : {true, false}) {
    SCOPED_TRACE(explicitly ? "close()" : "destructor");
    for (const char* ext : {".DB1", ".IX1"}) std::filesystem::remove(path("K") + ext);
    const std::string p = make({"a"});
    FaultyFileEnv env;
    ScopedFileEnv scope(env);
    bool raised = false;
    try {
      DbTable t(p, dbFlagIndexed);
      dbgo(t, 1);
      dbwritestr(t, "NAME", "changed");
      env.failwrite(1, Fault::nospace);
      if (explicitly) t.close();
    } catch (const DbError&) {
      raised = true;
    }
    EXPECT_TRUE(env.fired());
    EXPECT_EQ(raised, explicitly);
    env.disarm();
  }
}

TEST_F(TableHandle, KeepPositionRestoresIndexAndRow)
{
  const std::string p = make({"c", "a", "b"});
  DbTable t(p, dbFlagIndexed);
  DB d = t.get();
  dbsetindex(d, 0);
  dbgo(d, 3);
  {
    KeepPosition keep(d);
    dbsetindex(d, 1);
    dbgotop(d);
    EXPECT_EQ(name(d), "a");
  }
  EXPECT_EQ(dbgetindex(d), 0);
  EXPECT_EQ(dbrecno(d), 3);
  // The index only: the row stays where the scope left it.
  {
    KeepIndex keep(d);
    dbseek(d, 1, "c");
    dbsetindex(d, 1);
  }
  EXPECT_EQ(dbgetindex(d), 0);
  EXPECT_EQ(dbrecno(d), 1);
  // Standing behind the last row there is no row to go back to.
  dbsetindex(d, 1);
  dbgoend(d);
  dbskip(d, 1);
  ASSERT_TRUE(dbeof(d));
  {
    KeepPosition keep(d);
    dbsetindex(d, 0);
    dbgo(d, 2);
  }
  EXPECT_EQ(dbgetindex(d), 1);
  EXPECT_EQ(dbrecno(d), 2);
  // restore() goes back at once; dismiss() leaves the table alone.
  {
    KeepPosition keep(d);
    dbgo(d, 1);
    keep.restore();
    EXPECT_EQ(dbrecno(d), 2);
    dbgo(d, 3);
  }
  EXPECT_EQ(dbrecno(d), 3);
  {
    KeepPosition keep(d);
    dbgo(d, 1);
    keep.dismiss();
  }
  EXPECT_EQ(dbrecno(d), 1);
}

TEST_F(TableHandle, KeepPositionOnTheWaysOut)
{
  const std::string p = make({"a", "b", "c"});
  DB d = nullptr;
  dbopen(d, p, dbFlagIndexed);
  dbsetindex(d, 0);
  dbgo(d, 2);
  // An exception: the position comes back and the exception goes on.
  EXPECT_THROW(
      {
        KeepPosition keep(d);
        dbsetindex(d, 1);
        dbgo(d, 3);
        throw std::runtime_error("on the way out");
      },
      std::runtime_error);
  EXPECT_EQ(dbgetindex(d), 0);
  EXPECT_EQ(dbrecno(d), 2);
  // The row went away: going back fails like the dbgo it stands for, but
  // on the way out of an exception the first exception is the one raised.
  {
    KeepPosition keep(d);
    dbdelete(d);
    dbgo(d, 1);
    EXPECT_THROW(keep.restore(), DbError);
  }
  dbgo(d, 3);
  EXPECT_THROW(
      {
        KeepPosition keep(d);
        dbdelete(d);
        dbgo(d, 1);
        throw std::runtime_error("first");
      },
      std::runtime_error);
  // A table closed in the scope is left alone.
  {
    KeepPosition keep(d);
    dbclose(d);
  }
  EXPECT_EQ(d, nullptr);
}

}  // namespace
}  // namespace dunrik
