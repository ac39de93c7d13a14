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
//
// One run: the caller fills RendaxOptions and calls convert(options); the
// tool (runrendax) takes them from its command line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/converterror.h"

namespace dunrik {

// Where the tool's console text goes (code page 437, line ends "\n").
using RendaxOutput = std::function<void(std::string_view)>;

// The settings of one run.
struct RendaxOptions {
  std::string buffer;    // the buffer to rewrite
  std::string username;  // private messages to this user stay unmarked; empty: none
  RendaxOutput output;   // console text; empty: the console
};

struct RendaxResult {
  int32_t marked = 0;  // messages marked
};

// One rewrite of the buffer. A failure is written to the output and raises
// ConvertError (exit code 1); the buffer is then unchanged. The options are
// only read.
RendaxResult convert(const RendaxOptions& options);

// Runs the tool with the arguments behind its name (buffer, user name).
// Returns the exit code: 0 after the buffer was rewritten, 1 after the
// usage text and after any failure, which leaves the buffer unchanged.
int runrendax(const std::vector<std::string>& args, const RendaxOutput& out);

// The tool entry: runrendax on the console.
int startrendax(const std::vector<std::string>& args);

}  // namespace dunrik
