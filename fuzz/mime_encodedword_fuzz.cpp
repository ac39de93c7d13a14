// RFC 2047 decoding and encoding on any input; encoding then decoding a
// value gives it back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mime_fuzz.h"
#include "msgformat/mimeencodedword.h"

using namespace dunrik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int32_t first = data[0] % 90;
  int32_t rest = data[1] % 90;
  std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);

  rfc2047_decode(input, csUTF8);
  rfc2047_decode(input, csCP437);
  rfc2047_encode(input, csCP437, first, rest, "\r\n");

  // Text without the bytes the decoder removes comes back whole (from a
  // code page every byte has a character; UTF-8 input may be invalid).
  std::string clean;
  for (char c : input)
    if (c != '\0' && c != '\r' && c != '\n' && c != '\x1a') clean += c;
  std::string encoded = rfc2047_encode(clean, csCP437, 76, 76, "\r\n");
  if (encoded != clean && rfc2047_decode(encoded, csCP437) != clean) fuzz::fail();
  return 0;
}
