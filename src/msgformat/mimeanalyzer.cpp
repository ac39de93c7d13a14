#include "msgformat/mimeanalyzer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dunrik {

namespace {

// Byte classes, one bit each.
enum : uint8_t {
  kBinary = 1,      // a control byte that does not occur in text
  kCP437NonIso = 2,  // a code page 437 character without an ISO-8859-1 counterpart
  kCP850NonIso = 4,  // the same for code page 850
};

void setrange(std::array<uint8_t, 256>& t, int from, int to, uint8_t bit) {
  for (int i = from; i <= to; ++i) t[static_cast<size_t>(i)] |= bit;
}

const std::array<uint8_t, 256> kClass = [] {
  std::array<uint8_t, 256> t{};
  // Tab, LF, form feed, CR and 21 count as text.
  setrange(t, 0, 8, kBinary);
  setrange(t, 11, 11, kBinary);
  setrange(t, 14, 20, kBinary);
  setrange(t, 22, 31, kBinary);
  for (int b : {0x9E, 0x9F, 0xA9, 0xE0, 0xF7, 0xF9, 0xFB, 0xFC, 0xFE}) setrange(t, b, b, kCP437NonIso);
  setrange(t, 0xB0, 0xDF, kCP437NonIso);
  setrange(t, 0xE2, 0xE5, kCP437NonIso);
  setrange(t, 0xE7, 0xF0, kCP437NonIso);
  setrange(t, 0xF2, 0xF5, kCP437NonIso);
  for (int b : {0x9F, 0xD5, 0xDF, 0xF2, 0xFE}) setrange(t, b, b, kCP850NonIso);
  setrange(t, 0xB0, 0xB4, kCP850NonIso);
  setrange(t, 0xB9, 0xBC, kCP850NonIso);
  setrange(t, 0xBF, 0xC5, kCP850NonIso);
  setrange(t, 0xC8, 0xCE, kCP850NonIso);
  setrange(t, 0xD9, 0xDC, kCP850NonIso);
  return t;
}();

const char kFrom[] = ">From";

bool isasciiletter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Letters of code page 437: the accented ones and sharp s. 91h and 92h
// (ae, AE) are left out: they are windows-1252's single quotes, which stand
// inside words ("don't").
bool iscp437letter(uint8_t c)
{
  return (c >= 0x80 && c <= 0x90) || (c >= 0x93 && c <= 0x9A) || (c >= 0xA0 && c <= 0xA5) || c == 0xE1;
}

// Letters of ISO-8859-1 and windows-1252 in C0h-FFh; E1h is left to code
// page 437, where it is the sharp s.
bool islatinletter(uint8_t c) { return c >= 0xC0 && c != 0xD7 && c != 0xF7 && c != 0xE1; }

// Punctuation of windows-1252 in 80h-9Fh: euro, quotes, dashes, ellipsis,
// per mille and the like.
bool iswinpunct(uint8_t c)
{
  return c == 0x80 || c == 0x82 || (c >= 0x84 && c <= 0x89) || c == 0x8B || (c >= 0x91 && c <= 0x97) || c == 0x99 ||
         c == 0x9B;
}

// Whether a windows-1252 double quote stands where quotes stand: at the
// edge of a word, a letter on one side only. In code page 437 these bytes
// are o-circumflex and o-umlaut. The first never begins or ends a word; the
// second begins many and ends some ("sch\x94n"), so it counts as a closing
// quote only after an opening one (93h at the start of a word) was seen.
bool isedgequote(uint8_t c, bool letterleft, bool letterright, uint8_t left, uint8_t right, bool quoteopened)
{
  if (letterleft == letterright) return false;
  const uint8_t other = letterleft ? right : left;
  if (other >= 0x80) return false;
  return c == 0x93 || (c == 0x94 && letterleft && quoteopened);
}

// What one 8-bit byte with its neighbours says. A code page 437 letter
// next to ASCII letters counts once per side; a Latin letter there twice
// (in code page 437 those bytes are frames, Greek and signs, which never
// stick to words); a windows-1252 double quote at the edge of a word twice;
// windows-1252 punctuation between blanks once, and so its apostrophe
// inside a word.
void weigh(uint8_t c, uint8_t left, uint8_t right, int64_t& cp437, int64_t& latin, bool& quoteopened)
{
  const bool l = isasciiletter(left), r = isasciiletter(right);
  const int w = (l ? 1 : 0) + (r ? 1 : 0);
  if (isedgequote(c, l, r, left, right, quoteopened)) {
    if (c == 0x93 && r) quoteopened = true;
    latin += 2;
    return;
  }
  if (iscp437letter(c)) cp437 += w;
  if (islatinletter(c)) latin += 2 * w;
  const bool alone = w == 0 && left < 0x80 && right < 0x80;
  if ((alone && iswinpunct(c)) || (w == 2 && c == 0x92)) ++latin;
}

[[noreturn]] void invalidoperation() { throw EStreamError("Invalid stream operation"); }

}  // namespace

