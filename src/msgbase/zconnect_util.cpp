/*
 * Provides ASCII text helpers, a strict number parser, a checksum, conversion between short local
 * dates and long dates with a zone, and a parser and writer for MIME header values. The date
 * functions read digits through field, shift the hour with addd and write numbers back with two. A
 * MimeValue takes its text apart in the constructor, keeps the parameters in params_ in order of
 * appearance, and asstring puts the value together again.
 */
#include "msgbase/zconnect_util.h"

#include <algorithm>
#include <limits>

namespace dunrik::zcutil {

// Changes ASCII letters only, so bytes of 80h and above pass unaltered whatever the locale.
std::string upcase(std::string_view s)
{
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string locase(std::string_view s)
{
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Strips control characters as well as blanks. The unsigned comparison keeps bytes of 80h and
// above, which could be negative as plain char.
std::string trim(std::string_view s)
{
  size_t b = 0;
  size_t e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

bool startswith(std::string_view s, std::string_view prefix)
{
  return s.substr(0, prefix.size()) == prefix;
}

// The whole text, apart from blanks and tabs around it, must be one number with an optional sign.
// "12a", "- 5" and an empty text fail, and value is then 0.
bool ival(std::string_view s, int32_t& value)
{
  value = 0;
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  size_t e = s.size();
  while (e > i && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  bool neg = false;
  if (i < e && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  if (i >= e) return false;
  int64_t v = 0;
  for (; i < e; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // Checked at each digit, so v cannot overflow. 2147483648 passes here for the sake of a minus
    // sign; without one the test after the loop rejects it.
    if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
  }
  if (neg) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(v);
  return true;
}

int32_t ivalor0(std::string_view s)
{
  int32_t v = 0;
  return ival(s, v) ? v : 0;
}

// Starts from 0 and feeds the bits of each byte, lowest first, into the top of the register, with
// no inversion at either end. Empty text gives 0, and "A" gives 41000000h because its eight shifts
// bring no set bit out at the bottom.
int32_t crc32str(std::string_view s)
{
  uint32_t reg = 0;
  for (unsigned char byte : s) {
    for (int bit = 0; bit < 8; ++bit) {
      bool low = (reg & 1u) != 0;
      reg = (reg >> 1) | (static_cast<uint32_t>((byte >> bit) & 1u) << 31);
      if (low) reg ^= 0xEDB88320u;
    }
  }
  return static_cast<int32_t>(reg);
}

bool schalt(int y)
{
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int monthdays(int m, int y)
{
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 31;
  return m == 2 && schalt(y) ? 29 : days[m - 1];
}

namespace {

// The number in characters pos..pos+len-1 (0-based), 0 when not a number.
int field(const std::string& s, size_t pos, size_t len)
{
  if (pos >= s.size()) return 0;
  return ivalor0(std::string_view(s).substr(pos, len));
}

std::string two(int v)
{
  std::string r = std::to_string(v);
  return r.size() < 2 ? "0" + r : r;
}

}  // namespace

// datum reads YYMMDDHHMM. At most one day is carried, so hours must lie within -24 to 24, which
// both callers here ensure by clamping.
void addd(std::string& datum, int hours)
{
  if (hours == 0) return;
  int h = field(datum, 6, 2) + hours;
  if (h >= 0 && h <= 23) {
    // Within the same day only the hour changes; everything from the minutes on is kept as it
    // stands.
    std::string head = datum.substr(0, std::min<size_t>(6, datum.size()));
    head.resize(6, '0');
    datum = head + two(h) + (datum.size() > 8 ? datum.substr(8) : std::string());
    return;
  }
  int yy = field(datum, 0, 2);
  // Leap years need the full year: 70 to 99 count as 19xx, 0 to 69 as 20xx.
  int year = yy > 69 ? 1900 + yy : 2000 + yy;
  int month = std::clamp(field(datum, 2, 2), 1, 12);
  int day = field(datum, 4, 2);
  int minute = field(datum, 8, 2);
  if (h < 0) {
    // 2403010030 less one hour: h goes from -1 to 23, and day 0 becomes the last day of February
    // 2024, which gives 2402292330.
    h += 24;
    --day;
    if (day < 1) {
      --month;
      if (month < 1) {
        month = 12;
        --year;
      }
      day = monthdays(month, year);
    }
  } else {
    // 2401312330 plus one hour: h goes from 24 to 0, and day 32 becomes the first of February,
    // which gives 2402010030.
    h -= 24;
    ++day;
    if (day > monthdays(month, year)) {
      day = 1;
      ++month;
      if (month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  h = std::clamp(h, 0, 23);
  // two pads but does not shorten, so the values are brought into two digits first.
  datum = two(((year % 100) + 100) % 100) + two(month) + two(std::clamp(day, 0, 99)) + two(h) +
          two(std::clamp(minute, 0, 99));
}

namespace {

// Zone hours of a zone text ("W+1", "S-5:30"): the number from the third
// character up to an optional ":", negative after "-".
int zonehours(const std::string& zone)
{
  if (zone.size() < 3) return 0;
  std::string h = zone.substr(2);
  size_t colon = h.find(':');
  // Minutes of the zone are dropped: "S-5:30" counts as -5.
  if (colon != std::string::npos) h.resize(colon);
  int v = std::clamp(ivalor0(h), -99, 99);
  return zone[1] == '-' ? -v : v;
}

}  // namespace

std::string ztozcdatum(const std::string& datum, const std::string& zone)
{
  std::string d = datum;
  // Local time less the zone's offset gives UTC: 2401010030 with "W+1" becomes 20231231233000W+1.
  addd(d, -std::clamp(zonehours(zone), -24, 24));
  // Read after the shift, because that can change the century: 0001010030 less one hour is
  // 9912312330 and gets "19".
  int yy = field(d, 0, 2);
  return (yy < 70 ? "20" : "19") + d + "00" + zone;
}

std::string zctozdatum(const std::string& zdatum)
{
  // Leaves out century and seconds. In 20231231233000W+1 the sign stands at index 15 and the hours
  // start at 16; adding 1 hour to 2312312330 gives 2401010030.
  std::string d = zdatum.size() > 2 ? zdatum.substr(2, 10) : std::string();
  int off = 0;
  if (zdatum.size() > 16) {
    std::string z = zdatum.substr(16);
    size_t colon = z.find(':');
    if (colon != std::string::npos && colon >= 1) z.resize(colon);
    off = std::clamp(ivalor0(z), -13, 13);
    if (zdatum[15] == '-') off = -off;
  }
  addd(d, off);
  return d;
}

// --- MIME header values --------------------------------------------------

namespace {

bool needsquote(unsigned char c)
{
  return c == ' ' || c == '"' || c == '\\' || c < 32 ||
         std::string_view("(),/:;<=>?@[]").find(static_cast<char>(c)) != std::string_view::npos;
}

// Text without special characters stays bare; otherwise quotes, backslashes and control characters
// inside get a backslash, which the constructor removes again.
std::string quote(const std::string& s)
{
  bool q = false;
  for (unsigned char c : s)
    if (needsquote(c)) q = true;
  if (!q) return s;
  std::string r = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\' || c < 32) r += '\\';
    r += static_cast<char>(c);
  }
  return r + "\"";
}

}  // namespace

MimeValue::MimeValue(Kind kind, std::string_view text) : kind_(kind)
{
  size_t semi = text.find(';');
  std::string verb = trim(text.substr(0, semi));
  if (kind_ == ContentType) {
    if (!verb.empty()) {
      size_t slash = verb.find('/');
      if (slash != std::string::npos) {
        main_ = trim(std::string_view(verb).substr(0, slash));
        sub_ = trim(std::string_view(verb).substr(slash + 1));
      } else {
        // A type without a slash is completed: "tex" becomes text/x-tex, "postscript"
        // application/postscript and "foo" application/x-foo.
        std::string bare = verb;
        std::string low = locase(bare);
        if (low == "tex" || low == "troff") {
          main_ = "text";
          sub_ = "x-" + bare;
        } else if (low == "postscript" || low == "sgml" || startswith(low, "x-")) {
          main_ = "application";
          sub_ = bare;
        } else {
          main_ = "application";
          sub_ = "x-" + bare;
        }
      }
    }
  } else {
    std::string low = locase(verb);
    // 3 marks an unknown or missing disposition; verb writes everything but 1 as "inline".
    dispo_ = low == "inline" ? 0 : low == "attachment" ? 1 : 3;
  }
  size_t pos = semi == std::string_view::npos ? 0 : semi + 1;
  while (pos < text.size()) {
    size_t eq = text.find('=', pos);
    if (eq == std::string_view::npos) break;
    std::string name = trim(text.substr(pos, eq - pos));
    std::string value;
    bool quoted = false, started = false, pending = false;
    size_t i = eq + 1;
    // A pending blank is written only once another character follows, so runs of blanks outside
    // quotes shrink to one and those at either end vanish: " my   file " yields "my file".
    auto take = [&](char c) {
      if (pending) value += ' ';
      pending = false;
      value += c;
      started = true;
    };
    for (; i < text.size(); ++i) {
      char c = text[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (c == '\\') {
        // The character after a backslash is taken literally, inside quotes and outside, so an
        // escaped quote does not toggle quoted.
        if (i + 1 < text.size()) take(text[++i]);
      } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
        if (started) pending = true;
      } else if (!quoted && c == ';') {
        break;
      } else {
        take(c);
      }
    }
    // A repeated name replaces the earlier value whatever its case: "a=1; A=2" leaves one
    // parameter, a, with the value 2.
    setparam(name, value);
    pos = i + 1;
  }
}

std::string MimeValue::verb() const
{
  if (kind_ == ContentType) return main_ + "/" + sub_;
  return dispo_ == 1 ? "attachment" : "inline";
}

// An absent parameter and an empty one look alike here; hasparam tells them apart.
std::string MimeValue::param(std::string_view name) const
{
  std::string low = locase(name);
  for (const auto& [n, v] : params_)
    if (locase(n) == low) return v;
  return {};
}

bool MimeValue::hasparam(std::string_view name) const
{
  std::string low = locase(name);
  for (const auto& p : params_)
    if (locase(p.first) == low) return true;
  return false;
}

void MimeValue::setparam(std::string_view name, std::string_view value)
{
  std::string low = locase(name);
  for (auto& [n, v] : params_)
    if (locase(n) == low) {
      v = value;
      return;
    }
  params_.emplace_back(std::string(name), std::string(value));
}

std::string MimeValue::asstring()
{
  // Removes parameters with an empty value from the object itself, so hasparam no longer finds
  // them afterwards. Setting a value to empty thus drops the parameter from the output.
  std::erase_if(params_, [](const auto& p) { return p.second.empty(); });
  std::string r = verb();
  for (const auto& [n, v] : params_) r += "; " + quote(n) + "=" + quote(v);
  return r;
}

// Of the message types only message/rfc822 counts; ismultipartormessage also accepts others, such
// as message/partial.
bool MimeValue::iscomposed() const
{
  std::string m = locase(main_), s = locase(sub_);
  return m == "multipart" || (m == "message" && s == "rfc822");
}

bool MimeValue::ismultipartormessage() const
{
  std::string m = locase(main_);
  return m == "multipart" || m == "message";
}

}  // namespace dunrik::zcutil
