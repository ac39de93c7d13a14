// Two small text helpers for messages and names in code page 437: filling
// the placeholders of a resource text with several values, and trimming a
// text without losing the characters that code page 437 keeps in its
// control range. Header only; what they return is the caller's.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace dunrik {

// s with its "%s" placeholders filled by values, left to right; a value is
// never searched for placeholders itself (a file name holding "%s" stays
// as it is). Placeholders without a value stay; values without one are
// dropped.
inline std::string reps(std::string_view s, std::initializer_list<std::string_view> values)
{
  std::string out;
  std::size_t from = 0;
  for (std::string_view v : values) {
    const std::size_t p = s.find("%s", from);
    if (p == std::string_view::npos) break;
    out += s.substr(from, p - from);
    out += v;
    from = p + 2;
  }
  out += s.substr(from);
  return out;
}

// Whether a byte of a text in code page 437 (a name, a subject) is a
// control character. 14h and 15h are the pilcrow and the section sign
// there, which Latin-1 and Unicode text bring along: they are text.
inline bool textcontrol(char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\x14' && c != '\x15'; }

// The text without blanks and control characters at its ends.
inline std::string trimtext(std::string_view s)
{
  auto cut = [](char c) { return c == ' ' || textcontrol(c); };
  std::size_t b = 0, e = s.size();
  while (b < e && cut(s[b])) ++b;
  while (e > b && cut(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace dunrik
