// Received PGP messages: decrypting a stored message in place (its header
// made to describe the plain body again) and checking the signature of a
// stored one, with the external program of send/pgp.h.
//
// Both work on the current record of mbase. The plain text exists only in
// the private working directory of the run (0600 files, removed when the
// run ends, whichever way) and, once decrypted, in the message store.
#pragma once

#include <string>

namespace dunrik {
class THeader;
}

namespace dunrik::send {

// Decrypts the current message (sigtest false) or checks its signature
// (sigtest true). hd is its header as read from the store; after a
// decryption it describes the plain body, but for its size, which is
// given back. A bad signature sets bit 2 of the record's "Flags" and
// 0x20 of the header's PGP flags; a good one (signature check) bit 1,
// 0x10 and 0x4000 of "Netztyp". Errors 3004, 3006, 3007 as timed boxes.
void pgp_decodemessage(THeader& hd, bool sigtest);

// The browser's command on the current message: reads its header (errors
// shown), runs pgp_decodemessage and asks for a redraw.
void pgp_decodemsg(bool sigtest);

// A byte below 9 anywhere in the file (read in blocks of 2048).
bool isbinaryfile(const std::string& fn);

}  // namespace dunrik::send
