// String utilities: positions and pieces, words and tokens, prefixes, case
// of code page 437 texts, the fixed code-page tables (ISO-8859-1,
// Macintosh, code page 437), ROT13, five-character base-64 codes, e-mail
// addresses and URLs in a line, path shortening and string lists.
//
// Strings are byte strings; positions are 1-based and 0 means "not found",
// as the callers throughout the program expect. Routines taking a
// `std::string&` change the caller's text in place. Nothing keeps state
// and nothing throws except stringlistsavetofile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dunrik {

// ---------------------------------------------------------------------------
// Helpers of the run-time's string model.

// Up to count characters of s from position index (1-based); positions
// outside s give fewer characters or an empty text, never an error.
std::string copystr(std::string_view s, int index, int count);
// The last n characters of s (all of s when shorter; empty when n <= 0).
std::string rightstr(std::string_view s, int n);
// s without the characters up to 20h (blanks, tabs, control characters) at
// both ends, at the start, at the end.
// s between double quotes, as messages show names and answers.
std::string inquotes(std::string_view s);
// s with its control characters made visible, for texts from outside (a
// peer above all) on their way to a log, a file or the console: every
// character below 20h but the tab, and DEL, becomes "^" and the character
// 40h above it ("^[" for ESC, "^J" for LF, "^?" for DEL). Such a text then
// neither drives a terminal nor breaks a line of the log in two.
std::string visiblecontrols(std::string_view s);
// Whether visiblecontrols would change s.
bool hascontrols(std::string_view s);
std::string trim(std::string_view s);
std::string trimleft(std::string_view s);
std::string trimright(std::string_view s);

// ---------------------------------------------------------------------------
// Positions and pieces.

int cpos(char c, std::string_view s);
// cpos, or length + 1 when c is absent.
int cposx(char c, std::string_view s);
// Position of the last c in s.
int rightpos(char c, std::string_view s);
// Position of s1 in s2, or length(s2) + 1 when absent.
int posx(std::string_view s1, std::string_view s2);
// Position of the first s1 in s2 starting at or after position n; 0 if none.
int posn(std::string_view s1, std::string_view s2, int n);
int countchar(char c, std::string_view s);
// s from position n to the end (n < 1 counts as 1).
std::string mid(std::string_view s, int n);
// First or last character, '\0' for an empty text.
char firstchar(std::string_view s);
char lastchar(std::string_view s);
void deletefirstchar(std::string& s);
void deletelastchar(std::string& s);
// Remove the first or last character when it is c.
void trimfirstchar(std::string& s, char c);
void trimlastchar(std::string& s, char c);
void truncstr(std::string& s, int n);
// Position of the first blank or tab; blankposx gives length + 1 for none.
int blankpos(std::string_view s);
int blankposx(std::string_view s);
// True when any character of s1 occurs in s2.
bool multipos(std::string_view s1, std::string_view s2);
// s1 without any of the characters of s2.
std::string without(std::string_view s1, std::string_view s2);
// Replaces the first s1 in s by s2.
void repstr(std::string& s, std::string_view s1, std::string_view s2);
// The characters c1 .. c2 ascending; empty when c2 < c1.
std::string range(unsigned char c1, unsigned char c2);
std::string reverse(std::string_view s);

// ---------------------------------------------------------------------------
// Words and tokens.

// Start of the n-th word of s, words separated by runs of delim.
bool wordposition(int n, std::string_view s, char delim, int& pos);
// The n-th word; all of s when there is no n-th word.
std::string extractwordex(int n, std::string_view s, char delim);
std::string extractword(int n, std::string_view s);
// Words separated by runs of any character of delims.
int wordcountex(std::string_view s, std::string_view delims);
int wordcount(std::string_view s);
// Cuts the first token off s. With delimiter " ", s is trimmed and the token
// ends at the first blank or tab; otherwise it ends at the delimiter text,
// and token and rest are trimmed.
std::string gettoken(std::string& s, std::string_view delimiter);
// Cuts the first token off s at any of delim_chars; the delimiters after it
// are skipped.
std::string gettokenc(std::string& s, std::string_view delim_chars);

// ---------------------------------------------------------------------------
// Comparison.

