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
// give lpt1, the print command). Errors are cleared here; closelst()
// reports them.
void openlst(long port);
// Closes lst(); for the print command, waits for it to end. When the
// output failed (the print command missing or ending with an error, the
// printer file not written) an error box says so and names the cause.
void closelst();
inline constexpr int kErrPrintCommandMissing = 1500;
inline constexpr int kErrPrintCommandFailed = 1501;
inline constexpr int kErrPrintFile = 1502;
// The bytes of printer control notation s: "^X" is X minus 64 modulo 256
// ("^[" ESC, "^M" CR), "^0" a "^", "^#" a "#", "#" and decimal digits that
// byte (clamped to 255), a "#" without digits and a "^" at the end
// themselves; anything else is copied.
std::string printstring(std::string_view s);

}  // namespace dunrik
