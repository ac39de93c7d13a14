#include "convert/rfcdatez.h"

#include <array>
#include <cctype>

#include "base/strings.h"
#include "msgbase/rfcdate.h"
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
