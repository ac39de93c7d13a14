// The buffer import: reads one incoming ZConnect or Z-Netz 3.8 buffer into
// the message base. The whole buffer is appended to one message store,
// then every message is parsed once per recipient and filed as a MSGS row
// (board, private-mail board or user box), with spam sorted into "/»Spam",
// crossposts nobody takes into "/»Nix", duplicates and own messages
// replaced, and the reference rows chained at the end.
//
// An import is all or nothing for the messages of the buffer: a journal
// ("IMPORT.JNL" in the program directory) names the store and offset the
// buffer went to while the import runs. When the import fails (a full
// disk, a damaged table) or the program dies in it, the rows that point
// into that stretch are removed again and the store is cut back to that
// offset (at once, or by recoverimport at the next start or import), so
// that importing the same buffer again files every message exactly once.
// The import ends with its commit, which marks the journal done in one
// step; an import asked to remove its buffer removes it after the commit,
// and a program stopped in between has it removed at the next start: a
// buffer is imported, or still there and not imported, never both. The
// buffer file is otherwise never deleted or changed here.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"

namespace dunrik {

class ImportError : public Error {
 public:
  using Error::Error;
};

// Messages imported by the last import (the netcall report reads it).
extern int32_t inmsgs;
// Why the last import failed while writing, in the user's language: its
// cause (a full disk), what of the buffer stays in the base and that the
// buffer is kept; empty after an import that did not fail so (the netcall
// report takes it over).
extern std::string importfailure;
// When not empty, every non-spam message is filed once under this
// internal recipient code.
extern std::string forcerecipient;
// The start option that marks every imported message read.
extern bool pargelesen;

// pflags bits: take the server from each message's routing path; move a
// buffer that fails the check to "BAD/"; store every message as read.
inline constexpr uint16_t pf_pfadbox = 1;
inline constexpr uint16_t pf_movetobad = 2;
inline constexpr uint16_t pf_gelesen = 4;

// Imports buffer puffer that came from server pollbox. replace_ed: each
// message's own date becomes its arrival date; sendbuf: the buffer holds
// the user's own outgoing messages; ebest: receipts may be answered. True
// when imported or empty (under 16 bytes); false when there was too little
// disk space, the buffer is damaged or a store file, or writing failed
// (then nothing of it stays in the base and the buffer stays in place,
// unless a damaged one was moved to "BAD/"). erase: the buffer is removed
// as part of the import (also an empty one): callers that drop a buffer
// once it is imported pass it instead of removing it themselves.
bool puffereinlesen(const std::string& puffer, const std::string& pollbox, bool replace_ed, bool sendbuf,
                    bool ebest, uint16_t pflags, bool erase = false);

// Removes what an interrupted import left behind (see above), or finishes
// one that was committed; nothing when no journal is there. Works on the
// open tables. False when the clean-up itself failed (the journal stays
// for the next try).
bool recoverimport();

// Back to the start (tests).
void resetimport();

}  // namespace dunrik
