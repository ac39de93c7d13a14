#include "dwlib/charsets/charset_codec.h"

#include <algorithm>
#include <cstring>

#include "base/debug.h"
#include "base/resets.h"

namespace dunrik {

namespace {

struct TableEntry {
  TMIMECharsets cs;
  T8BitTable table;
};

const TableEntry kTables[] = {
#include "dwlib/charsets/charset_tables.inc"
};

const T8BitTable* findtable(TMIMECharsets cs) {
  for (const auto& e : kTables)
    if (e.cs == cs) return &e.table;
  return nullptr;
}

void appendutf8(std::string& out, TUnicodeChar c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c <= 0xFFFF) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string unicodetoutf8(TUnicodeChar c) {
  std::string s;
  appendutf8(s, c);
  return s;
}

const T8BitTable& gett8bittable(TMIMECharsets cs) {
  if (const T8BitTable* t = findtable(cs)) return *t;
  debuglog("dwcharset_codec",
           "GetT8BitTable, No charset table for Charset:<" + mimegetcharsetname(cs) + ">" +
               ", setting charset table to CP1252Transtable",
           3);
  return *findtable(csCP1252);
}

int utf8sequencelength(unsigned char first) {
  if (first < 0xC0) return 1;  // ASCII, or a byte that cannot start a sequence
  if (first < 0xE0) return 2;
  if (first < 0xF0) return 3;
  if (first < 0xF8) return 4;
  if (first < 0xFC) return 5;
  if (first < 0xFE) return 6;
  return 1;
}

// The length of the UTF-8 sequence at source[i] when it is whole and every
// byte after the lead byte is a continuation byte; 0 otherwise, with skip
// set to the bytes of the broken sequence: the lead byte and the
// continuation bytes that follow it. Such a sequence stands for one
// replacement character and decoding goes on at the first byte that is no
// continuation byte, so no valid character is swallowed.
static size_t wholeutf8length(std::string_view source, size_t i, size_t& skip) {
  const int len = utf8sequencelength(static_cast<unsigned char>(source[i]));
  skip = 1;
  if (len == 1) return 1;
  for (int k = 1; k < len; ++k) {
    const size_t at = i + static_cast<size_t>(k);
    if (at >= source.size() || (static_cast<unsigned char>(source[at]) & 0xC0) != 0x80) return 0;
    ++skip;
  }
  return static_cast<size_t>(len);
}

// --- encoders --------------------------------------------------------------

T8BitUTF8Encoder::T8BitUTF8Encoder(const T8BitTable& table) {
  for (int b = 0; b < 256; ++b) {
    TUnicodeChar cp = table[static_cast<size_t>(b)];
    // An unassigned byte must not turn into a NUL in the text.
    if (cp == 0 && b != 0) cp = kReplacementChar;
    std::string u;
    appendutf8(u, cp);
    Utf8Form& f = FUtf8[static_cast<size_t>(b)];
    f.len = static_cast<uint8_t>(u.size());
    for (size_t k = 0; k < u.size(); ++k) f.bytes[k] = u[k];
  }
}

std::string T8BitUTF8Encoder::encode(std::string_view source) const {
  std::string out(source.size() * 3, '\0');
  char* o = out.data();
  for (char ch : source) {
    const Utf8Form& f = FUtf8[static_cast<unsigned char>(ch)];
    o[0] = f.bytes[0];
    o[1] = f.bytes[1];
    o[2] = f.bytes[2];
    o += f.len;
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

TWindowsUTF8Encoder::TWindowsUTF8Encoder() : T8BitUTF8Encoder(gett8bittable(csCP1252)) {}

namespace {

// The value of a byte of the base64 alphabet, -1 for any other.
int utf7digit(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

void appendcodepoint(std::string& out, uint32_t c) {
  if (c <= 0xFFFF) {
    appendutf8(out, c);
    return;
  }
  out += static_cast<char>(0xF0 | (c >> 18));
  out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

std::string TUTF7UTF8Encoder::encode(std::string_view source) const {
  std::string out;
  out.reserve(source.size());
  size_t i = 0;
  const size_t n = source.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(source[i]);
    if (c != '+') {
      appendutf8(out, c < 0x80 ? c : kReplacementChar);
      ++i;
      continue;
    }
    ++i;
    if (i < n && source[i] == '-') {
      out += '+';
      ++i;
      continue;
    }
    // A run of base64: 16-bit units, a high surrogate waiting for its pair.
    uint32_t bits = 0;
    int nbits = 0;
    uint32_t high = 0;
    for (int d; i < n && (d = utf7digit(static_cast<unsigned char>(source[i]))) >= 0; ++i) {
      bits = (bits << 6) | static_cast<uint32_t>(d);
      nbits += 6;
      if (nbits < 16) continue;
      nbits -= 16;
      const uint32_t unit = (bits >> nbits) & 0xFFFF;
      bits &= (1u << nbits) - 1;
      if (high != 0) {
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
          appendcodepoint(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
          high = 0;
          continue;
        }
        appendutf8(out, kReplacementChar);
        high = 0;
      }
      if (unit >= 0xD800 && unit <= 0xDBFF)
        high = unit;
      else
        appendutf8(out, unit >= 0xDC00 && unit <= 0xDFFF ? kReplacementChar : unit);
    }
    // Left-over bits must be zero and fewer than six; anything else is a
    // broken unit.
    if (high != 0 || bits != 0 || nbits >= 6) appendutf8(out, kReplacementChar);
    if (i < n && source[i] == '-') ++i;
  }
  return out;
}

// --- decoders --------------------------------------------------------------

std::string TAnsiUTF8Decoder::decode(std::string_view source) const {
  std::string out(source.size(), '\0');
  char* o = out.data();
  size_t i = 0;
  const size_t n = source.size();
  while (i < n) {
    auto first = static_cast<unsigned char>(source[i]);
    if (first < 0x80) {  // the common case: a run of ASCII
      *o++ = source[i++];
      continue;
    }
    size_t skip = 1;
    const size_t len = wholeutf8length(source, i, skip);
    if (len == 2 && first >= 0xC2 && first <= 0xC3) {
      // U+0080-U+00FF. C0 and C1 would be overlong forms of ASCII (C0 80 a
      // hidden NUL); they give "?" like every other character.
      *o++ = static_cast<char>(((first << 6) | (static_cast<unsigned char>(source[i + 1]) & 0x3F)) & 0xFF);
    } else {
      *o++ = '?';
    }
    i += len == 0 ? skip : len;
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::string TAsciiUTF8Decoder::decode(std::string_view source) const {
  std::string out;
  out.reserve(source.size());
  for (char ch : source) {
    auto b = static_cast<unsigned char>(ch);
    if (b < 0x80)
      out += ch;
    else if (b >= 0xC0)
      out += '?';
  }
  return out;
}

T8BitUTF8Decoder::T8BitUTF8Decoder(const T8BitTable& table)
    : FRevTable(std::make_unique<std::array<char, 0x10000>>()) {
  FRevTable->fill('?');
  (*FRevTable)[0] = '\0';
  for (int b = 0; b < 256; ++b) {
    TUnicodeChar cp = table[b];
    if (cp != 0 && cp <= 0xFFFF) (*FRevTable)[cp] = static_cast<char>(b);
  }
}

std::string T8BitUTF8Decoder::decode(std::string_view source) const {
  const auto& rev = *FRevTable;
  std::string out;
  out.reserve(source.size());
  size_t i = 0;
  const size_t n = source.size();
  auto at = [&](size_t k) { return static_cast<unsigned char>(source[k]); };
  while (i < n) {
    unsigned char first = at(i);
    size_t skip = 1;
    const size_t len = wholeutf8length(source, i, skip);
    char c = '?';
    if (first < 0x80) {
      c = rev[first];
    } else if (len == 2) {
      TUnicodeChar cp = ((first & 0x1Fu) << 6) | (at(i + 1) & 0x3Fu);
      if (cp >= 0x80) c = rev[cp];  // shorter forms are overlong
    } else if (len == 3) {
      TUnicodeChar cp = ((first & 0x0Fu) << 12) | ((at(i + 1) & 0x3Fu) << 6) | (at(i + 2) & 0x3Fu);
      if (cp >= 0x800) c = rev[cp];
    }
    out += c;
    i += len == 0 ? skip : len;
  }
  return out;
}

TWindowsUTF8Decoder::TWindowsUTF8Decoder() : T8BitUTF8Decoder(gett8bittable(csCP1252)) {}

// --- factories and the recoder ---------------------------------------------

std::unique_ptr<TUTF8Encoder> createutf8encoder(TMIMECharsets cs) {
  switch (cs) {
    case csUTF8:
    case csUnknown: return std::make_unique<TUTF8NullEncoder>();
    case csUTF7: return std::make_unique<TUTF7UTF8Encoder>();
    case csCP1252:
    case csISO8859_1:
    case csASCII: return std::make_unique<TWindowsUTF8Encoder>();
    default: return std::make_unique<T8BitUTF8Encoder>(gett8bittable(cs));
  }
}

std::unique_ptr<TUTF8Decoder> createutf8decoder(TMIMECharsets cs) {
  switch (cs) {
    case csUTF8:
    case csUnknown: return std::make_unique<TUTF8NullDecoder>();
    case csCP1252: return std::make_unique<TWindowsUTF8Decoder>();
    case csISO8859_1: return std::make_unique<TAnsiUTF8Decoder>();
    case csASCII: return std::make_unique<TAsciiUTF8Decoder>();
    default: return std::make_unique<T8BitUTF8Decoder>(gett8bittable(cs));
  }
}

namespace {

struct CodecCache {
  std::array<std::unique_ptr<TUTF8Encoder>, kMIMECharsetCount> encoders;
  std::array<std::unique_ptr<TUTF8Decoder>, kMIMECharsetCount> decoders;
};

CodecCache& codeccache() {
  static CodecCache cache;
  return cache;
}

}  // namespace

const TByteMap* bytemapfor(TMIMECharsets from, TMIMECharsets to)
{
  if (from >= kMIMECharsetCount) from = csUnknown;
  if (to >= kMIMECharsetCount) to = csUnknown;
  // Per thread: no lock on the way, and a map never changes once built.
  static thread_local std::array<std::unique_ptr<TByteMap>, kMIMECharsetCount * kMIMECharsetCount> cache;
  static thread_local std::array<bool, kMIMECharsetCount * kMIMECharsetCount> nomap{};
  const size_t k = static_cast<size_t>(from) * kMIMECharsetCount + to;
  if (cache[k]) return cache[k].get();
  if (nomap[k]) return nullptr;
  const std::unique_ptr<TUTF8Encoder> encoder = createutf8encoder(from);
  // UTF-7 is read with a state across bytes: no byte stands for itself.
  if (encoder->passthrough() || from == csUTF7) {
    nomap[k] = true;
    return nullptr;
  }
  const std::unique_ptr<TUTF8Decoder> decoder = createutf8decoder(to);
  auto map = std::make_unique<TByteMap>();
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const std::string t = decoder->decode(encoder->encode(std::string_view(&c, 1)));
    if (t.size() > 3) {
      // Not a short map after all: the text goes through the codecs.
      nomap[k] = true;
      return nullptr;
    }
    std::memcpy(map->text[static_cast<size_t>(b)].data(), t.data(), t.size());
    map->len[static_cast<size_t>(b)] = static_cast<uint8_t>(t.size());
    map->same[static_cast<size_t>(b)] = t.size() == 1 && t[0] == c;
  }
  map->onebyte = std::all_of(map->len.begin(), map->len.end(), [](uint8_t n) { return n == 1; });
  cache[k] = std::move(map);
  return cache[k].get();
}

void recodecharsetappend(std::string& out, std::string_view s, TMIMECharsets cs_from, TMIMECharsets cs_to) {
  if (cs_from == cs_to) {
    out.append(s);
    return;
  }
  if (cs_from >= kMIMECharsetCount) cs_from = csUnknown;
  if (cs_to >= kMIMECharsetCount) cs_to = csUnknown;
  CodecCache& cache = codeccache();
  auto& decoder = cache.decoders[cs_to];
  if (!decoder) decoder = createutf8decoder(cs_to);
  auto& encoder = cache.encoders[cs_from];
  if (!encoder) encoder = createutf8encoder(cs_from);
  // UTF-8 on one side: one pass, no copy through the null codec.
  if (cs_from == csUTF8 || cs_from == csUnknown) {
    out += decoder->decode(s);
    return;
  }
  if (cs_to == csUTF8 || cs_to == csUnknown) {
    out += encoder->encode(s);
    return;
  }
  const TByteMap* map = bytemapfor(cs_from, cs_to);
  if (!map || !map->onebyte) {
    out += decoder->decode(encoder->encode(s));
    return;
  }
  const size_t old = out.size();
  out.resize(old + s.size());
  char* o = out.data() + old;
  for (const char c : s) *o++ = map->text[static_cast<unsigned char>(c)][0];
}

std::string recodecharset(std::string_view s, TMIMECharsets cs_from, TMIMECharsets cs_to) {
  std::string out;
  recodecharsetappend(out, s, cs_from, cs_to);
  return out;
}

void resetcharsetcaches() {
  CodecCache& cache = codeccache();
  for (auto& e : cache.encoders) e.reset();
  for (auto& d : cache.decoders) d.reset();
}

namespace {

const ResetRegistration registeredreset{"dwlib/charset_codec", resetcharsetcaches};

}  // namespace

}  // namespace dunrik
