/*
 * Converts numbers, times and fields of text to and from printable byte strings, with small
 * arithmetic, parity and byte-order routines beside them. Real numbers go through fixed() and
 * padleft(), and the dotted and zero-filled forms then rework that padded text by position. In the
 * other direction ival() parses decimal, hexadecimal and time fields, while octval() and rval() do
 * their own parsing. Nothing is kept between calls; time() and date() each read the clock anew.
 */
#include "base/numfmt.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/upcalls.h"
#include "base/strings.h"

namespace dunrik {

std::tm localnow()
{
  std::time_t now = wallclock();
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

namespace {

// Fixed-point text of r with nk decimals; locale-independent, so a German
// locale set for the terminal never turns the point into a comma.
std::string fixed(double r, int nk)
{
  if (nk < 0) nk = 0;
  if (!std::isfinite(r)) return std::isnan(r) ? "Nan" : (r < 0 ? "-Inf" : "+Inf");
  char buf[400];
  // The largest double needs 309 digits, a sign and a point, which leaves room for at least 89
  // decimals in buf; a text that does not fit comes back as "0".
  auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, nk);
  if (res.ec != std::errc()) return "0";
  return std::string(buf, res.ptr);
}

std::string padleft(std::string s, int width)
{
  // The size is compared as int, so a negative width leaves s as it is instead of turning into a
  // huge unsigned one.
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
  return s;
}

// Two characters from position pos read as a number (for time texts).
int32_t field(std::string_view s, int pos, int len)
{
  return ival(copystr(s, pos, len));
}

}  // namespace

std::string strs(int32_t l) { return std::to_string(l); }

std::string strsn(int32_t l, int n) { return padleft(strs(l), n); }

std::string strsr(double r, int nk) { return fixed(r, nk); }

std::string strsrn(double r, int vk, int nk)
{
  return padleft(fixed(r, nk), nk > 0 ? vk + nk + 1 : vk);
}

std::string strsrnp(double r, int vk, int nk)
{
  std::string s = strsrn(r, vk, nk);
  std::string tail = nk > 0 ? rightstr(s, nk) : std::string();
  // The cuts skip leading blanks, whose place the dots take. With vk = 9 and nk = 2, 1234567.5
  // arrives as two blanks and 1234567.50; the cuts take 1, 234 and 567 and give 1.234.567,50,
  // again 12 characters.
  if (r >= 1000000)
    s = copystr(s, 3, vk - 8) + "." + copystr(s, vk - 5, 3) + "." + copystr(s, vk - 2, 3) + "," + tail;
  else if (r >= 1000)
    s = copystr(s, 2, vk - 4) + "." + copystr(s, vk - 2, 3) + "," + tail;
  else
    s = copystr(s, 1, vk) + "," + tail;
  if (!s.empty() && s.back() == ',') {
    s.pop_back();
    s.insert(0, 1, ' ');
  }
  return s;
}

std::string formi(int32_t i, int n)
{
  std::string s = strs(i);
  if (static_cast<int>(s.size()) < n) s.insert(0, n - s.size(), '0');
  return s;
}

std::string formr(double r, int vk, int nk)
{
  std::string s = padleft(fixed(r, nk), vk + nk + (nk >= 1 ? 1 : 0));
  for (char& c : s) {
    if (c != ' ') break;
    c = '0';
  }
  return s;
}

std::string hex(int32_t l, int n)
{
  static const char digits[] = "0123456789ABCDEF";
  uint32_t v = static_cast<uint32_t>(l);
  std::string s;
  do {
    s.insert(s.begin(), digits[v & 15]);
    v >>= 4;
  } while (v != 0);
  if (static_cast<int>(s.size()) < n) s.insert(0, n - s.size(), '0');
  return s;
}

std::string bin(int32_t l, int n)
{
  std::string s;
  uint32_t v = static_cast<uint32_t>(l);
  // Shifting a 32-bit value by 32 or more is undefined, so positions above bit 31 are written as 0
  // without a shift.
  for (int i = n - 1; i >= 0; --i)
    s += (i < 32 && ((v >> i) & 1)) ? '1' : '0';
  return s;
}

std::string time()
{
  std::tm tm = localnow();
  return formi(tm.tm_hour, 2) + ":" + formi(tm.tm_min, 2) + ":" + formi(tm.tm_sec, 2);
}

std::string date()
{
  std::tm tm = localnow();
  return formi(tm.tm_mday, 2) + "." + formi(tm.tm_mon + 1, 2) + "." + formi(tm.tm_year + 1900, 4);
}

int32_t ival(std::string_view s)
{
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  bool hexa = i < s.size() && s[i] == '$';
  if (hexa) ++i;
  if (i >= s.size()) return 0;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    unsigned char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hexa && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (hexa && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return 0;
    v = v * (hexa ? 16 : 10) + d;
    // Tested after each digit: v is at most FFFFFFFFh before the next step, so times 16 plus 15
    // cannot overflow 64 bits however long the text is.
    if (v > 0xFFFFFFFFull) return 0;
  }
  // Hexadecimal fills all 32 bits: $FFFFFFFF is -1, and -$1 is negated as unsigned to the same
  // pattern.
  if (hexa) {
    uint32_t u = static_cast<uint32_t>(v);
    return static_cast<int32_t>(neg ? 0u - u : u);
  }
  // The negative side reaches one further: -2147483648 is accepted, 2147483648 gives 0.
  if (neg) return v > 0x80000000ull ? 0 : static_cast<int32_t>(-static_cast<int64_t>(v));
  return v > 0x7FFFFFFFull ? 0 : static_cast<int32_t>(v);
}

double rval(std::string_view s)
{
  std::string t = trim(s);
  std::size_t start = (!t.empty() && t[0] == '+') ? 1 : 0;
  // from_chars takes no plus sign, so it is skipped above; without this test "+-5" would then be
  // read as -5.
  if (start == 1 && t.size() > 1 && t[1] == '-') return 0;
  double v = 0;
  auto res = std::from_chars(t.data() + start, t.data() + t.size(), v);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return 0;
  return v;
}

int32_t hexval(std::string_view s) { return ival("$" + trim(s)); }

int32_t octval(std::string_view s)
{
  std::string t = trim(s);
  bool neg = !t.empty() && t[0] == '-';
  if (neg) t.erase(0, 1);
  int64_t sum = 0;
  for (unsigned char c : t) {
    sum = sum * 8 + (static_cast<int>(c) - 48);
    if (sum > 0x7FFFFFFF || sum < -0x80000000ll) return 0;
  }
  if (sum < 0) return 0;
  return static_cast<int32_t>(neg ? -sum : sum);
}

// The prefix must be the very first character: "010" is 8, but "-010" goes to ival() and is -10.
int32_t cval(std::string_view s)
{
  if (s.substr(0, 2) == "0x") return hexval(s.substr(2));
  if (!s.empty() && s[0] == '0') return octval(s.substr(1));
  return ival(s);
}

bool isnum(std::string_view s)
{
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int32_t timediff(std::string_view t1, std::string_view t2)
{
  auto secs = [](std::string_view t) {
    return field(t, 1, 2) * 3600 + field(t, 4, 2) * 60 + ival(rightstr(t, 2));
  };
  // Comparing bytes orders the times only when both have two-digit fields. 12:00:10 and 11:59:50
  // give 43210 - 43190 = 20; across midnight t1 is the smaller text and the result is 0.
  return t1 > t2 ? secs(t1) - secs(t2) : 0;
}

std::string forms(std::string_view s, int n)
{
  if (n <= 0) return std::string();
  std::string r(s.substr(0, n));
  r.resize(n, ' ');
  return r;
}

std::string rforms(std::string_view s, int n)
{
  if (n <= 0) return std::string();
  if (static_cast<int>(s.size()) >= n) return std::string(s.substr(s.size() - n));
  return padleft(std::string(s), n);
}

std::string center(std::string_view s, int n)
{
  int len = static_cast<int>(s.size());
  if (len < n - 1) return sp((n - len) / 2) + std::string(s) + sp((n - len - 1) / 2);
  return copystr(s, 1, n);
}

std::string sp(int n) { return dup(n, ' '); }

std::string dup(int n, char c) { return n > 0 ? std::string(n, c) : std::string(); }

std::string hbar(int len) { return "\xC3" + dup(len - 2, '\xC4') + "\xB4"; }

int32_t min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t max(int32_t a, int32_t b) { return a > b ? a : b; }
double minr(double a, double b) { return a < b ? a : b; }
double maxr(double a, double b) { return a > b ? a : b; }
std::string mins(std::string_view a, std::string_view b) { return std::string(a < b ? a : b); }
std::string maxs(std::string_view a, std::string_view b) { return std::string(a > b ? a : b); }

int32_t minmax(int32_t x, int32_t min, int32_t max)
{
  return x < min ? min : (x > max ? max : x);
}

double minmaxr(double x, double min, double max)
{
  return x < min ? min : (x > max ? max : x);
}

int32_t sgn(int32_t x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }
int32_t sgnr(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

double hoch(double r, int n)
{
  double p = 1;
  for (int i = 0; i < n; ++i) p *= r;
  return p;
}

double round(double r, int nk)
{
  double f = hoch(10, nk);
  // 1.25 to one decimal: 12.5 + 0.5 = 13, so 1.3. With nk below 1 the factor is 1 and r is rounded
  // to a whole number.
  return std::trunc(r * f + 0.5) / f;
}

void incr(double& r1, double r2) { r1 += r2; }

double nan() { return std::bit_cast<double>(uint64_t{0x7FFFFFFFFFFFFFFFull}); }

bool isnan(double d)
{
  return (std::bit_cast<uint64_t>(d) & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

void setparity(uint8_t& b, bool even)
{
  int ones = std::popcount(static_cast<unsigned>(b & 0x7F));
  // Bit 7 is left out of the count, so an old parity bit has no effect. 41h has two ones: it stays
  // 41h for even and becomes C1h for odd parity.
  bool set = (ones % 2 == 1) == even;
  b = static_cast<uint8_t>((b & 0x7F) | (set ? 0x80 : 0));
}

int32_t qsum(std::string_view s)
{
  int32_t sum = 0;
  for (unsigned char c : s) sum += c;
  return sum;
}

int32_t intqsum(int32_t l)
{
  int32_t sum = 0;
  // The remainder takes the sign of l, so -123 gives -6.
  for (; l != 0; l /= 10) sum += l % 10;
  return sum;
}

uint16_t swap16(uint16_t w) { return static_cast<uint16_t>((w >> 8) | (w << 8)); }

uint32_t swap32(uint32_t l)
{
  return (l >> 24) | ((l >> 8) & 0xFF00u) | ((l << 8) & 0xFF0000u) | (l << 24);
}

}  // namespace dunrik
