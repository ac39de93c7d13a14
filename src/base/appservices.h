// Small services of the application that every subsystem shares: the
// message-store file names, message-id keys, subject tests, the
// packed 32-bit date of the message base and its text forms, the current
// date as text, the phone-number check and file deletion with an error box.
//
// Packed date: year - 1900 in bits 24-31 (1970-2069 are 70-169), month in
// 20-23, day 15-19, hour 10-14, minute 4-9, bits 0-3 zero; compare packed
// dates with smdl (values from 2028 on have bit 31 set).
// Date text: ten digits yymmddhhnn; years 70-99 are 19yy, 00-69 are 20yy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dunrik {

// "MPUFFER." and the store number in decimal.
std::string afile(uint8_t nr);
// Key of a message id: the characters after the first "@" are upper-cased
// (a-z only), then the own 32-bit checksum of the whole id.
int32_t msgidindex(std::string_view id);
// Whether a subject marks a coded message: "QPC:", "DES:", "*crypted*".
bool is_qpc(std::string_view s);
bool is_des(std::string_view s);
bool is_pmc(std::string_view s);
// The address with " @ " in place of its first "@".
std::string fuser(std::string_view s);

// Date text to packed date; 0 for a text shorter than 10 characters.
int32_t ixdat(std::string_view s);
// Packed date to the ten-digit text.
std::string longdat(int32_t d);
// Display date "dd.mm.yy" to the packed date of 00:00 that day.
int32_t ixdispdat(std::string_view s);
// True when packed date a lies before b (unsigned, bit 0 ignored).
bool smdl(int32_t a, int32_t b);
// "dd.mm.yy" and "hh:mm" of a date text.
std::string fdat(std::string_view s);
std::string ftime(std::string_view s);
// The current date and time as date text (through the wall clock).
std::string zdate();
// The localized weekday name of a date text (from _days_ and _daylen_).
std::string zdow(std::string_view s);

// Replaces the first occurrence of r in s by b, ignoring case.
void exchange(std::string& s, std::string_view r, std::string_view b);

// Checks a blank-separated list of phone numbers and normalizes it in
// place: a leading F9h is removed and silences the error box, "+49-0"
// becomes "+49-". Each number, after kind letters B, F, P, V, must begin
// with "+", hold no further "+" and end in a digit (or "Q" for V). A bad
// list shows error 211 (one number) or 212 (several) and gives false.
bool testtelefon(std::string& s);

// Internal error: logs "Internal error: " + text (badge "dw1"), writes the
// text to the console and ends the program with exit code 1.
[[noreturn]] void interr(const std::string& text);

// Deletes the file; a failure shows timed error 4 with the quoted name.
// _era does nothing for an empty name, safedeletefile also nothing for a
// missing file.
void _era(const std::string& fn);
void safedeletefile(const std::string& filename);

}  // namespace dunrik
