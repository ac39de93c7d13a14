// Number and string formatting: numbers to text and back, padding and
// cutting to a field width, the current time and date as text, and the
// small numeric helpers every unit uses.
//
// Strings are byte strings (code page 437 on screen); positions in the
// descriptions count from 1. All routines are stateless (apart from the
// injectable wall clock) and never throw: invalid input gives 0 or an
// empty text as documented. Every result is returned by value.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "base/upcalls.h"

namespace dunrik {

// ---------------------------------------------------------------------------
// The current local time as broken-down fields (through wallclock() of
// base/upcalls.h).
std::tm localnow();

// ---------------------------------------------------------------------------
// Numbers to text.

// Decimal text of l ("-" in front when negative).
std::string strs(int32_t l);
// strs(l) right-aligned in a field of n blanks; a longer number is not cut.
std::string strsn(int32_t l, int n);
// r in fixed-point notation with nk decimals and a decimal point, no padding.
std::string strsr(double r, int nk);
// r with nk decimals right-aligned in vk + nk + 1 characters; with nk = 0
// the field is vk wide and there is no decimal point.
std::string strsrn(double r, int vk, int nk);
// As strsrn, in German notation: decimal comma, dots between thousands
// (only for r >= 1000). The width stays that of strsrn; the caller makes
// vk wide enough for the integer digits and the dots.
std::string strsrnp(double r, int vk, int nk);
// strs(i) with "0" put in front until it is n long (zeros go in front of a
// minus sign: -5 in 4 gives "00-5").
std::string formi(int32_t i, int n);
// r with nk decimals in vk + nk (+1 for the point when nk >= 1) characters,
// every leading blank replaced by "0".
std::string formr(double r, int vk, int nk);
// l as unsigned 32-bit upper-case hexadecimal, at least n digits.
std::string hex(int32_t l, int n);
// Exactly n binary digits: the n lowest bits of l, most significant first.
std::string bin(int32_t l, int n);
// Current local time "hh:nn:ss" and date "dd.mm.yyyy".
std::string time();
std::string date();

// ---------------------------------------------------------------------------
// Text to numbers.

// Signed 32-bit integer: leading blanks and tabs, an optional sign, then
// decimal digits or "$" and hexadecimal digits (up to FFFFFFFF, read as
// the two's-complement bit pattern). Anything else, an empty text and a
// decimal value outside the 32-bit range give 0.
int32_t ival(std::string_view s);
// Real value after trimming blanks, decimal point notation; 0 when the text
// is no number.
double rval(std::string_view s);
// Hexadecimal text without prefix (blanks trimmed); 0 when invalid.
int32_t hexval(std::string_view s);
// Octal text (blanks trimmed, a leading "-" negates); digits are not
// checked: each character adds its code minus 48. 0 for a negative sum or
// one beyond the 32-bit range.
int32_t octval(std::string_view s);
// C-style number: "0x" hexadecimal, leading "0" octal, else decimal.
int32_t cval(std::string_view s);
// True when s is not empty and holds only the digits 0-9.
bool isnum(std::string_view s);
// Seconds from t2 to t1 for two "hh:mm:ss" texts when t1 > t2 byte-wise,
// else 0.
int32_t timediff(std::string_view t1, std::string_view t2);

// ---------------------------------------------------------------------------
// Padding and cutting (always with blanks).

// s cut or padded on the right to exactly n characters.
std::string forms(std::string_view s, int n);
// s right-aligned in n characters, or its last n characters.
std::string rforms(std::string_view s, int n);
// s centred in n - 1 characters (the left side takes the odd blank) when it
// is shorter than n - 1; otherwise its first n characters.
std::string center(std::string_view s, int n);
// n blanks; empty when n <= 0.
std::string sp(int n);
// n copies of c; empty when n <= 0.
std::string dup(int n, char c);
// Horizontal frame bar of code page 437: C3h, len - 2 times C4h, B4h.
std::string hbar(int len);

// ---------------------------------------------------------------------------
// Numeric helpers.

int32_t min(int32_t a, int32_t b);
int32_t max(int32_t a, int32_t b);
double minr(double a, double b);
double maxr(double a, double b);
// The smaller or greater string byte-wise; equal strings give b.
std::string mins(std::string_view a, std::string_view b);
std::string maxs(std::string_view a, std::string_view b);
// min when x < min, else max when x > max, else x.
int32_t minmax(int32_t x, int32_t min, int32_t max);
double minmaxr(double x, double min, double max);
int32_t sgn(int32_t x);
int32_t sgnr(double x);
// r to the power n by repeated multiplication; 1 when n < 1.
double hoch(double r, int n);
// r rounded to nk decimals, halves upward (for non-negative r).
double round(double r, int nk);
void incr(double& r1, double r2);
inline int32_t iif(bool b, int32_t l1, int32_t l2) { return b ? l1 : l2; }
inline bool iifb(bool b, bool l1, bool l2) { return b ? l1 : l2; }
inline char iifc(bool b, char l1, char l2) { return b ? l1 : l2; }
inline double iifr(bool b, double l1, double l2) { return b ? l1 : l2; }
inline std::string iifs(bool b, std::string_view l1, std::string_view l2)
{
  return std::string(b ? l1 : l2);
}
// The marker for a missing value: the double with bits 7FFFFFFFFFFFFFFFh.
double nan();
// True when the exponent bits of d are all set (NaN or infinity).
bool isnan(double d);
// Sets bit 7 of b so that the byte has even (even = true) or odd parity.
void setparity(uint8_t& b, bool even);
// Sum of the byte values of s.
int32_t qsum(std::string_view s);
// Sum of the decimal digits of l.
int32_t intqsum(int32_t l);
uint16_t swap16(uint16_t w);
uint32_t swap32(uint32_t l);
// Byte order: the host is little-endian.
inline uint16_t hosttolittleendian16(uint16_t w) { return w; }
inline uint32_t hosttolittleendian32(uint32_t l) { return l; }
inline uint16_t littleendiantohost16(uint16_t w) { return w; }
inline uint32_t littleendiantohost32(uint32_t l) { return l; }
inline uint16_t hosttobigendian16(uint16_t w) { return swap16(w); }
inline uint32_t hosttobigendian32(uint32_t l) { return swap32(l); }
inline uint16_t bigendiantohost16(uint16_t w) { return swap16(w); }
inline uint32_t bigendiantohost32(uint32_t l) { return swap32(l); }

}  // namespace dunrik