void TMimeAnalyzer::scan(uint8_t c) {
  if (FPOSITION < 4) FFILESTART[FPOSITION] = c;
  bool linestart = FPOSITION == 0 || CRPENDING || LFPENDING;
  ++FPOSITION;
  LFPENDING = false;
  if (PENDING8 != 0) {
    weigh(PENDING8, PENDINGLEFT, c, CP437SCORE, LATINSCORE, QUOTEOPENED);
    PENDING8 = 0;
  }
  if (c >= 0x80) {
    PENDING8 = c;
    PENDINGLEFT = FPOSITION == 1 ? ' ' : PREVBYTE;
  }
  PREVBYTE = c;

  ++CURLINELENCRLF;
  ++CURLINELENLF;
  ++CURLINELENCR;
  if (c == '\r') {
    MAXLINELENCR = std::max(MAXLINELENCR, CURLINELENCR - 1);
    CURLINELENCR = 0;
    ++FCRCOUNT;
    CRPENDING = true;
    return;
  }
  if (c == '\n') {
    MAXLINELENLF = std::max(MAXLINELENLF, CURLINELENLF - 1);
    CURLINELENLF = 0;
    ++FLFCOUNT;
    if (CRPENDING) {
      MAXLINELENCRLF = std::max(MAXLINELENCRLF, CURLINELENCRLF - 2);
      CURLINELENCRLF = 0;
      ++FCRLFCOUNT;
    }
    LFPENDING = true;
  }
  CRPENDING = false;

  // "From" and ">From" at the start of a line (mbox readers mangle them),
  // "." at the start of a line (SMTP does).
  if (linestart) {
    HASDANGEROUSFROMPOS = c == '>' ? 1 : c == 'F' ? 2 : 0;
    if (c == '.') HASDANGEROUSDOT = true;
  } else if (HASDANGEROUSFROMPOS > 0) {
    if (c == static_cast<uint8_t>(kFrom[HASDANGEROUSFROMPOS])) {
      if (++HASDANGEROUSFROMPOS == 5) {
        HASDANGEROUSFROM = true;
        HASDANGEROUSFROMPOS = 0;
      }
    } else {
      HASDANGEROUSFROMPOS = 0;
    }
  }

  uint8_t cls = kClass[c];
  if (c < 32 && c != '\r' && c != '\n') HASDANGEROUSWS = true;
  if (cls & kBinary) HASBINARY = true;
  if (cls & kCP850NonIso) HASCP850NONISO = true;
  if (cls & kCP437NonIso) HASCP437NONISO = true;
  if (c >= 33 && c <= 126 && c != '=') ++QPGOODCOUNT;

  if (c < 128) {
    // An ASCII byte cannot continue a multi-byte sequence.
    if (UTFPENDING > 0) {
      HASNONUTF8 = true;
      UTFPENDING = 0;
    }
    return;
  }
  ++_8BITCHARS;
  if (UTFPENDING > 0) {
    if (c <= 0xBF) {
      if (--UTFPENDING == 0) HASUTF8 = true;
    } else {
      HASNONUTF8 = true;
      UTFPENDING = 0;
    }
  } else if (!HASNONUTF8) {
    if (c >= 0xC0 && c <= 0xDF)
      UTFPENDING = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      UTFPENDING = 2;
    else if (c >= 0xF0 && c <= 0xF7)
      UTFPENDING = 3;
    else if (c >= 0xF8 && c <= 0xFB)
      UTFPENDING = 4;
    else if (c >= 0xFC && c <= 0xFD)
      UTFPENDING = 5;
    else
      HASNONUTF8 = true;
  }
  if (c >= 160)
    ++ISOCHARS;
  else
    HASNONISO = true;
  if (c == 129 || c == 141 || c == 143 || c == 144 || c == 157) HASNONMS = true;
}

void TLineMeter::feed(const char* p, size_t n)
{
  const char* const end = p + n;
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* stop = lf ? lf : end;
    cur_ += stop - p;
    if (stop > p) lastcr_ = stop[-1] == '\r';
    if (!lf) return;
    max_ = std::max(max_, cur_ - (lastcr_ ? 1 : 0));
    cur_ = 0;
    lastcr_ = false;
    p = lf + 1;
  }
}

int64_t TLineMeter::longest() const { return std::max(max_, cur_ - (lastcr_ ? 1 : 0)); }

int32_t TMimeAnalyzer::write(const void* buffer, int32_t count) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  for (int32_t i = 0; i < count; ++i) scan(p[i]);
  if (count > 0) LINES.feed(static_cast<const char*>(buffer), static_cast<size_t>(count));
  return std::max(count, 0);
}

int32_t TMimeAnalyzer::read(void*, int32_t) { invalidoperation(); }

int64_t TMimeAnalyzer::seek(int64_t offset, int origin) {
  if ((offset == 0 && (origin == soFromCurrent || origin == soFromEnd)) ||
      (offset == FPOSITION && origin == soFromBeginning))
    return FPOSITION;
  invalidoperation();
}

