// Our transfer codecs and encoded-word decoder against independent ones:
// Python's base64, quopri, binascii and email.header, and qprint. The test
// writes random data and our encodings to a work directory, lets
// mime_oracle.py check them and write Python's encodings and encoded-word
// headers, and decodes those with ours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dwlib/filterstream.h"
#include "mime_test.h"
#include "msgformat/mimeencodedword.h"
#include "msgformat/mimeencoding.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing result shows up as a failed
// comparison.
std::string readfile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void writefile(const fs::path& p, const std::string& data) {
  std::ofstream f(p, std::ios::binary);
  f << data;
}

// Random bytes, or text built from pieces that exercise the encoders' rules.
std::string randomdata(std::mt19937& rng, size_t len, bool texty) {
  static const std::vector<std::string> pieces = {"a", "b", "Z", " ", "  ", "\t", "\r\n", "\r", "\n", ".",
                                                  "From ", ">From ", "=", "_", "?", "\xE4", std::string(1, '\0')};
  std::string s;
  while (s.size() < len) {
    if (texty)
      s += pieces[rng() % pieces.size()];
    else
      s += static_cast<char>(rng() & 0xFF);
  }
  // A piece of several bytes can overshoot len. The cut may leave a lone CR or a part of "From "
  // at the end, which is a useful case too.
  s.resize(len);
  return s;
}

TEST(MimeOracle, AgreesWithPythonAndQprint) {
  // The fixed seed gives the same inputs on every run, so a failing index k can be reproduced.
  std::mt19937 rng(20261214);
  // The lengths lie around the full lines of the encodings, 45 bytes for uuencode and 57 for
  // base64, and around the 76-character limit. Random lengths up to 10000 fill the list to 60.
  std::vector<size_t> lengths = {0, 1, 2, 3, 4, 44, 45, 46, 56, 57, 58, 75, 76, 77, 78, 151, 10000};
  while (lengths.size() < 60) lengths.push_back(rng() % 10001);

  std::string tmpl = (fs::temp_directory_path() / "dunrik-mime-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  fs::path dir(tmpl);
  std::vector<std::string> inputs;
  for (size_t k = 0; k < lengths.size(); ++k) {
    // Odd indexes get text, even ones raw bytes.
    std::string data = randomdata(rng, lengths[k], k % 2 == 1);
    inputs.push_back(data);
    std::string key = std::to_string(k);
    writefile(dir / ("in_" + key + ".bin"), data);
    // Step 1 makes writes of 1 to 7 bytes, so groups and escapes are split between calls.
    writefile(dir / ("b64_" + key + ".txt"), mimetest::throughencoder(std::make_unique<TBase64EncoderStream>(), data, 1));
    writefile(dir / ("qpt_" + key + ".txt"),
              mimetest::throughencoder(std::make_unique<TQuotedPrintableEncoderStream>(true), data, 1));
    writefile(dir / ("qpb_" + key + ".txt"),
              mimetest::throughencoder(std::make_unique<TQuotedPrintableEncoderStream>(false), data, 1));
    std::string uu;
    for (size_t i = 0; i < data.size(); i += 45) {
      // The block is larger than the 45 bytes of a line because encode_uu clears the part behind
      // the data.
      uint8_t block[64];
      auto n = static_cast<uint16_t>(std::min<size_t>(45, data.size() - i));
      std::memcpy(block, data.data() + i, n);
      std::string line;
      encode_uu(block, n, line);
      uu += (i ? "\n" : "") + line;
    }
    writefile(dir / ("uu_" + key + ".txt"), uu);
  }

  std::string cmd = "python3 '" + std::string(DUNRIK_SOURCE_DIR) + "/tests/msgformat/mime_oracle.py' '" +
                    dir.string() + "' " + std::to_string(inputs.size()) + " 17";
  // A failure here does not end the test; the decoders below still run on whatever the script
  // wrote.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;

  for (size_t k = 0; k < inputs.size(); ++k) {
    std::string key = std::to_string(k);
    const std::string& data = inputs[k];
    std::string pyb64 = readfile(dir / ("pyb64_" + key + ".txt"));
    EXPECT_EQ(mimetest::throughdecoder(std::make_unique<TBase64DecoderStream>(), pyb64), data) << k;
    std::string oneline = pyb64;
    std::erase(oneline, '\n');
    // Only the empty input gives less than four characters, since one byte already encodes to
    // four.
    if (oneline.size() >= 4) {
      EXPECT_EQ(decodebase64(oneline), data) << k;
    }
    // Python encoded the data without CRs; its LF line breaks come back
    // from ours as CR LF.
    std::string want;
    // For example, "a\rb\nc" becomes "ab\r\nc".
    for (char c : data) {
      if (c == '\r') continue;
      if (c == '\n') want += '\r';
      want += c;
    }
    EXPECT_EQ(mimetest::throughdecoder(std::make_unique<TQuotedPrintableDecoderStream>(), readfile(dir / ("pyqp_" + key + ".txt"))),
              want)
        << k;
  }

  int words = 0;
  // The loop ends at the first missing number, so the script has to number its headers from 0
  // without gaps.
  for (int k = 0; fs::exists(dir / ("ew_" + std::to_string(k) + ".txt")); ++k, ++words) {
    std::string header = readfile(dir / ("ew_" + std::to_string(k) + ".txt"));
    EXPECT_EQ(rfc2047_decode(header, csUTF8), readfile(dir / ("ew_" + std::to_string(k) + ".expected"))) << header;
  }
  // Without this check the loop would pass silently if the script had written no headers.
  EXPECT_GE(words, 100);
  // This runs after failed expectations too, so the command printed above has no files left to
  // work on.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dunrik
