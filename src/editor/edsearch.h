// Find, replace and find again. The search text, the replacement and the
// case flag are kept for the whole program run, so find again repeats the
// last operation in any editor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dunrik::editor {

struct SearchState {
  std::string txt;    // the last search text
  std::string repby;  // the last replacement
  bool igcase = false;
  std::uint8_t lastop = 0;  // 0 nothing yet, 1 find, 2 replace
};
extern SearchState searchstate;

// The offset of the first occurrence of s in the len characters at data,
// -1 for none. With igcase both sides are compared through the case map
// (A-Z and the code page 437 umlauts and accented small letters that have
// a capital: ü é ä å ç æ ö). s is not empty.
std::int32_t seekstr(const char* data, std::uint32_t len, std::string_view s, bool igcase);

}  // namespace dunrik::editor
