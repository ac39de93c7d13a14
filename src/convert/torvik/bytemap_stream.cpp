#include "convert/torvik/bytemap_stream.h"

#include <cstring>

namespace dunrik {

namespace {

// Whether the map leaves all eight bytes as they are: one test, no branch
// per byte.
bool allsame(const std::array<bool, 256>& same, const unsigned char* u)
{
  unsigned all = 1;
  for (int k = 0; k < 8; ++k) all &= static_cast<unsigned>(same[u[k]]);
  return all != 0;
}

}  // namespace

int32_t TByteMapStream::write(const void* buffer, int32_t count)
{
  if (count <= 0) return 0;
  if (FOtherStream == nullptr) throw EWriteError("Stream is not connected");
  const char* p = static_cast<const char*>(buffer);
  const size_t n = static_cast<size_t>(count);
  // Text the map leaves as it is goes on without a copy.
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  size_t i = 0;
  // Eight bytes a step without a branch per byte, then the exact place.
  while (i + 8 <= n && allsame(FMap.same, u + i))
    i += 8;
  while (i < n && FMap.same[u[i]]) ++i;
  if (i == n) {
    FOtherStream->writebuffer(p, count);
  } else {
    FOut.resize(n * 3 + 4);  // each byte copies four, keeps at most three
    std::memcpy(FOut.data(), p, i);
    char* o = FOut.data() + i;
    for (; i < n; ++i) {
      const unsigned char b = u[i];
      std::memcpy(o, FMap.text[b].data(), 4);
      o += FMap.len[b];
    }
    const size_t len = static_cast<size_t>(o - FOut.data());
    if (len > 0) FOtherStream->writebuffer(FOut.data(), static_cast<int32_t>(len));
  }
  FPosition += count;
  return count;
}

int32_t TByteMapStream::read(void*, int32_t)
{
  throw EReadError("Stream does not support reading.");
}

int64_t TByteMapStream::seek(int64_t offset, int origin)
{
  if ((offset == 0 && (origin == soFromCurrent || origin == soFromEnd)) ||
      (offset == FPosition && origin == soFromBeginning))
    return FPosition;
  throw EStreamError("Stream does not support seeking.");
}

}  // namespace dunrik
