// The nodelist difference tool: applies a nodelist difference file
// ("A n" add, "C n" copy, "D n" delete) to a list, giving the next issue,
// and shrinks a list to chosen zones and regions. Runs inside the program
// (processlist) and as the command-line tool "dunrik Saprel".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"

namespace dunrik {

// A failure, with the tool's message.
class SaprelError : public Error {
 public:
  using Error::Error;
};

// The new list's name: nl up to its first "." and the last three
// characters of nd, in nl's directory.
std::string saprelnewname(const std::string& nl, const std::string& nd);

// Applies nd to nl (Linux paths) and writes the new list; the new list
// takes its name before the old one is deleted. progress gets whole
// percentages of nl read. Throws SaprelError; then nl stays as it was.
// Returns the new list's path.
std::string processlist(const std::string& nl, const std::string& nd,
                        const std::function<void(int)>& progress = {});

struct ShrinkArea {
  uint16_t zone = 0;
  int32_t region = -1;  // -1: the whole zone
};
inline constexpr int kMaxShrinkAreas = 49;
// "2" or "2:24"; throws SaprelError for a zone that is 0 or no number.
ShrinkArea parseshrinkarea(const std::string& arg);
// Keeps the lines of the areas (and all net lines); other node lines
// become ";". Throws SaprelError.
void shrinklist(const std::string& nl, const std::vector<ShrinkArea>& areas);

// The command-line tool; args are those after the tool name.
int startcommandlinesaprel(const std::vector<std::string>& args);

}  // namespace dunrik
