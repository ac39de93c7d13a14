// Write-only filters on the way from the converter's RFC output (CR LF
// line ends) into a spool or batch file.
//
// TCRLFtoLFStream turns every CR LF into LF, also when the pair is split
// between two writes; a lone CR passes. TDotEscapeStream does SMTP
// dot-stuffing (a "." at the start of a line, after CR LF or a lone LF, is doubled) and writes
// the end-of-data line "." when it is finished. Both pass their output to
// an inner stream they do not own; freeing them (or finish()) writes what
// is still due. They only answer position queries: a real seek, a read or
// a size change raises EStreamError.
#pragma once

#include <cstdint>
#include <string>

#include "dwlib/filterstream.h"

namespace dunrik {

// What both filters share: the count of bytes taken from the callers, and
// the refusal of everything but writing and asking the position.
class TWriteOnlyFilterStream : public TConnectableStream {
 public:
  explicit TWriteOnlyFilterStream(TStream* inner) { connect(inner); }

  // Raises EStreamError "Illegal stream operation.".
  int32_t read(void* buffer, int32_t count) override;
  // Answers the position (0 from the current position or the end, or the
  // position itself from the beginning); any real move raises EStreamError
  // "Invalid stream operation".
  int64_t seek(int64_t offset, int origin) override;

  int64_t byteswritten() const { return FBytesWritten; }

 protected:
  int64_t FBytesWritten = 0;
};

class TCRLFtoLFStream : public TWriteOnlyFilterStream {
 public:
  explicit TCRLFtoLFStream(TStream* inner) : TWriteOnlyFilterStream(inner) {}
  ~TCRLFtoLFStream() override;

  // The number of caller bytes taken (a held-back CR counts).
  int32_t write(const void* buffer, int32_t count) override;
  // Writes a CR held back at the end of the last write.
  void finish() override;

 private:
  bool FLastCharWasCR = false;
  std::string FOut;  // the output of one write
};

class TDotEscapeStream : public TWriteOnlyFilterStream {
 public:
  explicit TDotEscapeStream(TStream* inner) : TWriteOnlyFilterStream(inner) {}
  ~TDotEscapeStream() override;

  // The number of caller bytes taken (the added dots are not counted). A
  // "." as the very first byte is not doubled: the stream does not start
  // at a line start.
  int32_t write(const void* buffer, int32_t count) override;
  // Writes the end of the data, once: "." CR LF after a final CR LF,
  // otherwise CR LF "." CR LF.
  void finish() override;

 private:
  bool FLastWasCRLF = false;
  bool FLastWasCR = false;
  bool FFinished = false;
};

}  // namespace dunrik
