/*
 * Checks plain and keyed MD5 against published digests and, where it is installed, against the
 * openssl program. md5_digest and cram_md5 return hex in capitals, md5_plain the 16 raw bytes, and
 * an Md5 object takes its input in pieces through update before final yields the raw bytes. The
 * helpers convert between these forms, so that one table of digests in small letters serves them
 * all.
 */
#include "base/md5.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "platform/path.h"

namespace dunrik {
namespace {

std::string lower(std::string s)
{
  // In ASCII a small letter lies 32 above its capital; digits stay as they are.
  for (char& c : s)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c + 32);
  return s;
}

std::string unhex(std::string_view h)
{
  std::string r;
  // Takes two digits per byte, so "d41d" becomes the bytes 0xD4 and 0x1D. The bound i + 1 drops an
  // odd last digit instead of reading past the end.
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    r += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
  return r;
}

TEST(Md5, Rfc1321SuiteAndPaddingBoundaries)
{
  struct Case {
    std::string in;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456"
       "7890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Around the padding boundary: 55 bytes still fit one block, 56 need
      // two; 63, 64, 65 straddle the block end.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
      {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
  };
  for (const auto& c : cases) {
    std::string d = md5_digest(c.in);
    EXPECT_EQ(d, fnupper(c.digest)) << c.in.size() << " bytes";
    EXPECT_EQ(md5_plain(c.in), unhex(c.digest)) << c.in.size() << " bytes";
    // Fed in uneven pieces, the streaming form gives the same digest.
    Md5 m;
    for (std::size_t p = 0; p < c.in.size();) {
      // Pieces of 1 to 55 bytes, never 0, so the loop comes to an end. For 80 bytes they are 1,
      // 10, 37 and the remaining 32, the last of which crosses the block end at 64. Empty input
      // makes no call of update at all, and final must cope with that.
      std::size_t n = std::min<std::size_t>(c.in.size() - p, 1 + p % 7 * 9);
      m.update(std::string_view(c.in).substr(p, n));
      p += n;
    }
    auto raw = m.final();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw.data()), 16), unhex(c.digest));
  }
  // A million bytes, beyond any fixed work area.
  EXPECT_EQ(md5_digest(std::string(1000000, 'a')), "7707D6AE4E027C70EEA2A935C2296F21");
}

TEST(Md5, HmacRfc2202AndCramRfc2195)
{
  struct Case {
    std::string key, data;
    const char* digest;
  };
  const Case cases[] = {
      {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
      {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
      {unhex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
       "697eaf0aca3a3aea3a75164746ffaa79"},
      {std::string(16, '\x0c'), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {std::string(80, '\xaa'),
       "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "6f630fad67cda0ee1fb1f562db3aa53e"},
      // RFC 2195's example: user tim, password tanstaaftanstaaf.
      {"tanstaaftanstaaf", "<1896.697170952@postoffice.reston.mci.net>",
       "b913a602c7eda7a495b4e6e7334d3890"},
      // A key of exactly 64 bytes is used as it is; one of 65 is hashed
      // first (and so equals its digest used as the key).
      {std::string(64, 'k'), "msg", "7350d7e9ec9d1235174e9ded54edfa8c"},
      {std::string(65, 'k'), "msg", "646873b97bb31948a476260501827daa"},
      {md5_plain(std::string(65, 'k')), "msg", "646873b97bb31948a476260501827daa"},
  };
  for (const auto& c : cases) {
    // The key comes first, then the text; in CRAM use these are the password and the server's
    // challenge.
    std::string d = cram_md5(c.key, c.data);
    EXPECT_EQ(d, fnupper(c.digest)) << c.data;
    EXPECT_EQ(lower(d), c.digest);
  }
}

// Random inputs and keys against openssl's MD5 and HMAC-MD5.
TEST(Md5, AgreesWithOpenssl)
{
  if (::access("/usr/bin/openssl", X_OK) != 0) GTEST_SKIP() << "openssl not installed";
  char dir[] = "/tmp/md5testXXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  // The fixed seed gives the same data and keys in every run, so a failure can be repeated.
  std::mt19937 rng(51);
  const std::size_t sizes[] = {0, 1, 55, 56, 57, 63, 64, 65, 127, 128, 129, 4095, 70000};
  for (std::size_t size : sizes) {
    // Key lengths lie between 0 and 99, on both sides of the 64-byte block above which a key is
    // hashed first.
    std::string data(size, '\0'), key(rng() % 100, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    for (char& c : key) c = static_cast<char>(rng());
    std::string fn = std::string(dir) + "/in";
    FILE* f = std::fopen(fn.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    auto run = [&](const std::string& args) {
      // -r prints the digest at the start of the line, which is why the first 32 characters are
      // enough. If the command fails the result is empty and the comparison reports it.
      std::string cmd = "openssl dgst -md5 -r " + args + " " + fn + " 2>/dev/null";
      FILE* p = ::popen(cmd.c_str(), "r");
      char buf[256] = {};
      std::string out = p && std::fgets(buf, sizeof buf, p) ? buf : "";
      if (p) ::pclose(p);
      return out.substr(0, 32);
    };
    EXPECT_EQ(run(""), lower(md5_digest(data))) << size;
    // The random key may hold zero bytes and shell characters, so it goes onto the command line as
    // hex.
    std::string hexkey;
    for (unsigned char c : key) {
      static const char* d = "0123456789abcdef";
      hexkey += d[c >> 4];
      hexkey += d[c & 15];
    }
    if (!key.empty()) {
      EXPECT_EQ(run("-mac HMAC -macopt hexkey:" + hexkey), lower(cram_md5(key, data)))
          << size << " bytes, key " << key.size();
    }
    // Letters and digits alone, so the key needs no quoting. Its length grows with the size: 70000
    // gives "k70000" and 70 times x, 76 bytes and thus more than a block.
    std::string textkey = "k" + std::to_string(size) + std::string(size % 90, 'x');
    EXPECT_EQ(run("-hmac " + textkey), lower(cram_md5(textkey, data))) << size;
  }
  // rmdir removes empty directories only, so the input file has to go first.
  std::remove((std::string(dir) + "/in").c_str());
  ::rmdir(dir);
}

}  // namespace
}  // namespace dunrik
