// The end of the program on a structural error of a base module (misuse
// that no caller can recover from): the console line, then exit code 1.
#pragma once

#include <functional>
#include <string_view>

namespace dunrik {

// Run before the console line is written, so that the terminal is restored
// first; the user interface installs it, tests leave it empty.
extern std::function<void()> fatalcleanup;

// Runs fatalcleanup, writes the line to standard error and ends the
// program with exit code 1.
[[noreturn]] void fatalerror(std::string_view line);

}  // namespace dunrik
