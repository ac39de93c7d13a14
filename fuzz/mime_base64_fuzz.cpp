// The base64 decoders on any input; the encoder's output decodes back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mime_fuzz.h"
#include "msgformat/mimeencoding.h"

using namespace dunrik;

// The first byte sets a chunk size of 1 to 17 and the rest is the payload, so groups of four get
// split at varying chunk borders. Decoding may never yield more bytes than it was given, and
// streamed encoding must round-trip.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int32_t block = 1 + data[0] % 17;
  std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::string s = decodebase64(input);
  if (s.size() > input.size()) fuzz::fail();
  std::string streamed = fuzz::throughdecoder(std::make_unique<TBase64DecoderStream>(), input, block);
  if (streamed.size() > input.size()) fuzz::fail();

  std::string encoded = fuzz::throughencoder(std::make_unique<TBase64EncoderStream>(), input, size_t(block));
  if (fuzz::throughdecoder(std::make_unique<TBase64DecoderStream>(), encoded, block) != input) fuzz::fail();
  std::string oneline;
  for (char c : encoded)
    if (c != '\r' && c != '\n') oneline += c;
  if (oneline.size() >= 4 && decodebase64(oneline) != input) fuzz::fail();
  // The one-call encoder must match the stream without its line breaks; 64 bytes, the largest
  // case, give 88 characters.
  if (size - 1 <= 64 && encodebase64(input.data(), uint16_t(input.size())) != oneline) fuzz::fail();
  return 0;
}