void TMimeAnalyzer::setsize(int64_t newsize) {
  if (newsize != 0) invalidoperation();
  static_cast<TMimeAnalyzerStats&>(*this) = TMimeAnalyzerStats();
}

uint16_t TMimeAnalyzer::gmagic16() const {
  return static_cast<uint16_t>((FFILESTART[0] << 8) | FFILESTART[1]);
}

uint32_t TMimeAnalyzer::gmagic32() const {
  return (uint32_t{FFILESTART[0]} << 24) | (uint32_t{FFILESTART[1]} << 16) | (uint32_t{FFILESTART[2]} << 8) |
         FFILESTART[3];
}

std::string TMimeAnalyzer::guesscharset() const {
  if (HASBINARY && FPOSITION >= 2 && (gmagic16() == 0xFEFF || gmagic16() == 0xFFFE)) return "UTF-16";
  if (_8BITCHARS == 0) return "US-ASCII";
  if (!HASNONUTF8 && UTFPENDING == 0) return "UTF-8";
  int64_t cp437 = CP437SCORE, latin = LATINSCORE;
  bool quoteopened = QUOTEOPENED;
  if (PENDING8 != 0) weigh(PENDING8, PENDINGLEFT, ' ', cp437, latin, quoteopened);
  // Without bytes 80h-9Fh Latin-1 is the rule, with them code page 437;
  // only the letters tip it the other way.
  if (!HASNONISO) return cp437 > latin ? "IBM437" : "ISO-8859-1";
  return !HASNONMS && latin > cp437 ? "windows-1252" : "IBM437";
}

std::string TMimeAnalyzer::gpreferredcharset() const {
  std::string cs = guesscharset();
  if (cs != "IBM437") return cs;
  return HASCP437NONISO ? "UTF-8" : "ISO-8859-1";
}

TMimeEOL TMimeAnalyzer::guesseol() const {
  int64_t cr = FCRCOUNT - FCRLFCOUNT;
  int64_t lf = FLFCOUNT - FCRLFCOUNT;
  if (cr > 0 && lf == 0 && FCRLFCOUNT == 0) return TMimeEOL::MimeEolCR;
  if (lf > 0 && cr == 0 && FCRLFCOUNT == 0) return TMimeEOL::MimeEolLF;
  if (FCRLFCOUNT > 0 && cr == 0 && lf == 0) return TMimeEOL::MimeEolCRLF;
  return TMimeEOL::MimeEolNone;
}

bool TMimeAnalyzer::gisambigouseol() const {
  if (FCRLFCOUNT > 0) return FCRLFCOUNT != FLFCOUNT || FCRLFCOUNT != FCRCOUNT;
  return FCRCOUNT > 0 && FLFCOUNT > 0;
}

bool TMimeAnalyzer::istransportsafe() const {
  return !HASBINARY && !gisambigouseol() && !HASDANGEROUSDOT && !HASDANGEROUSFROM && !goverlong();
}

TMimeEncoding TMimeAnalyzer::gpreferredencoding() const {
  if (istransportsafe()) return gis8bit() ? TMimeEncoding::MimeEncoding8Bit : TMimeEncoding::MimeEncoding7Bit;
  int64_t qpsize = 3 * FPOSITION - 2 * QPGOODCOUNT;
  int64_t base64size = 4 * FPOSITION / 3;
  return qpsize < base64size ? TMimeEncoding::MimeEncodingQuotedPrintable : TMimeEncoding::MimeEncodingBase64;
}

bool TMimeAnalyzer::gencodingallowed(TMimeEncoding enc) const {
  bool text = !HASBINARY && !gisambigouseol() && !goverlong();
  switch (enc) {
    case TMimeEncoding::MimeEncoding7Bit: return text && !gis8bit();
    case TMimeEncoding::MimeEncoding8Bit: return text && gis8bit();
    case TMimeEncoding::MimeEncodingQuotedPrintable:
    case TMimeEncoding::MimeEncodingBase64: return true;
    default: return false;
  }
}

bool TMimeAnalyzer::gencodingsafeforsigned(TMimeEncoding enc) const {
  switch (enc) {
    case TMimeEncoding::MimeEncoding7Bit: return istransportsafe() && !gis8bit() && !HASDANGEROUSWS;
    case TMimeEncoding::MimeEncodingQuotedPrintable:
    case TMimeEncoding::MimeEncodingBase64: return true;
    default: return false;
  }
}

bool TMimeAnalyzer::geolallowed(TMimeEOL eol) const {
  switch (eol) {
    case TMimeEOL::MimeEolCRLF: return FCRLFCOUNT > 0;
    case TMimeEOL::MimeEolCR: return FCRCOUNT > FCRLFCOUNT;
    case TMimeEOL::MimeEolLF: return FLFCOUNT > FCRLFCOUNT;
    default: return HASBINARY || gisambigouseol();
  }
}

}  // namespace dunrik
