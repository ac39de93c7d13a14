// The sysop-name index: names as they are normalised, records as they are
// compressed, blocks as they are filled, and the order of equal names
// across the chunks of the collector.
#include "nodelist/userindex.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "nodeindex_fixture.h"

namespace dunrik {
namespace {

using test::NodelistDir;
using test::slurp;

TEST(SysopName, Normalised)
{
  const std::pair<const char*, const char*> cases[] = {
      {"John_Doe", "DOE JOHN"},
      {"Anna_Maria_Berg", "BERG ANNA MARIA"},
      {"plain", "PLAIN"},
      {"_Leading", " LEADING"},
      {"_John_Doe", "DOE  JOHN"},
      {"Trailing_", " TRAILING"},
      {"J\x81rgen_M\x94ller", "M\x94LLER J\x81RGEN"},
      {"Averyveryverylongfirstname_Averyverylonglastname", "AVERYVERYLONGLASTNAME AVERYVER"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normsysop(in), out) << in;
}

TEST(SysopName, FieldOfALine)
{
  const std::pair<const char*, const char*> cases[] = {
      {",1,Sys,Loc,John_Doe,49-1,300", "John_Doe"},
      {"Host,240,Sys,Loc,Hans,-Unpublished-", "Hans"},
      {",1,Sys,Loc,John_Doe", nullptr},  // no field behind the sysop
      {",1,Sys,Loc", nullptr},
      {",1,,,,", ""},
  };
  for (const auto& [line, want] : cases) {
    std::string f = "untouched";
    EXPECT_EQ(sysopfield(line, f), want != nullptr) << line;
    if (want) {
      EXPECT_EQ(f, want) << line;
    }
  }
}

TEST(UserRecord, Compression)
{
  // Plain data only: the records are built in the loop.
  struct Case {
    const char* name;
    uint16_t zone, net, node, point;
    uint8_t fnr;
    int32_t fadr;
    const char* prev;
    std::string_view bytes;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      // zone 2 in the flags, net and node in one byte, no point, list 0, 3-byte offset
      {"DOE JOHN", 2, 240, 5, 0, 0, 0x123456, "", "\x00\x27\xc8" "DOE JOHN" "\xf0\x05\x56\x34\x12"sv},
      {"DOE JOHN", 2, 240, 5, 0, 0, 0x123456, "DOE JANE", "\x05\x27\xc3" "OHN" "\xf0\x05\x56\x34\x12"sv},
      // zone 0 and zone 21 in two bytes, point 300 in two, list 3, offset of 16 MB in four
      {"A", 0, 300, 2000, 300, 3, 0x1000000, "",
       "\x00\x00\x01" "A" "\x00\x00\x2c\x01\xd0\x07\x2c\x01\x03\x00\x00\x00\x01"sv},
      {"A", 21, 1, 1, 7, 0, 0, "A", "\x01\x0b\xc0\x15\x00\x01\x01\x07\x00\x00\x00"sv},
      {"A", 15, 1, 256, 0, 1, 5, "B", "\x00\xf5\x81" "A" "\x01\x00\x01\x01\x05\x00\x00"sv},
  };
  for (const Case& c : cases) {
    const UserRec r{c.name, c.zone, c.net, c.node, c.point, c.fnr, c.fadr};
    const std::string enc = encodeuserrec(r, c.prev);
    EXPECT_EQ(enc, c.bytes) << r.name << " after " << c.prev;
    bool cut = false;
    const auto back = decodeuserblock(std::string(c.prev).empty() ? enc + "\xff" : encodeuserrec({c.prev, 2, 1, 1, 0, 0, 0}, "") + enc + "\xff", cut);
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back.back(), r) << r.name;
    EXPECT_FALSE(cut);
  }
}

TEST(UserRecord, OverlongNameIsCutOnReading)
{
  // A prefix of 20 taken from a name of 20 and a suffix of 20: 40 > 30.
  const std::string first = encodeuserrec({std::string(20, 'A'), 2, 1, 1, 0, 0, 0}, "");
  std::string second = encodeuserrec({std::string(20, 'B'), 2, 1, 1, 0, 0, 0}, "");
  second[0] = 20;
  bool cut = false;
  const auto recs = decodeuserblock(first + second + "\xff", cut);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_TRUE(cut);
  EXPECT_EQ(recs[1].name, std::string(20, 'A') + std::string(10, 'B'));
}

using UserIndex = NodelistDir;

TEST_F(UserIndex, NoNamesGiveOnlyTheHeaderBlock)
{
  UserCollector c;
  ASSERT_TRUE(c.writeindex(fido("NODEUSER.IDX").string(), nullptr));
  EXPECT_EQ(slurp(fido("NODEUSER.IDX")), std::string("IDX\x1a", 4) + std::string(1020, '\0'));
}

TEST_F(UserIndex, BlocksAndOrderOfEqualNamesAcrossChunks)
{
  // Three full chunks and a part: every name ten times in each chunk, so
  // equal names meet across chunks; the later chunk comes first.
  UserCollector c;
  const int n = 3 * kUserChunk + 100;
  for (int i = 0; i < n; ++i) {
    const int chunk = i / kUserChunk;
    c.add({"NAME " + std::to_string((i * 7919) % 257), static_cast<uint16_t>(1 + i % 20), static_cast<uint16_t>(i),
           static_cast<uint16_t>(chunk), 0, static_cast<uint8_t>(i % 3), i});
  }
  std::vector<int> percents;
  ASSERT_TRUE(c.writeindex(fido("NODEUSER.IDX").string(), [&](int p) { percents.push_back(p); }));
  const std::string d = slurp(fido("NODEUSER.IDX"));
  ASSERT_EQ(d.size() % kUserBlock, 0u);
  const int32_t blocks = test::rd32(d, 8);
  EXPECT_EQ(test::rd32(d, 4), n);
  EXPECT_EQ(static_cast<size_t>(blocks), d.size() / kUserBlock - 1);
  EXPECT_EQ(test::rd16(d, 12), 0);
  ASSERT_EQ(percents.size(), static_cast<size_t>(blocks));
  EXPECT_EQ(percents.back(), 100);
  std::vector<UserRec> all;
  for (int b = 1; b <= blocks; ++b) {
    const std::string block = d.substr(static_cast<size_t>(b) * kUserBlock, kUserBlock);
    EXPECT_EQ(block[0], '\0') << "first record of block " << b << " has no prefix";
    bool cut = false;
    const auto recs = decodeuserblock(block, cut);
    EXPECT_FALSE(cut);
    ASSERT_FALSE(recs.empty());
    // the block ends right behind its last record
    size_t used = 0;
    std::string prev;
    for (const UserRec& r : recs) used += encodeuserrec(r, prev).size(), prev = r.name;
    EXPECT_EQ(block[used], '\xff');
    EXPECT_EQ(block.substr(used + 1), std::string(kUserBlock - used - 1, '\0'));
    all.insert(all.end(), recs.begin(), recs.end());
  }
  ASSERT_EQ(all.size(), static_cast<size_t>(n));
  for (size_t i = 1; i < all.size(); ++i) {
    ASSERT_LE(all[i - 1].name, all[i].name) << i;
    if (all[i - 1].name == all[i].name) {
      ASSERT_GE(all[i - 1].node, all[i].node) << i;  // the chunk number
      if (all[i - 1].node == all[i].node) {
        ASSERT_LT(all[i - 1].fadr, all[i].fadr) << i;
      }
    }
  }
  // Nothing stays behind in the temporary directory.
  EXPECT_TRUE(test::fs::is_empty(root / "tmp"));
}

}  // namespace
}  // namespace dunrik
