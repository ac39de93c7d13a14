// Installs the routines of every unit into the hooks the lower units and
// the start-up call, before the start-up runs.
#pragma once

namespace dunrik {

void installprogramhooks();
// The program's answers to the application frame (main/appanswers.cpp).
void installappanswers();

}  // namespace dunrik
