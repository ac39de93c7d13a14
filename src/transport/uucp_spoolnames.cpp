/*
 * Maps names from UUCP traffic to local file names by plain string work; only the download name
 * looks at the disk, to find one not yet taken. Receive names and send names are built by
 * different rules, so one cannot stand in for the other.
 */
#include "transport/uucp_spoolnames.h"

#include "base/fileio.h"

namespace dunrik {

std::string uucpreceivename(std::string_view uucpname, bool execute)
{
  // Only letters and digits of the peer's name are used: whatever it holds,
  // the result is a plain name inside the spool directory.
  std::string name;
  for (char c : uucpname)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
  std::string_view last = name.size() > 5 ? std::string_view(name).substr(name.size() - 5) : std::string_view(name);
  int bits = 0;
  std::string_view four = last.size() > 4 ? last.substr(last.size() - 4) : last;
  // Case is read here, before the upper-casing below loses it: "12aB" sets only bit 3, giving 8.
  // With execute the range is "Z" down to "K", which no hex digit reaches.
  for (size_t i = 0; i < four.size(); ++i)
    if (four[i] >= 'A' && four[i] <= 'Z') bits |= 1 << i;
  std::string r;
  if (execute)
    r += 'X';
  else if (!name.empty())
    r += name[0];
  r += '-';
  r += last;
  r += execute ? static_cast<char>('Z' - bits) : "0123456789ABCDEF"[bits];
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string uucpsendname(std::string_view uucpname)
{
  std::string s(uucpname.size() > 5 ? uucpname.substr(uucpname.size() - 5) : uucpname);
  s += ".OUT";
  // The suffix is already on, so a first character exists even for an empty name.
  s.insert(s.begin() + 1, '-');
  return s;
}

bool uucplocalpath(std::string_view name) { return name.find_first_of(":\\/") != std::string_view::npos; }

std::string uniquedownloadname(std::string_view name, std::string_view path)
{
  std::string_view base = name;
  if (std::size_t p = base.find_last_of("/\\:"); p != std::string_view::npos) base.remove_prefix(p + 1);
  std::string s;
  for (char c : base) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    s += plain ? c : '_';
  }
  if (!s.empty() && (s[0] == '.' || s[0] == '-')) s[0] = '_';
  if (s.empty()) s = "NONAME";
  const std::string dir = adddirsepa(path);
  std::string stem = s, ext;
  // Only the last dot starts the extension: "a.tar.gz" becomes "a.tar-1.gz".
  if (std::size_t dot = s.rfind('.'); dot != std::string::npos && dot > 0) {
    stem = s.substr(0, dot);
    ext = s.substr(dot);
  }
  std::string candidate = dir + s;
  for (int n = 1; existf(candidate); ++n) candidate = dir + stem + "-" + std::to_string(n) + ext;
  return candidate;
}

}  // namespace dunrik
