#include "dwlib/console.h"

#include <cstdio>
#include <streambuf>

#include "base/strings.h"
#include "dwlib/charsets/charset_codec.h"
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

std::string consoletext(std::string_view cp437, bool utf8)
{
  if (!utf8) return std::string(cp437);
  const T8BitTable& table = gett8bittable(csCP437);
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80)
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
