// The simple pick list: one entry of up to 500 texts chosen inside a window
// the caller has opened with wpull(), and the sort for such lists. The list
// editor uses the same entry types.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace dunrik {

struct slcttyp {
  std::string EL;       // the entry
  bool ZU = false;      // false: drawn highlighted; Home/End step past it
  std::int32_t NU = 0;  // free for the caller
};
using slcta = std::array<slcttyp, 501>;  // [1..500]; [0] unused
using pntslcta = slcta*;

// Called with the current entry after each move (seldummy at start).
extern std::function<void(const slcttyp&)> selp;
void seldummy(const slcttyp&);
// Scroll marks on the window's left frame and their attribute.
extern bool warrows;
extern std::uint8_t warrcol;

// Lets the user pick one of anz entries of ta in the window of slot handle,
// starting on entry pos; abs1 starts one row lower (under a heading).
// n := the chosen entry; brk := true on Esc or an empty list.
void wslct(std::int32_t anz, pntslcta ta, std::uint16_t handle, std::uint16_t pos, bool abs1,
           std::uint16_t& n, bool& brk);

// Sorts the first anz entries by EL in upper case, ascending and stable.
void sort_list(pntslcta pa, std::int32_t anz);

// Back to the start: seldummy, no scroll marks, mark attribute 7.
void initpicklist();

}  // namespace dunrik
