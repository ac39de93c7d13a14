// The DES coder: the textbook setting against the published examples, the
// mail variant against an independent bit-array model (des_oracle.py) on a
// thousand random blocks, and the buffer coder's tail, blocks and progress.
#include "upcallfakes.h"
#include "msgbase/upcalls.h"
#include "msgbase/des.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/settings.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;

std::array<uint8_t, 8> hex8(const std::string& h)
{
  std::array<uint8_t, 8> b{};
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(std::stoi(h.substr(2 * i, 2), nullptr, 16));
  return b;
}

std::string tohex(const uint8_t* p, size_t n)
{
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

class DesTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resetsettings();
    resetdes();
  }
  void TearDown() override
  {
    resetdes();
    resetsettings();
  }
};

TEST_F(DesTest, TextbookSettingGivesPublishedExamples)
{
  struct Case {
    const char *key, *plain, *coded;
  };
  const Case cases[] = {{"133457799BBCDFF1", "0123456789ABCDEF", "85e813540f0ab405"},
                        {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"}};
  for (const Case& c : cases) {
    TDesCipher des(desstandard);
    des.setkey(hex8(c.key));
    auto block = hex8(c.plain);
    des.encodeblock(block.data());
    EXPECT_EQ(tohex(block.data(), 8), c.coded);
    des.decodeblock(block.data());
    EXPECT_EQ(block, hex8(c.plain));
  }
  // The first subkey of the published example.
  TDesCipher des(desstandard);
  des.setkey(hex8("133457799BBCDFF1"));
  EXPECT_EQ(des.subkeys()[0], 0b000110110000001011101111111111000111000001110010ULL);
}

TEST_F(DesTest, EachDeviationAloneChangesTheResult)
{
  const auto key = hex8("133457799BBCDFF1");
  std::vector<std::string> results;
  for (DesVariant v : {desstandard, DesVariant{true, false}, DesVariant{false, true}, desmailvariant}) {
    TDesCipher des(v);
    des.setkey(key);
    auto block = hex8("0123456789ABCDEF");
    des.encodeblock(block.data());
    results.push_back(tohex(block.data(), 8));
    des.decodeblock(block.data());
    EXPECT_EQ(block, hex8("0123456789ABCDEF"));
  }
  for (size_t i = 0; i < results.size(); ++i)
    for (size_t j = i + 1; j < results.size(); ++j) EXPECT_NE(results[i], results[j]);
}

TEST_F(DesTest, MailVariantMatchesIndependentModel)
{
  std::mt19937 rng(2412);
  struct Item {
    std::string pw;
    std::array<uint8_t, 8> block;
    bool decode;
  };
  std::vector<Item> items;
  for (int i = 0; i < 1000; ++i) {
    Item it;
    const int len = 1 + static_cast<int>(rng() % 20);
    for (int j = 0; j < len; ++j) it.pw += static_cast<char>(rng() & 0xFF);
    for (auto& b : it.block) b = static_cast<uint8_t>(rng());
    it.decode = rng() & 1;
    items.push_back(it);
  }
  const fs::path dir = fs::temp_directory_path() / ("dunrik-des-" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    std::ofstream in(dir / "in.txt");
    for (const Item& it : items)
      in << tohex(reinterpret_cast<const uint8_t*>(it.pw.data()), it.pw.size()) << ' '
         << tohex(it.block.data(), 8) << ' ' << (it.decode ? 1 : 0) << '\n';
  }
  const std::string cmd = std::string("python3 '") + DUNRIK_SOURCE_DIR + "/tests/msgbase/des_oracle.py' '" +
                          (dir / "in.txt").string() + "' '" + (dir / "out.txt").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream out(dir / "out.txt");
  std::string expected;
  int n = 0;
  for (const Item& it : items) {
    ASSERT_TRUE(std::getline(out, expected));
    des_pw(it.pw);
    auto block = it.block;
    des_code(it.decode, block.data(), 0, 8, 8, 0, 0);
    EXPECT_EQ(tohex(block.data(), 8), expected) << "item " << n;
    ++n;
  }
  EXPECT_EQ(n, 1000);
  fs::remove_all(dir);
}

TEST_F(DesTest, PasswordFolding)
{
  // The ninth byte goes into the first key byte with the first character.
  EXPECT_EQ(des_foldpassword("ABCDEFGHI")[0], 'A' ^ 'I');
  EXPECT_EQ(des_foldpassword("ABCDEFGHI")[1], 'B');
  // The most significant bit of a key byte has no effect on the subkeys.
  TDesCipher a, b;
  a.setkey(des_foldpassword("secret"));
  b.setkey(des_foldpassword(std::string("s\xE5" "c\xF2" "et", 6)));
  EXPECT_EQ(a.subkeys(), b.subkeys());
  TDesCipher c;
  c.setkey(des_foldpassword("secreu"));
  EXPECT_NE(a.subkeys(), c.subkeys());
}

TEST_F(DesTest, BufferTailBlocksAndRoundTrips)
{
  des_pw("geheim");
  // Seven bytes: only combined with the tail byte.
  std::string seven = "ABCDEFG";
  std::string s = seven;
  des_code(false, s.data(), 0, 7, 7, 0, 0);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(static_cast<uint8_t>(s[i]), static_cast<uint8_t>(seven[i] ^ destailbyte));
  des_code(false, s.data(), 0, 7, 7, 0, 0);
  EXPECT_EQ(s, seven);
  // The tail byte is the setting.
  destailbyte = 0x11;
  s = seven;
  des_code(false, s.data(), 0, 7, 7, 0, 0);
  EXPECT_EQ(s[0], 'A' ^ 0x11);
  resetsettings();

  // Twenty bytes: 16 block-coded and 4 tail bytes; decoded in one call or
  // as 16 and 4.
  const std::string plain = "Twenty bytes here!!!";
  std::string coded = plain;
  des_code(false, coded.data(), 0, 20, 20, 0, 0);
  EXPECT_NE(coded.substr(0, 16), plain.substr(0, 16));
  for (int i = 16; i < 20; ++i) EXPECT_EQ(static_cast<uint8_t>(coded[i]), static_cast<uint8_t>(plain[i] ^ destailbyte));
  std::string one = coded;
  des_code(true, one.data(), 0, 20, 20, 0, 0);
  EXPECT_EQ(one, plain);
  std::string two = coded;
  des_code(true, two.data(), 0, 20, 16, 0, 0);
  des_code(true, two.data() + 16, 16, 20, 4, 0, 0);
  EXPECT_EQ(two, plain);

  // No chaining: the same 8 bytes at two block positions code alike.
  std::string twice = "samebyteXXXXXXXXsamebyte";
  des_code(false, twice.data(), 0, 24, 24, 0, 0);
  EXPECT_EQ(twice.substr(0, 8), twice.substr(16, 8));

  // A long random body in blocks of any multiple of 8.
  std::mt19937 rng(7);
  std::string body(100003, '\0');
  for (char& ch : body) ch = static_cast<char>(rng());
  std::string c2 = body;
  des_code(false, c2.data(), 0, 100003, 65535 - 7, 0, 0);
  des_code(false, c2.data() + 65528, 65528, 100003, 100003 - 65528, 0, 0);
  for (int32_t ofs = 0; ofs < 100003; ofs += 32768)
    des_code(true, c2.data() + ofs, ofs, 100003, static_cast<uint16_t>(std::min(32768, 100003 - ofs)), 0, 0);
  EXPECT_EQ(c2, body);
}

TEST_F(DesTest, ProgressFigure)
{
  std::vector<std::string> shown;
  fakeprogress().desprogress = [&](int x, int y, const std::string& t) {
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 12);
    shown.push_back(t);
  };
  des_pw("pw");
  std::string b(8, 'x');
  des_code(true, b.data(), 0, 8, 8, 40, 12);  // 100 equals the start value
  EXPECT_TRUE(shown.empty());
  std::string big(32, 'x');
  des_code(true, big.data(), 0, 32, 32, 40, 12);
  EXPECT_EQ(shown, (std::vector<std::string>{" 25", " 50", " 75", "100"}));
  shown.clear();
  des_code(true, big.data(), 0, 32, 32, 0, 12);  // x = 0: nothing at all
  EXPECT_TRUE(shown.empty());
  std::string part(16, 'x');
  des_code(true, part.data(), 16, 32, 16, 40, 12);  // the second half of a region
  EXPECT_EQ(shown, (std::vector<std::string>{" 75", "100"}));
}

}  // namespace
}  // namespace dunrik
