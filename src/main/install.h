// Installs the routines of every unit into the hooks the lower units and
// the start-up call, before the start-up runs.
#pragma once

namespace dunrik {

void installprogramhooks();

}  // namespace dunrik
