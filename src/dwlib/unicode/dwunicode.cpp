/*
 * Gives code points a cell width and walks UTF-8 text by 1-based byte positions. Widths come from
 * computewidth, which sorts a code point by range tests; unicodecharacterwidth answers for the BMP
 * from a table filled once by that function and calls it directly above U+FFFF. utf8stringwidth
 * joins the two halves, decoding with utf8getcharnext and adding up the widths. The two movers,
 * utf8nextchar and utf8prevchar, decode nothing: they only skip continuation bytes. The width
 * table is the sole shared state and is constant once built.
 */
#include "dwlib/unicode/dwunicode.h"

#include <algorithm>
#include <array>
#include <vector>

namespace dunrik {

namespace {

struct CodeRange {
  TUnicodeChar first;
  TUnicodeChar last;
};

// Combining and zero-width characters, sorted.
constexpr CodeRange zero_width[] = {
    {0x0300, 0x034E}, {0x0360, 0x0362}, {0x0483, 0x0486}, {0x0488, 0x0489},
    {0x0591, 0x05A1}, {0x05A3, 0x05B9}, {0x05BB, 0x05BD}, {0x05BF, 0x05BF},
    {0x05C1, 0x05C2}, {0x05C4, 0x05C4}, {0x064B, 0x0655}, {0x0670, 0x0670},
    {0x06D6, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x070F, 0x070F},
    {0x0711, 0x0711}, {0x0730, 0x074A}, {0x07A6, 0x07B0}, {0x0901, 0x0902},
    {0x093C, 0x093C}, {0x0941, 0x0948}, {0x094D, 0x094D}, {0x0951, 0x0954},
    {0x0962, 0x0963}, {0x0981, 0x0981}, {0x09BC, 0x09BC}, {0x09C1, 0x09C4},
    {0x09CD, 0x09CD}, {0x09E2, 0x09E3}, {0x0A02, 0x0A02}, {0x0A3C, 0x0A3C},
    {0x0A41, 0x0A42}, {0x0A47, 0x0A48}, {0x0A4B, 0x0A4D}, {0x0A70, 0x0A71},
    {0x0A81, 0x0A82}, {0x0ABC, 0x0ABC}, {0x0AC1, 0x0AC5}, {0x0AC7, 0x0AC8},
    {0x0ACD, 0x0ACD}, {0x0B01, 0x0B01}, {0x0B3C, 0x0B3C}, {0x0B3F, 0x0B3F},
    {0x0B41, 0x0B43}, {0x0B4D, 0x0B4D}, {0x0B56, 0x0B56}, {0x0B82, 0x0B82},
    {0x0BC0, 0x0BC0}, {0x0BCD, 0x0BCD}, {0x0C3E, 0x0C40}, {0x0C46, 0x0C48},
    {0x0C4A, 0x0C4D}, {0x0C55, 0x0C56}, {0x0CBF, 0x0CBF}, {0x0CC6, 0x0CC6},
    {0x0CCC, 0x0CCD}, {0x0D41, 0x0D43}, {0x0D4D, 0x0D4D}, {0x0DCA, 0x0DCA},
    {0x0DD2, 0x0DD4}, {0x0DD6, 0x0DD6}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},
    {0x0E47, 0x0E4E}, {0x0EB1, 0x0EB1}, {0x0EB4, 0x0EB9}, {0x0EBB, 0x0EBC},
    {0x0EC8, 0x0ECD}, {0x0F18, 0x0F19}, {0x0F35, 0x0F35}, {0x0F37, 0x0F37},
    {0x0F39, 0x0F39}, {0x0F71, 0x0F7E}, {0x0F80, 0x0F84}, {0x0F86, 0x0F87},
    {0x0F90, 0x0F97}, {0x0F99, 0x0FBC}, {0x0FC6, 0x0FC6}, {0x102D, 0x1030},
    {0x1032, 0x1032}, {0x1036, 0x1037}, {0x1039, 0x1039}, {0x1058, 0x1059},
    {0x1160, 0x11FF}, {0x17B7, 0x17BD}, {0x17C6, 0x17C6}, {0x17C9, 0x17D3},
    {0x180B, 0x180E}, {0x18A9, 0x18A9}, {0x200B, 0x200F}, {0x202A, 0x202E},
    {0x206A, 0x206F}, {0x20D0, 0x20E3}, {0x302A, 0x302F}, {0x3099, 0x309A},
    {0xFB1E, 0xFB1E}, {0xFE20, 0xFE23}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB},
};

// Binary search that relies on the ranges being sorted and disjoint: upper_bound finds the first
// range starting above c, so only the one before it can hold c. For U+0350 that is 0300..034E,
// which ends too early, so the answer is false.
bool in_zero_width(TUnicodeChar c) {
  // Without this test a c below the first range would make std::prev step before the start of the
  // array.
  if (c < zero_width[0].first) return false;
  auto it = std::upper_bound(
      std::begin(zero_width), std::end(zero_width), c,
      [](TUnicodeChar v, const CodeRange& r) { return v < r.first; });
  return c <= std::prev(it)->last;
}

bool is_wide(TUnicodeChar c) {
  if (c >= 0x1100 && c <= 0x115F) return true;
  if (c >= 0x2E80 && c <= 0xA4CF)
    return c != 0x300A && c != 0x300B && c != 0x301A && c != 0x301B &&
           c != 0x303F;
  return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE6F) || (c >= 0xFF00 && c <= 0xFF5F) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x2FFFF);
}

