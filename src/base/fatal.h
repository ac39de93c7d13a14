// The end of the program on a structural error of a base module (misuse
// that no caller can recover from): the console line, then exit code 1.
#pragma once

#include <string_view>

#include "base/hooks.h"

namespace dunrik {

// Runs fatalcleanup, writes the line to standard error and ends the
// program with exit code 1.
[[noreturn]] void fatalerror(std::string_view line);

// The one way library code ends the process: runs fatalcleanup (once) and
// exits with code.
[[noreturn]] void fatalexit(int code);

// Runs fatalcleanup now (once; fatalexit then has nothing left to run):
// the terminal is back in its own mode, so the text a refusal writes next
// reaches the user instead of a screen about to be closed.
void fatalcleanupnow();

}  // namespace dunrik
