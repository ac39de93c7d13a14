// Printer output. Linux has no printer device the program writes to:
// "lpt1", "prn" and the other DOS printer names stand for the configured
// print command (platform layer, "lpr" unless set), which receives the
// text on its standard input; any other name is a file the text is
// written to. The printer name prefix is the setting druckprog ("lpt"
// when empty).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/dosfile.h"

namespace dunrik {

// The printer text file, open between openlst() and closelst().
TextFile& lst();
// Opens lst() on the printer name prefix followed by port ("lpt" and 1
// give lpt1, the print command). Errors are cleared and ignored; later
// writes then fail quietly.
void openlst(long port);
// Closes lst(); for the print command, waits for it to end.
void closelst();
// The bytes of printer control notation s: "^X" is X minus 64 modulo 256
// ("^[" ESC, "^M" CR), "^0" a "^", "^#" a "#", "#" and decimal digits that
// byte (clamped to 255), a "#" without digits and a "^" at the end
// themselves; anything else is copied.
std::string printstring(std::string_view s);

}  // namespace dunrik
