// Recoding of text from an 8-bit charset, a byte at a time.
//
// From an 8-bit code page every byte becomes one whole UTF-8 character, and
// the decoders of the target charset turn whole characters into bytes on
// their own, so recoding such text is a fixed map of every byte to a short
// string. The map is built once per pair of charsets from the codecs
// themselves (createutf8encoder, createutf8decoder) and kept for the run;
// TByteMapStream applies it with one write per write, as the recoding
// stream it stands in for does, and passes runs of unchanged bytes through
// without copying them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "dwlib/charsets/charset.h"
#include "dwlib/filterstream.h"

namespace dunrik {

struct TByteMap {
  // The text each byte becomes (at most three bytes).
  std::array<std::array<char, 4>, 256> text{};
  std::array<uint8_t, 256> len{};
  // The bytes that stay as they are.
  std::array<bool, 256> same{};
};

// The map from charset from to charset to, kept for the thread that asked
// for it; nullptr when from is no 8-bit
// charset (UTF-8 and unknown text is passed through by its encoder, and a
// character may then be split between two writes).
const TByteMap* bytemapfor(TMIMECharsets from, TMIMECharsets to);

// Write-only: maps every byte written through the map and writes the result
// to the connected stream. Reading, seeking and set-size behave as in the
// recoding stream (TCharsetEncoderStream); nothing is ever held back.
class TByteMapStream : public TCoDecStream {
 public:
  explicit TByteMapStream(const TByteMap& map) : FMap(map) {}

  int32_t write(const void* buffer, int32_t count) override;
  int32_t read(void* buffer, int32_t count) override;
  int64_t seek(int64_t offset, int origin) override;

 private:
  const TByteMap& FMap;
  std::string FOut;
};

}  // namespace dunrik
