// The interactive loop of the list and text viewer: TLister::show draws the
// lines and the status line, reads keys, scrolls, marks, searches, shifts
// horizontally and calls the lister's events until Esc or a pick with
// Enter. Declared here are the loop's own settings; the method itself is a
// member of TLister.
#pragma once

#include <cstdint>

namespace dunrik {

// Lines moved by one wheel step (the configured mouse-wheel step; the
// application copies its setting here).
extern std::int32_t listwheelstep;

}  // namespace dunrik