// Length of the common prefix (exact; after ASCII upper-casing).
int smatch(std::string_view s1, std::string_view s2);
int simatch(std::string_view s1, std::string_view s2);
// Equality after ASCII upper-casing.
bool stricmp(std::string_view s1, std::string_view s2);
// Whether s begins or ends with part, ASCII letters of either case alike.
// (Exact prefixes: std::string_view::starts_with.)
bool startswithnocase(std::string_view s, std::string_view part);
bool endswithnocase(std::string_view s, std::string_view part);

// ---------------------------------------------------------------------------
// Case and code page 437.

// The national case tables of code page 437: letters with accents that
// have no capital of their own upper-case to the plain capital.
extern const std::array<uint8_t, 256> cp437upper;
extern const std::array<uint8_t, 256> cp437lower;
char upcase437(char c);
char lowcase437(char c);
// A-Z and a-z alone; other characters unchanged.
char asciiupper(char c);
char asciilower(char c);

// Lower case of A-Z and of the code page 437 capitals
// Ç Ä Å É Æ Ö Ü Ñ; other characters unchanged.
char locase(char c);
// First character up, the rest down (ASCII letters only).
std::string topstr(std::string_view s);
// In every word the capitals after the first are lowered ("HELLO WORLD"
// gives "Hello World", "mcDONALD" gives "mcDonald").
std::string topallstr(std::string_view s);
// In place, by the code page 437 case tables.
void upstring(std::string& s);
void lostring(std::string& s);
// Copies, by the code page 437 case tables. For A-Z and a-z alone (names
// of protocols, keys, hosts) fnupper and fnlower of platform/path.h.
std::string upper437(std::string_view s);
std::string lower437(std::string_view s);
std::string fileuppercase(std::string_view s);
// Replaces umlauts and ß by two letters (é and É by e and E) and cuts s to
// len characters: for searching regardless of umlaut spelling.
void ukonvstr(std::string& s, int len);

// ---------------------------------------------------------------------------
// Code pages, ROT13 and codes.

// ISO-8859-1 bytes 80h-FFh to code page 437.
extern const std::array<uint8_t, 128> iso2ibmtab;
// Code page 437 to ISO-8859-1, all 256 bytes.
extern const std::array<uint8_t, 256> ibm2isotab;
// Macintosh character set bytes 80h-FFh to code page 437.
extern const std::array<uint8_t, 128> mac2ibmtab;

std::string isotoibm(std::string_view s);
void iso1toibm(char* data, std::size_t size);
std::string ibmtoiso(std::string_view s);
void mac2ibm(char* data, std::size_t size);
void rot13(char* data, std::size_t size);
std::string decoderot13string(std::string_view s);
// The value of a hexadecimal digit of either case, -1 for any other
// character. (Numbers as hexadecimal text: hex of base/numfmt.h.)
int hexdigitval(char c);
// Five characters of the low 30 bits of l (alphabet 0-9 A-Z $ a-z +).
std::string b30(int32_t l);
// Luhn test of a card number (non-digits ignored).
bool creditcardok(std::string_view s);

// ---------------------------------------------------------------------------
// Addresses and URLs.

// The e-mail address around the first "@" of s; with reverse, s without it.
// s unchanged when it holds no "@".
std::string mailstring(std::string_view s, bool reverse);
// The plain syntax test of a mail address: an "@" after the first
// character, no second "@", a "." somewhere behind the "@", no blank, and
// exactly the address that mailstring() finds around its "@" (so no
// characters an address cannot hold, no stray dots or stars at its ends).
bool ismailaddress(std::string_view s);
// True when s holds a URL: x its position, y one past its last character.
bool findurl(std::string_view s, int& x, int& y);

// ---------------------------------------------------------------------------
// Paths and string lists.

// A path fitted into n columns for display: unchanged when it fits,
// otherwise the start of its directory, "..." and the path's separator and
// the file name (or "..."
// and the end of the path when even the name does not fit).
std::string fitpath(std::string_view path, int n);
std::string excludetrailingpathdelimiter(std::string_view s);
// True when index (1-based) lies in s and s[index] is a backslash.
bool ispathdelimiter(std::string_view s, int index);
// Directory of the program's executable (tamrixexepath) with its closing
// separator; the executable's name without directory and extension.
std::string progpath();
std::string progname();
std::string convertfilename(std::string_view s);
// The lines joined with single blanks.
std::string stringlisttostring(const std::vector<std::string>& sl);
// Writes every line with CR LF into the file (created or truncated);
// throws std::ios_base::failure when it cannot be written.
void stringlistsavetofile(const std::vector<std::string>& list, const std::string& filename);

}  // namespace dunrik
