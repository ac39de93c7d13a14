// The converter object: defaults, custom header files, the command line of
// both directions, the test of the named files, and the buffered writer.
#include "convert/torvik/torvik.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "../ui/english_texts.h"
#include "torvik_test.h"

namespace dunrik {
namespace {

using test::CwdGuard;
using test::Scratch;
using test::TorvikProbe;
using Args = std::vector<std::string>;

// The message of the TORVIKException f raises, empty when none.
template <class F>
std::string errorof(F f)
{
  // Only the converter's own exception is turned into text. Another type passes through and makes
  // the test fail instead of looking like an expected error.
  try {
    f();
  } catch (const TORVIKException& e) {
    return e.what();
  }
  return "";
}

std::string getparerror(const Args& args)
{
  // A new converter for each command line, so that no switch or name is left over from an earlier
  // one.
  TTORVIK t;
  return errorof([&] { t.getpar(args); });
}

TEST(Torvik, Defaults)
{
  Scratch dir;
  // The constructor reads header files from the current directory. An empty scratch directory
  // keeps stray ones out, otherwise addhd might not be empty below.
  CwdGuard cwd(dir.path());
  TorvikProbe t;
  EXPECT_EQ(t.mailuser, "mail");
  EXPECT_EQ(t.newsuser, "news");
  EXPECT_EQ(t.fileuser, "root");
  EXPECT_TRUE(t.nocharsetrecode);
  EXPECT_FALSE(t.rfc1522 || t.makeqp || t.ppp || t.client || t.smtp || t.u2z || t.nomime || t.nomailer);
  EXPECT_EQ(t.uparcers[compress_none], "");
  EXPECT_EQ(t.uparcers[compress_gzip], "gzip.exe -f $PUFFER");
  EXPECT_EQ(t.uparcers[compress_freeze], "freeze.exe -if $PUFFER");
  EXPECT_EQ(t.downarcers[compress_bzip2], "bzip2.exe -df $DOWNFILE");
  EXPECT_EQ(t.downarcers[compress_freeze], "freeze.exe -dif $DOWNFILE");
  // A placeholder that stands until setmimedata puts in a real boundary.
  EXPECT_EQ(t.dwboundary, "-");
  EXPECT_TRUE(t.addhd.empty());
  EXPECT_EQ(t.hd.mime.encoding, TMimeEncoding::MimeEncodingUnknown);
}

TEST(Torvik, CustomHeaderFiles)
{
  Scratch dir;
  CwdGuard cwd(dir.path());
  dir.put("NEWS.RFC", "X-News: yes\r\n");
  dir.put("mail.rfc",
          "  X-Mailer-Note: hello  \n"
          "\n"
          "X: one-letter name\n"
          ":starts with a colon\n"
          "no colon at all\n"
          "Ab: two letters\n");
  // The files must be in place before this line, since the constructor reads them. One name is in
  // capitals and the other in small letters, and both are found.
  TTORVIK t;
  // Three of the seven lines survive. Blanks around a line are trimmed, and its colon must then
  // stand at the third character or later: "Ab:" is kept, while "X:", a leading colon, a line
  // without a colon and the empty line are dropped.
  ASSERT_EQ(t.addhd.size(), 3u);
  EXPECT_EQ(t.addhd[0].line, "X-News: yes");
  // The tag tells the source of a line: 0 for the news file, which comes first in the list, and 1
  // for the mail file.
  EXPECT_EQ(t.addhd[0].tag, 0);
  EXPECT_EQ(t.addhd[1].line, "X-Mailer-Note: hello");
  EXPECT_EQ(t.addhd[1].tag, 1);
  EXPECT_EQ(t.addhd[2].line, "Ab: two letters");
}

// The first argument is the program name. "-uz" needs at least two names after it and "-zu" at
// least four; an unknown direction gives the same error as a wrong count, and upper or lower case
// does not matter. The job number is hexadecimal and must fit 16 bits: FFFF (65535) passes, 10000
// (65536) is refused.
TEST(Torvik, WrongArgumentsTable)
{
  test::GermanTexts texts;  // the texts without a chosen language
  Scratch dir;
  CwdGuard cwd(dir.path());
  struct Case {
    Args args;
    const char* error;
  } cases[] = {
      {{}, "Falsche Parameterzahl"},
      {{"torvik"}, "Falsche Parameterzahl"},
      {{"torvik", "-zu", "a", "b", "c"}, "Falsche Parameterzahl"},
      {{"torvik", "-uz", "a"}, "Falsche Parameterzahl"},
      {{"torvik", "-xx", "a", "b", "c", "d", "e"}, "Falsche Parameterzahl"},
      {{"torvik", "uz", "a", "b"}, "Falsche Parameterzahl"},
      {{"torvik", "-UZ", "a", "b"}, ""},
      {{"torvik", "-Zu", "a", "b", "c", "d"}, ""},
      {{"torvik", "-zu", "a", "b", "c", "d", "10000"}, "ung\x81ltige Jobnummer: 10000"},
      {{"torvik", "-zu", "a", "b", "c", "d", "FFFF"}, ""},
  };
  // The first two rows have no second argument, so the size is checked before it is used to label
  // a failure.
  for (const Case& c : cases) EXPECT_EQ(getparerror(c.args), c.error) << (c.args.size() > 1 ? c.args[1] : "");
}

TEST(Torvik, IncomingCommandLine)
{
  Scratch dir;
  CwdGuard cwd(dir.path());
  TorvikProbe t;
  // Switches may stand before, between or after the names; the names are assigned by their order
  // among themselves. The fourth one, "extra", and the unknown switch are accepted without an
  // error.
  t.getpar({"torvik", "-uz", "-graberec", "-R", "in/mail.*", "out.zc", "Own.Site.example", "extra", "-client",
            "-norecode", "-unknown"});
  EXPECT_TRUE(t.u2z);
  // File names are taken as typed.
  EXPECT_EQ(t.source, "in/mail.*");
  EXPECT_EQ(t.dest, "out.zc");
  EXPECT_EQ(t.ownsite, "Own.Site.example");
  EXPECT_TRUE(t.getrecenvemp);
  EXPECT_TRUE(t.shrinkheader);
  // No "-ppp" is given here: "-client" turns on ppp as well, whereas "-ppp" alone leaves client
  // off, as the outgoing test shows.
  EXPECT_TRUE(t.ppp && t.client);
  // This is already the default, so "-norecode" must leave it on and not toggle it.
  EXPECT_TRUE(t.nocharsetrecode);
  // Switches of the other direction mean nothing here.
  EXPECT_FALSE(t.smtp);
}

TEST(Torvik, OutgoingCommandLine)
{
  Scratch dir;
  CwdGuard cwd(dir.path());
  TorvikProbe t;
  t.getpar({"torvik", "-zu", "-S", "buffer.pp", "spool", "own", "server", "1A2F", "-bSMTP", "-gnews", "-qp",
            "-x", "-1522", "-nomime", "-smtpx", "-graberec"});
  EXPECT_FALSE(t.u2z);
  EXPECT_EQ(t.source, "buffer.pp");
  EXPECT_EQ(t.dest, "spool");
  EXPECT_EQ(t._from, "own");
  EXPECT_EQ(t._to, "server");
  // The job number is read as hexadecimal: 0x1A2F = 4096 + 2560 + 32 + 15 = 6703.
  EXPECT_EQ(t.uunumber, 6703);
  EXPECT_TRUE(t.parsize);
  EXPECT_TRUE(t.smtp);
  // The letter in front of "smtp" or "news" picks the compression, b for bzip2, g or z for gzip
  // and f for freeze, and the case of the word does not matter.
  EXPECT_EQ(t.smtp_compression, compress_bzip2);
  EXPECT_EQ(t.news_compression, compress_gzip);
  EXPECT_TRUE(t.makeqp && t.copyxlines && t.rfc1522 && t.nomime);
  // "-graberec" was given but belongs to the incoming direction, so it has no effect here.
  EXPECT_FALSE(t.ppp || t.client || t.getrecenvemp);

  TorvikProbe u;
  u.getpar({"torvik", "-zu", "b", "s", "o", "t", "1A2F", "-uUucp", "zz", "-zsmtp", "-cnews", "-fnews", "-ppp"});
  EXPECT_EQ(u.uunumber, 0) << "a later number replaces the first; text that is no number gives 0";
  // One "-u" switch sets all three user names and keeps the case as typed.
  EXPECT_EQ(u.mailuser, "Uucp");
  EXPECT_EQ(u.newsuser, "Uucp");
  EXPECT_EQ(u.fileuser, "Uucp");
  EXPECT_EQ(u.smtp_compression, compress_gzip);
  // "-cnews" came first and "-fnews" after it; the later switch wins.
  EXPECT_EQ(u.news_compression, compress_freeze);
  EXPECT_TRUE(u.ppp);
  EXPECT_FALSE(u.client);
}

TEST(Torvik, FlagFiles)
{
  Scratch dir;
  CwdGuard cwd(dir.path());
  {
    TorvikProbe t;
    t.getpar({"torvik", "-zu", "b", "s", "o", "t"});
    EXPECT_FALSE(t.nomime || t.nomailer);
  }
  // No switch is given below, so the presence of these two files in the current directory has to
  // be what turns the flags on.
  dir.put("NoMime.TRV");
  dir.put("igate.exe");
  TorvikProbe t;
  t.getpar({"torvik", "-uz", "a", "b"});
  EXPECT_TRUE(t.nomime);
  EXPECT_TRUE(t.nomailer);
}

// Takes the converter by reference because testfiles may change it: for outgoing runs it completes
// dest, which the test looks at afterwards.
std::string testfileserror(TTORVIK& t)
{
  return errorof([&] { t.testfiles(); });
}

TEST(Torvik, TestFiles)
{
  test::GermanTexts texts;  // the texts without a chosen language
  Scratch dir;
  CwdGuard cwd(dir.path());
  dir.put("in/mail.1", "x");
  // The file is only there to make the directory exist.
  dir.put("spool/.keep");
  {
    TTORVIK t;
    t.getpar({"torvik", "-uz", "in/nothing.*", "out.zc"});
    EXPECT_EQ(testfileserror(t), "Quelldatei fehlt");
  }
  {
    TTORVIK t;
    t.getpar({"torvik", "-uz", dir / "in/mail.*", dir / "out.zc"});
    EXPECT_EQ(testfileserror(t), "");
    // The directory exists, so it is the wildcard in the name that makes this destination invalid.
    t.dest = dir / "in/x?.zc";
    EXPECT_EQ(testfileserror(t), "ung\x81ltige Zieldatei: " + t.dest);
    // Here the name is fine but its directory is missing.
    t.dest = dir / "missing/out.zc";
    EXPECT_EQ(testfileserror(t), "ung\x81ltige Zieldatei: " + t.dest);
  }
  {
    TTORVIK t;
    t.getpar({"torvik", "-zu", "in/mail.1", "spool", "own", "server"});
    EXPECT_EQ(testfileserror(t), "");
    // A separator is added to the spool directory, so that a file name can be appended directly.
    EXPECT_EQ(t.dest, "spool\\");
    t.dest = "nospool";
    EXPECT_EQ(testfileserror(t), "ung\x81ltiges Zielverzeichnis: nospool/");
    t.dest = "";
    EXPECT_EQ(testfileserror(t), "ung\x81ltiges Zielverzeichnis: /") << "never the root directory";
    t.ppp = true;
    t.dest = "nospool/file.out";
    EXPECT_EQ(testfileserror(t), "") << "in PPP mode dest is the output file";
  }
}

TEST(Torvik, WrfsWritesFullBlocksInOrder)
{
  Scratch dir;
  TorvikProbe t;
  t.f2.assign(dir / "out");
  ASSERT_TRUE(t.f2.rewrite(1));
  const int64_t block = kTorvikBlockSize;
  std::string data(static_cast<size_t>(3 * block + 3395), 0);
  // The term i / 251 shifts the pattern as it goes on. With i * 7 alone the bytes would repeat
  // every 256, and swapped or doubled blocks could go unnoticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  t.wrfs(data);
  // Only full blocks reach the file during the call; the remaining 3395 bytes wait in the buffer.
  EXPECT_EQ(t.f2.filesize(), 3 * block);
  EXPECT_EQ(t.outbufpos, 3395);
  // An empty string must change neither the buffer nor the file.
  t.wrfs("");
  t.wrfs(std::string(static_cast<size_t>(block - 3395), 'x'));
  EXPECT_EQ(t.outbufpos, 0) << "a buffer that is exactly full is written at once";
  EXPECT_EQ(t.f2.filesize(), 4 * block);
  t.wrfs("tail");
  // The four bytes of "tail" are still in the buffer, so the flush has to come before the close.
  t.flushoutbuf();
  t.f2.close();
  EXPECT_EQ(test::slurp(dir / "out"), data + std::string(static_cast<size_t>(block - 3395), 'x') + "tail");
}

TEST(Torvik, WriteErrorEndsTheRun)
{
  TorvikProbe t;
  // Seven bytes fit in the buffer, so nothing is written yet and the missing file shows up only at
  // the flush.
  t.wrfs("waiting");
  EXPECT_THROW(t.flushoutbuf(), TORVIKException) << "f2 is not open";
}

TEST(Torvik, FmoveCopiesTheRest)
{
  Scratch dir;
  std::string data(150000, 'a');
  data += "end";
  dir.put("src", data);
  TorvikProbe t;
  DosFile a(dir / "src"), b(dir / "dst");
  ASSERT_TRUE(a.reset(1, fmRead));
  ASSERT_TRUE(b.rewrite(1));
  // Copying starts at the current position of the source, so the first 10 bytes must be missing
  // from the result.
  ASSERT_TRUE(a.seek(10));
  t.fmove(a, b);
  // Both files stay open after the copy; closing them is left to the caller.
  EXPECT_TRUE(a.isopen() && b.isopen());
  b.close();
  EXPECT_EQ(test::slurp(dir / "dst"), data.substr(10));
}

TEST(Torvik, ClearHeader)
{
  TTORVIK t;
  t.hd.betreff = "x";
  t.hd.mime.encoding = TMimeEncoding::MimeEncodingBase64;
  // Strings become empty and the encoding returns to unknown, the state of a new converter, so
  // nothing of one message's header carries over to the next.
  t.clearheader();
  EXPECT_EQ(t.hd.betreff, "");
  EXPECT_EQ(t.hd.mime.encoding, TMimeEncoding::MimeEncodingUnknown);
}

}  // namespace
}  // namespace dunrik
