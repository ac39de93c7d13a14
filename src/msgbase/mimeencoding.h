// MIME content-transfer encodings and line-end kinds, shared by the
// header model, the transfer codecs and the content analyser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace dunrik
