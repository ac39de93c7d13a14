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

// The longest line a mail may carry, without its line end (RFC 5322).
inline constexpr int64_t kMaxMailLine = 998;

// Measures the longest line of data that arrives in pieces: a line ends at
// LF, and a CR right before the LF is not counted. The last line counts
// before its end has come.
class TLineMeter {
 public:
  void feed(const char* p, size_t n);
  int64_t longest() const;
  // A line longer than a mail may carry.
  bool overlong() const { return longest() > kMaxMailLine; }

 private:
  int64_t max_ = 0;
  int64_t cur_ = 0;     // bytes of the current line so far
  bool lastcr_ = false;  // its last byte is a CR
};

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
  TLineMeter LINES;
  // Evidence for code page 437 against Windows-1252 and ISO-8859-1: the
  // letters of each that stand next to ASCII letters, and the punctuation
  // of Windows-1252 that stands alone.
  int64_t CP437SCORE = 0, LATINSCORE = 0;
  uint8_t PREVBYTE = 0;
  uint8_t PENDING8 = 0;       // an 8-bit byte whose right neighbour is still to come
  uint8_t PENDINGLEFT = 0;    // its left neighbour (a blank at the start)
  bool QUOTEOPENED = false;   // a windows-1252 opening quote began a word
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

  // "UTF-16", "US-ASCII", "UTF-8", "ISO-8859-1", "windows-1252" or
  // "IBM437". 8-bit text that is no UTF-8 is told apart by the letters it
  // holds inside words; bytes 80h-9Fh that windows-1252 leaves unassigned
  // make it code page 437.
  std::string guesscharset() const;
  // The charset to declare when sending: as guesscharset(), but text in
  // code page 437 is declared "ISO-8859-1" when it recodes to Latin-1
  // without loss, else "UTF-8".
  std::string gpreferredcharset() const;
  TMimeEOL guesseol() const;
  // CR LF pairs mixed with lone CRs or LFs, or lone CRs with lone LFs.
  bool gisambigouseol() const;
  TMimeEncoding gpreferredencoding() const;
  bool gencodingallowed(TMimeEncoding enc) const;
  bool gencodingsafeforsigned(TMimeEncoding enc) const;
  bool geolallowed(TMimeEOL eol) const;
  bool gis8bit() const { return _8BITCHARS > 0; }
  // A line longer than a mail may carry: such data cannot go out as 7bit
  // or 8bit.
  bool goverlong() const { return LINES.overlong(); }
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
