// Driver of bench/linebreak_compare.sh: runs the line breaker over a fixed
// set of inputs and prints every line it emits, so that two builds of the
// breaker (an older reference and the working tree) can be compared byte
// for byte. Uses only the breaker's long-standing interface.
//   linebreak_compare TEXTFILE [CASES [ROUNDS]]
// Prints the class and width of every code point, the lines of TEXTFILE at
// several widths, the lines of each case of CASES (the cases of the Unicode
// LineBreakTest.txt as the script writes them) at every width up to its
// length, and the lines of random texts: mixes of scripts, CJK,
// emoji, combining marks, zero-width characters, controls and broken UTF-8,
// random bytes, in UTF-8 and through a code page, fed whole, in chunks of
// a stream and as a list, into both kinds of sink.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dwlib/unicode/dwunicode.h"
#include "dwlib/unicode/dwunicode_lbr.h"

using namespace dunrik;

namespace {

std::string out;

void flushout()
{
  std::fwrite(out.data(), 1, out.size(), stdout);
  out.clear();
}

void put(std::string_view s)
{
  out.append(s);
  if (out.size() > (1u << 20)) flushout();
}

void putline(std::string_view line)
{
  put(std::to_string(line.size()));
  put(":");
  put(line);
  put("\n");
}

// A code page whose upper half reaches the characters the breaker treats
// apart: soft hyphens, separators, wide, combining and zero-width
// characters, spaces that vanish at a break, controls.
T8BitTable codepage()
{
  T8BitTable t{};
  for (TUnicodeChar b = 0; b < 256; ++b) t[b] = b;
  const TUnicodeChar upper[] = {
      0x00AD, 0x1806, 0x2027, 0x2028, 0x2029, 0x0085, 0x00A0, 0x2003, 0x2007, 0x200B, 0x2060, 0xFEFF,
      0x0301, 0x0308, 0x3000, 0x3001, 0x3002, 0x6F22, 0x5B57, 0xAC00, 0xAC01, 0x1100, 0x1161, 0x11A8,
      0x2014, 0x2013, 0x00AB, 0x00BB, 0x0E01, 0x1680, 0x2000, 0x200A, 0xFF01, 0xFF08, 0x0000, 0x0080,
      0x009F, 0x00E9, 0x00FC, 0x05D0, 0x0627, 0x0915, 0x094D, 0x17D4, 0xFFFD, 0xFFFC, 0xE000, 0x20AC};
  for (std::size_t i = 0; i < std::size(upper); ++i) t[0x80 + i * 2] = upper[i];
  return t;
}

const T8BitTable cp = codepage();

enum Feed { whole, chunked, list };

void run(std::string_view text, std::int32_t width, std::int32_t tab, bool codepage, Feed feed, bool strings,
         std::size_t chunk)
{
  std::vector<std::string> lines;
  std::string stream;
  {
    TUnicodeLineBreaker b;
    if (codepage)
      b.setcodepage(&cp);
    else
      b.setutf8();
    b.setmaxwidth(width);
    b.settabwidth(tab);
    if (strings)
      b.fsetsinkobj(&lines);
    else
      b.fsetsinkobj([&](std::string_view bytes) {
        stream.append(bytes);
        stream += '|';
      });
    if (feed == whole) {
      b.adddata(text);
    } else if (feed == chunked) {
      std::size_t at = 0;
      b.adddata([&](char* buffer, std::size_t size) {
        const std::size_t n = std::min({size, chunk, text.size() - at});
        std::copy_n(text.data() + at, n, buffer);
        at += n;
        return n;
      });
    } else {
      std::vector<std::string> parts;
      std::size_t at = 0;
      while (at < text.size()) {
        const std::size_t n = std::min(chunk, text.size() - at);
        parts.emplace_back(text.substr(at, n));
        at += n;
      }
      b.adddata(parts);
    }
    if (chunk % 3 != 0) b.flushdata();  // otherwise the destructor does
  }
  for (const auto& l : lines) putline(l);
  putline(stream);
  put("--\n");
}

void tables()
{
  for (TUnicodeChar c = 0; c <= 0x110010; ++c) {
    const auto cls = unicodecharacterlinebreaktype(c);
    const auto w = unicodecharacterwidth(c);
    out += static_cast<char>(cls);
    out += static_cast<char>(w);
    if (out.size() > (1u << 20)) flushout();
  }
  for (int s = 0; s < 2; ++s)
    for (int b = 0; b <= unicode_break_unknown; ++b)
      for (int a = 0; a <= unicode_break_unknown; ++a)
        out += unicodelinebreakallowed(static_cast<TUnicodeLineBreakType>(b), static_cast<TUnicodeLineBreakType>(a),
                                       s == 1)
                   ? '1'
                   : '0';
  put("\n");
}

void textfile(const std::string& text)
{
  for (std::int32_t width : {72, 79, 20, 1, TUnicodeLineBreaker::no_wrap}) run(text, width, 8, false, whole, true, 1);
  run(text, 72, 8, false, chunked, false, 8192);
  run(text, 72, 8, true, whole, true, 1);
}

// Each case: a line "BYTES CHARACTERS", then its UTF-8 bytes.
void linebreaktest(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::size_t bytes = 0;
  int n = 0;
  while (in >> bytes >> n) {
    in.ignore(1);
    std::string text(bytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(bytes));
    for (int w = 1; w <= 2 * n + 1; ++w) run(text, w, 8, false, whole, true, 1);
  }
}

void randomtexts(int rounds)
{
  const std::vector<std::string> pieces = {
      "a", "b", "Z", "7", "0", " ", " ", " ", "  ", "\t", "\r", "\n", "\r\n", "\f", "-", "|", "(", ")", "[", "{",
      "}", "\"", "'", "!", "?", ",", ".", ";", ":", "/", "%", "$", "+", "#", "\\", "\x07", "\x0B", "\x1B", "\x7F",
      std::string(1, '\0'), "word", "Straße", "München", "1,5", "km/h", "e-mail", "(x)", "--", "...",
      // Latin, Greek, Cyrillic, Hebrew, Arabic, Devanagari, Thai
      "\xC3\xA9", "\xC3\xBC", "\xCE\xB1\xCE\xB2", "\xD0\xB4\xD0\xB0", "\xD1\x8F", "\xD2\x83", "\xCD\xBE", "\xD3\x80", "\xD7\x90\xD7\x91", "\xD8\xA7\xD9\x84",
      "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", "\xE0\xB8\x81\xE0\xB8\x82",
      // combining marks, zero-width characters, joiners, variation selector
      "\xCC\x81", "\xCC\x88", "\xE2\x80\x8B", "\xE2\x80\x8C", "\xE2\x80\x8D", "\xE2\x81\xA0", "\xEF\xBB\xBF",
      "\xEF\xB8\x8F", "\xE2\x80\x8E",
      // soft hyphens, hyphenation point, dashes, separators, NEL
      "\xC2\xAD", "\xE1\xA0\x86", "\xE2\x80\xA7", "\xE2\x80\x93", "\xE2\x80\x94", "\xE2\x80\xA8", "\xE2\x80\xA9",
      "\xC2\x85",
      // spaces: no-break, em, thin, figure, ogham, ideographic
      "\xC2\xA0", "\xE2\x80\x83", "\xE2\x80\x89", "\xE2\x80\x87", "\xE1\x9A\x80", "\xE3\x80\x80",
      // CJK, kana, Hangul syllables and jamo, fullwidth forms, CJK punctuation
      "\xE6\xBC\xA2", "\xE5\xAD\x97", "\xE3\x81\x82", "\xE3\x82\xA2", "\xEA\xB0\x80", "\xEA\xB0\x81",
      "\xE1\x84\x80", "\xE1\x85\xA1", "\xE1\x86\xA8", "\xEF\xBC\x81", "\xEF\xBC\x88", "\xE3\x80\x81",
      "\xE3\x80\x82", "\xE3\x80\x8C", "\xE3\x80\x8D",
      // quotes, currency, math
      "\xC2\xAB", "\xC2\xBB", "\xE2\x80\x9E", "\xE2\x80\x9C", "\xE2\x82\xAC", "\xC2\xA3", "\xE2\x88\x92",
      // beyond the BMP: emoji (with modifier and ZWJ sequence), CJK extension
      "\xF0\x9F\x98\x80", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
      "\xF0\xA0\x80\x80", "\xF3\xA0\x80\x81",
      // broken UTF-8: stray continuation bytes, cut-off and overlong
      // sequences, surrogates, beyond U+10FFFF, five- and six-byte forms
      "\x80", "\xBF", "\x80\x80", "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xC0\x80", "\xE0\x80\xAF",
      "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xFC\x84\x80\x80\x80\x80", "\xFE", "\xFF",
      "\xC3\xA9\x80", "a\xBF"};
  const std::vector<std::string> letters = {
      "a", "q", "Z", "\xC3\xA4", "\xC3\x9F", "\xC5\x82", "\xC8\x98", "\xCA\xBC", "\xCB\x88", "\xCB\xBF",
      "\xCE\xB1", "\xCF\x89", "\xD0\x96", "\xD0\xB4", "\xD1\x8F", "\xD1\xBF", "\xD3\x81", "\xD5\xA1",
      "\xD7\x90", "\xD8\xA8", "\xCC\x81", "\xD2\x83", "\xE2\x80\x93", "\xE6\xBC\xA2"};
  std::mt19937 rng(20261214);
  for (int round = 0; round < rounds; ++round) {
    const unsigned kind = rng() % 10;
    std::string text;
    if (kind == 0) {
      // Random bytes.
      const int len = static_cast<int>(rng() % 200);
      for (int i = 0; i < len; ++i) text += static_cast<char>(rng() % 256);
    } else {
      const int len = static_cast<int>(rng() % (kind < 3 ? 600 : 120));
      const unsigned bytes = kind == 1 ? 0 : 12;
      for (int i = 0; i < len; ++i) {
        if (bytes > 0 && rng() % bytes == 0)
          text += static_cast<char>(rng() % 256);
        else if (kind == 1 && rng() % 3 != 0)
          text += "abcdefghijklmnopqrstuvwxyz"[rng() % 26];  // long runs of letters
        else if (kind == 2 && rng() % 3 != 0)
          text += letters[rng() % letters.size()];  // and of letters of many scripts
        else
          text += pieces[rng() % pieces.size()];
      }
    }
    if (rng() % 16 == 0) text.insert(0, "\xEF\xBB\xBF");
    const unsigned wpick = rng() % 20;
    const std::int32_t width = wpick == 0   ? TUnicodeLineBreaker::no_wrap
                               : wpick == 1 ? static_cast<std::int32_t>(rng() % 3) - 1
                                            : 1 + static_cast<std::int32_t>(rng() % 80);
    const std::int32_t tab = static_cast<std::int32_t>(rng() % 10);
    const bool codepage = rng() % 4 == 0;
    const Feed feed = static_cast<Feed>(rng() % 3);
    const bool strings = rng() % 2 == 0;
    const std::size_t chunk = rng() % 2 == 0 ? 1 + rng() % 16 : 1 + rng() % 9000;
    run(text, width, tab, codepage, feed, strings, chunk);
  }
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::cerr << "usage: linebreak_compare TEXTFILE [CASES [ROUNDS]]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  tables();
  textfile(text.str());
  if (argc > 2) linebreaktest(argv[2]);
  randomtexts(argc > 3 ? std::atoi(argv[3]) : 300000);
  flushout();
  return 0;
}
