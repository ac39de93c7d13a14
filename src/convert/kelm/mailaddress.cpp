/*
 * Rejects a string with cheap searches for its separators first, then accepts it only when the
 * address mailstring() extracts equals the whole input.
 */
#include "convert/kelm/mailaddress.h"

#include "base/strings.h"

namespace dunrik {

bool ismailaddress(std::string_view s)
{
  const std::size_t at = s.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  if (s.find('@', at + 1) != std::string_view::npos) return false;
  if (s.find('.', at + 1) == std::string_view::npos) return false;
  if (s.find(' ') != std::string_view::npos) return false;
  return mailstring(s, false) == s;
}

}  // namespace dunrik
