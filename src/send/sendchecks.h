// The checks made when the user confirms a send: a message too long for
// ProNET, and a board message that is mostly quoted text.
#pragma once

#include <cstdint>
#include <string>

namespace dunrik::send {

// Lines and quoted lines of a text file (an empty or missing file has one
// line). A quoted line has ">" among its first four characters or begins
// with qchar (as it stands, compared with case; empty: not used).
struct QuoteCount {
  std::int32_t lines = 0;
  std::int32_t quoted = 0;
};
QuoteCount countquotes(const std::string& datei, const std::string& qchar);

// False, after the error box, when datei has more than 495 lines; a
// missing file passes.
bool sizeok(const std::string& datei);

// False when at least half of datei's lines are quoted and the user does
// not send it anyway (button 2 also hands the keys of the warning to the
// keyboard; Esc). A missing file or an empty quote prefix passes.
bool quoteok(const std::string& datei, const std::string& qchar);

}  // namespace dunrik::send
