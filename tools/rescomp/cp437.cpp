#include "cp437.h"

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
  static const auto table = buildtable();
  auto it = table.find(cp);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

}  // namespace rescomp
