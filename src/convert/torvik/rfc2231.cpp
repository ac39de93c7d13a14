/*
 * Collects a parameter's extended value from a parsed header, either whole or in numbered
 * sections, and turns it into code page 437 text. Each encoded section is percent-decoded as it is
 * appended, but the charset conversion runs once over the joined bytes, so a multibyte character
 * split between two sections still converts.
 */
#include "convert/torvik/rfc2231.h"

#include "base/strings.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_codec.h"
#include "msgformat/mimeheadervalue.h"

namespace dunrik::zcrfc {

namespace {

// "%XX" sequences to bytes; a "%" without two hex digits stays.
std::string percentdecode(std::string_view s)
{
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside s: "%4" at the end is copied as it stands, while "%41" gives
    // 0x41.
    if (s[i] == '%' && i + 2 < s.size() && hexdigitval(s[i + 1]) >= 0 && hexdigitval(s[i + 2]) >= 0) {
      out += static_cast<char>(hexdigitval(s[i + 1]) * 16 + hexdigitval(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

bool has8bitbytes(std::string_view s)
{
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

std::string rfc2231param(const TMimeContentHeader& h, std::string_view name)
{
  const std::string n(name);
  // The sections: name* alone, or name*0 / name*0*, name*1 / name*1* ...
  // An encoded section (with "*") is percent-decoded; the first one names
  // the charset and language in front: charset'language'bytes.
  std::string charset, bytes;
  bool any = false, encoded = false;
  auto section = [&](const std::string& v, bool enc, bool first) {
    any = true;
    std::string_view rest = v;
    if (enc && first) {
      encoded = true;
      const size_t q1 = rest.find('\'');
      // With "UTF-8''Gr" the quotes are at 5 and 6, so the charset is "UTF-8" and the text starts
      // at 7; with fewer than two quotes the whole value counts as text.
      const size_t q2 = q1 == std::string_view::npos ? q1 : rest.find('\'', q1 + 1);
      if (q2 != std::string_view::npos) {
        charset = std::string(rest.substr(0, q1));
        rest.remove_prefix(q2 + 1);
      }
    }
    bytes += enc ? percentdecode(rest) : std::string(rest);
  };
  if (std::string v = h.gparamvalue(n + "*"); !v.empty()) {
    section(v, true, true);
  } else {
    // The first number with no value, or an empty one, ends the text, so later sections are
    // ignored.
    for (int k = 0; k < 1000; ++k) {
      const std::string base = n + "*" + std::to_string(k);
      if (std::string v = h.gparamvalue(base + "*"); !v.empty())
        section(v, true, k == 0);
      else if (std::string w = h.gparamvalue(base); !w.empty())
        section(w, false, k == 0);
      else
        break;
    }
  }
  if (!any) return {};
  // Without a charset from the first section the bytes are returned unconverted.
  if (!encoded || charset.empty()) return bytes;
  const TMIMECharsets cs = mimegetcharsetfromname(charset);
  return recodecharset(bytes, cs == csUnknown ? csCP1252 : cs, csCP437);
}

}  // namespace dunrik::zcrfc
