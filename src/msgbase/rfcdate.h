// Dates of internet mail headers ("Tue, 5 Mar 2002 14:07:33 +0100") in
// the ZConnect form the program stores.
#pragma once

#include <string>
#include <string_view>

namespace dunrik {

// Fourteen digits YYYYMMDDhhmmss in universal time, then the zone of the
// input: "W", its sign, the hours in two digits and, when not 0, ":" and
// the minutes. A missing or non-numeric zone gives "W+00" with the time
// taken as universal time. Never fails: missing parts count as their
// smallest value.
std::string rfc2zdate(std::string_view s0);

}  // namespace dunrik
