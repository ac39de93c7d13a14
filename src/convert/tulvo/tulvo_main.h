// The command-line tool "Tulvo": the program started with Tulvo as its
// first argument converts a ZConnect buffer into a Fido packet ("-zf") or
// packets into a ZConnect buffer ("-fz") and ends.
#pragma once

#include <string>
#include <vector>

namespace dunrik {

// Runs the tool; args are the arguments after the tool's name. Returns the
// exit code: 0 after a conversion, 1 after the help page, a fatal error
// (written as "Error: " and its text in the chosen language), a damaged packet or a buffer that
// could not be converted to its end.
int startcommandlinetulvo(const std::vector<std::string>& args);

}  // namespace dunrik
