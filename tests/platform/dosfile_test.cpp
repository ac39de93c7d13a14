/*
 * Tests files with DOS manners: a failed call returns false or a short count, and its reason waits
 * as a code that ioresult() returns and clears. That code is shared by the file objects, so the
 * tests read it after each expected failure, before the next one. Names are found whatever their
 * case, and a backslash separates directories.
 */
#include "platform/dosfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "scratch.h"

namespace dunrik {
namespace {

using test::Scratch;

TEST(IoResult, FirstErrorStaysPendingUntilRead)
{
  Scratch s;
  // Clears what an earlier test may have left pending, which would otherwise hide the 2 expected
  // below.
  ioresult();
  DosFile missing(s / "NOFILE.DAT");
  EXPECT_FALSE(missing.reset());
  // A missing directory gives 3 where a missing file gives 2, so the code read later tells which
  // of the two errors was kept.
  DosFile nodir(s / "NODIR\\X.DAT");
  EXPECT_FALSE(nodir.reset());
  EXPECT_EQ(ioresult(), 2);  // the first error wins
  EXPECT_EQ(ioresult(), 0);  // reading cleared it
  EXPECT_FALSE(nodir.reset());
  EXPECT_EQ(ioresult(), 3);
  DosFile noname;
  EXPECT_FALSE(noname.rewrite());
  EXPECT_EQ(ioresult(), 102);
  char b[4];
  EXPECT_EQ(noname.blockread(b, 1), 0u);
  EXPECT_EQ(ioresult(), 103);
}

TEST(IoResult, ErrnoMapsToDosCodes)
{
  struct {
    int err, code;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {EACCES, 5}, {EPERM, 5}, {ENOMEM, 8},
               {E2BIG, 11}, {ENOSPC, 101}, {EBADF, 103}, {EROFS, 150}, {EIO, 162},
               {EPROTO, 1000 + EPROTO}};
  // An errno without a DOS code of its own, here EPROTO, comes back as 1000 plus its value.
  for (auto c : cases) EXPECT_EQ(doserror(c.err), c.code) << std::strerror(c.err);
}

TEST(DosFile, RecordsAreWrittenReadAndCounted)
{
  Scratch s;
  DosFile f(s / "RECS.DAT");
  // With records of 4 bytes, counts, sizes and positions are in records: seek(1) goes to byte 4,
  // and truncating there leaves "aaaa".
  ASSERT_TRUE(f.rewrite(4, 0600));
  EXPECT_EQ(test::permsof(s / "RECS.DAT"), 0600u);
  EXPECT_EQ(f.blockwrite("aaaabbbbcccc", 3), 3u);
  EXPECT_EQ(f.filesize(), 3);
  ASSERT_TRUE(f.seek(1));
  char buf[13] = {};
  EXPECT_EQ(f.blockread(buf, 5), 2u);  // end of file is no error
  EXPECT_STREQ(buf, "bbbbcccc");
  EXPECT_TRUE(f.eof());
  ASSERT_TRUE(f.seek(1));
  ASSERT_TRUE(f.truncate());
  EXPECT_EQ(f.filesize(), 1);
  ASSERT_TRUE(f.close());
  EXPECT_EQ(ioresult(), 0);

  DosFile r(s / "recs.dat");
  // Reopened with records of 1 byte, the same file now has size 4 instead of 1.
  ASSERT_TRUE(r.reset(1, fmRead));
  EXPECT_EQ(r.blockwrite("x", 1), 0u);
  EXPECT_EQ(ioresult(), 105);
  EXPECT_EQ(r.filesize(), 4);
}

TEST(DosFile, PartialRecordAtTheEndIsNotCounted)
{
  Scratch s;
  s.put("odd.dat", "12345");
  DosFile f(s / "ODD.DAT");
  ASSERT_TRUE(f.reset(2, fmRead));
  char buf[8];
  // Five bytes hold two whole records of 2; the odd fifth byte is neither counted nor reported as
  // an error.
  EXPECT_EQ(f.blockread(buf, 4), 2u);
  EXPECT_EQ(f.filepos(), 2);
  EXPECT_EQ(ioresult(), 0);
}

TEST(DosFile, MovedObjectOwnsTheDescriptor)
{
  Scratch s;
  DosFile a(s / "A.DAT");
  ASSERT_TRUE(a.rewrite(1));
  // The move leaves a closed, so b alone writes through the descriptor and closes it.
  DosFile b(std::move(a));
  EXPECT_FALSE(a.isopen());
  EXPECT_EQ(b.blockwrite("z", 1), 1u);
  EXPECT_TRUE(b.close());
  EXPECT_EQ(test::slurp(s / "A.DAT"), "z");
}

TEST(TextFile, LinesInAndOut)
{
  Scratch s;
  {
    TextFile t(s / "TEXT.TXT");
    ASSERT_TRUE(t.rewrite());
    EXPECT_TRUE(t.writeln("eins"));
    // write adds no line end, so "zw" and "ei" come out as one line.
    EXPECT_TRUE(t.write("zw"));
    EXPECT_TRUE(t.writeln("ei"));
    ASSERT_TRUE(t.close());
  }
  EXPECT_EQ(test::slurp(s / "TEXT.TXT"), "eins\r\nzwei\r\n");

  // Covers a CRLF, a bare LF, an empty line, and a last line without an end, which still counts as
  // a line.
  s.put("mixed.txt", "crlf\r\nlf\n\nlast");
  TextFile t(s / "MIXED.TXT");
  ASSERT_TRUE(t.reset());
  std::vector<std::string> lines;
  std::string line;
  while (t.readln(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"crlf", "lf", "", "last"}));
  EXPECT_TRUE(t.eof());
  EXPECT_FALSE(t.write("x"));
  EXPECT_EQ(ioresult(), 105);
  t.close();
  EXPECT_FALSE(t.readln(line));  // a closed file ends a read loop
  EXPECT_EQ(ioresult(), 103);
  TextFile w(s / "W.TXT");
  ASSERT_TRUE(w.rewrite());
  EXPECT_FALSE(w.readln(line));
  EXPECT_EQ(ioresult(), 104);
}

TEST(TextFile, LongLinesAreCutAtTheLimit)
{
  Scratch s;
  s.put("long.txt", std::string(100, 'a') + "\nnext\n");
  TextFile t(s / "long.txt");
  // The other 90 characters are dropped: the next readln gives the following line, not the rest of
  // this one.
  t.setmaxline(10);
  ASSERT_TRUE(t.reset());
  std::string line;
  ASSERT_TRUE(t.readln(line));
  EXPECT_EQ(line, std::string(10, 'a'));
  ASSERT_TRUE(t.readln(line));
  EXPECT_EQ(line, "next");
}

TEST(TextFile, AttachedWriterReportsItsCloseCode)
{
  Scratch s;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  TextFile t;
  // The function's result becomes the pending code at close, so close fails with 159 although the
  // write succeeded.
  t.attachwriter(fds[1], "pipe", [] { return 159; });
  EXPECT_TRUE(t.writeln("x"));
  EXPECT_FALSE(t.close());
  EXPECT_EQ(ioresult(), 159);
  char buf[8];
  // "x" and its CRLF make 3 bytes.
  EXPECT_EQ(::read(fds[0], buf, sizeof buf), 3);
  ::close(fds[0]);
}

}  // namespace
}  // namespace dunrik
