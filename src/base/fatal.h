// The end of the program on a structural error of a base module (misuse
// that no caller can recover from): the console line, then exit code 1.
#pragma once

#include <string_view>

namespace dunrik {

// A clean-up before a fatal end: the layer that opened something the
// console or the files must see closed (the terminal's own mode, the open
// tables) registers it once. They run newest first, each once; a routine
// registered again keeps its place.
using FatalCleanup = void (*)();
void addfatalcleanup(FatalCleanup fn);

// Runs the clean-ups, writes the line to standard error and ends the
// program with exit code 1.
[[noreturn]] void fatalerror(std::string_view line);

// The one way library code ends the process: runs the clean-ups (once)
// and exits with code.
[[noreturn]] void fatalexit(int code);

// Runs the clean-ups now (once; fatalexit then has nothing left to run):
// the terminal is back in its own mode, so the text a refusal writes next
// reaches the user instead of a screen about to be closed.
void fatalcleanupnow();

}  // namespace dunrik
