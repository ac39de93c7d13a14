/*
 * Passes reads, writes and seeks through filters to an inner stream, and builds, takes apart and
 * copies chains of them. Connecting records where the inner stream stands, and the codec base
 * seeks back there to rewind. The chain functions move ownership along with the links:
 * connectstream() hands the old front to the new filter, and unconnectstream() finishes the filter
 * before it takes the inner stream out again.
 */
#include "dwlib/filterstream.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/debug.h"

namespace dunrik {

// --- TConnectableStream ----------------------------------------------------

void TConnectableStream::connect(TStream* astream) {
  // Checked before anything changes, so a refused null leaves the present connection as it was.
  if (astream == nullptr) throw std::invalid_argument("connect: no stream");
  FOwnedStream.reset();
  FOtherStream = astream;
  try {
    FOtherStreamStartPos = astream->position();
  } catch (const std::exception&) {
    FOtherStreamStartPos = -1;  // a stream that cannot tell its position
  }
}

void TConnectableStream::connect(std::unique_ptr<TStream> astream) {
  TStream* raw = astream.get();
  // The virtual connect runs first, so an override such as the one of TPartialStream takes part.
  // It also resets FOwnedStream, so ownership may be stored only afterwards; stored earlier, the
  // new stream would be freed at once.
  connect(raw);
  FOwnedStream = std::move(astream);
}

void TConnectableStream::finishquietly() noexcept {
  try {
    finish();
  } catch (const std::exception& e) {
    debuglog("dwlib", std::string("stream: pending output lost: ") + e.what(), 1);
  }
}

// --- TCoDecStream ----------------------------------------------------------

void TCoDecStream::setsize(int64_t newsize) {
  if (newsize != 0) throw EStreamError("Stream does not allow to set size");
  FPosition = 0;
}

int32_t TCoDecStream::read(void*, int32_t) {
  throw EReadError("Stream does not support reading.");
}

int32_t TCoDecStream::write(const void*, int32_t) {
  throw EWriteError("Stream does not support writing.");
}

int64_t TCoDecStream::seek(int64_t offset, int origin) {
  // At position 0 a seek to 0 from the beginning already ends here, without touching the inner
  // stream.
  if ((offset == 0 && origin == soFromCurrent) || (offset == FPosition && origin == soFromBeginning))
    return FPosition;
  if (offset == 0 && origin == soFromBeginning) {
    // A rewind needs the inner stream's start; without one it cannot be done.
    if (FOtherStream == nullptr || FOtherStreamStartPos < 0)
      throw EStreamError("Stream does not support seeking.");
    FOtherStream->seek(FOtherStreamStartPos, soFromBeginning);
    // Virtual, so a codec that overrides setsize also drops its pending state. It comes after the
    // inner seek: if that raises, the codec is still unchanged.
    setsize(0);
    return 0;
  }
  throw EStreamError("Stream does not support seeking.");
}

// --- TNullCoDecStream ------------------------------------------------------

int32_t TNullCoDecStream::read(void* buffer, int32_t count) {
  return FOtherStream->read(buffer, count);
}

int32_t TNullCoDecStream::write(const void* buffer, int32_t count) {
  return FOtherStream->write(buffer, count);
}

int64_t TNullCoDecStream::seek(int64_t offset, int origin) {
  return FOtherStream->seek(offset, origin);
}

// --- TPartialStream --------------------------------------------------------

TPartialStream::TPartialStream(TStream* anotherstream, int64_t astart, int64_t anend)
    : FStart(astart), FEnd(anend) {
  connect(anotherstream);
}

void TPartialStream::connect(TStream* astream) {
  TConnectableStream::connect(astream);
  FOtherStreamStartPos = 0;
}

int32_t TPartialStream::read(void* buffer, int32_t count) {
  int64_t pos = FOtherStream->position();
  // With FEnd 100 and the inner stream at 90, a read of 20 is cut to 10; at or past FEnd it
  // becomes 0.
  if (pos + count > FEnd) count = static_cast<int32_t>(std::max<int64_t>(FEnd - pos, 0));
  if (count <= 0) return 0;
  return FOtherStream->read(buffer, count);
}

int32_t TPartialStream::write(const void* buffer, int32_t count) {
  if (FOtherStream->position() + count > FEnd) throw EStreamError("too much data");
  if (count <= 0) return 0;
  return FOtherStream->write(buffer, count);
}

int64_t TPartialStream::seek(int64_t offset, int origin) {
  int64_t target;
  switch (origin) {
    case soFromBeginning:
      target = FStart + offset;
      break;
    case soFromCurrent:
      if (offset == 0) return FOtherStream->position() - FStart;
      target = FOtherStream->position() + offset;
      break;
    case soFromEnd:
      target = FEnd + offset;
      break;
    default:
      throw EStreamError("Illegal stream operation");
  }
  // A target outside the window is moved to its nearest edge instead of raising: with FStart 100
  // and FEnd 150, seek(80, soFromBeginning) aims at 180, lands on 150 and returns 50. The max
  // keeps the upper bound from falling below the lower one, which std::clamp does not allow.
  target = std::clamp(target, FStart, std::max(FStart, FEnd));
  return FOtherStream->seek(target, soFromBeginning) - FStart;
}

// --- chains ----------------------------------------------------------------

void connectstream(std::unique_ptr<TStream>& astream, std::unique_ptr<TConnectableStream> afilter) {
  if (!afilter) return;
  if (dynamic_cast<TNullCoDecStream*>(afilter.get()) != nullptr) return;  // freed here
  if (auto* null = dynamic_cast<TNullCoDecStream*>(astream.get())) {
    // The filter takes the null stream's place and its ownership flag.
    TStream* inner = null->otherstream();
    // Null when the null stream only borrowed its inner stream; the filter then borrows it too.
    std::unique_ptr<TStream> owned = null->releaseotherstream();
    if (owned)
      afilter->connect(std::move(owned));
    else
      afilter->connect(inner);
  } else {
    afilter->connect(std::move(astream));
  }
  astream = std::move(afilter);
}

void unconnectstream(std::unique_ptr<TStream>& astream) {
  auto* filter = dynamic_cast<TConnectableStream*>(astream.get());
  if (filter == nullptr) throw std::bad_cast();
  // Flush first, while the chain is still whole: an error leaves it intact.
  filter->finish();
  TStream* inner = filter->otherstream();
  std::unique_ptr<TStream> owned = filter->releaseotherstream();
  // The caller still owns this stream, so the chain gets a pass-through over it instead.
  // connectstream() recognises that and can put another filter in its place.
  if (!owned) owned = std::make_unique<TNullCoDecStream>(inner);
  astream = std::move(owned);  // frees the filter
}

namespace {

// Finds the stream below any pass-through filters, so that a copy skips their forwarding calls. It
// stops at an unconnected one, so the result is a real object in every case.
TStream& lookthrough(TStream& s) {
  TStream* p = &s;
  while (auto* null = dynamic_cast<TNullCoDecStream*>(p)) {
    if (null->otherstream() == nullptr) break;
    p = null->otherstream();
  }
  return *p;
}

}  // namespace

void copystream(TStream& instream, TStream& outstream) {
  TStream& in = lookthrough(instream);
  TStream& out = lookthrough(outstream);
  std::vector<char> block(65536);
  for (;;) {
    int32_t n = in.read(block.data(), static_cast<int32_t>(block.size()));
    // A short block does not end the copy; only a read that delivers nothing does.
    if (n <= 0) break;
    out.writebuffer(block.data(), n);
  }
}

void copystreammult(TStream& instream, std::initializer_list<TStream*> outstreams) {
  std::vector<char> block(8192);
  for (;;) {
    int32_t n = instream.read(block.data(), static_cast<int32_t>(block.size()));
    if (n <= 0) break;
    // An output that raises ends the whole copy: the outputs before it have this block, those
    // after it do not.
    for (TStream* out : outstreams) out->writebuffer(block.data(), n);
  }
}

}  // namespace dunrik
