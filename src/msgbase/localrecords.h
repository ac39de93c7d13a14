// Header lines in which the program records the outcome of its own checks
// (the verdict of a signature check) are never taken from a message that
// comes in: before a ZConnect buffer is imported, each such line is made
// inert by putting "U-" in front of it, so it travels on as an RFC header
// line of no meaning to the program and stays visible in the full header.
#pragma once

#include <string>
#include <string_view>

namespace dunrik {

// Whether a header line's keyword (letter case ignored) is one the program
// writes only after a check of its own.
bool islocalrecord(std::string_view keyword);

// Makes every such line of the ZConnect buffer fn (the program's spelling)
// inert. The buffer is rewritten beside itself and renamed into place, and
// only when it holds such a line. The walk stops at the first header it
// cannot follow; what lies behind is left as it is, for the buffer check.
// False when the rewrite failed: the buffer is then as it was.
bool neutralizelocalrecords(const std::string& fn);

}  // namespace dunrik
