// The built-in command-line tools: when the program's first argument names
// one of them ("Torvik", "Kelm", "Saprel", "Tulvo", "Rendax", "Ombrel",
// "Client", any case), that tool runs instead of the user interface and the
// program ends with the exit code the tool chose.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dunrik {

// A tool's entry: gets the arguments after the tool name, returns the exit code.
using ToolEntry = int (*)(const std::vector<std::string>& args);

// The tool named by args[0] (args without the program name), or nothing
// when args[0] names no tool.
std::optional<int> startinternaltools(const std::vector<std::string>& args);

}  // namespace dunrik
