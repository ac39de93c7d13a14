#include "msgformat/mimeencoding.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/path.h"

namespace dunrik {

namespace {

const std::array<std::string, 6> kNames = {"7bit", "8bit", "binary", "quoted-printable", "base64", ""};

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kHexDigits[] = "0123456789ABCDEF";

// Value of each byte in the base64 alphabet, -1 for every other byte ("="
// included).
const std::array<int8_t, 256> kBase64Values = [] {
  std::array<int8_t, 256> t{};
  t.fill(-1);
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<int8_t>(i);
  return t;
}();

// Value of each hexadecimal digit (either case), -1 for every other byte.
const std::array<int8_t, 256> kHexValues = [] {
  std::array<int8_t, 256> t{};
  t.fill(-1);
  for (int i = 0; i < 10; ++i) t[static_cast<size_t>('0' + i)] = static_cast<int8_t>(i);
  for (int i = 0; i < 6; ++i) {
    t[static_cast<size_t>('A' + i)] = static_cast<int8_t>(10 + i);
    t[static_cast<size_t>('a' + i)] = static_cast<int8_t>(10 + i);
  }
  return t;
}();

// The byte of "=" and two hexadecimal digits at s[i], or -1.
int qpescape(std::string_view s, size_t i) {
  if (i + 2 >= s.size() || s[i] != '=') return -1;
  const int hi = kHexValues[static_cast<unsigned char>(s[i + 1])];
  const int lo = kHexValues[static_cast<unsigned char>(s[i + 2])];
  if ((hi | lo) < 0) return -1;
  return hi * 16 + lo;
}

// Four base64 characters of the three bytes b (n of them real, 1 to 3),
// padded with "=".
void appendbase64group(std::string& out, const uint8_t* b, int n) {
  uint32_t v = (uint32_t{b[0]} << 16) | (uint32_t{n > 1 ? b[1] : uint8_t{0}} << 8) | (n > 2 ? b[2] : 0);
  out += kBase64Alphabet[(v >> 18) & 63];
  out += kBase64Alphabet[(v >> 12) & 63];
  out += n > 1 ? kBase64Alphabet[(v >> 6) & 63] : '=';
  out += n > 2 ? kBase64Alphabet[v & 63] : '=';
}

std::string encodedbyte(unsigned char c) {
  return {'=', kHexDigits[c >> 4], kHexDigits[c & 15]};
}

bool iswhite(char c) { return c == ' ' || c == '\t'; }

// The line is exactly "From" or ">From", in any case.
bool isfromline(std::string_view line) {
  if (!line.empty() && line[0] == '>') line.remove_prefix(1);
  if (line.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if ((line[i] | 0x20) != "from"[i]) return false;
  return true;
}

}  // namespace

const std::string& mimeencodingname(TMimeEncoding e)
{
  auto i = static_cast<size_t>(e);
  return kNames[i < kNames.size() ? i : kNames.size() - 1];
}

TMimeEncoding mimegetencodingfromname(std::string_view s)
{
  const std::string lower = fnlower(s);
  for (size_t i = 0; i + 1 < kNames.size(); ++i)
    if (lower == kNames[i]) return static_cast<TMimeEncoding>(i);
  return TMimeEncoding::MimeEncodingUnknown;
}

// --- base64 encoder ------------------------------------------------------------

TBase64EncoderStream::~TBase64EncoderStream() { finishquietly(); }

int32_t TBase64EncoderStream::write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  const auto* end = p + count;
  std::string out(static_cast<size_t>(count) / 3 * 4 + static_cast<size_t>(count) / 57 * 2 + 16, '\0');
  char* o = out.data();
  // Completes a group begun by the last write.
  while (BUFSIZE > 0 && BUFSIZE < 3 && p < end) BUF[BUFSIZE++] = *p++;
  auto group = [&](uint32_t v) {
    o[0] = kBase64Alphabet[(v >> 18) & 63];
    o[1] = kBase64Alphabet[(v >> 12) & 63];
    o[2] = kBase64Alphabet[(v >> 6) & 63];
    o[3] = kBase64Alphabet[v & 63];
    o += 4;
    LINELENGTH += 4;
    if (LINELENGTH >= 76) {
      o[0] = '\r';
      o[1] = '\n';
      o += 2;
      LINELENGTH = 0;
    }
  };
  if (BUFSIZE == 3) {
    group((uint32_t{BUF[0]} << 16) | (uint32_t{BUF[1]} << 8) | BUF[2]);
    BUFSIZE = 0;
  }
  for (; end - p >= 3; p += 3) group((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
  while (p < end) BUF[BUFSIZE++] = *p++;
  out.resize(static_cast<size_t>(o - out.data()));
  write_s(*FOtherStream, out);
  FPosition += count;
  return count;
}

void TBase64EncoderStream::finish() {
  if (BUFSIZE == 0 || FOtherStream == nullptr) return;
  std::string out;
  appendbase64group(out, BUF, BUFSIZE);
  BUFSIZE = 0;
  write_s(*FOtherStream, out);
}

void TBase64EncoderStream::setsize(int64_t newsize) {
  TCoDecStream::setsize(newsize);
  finish();
}

// --- base64 decoder ------------------------------------------------------------

int32_t TBase64DecoderStream::read(void* buffer, int32_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t delivered = 0;
  char in[8192];
  while (delivered < count) {
    int64_t wanted = count - delivered;
    int64_t need = (wanted * 8 - BUFBITS + 5) / 6;
    need = std::clamp<int64_t>(need, 1, static_cast<int64_t>(sizeof in));
    int32_t got = FOtherStream->read(in, static_cast<int32_t>(need));
    if (got <= 0) break;
    for (int32_t i = 0; i < got; ++i) {
      int v = kBase64Values[static_cast<unsigned char>(in[i])];
      if (v < 0) continue;
      if (BUFBITS == 0) {
        BUF = static_cast<uint8_t>(v);
        BUFBITS = 6;
      } else {
        // BUFBITS pending bits and 8 - BUFBITS of the new six make a byte.
        int take = 8 - BUFBITS;
        out[delivered++] = static_cast<uint8_t>((BUF << take) | (v >> (6 - take)));
        BUFBITS = static_cast<int8_t>(6 - take);
        BUF = static_cast<uint8_t>(v & ((1 << BUFBITS) - 1));
      }
    }
  }
  FPosition += delivered;
  return delivered;
}

void TBase64DecoderStream::setsize(int64_t newsize) {
  TCoDecStream::setsize(newsize);
  BUF = 0;
  BUFBITS = 0;
}

// --- quoted-printable encoder ----------------------------------------------------

TQuotedPrintableEncoderStream::~TQuotedPrintableEncoderStream() { finishquietly(); }

// Finished lines collect in OUT, which goes to the inner stream in one
// write at the end of every write() and at finish().
void TQuotedPrintableEncoderStream::writeline() {
  OUT += LINE;
  LINE.clear();
}

void TQuotedPrintableEncoderStream::flushout() {
  write_s(*FOtherStream, OUT);
  OUT.clear();
}

// Soft line break: the line ends in "=" within 76 characters; what has to
// move to make room starts the next line.
void TQuotedPrintableEncoderStream::fold() {
  std::string carry;
  if (LINE.size() >= 76) {
    size_t n = LINE[LINE.size() - 3] == '=' ? 3 : 1;
    carry = LINE.substr(LINE.size() - n);
    LINE.resize(LINE.size() - n);
    if (carry == ".") carry = "=2E";
  }
  LINE += "=\r\n";
  writeline();
  LINE = carry;
}

void TQuotedPrintableEncoderStream::putplain(char c) {
  if (LINE.size() >= 76) fold();
  LINE += c;
}

void TQuotedPrintableEncoderStream::putencoded(unsigned char c) {
  if (LINE.size() >= 74) fold();
  LINE += encodedbyte(c);
}

// A blank or tab at the end of a line would be lost in transport: encode it
// (or, on a full line, move it encoded onto a line of its own).
void TQuotedPrintableEncoderStream::protecttrailingspace() {
  if (LINE.empty() || !iswhite(LINE.back())) return;
  auto c = static_cast<unsigned char>(LINE.back());
  if (LINE.size() >= 76) {
    LINE.pop_back();
    LINE += "=\r\n" + encodedbyte(c);
  } else if (LINE.size() == 75) {
    LINE += "=\r\n";
  } else {
    LINE.pop_back();
    LINE += encodedbyte(c);
  }
}

void TQuotedPrintableEncoderStream::hardbreak() {
  protecttrailingspace();
  LINE += "\r\n";
  writeline();
}

int32_t TQuotedPrintableEncoderStream::write(const void* buffer, int32_t count) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  for (int32_t i = 0; i < count; ++i) {
    unsigned char c = p[i];
    if (CRPENDING) {
      CRPENDING = false;
      if (c == '\n') {
        hardbreak();
        continue;
      }
      putencoded('\r');
    }
    if (ISTEXT && c == '\r') {
      CRPENDING = true;
    } else if (ISTEXT && c == '\t') {
      putplain('\t');
    } else if (c >= 32 && c <= 126 && c != '=') {
      if (c == '.' && LINE.empty()) {
        putencoded(c);
      } else if (c == ' ' && isfromline(LINE)) {
        putencoded(c);
      } else {
        putplain(static_cast<char>(c));
      }
    } else {
      putencoded(c);
    }
  }
  flushout();
  if (count > 0) FPosition += count;
  return std::max(count, 0);
}

void TQuotedPrintableEncoderStream::finish() {
  if (FOtherStream == nullptr) return;
  if (CRPENDING) {
    CRPENDING = false;
    putencoded('\r');
  }
  if (!LINE.empty()) {
    protecttrailingspace();
    writeline();
  }
  flushout();
}

void TQuotedPrintableEncoderStream::setsize(int64_t newsize) {
  TCoDecStream::setsize(newsize);
  finish();
}

// --- quoted-printable decoder ----------------------------------------------------

// The input is read in blocks; one line (up to and with its LF, or the rest
// at the end of the data) is decoded at a time.
void TQuotedPrintableDecoderStream::decodenextline() {
  size_t lf;
  for (;;) {
    lf = INBUF.find('\n', INPOS);
    if (lf != std::string::npos || INPUTEOF) break;
    if (INPOS > 0) {
      INBUF.erase(0, INPOS);
      INPOS = 0;
    }
    const size_t have = INBUF.size();
    const int32_t block = INNERSEEKS ? 16384 : 1;
    INBUF.resize(have + static_cast<size_t>(block));
    const int32_t got = FOtherStream->read(INBUF.data() + have, block);
    INBUF.resize(have + static_cast<size_t>(std::max(got, 0)));
    if (got <= 0) INPUTEOF = true;
  }
  const size_t end = lf == std::string::npos ? INBUF.size() : lf + 1;
  std::string_view raw(INBUF.data() + INPOS, end - INPOS);
  INPOS = end;
  bool hard = !raw.empty() && (raw.back() == '\r' || raw.back() == '\n');
  while (!raw.empty() && (iswhite(raw.back()) || raw.back() == '\r' || raw.back() == '\n')) raw.remove_suffix(1);
  if (!raw.empty() && raw.back() == '=') {
    raw.remove_suffix(1);
    hard = false;
  }
  LINE.clear();
  LINEPOS = 0;
  for (size_t i = 0; i < raw.size();) {
    const size_t eq = raw.find('=', i);
    if (eq == std::string_view::npos) {
      LINE.append(raw.substr(i));
      break;
    }
    LINE.append(raw.substr(i, eq - i));
    const int b = qpescape(raw, eq);
    if (b >= 0) {
      LINE += static_cast<char>(b);
      i = eq + 3;
    } else {
      LINE += '=';
      i = eq + 1;
    }
  }
  if (hard) LINE += "\r\n";
}

int32_t TQuotedPrintableDecoderStream::read(void* buffer, int32_t count) {
  auto* out = static_cast<char*>(buffer);
  int32_t delivered = 0;
  while (delivered < count) {
    if (LINEPOS >= LINE.size()) {
      if (INPUTEOF && INPOS >= INBUF.size()) break;
      decodenextline();
      continue;
    }
    size_t n = std::min(LINE.size() - LINEPOS, static_cast<size_t>(count - delivered));
    std::memcpy(out + delivered, LINE.data() + LINEPOS, n);
    LINEPOS += n;
    delivered += static_cast<int32_t>(n);
  }
  giveback();
  FPosition += delivered;
  return delivered;
}

// The inner stream is left behind the last line decoded, as if it had been
// read line by line: the bytes read ahead go back by a seek. An inner stream
// that cannot seek keeps them here, and is read a byte at a time from then
// on, so that it never stands further ahead.
void TQuotedPrintableDecoderStream::giveback() {
  if (INPOS >= INBUF.size()) {
    INBUF.clear();
    INPOS = 0;
    return;
  }
  if (!INNERSEEKS) return;
  const int64_t ahead = static_cast<int64_t>(INBUF.size() - INPOS);
  try {
    FOtherStream->seek(-ahead, soFromCurrent);
  } catch (const EStreamError&) {
    INNERSEEKS = false;
    return;
  }
  INBUF.clear();
  INPOS = 0;
  INPUTEOF = false;
}

void TQuotedPrintableDecoderStream::setsize(int64_t newsize) {
  TCoDecStream::setsize(newsize);
  LINE.clear();
  LINEPOS = 0;
  INBUF.clear();
  INPOS = 0;
  INPUTEOF = false;
}

// --- line-end converters -----------------------------------------------------------

int32_t TMimeSingleCharToCRLFStream::write(const void* buffer, int32_t count) {
  const auto* p = static_cast<const char*>(buffer);
  int32_t start = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (p[i] != CC) continue;
    if (CC == '\r') {
      FOtherStream->writebuffer(p + start, i + 1 - start);
      FOtherStream->writebuffer("\n", 1);
      start = i + 1;
    } else {
      FOtherStream->writebuffer(p + start, i - start);
      FOtherStream->writebuffer("\r", 1);
      start = i;  // the LF itself starts the next run
    }
  }
  if (count > start) FOtherStream->writebuffer(p + start, count - start);
  return std::max(count, 0);
}

// --- factories ---------------------------------------------------------------------

std::unique_ptr<TMimeTransferEncoderStream> mimecreateencoder(TMimeEncoding encoding, bool istext) {
  switch (encoding) {
    case TMimeEncoding::MimeEncodingQuotedPrintable:
      return std::make_unique<TQuotedPrintableEncoderStream>(istext);
    case TMimeEncoding::MimeEncodingBase64:
      return std::make_unique<TBase64EncoderStream>();
    default:
      return nullptr;
  }
}

std::unique_ptr<TMimeTransferDecoderStream> mimecreatedecoder(TMimeEncoding encoding) {
  switch (encoding) {
    case TMimeEncoding::MimeEncodingQuotedPrintable:
      return std::make_unique<TQuotedPrintableDecoderStream>();
    case TMimeEncoding::MimeEncodingBase64:
      return std::make_unique<TBase64DecoderStream>();
    default:
      return nullptr;
  }
}

std::unique_ptr<TCoDecStream> mimecreateeolconverter(TMimeEOL eol) {
  switch (eol) {
    case TMimeEOL::MimeEolCR:
      return std::make_unique<TMimeCRtoCRLFStream>();
    case TMimeEOL::MimeEolLF:
      return std::make_unique<TMimeLFtoCRLFStream>();
    default:
      return std::make_unique<TNullCoDecStream>();
  }
}

// --- string routines -------------------------------------------------------------------

std::string decodebase64(std::string_view s) {
  std::string out(s);
  decodebase64inplace(out);
  return out;
}

namespace {

// Whether decodebase64 takes s as base64 at all (see there).
bool isbase64value(std::string_view s) {
  if (s.size() < 3) return false;
  if (s.back() != '=') {
    size_t first = s.find_first_not_of(' ');
    size_t last = s.find_last_not_of(' ');
    size_t trimmed = first == std::string_view::npos ? 0 : last - first + 1;
    if (trimmed % 4 != 0) return false;
  }
  return true;
}

// The value of a base64 character at each place of a group of four,
// shifted to its place; kNoBase64 for a character outside the alphabet.
constexpr uint32_t kNoBase64 = 0x80000000u;
const std::array<std::array<uint32_t, 256>, 4> kBase64Group = [] {
  std::array<std::array<uint32_t, 256>, 4> t{};
  for (int place = 0; place < 4; ++place)
    for (int c = 0; c < 256; ++c) {
      const int v = kBase64Values[static_cast<size_t>(c)];
      t[static_cast<size_t>(place)][static_cast<size_t>(c)] =
          v < 0 ? kNoBase64 : static_cast<uint32_t>(v) << (18 - 6 * place);
    }
  return t;
}();

// Decodes the base64 characters of s to o and returns the number of bytes
// written. Every byte the alphabet characters complete; bits left over (a
// short group) are dropped, so missing or short padding loses nothing.
// Four characters give at most three bytes, so o may be s.data(): the
// writer never overtakes the reader.
size_t base64decodeto(char* o, std::string_view s) {
  char* const start = o;
  const char* p = s.data();
  const char* const e = p + s.size();
  uint32_t bits = 0;
  int nbits = 0;
  while (p < e) {
    // Whole groups of four alphabet characters at once.
    if (nbits == 0) {
      while (e - p >= 4) {
        const uint32_t v = kBase64Group[0][static_cast<unsigned char>(p[0])] |
                           kBase64Group[1][static_cast<unsigned char>(p[1])] |
                           kBase64Group[2][static_cast<unsigned char>(p[2])] |
                           kBase64Group[3][static_cast<unsigned char>(p[3])];
        if (v & kNoBase64) break;
        o[0] = static_cast<char>(v >> 16);
        o[1] = static_cast<char>((v >> 8) & 0xFF);
        o[2] = static_cast<char>(v & 0xFF);
        o += 3;
        p += 4;
      }
      if (p == e) break;
    }
    int v = kBase64Values[static_cast<unsigned char>(*p++)];
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    nbits += 6;
    if (nbits >= 8) {
      nbits -= 8;
      *o++ = static_cast<char>((bits >> nbits) & 0xFF);
    }
  }
  return static_cast<size_t>(o - start);
}

}  // namespace

void decodebase64inplace(std::string& s) {
  if (!isbase64value(s)) return;
  s.resize(base64decodeto(s.data(), s));
}

size_t decodebase64to(char* out, std::string_view s) {
  if (isbase64value(s)) return base64decodeto(out, s);
  if (!s.empty()) std::memcpy(out, s.data(), s.size());
  return s.size();
}

void decodebase64append(std::string& out, std::string_view s) {
  const size_t old = out.size();
  out.resize(old + s.size());
  out.resize(old + decodebase64to(out.data() + old, s));
}

std::string decodequotedprintable(std::string_view s, bool encodedword) {
  std::string out;
  decodequotedprintableappend(out, s, encodedword);
  return out;
}

namespace {

// The quoted-printable line without its trailing blanks and control
// characters and without a final "=" (soft is then set).
std::string_view qpcontent(std::string_view line, bool& soft) {
  while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32) line.remove_suffix(1);
  soft = !line.empty() && line.back() == '=';
  if (soft) line.remove_suffix(1);
  return line;
}

// Decodes the escapes of line to w, which has room for line.size() bytes
// and lies apart from line, and returns the number of bytes written. In an
// encoded word every "_" of the text is a blank; an escaped "_" (=5F)
// stays one.
size_t qpdecodeto(char* w, std::string_view line, bool encodedword) {
  char* const start = w;
  const char* r = line.data();
  const char* const e = r + line.size();
#if defined(__SSE2__)
  const __m128i eq = _mm_set1_epi8('=');
  const __m128i us = _mm_set1_epi8('_');
#endif
  while (r < e) {
#if defined(__SSE2__)
    // Sixteen bytes at a time up to the next byte to change. The writer
    // never gets ahead of the reader, so sixteen bytes always fit.
    if (e - r >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
      __m128i special = _mm_cmpeq_epi8(v, eq);
      if (encodedword) special = _mm_or_si128(special, _mm_cmpeq_epi8(v, us));
      const auto m = static_cast<unsigned>(_mm_movemask_epi8(special));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
      if (m == 0) {
        w += 16;
        r += 16;
        continue;
      }
      const int k = __builtin_ctz(m);
      w += k;
      r += k;
    }
#endif
    const char c = *r;
    if (c != '=') {
      *w++ = encodedword && c == '_' ? ' ' : c;
      ++r;
      continue;
    }
    const int b = qpescape(line, static_cast<size_t>(r - line.data()));
    if (b > 0) {  // =00 stays as it is: no NUL enters a decoded line
      *w++ = static_cast<char>(b);
      r += 3;
    } else {
      *w++ = '=';
      ++r;
    }
  }
  return static_cast<size_t>(w - start);
}

}  // namespace

