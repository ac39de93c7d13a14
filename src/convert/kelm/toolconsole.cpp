/*
 * Writes CP437 text to standard output, as UTF-8 if the locale variables name that encoding and
 * unchanged otherwise; toolwrite() finds this out once and keeps the answer.
 */
#include "convert/kelm/toolconsole.h"

#include <cstdio>

#include "base/strings.h"
#include "dwlib/charsets/charset_codec.h"
#include "platform/system.h"

namespace dunrik {

bool consoleisutf8()
{
  std::string loc;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    loc = getenv(var);
    // The first non-empty variable decides: with LC_ALL=C, a UTF-8 LANG no longer counts.
    if (!loc.empty()) break;
  }
  upstring(loc);
  return loc.find("UTF-8") != std::string::npos || loc.find("UTF8") != std::string::npos;
}

std::string consoletext(std::string_view cp437, bool utf8)
{
  if (!utf8) return std::string(cp437);
  const T8BitTable& table = gett8bittable(csCP437);
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto b = static_cast<unsigned char>(c);
    // ASCII bytes are the same in UTF-8.
    if (b < 0x80)
      out += c;
    else
      out += unicodetoutf8(table[b] ? table[b] : kReplacementChar);
  }
  return out;
}

void toolwrite(std::string_view cp437)
{
  static const bool utf8 = consoleisutf8();
  const std::string s = consoletext(cp437, utf8);
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

}  // namespace dunrik
