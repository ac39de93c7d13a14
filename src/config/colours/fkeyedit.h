// The editor of the function-key programs: a pick list of the ten entries
// of Shift-, Ctrl- or Alt-F1..F10, or of the twenty entries of the extra
// menu, with their settings in columns, and a form per entry. The entries
// live in `fkeys` (base/settings.h) and are changed in place; saving is
// left to the configuration (globalmodified()).
#pragma once

#include <cstdint>
#include <string>

namespace dunrik {

// typ 0 the extra menu, 1 Shift, 2 Ctrl, 3 Alt function keys.
void editfkeys(std::uint8_t typ);

namespace colourcfg {

// Entries in the list of typ (19 for the extra menu on a 25-line screen).
int fkeycount(std::uint8_t typ);
// The list row of entry p (1-based) of typ, without the frame.
std::string fkeyrow(std::uint8_t typ, int p);

}  // namespace colourcfg
}  // namespace dunrik
