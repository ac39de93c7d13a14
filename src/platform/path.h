// Mapping of the program's DOS-style file names to Linux paths.
#pragma once

#include <string>
#include <string_view>

namespace dunrik {

// The Linux path for a file name as the program spells it ("MPUFFER.0",
// "AUTOEXEC\X.OPT"): backslashes become slashes, a drive letter is dropped,
// and an existing file is found whatever the case of its letters. A name
// that does not exist keeps its spelling, so a new file is created as given.
std::string dospath(std::string_view name);

}  // namespace dunrik
