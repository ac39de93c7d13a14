// The buffer checker "Kelm": checks a ZConnect buffer file message by
// message and, on request, writes a repaired copy. It runs as a
// command-line tool (the program started with "Kelm" as its first
// argument) and talks to the user through standard output only.
//
// One run: the caller fills KelmOptions and calls convert(options); the
// tool (runkelm) parses its command line into the options first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/converterror.h"

namespace dunrik {

// Where the checker's console text goes (code page 437, line ends "\n").
using KelmOutput = std::function<void(std::string_view)>;

// The settings of one run (the tool's switches and names).
struct KelmOptions {
  std::string source;     // the buffer to check, as the file is reached
  std::string dest;       // a repaired copy (implies repair); empty: none
  std::string errorfile;  // defective messages are written here ("-d")
  bool logfile = false;   // report into "KELM.LOG" too ("-f")
  bool strict = false;    // strict header line checks ("-h")
  bool killmsg = false;   // defective messages are deleted ("-l")
  bool repair = false;    // repair the buffer ("-r"; in place without dest)
  bool nowarn = false;    // no warnings ("-w")
  bool showhd = false;    // show the faulty lines ("-z")
  KelmOutput output;      // console text; empty: the console
  bool progress = false;  // the percentage display is written
};

struct KelmResult {
  int32_t messages = 0;   // messages checked
  int32_t defective = 0;  // of them defective
};

// One check (and repair). A fatal error is written to the output and
// raises ConvertError with exit code 2; the options are only read.
KelmResult convert(const KelmOptions& options);

// Runs the checker with the arguments behind the tool's name (switches,
// source, destination): parses them into the options and calls convert().
// progress: the percentage display is written.
// Returns the exit code: 0 when no message is defective, 1 when at least
// one is (also when only checking), 2 after the help, bad parameters or a
// fatal error.
int runkelm(const std::vector<std::string>& args, const KelmOutput& out, bool progress);

// Whether a message length that ends at adr cuts into the next header: the
// line at adr names no header the checker knows, while a line that begins
// up to 16 bytes earlier (not before from, the body's start) runs across
// adr and names one. byte(pos) gives the byte at pos, -1 beyond the data.
// A sound frame has the next header begin at adr itself.
bool lengthcutsheader(int64_t adr, int64_t from, const std::function<int(int64_t)>& byte);

// The tool entry: runkelm on the console, with the progress display when
// standard output is a terminal.
int startkelm(const std::vector<std::string>& args);

}  // namespace dunrik
