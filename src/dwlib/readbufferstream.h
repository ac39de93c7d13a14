// A read-only stream that reads its inner stream in large blocks.
//
// For a reader that seeks back and forth over a file a little at a time
// (a message buffer read header by header, each body read again in a
// second pass): seeks and reads inside the block at hand cost no system
// call, and the size is asked once. The inner stream is owned; it must not
// change while this stream reads it. Writing raises EWriteError.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dwlib/stream.h"

namespace dunrik {

class TReadBufferStream : public TStream {
 public:
  explicit TReadBufferStream(std::unique_ptr<TStream> inner, int32_t blocksize = 256 * 1024);

  int32_t read(void* buffer, int32_t count) override;
  int32_t write(const void* buffer, int32_t count) override;
  int64_t seek(int64_t offset, int origin) override;
  int64_t size() override { return size_; }

 private:
  std::unique_ptr<TStream> inner_;
  std::vector<char> block_;
  int64_t blockstart_ = 0;  // file position of block_[0]
  int32_t blocklen_ = 0;    // valid bytes in block_
  int64_t pos_ = 0;         // this stream's position
  int64_t innerpos_ = 0;    // the inner stream's position
  int64_t size_ = 0;
};

}  // namespace dunrik
