// Puts the phone tables' routines where the program calls them: the zone
// and tariff editors into the list editor, the fee test into the start.
#pragma once

namespace dunrik {

void installphone();

}  // namespace dunrik
