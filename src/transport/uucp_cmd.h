// The UUCP conversation's command and reply lines: the records that hold a
// parsed command (S, R, X, E, H) and a parsed reply ("SY 0x0", "SN7",
// "RY 0644 2048" ...), their parsers, the octal file mode and file position
// conversions, and the reason texts shown for refusals. The same command
// syntax serves the lines of the converter's command file and the commands
// a remote sends in the slave phase.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dunrik {

struct TUUCPCommand {
  std::string cmd;   // "S", "R", "X", "E", "H" or whatever the first token was
  std::string src;   // source file name
  std::string dest;  // destination file name
  std::string user;
  std::string opts;  // options without the leading "-"
  std::string temp;  // temporary (spool) name
  std::string ntfy;  // notify field
  std::string exec;  // E only: the command to execute, blanks kept
  int32_t mode = 0;
  int32_t size = -1;     // -1 when absent
  int32_t restart = -1;  // -1 when absent

  // Fills the record from one command line; fields the line lacks keep
  // their initial values.
  void parse(std::string_view line);
};

struct TUUCPResponse {
  std::string cmd;  // the first character
  bool ok = false;  // the second character is "Y"
  int32_t reason = 0;
  int32_t mode = 0;      // R replies
  int32_t restart = -1;  // S and R replies; -1 when absent

  // Fills the record from one reply; returns ok.
  bool parse(std::string_view line);
  // The resource text for the reason number.
  std::string reasonmsg() const;
};

// A file mode from the line: C notation, and above 511 read again as
// plain decimal.
int32_t modeval(std::string_view text);
// "0" and the three octal digits of m ("0666" for 438).
std::string modestr(int32_t m);
// A file position in C notation; -1 for an empty text.
int32_t fposval(std::string_view text);

// Resource page of the UUCP texts (labels, file kinds, reason texts).
inline constexpr int kUUCPResPage = 2300;

}  // namespace dunrik
