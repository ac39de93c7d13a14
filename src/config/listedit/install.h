// Puts the list editor's routines where the program calls them: the key
// macros into the start-up and the language change, the key notation of
// the command line's key option, the terminal's macros.
#pragma once

namespace dunrik {

void installlisteditor();

}  // namespace dunrik
