// The EMSI data packet as text: the control sequences, the packet built
// around a data string with its length and CRC, the fields of the data
// with their escapes, and the pieces read back from a peer's packet. The
// handshake itself is TFidomailer::emsihandshake (fidomailer.h).
//
// Escapes: inside a "{...}" field a "}" is doubled, inside an "[...]"
// subfield a "]" is doubled; extractemsidata undoes the doubling of "}".
// The 7-bit form writes "\" as "\5c" and bytes above 7Eh as "\" and two
// lower-case hexadecimal digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dunrik {

inline constexpr const char* emsi_inq = "**EMSI_INQC816";
inline constexpr const char* emsi_req = "**EMSI_REQA77E";
inline constexpr const char* emsi_ack = "**EMSI_ACKA490";
inline constexpr const char* emsi_nak = "**EMSI_NAKEEC3";
inline constexpr const char* emsi_hbt = "**EMSI_HBTEAEE";

// The longest line the handshake reads from a peer (a full EMSI_DAT
// packet of the largest length the four hexadecimal digits allow).
constexpr std::size_t emsi_maxline = 0x10000 + 64;

std::string convert2sevenbit(std::string_view s);
// A field's contents with "}" doubled, between braces.
std::string emsifield(std::string_view s);
// A subfield's contents with "]" doubled, between brackets.
std::string emsisubfield(std::string_view s);
// "EMSI_DAT", the length of data as four upper-case hexadecimal digits,
// and data: the part the CRC covers.
std::string emsidatbody(std::string_view data);
// The whole packet as it goes out: "**", the body, its CRC as four
// upper-case hexadecimal digits, CR.
std::string emsidatpacket(std::string_view data);

// Takes the next field off s: the text between the first "{" and its
// closing "}" (a doubled "}" is one "}" of the text), s keeps the rest.
// No "{": empty result, s emptied. A "}" before the first "{": debug line
// "Strange EMSI string: ", s cut after that "}", empty result. Debug line
// "Processing EMSI data: " with the result; with secret the text is left
// out of both lines.
std::string extractemsidata(std::string& s, bool secret = false);

// A line for the debug log: the password field (the third field) of an
// EMSI_DAT packet in it left empty; other lines unchanged.
std::string maskemsipassword(std::string_view line);

// The capability bits from a peer's compatibility codes: ZMO 0004h, ZAP
// 0008h, and 8000h unless NRQ is there (substrings, case ignored).
uint16_t emsicapabilities(std::string_view codes);

}  // namespace dunrik
