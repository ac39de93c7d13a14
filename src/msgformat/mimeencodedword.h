// RFC 2047 encoded words (=?charset?B|Q?text?=) in header values of RFC
// mail and news: decoding a value into one charset, and encoding a value as
// Q encoded words folded for a header line. Neither routine fails: what is
// not a well-formed encoded word stays in the value as plain text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dwlib/charsets/charset.h"

namespace dunrik {

// ss with every encoded word decoded, the whole result in charset csto.
// Plain text is taken as UTF-8 when its 8-bit bytes are all well-formed
// UTF-8, else as windows-1252; white space (blanks, CR, LF) between
// two encoded words is dropped, a tab kept. An encoded word is recognised
// when its charset name holds no special character, its encoding is B or Q
// (either case) and "?=" closes it; its text may hold no CR or LF. An
// unknown charset is read as UTF-8. When a word was decoded, the bytes 0,
// CR, LF and 26 are removed from the result (each removal is logged under
// "mime"); an encoded word that starts within the last nine characters is
// not recognised.
std::string rfc2047_decode(std::string_view ss, TMIMECharsets csto);

// ss (in charset csfrom) unchanged when it holds only printable ASCII above
// "!" and no "=?" or "?="; else Q encoded words in "US-ASCII",
// "ISO-8859-1", "ISO-8859-15" or "UTF-8" (the first that holds the text),
// folded with eol and one blank. The first line holds at most maxfirstlen
// characters, the others maxlen, both capped at 76; a character is never
// split across two words. For a Content-Description line: 55, 76, CR LF.
std::string rfc2047_encode(std::string_view ss, TMIMECharsets csfrom, int32_t maxfirstlen, int32_t maxlen,
                           std::string_view eol);

}  // namespace dunrik
