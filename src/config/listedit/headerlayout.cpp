/*
 * Copies the stored header item codes into a vector that can be edited by 1-based row, and back
 * again. layoutentries makes the copy, the insert, delete and move routines change it, and
 * storelayout writes it back. Item names come from text 222, where a line holds the item's word, a
 * blank and the shown name.
 */
#include "config/listedit/headerlayout.h"

#include <algorithm>

#include "base/resource.h"
#include "msgbase/headerview.h"

namespace dunrik {

std::vector<std::uint8_t> layoutentries(const ExtHeaderType& h)
{
  std::vector<std::uint8_t> v;
  // anz is the index of the last entry, not the count: 2 gives three entries, -1 none.
  for (int i = 0; i <= h.anz && i < static_cast<int>(h.v.size()); ++i) v.push_back(h.v[static_cast<std::size_t>(i)]);
  return v;
}

void storelayout(const std::vector<std::uint8_t>& v, ExtHeaderType& h)
{
  h.v.fill(0);
  const std::size_t n = std::min(v.size(), h.v.size());
  std::copy_n(v.begin(), n, h.v.begin());
  h.anz = static_cast<std::int32_t>(n) - 1;
}

bool insertheaderline(std::vector<std::uint8_t>& v, int p, std::uint8_t code)
{
  if (static_cast<int>(v.size()) >= kMaxHeaderLines) return false;
  p = std::clamp(p, 1, static_cast<int>(v.size()) + 1);
  v.insert(v.begin() + (p - 1), code);
  return true;
}

bool delheaderline(std::vector<std::uint8_t>& v, int p)
{
  if (p < 1 || p > static_cast<int>(v.size())) return false;
  v.erase(v.begin() + (p - 1));
  return true;
}

void moveheaderline(std::vector<std::uint8_t>& v, int from, int to)
{
  const int n = static_cast<int>(v.size());
  if (from < 1 || from > n) return;
  to = std::clamp(to, 1, n);
  const std::uint8_t c = v[static_cast<std::size_t>(from - 1)];
  v.erase(v.begin() + (from - 1));
  // With the entry already taken out, the index to - 1 fits both directions: in a b c d, 2 to 4
  // gives a c d b, 4 to 2 gives a d b c.
  v.insert(v.begin() + (to - 1), c);
}

std::string headerlinename(std::uint8_t code)
{
  const std::string word = code == 0 ? std::string("---") : headeritemword(code);
  const int lines = res2anz(222);
  for (int i = 0; i < lines; ++i) {
    const std::string l = getres2(222, i);
    const std::size_t b = l.find(' ');
    if (l.substr(0, b) == word) return b == std::string::npos ? l : l.substr(b + 1);
  }
  return word;
}

std::vector<std::uint8_t> freeheaderitems(const std::vector<std::uint8_t>& v)
{
  std::vector<std::uint8_t> out;
  const int lines = res2anz(222);
  for (int i = 0; i < lines; ++i) {
    const std::string l = getres2(222, i);
    const int code = headeritemcode(l.substr(0, l.find(' ')));
    // Codes of 0 or below are left out, so the repeatable separator is not offered.
    if (code <= 0 || std::find(v.begin(), v.end(), code) != v.end()) continue;
    out.push_back(static_cast<std::uint8_t>(code));
  }
  return out;
}

}  // namespace dunrik
