/*
 * Exercises the message header type, the message-id key, the checksum behind it, and the reply
 * data record. Header fields are set directly and read back through accessors that compute their
 * results from several fields at once, so the order of the calls in a test matters. Setting an
 * envelope list by hand changes what the other envelope getters return from then on. The key tests
 * rebuild the expected bytes from the checksum itself.
 */
#include "msgformat/header.h"

#include <gtest/gtest.h>

#include <string>

#include "base/crc.h"

namespace dunrik {
namespace {

TEST(Header, ClearResetsEverything)
{
  THeader hd;
  hd.fto = "x";
  hd.dwmode = "m";
  hd.empfaenger = {"a"};
  hd.groesse = 5;
  hd.nokop = true;
  hd.typ = "B";
  hd.mime.encoding = TMimeEncoding::MimeEncodingBase64;
  hd.crypt.komlen = 3;
  hd.crypt.method = "PGP";
  hd.mime.ctype = "text/plain";
  hd.references = {"r@x"};
  hd.attrib = attrIsEB;
  hd.priority = 2;
  hd.Clear();
  EXPECT_TRUE(hd.crypt.method.empty());
  EXPECT_TRUE(hd.mime.ctype.empty());
  EXPECT_TRUE(hd.references.empty());
  EXPECT_EQ(hd.attrib, 0);
  EXPECT_EQ(hd.priority, 0);
  EXPECT_TRUE(hd.fto.empty());
  EXPECT_TRUE(hd.dwmode.empty());
  EXPECT_TRUE(hd.empfaenger.empty());
  EXPECT_EQ(hd.groesse, 0);
  EXPECT_FALSE(hd.nokop);
  EXPECT_TRUE(hd.typ.empty());
  EXPECT_EQ(hd.crypt.komlen, 0);
  EXPECT_EQ(hd.mime.encoding, TMimeEncoding::MimeEncodingUnknown);
}

TEST(Header, ReferencesRecipientsAndType)
{
  THeader hd;
  EXPECT_EQ(hd.GetLastReference(), "");
  hd.references = {"a", "b"};
  EXPECT_EQ(hd.GetLastReference(), "b");

  EXPECT_EQ(hd.GetFirstEmpfaenger(), "");
  // The second call replaces the first recipient and does not add one, so the list still holds one
  // entry.
  hd.SetFistEmpfaenger("x@y");
  hd.SetFistEmpfaenger("z@y");
  ASSERT_EQ(hd.empfaenger.size(), 1u);
  EXPECT_EQ(hd.GetFirstEmpfaenger(), "z@y");

  // Only "B" keeps its own letter; "M" and an empty type both come out as 'T'.
  for (auto [typ, want] : {std::pair{"B", 'B'}, {"T", 'T'}, {"M", 'T'}, {"", 'T'}}) {
    hd.typ = typ;
    EXPECT_EQ(hd.GetTypChar(), want) << typ;
  }
}

TEST(Header, EnvelopeProperties)
{
  THeader hd;
  hd.empfaenger = {"/BOARD", "a@x.de"};
  hd.kopien = {"b@y.de"};
  EXPECT_EQ(hd.To(), "a@x.de,b@y.de");
  EXPECT_EQ(hd.BCC(), "");
  EXPECT_EQ(hd.Newsgroups(), "/BOARD");
  hd.nokop = true;
  EXPECT_EQ(hd.To(), "");
  EXPECT_EQ(hd.BCC(), "a@x.de,b@y.de");
  // An explicit envelope wins.
  hd.SetCC("c@z");
  EXPECT_EQ(hd.To(), "");
  EXPECT_EQ(hd.CC(), "c@z");
  EXPECT_EQ(hd.BCC(), "");
  hd.SetTo("t@z");
  hd.SetBCC("bcc@z");
  EXPECT_EQ(hd.To(), "t@z");
  EXPECT_EQ(hd.BCC(), "bcc@z");
}

TEST(Header, SetNewsgroupsKeepsMailAndListedBoards)
{
  THeader hd;
  hd.empfaenger = {"A", "m@x.de"};
  hd.kopien = {"A", "B"};
  // "A" is already in kopien and stays there, "B" is not listed and goes. "C" is new and is
  // appended to empfaenger, where the unlisted "A" is dropped but the mail address survives.
  hd.SetNewsgroups("A,C");
  EXPECT_EQ(hd.kopien, (TStringList{"A"}));
  EXPECT_EQ(hd.empfaenger, (TStringList{"m@x.de", "C"}));
}

TEST(Header, OwnChecksumAndMessageIdKey)
{
  // Up to three characters appear as plain bytes in reverse order: 'c' 'b' 'a' 00.
  EXPECT_EQ(static_cast<uint32_t>(crc32str("abc")), 0x63626100u);
  EXPECT_EQ(static_cast<uint32_t>(crc32str("a")), 0x61000000u);
  EXPECT_EQ(static_cast<uint32_t>(crc32str("123456789")), 0x34EFFA37u);
  EXPECT_EQ(crc32str(""), 0);

  EXPECT_EQ(formmsgid(""), "");
  // The domain part is compared in capitals, the local part keeps its case.
  std::string key = formmsgid("Abc@host.example.org");
  EXPECT_EQ(key, formmsgid("Abc@HOST.Example.ORG"));
  EXPECT_NE(key, formmsgid("abc@host.example.org"));
  // Four checksum bytes and the first 15 characters of the id.
  ASSERT_EQ(key.size(), 19u);
  EXPECT_EQ(key.substr(4), "Abc@HOST.EXAMPL");
  uint32_t crc = static_cast<uint32_t>(crc32str("Abc@HOST.EXAMPLE.ORG"));
  std::string be;
  // The key stores the checksum with its highest byte first, whatever the byte order of the
  // machine.
  for (int s = 24; s >= 0; s -= 8) be += static_cast<char>((crc >> s) & 0xff);
  EXPECT_EQ(key.substr(0, 4), be);
  THeader hd;
  hd.msgid = "x@y";
  EXPECT_EQ(hd.BinaryMsgId(), formmsgid("x@y"));
  // The explicit length 4 keeps the two zero bytes in the expected string.
  EXPECT_EQ(formmsgid("ab"), std::string("\x62\x61\x00\x00", 4) + "ab");
}

TEST(Header, SendDataClear)
{
  THeader org;
  TSendUUData sd;
  sd.orghdp = &org;
  sd.followup = {"x"};
  sd.onetztyp = 40;
  sd.uv_edit = true;
  sd.Clear();
  EXPECT_EQ(sd.orghdp, nullptr);
  EXPECT_TRUE(sd.followup.empty());
  EXPECT_EQ(sd.onetztyp, 0);
  EXPECT_FALSE(sd.uv_edit);
}

}  // namespace
}  // namespace dunrik
