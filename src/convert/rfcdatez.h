// Dates of RFC mail and news headers as the converter reads them
// ("Sun, 3 Jan 1999 10:15:00 +0100", "3 Jan 99 10:15 MEST", "Jan 3, 1999
// 10:15") in the ZConnect form: fourteen digits yyyymmddhhnnss in UTC and
// the sender's zone ("W" standard or "S" summer time, sign, two digits of
// hours, ":" and minutes when not 0).
//
// The converter knows the zone names of old mail and news software, which
// the message base's rfc2zdate (msgformat/rfcdate.h) reads as unknown; a
// named zone is turned into its offset and the rest is the message base's
// conversion, so both read numeric dates alike.
#pragma once

#include <string>
#include <string_view>

namespace dunrik::zcrfc {

// The ZConnect date of an RFC date value (comments already removed). Never
// fails: what cannot be read takes its default (day 1, January, 00:00:00,
// zone W+00). An hour of one digit ("9:05:00") is read as 09.
std::string rfc2zdate(std::string_view s0);

// The ZConnect zone of a zone name ("MEST" gives "S+2", "IST" "W+5:30"),
// compared without regard to case; empty for an unknown name.
std::string zonebyname(std::string_view name);

}  // namespace dunrik::zcrfc
