// UTF-7 text: encoded words of subjects and names, and the decoding held
// against Python's own UTF-7 codec over random texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "../platform/scratch.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_codec.h"
#include "msgformat/mimeencodedword.h"
#include "rfc_uz_test.h"

namespace dunrik {
namespace {

TEST(Utf7, EncodedWordsAreDecoded)
{
  const struct {
    const char* in;
    const char* want;  // code page 437
  } cases[] = {
      {"=?utf-7?Q?Die_Fr+APY-sche?=", "Die Fr\x94sche"},
      {"=?UTF-7?B?R3IrQVB3QTN3LWU=?=", "Gr\x81\xe1" "e"},  // "Gr+APwA3w-e"
      {"=?utf-7?Q?1_+-_1?=", "1 + 1"},
      {"=?utf-7?Q?+AMQ?= und =?utf-7?Q?+ANY-l?=", "\x8e und \x99l"},
      {"=?utf-7?Q?+2D3eAA-?=", "?"},  // outside the code page
  };
  for (const auto& c : cases) EXPECT_EQ(rfc2047_decode(c.in, csCP437), c.want) << c.in;

  auto r = test::convertrfc("From: =?utf-7?Q?J+APw-rgen?= <j@x.org>\nSubject: =?utf-7?Q?Die_Fr+APY-sche?=\n\n");
  EXPECT_EQ(r.hd.betreff, "Die Fr\x94sche");
  EXPECT_EQ(r.hd.realname, "J\x81rgen");
}

// Python writes random texts (letters, symbols, characters beyond the
// basic plane) in UTF-7; each must read back as the same UTF-8.
TEST(Utf7, DecodesWhatPythonWrites)
{
  test::Scratch dir;
  const std::string fn = dir / "utf7.tsv";
  const std::string cmd =
      "python3 -c \"import random,sys\n"
      "r=random.Random(2152)\n"
      "pool=[chr(c) for c in list(range(32,127))+[0xe4,0xf6,0xfc,0xdf,0x20ac,0x4e2d,0x1f600,0x10437]]\n"
      "with open(sys.argv[1],'w') as f:\n"
      "  for k in range(500):\n"
      "    t=''.join(r.choice(pool) for _ in range(r.randrange(0,40)))\n"
      "    f.write(t.encode('utf-7').hex()+'\\t'+t.encode('utf-8').hex()+'\\n')\n"
      "\" '" + fn + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(fn);
  auto unhex = [](const std::string& h) {
    std::string s;
    for (size_t i = 0; i + 1 < h.size(); i += 2) s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return s;
  };
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos);
    const std::string utf7 = unhex(line.substr(0, tab)), utf8 = unhex(line.substr(tab + 1));
    EXPECT_EQ(recodecharset(utf7, csUTF7, csUTF8), utf8) << utf7;
    ++n;
  }
  EXPECT_EQ(n, 500);
}

}  // namespace
}  // namespace dunrik
