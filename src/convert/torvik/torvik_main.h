// The command-line tool "Torvik": the program started with Torvik as its
// first argument converts one buffer between ZConnect and RFC/UUCP and ends.
#pragma once

#include <string>
#include <vector>

namespace dunrik {

// Runs the tool; args are the arguments after the tool's name ("-zu",
// switches, files). Returns the exit code: 0 after a conversion, 1 after
// the usage text (missing or bad switches) and after a failed conversion,
// whose message is written to standard output.
int starttorvik(const std::vector<std::string>& args);

// The usage text, lines ended by LF.
std::string torvikusage();

// The zone the tool converts dates in: "S+2" in April to September, else
// "W+1".
std::string torviktimezone(int month);

}  // namespace dunrik