void decodequotedprintableinplace(std::string& line, bool encodedword) {
  std::string out;
  decodequotedprintableappend(out, line, encodedword);
  line.swap(out);
}

size_t decodequotedprintableto(char* out, std::string_view line, bool encodedword) {
  bool soft = false;
  line = qpcontent(line, soft);
  size_t n = qpdecodeto(out, line, encodedword);
  if (!soft && !encodedword) {
    out[n++] = '\r';
    out[n++] = '\n';
  }
  return n;
}

void decodequotedprintableappend(std::string& out, std::string_view line, bool encodedword) {
  const size_t old = out.size();
  out.resize(old + line.size() + 2);
  out.resize(old + decodequotedprintableto(out.data() + old, line, encodedword));
}

std::string encodebase64(const void* source, uint16_t len) {
  uint8_t block[64] = {};
  len = std::min<uint16_t>(len, 64);
  if (len > 0) std::memcpy(block, source, len);
  std::string out;
  for (int i = 0; i < len; i += 3) appendbase64group(out, block + i, std::min(3, len - i));
  return out;
}

void encode_uu(uint8_t (&bytestream)[64], uint16_t len, std::string& encoded) {
  encoded.clear();
  len = std::min<uint16_t>(len, 63);
  if (len == 0) return;
  std::memset(bytestream + len, 0, 64 - len);
  auto uuchar = [](uint32_t v) { return static_cast<char>(v == 0 ? 96 : v + 32); };
  encoded += static_cast<char>(len + 32);
  for (int i = 0; i < len; i += 3) {
    uint32_t v = (uint32_t{bytestream[i]} << 16) | (uint32_t{bytestream[i + 1]} << 8) | bytestream[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) encoded += uuchar((v >> shift) & 63);
  }
}

}  // namespace dunrik
