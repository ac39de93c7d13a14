// The ZConnect header reader: one message header from a stream into a
// THeader, as ZConnect keyword lines ended by an empty line or as the eight
// lines of a Z-Netz 3.8 header. It is the single header parser of the
// program; the data comes from peers, so every length it hands out has been
// checked against the bytes that follow the header.
#pragma once

#include <cstdint>

#include "msgformat/header.h"

namespace dunrik {

class TStream;

// Reads the header that starts at the stream's position into hd (cleared
// first).
//   zconnect            ZConnect header, else Z-Netz 3.8
//   nroffirstrecipient  0, or the number (from 1) of the "EMP" line that
//                       becomes the first recipient
//   size                bytes of the header up to and including the line end
//                       of its empty line, or up to where reading stopped
//   ok                  a complete, sound header was read: every line had a
//                       keyword, the numbers were numbers, and "LEN", "KOM"
//                       and "Crypt-Content-KOM" lie between 0 and the bytes
//                       left in the stream behind the header
//   pm2amconv, convbrettempf  both set: board recipients written with a
//                       server address are cut to the board name
// A line that may stand once in a header ("ABS", "BET", "ROT", "MID",
// "EDA", "LEN", "KOM", "WAB", "OAB", "FILE", "DDA", "PRIO", "TELEFON",
// "CRYPT") and stands there twice counts with its first occurrence; later
// ones are ignored. The buffer checker keeps the first one when it repairs
// such a header, and the Fido converter reads it the same way.
// The stream is left somewhere behind the header (the reader reads ahead);
// the caller positions it from size. Stream errors pass as exceptions.
void makeheader(bool zconnect, TStream& f, int32_t nroffirstrecipient, int64_t& size, THeader& hd,
                bool& ok, bool pm2amconv, bool convbrettempf);

}  // namespace dunrik
