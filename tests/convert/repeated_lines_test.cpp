// A header line that may stand once but stands twice: the message base's
// reader, the buffer checker's repair and the Fido converter's reader all
// keep the first one.
#include <gtest/gtest.h>

#include <string>

#include "../platform/scratch.h"
#include "convert/kelm/kelm.h"
#include "convert/tulvo/tulvo_header.h"
#include "dwlib/stream.h"
#include "msgformat/header.h"
#include "msgformat/zconnect_reader.h"

namespace dunrik {
namespace {

using test::CwdGuard;
using test::Scratch;
using test::slurp;

const std::string kTwice =
    "EMP: me@y.org\r\n"
    "ABS: first@x.org (First)\r\n"
    "BET: first subject\r\n"
    "ROT: first!path\r\n"
    "MID: first@x.org\r\n"
    "EDA: 20261201100000Z\r\n"
    "LEN: 6\r\n"
    "ABS: second@x.org (Second)\r\n"
    "BET: second subject\r\n"
    "ROT: second!path\r\n"
    "MID: second@x.org\r\n"
    "EDA: 19990101000000Z\r\n"
    "LEN: 4\r\n"
    "\r\n"
    "body\r\n";

THeader basereading(const std::string& buffer, bool& ok)
{
  TMemoryStream in(buffer);
  THeader hd;
  int64_t size = 0;
  makeheader(true, in, 0, size, hd, ok, false, false);
  return hd;
}

// The fields of a repeated line, read by another reader, as in want.
template <class Header>
void expectsame(const Header& got, const THeader& want)
{
  EXPECT_EQ(got.absender, want.absender);
  EXPECT_EQ(got.realname, want.realname);
  EXPECT_EQ(got.betreff, want.betreff);
  EXPECT_EQ(got.pfad, want.pfad);
  EXPECT_EQ(got.msgid, want.msgid);
  EXPECT_EQ(got.zdatum, want.zdatum);
  EXPECT_EQ(got.groesse, want.groesse);
}

TEST(RepeatedLines, TheFirstWinsInTheBaseTheCheckerAndTheFidoConverter)
{
  bool ok = false;
  const THeader hd = basereading(kTwice, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(hd.absender, "first@x.org");
  EXPECT_EQ(hd.realname, "First");
  EXPECT_EQ(hd.betreff, "first subject");
  EXPECT_EQ(hd.pfad, "first!path");
  EXPECT_EQ(hd.msgid, "first@x.org");
  EXPECT_EQ(hd.zdatum, "20261201100000Z");
  EXPECT_EQ(hd.groesse, 6);

  tulvo::zheader fh;
  int32_t fsize = 0;
  bool fok = false;
  tulvo::makeheader(kTwice, fsize, fh, fok);
  EXPECT_TRUE(fok);
  expectsame(fh, hd);

  // The repair drops the later lines: the message reads as before.
  Scratch dir;
  CwdGuard cwd{dir.path()};
  dir.put("t.zer", kTwice);
  EXPECT_EQ(runkelm({"-r", "t.zer"}, [](std::string_view) {}, false), 1);
  const std::string repaired = slurp(dir / "t.zer");
  EXPECT_EQ(repaired.find("second"), std::string::npos) << repaired;
  const THeader again = basereading(repaired, ok);
  EXPECT_TRUE(ok);
  expectsame(again, hd);
}

}  // namespace
}  // namespace dunrik
