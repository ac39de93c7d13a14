#include "dwlib/console.h"

#include <algorithm>
#include <cstdio>
#include <streambuf>

#include "base/strings.h"
#include "dwlib/charsets/charset_codec.h"
#include "platform/screen_glyphs.h"
#include "platform/system.h"

namespace dunrik {

bool consoleisutf8()
{
  std::string loc;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    loc = getenv(var);
    if (!loc.empty()) break;
  }
  upstring(loc);
  return loc.find("UTF-8") != std::string::npos || loc.find("UTF8") != std::string::npos;
}

namespace {

// A control byte other than those the tools' own output uses (line ends,
// tab, the bell, the backspace of counts written over each other).
bool actsonterminal(char c)
{
  const auto b = static_cast<unsigned char>(c);
  if (b == '\r' || b == '\n' || b == '\t' || b == '\a' || b == '\b') return false;
  return b < 0x20 || b == 0x7f;
}

}  // namespace

std::string consoletext(std::string_view cp437, bool utf8)
{
  // Any other control byte came with a text from outside (a subject, a
  // name, a file name of a packet): it must not act on the terminal. The
  // screen shows such a byte as its glyph, and so does a UTF-8 console; any
  // other gets it as ^ and a letter.
  if (!utf8) {
    if (std::none_of(cp437.begin(), cp437.end(), actsonterminal)) return std::string(cp437);
    std::string out;
    out.reserve(cp437.size() + 8);
    for (char c : cp437) {
      if (actsonterminal(c)) {
        out += '^';
        c = static_cast<char>(c ^ 0x40);
      }
      out += c;
    }
    return out;
  }
  const T8BitTable& table = gett8bittable(csCP437);
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto b = static_cast<unsigned char>(c);
    if (actsonterminal(c))
      out += glyphutf8(cp437glyph(b));
    else if (b < 0x80)
      out += c;
    else
      out += unicodetoutf8(table[b] ? table[b] : kReplacementChar);
  }
  return out;
}

void toolwrite(std::string_view cp437)
{
  static const bool utf8 = consoleisutf8();
  const std::string s = consoletext(cp437, utf8);
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

namespace {

// Collects the text and hands it to toolwrite on every flush; the bytes are
// single-byte code page 437, so any cut between them is a clean one.
class ToolBuf : public std::streambuf {
 protected:
  int_type overflow(int_type ch) override
  {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    pending_ += traits_type::to_char_type(ch);
    if (pending_.size() >= 4096) sync();
    return ch;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override
  {
    pending_.append(s, static_cast<size_t>(n));
    if (pending_.size() >= 4096) sync();
    return n;
  }
  int sync() override
  {
    if (!pending_.empty()) toolwrite(pending_);
    pending_.clear();
    return 0;
  }

 private:
  std::string pending_;
};

}  // namespace

std::ostream& toolout()
{
  static ToolBuf buf;
  static std::ostream out(&buf);
  out.setf(std::ios::unitbuf);
  return out;
}

bool ProgressPace::due()
{
  const MonoTime now = monotonicnow();
  if (started_ && now - last_ < std::chrono::milliseconds(100)) {
    behind_ = true;
    return false;
  }
  started_ = true;
  behind_ = false;
  last_ = now;
  return true;
}

}  // namespace dunrik
