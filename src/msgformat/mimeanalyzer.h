// The content analyser: a write-only stream that counts what is written to
// it (line ends, 8-bit and control bytes, UTF-8 sequences, lines that
// transports mangle) and then answers which charset, line-end kind and
// content-transfer encoding suit the data. One pass, constant memory: the
// data itself is never kept. setsize(0) clears it for reuse.
#pragma once

#include <cstdint>
#include <string>

#include "dwlib/stream.h"
#include "msgformat/mimeencoding.h"

namespace dunrik {

// What the analyser has counted; all zero or false at the start.
struct TMimeAnalyzerStats {
  uint8_t FFILESTART[4] = {0, 0, 0, 0};  // the first four bytes
  // Counts are 64-bit: a file of any size can be analysed.
  int64_t FCRLFCOUNT = 0, FLFCOUNT = 0, FCRCOUNT = 0;
  bool HASBINARY = false;
  bool HASUTF8 = false;
  bool HASNONUTF8 = false;
  bool HASNONISO = false;
  bool HASNONMS = false;
  bool HASCP850NONISO = false;
  bool HASCP437NONISO = false;
  int64_t _8BITCHARS = 0;
  int64_t ISOCHARS = 0;
  int64_t MAXLINELENCRLF = 0, MAXLINELENLF = 0, MAXLINELENCR = 0;
  bool HASDANGEROUSFROM = false;
  bool HASDANGEROUSDOT = false;
  bool HASDANGEROUSWS = false;
  int32_t HASDANGEROUSFROMPOS = 0;
  int64_t QPGOODCOUNT = 0;
  int64_t FPOSITION = 0;
  int64_t CURLINELENCRLF = 0, CURLINELENLF = 0, CURLINELENCR = 0;
  bool CRPENDING = false;
  int32_t UTFPENDING = 0;
  bool LFPENDING = false;  // the previous byte was an LF
};

class TMimeAnalyzer : public TStream, public TMimeAnalyzerStats {
 public:
  TMimeAnalyzer() = default;

  // Scans the bytes; returns count.
  int32_t write(const void* buffer, int32_t count) override;
  // Raises EStreamError "Invalid stream operation".
  int32_t read(void* buffer, int32_t count) override;
  // Answers the number of bytes written for (0, from-current), (0, from-end)
  // and (that number, from-beginning); anything else raises.
  int64_t seek(int64_t offset, int origin) override;
  // setsize(0) clears every statistic; any other size raises.
  void setsize(int64_t newsize) override;

  // "UTF-16", "US-ASCII", "UTF-8", "ISO-8859-1" or "IBM437".
  std::string guesscharset() const;
  // The charset to declare when sending: as guesscharset(), but text that
  // is neither of the first four is taken as code page 437 and declared
  // "ISO-8859-1" when it recodes to Latin-1 without loss, else "UTF-8".
  std::string gpreferredcharset() const;
  TMimeEOL guesseol() const;
  // CR LF pairs mixed with lone CRs or LFs, or lone CRs with lone LFs.
  bool gisambigouseol() const;
  TMimeEncoding gpreferredencoding() const;
  bool gencodingallowed(TMimeEncoding enc) const;
  bool gencodingsafeforsigned(TMimeEncoding enc) const;
  bool geolallowed(TMimeEOL eol) const;
  bool gis8bit() const { return _8BITCHARS > 0; }
  bool gisascii() const { return _8BITCHARS == 0 && !HASBINARY; }
  bool gislatin1() const { return gis8bit() && !HASBINARY && !HASNONISO; }
  bool gislatin1dos() const { return gis8bit() && !HASBINARY && !HASCP437NONISO; }
  // The first two (four) bytes, the first byte highest.
  uint16_t gmagic16() const;
  uint32_t gmagic32() const;

 private:
  void scan(uint8_t c);
  // Plain text with unambiguous line ends and no line a transport mangles.
  bool istransportsafe() const;
};

}  // namespace dunrik
