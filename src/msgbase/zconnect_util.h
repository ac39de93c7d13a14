// Small routines the header model, the ZConnect writer and the reader share.
// Several stand in for base routines that live elsewhere; each is marked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dunrik::zcutil {

// Letters a-z / A-Z only.
std::string upcase(std::string_view s);
std::string locase(std::string_view s);
// Blanks (and control characters) removed at both ends.
std::string trim(std::string_view s);
bool startswith(std::string_view s, std::string_view prefix);

// A decimal number with an optional sign and surrounding blanks; false for
// anything else, for an empty text and on overflow of 32 bits (value 0).
bool ival(std::string_view s, int32_t& value);
// The value or 0.
int32_t ivalor0(std::string_view s);

// shared helper: replace with the base routine once it exists
// The program's own 32-bit checksum (reflected EDB88320h, no inversions).
int32_t crc32str(std::string_view s);

// shared helper: replace with the base routine once it exists
// Whether y is a leap year of the Gregorian calendar; days of month m of y.
bool schalt(int y);
int monthdays(int m, int y);

// shared helper: replace with the date module's routines once they exist
void addd(std::string& datum, int hours);
std::string ztozcdatum(const std::string& datum, const std::string& zone);
std::string zctozdatum(const std::string& zdatum);

// shared helper: replace with the MIME header value classes once they exist
// A Content-Type or Content-Disposition value: the verb and its parameters
// in insertion order (names compared without regard to case).
class MimeValue {
 public:
  enum Kind { ContentType, Disposition };
  MimeValue(Kind kind, std::string_view text);

  std::string verb() const;
  std::string param(std::string_view name) const;
  void setparam(std::string_view name, std::string_view value);
  bool hasparam(std::string_view name) const;
  // The value on one line; parameters with empty values are dropped first.
  std::string asstring();
  bool iscomposed() const;  // multipart/* or message/rfc822
  bool ismultipartormessage() const;

 private:
  Kind kind_;
  std::string main_, sub_;  // content type
  int dispo_ = 3;           // 0 inline, 1 attachment, 3 none
  std::vector<std::pair<std::string, std::string>> params_;
};

}  // namespace dunrik::zcutil
