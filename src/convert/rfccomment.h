// Comments of RFC 822 header values: text in parentheses, which may nest,
// does not count inside quoted strings, and escapes with a backslash.
#pragma once

#include <string>
#include <string_view>

namespace dunrik {

// source without its comments. Blanks around a removed comment stay ("a
// (x) b" gives "a  b"); a comment that is never closed stays; a backslash
// protects the character after it (both stay). Never fails.
std::string rfcremovecomments(std::string_view source);

}  // namespace dunrik
