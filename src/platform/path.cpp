#include "platform/path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

namespace dunrik {

namespace {

bool exists(const std::string& p)
{
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

bool sameletters(std::string_view a, std::string_view b)
{
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

// The entry of directory dir whose name equals part without regard to
// case; empty when there is none.
std::string findcased(const std::string& dir, std::string_view part)
{
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (const dirent* e = ::readdir(d)) {
    std::string_view n(e->d_name);
    if (sameletters(n, part) && (best.empty() || n < best)) best = n;
  }
  ::closedir(d);
  return best;
}

}  // namespace

std::string fnupper(std::string_view s)
{
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c -= 32;
  return r;
}

std::string fnlower(std::string_view s)
{
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c += 32;
  return r;
}

namespace {

std::string mappath(std::string_view name, bool lastasspelled)
{
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z'))
    name.remove_prefix(2);
  if (name.empty()) return {};

  // Split into parts; remember whether the name is absolute and whether it
  // ends in a separator.
  const bool absolute = isdirsepa(name.front());
  const bool trailing = isdirsepa(name.back());
  // As DOS does: "." and ".." are resolved before any lookup (so a missing
  // directory before ".." does not matter), and trailing dots of a name
  // are dropped ("README." is "README").
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || isdirsepa(name[i])) {
      std::string_view part = name.substr(start, i - start);
      start = i + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (!parts.empty() && parts.back() != "..")
          parts.pop_back();
        else if (!absolute)
          parts.push_back(part);
        continue;
      }
      while (part.size() > 1 && part.back() == '.') part.remove_suffix(1);
      parts.push_back(part);
    }
  }

  if (parts.empty() && !absolute) return trailing ? "./" : ".";
  std::string out = absolute ? "/" : "";
  bool lookup = true;  // false once a part is missing: the rest is new
  for (std::size_t k = 0; k < parts.size(); ++k) {
    std::string_view part = parts[k];
    std::string dir = out;  // "" (current directory), "/" or "x/"
    std::string candidate = dir + std::string(part);
    const bool last = k + 1 == parts.size();
    if (lookup && !(last && lastasspelled) && part != "." && part != ".." && !exists(candidate)) {
      std::string found = findcased(dir, part);
      if (found.empty())
        lookup = false;
      else
        candidate = dir + found;
    }
    out = std::move(candidate);
    if (k + 1 < parts.size()) out += '/';
  }
  if (trailing && !parts.empty()) out += '/';
  return out;
}

}  // namespace

std::string dospath(std::string_view name)
{
  return mappath(name, false);
}

std::string shownpath(std::string_view name) { return dospath(name); }

std::string dospathnew(std::string_view name)
{
  return mappath(name, true);
}

}  // namespace dunrik
