/*
 * Matches a configuration line's key against alternative spellings and converts the text after "="
 * into a typed variable. The getters find the key through scomp(), most of them by way of value(),
 * which also cuts out the value text. The integer getters then share getnumber(), which hands
 * cfgnumber() the limits of the target type. A getter writes its output only on success, so
 * callers can preset defaults and try one key after another on the same line.
 */
#include "app/cfgline.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/path.h"

namespace dunrik {

namespace {

// The cast matters where char is signed: bytes above 127 would otherwise be negative and be
// stripped as blanks.
bool isblankctl(char ch) { return static_cast<unsigned char>(ch) <= ' '; }

// The result points into the caller's text, so it must not outlive it.
std::string_view stripview(std::string_view s)
{
  while (!s.empty() && isblankctl(s.front())) s.remove_prefix(1);
  while (!s.empty() && isblankctl(s.back())) s.remove_suffix(1);
  return s;
}

// The value after "=" when the key matches; nullopt-like false otherwise.
bool value(const std::string& su, std::string_view v, std::string_view& val)
{
  std::size_t p;
  if (!scomp(su, v, p)) return false;
  // This view refers to su itself; the getters use it up before they return.
  val = std::string_view(su).substr(p + 1);
  return true;
}

template <class T>
bool getnumber(const std::string& su, std::string_view v, T& var)
{
  std::string_view val;
  if (!value(su, v, val)) return false;
  int64_t n;
  if (!cfgnumber(val, std::numeric_limits<T>::is_signed, std::numeric_limits<T>::min(),
                 std::numeric_limits<T>::max(), n))
    return false;  // refused: the variable keeps its value (the default)
  // The cast loses nothing, since cfgnumber() has already checked n against the limits of T: "256"
  // for a uint8_t never gets here.
  var = static_cast<T>(n);
  return true;
}

}  // namespace

std::string cfgstrip(std::string_view s) { return std::string(stripview(s)); }

std::string cfgupper(std::string_view s) { return fnupper(s); }

bool scomp(const std::string& su, std::string_view v, std::size_t& p)
{
  p = su.find('=');
  if (p == std::string::npos) return false;
  const std::string_view key = std::string_view(su).substr(0, p);
  for (;;) {
    const std::size_t bar = v.find('|');
    // Only the alternative is trimmed and upper-cased here; su must already be upper-case, and a
    // blank before its "=" prevents a match.
    if (cfgupper(stripview(v.substr(0, bar))) == key) return true;
    if (bar == std::string_view::npos) return false;
    v.remove_prefix(bar + 1);
  }
}

bool cfgnumber(std::string_view text, bool sign, int64_t lo, int64_t hi, int64_t& value)
{
  text = stripview(text);
  bool negative = false;
  // The sign comes before the "$", so "-$10" gives -16. For unsigned kinds a sign falls through to
  // the digit loop and is refused.
  if (sign && !text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  // Saturates far beyond every kind, so a long row of digits stays large.
  constexpr int64_t kCap = int64_t{1} << 40;
  int64_t n = 0;
  for (char ch : text) {
    int d;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (base == 16 && ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    else if (base == 16 && ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else return false;
    n = n * base + d;
    // Capping after each digit keeps n * base far below the int64_t limit, and the capped value
    // still fails the range check of a 32-bit kind.
    if (n > kCap) n = kCap;
  }
  if (negative) n = -n;
  if (n < lo || n > hi) return false;
  value = n;
  return true;
}

bool getb(const std::string& su, std::string_view v, uint8_t& b) { return getnumber(su, v, b); }
bool geti(const std::string& su, std::string_view v, int32_t& i) { return getnumber(su, v, i); }
bool geti16(const std::string& su, std::string_view v, int16_t& i) { return getnumber(su, v, i); }
bool getw(const std::string& su, std::string_view v, uint16_t& w) { return getnumber(su, v, w); }
bool getl(const std::string& su, std::string_view v, int32_t& l) { return getnumber(su, v, l); }

bool getr(const std::string& su, std::string_view v, double& r)
{
  std::string_view val;
  if (!value(su, v, val)) return false;
  const std::string t(stripview(val));
  char* end = nullptr;
  const double d = t.empty() ? 0 : std::strtod(t.c_str(), &end);
  // Comparing end with the end of the text refuses trailing characters such as "1.5x"; isfinite()
  // refuses overflow and "INF".
  if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(d)) return false;
  r = d;
  return true;
}

bool getc(const std::string& su, std::string_view v, char& c)
{
  std::string_view val;
  if (!value(su, v, val) || val.empty()) return false;
  // Taken from su, so a letter arrives upper-cased.
  c = val.front();
  return true;
}

bool getx(const std::string& su, std::string_view v, bool& b)
{
  std::string_view val;
  if (!value(su, v, val) || val.empty()) return false;
  if (val.front() == 'J') b = true;
  else if (val.front() == 'N') b = false;
  else return false;
  return true;
}

bool gets(const std::string& s, const std::string& su, std::string_view v, std::string& out)
{
  std::size_t p;
  if (!scomp(su, v, p)) return false;
  // p was found in su but indexes s, so both must be the same line with equal length; s keeps the
  // original case.
  out = s.substr(p + 1);
  return true;
}

std::string cfgloggable(std::string_view line)
{
  const std::size_t end = line.find_first_of("= \t");
  if (end == std::string_view::npos) return std::string(line);
  const std::string key = cfgupper(line.substr(0, end));
  bool secret = false;
  for (const char* part : {"PASSW", "KENNW", "PWD", "SECRET", "TOKEN"})
    if (key.find(part) != std::string::npos) secret = true;
  // These short parts count only at the end of the key: "AreaPW=x" becomes "AreaPW=***".
  for (const char* tail : {"PW", "KEY"}) {
    const std::string_view t(tail);
    if (key.size() >= t.size() && key.compare(key.size() - t.size(), t.size(), t) == 0) secret = true;
  }
  if (!secret) return std::string(line);
  return std::string(line.substr(0, end + 1)) + "***";
}

char jnf(bool b) { return b ? 'J' : 'N'; }

}  // namespace dunrik
