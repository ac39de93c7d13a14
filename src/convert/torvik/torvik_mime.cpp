/*
 * Settles the MIME side of an outgoing message: header texts become encoded words, and the content
 * type, transfer encoding, charset and boundary get their final values. The header form works on
 * the converter's current text alone, while the MIME step rewrites the message header in place,
 * branching on multipart, text and other content. Boundaries come from one generator shared by the
 * whole process, so seeding has to come before the first message to have an effect on it.
 */
#include "convert/torvik/torvik_mime.h"

#include <random>

#include "base/strings.h"
#include "convert/torvik/torvik.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_wide.h"
#include "msgformat/mimeheadervalue.h"

namespace dunrik {

namespace {

std::mt19937& generator()
{
  static std::mt19937 gen{std::random_device{}()};
  return gen;
}

bool plainq(unsigned char c)
{
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' || c == '*' ||
         c == '+' || c == '-' || c == '/';
}

const char* const kWordStart = "=?ISO-8859-1?Q?";
constexpr size_t kMaxWord = 75;
// 75 - 15 - 2 leaves 58 characters for the text of one word.
constexpr size_t kMaxPayload = kMaxWord - 15 - 2;  // minus "=?ISO-8859-1?Q?" and "?="

}  // namespace

void torvikrandomize(uint32_t seed)
{
  generator().seed(seed);
}

std::string torviknextpartboundary()
{
  std::string b;
  torviknextpartboundary(b);
  return b;
}

void torviknextpartboundary(std::string& b)
{
  std::mt19937& gen = generator();
  std::uniform_int_distribution<uint32_t> letter(0, 24);
  const uint32_t n = 10 + std::uniform_int_distribution<uint32_t>(0, 19)(gen);
  // At most 29 letters are drawn (10 + 19), so 32 bytes suffice; no terminator is stored, hence
  // the append by length.
  char letters[32];
  for (uint32_t i = 0; i < n; ++i) letters[i] = static_cast<char>('A' + letter(gen));
  b.assign("----=_NextPart_");
  b.append(letters, n);
}

std::string rfc1522word(std::string_view text)
{
  bool encode = text.find("=?") != std::string_view::npos && text.find("?=") != std::string_view::npos;
  for (unsigned char c : text)
    if (c >= 127) encode = true;
  if (!encode) return std::string(text);

  static const char hexdigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3 + text.size() / 4 + 32);
  size_t payload = 0;  // characters in the open word
  out += kWordStart;
  for (unsigned char c : text) {
    // The output width is settled before writing, so the check below can close the word ahead of a
    // whole escape: after 19 escapes (57 characters) a twentieth would make 60, over 58, and opens
    // a new word.
    const size_t piece = c == ' ' || plainq(c) ? 1 : 3;
    if (payload + piece > kMaxPayload) {
      out += "?= ";
      out += kWordStart;
      payload = 0;
    }
    if (c == ' ')
      out += '_';
    else if (piece == 1)
      out += static_cast<char>(c);
    else {
      // The high half comes first: byte 0xE4 becomes "=E4".
      const char escape[3] = {'=', hexdigits[c >> 4], hexdigits[c & 15]};
      out.append(escape, 3);
    }
    payload += piece;
  }
  out += "?=";
  return out;
}

void TTORVIK::rfc1522form()
{
  if (rfc1522) s = rfc1522word(s);
}

void TTORVIK::setmimedata()
{
  // Drawn for each message; a multipart one replaces it below with the boundary its body already
  // uses.
  torviknextpartboundary(dwboundary);
  mimedata& m = hd.mime;
  if (m.mversion.empty()) m.mversion = "1.0";

  if (hd.typ == "M" || startswithnocase(m.ctype, "MULTIPART/")) {
    // A multipart body is never encoded as a whole.
    dwboundary = hd.boundary;
    if (m.encoding == TMimeEncoding::MimeEncodingQuotedPrintable || m.encoding == TMimeEncoding::MimeEncodingBase64)
      m.encoding = TMimeEncoding::MimeEncoding7Bit;
    return;
  }
  if (hd.typ == "T") {
    // Must run before x_charset gets its default further down: an empty x_charset here is what
    // selects 7 bit. An encoding already set is kept.
    if (m.encoding == TMimeEncoding::MimeEncodingUnknown)
      m.encoding = hd.x_charset.empty() ? TMimeEncoding::MimeEncoding7Bit
                   : makeqp            ? TMimeEncoding::MimeEncodingQuotedPrintable
                                       : TMimeEncoding::MimeEncoding8Bit;
    if (m.ctype.empty()) m.ctype = "text/plain";
    // Most messages of a run carry the same type: its answer is kept.
    static thread_local std::string lasttype;
    static thread_local bool lastneed = false, known = false;
    if (!known || lasttype != m.ctype) {
      lastneed = mimecontenttypeneedcharset(m.ctype);
      lasttype = m.ctype;
      known = true;
    }
    if (lastneed) {
      // Text in a charset the program does not convert keeps its bytes and
      // goes out under its own name.
      if (!hd.charset.empty() && !isknowncharset(zccharsettomime(hd.charset))) {
        hd.x_charset = mimecharsetcanonicalname(zccharsettomime(hd.charset));
        // Text of two or four bytes a character has no lines a mail could
        // carry: it goes out in base64, byte for byte.
        if (widecharset(hd.x_charset)) m.encoding = TMimeEncoding::MimeEncodingBase64;
        // Returning here keeps the defaults below from relabelling the untouched bytes as UTF-8.
        return;
      }
      if (hd.charset.empty()) hd.charset = "IBM437";
      if (hd.x_charset.empty())
        hd.x_charset = "US-ASCII";
      else if (!isknowncharset(hd.x_charset))
        hd.x_charset = "UTF-8";
    }
    return;
  }
  // Other content that already names 7 bit, 8 bit, quoted-printable or base64 keeps that encoding.
  if (m.encoding == TMimeEncoding::MimeEncodingBinary || m.encoding == TMimeEncoding::MimeEncodingUnknown)
    m.encoding = TMimeEncoding::MimeEncodingBase64;
  if (m.ctype.empty()) m.ctype = "application/octet-stream";
}

}  // namespace dunrik
