// The recoding filter stream: text written to it in one charset reaches
// the connected stream in another. Create a TCharsetEncoderStream and put
// it in front of the receiving stream with connectstream().
//
// Writes may split a character anywhere: an incomplete UTF-8 sequence at
// the end of a write is held back and joined with the next one, and
// finish() (called by unconnectstream, or by the destructor) writes what is
// still held back. The stream owns its two codecs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_codec.h"
#include "dwlib/filterstream.h"

namespace dunrik {

class TCharsetCodecStream : public TCoDecStream {
 public:
  TCharsetCodecStream(TMIMECharsets sourcecharset, TMIMECharsets destcharset);
  TCharsetCodecStream(std::string_view sourcecharset, std::string_view destcharset);
  TCharsetCodecStream(TMIMECharsets sourcecharset, std::string_view destcharset);
  TCharsetCodecStream(std::string_view sourcecharset, TMIMECharsets destcharset);

 protected:
  std::unique_ptr<TUTF8Encoder> Encoder;
  std::unique_ptr<TUTF8Decoder> Decoder;
};

// Write-only: recodes every write and passes the result on.
class TCharsetEncoderStream : public TCharsetCodecStream {
 public:
  using TCharsetCodecStream::TCharsetCodecStream;
  ~TCharsetEncoderStream() override;

  // Recodes the bytes and writes the result to the connected stream with
  // writebuffer; returns count.
  int32_t write(const void* buffer, int32_t count) override;
  // Raises EReadError "Stream does not support reading.".
  int32_t read(void* buffer, int32_t count) override;
  // The bytes written so far, for a call that moves nothing (0 from the
  // current position or the end, the position itself from the beginning);
  // anything else raises "Stream does not support seeking.".
  int64_t seek(int64_t offset, int origin) override;
  // setsize(0) also drops what is held back.
  void setsize(int64_t newsize) override;
  void finish() override;

 private:
  std::string FPending;  // start of a UTF-8 sequence the next write completes
};

}  // namespace dunrik
