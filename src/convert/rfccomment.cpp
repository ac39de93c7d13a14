#include "convert/rfccomment.h"

namespace dunrik {

std::string rfcremovecomments(std::string_view source)
{
  // The result is written as the source is read: a comment, once closed,
  // is cut from what was written (an unclosed one stays), so that a value
  // of many comments takes linear time.
  if (source.find('(') == std::string_view::npos) return std::string(source);
  std::string r;
  r.reserve(source.size());
  bool inquotes = false;
  int depth = 0;       // a stray ")" makes it negative
  size_t start = 0;    // where the "(" of the open outermost comment was written
  size_t i = 0;
  while (i < source.size()) {
    char c = source[i];
    if (c == '\\') {
      // The escaped character goes with its backslash.
      r.append(source.substr(i, 2));
      i += 2;
      continue;
    }
    if (c == '"') {
      if (depth <= 0) inquotes = !inquotes;
    } else if (c == '(' && !inquotes) {
      if (depth <= 0) {
        depth = 1;
        start = r.size();
      } else {
        ++depth;
      }
    } else if (c == ')' && !inquotes) {
      if (depth == 1) {
        r.resize(start);
        ++i;
        depth = 0;
        continue;
      }
      --depth;
    }
    r += c;
    ++i;
  }
  return r;
}

}  // namespace dunrik
