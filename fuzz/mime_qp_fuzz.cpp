// The quoted-printable decoders on any input; the encoder's output (text
// and binary mode) decodes back and keeps its lines within 76 characters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mime_fuzz.h"
#include "msgformat/mimeencoding.h"

using namespace dunrik;

namespace {

// Encoded output is cut at each CRLF and every piece, the unterminated last one included, must fit
// 76 characters. The fuzz entry takes a chunk size of 1 to 17 from the first byte, decodes the
// remaining bytes as they are, then encodes them in both modes and passes each result through the
// line check before decoding it back.
void checklines(const std::string& encoded) {
  size_t start = 0;
  for (;;) {
    size_t end = encoded.find("\r\n", start);
    size_t len = (end == std::string::npos ? encoded.size() : end) - start;
    if (len > 76) fuzz::fail();
    // Since the pieces end at CRLF, a CR or LF found here is a bare one.
    if (encoded.substr(start, len).find_first_of("\r\n") != std::string::npos) fuzz::fail();
    if (end == std::string::npos) return;
    start = end + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int32_t block = 1 + data[0] % 17;
  std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

  decodequotedprintable(input, false);
  decodequotedprintable(input, true);
  fuzz::throughdecoder(std::make_unique<TQuotedPrintableDecoderStream>(), input, block);

  for (bool text : {true, false}) {
    std::string encoded =
        fuzz::throughencoder(std::make_unique<TQuotedPrintableEncoderStream>(text), input, size_t(block));
    checklines(encoded);
    if (fuzz::throughdecoder(std::make_unique<TQuotedPrintableDecoderStream>(), encoded, block) != input)
      fuzz::fail();
  }
  return 0;
}
