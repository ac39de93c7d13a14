// MIME of outgoing messages: the encoded-word form of header texts the
// converter writes, and the random source of its multipart boundaries.
// TTORVIK::setmimedata and TTORVIK::rfc1522form (torvik.h) build on them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dunrik {

// text (ISO-8859-1) as RFC 2047 "Q" encoded words labelled "ISO-8859-1"
// when it holds a byte of 127 or above, or both "=?" and "?=" (a text that
// looks encoded is encoded again, so that it reaches the reader as it is);
// otherwise text unchanged. A blank becomes "_"; every byte but letters,
// digits and "!*+-/" is written as "=" and two hexadecimal digits, so the
// words may stand in a subject, a comment or a phrase alike. A word holds
// at most 75 characters; longer texts become several words joined by a
// blank, never splitting an escape.
std::string rfc1522word(std::string_view text);

// Seeds the generator of the multipart boundaries; the tool's entry does
// it once at start. Without a call it is seeded from the system.
void torvikrandomize(uint32_t seed);

// A fresh boundary: "----=_NextPart_" and 10 to 29 letters "A" to "Y".
std::string torviknextpartboundary();
// The same, made in b (keeping its memory).
void torviknextpartboundary(std::string& b);

}  // namespace dunrik
