/*
 * Builds the code page 437 case tables while compiling and holds the fixed conversion tables, then
 * puts small text routines on top of them. Most position routines turn a 0-based std::string_view
 * result into a 1-based one by adding 1, with either 0 or length + 1 standing for "absent", and
 * gettoken and mid rely on the second form. Comparison runs through simatch, whole-text case
 * changes through upcase437 and lowcase437, and address checking through mailstring. No routine
 * keeps anything between calls; the executable's path is read from tamrixexepath each time it is
 * needed.
 */
#include "base/strings.h"

#include <algorithm>
#include <fstream>

#include "base/settings.h"
#include "platform/path.h"

namespace dunrik {

namespace {

using Bytes = std::array<uint8_t, 256>;

// The upper-case table of the DOS code page 437 country data, except that
// é goes to É (90h) like the other letters that have a capital in the code
// page, so that the two tables are inverse for every such pair.
constexpr Bytes makeupper()
{
  Bytes t{};
  // Starts from the identity, so every byte without an entry further down maps to itself.
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(c - 32);
  // Indexed by code minus 80h, for 80h to A5h. Example: 84h reads high[4] and gives 8Eh, while 83h
  // and 85h both give 41h, a plain A.
  constexpr uint8_t high[0x26] = {
      0x80, 0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49,
      0x49, 0x8E, 0x8F, 0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99,
      0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5};
  for (int i = 0; i < 0x26; ++i) t[0x80 + i] = high[i];
  return t;
}

// The pairs are listed by hand because the upper-case table cannot simply be turned round: several
// small letters share one plain capital there. 83h goes up to 41h, and 41h comes down to 61h, so
// lowering does not undo raising for such letters.
constexpr Bytes makelower()
{
  Bytes t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<uint8_t>(c + 32);
  constexpr uint8_t caps[8][2] = {{0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82},
                                  {0x92, 0x91}, {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4}};
  // Each pair is {capital, small}: the first byte is the index, the second the value stored there.
  for (const auto& p : caps) t[p[0]] = p[1];
  return t;
}

// Plain char may be signed, so a byte from 80h up could be negative. Table indexes and comparisons
// such as <= 20h go through this cast; without it an accented letter could index before a table or
// count as a blank.
unsigned char uc(char c) { return static_cast<unsigned char>(c); }


bool inset(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// A character that may be part of an e-mail address.
bool addresschar(char ch)
{
  unsigned char c = uc(ch);
  return c > 0x20 && c < 0x80 && !inset(ch, "(),:;<>[\\]");
}

bool urlchar(char c)
{
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         inset(c, "#$%&+,-./:;=?@_~");
}

// Accepts both kinds of slash, unlike ispathdelimiter and excludetrailingpathdelimiter, which know
// the backslash alone. Gives a 0-based index, or npos.
std::size_t lastseparator(std::string_view s)
{
  return s.find_last_of("\\/");
}

}  // namespace

// The initializer is a constant expression, so the table is ready before any code runs at program
// start, including initializers in other source files. The extern declaration in the header gives
// this const object external linkage; without it the name would be local to this file.
const std::array<uint8_t, 256> cp437upper = makeupper();
const std::array<uint8_t, 256> cp437lower = makelower();

char asciiupper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char asciilower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

char upcase437(char c) { return static_cast<char>(cp437upper[uc(c)]); }
char lowcase437(char c) { return static_cast<char>(cp437lower[uc(c)]); }

// Holds the upper half only: the index is the byte minus 80h, and callers must leave bytes below
// 80h alone.
const std::array<uint8_t, 128> iso2ibmtab = {
    0x80, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1,
    0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1,
    0x20, 0xAD, 0x9B, 0x9C, 0xB1, 0x9D, 0x7C, 0x15, 0x22, 0x43, 0xA6, 0xAE, 0xAA, 0x2D, 0x52, 0xC4,
    0xF8, 0xF1, 0xFD, 0x33, 0x27, 0xE6, 0x15, 0xFA, 0x2C, 0x31, 0xA7, 0xAF, 0xAC, 0xAB, 0xB1, 0xA8,
    0x41, 0x41, 0x41, 0x41, 0x8E, 0x8F, 0x92, 0x80, 0x45, 0x90, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,
    0x54, 0xA5, 0x4F, 0x4F, 0x4F, 0x4F, 0x99, 0x78, 0x4F, 0x55, 0x55, 0x55, 0x9A, 0x59, 0x54, 0xE1,
    0x85, 0xA0, 0x83, 0x61, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    0x74, 0xA4, 0x95, 0xA2, 0x93, 0x6F, 0x94, 0xF6, 0x6F, 0x97, 0xA3, 0x96, 0x81, 0x79, 0x74, 0x98};

namespace {

// Joins three parts into one table of 256: 00h to 1Fh from low, 20h to 7Fh unchanged, 80h to FFh
// from high. Unlike the two 128-entry tables it therefore also replaces control codes; tab, LF, FF
// and CR map to themselves, so line ends survive.
constexpr std::array<uint8_t, 256> makeibm2iso()
{
  constexpr uint8_t low[32] = {
      0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x09, 0x0A, 0x20, 0x0C, 0x0D, 0x20, 0x2A,
      0x3E, 0x3C, 0x20, 0x21, 0x20, 0xA7, 0x5F, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
  constexpr uint8_t high[128] = {
      0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
      0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x50, 0x20,
      0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x2B, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
      0x20, 0x20, 0x20, 0x7C, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x7C, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,
      0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2B, 0x2B,
      0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x20, 0x20, 0x20, 0x20, 0x20,
      0x61, 0xDF, 0x47, 0xB6, 0x53, 0x73, 0xB5, 0x6E, 0x6F, 0x4F, 0x4F, 0x64, 0x6F, 0xF8, 0x45, 0x20,
      0x3D, 0xB1, 0x3E, 0x3C, 0x7C, 0x7C, 0xF7, 0x3D, 0xB0, 0xB7, 0xB7, 0x20, 0xB3, 0xB2, 0xB7, 0x20};
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 32; ++i) t[i] = low[i];
  for (int i = 32; i < 128; ++i) t[i] = static_cast<uint8_t>(i);
  for (int i = 0; i < 128; ++i) t[128 + i] = high[i];
  return t;
}

}  // namespace

const std::array<uint8_t, 256> ibm2isotab = makeibm2iso();

const std::array<uint8_t, 128> mac2ibmtab = {
    0x8E, 0x8F, 0x80, 0x90, 0xA5, 0x99, 0x9A, 0xA0, 0x85, 0x83, 0x84, 0x61, 0x86, 0x87, 0x82, 0x8A,
    0x88, 0x89, 0xA1, 0x8D, 0x8C, 0x8B, 0xA4, 0xA2, 0x95, 0x93, 0x94, 0x6F, 0xA3, 0x97, 0x96, 0x81,
    0x2B, 0xF8, 0x9B, 0x9C, 0x15, 0xF9, 0x14, 0xE1, 0x52, 0x43, 0x74, 0x27, 0x22, 0x21, 0x92, 0x4F,
    0xEC, 0xF1, 0xF3, 0xF2, 0x9D, 0xE6, 0xEB, 0xE4, 0xE3, 0xE3, 0xF4, 0x61, 0x6F, 0xEA, 0x20, 0xED,
    0xA8, 0xAD, 0xAA, 0xFB, 0x9F, 0xF7, 0x5E, 0xAE, 0xAF, 0x20, 0x20, 0x41, 0x41, 0x4F, 0x4F, 0x6F,
    0x2D, 0x2D, 0x2C, 0x20, 0x60, 0x27, 0xF6, 0xFE, 0x98, 0x59, 0x2F, 0x78, 0x3C, 0x3E, 0x20, 0x20,
    0x2B, 0xFA, 0x2C, 0x20, 0x20, 0x41, 0x45, 0x41, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49, 0x4F, 0x4F,
    0x20, 0x4F, 0x55, 0x55, 0x55, 0x69, 0x5E, 0x7E, 0x2D, 0x20, 0xFA, 0xF8, 0x2C, 0x22, 0x2C, 0x20};

// ---------------------------------------------------------------------------

std::string copystr(std::string_view s, int index, int count)
{
  // A start before the text moves to 1 without shortening count: copystr("ABC", -1, 2) gives "AB".
  // A count that runs past the end is cut by substr, so copystr("ABCDE", 4, 9) gives "DE".
  if (index < 1) index = 1;
  // This test must come before substr, which throws when its start lies beyond the end, and it
  // keeps a negative count from turning into a huge unsigned one.
  if (count <= 0 || index > static_cast<int>(s.size())) return std::string();
  return std::string(s.substr(index - 1, count));
}

std::string rightstr(std::string_view s, int n)
{
  if (n <= 0) return std::string();
  if (n >= static_cast<int>(s.size())) return std::string(s);
  return std::string(s.substr(s.size() - n));
}

std::string trimleft(std::string_view s)
{
  std::size_t i = 0;
  while (i < s.size() && uc(s[i]) <= 0x20) ++i;
  return std::string(s.substr(i));
}

std::string trimright(std::string_view s)
{
  std::size_t n = s.size();
  while (n > 0 && uc(s[n - 1]) <= 0x20) --n;
  return std::string(s.substr(0, n));
}

std::string trim(std::string_view s) { return trimleft(trimright(s)); }

int cpos(char c, std::string_view s)
{
  auto p = s.find(c);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int cposx(char c, std::string_view s)
{
  int p = cpos(c, s);
  // The length + 1 form lets a caller take everything before the character as p - 1 characters,
  // whether or not it was found.
  return p ? p : static_cast<int>(s.size()) + 1;
}

int rightpos(char c, std::string_view s)
{
  auto p = s.rfind(c);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int posx(std::string_view s1, std::string_view s2)
{
  auto p = s2.find(s1);
  return p == std::string_view::npos ? static_cast<int>(s2.size()) + 1 : static_cast<int>(p) + 1;
}

int posn(std::string_view s1, std::string_view s2, int n)
{
  // Clamped before the subtraction below, since n - 1 would otherwise become a huge unsigned
  // start.
  if (n < 1) n = 1;
  if (n > static_cast<int>(s2.size()) + 1) return 0;
  auto p = s2.find(s1, n - 1);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int countchar(char c, std::string_view s)
{
  return static_cast<int>(std::count(s.begin(), s.end(), c));
}

// The whole length serves as count, which is always enough; copystr cuts the surplus. A position
// past the end gives an empty text.
std::string mid(std::string_view s, int n) { return copystr(s, n, static_cast<int>(s.size())); }

char firstchar(std::string_view s) { return s.empty() ? '\0' : s.front(); }
char lastchar(std::string_view s) { return s.empty() ? '\0' : s.back(); }

void deletefirstchar(std::string& s)
{
  if (!s.empty()) s.erase(0, 1);
}

void deletelastchar(std::string& s)
{
  if (!s.empty()) s.pop_back();
}

void trimfirstchar(std::string& s, char c)
{
  if (!s.empty() && s.front() == c) s.erase(0, 1);
}

void trimlastchar(std::string& s, char c)
{
  if (!s.empty() && s.back() == c) s.pop_back();
}

void truncstr(std::string& s, int n)
{
  if (n < 0) n = 0;
  // The length test is needed because resize would pad a shorter text with zero bytes up to n.
  if (static_cast<int>(s.size()) > n) s.resize(n);
}

int blankpos(std::string_view s)
{
  auto p = s.find_first_of(" \t");
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int blankposx(std::string_view s)
{
  int p = blankpos(s);
  return p ? p : static_cast<int>(s.size()) + 1;
}

bool multipos(std::string_view s1, std::string_view s2)
{
  return s2.find_first_of(s1) != std::string_view::npos;
}

std::string without(std::string_view s1, std::string_view s2)
{
  std::string r;
  for (char c : s1)
    if (!inset(c, s2)) r += c;
  return r;
}

void repstr(std::string& s, std::string_view s1, std::string_view s2)
{
  // The search happens once, so text inserted from s2 is not examined again and later occurrences
  // of s1 stay.
  auto p = s.find(s1);
  if (p != std::string::npos) s.replace(p, s1.size(), s2);
}

std::string range(unsigned char c1, unsigned char c2)
{
  std::string r;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the loop
  // when c2 is 255.
  for (int c = c1; c <= c2; ++c) r += static_cast<char>(c);
  return r;
}

std::string reverse(std::string_view s) { return std::string(s.rbegin(), s.rend()); }

// ---------------------------------------------------------------------------

bool wordposition(int n, std::string_view s, char delim, int& pos)
{
  // Words count from 1. pos is written only on success, so callers must test the result before
  // using it.
  if (n < 1) return false;
  std::size_t i = 0;
  for (int w = 1;; ++w) {
    while (i < s.size() && s[i] == delim) ++i;
    // Reached after skipping delimiters, so delimiters at the end of s do not start another, empty
    // word.
    if (i >= s.size()) return false;
    if (w == n) {
      pos = static_cast<int>(i) + 1;
      return true;
    }
    while (i < s.size() && s[i] != delim) ++i;
  }
}

std::string extractwordex(int n, std::string_view s, char delim)
{
  int pos;
  if (!wordposition(n, s, delim, pos)) return std::string(s);
  std::string_view rest = s.substr(pos - 1);
  // When the word is the last one, find gives npos and substr takes the rest of the text.
  return std::string(rest.substr(0, rest.find(delim)));
}

std::string extractword(int n, std::string_view s) { return extractwordex(n, s, ' '); }

int wordcountex(std::string_view s, std::string_view delims)
{
  int count = 0;
  bool inword = false;
  for (char c : s) {
    bool d = inset(c, delims);
    // Counts the step from delimiter to word character, so a run of delimiters separates only once
    // and those at either end add nothing. "  a  b " gives 2.
    if (!d && !inword) ++count;
    inword = !d;
  }
  return count;
}

int wordcount(std::string_view s) { return wordcountex(s, " "); }

std::string gettoken(std::string& s, std::string_view delimiter)
{
  std::string token;
  if (delimiter == " ") {
    // Leading blanks must go first; otherwise the first blank would sit at position 1 and the
    // token would be empty.
    s = trim(s);
    int p = blankposx(s);
    token = s.substr(0, p - 1);
    // Without a blank p is length + 1, so mid starts past the end and s becomes empty. Otherwise
    // trimleft removes the remaining blanks of the run, leaving the next token at the front.
    s = trimleft(mid(s, p + 1));
  } else {
    int p = posx(delimiter, s);
    token = trim(copystr(s, 1, p - 1));
    // Skips exactly one delimiter, so two in a row yield an empty token between them: "a,,b" with
    // "," gives "a", then "", then "b".
    s = trim(mid(s, p + static_cast<int>(delimiter.size())));
  }
  return token;
}

std::string gettokenc(std::string& s, std::string_view delim_chars)
{
  std::size_t p = s.find_first_of(delim_chars);
  if (p == std::string::npos) {
    // The last token is moved out instead of copied. A moved-from string has an unspecified value,
    // hence the explicit clear, which leaves s empty for a caller that loops until nothing
    // remains.
    std::string token = std::move(s);
    s.clear();
    return token;
  }
  // Delimiters are skipped after the token and not before it, so a text that begins with a
  // delimiter gives an empty first token.
  std::string token = s.substr(0, p);
  while (p < s.size() && inset(s[p], delim_chars)) ++p;
  s.erase(0, p);
  return token;
}

// ---------------------------------------------------------------------------

int smatch(std::string_view s1, std::string_view s2)
{
  std::size_t n = std::min(s1.size(), s2.size()), i = 0;
  while (i < n && s1[i] == s2[i]) ++i;
  return static_cast<int>(i);
}

int simatch(std::string_view s1, std::string_view s2)
{
  std::size_t n = std::min(s1.size(), s2.size()), i = 0;
  while (i < n && asciiupper(s1[i]) == asciiupper(s2[i])) ++i;
  return static_cast<int>(i);
}

// Returns true for equal texts, the reverse of the C library habit of returning 0. The sizes are
// compared first because simatch stops at the shorter text and would accept a mere prefix.
bool stricmp(std::string_view s1, std::string_view s2)
{
  return s1.size() == s2.size() && simatch(s1, s2) == static_cast<int>(s1.size());
}

bool startswithnocase(std::string_view s, std::string_view part)
{
  // The size test comes first so that substr yields exactly as many characters as part has;
  // endswithnocase also needs it to keep its subtraction from wrapping below zero.
  return s.size() >= part.size() && stricmp(s.substr(0, part.size()), part);
}

bool endswithnocase(std::string_view s, std::string_view part)
{
  return s.size() >= part.size() && stricmp(s.substr(s.size() - part.size()), part);
}

// ---------------------------------------------------------------------------

char locase(char c) { return lowcase437(c); }

std::string topstr(std::string_view s)
{
  std::string r(s);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = i == 0 ? asciiupper(r[i]) : asciilower(r[i]);
  return r;
}

std::string topallstr(std::string_view s)
{
  std::string r(s);
  // Stays true until a capital is met, and small letters do not change it. In "mcDONALD" the D is
  // therefore the first capital and stays, and the ones after it are lowered.
  bool wordstart = true;
  for (char& c : r) {
    unsigned char b = uc(c);
    bool capital = (c >= 'A' && c <= 'Z') || b == 0x8E || b == 0x99 || b == 0x9A;
    bool small = (c >= 'a' && c <= 'z') || b == 0x84 || b == 0x94 || b == 0x81;
    if (capital) {
      if (wordstart) wordstart = false;
      else c = locase(c);
    } else if (!small) {
      // Any byte that is in neither list above, digits and punctuation included, starts a new
      // word: "A1BC" becomes "A1Bc".
      wordstart = true;
    }
  }
  return r;
}

void upstring(std::string& s)
{
  for (char& c : s) c = upcase437(c);
}

void lostring(std::string& s)
{
  for (char& c : s) c = lowcase437(c);
}

std::string upper437(std::string_view s)
{
  std::string r(s);
  upstring(r);
  return r;
}

std::string lower437(std::string_view s)
{
  std::string r(s);
  lostring(r);
  return r;
}

std::string fileuppercase(std::string_view s) { return upper437(s); }

void ukonvstr(std::string& s, int len)
{
  static const std::pair<char, const char*> repl[] = {
      {'\x84', "ae"}, {'\x94', "oe"}, {'\x81', "ue"}, {'\xE1', "ss"}, {'\x8E', "Ae"},
      {'\x99', "Oe"}, {'\x9A', "Ue"}, {'\x90', "E"},  {'\x82', "e"}};
  for (const auto& [c, text] : repl) {
    // Continues at p rather than at the start. This ends because no replacement text contains a
    // byte that is being replaced.
    for (std::size_t p = s.find(c); p != std::string::npos; p = s.find(c, p))
      s.replace(p, 1, text);
  }
  // Cut after the replacements, since they can lengthen the text: 4Dh 81h 4Ch with len 3 first
  // becomes "MueL" and then "Mue".
  truncstr(s, len);
}

// ---------------------------------------------------------------------------

std::string isotoibm(std::string_view s)
{
  std::string r(s);
  iso1toibm(r.data(), r.size());
  return r;
}

void iso1toibm(char* data, std::size_t size)
{
  // Changes the buffer in place and must run once per text, because converted bytes are again 80h
  // or above: E4h becomes 84h, and a second pass would make that B1h.
  for (std::size_t i = 0; i < size; ++i)
    if (uc(data[i]) >= 0x80) data[i] = static_cast<char>(iso2ibmtab[uc(data[i]) - 0x80]);
}

std::string ibmtoiso(std::string_view s)
{
  std::string r(s);
  for (char& c : r) c = static_cast<char>(ibm2isotab[uc(c)]);
  return r;
}

void mac2ibm(char* data, std::size_t size)
{
  for (std::size_t i = 0; i < size; ++i)
    if (uc(data[i]) >= 0x80) data[i] = static_cast<char>(mac2ibmtab[uc(data[i]) - 0x80]);
}

void rot13(char* data, std::size_t size)
{
  for (std::size_t i = 0; i < size; ++i) {
    char& c = data[i];
    // The remainder wraps the second half of the alphabet: N is 13, 13 + 13 is 26, and 26 % 26
    // gives A. Two passes restore the text, so the same routine encodes and decodes.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>('A' + (c - 'A' + 13) % 26);
    else if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + 13) % 26);
  }
}

std::string decoderot13string(std::string_view s)
{
  std::string r(s);
  rot13(r.data(), r.size());
  return r;
}

int hexdigitval(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string b30(int32_t l)
{
  static const char alphabet[] =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ$abcdefghijklmnopqrstuvwxyz+";
  // Made unsigned so that the shifts bring in zero bits for negative numbers as well. The top two
  // bits are not used, so values that differ only there give the same code.
  uint32_t v = static_cast<uint32_t>(l);
  std::string r;
  // Takes six bits at a time, highest group first, and keeps leading zeros: 1 gives "00001", 64
  // gives "00010" and -1 gives "+++++".
  for (int shift = 24; shift >= 0; shift -= 6) r += alphabet[(v >> shift) & 63];
  return r;
}

bool creditcardok(std::string_view s)
{
  // The digit sum of twice the index: 6 doubled is 12, and 1 + 2 gives 3.
  static const int doubled[10] = {0, 2, 4, 6, 8, 1, 3, 5, 7, 9};
  int sum = 0, place = 0;
  for (auto it = s.rbegin(); it != s.rend(); ++it) {
    if (*it < '0' || *it > '9') continue;
    int d = *it - '0';
    // place counts digits only, from the right, so blanks or dashes between groups do not shift
    // which digits are doubled. For "18" the sum is 8 + 2 = 10, which passes.
    sum += (place++ % 2 == 0) ? d : doubled[d];
  }
  return sum % 10 == 0;
}

// ---------------------------------------------------------------------------

std::string mailstring(std::string_view s, bool reverse)
{
  auto at = s.find('@');
  if (at == std::string_view::npos) return std::string(s);
  // Characters that addresschar accepts but that are stripped from both ends of the address found,
  // as with marks for bold text or the full stop of a sentence.
  const std::string_view edge = "*._";
  // Work with 0-based indexes; start and end are inclusive.
  long i = static_cast<long>(at);
  while (i >= 0 && addresschar(s[i])) --i;
  // The scan to the left stops one before the address, possibly at -1, hence the + 1. The "@"
  // itself passes addresschar, so start is never behind it.
  std::size_t start = i + 1;
  while (inset(s[start], edge)) ++start;  // stops at the "@" at the latest
  std::size_t k = start;
  while (k < s.size() && addresschar(s[k])) ++k;
  std::size_t end = k;  // one past the last address character
  while (end > start && inset(s[end - 1], edge)) --end;
  if (!reverse) return std::string(s.substr(start, end - start));
  std::string r(s);
  // Removes only the address; brackets and edge characters around it remain in the text.
  r.erase(start, end - start);
  return r;
}

bool ismailaddress(std::string_view s)
{
  const std::size_t at = s.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  if (s.find('@', at + 1) != std::string_view::npos) return false;
  if (s.find('.', at + 1) == std::string_view::npos) return false;
  if (s.find(' ') != std::string_view::npos) return false;
  // Comparing with the extracted address checks every character at once: anything mailstring would
  // stop at or strip makes the two differ.
  return mailstring(s, false) == s;
}

bool findurl(std::string_view s, int& x, int& y)
{
  static const char* const markers[] = {"HTTP://", "HTTPS://", "GOPHER://", "FTP://",
                                        "WWW.",    "HOME.",    "FTP.",      "URL:",
                                        "URN:",    "URI:",     "MAILTO:"};
  const std::string upper = fnupper(s);
  x = 0;
  for (const char* m : markers) {
    auto p = upper.find(m);
    if (p != std::string::npos) {
      x = static_cast<int>(p) + 1;
      break;
    }
  }
  y = x;
  if (x == 0) return false;
  std::string work(s);
  // The extra blank makes work[y] a valid index for the last character of s and counts as a
  // character outside a URL.
  work += ' ';
  while (y <= static_cast<int>(s.size()) && urlchar(work[y - 1])) {
    char c = work[y - 1];
    if ((c == ',' || c == '.') && !urlchar(work[y])) break;
    ++y;
  }
  return true;
}

// ---------------------------------------------------------------------------

std::string fitpath(std::string_view path, int n)
{
  int len = static_cast<int>(path.size());
  if (len <= n || len < 4) return std::string(path);
  // Too narrow for the dots and a character, so just the last n characters are shown, and none
  // when n is 0 or less.
  if (n < 4) return copystr(path, len - std::max(n, 0) + 1, n);
  auto sep = lastseparator(path);
  std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
  std::string_view dir = sep == std::string_view::npos ? std::string_view() : path.substr(0, sep + 1);
  // The 4 covers "..." and one separator. With n = 16, "C:\DATA\FILES\READ.ME" has a name of 7
  // characters, so 5 of the directory stay: "C:\DA...\READ.ME", exactly 16.
  int keep = n - 4 - static_cast<int>(name.size());
  // A path without a separator always returns here, since its name is the whole path and longer
  // than n. That is what makes path[sep] below valid.
  if (keep < 0) return "..." + rightstr(path, n - 3);
  return std::string(dir.substr(0, keep)) + "..." + path[sep] + std::string(name);
}

std::string excludetrailingpathdelimiter(std::string_view s)
{
  if (!s.empty() && s.back() == '\\') s.remove_suffix(1);
  return std::string(s);
}

bool ispathdelimiter(std::string_view s, int index)
{
  return index >= 1 && index <= static_cast<int>(s.size()) && s[index - 1] == '\\';
}

std::string progpath()
{
  auto sep = lastseparator(tamrixexepath);
  return sep == std::string::npos ? std::string() : tamrixexepath.substr(0, sep + 1);
}

std::string progname()
{
  auto sep = lastseparator(tamrixexepath);
  std::string name = sep == std::string::npos ? tamrixexepath : tamrixexepath.substr(sep + 1);
  // Searched after the directory is cut off, so a dot in a directory name is not taken for the
  // start of an extension.
  auto dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::string convertfilename(std::string_view s) { return std::string(s); }

std::string stringlisttostring(const std::vector<std::string>& sl)
{
  std::string r;
  for (std::size_t i = 0; i < sl.size(); ++i) {
    // The blank goes before every item but the first, so none trails at the end; an empty item
    // still gets its blank.
    if (i) r += ' ';
    r += sl[i];
  }
  return r;
}

void stringlistsavetofile(const std::vector<std::string>& list, const std::string& filename)
{
  std::ofstream out;
  // Set before open, so that a failed open throws as well as a failed write.
  out.exceptions(std::ios::failbit | std::ios::badbit);
  // Binary mode keeps the CR LF written below as it is; text mode on Windows would expand the LF
  // and give CR CR LF.
  out.open(dospath(filename), std::ios::binary | std::ios::trunc);
  for (const auto& line : list) out << line << "\r\n";
  // Closed explicitly because the last buffered bytes may be written only here, and the destructor
  // would swallow an error instead of throwing it.
  out.close();
}

std::string inquotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

namespace {

// The cast keeps bytes from 80h up, which may be negative as plain char, from counting as below
// 20h; accented letters thus pass unchanged.
bool iscontrol(char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f; }

}  // namespace

bool hascontrols(std::string_view s) { return std::any_of(s.begin(), s.end(), iscontrol); }

std::string visiblecontrols(std::string_view s)
{
  if (!hascontrols(s)) return std::string(s);
  std::string r;
  r.reserve(s.size() + 8);
  for (char c : s) {
    if (iscontrol(c)) {
      r += '^';
      // Flipping bit 40h serves both cases: 1Bh becomes 5Bh, "[", and 7Fh becomes 3Fh, "?". Adding
      // 40h would be wrong for DEL.
      c = static_cast<char>(c ^ 0x40);
    }
    r += c;
  }
  return r;
}

}  // namespace dunrik
