// The page cache of a table's file: whatever is written, marked, cut or
// emptied through any DbFile on the file (caching or not), and whatever a
// failed write left, a read through a caching DbFile gives exactly what a
// read of the file gives.
#include <functional>

#include "database/dberror.h"
#include "database/dbfile.h"
#include "db_testutil.h"
#include "platform/fileenv.h"

namespace dunrik {

class DbFileCache : public DbTest {
 protected:
  // Every read of a sample of ranges through f against the file's bytes:
  // the same bytes, or 100 where the file ends before the range does.
  void same(const DbFile& f, const std::string& what)
  {
    SCOPED_TRACE(what);
    const std::string disk = slurp(file);
    const int64_t size = static_cast<int64_t>(disk.size());
    for (int64_t pos : {0, 1, 100, 4090, 4096, 5000, 8190, 8192, 12000, 12287, 12288, 13000, 16383})
      for (size_t n : {1, 5, 30, 4096, 9000}) {
        std::string buf(n, '\0');
        const int rc = f.read(pos, buf.data(), n);
        if (pos + static_cast<int64_t>(n) > size) {
          EXPECT_EQ(rc, 100) << pos << "+" << n;
          continue;
        }
        ASSERT_EQ(rc, 0) << pos << "+" << n;
        ASSERT_EQ(buf, disk.substr(static_cast<size_t>(pos), n)) << pos << "+" << n;
      }
  }
  std::string file;
};

TEST_F(DbFileCache, ReadsGiveTheFilesBytesAfterEveryChange)
{
  file = path("T.DB1");
  std::string start(14000, '\0');
  for (size_t i = 0; i < start.size(); ++i) start[i] = static_cast<char>('a' + i % 23);
  {
    DbFile w;
    ASSERT_EQ(w.open(file, true), 0);
    w.write(0, start.data(), start.size());
  }
  DbFile a, b, plain;
  ASSERT_EQ(a.open(file), 0);
  ASSERT_EQ(b.open(file), 0);
  ASSERT_EQ(plain.open(file), 0);
  a.usecache();
  b.usecache();
  same(a, "first reads");  // the whole pages are in the cache now
  same(b, "first reads, second handle");
  const std::string x(5000, 'X'), y(3, 'Y');
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"written through the other caching handle, over two pages", [&] { b.write(4000, x.data(), x.size()); }},
      {"written through a handle without cache", [&] { plain.write(8191, y.data(), y.size()); }},
      {"marked through a handle without cache", [&] { plain.mark(12287, 'M'); }},
      {"written through itself behind the end", [&] { a.write(15000, y.data(), y.size()); }},
      {"cut inside a page", [&] { plain.truncate(9000); }},
      {"written behind the end after the cut (a hole)", [&] { b.write(13000, x.data(), 100); }},
      {"cut and extended", [&] { plain.truncate(17000); }},
  };
  for (const Step& s : steps) {
    s.run();
    same(a, s.what);
    same(b, s.what);
  }
  // A write that fails half-way through (a full disk, over the end of a
  // whole page and on behind the end of the file): the bytes that
  // reached the file are read, not those meant nor those before.
  {
    FaultyFileEnv env;
    ScopedFileEnv scope(env);
    env.failwrite(1, FaultyFileEnv::Fault::shortwrite);
    EXPECT_THROW(b.write(14000, x.data(), x.size()), DbIoError);
  }
  same(a, "after a half-done write");
  // Another open empties the file.
  DbFile again;
  ASSERT_EQ(again.open(file, true), 0);
  same(a, "emptied by another open");
  again.write(0, x.data(), x.size());
  same(a, "filled again");
}

// The pages go with the last caching handle: a file changed while no
// table has it open is read as it is now.
TEST_F(DbFileCache, ClosedFileIsReadAnew)
{
  file = path("T.DB1");
  const std::string one(10000, '1'), two(10000, '2');
  DbFile a;
  ASSERT_EQ(a.open(file, true), 0);
  a.write(0, one.data(), one.size());
  a.usecache();
  same(a, "first");
  a.close();
  {
    std::ofstream o(file, std::ios::binary | std::ios::trunc);
    o << two;
  }
  ASSERT_EQ(a.open(file), 0);
  a.usecache();
  same(a, "changed while closed");
}

}  // namespace dunrik
