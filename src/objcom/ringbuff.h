// TRingBuffer: a byte ring of fixed size. put() copies in what fits,
// putoverwrite() makes room by dropping the oldest bytes (the rule of a
// serial receiver that cannot stop its sender), get() takes or peeks.
// A count of used bytes tells a full ring from an empty one, so the whole
// size is usable. Not thread-safe; not copyable.
#pragma once

#include <cstdint>
#include <vector>

namespace dunrik {

class TRingBuffer {
 public:
  TRingBuffer() = default;
  explicit TRingBuffer(int32_t size) { init(size); }
  TRingBuffer(const TRingBuffer&) = delete;
  TRingBuffer& operator=(const TRingBuffer&) = delete;

  // Allocates size bytes (zero-filled); empties the ring. Throws
  // std::invalid_argument for a negative size.
  void init(int32_t size);
  void done();

  int32_t bufused() const { return used_; }
  int32_t bufroom() const { return buffersize_ - used_; }
  int32_t size() const { return buffersize_; }

  // Copies at most bufroom() bytes of data in; returns the count. A
  // negative length throws std::invalid_argument.
  int32_t put(const void* data, int32_t len);
  // Copies all len bytes in; when they do not fit, the oldest unread bytes
  // are dropped (and, beyond the size, the oldest of data itself).
  void putoverwrite(const void* data, int32_t len);
  // Copies at most bufused() bytes out; removes them only when remove is
  // set (otherwise a peek). A negative length throws std::invalid_argument.
  int32_t get(void* data, int32_t len, bool remove);
  // Drops up to len bytes from the start; returns the count.
  int32_t skip(int32_t len);
  void clear();

 private:
  std::vector<uint8_t> buffer_;
  int32_t buffersize_ = 0;
  int32_t ibufferstart_ = 0;
  int32_t used_ = 0;
};

}  // namespace dunrik
