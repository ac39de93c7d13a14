// MIME of incoming RFC messages: the "Content-Type:" value into the
// header, the message type and charset that follow from the MIME headers,
// and the decoding of single-part quoted-printable and base64 bodies line
// by line. Multipart bodies keep their structure and are copied as they
// stand. TTORVIK::mimeauswerten and TTORVIK::decodeappend apply these to the
// converter's own state.
#pragma once

#include <string>
#include <string_view>

#include "msgformat/header.h"

namespace dunrik::zcrfc {

// A "Content-Type:" value (comments removed): hd.mime.ctype as the parsed
// type prints, hd.boundary, hd.datei (parameter "name", else "x-filename",
// when still empty), hd.x_charset and hd.ddatum (parameter "x-date").
void getcontenttype(std::string_view s, THeader& hd);

// After the last header line: the body flags (qprint, b64), hd.typ ("M"
// multipart, "T" text, "B" binary) and, for a text type, a charset where
// none is named ("windows-1252") or hd.error for one the program does not
// convert.
void mimeauswerten(THeader& hd, bool& qprint, bool& b64);

// One body line (without its line end) into the bytes to write: decoded
// quoted-printable (a soft break has no line end), decoded base64 (an empty
// line gives nothing; a line that is no base64 stays unchanged, without
// line end), or the line with CR LF.
void decodeline(std::string& s, bool qprint, bool b64);
// The same for a line anywhere, appending the bytes to out...
void decodeappend(std::string& out, std::string_view line, bool qprint, bool b64);
// ...or writing them to out, which has room for line.size() + 2 bytes;
// returns the number of bytes written.
size_t decodeto(char* out, std::string_view line, bool qprint, bool b64);

// Decoded text appended to out with every LF that has no CR before it made
// CR LF; lastcr carries whether the text so far ended in CR, so a line end
// split between two pieces stays one.
void crlfappend(std::string& out, std::string_view text, bool& lastcr);

}  // namespace dunrik::zcrfc
