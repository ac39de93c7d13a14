// "TIMING.DAT" in the program directory: when each maintenance job and
// netcall last ran, one line per job: KEY=dd.mm.yy hh:mm. Keys in use:
// "REORG", "PACK", "NETCALL " + server name, and the action text of a
// timing-list entry.
#pragma once

#include <string>

namespace dunrik {

// Writes the line of key s (in capitals) with the current date and time,
// replacing the key's line when there is one. The file is rewritten
// through "timing.$$$" and a rename; false when it could not be written
// (the previous file is left as it was).
bool wrtiming(const std::string& s);

}  // namespace dunrik
