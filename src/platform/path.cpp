#include "platform/path.h"

namespace dunrik {

// Simple form until the case-insensitive lookup exists.
std::string dospath(std::string_view name)
{
  std::string p(name);
  if (p.size() >= 2 && p[1] == ':' && ((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z'))
    p.erase(0, 2);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

}  // namespace dunrik
