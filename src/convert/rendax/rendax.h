// The private-mail marker "Rendax": rewrites a message buffer so that its
// private messages are marked as archive copies, which the import then
// files as such. A ZConnect message gets the line "X-DW-ARC:" in front of
// its header, a Z-Netz 3.8 message an eight-byte marker in front of its
// recipient line. Board messages, messages already marked and private
// messages to the user named on the command line stay as they are.
//
// The new buffer is written to "rendax.$$$" in the working directory; only
// after the whole buffer went through does the old one become its backup
// (extension ".BAK") and the new one take its name.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dunrik {

// Where the tool's console text goes (code page 437, line ends "\n").
using RendaxOutput = std::function<void(std::string_view)>;

// Runs the tool with the arguments behind its name (buffer, user name).
// Returns the exit code: 0 after the buffer was rewritten, 1 after the
// usage text and after any failure, which leaves the buffer unchanged.
int runrendax(const std::vector<std::string>& args, const RendaxOutput& out);

// The tool entry: runrendax on the console.
int startrendax(const std::vector<std::string>& args);

}  // namespace dunrik
