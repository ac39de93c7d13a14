// Packing one message store, crash-safe, and finishing a packing that a
// stop of the program interrupted.
//
// A store is packed in two phases. First the surviving texts are copied
// into the work file "REORG.$$$" (a crossposted text, which several MSGS
// rows share, once) while MSGS stays untouched; the old->new address map
// of every row of the store (a new address, or "drop") goes into the
// journal "REORG.JNL", written whole through a rename. Then the work file
// is renamed over the store in one step, and only after that the rows get
// their new addresses and the dropped ones go. The journal names the work
// file's inode: at the next start recoverreorg() finds out whether the
// rename happened (the store is that file) and then writes the addresses
// again (roll forward), or else throws the journal and the work file away
// (the store and MSGS are still the old ones). Either way every message
// reads as before.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace dunrik {

struct StorePack {
  bool done = false;        // the store was replaced and MSGS rewritten
  int64_t newsize = 0;      // bytes of the new store
  int32_t kept = 0;         // rows that stay
  int32_t dropped = 0;      // rows deleted (flagged, or pointing outside the store)
  int32_t copied = 0;       // texts copied (a shared text counts once)
  bool counterror = false;  // MSGS walked more or fewer rows than it counts
};

// Packs store nr (0 to 19): every MSGS row of it with HalteFlags 2 that is
// not unsent goes, with its reference row; every other row keeps its text
// at a new address; rows with a store number outside 0..19 go too. A
// gelesen above 1 becomes 1. progress(row, count) is called every 10 rows
// walked. Works on the open tables; MSGS's index is restored. A missing
// store counts as empty. False result (done false) when the work file or
// the journal could not be written: then nothing has changed.
StorePack packstore(int nr, const std::function<void(int32_t row, int32_t count)>& progress = {});

// At start-up, with the tables open: finishes or discards a packing a stop
// interrupted (see above); nothing when there is no journal. False when
// the journal could not be dealt with (it stays for the next start).
bool recoverreorg();

// "REORG.DAT": which stores have dead space (a missing file: none), and
// clearing one store's byte (the file grows with zero bytes when it is
// shorter; a missing file is not created).
std::array<bool, 20> testkilled();
void clkilled(int nr);

// The journal's and the work file's names in the program directory.
inline constexpr const char* kReorgJournal = "REORG.JNL";
inline constexpr const char* kReorgWork = "REORG.$$$";

}  // namespace dunrik
