// Dates of internet mail headers ("Tue, 5 Mar 2002 14:07:33 +0100") in
// the ZConnect form the program stores.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dunrik {

// Fourteen digits YYYYMMDDhhmmss in universal time, then the zone of the
// input: "W", its sign, the hours in two digits and, when not 0, ":" and
// the minutes. A missing or non-numeric zone gives "W+00" with the time
// taken as universal time. Never fails: missing parts count as their
// smallest value.
std::string rfc2zdate(std::string_view s0);

// The ZConnect date of a date taken apart: day t (1..31), month m, year j,
// the time as written (h, min, s) and the zone (sign '+' or '-', hours off
// from -14 to 14, minutes moff from 0 to 59), turned into universal time.
std::string zdatefromparts(int32_t t, int32_t m, int32_t j, int32_t h, int32_t min, int32_t s, char sign, int32_t off,
                           int32_t moff);

// The steps both date readers (this one and the converter's) share:
// the value with the weekday dropped and the American order turned round
// ("Mar 5, 2002 10:00" gives "5 Mar 2002 10:00")...
std::string rfcdatewords(std::string_view s);
// ...and the next word taken off s: up to the first blank, or without one
// up to the first tab; s becomes the trimmed rest.
std::string rfcdateword(std::string& s);

}  // namespace dunrik
