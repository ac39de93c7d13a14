/*
 * Reads text files as lines and converts UTF-8 to code page 437. tocp437text decodes and validates
 * one character at a time and hands it to tocp437, which looks it up in a reverse map built from
 * the generated table and the control glyphs. One bad character fails the whole text.
 */
#include "cp437.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

#include "dwlib/charsets/charset.h"
#include "dwlib/unicode/dwunicode.h"

namespace rescomp {

namespace {

struct TableEntry {
  dunrik::TMIMECharsets cs;
  dunrik::T8BitTable table;
};

// The program's generated code-page tables, for the upper half of code
// page 437.
using enum dunrik::TMIMECharsets;
const TableEntry kTables[] = {
#include "dwlib/charsets/charset_tables.inc"
};

// Returns a reference into the static kTables; a missing row is a build mistake, hence the
// exception.
const dunrik::T8BitTable& cp437table()
{
  for (const auto& e : kTables)
    if (e.cs == csCP437) return e.table;
  throw std::logic_error("no code page 437 table");
}

// The screen glyphs of the control bytes 01h-1Fh, which the generated table
// keeps as control codes but for a few; 7Fh shows as U+2302.
constexpr char32_t kGlyphs[31] = {
    0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8,
    0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA,
    0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191,
    0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Control bytes can be reached two ways: U+0003 and the heart U+2665, which is kGlyphs[2], both
// give 03h. Zero entries in the upper half are skipped, as they would otherwise redirect U+0000 to
// a high byte.
std::unordered_map<char32_t, unsigned char> buildtable()
{
  std::unordered_map<char32_t, unsigned char> t;
  for (unsigned b = 0; b < 0x80; ++b) t[b] = static_cast<unsigned char>(b);
  for (unsigned b = 0; b < 31; ++b) t[kGlyphs[b]] = static_cast<unsigned char>(b + 1);
  t[0x2302] = 0x7F;
  const auto& high = cp437table();
  for (unsigned b = 0x80; b < 0x100; ++b)
    if (high[b] != 0) t[high[b]] = static_cast<unsigned char>(b);
  return t;
}

}  // namespace

std::optional<unsigned char> tocp437(char32_t cp)
{
  // Built on the first call and kept for the later ones.
  static const auto table = buildtable();
  auto it = table.find(cp);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

namespace {

std::string hexcp(char32_t cp)
{
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

}  // namespace

// Decodes UTF-8 and converts it to code page 437; on failure sets err.
std::string tocp437text(std::string_view s, std::string& err)
{
  // err is set on failure but not cleared on success, so it must come in empty. Callers have to
  // test err, because an empty result is also right for empty input.
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    char32_t cp;
    size_t n;
    if (b < 0x80) { cp = b; n = 1; }
    else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; n = 2; }
    else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; n = 3; }
    else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; n = 4; }
    else { err = "invalid UTF-8"; return {}; }
    if (i + n > s.size()) { err = "invalid UTF-8"; return {}; }
    for (size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) { err = "invalid UTF-8"; return {}; }
      // Each following byte adds six bits: C3 A9 starts with 3 and becomes 0xC0 | 0x29, U+00E9.
      cp = cp << 6 | (c & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, such as C0 80 for U+0000, surrogates, and values past the end of
    // Unicode.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      err = "invalid UTF-8";
      return {};
    }
    const auto c = tocp437(cp);
    if (!c) {
      err = "character " + hexcp(cp) + " '" + std::string(s.substr(i, n)) +
            "' is not in code page 437";
      return {};
    }
    out += static_cast<char>(*c);
    i += n;
  }
  return out;
}

// The lines of a file, without line ends and without a leading BOM.
std::optional<std::vector<std::string>> readlines(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (all.compare(0, 3, "\xEF\xBB\xBF") == 0) all.erase(0, 3);
  std::vector<std::string> lines;
  size_t pos = 0;
  // A final line end adds no empty line: "a\nb\n" gives two lines, as does "a\nb". An empty file
  // gives an empty list, not nullopt.
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = end + 1;
  }
  return lines;
}

}  // namespace rescomp
