// MIME content-transfer encodings (RFC 2045) and line-end kinds: the names
// of the encodings, the transfer codec streams (base64, quoted-printable),
// the line-end converters, the factories that pick them, the string
// decoders for single values and the small encoder module (one base64
// block, one uuencoded line).
//
// Chains: encoders and converters are write-only filters, decoders are
// read-only filters (dwlib/filterstream.h). Encoders hold back output (a
// pending base64 group, the current quoted-printable line) and write it in
// finish(), which unconnectstream() and the destructor call; the output is
// complete only after that. Decoders read their inner stream only as far as
// they must: base64 up to the last character it needs, quoted-printable up
// to the end of the current line.
//
// No codec reports malformed input: the base64 decoder skips what is not
// base64, the quoted-printable decoder keeps "=" sequences that are not
// escapes, and the string decoders return undecodable text unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dwlib/filterstream.h"

namespace dunrik {

enum class TMimeEncoding : uint8_t {
  MimeEncoding7Bit = 0,
  MimeEncoding8Bit = 1,
  MimeEncodingBinary = 2,
  MimeEncodingQuotedPrintable = 3,
  MimeEncodingBase64 = 4,
  MimeEncodingUnknown = 5,
};

enum class TMimeEOL : uint8_t {
  MimeEolCRLF = 0,
  MimeEolCR = 1,
  MimeEolLF = 2,
  MimeEolNone = 3,  // no line structure: binary data
};

// "7bit", "8bit", "binary", "quoted-printable", "base64", and "" for unknown.
const std::string& mimeencodingname(TMimeEncoding e);

// The encoding whose name equals s, compared in lower case; anything else
// (an empty name, a name with blanks around it) is MimeEncodingUnknown.
TMimeEncoding mimegetencodingfromname(std::string_view s);

// --- stream bases (result types of the factories) ---------------------------

class TMimeTransferEncoderStream : public TCoDecStream {};
class TMimeTransferDecoderStream : public TCoDecStream {};
class TMimeEolCodecStream : public TCoDecStream {};

// --- base64 -----------------------------------------------------------------

// Writes base64 in lines of 76 characters ended by CR LF. No CR LF follows
// the last line unless it ended exactly at 76 characters.
class TBase64EncoderStream : public TMimeTransferEncoderStream {
 public:
  ~TBase64EncoderStream() override;
  int32_t write(const void* buffer, int32_t count) override;
  // setsize(0): writes the pending group with its "=" padding and clears the
  // position. The line length is kept (the next line continues the count).
  void setsize(int64_t newsize) override;
  void finish() override;

 private:
  uint32_t LINELENGTH = 0;
  uint8_t BUF[3] = {0, 0, 0};
  int32_t BUFSIZE = 0;
};

// Reads base64 text from the inner stream and delivers its bytes; bytes
// outside the alphabet ("=", line ends, blanks) are skipped, bits that never
// complete a byte are dropped. Never reads a character it does not need.
class TBase64DecoderStream : public TMimeTransferDecoderStream {
 public:
  int32_t read(void* buffer, int32_t count) override;
  void setsize(int64_t newsize) override;

 private:
  uint8_t BUF = 0;
  int8_t BUFBITS = 0;
};

// --- quoted-printable ---------------------------------------------------------

// Text mode: CR LF pairs are hard line breaks, tabs pass; binary mode: every
// control byte is encoded and lines break only softly. Every output line
// holds at most 76 characters before its CR LF; a "." starting a line, a
// blank behind a line "From"/">From" and trailing white space are encoded.
class TQuotedPrintableEncoderStream : public TMimeTransferEncoderStream {
 public:
  explicit TQuotedPrintableEncoderStream(bool fistext) : ISTEXT(fistext) {}
  ~TQuotedPrintableEncoderStream() override;
  int32_t write(const void* buffer, int32_t count) override;
  // setsize(0): puts a pending CR, writes the rest of the line without a
  // line break and clears the position.
  void setsize(int64_t newsize) override;
  void finish() override;

 private:
  void putplain(char c);
  void putencoded(unsigned char c);
  void fold();
  void protecttrailingspace();
  void hardbreak();
  void writeline();
  void flushout();

