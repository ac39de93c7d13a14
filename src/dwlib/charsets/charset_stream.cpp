#include "dwlib/charsets/charset_stream.h"

namespace dunrik {

TCharsetCodecStream::TCharsetCodecStream(TMIMECharsets sourcecharset, TMIMECharsets destcharset)
    : Encoder(createutf8encoder(sourcecharset)), Decoder(createutf8decoder(destcharset)) {}

TCharsetCodecStream::TCharsetCodecStream(std::string_view sourcecharset, std::string_view destcharset)
    : TCharsetCodecStream(mimegetcharsetfromname(sourcecharset), mimegetcharsetfromname(destcharset)) {}

TCharsetCodecStream::TCharsetCodecStream(TMIMECharsets sourcecharset, std::string_view destcharset)
    : TCharsetCodecStream(sourcecharset, mimegetcharsetfromname(destcharset)) {}

TCharsetCodecStream::TCharsetCodecStream(std::string_view sourcecharset, TMIMECharsets destcharset)
    : TCharsetCodecStream(mimegetcharsetfromname(sourcecharset), destcharset) {}

TCharsetEncoderStream::~TCharsetEncoderStream() { finishquietly(); }

namespace {

// Length of the part of utf8 that ends on a sequence boundary, stepping
// through it the way the decoders do.
size_t completeprefix(const std::string& utf8) {
  size_t i = 0;
  while (i < utf8.size()) {
    size_t len = static_cast<size_t>(utf8sequencelength(static_cast<unsigned char>(utf8[i])));
    if (i + len > utf8.size()) break;
    i += len;
  }
  return i;
}

}  // namespace

int32_t TCharsetEncoderStream::write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  if (FOtherStream == nullptr) throw EWriteError("Stream is not connected");
  std::string utf8 = FPending;
  utf8 += Encoder->encode(std::string_view(static_cast<const char*>(buffer), static_cast<size_t>(count)));
  size_t whole = completeprefix(utf8);
  std::string out = Decoder->decode(std::string_view(utf8).substr(0, whole));
  write_s(*FOtherStream, out);
  FPending = utf8.substr(whole);
  FPosition += count;
  return count;
}

int32_t TCharsetEncoderStream::read(void*, int32_t) {
  throw EReadError("Stream does not support reading.");
}

int64_t TCharsetEncoderStream::seek(int64_t offset, int origin) {
  if ((offset == 0 && (origin == soFromCurrent || origin == soFromEnd)) ||
      (offset == FPosition && origin == soFromBeginning))
    return FPosition;
  throw EStreamError("Stream does not support seeking.");
}

void TCharsetEncoderStream::setsize(int64_t newsize) {
  TCharsetCodecStream::setsize(newsize);
  FPending.clear();
}

void TCharsetEncoderStream::finish() {
  if (FPending.empty() || FOtherStream == nullptr) return;
  // A sequence cut off by the end of the text: the decoder makes its "?".
  std::string out = Decoder->decode(FPending);
  FPending.clear();
  write_s(*FOtherStream, out);
}

}  // namespace dunrik
