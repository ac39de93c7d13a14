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

// Length of the part of utf8 that the decoders can take now: all of it
// unless it ends in the lead byte of a sequence whose continuation bytes
// have not all come yet. Only the last bytes can be such a start.
size_t completeprefix(std::string_view utf8) {
  const size_t n = utf8.size();
  const size_t stop = n > 6 ? n - 6 : 0;
  for (size_t i = n; i > stop; --i) {
    const auto b = static_cast<unsigned char>(utf8[i - 1]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t len = static_cast<size_t>(utf8sequencelength(b));
    return i - 1 + len > n ? i - 1 : n;
  }
  return n;
}

}  // namespace

int32_t TCharsetEncoderStream::write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  if (FOtherStream == nullptr) throw EWriteError("Stream is not connected");
  const std::string_view in(static_cast<const char*>(buffer), static_cast<size_t>(count));
  // UTF-8 input with nothing held back is decoded where it stands.
  std::string utf8;
  std::string_view text = in;
  if (!Encoder->passthrough() || !FPending.empty()) {
    utf8 = Encoder->passthrough() ? std::string(in) : Encoder->encode(in);
    if (!FPending.empty()) utf8.insert(0, FPending);
    text = utf8;
  }
  const size_t whole = completeprefix(text);
  write_s(*FOtherStream, Decoder->decode(text.substr(0, whole)));
  FPending.assign(text.substr(whole));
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
