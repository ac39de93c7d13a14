/*
 * Checks the conversions between the stored and the shown form of addresses, MIME types and board
 * names, and the writing and recognising of Fido addresses. The functions are called directly with
 * literal values; only the settings are shared state, and the fixture resets them around each
 * test.
 */
#include "msgformat/addresstext.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/settings.h"

namespace dunrik {
namespace {

class AddressText : public ::testing::Test {
 protected:
  void SetUp() override { resetsettings(); }
  void TearDown() override { resetsettings(); }
};

TEST_F(AddressText, TextForms)
{
  EXPECT_EQ(vert_long("[list]"), "\x04[list]@V");
  EXPECT_EQ(vert_name(vert_long("[list]")), "[list]");
  EXPECT_EQ(vert_name("user@example.org"), "user@example.org");
  EXPECT_EQ(vert_long("list"), "list");

  // The fallback for an address without a box: "user" gives "Home".
  defaultbox = "Home";
  const std::pair<const char*, const char*> sys[] = {{"u@box.zer", "box"}, {"u@box", "box"}, {"user", "Home"}};
  for (const auto& [in, out] : sys) EXPECT_EQ(systemname(in), out) << in;
  // true takes the first part of the path, false the last.
  EXPECT_EQ(pfadbox(true, "a!b!c"), "a");
  EXPECT_EQ(pfadbox(true, " a.b;c"), "a");
  EXPECT_EQ(pfadbox(false, "a!b!c"), "c");
  EXPECT_EQ(pfadbox(false, " abc "), "abc");

  EXPECT_EQ(compmimetyp("Application/PDF"), "application/pdf");
  // Only the exact lower-case "application" is shortened; "Application/PDF" above keeps its
  // prefix.
  EXPECT_EQ(compmimetyp("application/PDF"), "/pdf");
  EXPECT_EQ(compmimetyp("Text/Plain"), "text/plain");
  EXPECT_EQ(extmimetyp("/pdf"), "application/pdf");
  EXPECT_EQ(extmimetyp("text/plain"), "text/plain");

  std::string b = "board";
  brettslash(b);
  EXPECT_EQ(b, "/board");
  // A second call must not add another slash.
  brettslash(b);
  EXPECT_EQ(b, "/board");

  THeader hd;
  // Nine bits are set; only the top one, 0x100, is cleared.
  hd.pgpflags = 0x1ff;
  clearpgpflags(hd);
  EXPECT_EQ(hd.pgpflags, 0xff);
}

TEST_F(AddressText, Fido)
{
  FidoAdr fa;
  fa.zone = 2;
  fa.net = 2410;
  fa.node = 100;
  fa.point = 5;
  fa.ispoint = true;
  EXPECT_EQ(makefidoadr(fa, true), "2:2410/100.5");
  EXPECT_EQ(makefidoadr(fa, false), "2:2410/100");
  fa.ispoint = false;
  EXPECT_EQ(makefidoadr(fa, true), "2:2410/100");

  // Incomplete addresses count too, even a lone comma.
  for (const char* yes : {"2:2410/100", "2410/100", "100", ",", ":2410", "2:2410/100.5"})
    EXPECT_TRUE(isnodeaddress(yes)) << yes;
  for (const char* no : {"abc", "x:2410", "", "0", "-3", ":x", "user@box"}) EXPECT_FALSE(isnodeaddress(no)) << no;
}

}  // namespace
}  // namespace dunrik
