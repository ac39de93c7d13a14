/*
 * Splits UUCP command and reply lines into records by taking blank-separated tokens off the front
 * of a working copy. Both parsers reset the record first, so one object can serve many lines
 * without old values showing through. The number fields then go through the conversions at the
 * end.
 */
#include "transport/uucp_cmd.h"

#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"

namespace dunrik {

namespace {

constexpr std::string_view kDelims = " \t\n";

std::string nexttoken(std::string& s) { return gettokenc(s, kDelims); }

}  // namespace

void TUUCPCommand::parse(std::string_view line)
{
  *this = TUUCPCommand();
  std::string s(line);
  cmd = nexttoken(s);
  if (cmd != "S" && cmd != "R" && cmd != "X" && cmd != "E" && cmd != "H") return;
  src = nexttoken(s);
  dest = nexttoken(s);
  user = nexttoken(s);
  opts = nexttoken(s);
  // Without an options token that starts with "-", parsing ends here and the later fields keep
  // their defaults.
  if (opts.empty() || opts[0] != '-') {
    opts.clear();
    return;
  }
  opts.erase(0, 1);
  if (cmd == "R") {
    std::string t = nexttoken(s);
    // The word "dummy" stands before a size, as in "R a b u - dummy 2048"; otherwise mode, notify,
    // temporary name and restart position follow.
    if (t == "dummy") {
      size = fposval(nexttoken(s));
    } else {
      mode = modeval(nexttoken(s));
      ntfy = nexttoken(s);
      temp = nexttoken(s);
      restart = fposval(nexttoken(s));
    }
  } else if (cmd == "S" || cmd == "E") {
    temp = nexttoken(s);
    mode = modeval(nexttoken(s));
    ntfy = nexttoken(s);
    size = fposval(nexttoken(s));
    if (cmd == "E") exec = s;
  }
}

bool TUUCPResponse::parse(std::string_view line)
{
  *this = TUUCPResponse();
  if (line.empty()) return false;
  cmd = std::string(1, line[0]);
  ok = line.size() > 1 && line[1] == 'Y';
  std::string s(line);
  std::string first = nexttoken(s);
  // "SN7" leaves "7" after two characters, so the reason is 7; a bare "SY" gives 0.
  reason = first.size() > 2 ? ival(first.substr(2)) : 0;
  if (cmd == "S") {
    restart = fposval(nexttoken(s));
  } else if (cmd == "R") {
    mode = modeval(nexttoken(s));
    restart = fposval(nexttoken(s));
  }
  return ok;
}

std::string TUUCPResponse::reasonmsg() const
{
  // Reason 7 reads entry 107; numbers without their own text, such as 3, share entry 100.
  const bool known = reason == 2 || (reason >= 4 && reason <= 10);
  return getres2(kUUCPResPage, 100 + (known ? reason : 0));
}

int32_t modeval(std::string_view text)
{
  int32_t m = cval(text);
  return m > 511 ? ival(text) : m;
}

std::string modestr(int32_t m)
{
  std::string s = "0";
  s += static_cast<char>('0' + ((m >> 6) & 7));
  s += static_cast<char>('0' + ((m >> 3) & 7));
  s += static_cast<char>('0' + (m & 7));
  return s;
}

int32_t fposval(std::string_view text) { return text.empty() ? -1 : cval(text); }

}  // namespace dunrik
