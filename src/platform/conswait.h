// Console output and one key while the full-screen terminal is handed to an
// external program: the program runner writes its prompt after the program
// and waits for a key on the terminal as the program left it.
#pragma once

#include <string_view>

namespace dunrik {

// Writes s to standard output and flushes it.
void consolewrite(std::string_view s);
// Drops what is typed ahead and waits for one key on standard input, the
// terminal switched to single keys without echo for the wait and put back
// after. False when standard input is no terminal (nothing is read then).
bool consolewaitkey();

}  // namespace dunrik
