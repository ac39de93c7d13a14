#include "msgformat/mimeencodedword.h"

#include <algorithm>

#include "base/debug.h"
#include "dwlib/charsets/charset_codec.h"
#include "msgformat/mimeencoding.h"

namespace dunrik {

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

bool isfoldingspace(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\b'; }

// Characters that may not occur in the charset name of an encoded word.
bool isbadcharsetchar(char c) {
  return static_cast<unsigned char>(c) < 32 || std::string_view(" \"(),.:;<=>@[]").find(c) != std::string_view::npos;
}

// One encoded word found at the start of a candidate.
struct EncodedWord {
  std::string_view charset;
  char encoding;
  std::string_view text;
  size_t end;  // behind the closing "?="
};

// Parses the candidate "=?" at ss[p]. On failure resume tells where the
// scan goes on.
bool parseword(std::string_view ss, size_t p, EncodedWord& w, size_t& resume) {
  size_t n = ss.size();
  size_t q = p + 2;
  while (q < n && ss[q] != '?') {
    if (isbadcharsetchar(ss[q])) {
      resume = ss[q] == '=' ? q : q + 1;
      return false;
    }
    ++q;
  }
  // After the charset at least "?Q??=" must follow.
  if (q + 5 > n) {
    resume = p + 2;
    return false;
  }
  char enc = ss[q + 1];
  if (std::string_view("BbQq").find(enc) == std::string_view::npos || ss[q + 2] != '?') {
    resume = q + 1;
    return false;
  }
  size_t start = q + 3;
  size_t e = ss.find('?', start);
  if (e == std::string_view::npos || e + 1 >= n || ss[e + 1] != '=' ||
      ss.substr(start, e - start).find_first_of("\r\n") != std::string_view::npos) {
    resume = start;  // not closed: the candidate stays plain text
    return false;
  }
  w.charset = ss.substr(p + 2, q - p - 2);
  w.encoding = enc;
  w.text = ss.substr(start, e - start);
  w.end = e + 2;
  return true;
}

// Removes the bytes that must not end up in a header line from a decoded
// value, logging each removal.
void removecontrolbytes(std::string& result) {
  std::string before = result;
  for (char bad : {'\0', '\n', '\r', '\x1a'}) {
    size_t i;
    while ((i = result.find(bad)) != std::string::npos) {
      auto b = static_cast<unsigned char>(bad);
      debuglog("mime",
               std::string("remove_RFC2047_Decode, removed ") + kHexDigits[b >> 4] + kHexDigits[b & 15] +
                   " from header: <" + before + ">",
               3);
      result.erase(i, 1);
    }
  }
}

// Whether s holds 8-bit bytes that are all well-formed UTF-8 (no overlong
// forms, no surrogates, nothing above U+10FFFF). Such raw header text is
// UTF-8 as today's mail writes it; other 8-bit text is read as windows-1252.
bool israwutf8(std::string_view s) {
  bool eightbit = false;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    eightbit = true;
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b >= 0xE0 && b <= 0xEF) len = 3, lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
    else if (b >= 0xF0 && b <= 0xF4) len = 4, lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
    else return false;
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if (k == 1 ? c < lo || c > hi : (c & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return eightbit;
}

}  // namespace

std::string rfc2047_decode(std::string_view ss, TMIMECharsets csto) {
  const TMIMECharsets raw = israwutf8(ss) ? csUTF8 : csCP1252;
  std::string out;
  size_t n = ss.size();
  size_t p = 0;
  size_t q = 0;  // start of the text not yet output
  bool decoded = false;
  while (p + 10 <= n) {
    if (ss[p] != '=' || ss[p + 1] != '?') {
      ++p;
      continue;
    }
    EncodedWord w;
    size_t resume;
    if (!parseword(ss, p, w, resume)) {
      p = resume;
      continue;
    }
    std::string_view plain = ss.substr(q, p - q);
    bool onlyspace = std::all_of(plain.begin(), plain.end(), isfoldingspace);
    if (!(decoded && onlyspace)) out += recodecharset(plain, raw, csto);
    std::string bytes = (w.encoding == 'B' || w.encoding == 'b') ? decodebase64(w.text)
                                                                 : decodequotedprintable(w.text, true);
    out += recodecharset(bytes, mimegetcharsetfromname(w.charset), csto);
    decoded = true;
    p = q = w.end;
  }
  if (!decoded) return recodecharset(ss, raw, csto);
  out += recodecharset(ss.substr(q), raw, csto);
  removecontrolbytes(out);
  return out;
}

std::string rfc2047_encode(std::string_view ss, TMIMECharsets csfrom, int32_t maxfirstlen, int32_t maxlen,
                           std::string_view eol) {
  std::string utf8 = recodecharset(ss, csfrom, csUTF8);
  bool has8bit = false;
  bool needed = utf8.find("=?") != std::string::npos || utf8.find("?=") != std::string::npos;
  for (char c : utf8) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 128) has8bit = true;
    if (u >= 128 || u < 34) needed = true;
  }
  if (!needed) return std::string(ss);

  // The smallest charset that holds the text without loss.
  std::string name = "UTF-8";
  std::string bytes = utf8;
  if (!has8bit) {
    name = "US-ASCII";
  } else {
    for (auto [cs, csname] : {std::pair{csISO8859_1, "ISO-8859-1"}, std::pair{csISO8859_15, "ISO-8859-15"}}) {
      std::string narrow = recodecharset(utf8, csUTF8, cs);
      if (recodecharset(narrow, cs, csUTF8) == utf8) {
        name = csname;
        bytes = narrow;
        break;
      }
    }
  }
  bool isutf8 = name == "UTF-8";

  auto hex = [](std::string& s, unsigned char c) {
    s += '=';
    s += kHexDigits[c >> 4];
    s += kHexDigits[c & 15];
  };
  std::string out = "=?" + name + "?Q?";
  int64_t room = std::min<int64_t>(76, maxfirstlen) - static_cast<int64_t>(name.size() + 5);
  bool first = true;
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    std::string piece;
    if (c == ' ') {
      piece = "_";
    } else if (c < 32 || c == 127 || std::string_view("\"()=?_").find(static_cast<char>(c)) != std::string_view::npos) {
      hex(piece, c);
    } else if (c >= 128) {
      hex(piece, c);
      // A UTF-8 character stays in one word.
      if (isutf8 && c >= 192)
        while (i + 1 < bytes.size() && (static_cast<unsigned char>(bytes[i + 1]) & 0xC0) == 0x80)
          hex(piece, static_cast<unsigned char>(bytes[++i]));
    } else {
      piece = static_cast<char>(c);
    }
    if (static_cast<int64_t>(piece.size()) > room - 2 && !first) {
      out += "?=";
      out += eol;
      out += " =?" + name + "?Q?";
      room = std::min<int64_t>(76, maxlen) - 6 - static_cast<int64_t>(name.size());
    }
    out += piece;
    room -= static_cast<int64_t>(piece.size());
    first = false;
  }
  return out + "?=";
}

}  // namespace dunrik
