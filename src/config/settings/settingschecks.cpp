/*
 * Judges and tidies the text of single form fields, working in place through the reference each
 * check gets. Some checks only rewrite, some only judge, and the charset check does both. The two
 * program checks share one lookup that reports a missing program itself; the URL and environment
 * checks raise their own error, while the time zone, charset and delay checks refuse without a
 * message. No state is kept between calls.
 */
#include "config/settings/settingschecks.h"

#include <algorithm>
#include <cctype>

#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "dwlib/charsets/charset.h"

namespace dunrik {

namespace {

bool alldigits(std::string_view s)
{
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The program named by s can be run; error 206 when not.
bool programfound(const std::string& s)
{
  if (executableexists(s)) return true;
  rfehler(206);
  return false;
}

}  // namespace

void testqc(std::string& s)
{
  if (trim(s).empty()) s = "> ";
}

bool testbrett(std::string& s)
{
  if (!s.empty() && s[0] != '/') s.insert(0, "/");
  return true;
}

bool testtimezone(std::string& s)
{
  const std::size_t colon = s.find(':');
  // One past the length of the part before the colon, so 4 or 5 means one or two hour digits:
  // "W+2" gives 4, "S+10:30" gives 5.
  const std::size_t p = colon == std::string::npos ? s.size() + 1 : colon + 1;  // 1-based
  if (colon != std::string::npos && s.find(':', colon + 1) != std::string::npos) return false;
  if (p != 4 && p != 5) return false;
  if (s.size() < 3) return false;
  if (s[0] != 'S' && s[0] != 'W') return false;
  if (s[1] != '+' && s[1] != '-') return false;
  // Skips letter and sign; the test of p above makes this exactly one or two characters.
  const std::string_view hours = std::string_view(s).substr(2, p - 3);
  if (!alldigits(hours)) return false;
  const int h = ival(hours);
  if (h > 13) return false;  // the sign does not change the bound
  if (colon == std::string::npos) return true;
  const std::string_view minutes = std::string_view(s).substr(colon + 1);
  if (!alldigits(minutes)) return false;
  return ival(minutes) <= 59;
}

bool testpostanschrift(std::string& s)
{
  std::replace(s.begin(), s.end(), ',', ';');
  return true;
}

bool testurl(std::string& s)
{
  if (s.empty()) return true;
  const std::size_t colon = s.find(':');
  const std::string scheme = colon == std::string::npos ? std::string() : lower437(s.substr(0, colon + 3));
  if (scheme == "http://" || scheme == "https://") return true;
  rfehler(220);
  return false;
}

bool testexecutable(std::string& s)
{
  debuglog("dw2c", "testexecutable for: <" + s + ">", 4);
  return s.empty() || programfound(s);
}

bool testexist_st(std::string& s)
{
  debuglog("dw2c", "testexist_st for: <" + s + ">", 4);
  // Works on a copy, so the field keeps its "*" and its blanks.
  std::string prog = trim(s);
  if (prog.empty()) return true;
  if (prog[0] == '*') prog.erase(0, 1);
  return programfound(prog);
}

std::function<bool(std::string&)> unlesskept(const std::string& initial, std::function<bool(std::string&)> check)
{
  // The start text is captured by value, so the result may outlive the caller's string. On a match
  // the check is not run at all: no error appears and nothing is rewritten.
  return [initial, check = std::move(check)](std::string& s) { return s == initial || check(s); };
}

bool testvalidcharset(std::string& s)
{
  if (!isknowncharset(s)) return false;
  s = mimecharsetcanonicalname(s);
  return true;
}

bool testenv(std::string& s)
{
  const int n = ival(trim(s));
  if (n >= 1 && n <= 127) {
    rfehler(207);
    return false;
  }
  return true;
}

bool scstest(std::string& s)
{
  const int n = ival(trim(s));
  return n == 0 || n >= 5;
}

}  // namespace dunrik
