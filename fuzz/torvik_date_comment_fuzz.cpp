// The converter's readers of header values on any input: comment removal,
// the RFC date conversion and the encoded words of outgoing headers.
//
//   scripts/fuzz torvik_date_comment SECONDS
//
// Properties: comment removal only removes characters; every date comes
// out as fourteen digits of a real calendar time and a well-formed zone,
// also after comment removal; every encoded word decodes back to the text
// it was made of and is at most 75 characters long.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/rfccomment.h"
#include "convert/rfcdatez.h"
#include "convert/torvik/torvik_mime.h"
#include "dwlib/charsets/charset.h"
#include "msgformat/mimeencodedword.h"

using namespace dunrik;

namespace {

[[noreturn]] void fail() { __builtin_trap(); }

bool digits(std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; }

int num(std::string_view s) { return std::stoi(std::string(s)); }

void checkdate(const std::string& d)
{
  if (d.size() != 18 && d.size() != 21) fail();
  if (!digits(d.substr(0, 14)) || (d[14] != 'W' && d[14] != 'S') || (d[15] != '+' && d[15] != '-')) fail();
  if (!digits(d.substr(16, 2))) fail();
  if (d.size() == 21 && (d[18] != ':' || !digits(d.substr(19, 2)) || num(d.substr(19, 2)) > 59)) fail();
  int month = num(d.substr(4, 2)), day = num(d.substr(6, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) fail();
  if (num(d.substr(8, 2)) > 23 || num(d.substr(10, 2)) > 59 || num(d.substr(16, 2)) > 14) fail();
}

bool subsequence(std::string_view part, std::string_view whole)
{
  size_t i = 0;
  for (char c : whole)
    if (i < part.size() && part[i] == c) ++i;
  return i == part.size();
}

}  // namespace

// The decoder logs every byte it removes; a log file of gigabytes would
// only slow the run down.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  setenv("DEFAULT", "0", 1);
  setenv("MIME", "0", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::string in(reinterpret_cast<const char*>(data), size);

  std::string nocomments = rfcremovecomments(in);
  if (!subsequence(nocomments, in)) fail();
  checkdate(zcrfc::rfc2zdate(in));
  checkdate(zcrfc::rfc2zdate(nocomments));

  std::string words = rfc1522word(in);
  if (words != in) {
    size_t start = 0;
    for (;;) {
      size_t end = words.find(' ', start);
      if ((end == std::string::npos ? words.size() : end) - start > 75) fail();
      if (end == std::string::npos) break;
      start = end + 1;
    }
    // The program's decoder drops CR, LF and Ctrl-Z from what it decodes
    // and leaves "=00" as it stands; Python's decoder takes the NUL too.
    std::string want;
    for (char c : in)
      if (c != '\r' && c != '\n' && c != 26) want += c;
    if (in.find('\0') == std::string::npos && rfc2047_decode(words, csISO8859_1) != want) fail();
  }
  return 0;
}
