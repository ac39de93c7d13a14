// Buffer recognition and checks, moving damaged buffers aside, and
// appending to a server's outgoing buffer.
#include "dwlib/stream.h"
#include "msgbase/buffercheck.h"
#include "msgbase_testutil.h"

namespace dunrik {

namespace {

// Builds one complete message. An explicit len replaces the true body size in the LEN line, which
// is how the damaged samples are made; the body itself stays as given.
std::string zmsg(const std::string& emp, const std::string& body, const std::string& len = "")
{
  return "EMP: " + emp + "\r\nABS: a@b.c\r\nEDA: 20261210120000W+0\r\nMID: " + emp + "@id\r\nLEN: " +
         (len.empty() ? std::to_string(body.size()) : len) + "\r\n\r\n" + body;
}

}  // namespace

// Runs the same bytes through two checks: puffer_ok on a stream in memory, and testpuffer on a
// file written to disk. The first returns yes or no and a count, the second the count itself or
// -1.
class BufferCheck : public MsgbaseTest {
 protected:
  bool ok(const std::string& data, int32_t& count)
  {
    TMemoryStream s(data);
    return puffer_ok(s, true, static_cast<int64_t>(data.size()), count);
  }
  int32_t test(const std::string& data)
  {
    spit(path("T.ZER"), data);
    int64_t fa = 0;
    return testpuffer(path("T.ZER"), false, fa);
  }
};

TEST_F(BufferCheck, Recognition)
{
  spit(path("zc"), zmsg("/a", "x"));
  EXPECT_TRUE(zc_puffer(path("zc")));
  // The date line behind the empty line is body: read as Z-Netz 3.8.
  spit(path("late"), "EMP: /a\r\nABS: a@b\r\n\r\nEDA: 20261210120000W+0\r\n");
  EXPECT_FALSE(zc_puffer(path("late")));
  spit(path("lower"), "emp: /a\r\nabs: a@b\r\neda: 20261210120000W+0\r\n\r\n");
  EXPECT_TRUE(zc_puffer(path("lower")));
  EXPECT_FALSE(zc_puffer(path("missing")));
}

TEST_F(BufferCheck, WholeAndDamaged)
{
  const std::string two = zmsg("/a", "hello") + zmsg("/b", "world!");
  struct Case {
    std::string what, data;
    bool ok;       // accepted by the import's check
    int32_t test;  // testpuffer
  };
  // The import tolerates up to three stray bytes at the end in these samples, while testpuffer
  // accepts none. LEN 12 with a body of 5 points 7 bytes past the end. With -60, the body starts
  // at byte 69 and a plain addition would lead back to byte 9, the ABS line of the same message,
  // so a negative length has to be refused before it is used.
  const std::vector<Case> cases = {
      {"whole", two, true, 2},
      {"one byte slack", two + "x", true, -1},
      {"three bytes slack", two + "xyz", true, -1},
      {"nine bytes of garbage", two + "123456789", false, -1},
      {"length past the end", zmsg("/a", "hello", "12"), false, -1},
      {"negative length", zmsg("/a", "hello", "-60") + zmsg("/b", "x"), false, -1},
      {"length not a number", zmsg("/a", "hello", "5x"), false, -1},
      {"sixteen bytes without header", "0123456789abcdef", false, -1},
      {"empty header lines only", std::string(40, '\n'), false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t count = 0;
    EXPECT_EQ(ok(c.data, count), c.ok);
    EXPECT_EQ(test(c.data), c.test);
  }
  // No bytes and no file both count as zero messages; two bytes are already damage.
  EXPECT_EQ(test(""), 0);
  EXPECT_EQ(test("ab"), -1);
  int64_t fa = 0;
  EXPECT_EQ(testpuffer(path("none"), false, fa), 0);
  int32_t count = 0;
  EXPECT_TRUE(ok(two, count));
  EXPECT_EQ(count, 2);
}

TEST_F(BufferCheck, MoveToBad)
{
  std::filesystem::create_directories(path("BAD"));
  spit(path("BAD/X.001"), "1");
  spit(path("BAD/X.002"), "2");
  spit(path("BAD/Y.001"), "old");
  struct Case {
    std::string file, target;
  };
  // A numeric extension is counted up from: X.5 becomes X.006. Any other extension starts at 001
  // and takes the next free number, so X.PP becomes X.003. A name without an extension goes to 001
  // even if that exists, replacing Y.001, and 999 has no successor and is kept.
  for (const Case& c : std::vector<Case>{{"X.PP", "BAD/X.003"}, {"X.5", "BAD/X.006"}, {"Y", "BAD/Y.001"},
                                         {"Z.abc", "BAD/Z.001"}, {"W.999", "BAD/W.999"}}) {
    SCOPED_TRACE(c.file);
    spit(path(c.file), "content of " + c.file);
    EXPECT_EQ(movetobad(path(c.file)), ownpath + c.target);
    EXPECT_FALSE(std::filesystem::exists(path(c.file)));
    EXPECT_EQ(slurp(path(c.target)), "content of " + c.file);
  }
  spit(path("K.OUT"), "out");
  // An .OUT file is not moved: the result is an empty name and the file stays where it is.
  EXPECT_EQ(movetobad(path("K.OUT")), "");
  EXPECT_TRUE(std::filesystem::exists(path("K.OUT")));
}

TEST_F(BufferCheck, AppendToOutgoingBuffer)
{
  // The server's name and its file name differ on purpose, since the outgoing buffer is named
  // after Dateiname: BOXFILE.PP.
  withtable("BOXEN", [](DB d) {
    dbappend(d);
    dbwritestr(d, "Boxname", "BOX");
    dbwritestr(d, "Dateiname", "BOXFILE");
  });
  spit(path("A.ZER"), "first");
  // No buffer exists yet, so this call creates it; the second one adds to its end. The source file
  // is left in place.
  ASSERT_TRUE(apppuffer("BOX", path("A.ZER")));
  EXPECT_EQ(slurp(path("BOXFILE.PP")), "first");
  spit(path("B.ZER"), "second");
  ASSERT_TRUE(apppuffer("BOX", path("B.ZER")));
  EXPECT_EQ(slurp(path("BOXFILE.PP")), "firstsecond");
  EXPECT_EQ(slurp(path("B.ZER")), "second");
  // Never onto itself, never a store, never to an unknown server.
  EXPECT_FALSE(apppuffer("BOX", path("BOXFILE.PP")));
  // The same file spelled differently: comparing the two path strings would miss it, and the
  // buffer would be appended to itself.
  EXPECT_FALSE(apppuffer("BOX", dir + "/./BOXFILE.PP"));
  spit(path("MPUFFER.3"), "store");
  EXPECT_FALSE(apppuffer("BOX", path("MPUFFER.3")));
  EXPECT_FALSE(apppuffer("NOBOX", path("A.ZER")));
  EXPECT_EQ(slurp(path("BOXFILE.PP")), "firstsecond");
}

TEST_F(BufferCheck, StoreFilesByAnyPath)
{
  spit(path("MPUFFER.12"), "s");
  std::filesystem::create_directories(path("sub"));
  std::filesystem::create_symlink(path("MPUFFER.12"), path("sub/link.zer"));
  // A store is MPUFFER with a number, in any case and directory, even if the file does not exist.
  // The link has a harmless name, so it is recognised only by following it to its target.
  for (const std::string& p : {path("MPUFFER.12"), path("sub/../MPUFFER.12"), std::string("/elsewhere/mpuffer.7"),
                               path("sub/link.zer")})
    EXPECT_TRUE(isstorefile(p)) << p;
  // Without a number after the dot the name is not a store.
  for (const std::string& p : {path("MPUFFER.ZER"), path("IN.ZER"), std::string("MPUFFER.")})
    EXPECT_FALSE(isstorefile(p)) << p;
}

}  // namespace dunrik
