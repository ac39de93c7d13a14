// Puts the phone tables' fee test where the program calls it: into the
// start.
#pragma once

namespace dunrik {

void installphone();

}  // namespace dunrik
