// Filter streams and chains of them.
//
// A filter (TConnectableStream) forwards to an inner stream, which it may
// own. Chains are built from the outside in: start with the stream to write
// to or read from, held in a std::unique_ptr<TStream> (or with a
// TNullCoDecStream over a stream the caller keeps, when the chain must not
// own it), add filters with connectstream() (the innermost first), use the
// outermost stream, and end with one unconnectstream() per added filter or
// by freeing the outermost stream, which frees every owned stream down the
// chain. Filters that hold back output (encoders) write it in finish(),
// which unconnectstream() calls and the destructor calls when nobody did.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "dwlib/stream.h"

namespace dunrik {

class TConnectableStream : public TStream {
 public:
  TConnectableStream() = default;
  // Frees the inner stream when owned (after the derived class's destructor
  // has flushed what it held back).
  ~TConnectableStream() override = default;

  // Connects to astream, not owning it; an owned inner stream is freed
  // first. The inner stream's current position is recorded as the start
  // position (-1 when it cannot tell). astream must not be null.
  virtual void connect(TStream* astream);
  // The same, taking over ownership of astream.
  void connect(std::unique_ptr<TStream> astream);

  TStream* otherstream() const { return FOtherStream; }
  bool destroysotherstream() const { return FOwnedStream != nullptr; }
  // Gives up ownership of the inner stream (null when it was not owned);
  // the stream stays connected.
  std::unique_ptr<TStream> releaseotherstream() { return std::move(FOwnedStream); }

  // Writes whatever the filter still holds back into the inner stream.
  // Safe to call more than once; the default holds nothing.
  virtual void finish() {}

 protected:
  // Calls finish() from a destructor: an error there can only be logged.
  void finishquietly() noexcept;

  TStream* FOtherStream = nullptr;
  std::unique_ptr<TStream> FOwnedStream;
  int64_t FOtherStreamStartPos = 0;
};

// Base of every transforming stream. Refuses everything by default; a
// concrete codec overrides the direction it supports. FPosition counts the
// bytes that passed its outer side.
class TCoDecStream : public TConnectableStream {
 public:
  // setsize(0) clears the position (codecs also clear their pending state);
  // any other size raises "Stream does not allow to set size".
  void setsize(int64_t newsize) override;
  int32_t read(void* buffer, int32_t count) override;
  int32_t write(const void* buffer, int32_t count) override;
  // Answers the position for the calls that move nothing; a seek to 0 from
  // the beginning rewinds the inner stream to the start position and clears
  // the codec; anything else raises "Stream does not support seeking.".
  int64_t seek(int64_t offset, int origin) override;

 protected:
  int64_t FPosition = 0;
};

// The pass-through filter: read, write and seek go to the inner stream
// unchanged. A chain that starts with one does not own the stream below it.
class TNullCoDecStream : public TCoDecStream {
 public:
  TNullCoDecStream() = default;
  explicit TNullCoDecStream(TStream* astream) { connect(astream); }

  int32_t read(void* buffer, int32_t count) override;
  int32_t write(const void* buffer, int32_t count) override;
  int64_t seek(int64_t offset, int origin) override;
};

// A window onto the bytes FStart up to (not including) FEnd of the inner
// stream; positions seen from outside are relative to FStart. It never reads
// past FEnd, and a write past it raises "too much data" before writing.
class TPartialStream : public TConnectableStream {
 public:
  // Without an inner stream: connect it (normally with connectstream), then
  // seek to 0 before reading.
  TPartialStream(int64_t astart, int64_t anend) : FStart(astart), FEnd(anend) {}
  // Connected at once to anotherstream, not owning it.
  TPartialStream(TStream* anotherstream, int64_t astart, int64_t anend);

  void connect(TStream* astream) override;
  using TConnectableStream::connect;

  int32_t read(void* buffer, int32_t count) override;
  int32_t write(const void* buffer, int32_t count) override;
  int64_t seek(int64_t offset, int origin) override;

 private:
  int64_t FStart;
  int64_t FEnd;
};

// Puts afilter in front of astream (see the header comment). A
// TNullCoDecStream as filter is dropped; when astream is a TNullCoDecStream
// the filter replaces it and takes over its (non-)ownership of the stream
// below; otherwise the filter owns astream. Null afilter: nothing happens.
void connectstream(std::unique_ptr<TStream>& astream, std::unique_ptr<TConnectableStream> afilter);

// Removes the front filter of a chain: astream becomes the filter's inner
// stream when the filter owned it, else a new TNullCoDecStream over it. The
// filter is finished (its held-back output written) and freed. Raises
// std::bad_cast when astream is not a filter.
void unconnectstream(std::unique_ptr<TStream>& astream);

// Copies everything instream still delivers (from its current position) to
// outstream, in blocks of 64 KiB; pass-through filters are looked through.
void copystream(TStream& instream, TStream& outstream);
// The same to several outputs, in 8 KiB blocks, each block to every output
// in order.
void copystreammult(TStream& instream, std::initializer_list<TStream*> outstreams);

}  // namespace dunrik
