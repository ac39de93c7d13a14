/*
 * Keeps bytes in a vector used as a circle, described by a start index and a used count, from
 * which the write position is derived. Appending raises only the count; removal goes through
 * skip(), which also advances the start.
 */
#include "objcom/ringbuff.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace dunrik {

void TRingBuffer::init(int32_t size)
{
  if (size < 0) throw std::invalid_argument("TRingBuffer: negative size");
  buffer_.assign(static_cast<std::size_t>(size), 0);
  buffersize_ = size;
  clear();
}

void TRingBuffer::done()
{
  buffer_.clear();
  buffer_.shrink_to_fit();
  buffersize_ = 0;
  clear();
}

void TRingBuffer::clear()
{
  ibufferstart_ = 0;
  used_ = 0;
}

int32_t TRingBuffer::put(const void* data, int32_t len)
{
  if (len < 0) throw std::invalid_argument("TRingBuffer::put: negative length");
  int32_t n = std::min(len, bufroom());
  const auto* src = static_cast<const uint8_t*>(data);
  // The test avoids a modulo by zero in a ring without storage.
  int32_t end = buffersize_ ? (ibufferstart_ + used_) % buffersize_ : 0;
  // A block crossing the end is copied in two parts: with size 10, start 7 and 2 used, 4 new bytes
  // go to index 9 and then to 0 to 2.
  int32_t first = std::min(n, buffersize_ - end);
  if (first > 0) std::memcpy(buffer_.data() + end, src, first);
  if (n > first) std::memcpy(buffer_.data(), src + first, n - first);
  used_ += n;
  return n;
}

void TRingBuffer::putoverwrite(const void* data, int32_t len)
{
  if (len < 0) throw std::invalid_argument("TRingBuffer::putoverwrite: negative length");
  if (buffersize_ == 0) return;
  const auto* src = static_cast<const uint8_t*>(data);
  if (len > buffersize_) {
    src += len - buffersize_;
    len = buffersize_;
  }
  if (len > bufroom()) skip(len - bufroom());
  put(src, len);
}

int32_t TRingBuffer::get(void* data, int32_t len, bool remove)
{
  if (len < 0) throw std::invalid_argument("TRingBuffer::get: negative length");
  int32_t n = std::min(len, used_);
  auto* dst = static_cast<uint8_t*>(data);
  int32_t first = std::min(n, buffersize_ - ibufferstart_);
  if (first > 0) std::memcpy(dst, buffer_.data() + ibufferstart_, first);
  if (n > first) std::memcpy(dst + first, buffer_.data(), n - first);
  if (remove) skip(n);
  return n;
}

int32_t TRingBuffer::skip(int32_t len)
{
  int32_t n = std::clamp(len, 0, used_);
  if (n > 0) ibufferstart_ = (ibufferstart_ + n) % buffersize_;
  used_ -= n;
  // An emptied ring restarts at index 0, so the next block goes in unsplit.
  if (used_ == 0) ibufferstart_ = 0;
  return n;
}

}  // namespace dunrik