  bool ISTEXT;
  std::string LINE;
  std::string OUT;  // finished lines not yet written
  bool CRPENDING = false;
};

// Decodes line by line; a hard line break gives CR LF, a soft one ("=" at
// the end of the line, blanks behind it allowed) nothing. The inner stream
// is read in blocks; after each read it stands behind the last line
// decoded (what was read ahead goes back by a seek).
class TQuotedPrintableDecoderStream : public TMimeTransferDecoderStream {
 public:
  int32_t read(void* buffer, int32_t count) override;
  void setsize(int64_t newsize) override;

 private:
  void decodenextline();
  void giveback();

  std::string LINE;  // decoded bytes not yet delivered
  size_t LINEPOS = 0;
  std::string INBUF;  // input read ahead, from INPOS on not yet decoded
  size_t INPOS = 0;
  bool INPUTEOF = false;
  bool INNERSEEKS = true;  // false once the inner stream refused a seek
};

// --- line-end converters ------------------------------------------------------

// Turns every CC in the written data into CR LF (also one that is already
// part of a pair). Write-only; counts nothing.
class TMimeSingleCharToCRLFStream : public TMimeEolCodecStream {
 public:
  explicit TMimeSingleCharToCRLFStream(char eolchar) : CC(eolchar) {}
  int32_t write(const void* buffer, int32_t count) override;

 private:
  char CC;
};

class TMimeCRtoCRLFStream : public TMimeSingleCharToCRLFStream {
 public:
  TMimeCRtoCRLFStream() : TMimeSingleCharToCRLFStream('\r') {}
};

class TMimeLFtoCRLFStream : public TMimeSingleCharToCRLFStream {
 public:
  TMimeLFtoCRLFStream() : TMimeSingleCharToCRLFStream('\n') {}
};

// --- factories ----------------------------------------------------------------

// A quoted-printable encoder (text mode when istext) or a base64 encoder;
// null for the other encodings (connectstream ignores null).
std::unique_ptr<TMimeTransferEncoderStream> mimecreateencoder(TMimeEncoding encoding, bool istext);
// A quoted-printable or base64 decoder; null for the other encodings.
std::unique_ptr<TMimeTransferDecoderStream> mimecreatedecoder(TMimeEncoding encoding);
// The converter for CR-only or LF-only text; a pass-through stream for
// CR LF and none (which connectstream drops).
std::unique_ptr<TCoDecStream> mimecreateeolconverter(TMimeEOL eol);

// --- string routines ------------------------------------------------------------

// One base64 value. Shorter than 3 characters, or (without a trailing "=")
// a length without blanks around it that is not a multiple of 4: returned
// unchanged, as it is not base64. Otherwise every alphabet character is
// decoded and the result holds every byte its characters complete, so a
// value whose "=" padding is short or missing still gives all its bytes.
std::string decodebase64(std::string_view s);
// The same, decoding s in place (no string of its own).
void decodebase64inplace(std::string& s);
// The same, appending the result to out...
void decodebase64append(std::string& out, std::string_view s);
// ...or writing it to out, which has room for s.size() bytes; returns the
// number of bytes written.
size_t decodebase64to(char* out, std::string_view s);

// One quoted-printable line: trailing blanks and control characters go; a
// final "=" is a soft break; "=" and two hexadecimal digits give their byte
// (not =00, which stays, as does any other "="); CR LF is appended unless
// the line ended in a soft break. With encodedword (RFC 2047 Q text) every
// "_" is a blank (kept also at the end) and no CR LF is ever appended.
std::string decodequotedprintable(std::string_view s, bool encodedword = false);
// The same, decoding s in place (no string of its own).
void decodequotedprintableinplace(std::string& s, bool encodedword = false);
// The same, appending the result to out...
void decodequotedprintableappend(std::string& out, std::string_view line, bool encodedword = false);
// ...or writing it to out, which has room for line.size() + 2 bytes and
// lies apart from line; returns the number of bytes written.
size_t decodequotedprintableto(char* out, std::string_view line, bool encodedword = false);

// Standard base64 with "=" padding, no line breaks, of the first len bytes
// of source (len at most 64; more is cut).
std::string encodebase64(const void* source, uint16_t len);

// One uuencoded line of the first len bytes of bytestream (len at most 63):
// the length character len + 32, then four characters per three bytes,
// zero written as "`". Bytes len to 63 of the block are set to 0 first;
// len 0 gives an empty line.
void encode_uu(uint8_t (&bytestream)[64], uint16_t len, std::string& encoded);

}  // namespace dunrik
