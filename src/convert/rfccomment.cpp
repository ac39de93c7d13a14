#include "convert/rfccomment.h"

namespace dunrik {

std::string rfcremovecomments(std::string_view source)
{
  std::string r(source);
  bool inquotes = false;
  int depth = 0;       // a stray ")" makes it negative
  size_t start = 0;    // the "(" of the open outermost comment
  size_t i = 0;
  while (i < r.size()) {
    char c = r[i];
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (c == '"') {
      if (depth <= 0) inquotes = !inquotes;
    } else if (c == '(' && !inquotes) {
      if (depth <= 0) {
        depth = 1;
        start = i;
      } else {
        ++depth;
      }
    } else if (c == ')' && !inquotes) {
      if (depth == 1) {
        r.erase(start, i - start + 1);
        i = start;
        depth = 0;
        continue;
      }
      --depth;
    }
    ++i;
  }
  return r;
}

}  // namespace dunrik
