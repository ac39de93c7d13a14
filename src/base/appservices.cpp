/*
 * Helpers for dates, message IDs, phone numbers, text marks and file deletion. Dates travel as
 * text "YYMMDDhhmm" or packed into 32 bits: ixdat() packs, longdat() unpacks, and smdl() compares
 * two packed values. fdat(), ftime() and zdow() work on the text form, which zdate() makes from
 * the clock.
 */
#include "base/appservices.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "base/settings.h"
#include "base/uihooks.h"
#include "base/calendar.h"
#include "base/crc.h"
#include "base/debug.h"
#include "base/fatal.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "platform/path.h"

namespace dunrik {

namespace {

// Two characters from position pos read as decimal digits (code - 48 each,
// so other characters give odd values, as stored dates have always had).
int32_t pair(std::string_view s, int pos)
{
  // pos counts from 1 and is not checked here; the length test in ixdat() covers its calls.
  return (static_cast<unsigned char>(s[pos - 1]) - 48) * 10 + (static_cast<unsigned char>(s[pos]) - 48);
}

void removefile(const std::string& fn)
{
  if (std::remove(dospath(fn).c_str()) != 0) trfehler1(4, "\"" + fn + "\"", 30);
}

}  // namespace

std::string afile(uint8_t nr) { return "MPUFFER." + strs(nr); }

int32_t msgidindex(std::string_view id)
{
  std::string s(id);
  auto at = s.find('@');
  // Only the part after the first "@" is folded to upper case: "aB@host" and "aB@HOST" get the
  // same index, while the case before the "@" still counts.
  if (at != std::string::npos) s.replace(at + 1, std::string::npos, fnupper(s.substr(at + 1)));
  return crc32str(s);
}

bool is_qpc(std::string_view s) { return s.substr(0, 4) == "QPC:"; }
bool is_des(std::string_view s) { return s.substr(0, 4) == "DES:"; }
bool is_pmc(std::string_view s) { return s.substr(0, 9) == "*crypted*"; }

std::string fuser(std::string_view s)
{
  auto at = s.find('@');
  if (at == std::string_view::npos) return std::string(s);
  return std::string(s.substr(0, at)) + " @ " + std::string(s.substr(at + 1));
}

int32_t ixdat(std::string_view s)
{
  if (s.size() < 10) return 0;
  uint32_t year = pair(s, 1) & 0x7F;
  // Years count from 1900, so "25" becomes 125 and "70" stays 70.
  if (year < 70) year += 100;
  uint32_t month = pair(s, 3) & 0xFF;
  uint32_t day = pair(s, 5) & 0xFF;
  uint32_t hour = pair(s, 7) & 0x1F;
  uint32_t minute = pair(s, 9) & 0x3F;
  // "2503141530" packs as year 125, month 3, day 14, hour 15 and minute 30; the lowest four bits
  // stay zero. From year 128 (2028) on the top bit is set and the int32_t is negative.
  return static_cast<int32_t>(year << 24 | month << 20 | day << 15 | hour << 10 | minute << 4);
}

std::string longdat(int32_t d)
{
  uint32_t v = static_cast<uint32_t>(d);
  auto two = [](uint32_t field) { return formi(static_cast<int32_t>(field), 2); };
  return two((v >> 24) % 100) + two((v >> 20) & 15) + two((v >> 15) & 31) + two((v >> 10) & 31) +
         two((v >> 4) & 63);
}

int32_t ixdispdat(std::string_view s)
{
  // "14.03.25" becomes "2503140000", midnight of that day.
  return ixdat(rightstr(s, 2) + copystr(s, 4, 2) + copystr(s, 1, 2) + "0000");
}

bool smdl(int32_t a, int32_t b)
{
  // The comparison is unsigned because a signed one would sort dates from 2028 on before all
  // earlier ones. The shift ignores the lowest bit.
  return (static_cast<uint32_t>(a) >> 1) < (static_cast<uint32_t>(b) >> 1);
}

std::string fdat(std::string_view s)
{
  return copystr(s, 5, 2) + "." + copystr(s, 3, 2) + "." + copystr(s, 1, 2);
}

std::string ftime(std::string_view s) { return copystr(s, 7, 2) + ":" + copystr(s, 9, 2); }

std::string zdate()
{
  std::tm tm = localnow();
  return formi(tm.tm_year % 100, 2) + formi(tm.tm_mon + 1, 2) + formi(tm.tm_mday, 2) +
         formi(tm.tm_hour, 2) + formi(tm.tm_min, 2);
}

std::string zdow(std::string_view s)
{
  // The turn of the century matches ixdat(): "69" is 2069, "70" is 1970.
  int year = ival(copystr(s, 1, 2)) + 1900;
  if (year < 1970) year += 100;
  schalt(static_cast<uint16_t>(year));
  int n = dow(copystr(s, 5, 2) + "." + copystr(s, 3, 2) + "." + strs(year));
  return trim(copystr(_days_, (n - 1) * _daylen_ + 1, _daylen_));
}

void exchange(std::string& s, std::string_view r, std::string_view b)
{
  auto p = fnupper(s).find(fnupper(r));
  // Only the first match is replaced, whatever its letter case. The position found in the folded
  // copy is used in s, so folding must not change the length.
  if (p != std::string::npos) s.replace(p, r.size(), b);
}

bool testtelefon(std::string& s)
{
  bool messages = true;
  // A leading F9 byte asks for a check without error boxes; it is removed from the caller's text
  // as well.
  if (!s.empty() && s[0] == '\xF9') {
    messages = false;
    s.erase(0, 1);
  }
  // "+49-089" becomes "+49-89". The search starts over each time, so several zeros in a row all
  // go.
  for (auto p = s.find("+49-0"); p != std::string::npos; p = s.find("+49-0"))
    s.erase(p + 4, 1);
  int numbers = 0;
  bool ok = true;
  std::string rest = s;
  while (true) {
    std::string nr = gettoken(rest, " ");
    if (nr.empty()) break;
    ++numbers;
    bool v = nr.find('V') != std::string::npos;
    // Leading letters B, F, P and V are skipped. The rest needs one "+", at its start, and a digit
    // at its end; "V+49-89-12Q" passes as well, since V allows a final Q.
    std::size_t i = nr.find_first_not_of("BFPV");
    std::string_view num = i == std::string::npos ? std::string_view() : std::string_view(nr).substr(i);
    char last = num.empty() ? '\0' : num.back();
    bool good = !num.empty() && num[0] == '+' && num.find('+', 1) == std::string_view::npos &&
                ((last >= '0' && last <= '9') || (v && last == 'Q'));
    if (!good) ok = false;
  }
  if (!ok && messages) rfehler(numbers == 1 ? 211 : 212);
  return ok;
}

void interr(const std::string& text)
{
  debuglog("dw1", "Internal error: " + text, 1);
  fatalerror(text);
}

void _era(const std::string& fn)
{
  if (!fn.empty()) removefile(fn);
}

void safedeletefile(const std::string& filename)
{
  struct stat st;
  // A missing file is passed over quietly here, whereas _era() would report it, as removefile()
  // shows an error for any failed removal.
  if (filename.empty() || stat(dospath(filename).c_str(), &st) != 0) return;
  removefile(filename);
}

}  // namespace dunrik
