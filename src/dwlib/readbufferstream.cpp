/*
 * Serves reads from one block of the inner stream and keeps its own position apart from the inner
 * one. seek() only changes pos_; the next read that misses the block moves the inner stream, and
 * only if it stands elsewhere. innerpos_ must therefore follow every inner read and seek.
 */
#include "dwlib/readbufferstream.h"

#include <algorithm>
#include <cstring>

namespace dunrik {

TReadBufferStream::TReadBufferStream(std::unique_ptr<TStream> inner, int32_t blocksize)
    : inner_(std::move(inner)), block_(static_cast<size_t>(std::max<int32_t>(blocksize, 1)))
{
  size_ = inner_->size();
  innerpos_ = pos_ = inner_->position();
  blockstart_ = pos_;
}

int32_t TReadBufferStream::read(void* buffer, int32_t count)
{
  char* out = static_cast<char*>(buffer);
  int32_t done = 0;
  while (done < count) {
    if (pos_ >= blockstart_ && pos_ < blockstart_ + blocklen_) {
      const int64_t at = pos_ - blockstart_;
      const int32_t n = static_cast<int32_t>(std::min<int64_t>(count - done, blocklen_ - at));
      std::memcpy(out + done, block_.data() + at, static_cast<size_t>(n));
      done += n;
      pos_ += n;
      continue;
    }
    if (pos_ != innerpos_) innerpos_ = inner_->seek(pos_, soFromBeginning);
    const int32_t want = count - done;
    // The block is left as it was, so it still serves later reads in its range.
    if (want >= static_cast<int32_t>(block_.size())) {
      // A read as large as a block goes straight to the caller.
      const int32_t n = inner_->read(out + done, want);
      if (n <= 0) break;
      innerpos_ += n;
      pos_ += n;
      done += n;
      continue;
    }
    blockstart_ = pos_;
    // Emptied before the read: if that fails, the old bytes must not pass for those at the new
    // blockstart_.
    blocklen_ = 0;
    const int32_t n = inner_->read(block_.data(), static_cast<int32_t>(block_.size()));
    if (n <= 0) break;
    blocklen_ = n;
    innerpos_ += n;
  }
  return done;
}

int32_t TReadBufferStream::write(const void*, int32_t)
{
  throw EWriteError("Stream write error");
}

int64_t TReadBufferStream::seek(int64_t offset, int origin)
{
  int64_t target;
  switch (origin) {
    case soFromBeginning: target = offset; break;
    case soFromCurrent: target = pos_ + offset; break;
    case soFromEnd: target = size_ + offset; break;
    default: throw EStreamError("Illegal stream operation");
  }
  if (target < 0) throw EStreamError("Illegal stream operation");
  // Positions past the end are accepted here; only negative ones raise.
  pos_ = target;
  return pos_;
}

}  // namespace dunrik
