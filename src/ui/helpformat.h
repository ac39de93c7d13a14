// The layout of the help file, shared by the help viewer and the help
// compiler (tools/helpcomp), which includes this header alone.
//
// All numbers little-endian. The header: 130 bytes the viewer skips (the
// compiler puts its signature there), then the text width, the window
// height (text rows + 3), the page count, the contents page, the default
// page, the offset of the page index, the no-title flag, the table-mode
// flag and the stored-as-is flag (0: page texts are scrambled). The index
// holds one entry of six bytes per page, sorted by page number: the page
// (word) and the offset of its record (longint). A page record: two unused
// bytes, the previous and next page of its chain, the size of its text,
// the number of cross references, six bytes per reference (line, column,
// length, target page) and the text. In the text 07h ends a line and 1Ah k
// stands for k blanks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dunrik::helpformat {

inline constexpr std::size_t kHeaderSize = 145;
inline constexpr std::size_t kWidthAt = 130;
inline constexpr std::size_t kHeightAt = 131;
inline constexpr std::size_t kPagesAt = 132;
inline constexpr std::size_t kContentsAt = 134;
inline constexpr std::size_t kDefaultAt = 136;
inline constexpr std::size_t kIndexAt = 138;
inline constexpr std::size_t kNoHeaderAt = 142;
inline constexpr std::size_t kTableAt = 143;
inline constexpr std::size_t kPlainAt = 144;

inline constexpr std::size_t kIndexEntry = 6;
inline constexpr std::size_t kRecordHead = 9;  // up to the first reference
inline constexpr std::size_t kReference = 6;

inline constexpr std::size_t kMaxText = 32768;  // bytes of one page text
inline constexpr std::size_t kMaxLines = 400;   // lines of one page
inline constexpr std::size_t kMaxRefs = 255;    // references of one page

inline constexpr char kLineEnd = '\x07';
inline constexpr char kBlanks = '\x1a';

// The running scramble of stored page texts. Each byte is combined with a
// key that the plain bytes before it advance, so the descrambler works in
// place, one byte after the other.
inline unsigned char nextkey(unsigned char key, unsigned char plain)
{
  return static_cast<unsigned char>(key * 5 + plain + 1);
}
inline constexpr unsigned char kFirstKey = 0xA5;

inline void scramble(char* text, std::size_t len)
{
  unsigned char key = kFirstKey;
  for (std::size_t i = 0; i < len; ++i) {
    const auto plain = static_cast<unsigned char>(text[i]);
    text[i] = static_cast<char>(plain ^ key);
    key = nextkey(key, plain);
  }
}

inline void descramble(char* text, std::size_t len)
{
  unsigned char key = kFirstKey;
  for (std::size_t i = 0; i < len; ++i) {
    const auto plain = static_cast<unsigned char>(static_cast<unsigned char>(text[i]) ^ key);
    text[i] = static_cast<char>(plain);
    key = nextkey(key, plain);
  }
}

}  // namespace dunrik::helpformat
