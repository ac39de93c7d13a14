// Rewriting a whole file so that a failure never costs the old one: the
// new content goes to a temporary file in the same directory, is forced
// to the disk and is then renamed over the old name in one step. Writes
// go through fileenv(), so tests can fail any of them.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace dunrik {

// Writes data to fn (a name in the program's spelling or a Linux path)
// with the given rights. True when the new file is in place; on false the
// previous file (if any) is untouched and the temporary file is gone.
bool savefileatomic(const std::string& fn, std::string_view data, mode_t perms);
// The same for lines, each ended by lineend.
bool savelinesatomic(const std::string& fn, const std::vector<std::string>& lines, mode_t perms,
                     std::string_view lineend = "\r\n");

}  // namespace dunrik
