// Recoding of text from an 8-bit charset, a byte at a time, through the
// pair's byte map (bytemapfor). TByteMapStream applies it with one write per
// write, as the recoding stream it stands in for does, and passes runs of
// unchanged bytes through without copying them.
#pragma once

#include <cstdint>
#include <string>

#include "dwlib/charsets/charset_codec.h"
#include "dwlib/filterstream.h"

namespace dunrik {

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
