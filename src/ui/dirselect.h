// The directory-tree selector: the tree of one drive in a window, from
// which the user picks a directory, and where directories may be created,
// removed and marked. The tree (ui/dirtree.h) stays between calls, so a
// second call for the same drive does not scan again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/dirtree.h"

namespace dunrik {

// Linux has no drives: every drive letter stands for the tree below this
// directory ("/" unless set).
extern std::string pslctroot;
// The totals of the last scan.
extern DISKSTAT pdiskstat;

using pcrproc = std::function<void(const std::string&)>;
using psproc = std::function<void(const DISKSTAT&)>;
using perrproc = std::function<void()>;
// Does nothing; the default for the three callbacks.
void pdummyproc();

// Shows the tree of drive in the window x1..x2, y1..y2 (fenster: an own
// window titled "Laufwerk " and the letter). pvorg preselects path;
// modify allows Ins (create), Del (remove) and Enter without ending
// (crproc gets drive, ":" and the directory); mark allows marking with
// Space. sproc shows the totals, errproc runs after an error message.
// path := the chosen directory ("\" separated, ending with "\"), or
// "*esc*"; brk is false only when a directory was taken.
void pslct(std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2, char drive, bool fenster,
           bool pvorg, bool modify, const pcrproc& crproc, const psproc& sproc, const perrproc& errproc,
           std::string& path, bool mark, bool& brk);

}  // namespace dunrik
