/*
 * Expands progress formats with their arguments and passes progress lines to a netcall's sink and
 * the debug log. formatline parses each directive and picks its argument, directive converts that
 * argument to text, and formatline then pads it to the width. An argument of the wrong kind falls
 * back to its plain text. The timer functions at the end attach a deadline callback to a line or
 * remove it.
 */
#include "transport/netcall.h"

#include <cinttypes>
#include <cstdio>

#include "base/debug.h"
#include "base/resource.h"

namespace dunrik {

namespace {

// fmt must take its precision as ".*", since prec is passed ahead of v.
std::string cformat(const char* fmt, double v, int prec)
{
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, prec, v);
  return buf;
}

// Groups the integer digits of a fixed-point text with ",".
std::string thousands(std::string s)
{
  std::size_t start = (!s.empty() && s[0] == '-') ? 1 : 0;
  std::size_t end = s.find('.');
  if (end == std::string::npos) end = s.size();
  // Working from the right keeps the positions still to come valid: "-1234567.50" becomes
  // "-1234,567.50", then "-1,234,567.50". The sign is not counted as a digit.
  for (std::size_t i = end; i > start + 3; i -= 3) s.insert(i - 3, ",");
  return s;
}

std::string argtext(const FmtArg& a)
{
  const auto& v = a.value();
  if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v)) return cformat("%.*g", *d, 15);
  return std::get<std::string>(v);
}

std::string directive(char type, const FmtArg* a, int prec)
{
  if (!a) return {};
  const auto& v = a->value();
  const int64_t* i = std::get_if<int64_t>(&v);
  const double* d = std::get_if<double>(&v);
  switch (type) {
    case 'd':
    case 'u':
    case 'x': {
      if (!i) return argtext(*a);
      int64_t n = *i;
      bool neg = type == 'd' && n < 0;
      // Negating in unsigned arithmetic also holds for the smallest int64_t, whose magnitude has
      // no signed form. "u" keeps the low 32 bits, so -1 gives 4294967295, while "x" keeps all 64.
      uint64_t m = type == 'd' ? (neg ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n))
                               : static_cast<uint64_t>(type == 'u' ? static_cast<uint32_t>(n) : n);
      char buf[32];
      std::snprintf(buf, sizeof buf, type == 'x' ? "%" PRIX64 : "%" PRIu64, m);
      std::string digits = buf;
      // The precision counts digits without the sign: "%.3d" of -5 gives "-005".
      if (prec > 0 && static_cast<int>(digits.size()) < prec)
        digits.insert(0, static_cast<std::size_t>(prec) - digits.size(), '0');
      return neg ? "-" + digits : digits;
    }
    case 'e':
    case 'f':
    case 'g':
    case 'n':
    case 'm': {
      if (!i && !d) return argtext(*a);
      double x = d ? *d : static_cast<double>(*i);
      // Here the precision means significant digits, one of which stands before the point, hence
      // the minus one.
      if (type == 'e') return cformat("%.*E", x, (prec < 0 ? 15 : std::max(prec, 1)) - 1);
      if (type == 'g') return cformat("%.*G", x, prec < 0 ? 15 : std::max(prec, 1));
      // The cap of 18 decimals keeps even the largest double within cformat's buffer.
      std::string s = cformat("%.*f", x, prec < 0 ? 2 : std::min(prec, 18));
      return type == 'f' ? s : thousands(s);
    }
    case 's': {
      std::string s = argtext(*a);
      if (prec >= 0 && static_cast<int>(s.size()) > prec) s.resize(static_cast<std::size_t>(prec));
      return s;
    }
    default:
      return argtext(*a);
  }
}

}  // namespace

const char* msgclassname(TMsgClass c)
{
  static const char* const names[] = {"mcDefault", "mcDebug",
                                      "mcVerbose", "mcInfo",  "mcError", "mcFatal", "mcPanic"};
  int i = static_cast<int>(c);
  return i >= 0 && i <= 6 ? names[i] : "mcDefault";
}

std::string formatline(std::string_view f, const FmtArgs& args)
{
  std::string out;
  std::size_t next = 0;
  for (std::size_t p = 0; p < f.size(); ++p) {
    if (f[p] != '%') {
      out += f[p];
      continue;
    }
    if (p + 1 < f.size() && f[p + 1] == '%') {
      out += '%';
      ++p;
      continue;
    }
    std::size_t q = p + 1;
    auto number = [&](int& n) {
      bool any = false;
      n = 0;
      while (q < f.size() && f[q] >= '0' && f[q] <= '9') {
        // Stops growing below 1000000, so a long run of digits is consumed without overflowing.
        if (n < 100000) n = n * 10 + (f[q] - '0');
        ++q;
        any = true;
      }
      return any;
    };
    int n = 0;
    std::size_t save = q;
    // Digits are an index only when ":" follows; otherwise they are read again as the width. After
    // "%1:s" a plain "%s" takes argument 2.
    if (number(n) && q < f.size() && f[q] == ':') {
      next = static_cast<std::size_t>(n);
      ++q;
    } else {
      q = save;
    }
    bool left = false;
    if (q < f.size() && f[q] == '-') {
      left = true;
      ++q;
    }
    int width = 0, prec = -1;
    number(width);
    if (q < f.size() && f[q] == '.') {
      ++q;
      number(prec);
    }
    if (q >= f.size()) {
      out.append(f.substr(p));
      break;
    }
    char type = static_cast<char>(f[q] | 0x20);
    const FmtArg* a = next < args.size() ? &args[next] : nullptr;
    ++next;
    std::string s = directive(type, a, prec);
    // The width never shortens a text, and a missing argument still yields its blanks.
    if (static_cast<int>(s.size()) < width)
      s.insert(left ? s.size() : 0, static_cast<std::size_t>(width) - s.size(), ' ');
    out += s;
    p = q;
  }
  return out;
}

NetcallText::operator std::string() const { return getres2(31200, line); }

std::string loginrefused(const std::string& box) { return formatline(getres2(11100, 1), {box}); }

void bindtimer(TCommStream& line, const TTimer& timer)
{
  line.setdeadline([&timer] { return timer.deadline(); });
}

void unbindtimer(TCommStream& line) { line.setdeadline(nullptr); }

void TNetcall::output(TMsgClass cls, const std::string& format, const FmtArgs& args)
{
  // The sink gets the format unexpanded; only the debug line is expanded here.
  if (progressoutput) progressoutput->writefmt(cls, format, args);
  if (!format.empty())
    debuglog("netcall",
             std::string("Output ") + msgclassname(cls) + ": " + formatline(format, args), 3);
}

}  // namespace dunrik
