// Reading one line of a configuration file: a key, "=" and a value. The
// main configuration file and the server parameter files share these.
//
// Each getter takes the line upper-cased (su, ASCII letters only), the key
// (or several alternatives separated by "|", in any case) and the variable
// to fill; gets also takes the line as read. A getter returns true when
// the line's key is one of the alternatives and the value was accepted.
//
// Numbers: the text after "=" without surrounding blanks, decimal or
// hexadecimal after "$"; a sign only for the signed kinds. An empty or
// malformed number, or one outside the range of its kind, leaves the
// variable as it was (the default) and gives false: the line then counts
// as unrecognised and is kept, and the value is never changed behind the
// user's back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dunrik {

// The line without leading and trailing blanks and control characters.
std::string cfgstrip(std::string_view s);
// The line with the letters a-z upper-cased.
std::string cfgupper(std::string_view s);

// Whether the key of su (the text before its first "=") is one of the
// alternatives of v; p is the index of that "=" (npos when there is none:
// the key is then empty and matches nothing).
bool scomp(const std::string& su, std::string_view v, std::size_t& p);

bool getb(const std::string& su, std::string_view v, uint8_t& b);
bool getc(const std::string& su, std::string_view v, char& c);
bool geti(const std::string& su, std::string_view v, int32_t& i);
bool geti16(const std::string& su, std::string_view v, int16_t& i);
bool getw(const std::string& su, std::string_view v, uint16_t& w);
bool getl(const std::string& su, std::string_view v, int32_t& l);
bool getr(const std::string& su, std::string_view v, double& r);
// Flags: "J" true, "N" false, the character right after "=" (either case).
bool getx(const std::string& su, std::string_view v, bool& b);
// Everything after the first "=" of s, as read.
bool gets(const std::string& s, const std::string& su, std::string_view v, std::string& out);

// A number as the getters read it (decimal, "$" hexadecimal, a sign when
// signed); false when malformed or outside lo..hi.
bool cfgnumber(std::string_view text, bool sign, int64_t lo, int64_t hi, int64_t& value);

// A line as it may reach a log or a box: when its key (the text before
// "=" or the first blank) names a password, a key or another secret, what
// follows the key is shown as "***".
std::string cfgloggable(std::string_view line);

// "J" for true, "N" for false: how flags are written.
char jnf(bool b);

}  // namespace dunrik
