/*
 * Recognises charsets with two- and four-byte units and decodes them to UTF-8. feed() joins new
 * bytes to the partial unit kept from the last call, assembles whole units in the byte order
 * settled so far and hands them to put(), which pairs surrogates across calls. finish() belongs
 * after the last feed(), because a cut-off character shows only there.
 */
#include "dwlib/charsets/charset_wide.h"

#include <algorithm>
#include <iterator>

#include "base/strings.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_codec.h"

namespace dunrik {

namespace {

constexpr std::string_view kWide16[] = {"UTF-16", "UTF-16BE", "UTF-16LE", "ISO-10646-UCS-2", "UNICODE-1-1"};
constexpr std::string_view kWide32[] = {"UTF-32", "UTF-32BE", "UTF-32LE", "ISO-10646-UCS-4"};
constexpr std::uint32_t kReplacement = 0xFFFD;

template <class List>
bool listed(const List& list, const std::string& name)
{
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

}  // namespace

bool widecharset(std::string_view name)
{
  const std::string canonical = mimecharsetcanonicalname(trim(name));
  return listed(kWide16, canonical) || listed(kWide32, canonical);
}

TWideToUTF8::TWideToUTF8(std::string_view charset)
{
  const std::string canonical = mimecharsetcanonicalname(trim(charset));
  unit_ = listed(kWide32, canonical) ? 4 : 2;
  little_ = canonical == "UTF-16LE" || canonical == "UTF-32LE";
  // Only the names without an order look for a mark.
  ordered_ = canonical != "UTF-16" && canonical != "UTF-32";
}

void TWideToUTF8::put(std::uint32_t c, std::string& out)
{
  if (high_ != 0) {
    const std::uint32_t high = high_;
    high_ = 0;
    if (c >= 0xDC00 && c <= 0xDFFF) {
      // D83Dh followed by DE00h gives 10000h + (3Dh << 10) + 200h = 1F600h.
      out += unicodetoutf8(0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00));
      return;
    }
    // The unpaired high surrogate becomes U+FFFD, and c goes on below as a character of its own.
    out += unicodetoutf8(kReplacement);
  }
  if (unit_ == 2 && c >= 0xD800 && c <= 0xDBFF) {
    high_ = c;
    return;
  }
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
  out += unicodetoutf8(c);
}

std::string TWideToUTF8::feed(std::string_view bytes)
{
  std::string out;
  pending_.append(bytes);
  const size_t whole = pending_.size() - pending_.size() % static_cast<size_t>(unit_);
  for (size_t at = 0; at < whole; at += static_cast<size_t>(unit_)) {
    std::uint32_t c = 0;
    for (int i = 0; i < unit_; ++i) {
      // The most significant byte enters c first, so little-endian 41h 00h is picked from the back
      // and gives 0041h.
      const auto b = static_cast<unsigned char>(pending_[at + static_cast<size_t>(little_ ? unit_ - 1 - i : i)]);
      c = (c << 8) | b;
    }
    if (!ordered_) {
      // Only the very first unit can be a mark; a later FEFFh is text and goes to put().
      ordered_ = true;
      if (c == 0xFEFF) continue;
      // The mark read the other way round: the text is little-endian.
      if ((unit_ == 2 && c == 0xFFFE) || (unit_ == 4 && c == 0xFFFE0000)) {
        little_ = true;
        continue;
      }
    }
    put(c, out);
  }
  pending_.erase(0, whole);
  return out;
}

std::string TWideToUTF8::finish()
{
  std::string out;
  if (high_ != 0 || !pending_.empty()) out += unicodetoutf8(kReplacement);
  high_ = 0;
  pending_.clear();
  return out;
}

}  // namespace dunrik
