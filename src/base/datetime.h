// Message dates: conversions between the Z-Netz date (local time,
// "YYMMDDhhmm"), the ZConnect date (universal time with the sender's zone,
// "YYYYMMDDhhmmss" + zone such as "W+1", "S+2", "W-5:30"), the packed
// 32-bit date of the message-base tables, RFC 2822 dates and a plain
// date-time value.
//
// The unit owns this system's time zone text (dwtimezone), which the
// application frame sets from the configuration. Two-digit years below 70
// belong to the 2000s, 70 and above to the 1900s.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/error.h"

namespace dunrik {

// Fields that do not form a valid date or time.
class DateError : public BaseError {
 public:
  using BaseError::BaseError;
};

// A local calendar date and time of day, to the second.
struct DateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  bool operator==(const DateTime&) const = default;
};

// Whether the fields form a real date (years 1 to 9999) and time.
bool validdatetime(const DateTime& dt);

// This system's zone text; "W+0" until the configuration sets it.
const std::string& dwtimezone();
void setdwtimezone(std::string_view zone);
// The zone text itself, for the settings table ("TimeZone").
std::string& dwtimezonesetting();
// Back to the start value, for tests.
void resetdatetimeunit();

// The parts of a zone text: "S" marks summer time, the sign, the hours
// up to an optional ":" and the minutes after it (0 without). Parts that
// are no number count as 0.
struct TimeZone {
  bool isnegative = false;
  int tzhours = 0;
  int tzminutes = 0;
  bool isdst = false;
};
TimeZone decodetimezone(std::string_view zone);
inline TimeZone decodetimezone() { return decodetimezone(dwtimezone()); }

// Adds a signed number of hours to the Z-Netz date in datum. Within the
// day only the hour changes (characters behind the tenth are kept);
// across days the date rolls over month and year ends and the result has
// exactly 10 characters.
void addd(std::string& datum, int hours);

// Local Z-Netz date to ZConnect date in this system's zone.
std::string ztozcdatum(std::string_view datum);
// ZConnect date to Z-Netz date in the sender's local time. Zone hours are
// clamped to -13..13 and minutes to 0..59; a part that is no number
// counts as 0.
std::string zctozdatum(std::string_view zdatum);
// A Z-Netz date taken as it is, with zone "W+0".
std::string ztozcdatumntz(std::string_view d1);

// "Thu, 9 May 2024 14:05:07 +0100": the local date-time with this
// system's zone. Throws DateError for an invalid value.
std::string datetimetorfcdatetime(const DateTime& dt);
// "20240509140507". Throws DateError for an invalid value.
std::string datetimetozcdatetime(const DateTime& dt);
// The date and time of a ZConnect date text (the zone is not looked at).
// Throws DateError when the fields form no valid date and time.
DateTime zcdatetimetodatetime(std::string_view s);

// The packed date: year - 1900 in bits 31-24, month 23-20, day 19-15,
// hour 14-10, minute 9-4. Packed dates compare in date order.
uint32_t datetimetolongdate(const DateTime& dt);
// Throws DateError when the packed fields form no valid date.
DateTime longdatetodatetime(uint32_t l);

}  // namespace dunrik
