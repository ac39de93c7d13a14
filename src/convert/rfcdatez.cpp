#include "convert/rfcdatez.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/strings.h"
#include "msgformat/rfcdate.h"
#include "platform/path.h"

namespace dunrik::zcrfc {

namespace {

struct ZoneName {
  const char* name;
  const char* zone;
};

// Searched in this order.
constexpr std::array<ZoneName, 52> kZones = {{
    {"GMT", "W+0"},    {"MST", "W-7"},     {"MET", "W+1"},     {"CET", "W+1"},    {"MEST", "S+2"},
    {"MES", "S+2"},    {"MESZ", "S+2"},    {"NT", "W-11"},     {"AHST", "W-10"},  {"YST", "W-9"},
    {"PST", "W-8"},    {"PDT", "S-7"},     {"CST", "W-6"},     {"MDT", "S-6"},    {"EST", "W-5"},
    {"CDT", "S-5"},    {"AST", "W-4"},     {"EDT", "S-4"},     {"NST", "W-3:30"}, {"GST", "W-3"},
    {"ADT", "S-3"},    {"AT", "W-2"},      {"WAT", "W-1"},     {"UT", "W+0"},     {"Z", "W+0"},
    {"BST", "S+1"},    {"MEWT", "W+1"},    {"SWT", "W+1"},     {"FWT", "W+1"},    {"HFH", "W+1"},
    {"EET", "W+2"},    {"SST", "S+2"},     {"FST", "S+2"},     {"HFE", "S+2"},    {"BT", "W+3"},
    {"ZP4", "W+4"},    {"ZP5", "W+5"},     {"IST", "W+5:30"},  {"ZP6", "W+6"},    {"WAST", "W+7"},
    {"JT", "W+7:30"},  {"WADT", "S+8"},    {"CCT", "W+8"},     {"JST", "W+9"},    {"CAST", "W+9:30"},
    {"SAST", "W+9:30"}, {"EAST", "W+10"},  {"CADT", "S+10:30"}, {"SADT", "S+10:30"}, {"NZT", "W+12"},
    {"NZST", "W+12"},  {"NZDT", "S+13"},
}};

// "S+2" as "+0200", "W-3:30" as "-0330".
std::string numericzone(const std::string& zone)
{
  size_t colon = zone.find(':');
  std::string hours = zone.substr(2, colon == std::string::npos ? std::string::npos : colon - 2);
  std::string minutes = colon == std::string::npos ? "00" : zone.substr(colon + 1);
  if (hours.size() < 2) hours.insert(0, "0");
  return zone.substr(1, 1) + hours + minutes;
}

// Two digits at p, or -1.
int twodigits(const char* p)
{
  if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return -1;
  return (p[0] - '0') * 10 + (p[1] - '0');
}


// The date in the form nearly every message has, "Wed, 1 Jan 2020
// 12:34:56 +0100" (weekday optional, day of one or two digits, month as
// its English abbreviation, year of four digits 1900 to 2099, numeric
// zone, nothing more), read without taking it apart into strings; the same
// result as the general reading. False for any other form.
bool rfc2zdatequick(std::string_view s, std::string& r)
{
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (s.size() >= 5 && letter(s[0]) && letter(s[1]) && letter(s[2]) && s[3] == ',' && s[4] == ' ')
    s.remove_prefix(5);
  if (s.find(',') != std::string_view::npos) return false;
  size_t i = 0;
  int t = 0;
  while (i < 2 && i < s.size() && s[i] >= '0' && s[i] <= '9') t = t * 10 + (s[i++] - '0');
  // "d Mon yyyy hh:mm:ss +hhmm"
  if (i == 0 || t < 1 || t > 31 || s.size() - i != 24 || s[i] != ' ') return false;
  const char* p = s.data() + i + 1;
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const size_t mpos = kMonths.find(std::string_view(p, 3));
  if (mpos == std::string_view::npos || mpos % 3 != 0 || p[3] != ' ') return false;
  const int m = static_cast<int>(mpos / 3 + 1);
  const int y1 = twodigits(p + 4), y2 = twodigits(p + 6);
  if (y1 < 19 || y1 > 20 || y2 < 0 || p[8] != ' ') return false;
  const int j = y1 * 100 + y2;
  int h = twodigits(p + 9), min = twodigits(p + 12);
  const int sec = twodigits(p + 15);
  if (h < 0 || p[11] != ':' || min < 0 || p[14] != ':' || sec < 0 || p[17] != ' ') return false;
  const char sign = p[18];
  int off = twodigits(p + 19);
  int moff = twodigits(p + 21);
  if ((sign != '+' && sign != '-') || off < 0 || moff < 0) return false;
  off = std::min(off, 14);
  moff = std::min(moff, 59);
  r = zdatefromparts(t, m, j, h, min, sec, sign, sign == '-' ? -off : off, moff);
  return true;
}

}  // namespace

std::string zonebyname(std::string_view name)
{
  std::string upper = fnupper(name);
  for (const ZoneName& z : kZones)
    if (upper == z.name) return z.zone;
  return {};
}

std::string rfc2zdate(std::string_view s0)
{
  std::string quick;
  if (rfc2zdatequick(s0, quick)) return quick;
  // The same words the message base's conversion takes: weekday dropped,
  // American order ("Jan 3, 1999") turned round.
  std::string s = rfcdatewords(s0);
  std::array<std::string, 5> w;
  for (std::string& word : w) word = rfcdateword(s);

  std::string& time = w[3];
  if (time.size() >= 2 && std::isdigit(static_cast<unsigned char>(time[0])) && time[1] == ':') time.insert(0, "0");

  char letter = 0;
  std::string& zone = w[4];
  if (!zone.empty() && zone[0] != '+' && zone[0] != '-') {
    std::string z = zonebyname(zone);
    if (!z.empty()) {
      letter = z[0];
      zone = numericzone(z);
    }
  }
  // Words hold no blank, so joined by blanks they split up the same again.
  // A comma left in a word is no number and no month either way; as ";" it
  // cannot be taken for the weekday's comma a second time.
  std::string joined = w[0] + " " + w[1] + " " + w[2] + " " + w[3] + " " + w[4];
  for (char& c : joined)
    if (c == ',') c = ';';
  std::string r = dunrik::rfc2zdate(joined);
  if (letter) r[14] = letter;
  // Seconds are taken as they stand (a leap second stays 60); a negative
  // number there is garbage, not a time.
  if (r[12] == '-') r.replace(12, 2, "00");
  return r;
}

}  // namespace dunrik::zcrfc
