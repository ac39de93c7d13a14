/*
 * Cuts UTF-8 text by walking it character by character with a 1-based byte position that
 * utf8getcharnext moves on. utf8forms drops the characters left of the start column, takes
 * characters until the cells run out, and pads with blanks.
 */
#include "dwlib/utf8cut.h"

#include <cstddef>
#include <cstdlib>

#include "dwlib/unicode/dwunicode.h"

namespace dunrik {

std::string utf8mid(std::string_view s, std::int32_t n) {
  std::ptrdiff_t pos = 1;
  const auto end = static_cast<std::ptrdiff_t>(s.size());
  for (std::int32_t i = 1; i < n && pos <= end; ++i) utf8getcharnext(s, pos);
  return std::string(s.substr(static_cast<std::size_t>(pos - 1)));
}

std::string utf8forms(std::string_view s, std::int32_t startcolumn,
                      std::int32_t columns) {
  const auto end = static_cast<std::ptrdiff_t>(s.size());
  std::string result;
  std::ptrdiff_t pos = 1;
  if (columns < 0) columns = 0;

  // Skip the columns left of startcolumn.
  std::int64_t skip = static_cast<std::int64_t>(startcolumn) - 1;
  while (pos <= end) {
    std::ptrdiff_t next = pos;
    const std::int32_t w = std::abs(unicodecharacterwidth(utf8getcharnext(s, next)));
    if (skip < w) break;
    skip -= w;
    pos = next;
  }
  // With startcolumn 2 and a double-width first character, the loop stops at skip 1 < 2, so half
  // the character lies inside and '<' takes that cell.
  if (skip >= 1 && pos <= end && columns >= 1) {
    // A double-width character straddles the left edge.
    utf8getcharnext(s, pos);
    result += '<';
    --columns;
  }

  // Take what fits.
  const std::ptrdiff_t from = pos;
  bool right_marker = false;
  while (pos <= end) {
    std::ptrdiff_t next = pos;
    const std::int32_t w = std::abs(unicodecharacterwidth(utf8getcharnext(s, next)));
    // Characters of width 0 still pass when columns is 0, so they stay with the character before
    // them. Zeroing columns keeps blanks from following the '>'.
    if (columns < w) {
      if (columns >= 1) right_marker = true;
      columns = 0;
      break;
    }
    columns -= w;
    pos = next;
  }
  result.append(s.substr(static_cast<std::size_t>(from - 1),
                         static_cast<std::size_t>(pos - from)));
  if (right_marker) result += '>';
  result.append(static_cast<std::size_t>(columns), ' ');
  return result;
}

std::string utf8forms(std::string_view s, std::int32_t columns) {
  return utf8forms(s, 1, columns);
}

}  // namespace dunrik
