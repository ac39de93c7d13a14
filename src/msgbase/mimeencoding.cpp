/*
 * Maps transfer encodings to their names and back through one table, whose order must match the
 * values of TMimeEncoding.
 */
#include "msgbase/mimeencoding.h"

#include <array>

namespace dunrik {

namespace {

const std::array<std::string, 6> kNames = {"7bit", "8bit", "binary", "quoted-printable", "base64", ""};

}  // namespace

const std::string& mimeencodingname(TMimeEncoding e)
{
  auto i = static_cast<size_t>(e);
  // A value beyond the table gets the last entry, the empty name.
  return kNames[i < kNames.size() ? i : kNames.size() - 1];
}

TMimeEncoding mimegetencodingfromname(std::string_view s)
{
  std::string lower(s);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  for (size_t i = 0; i + 1 < kNames.size(); ++i)
    if (lower == kNames[i]) return static_cast<TMimeEncoding>(i);
  return TMimeEncoding::MimeEncodingUnknown;
}

}  // namespace dunrik
