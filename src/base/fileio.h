// File and path routines.
#pragma once

#include <string>

namespace dunrik {

// The German text of a DOS or run-time I/O error code (code page 437);
// any other code gives otxt.
std::string ioerror(int code, const std::string& otxt);

}  // namespace dunrik