bool is_continuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

}  // namespace

namespace {

std::int32_t computewidth(TUnicodeChar c) {
  if (c == 0) return 0;
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return -1;
  // Must come before the wide test, because the ranges overlap: U+3099 lies within 2E80..A4CF but
  // takes no cell.
  if (in_zero_width(c)) return 0;
  if (is_wide(c)) return 2;
  return 1;
}

// The widths of the BMP in two stages (see the line-break classes): a row
// number per block of 256 code points, one row per distinct block.
struct WidthTable {
  // One byte is enough: 256 blocks give at most 256 rows, so the highest row number is 255.
  std::array<std::uint8_t, 256> block{};
  std::vector<std::array<std::int8_t, 256>> rows;

  WidthTable() {
    std::array<std::int8_t, 256> row{};
    for (TUnicodeChar b = 0; b < 256; ++b) {
      for (TUnicodeChar k = 0; k < 256; ++k) row[k] = static_cast<std::int8_t>(computewidth(b * 256 + k));
      auto same = std::find(rows.begin(), rows.end(), row);
      // When no equal row exists, same is the end, and its distance is the index the push_back
      // below gives the new row. The push comes last since it may invalidate same.
      block[b] = static_cast<std::uint8_t>(same - rows.begin());
      if (same == rows.end()) rows.push_back(row);
    }
  }
};

const WidthTable& widthtable() {
  // Built on the first call; the language makes this initialisation happen once even with several
  // threads.
  static const WidthTable t;
  return t;
}

}  // namespace

std::int32_t unicodecharacterwidth(TUnicodeChar c) {
  if (c <= 0xFFFF) {
    const WidthTable& t = widthtable();
    // The high byte picks the block and the low byte the column: U+4E2D reads column 2D of the row
    // for block 4E and gives 2.
    return t.rows[t.block[c >> 8]][c & 0xFF];
  }
  return computewidth(c);
}

std::int32_t utf8stringwidth(std::string_view s) {
  std::int32_t width = 0;
  std::ptrdiff_t pos = 1;
  const auto end = static_cast<std::ptrdiff_t>(s.size());
  while (pos <= end) width += unicodecharacterwidth(utf8getcharnext(s, pos));
  return width;
}

// The lead byte sets how many bytes follow and supplies the top bits; each follower adds six. E2
// 82 AC runs 2, 0x82, 0x20AC. Within s, position advances by at least one byte, so loops such as
// utf8stringwidth end.
TUnicodeChar utf8getcharnext(std::string_view s, std::ptrdiff_t& position) {
  const auto size = static_cast<std::ptrdiff_t>(s.size());
  if (position < 1 || position > size) {
    position = size + 1;
    return unicode_replacement_char;
  }
  const auto first = static_cast<unsigned char>(s[position - 1]);
  ++position;
  if (first < 0x80) return first;
  int follow;
  TUnicodeChar value;
  if (first >= 0xC0 && first <= 0xDF) {
    follow = 1, value = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    follow = 2, value = first & 0x0F;
  } else if (first >= 0xF0 && first <= 0xF7) {
    follow = 3, value = first & 0x07;
  } else if (first >= 0xF8 && first <= 0xFB) {
    follow = 4, value = first & 0x03;
  } else if (first >= 0xFC && first <= 0xFD) {
    follow = 5, value = first & 0x01;
  } else {
    return unicode_replacement_char;  // stray continuation byte, FE, FF
  }
  for (int i = 0; i < follow; ++i) {
    if (position > size) return unicode_replacement_char;  // cut off
    const auto b = static_cast<unsigned char>(s[position - 1]);
    if (!is_continuation(b)) return unicode_replacement_char;  // reread b
    value = (value << 6) | (b & 0x3F);
    ++position;
  }
  // Five- and six-byte forms are read whole first, so a value above U+10FFFF yields one
  // replacement character, not one per byte.
  return value > 0x10FFFF ? unicode_replacement_char : value;
}

TUnicodeChar utf8getchar(std::string_view s, std::ptrdiff_t position) {
  return utf8getcharnext(s, position);
}

bool utf8nextchar(std::string_view s, std::ptrdiff_t& position) {
  const auto size = static_cast<std::ptrdiff_t>(s.size());
  // Position 0 thus serves as "before the first character", so a loop can start there.
  if (s.empty() || position < 1) {
    position = 1;
  } else if (position <= size) {
    ++position;
    while (position <= size &&
           is_continuation(static_cast<unsigned char>(s[position - 1])))
      ++position;
  }
  return position <= size;
}

bool utf8prevchar(std::string_view s, std::ptrdiff_t& position) {
  const auto size = static_cast<std::ptrdiff_t>(s.size());
  // Any position past the end counts as just behind the last byte, so the step back lands on the
  // last character.
  if (position > size + 1) position = size + 1;
  if (position > 0) {
    --position;
    // Text that begins with continuation bytes has no start to stop on; the walk then reaches 0
    // and the result is false.
    while (position > 0 &&
           is_continuation(static_cast<unsigned char>(s[position - 1])))
      --position;
  }
  return position > 0;
}

}  // namespace dunrik
