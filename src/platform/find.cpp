/*
 * Lists one directory through a DOS wildcard mask and converts between time_t and the packed DOS
 * date. dosfind() splits the mask into directory and pattern and lets dosmatch() judge each name,
 * which adds the DOS reading of dots to the plain glob(). The records are sorted at the end
 * because readdir promises no order.
 */
#include "platform/find.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/path.h"

namespace dunrik {

namespace {

// Plain wildcard match with "?" and "*", iterative with one backtrack
// point, so its cost stays bounded by name times mask length.
bool glob(std::string_view m, std::string_view n)
{
  // i walks the mask and j the name; star is the place of the last "*" met and mark the name
  // position its retry starts from.
  std::size_t i = 0, j = 0, star = std::string_view::npos, mark = 0;
  while (j < n.size()) {
    if (i < m.size() && (m[i] == '?' || m[i] == n[j])) {
      ++i;
      ++j;
    } else if (i < m.size() && m[i] == '*') {
      star = i++;
      mark = j;
    } else if (star != std::string_view::npos) {
      // The last star swallows one more character and the mask behind it starts over: "*BC" on
      // "BBC" fails at the second B, then matches from there.
      i = star + 1;
      j = ++mark;
    } else {
      return false;
    }
  }
  while (i < m.size() && m[i] == '*') ++i;
  // The name is used up, so the mask fits only if nothing but stars was left of it.
  return i == m.size();
}

}  // namespace

bool dosmatch(std::string_view mask, std::string_view name)
{
  if (glob(mask, name)) return true;
  // DOS reads a mask ending in ".*" or "." as "any extension" or "no
  // extension": "*.*" and "A*.*" also match names without a dot, "*."
  // matches exactly those.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*")
    return name.find('.') == std::string_view::npos && glob(mask.substr(0, mask.size() - 2), name);
  // "*." on "ABC" is tried as "*" and matches; "A.B" is turned away by the test for a dot.
  if (!mask.empty() && mask.back() == '.')
    return name.find('.') == std::string_view::npos && glob(mask.substr(0, mask.size() - 1), name);
  return false;
}

std::uint32_t dospacktime(std::time_t t)
{
  std::tm tm{};
  // tm_year counts from 1900, so 80 is 1980. The fallback is month 1, day 1, year offset 0; a day
  // or month of 0 would be no date.
  if (!::localtime_r(&t, &tm) || tm.tm_year < 80) return (1u << 5 | 1u) << 16;
  if (tm.tm_year > 207) return 0xFF9FBF7Du;  // 2107-12-31 23:59:58
  // Seven bits of year, four of month, five of day: 2024-03-15 is 44 << 9 | 3 << 5 | 15 = 0x586F.
  std::uint32_t date = static_cast<std::uint32_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  // Five bits hold the seconds only in pairs: 13:45:31 packs to 0x6DAF and unpacks as 13:45:30.
  std::uint32_t time = static_cast<std::uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  return date << 16 | time;
}

std::time_t dosunpacktime(std::uint32_t d)
{
  std::tm tm{};
  tm.tm_year = static_cast<int>((d >> 25) & 0x7F) + 80;
  tm.tm_mon = static_cast<int>((d >> 21) & 0x0F) - 1;
  tm.tm_mday = static_cast<int>((d >> 16) & 0x1F);
  tm.tm_hour = static_cast<int>((d >> 11) & 0x1F);
  tm.tm_min = static_cast<int>((d >> 5) & 0x3F);
  tm.tm_sec = static_cast<int>(d & 0x1F) * 2;
  // Lets mktime find out whether daylight saving time held on that date. It also normalizes fields
  // out of range, so a packed 0 becomes 1979-11-30.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

std::vector<DosSearchRec> dosfind(std::string_view mask, int attr)
{
  std::size_t cut = mask.size();
  while (cut > 0 && !isdirsepa(mask[cut - 1]) && !(cut == 2 && mask[1] == ':')) --cut;
  std::string dir = dospath(mask.substr(0, cut));
  std::string pattern = fnupper(mask.substr(cut));
  // A mask ending in a separator or drive colon names no file; "C:*.PAS" is cut after the colon
  // and keeps "*.PAS".
  if (pattern.empty()) return {};

  std::vector<DosSearchRec> out;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return out;
  std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  while (const dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    // Match the name first: a stat per directory entry is the costly part.
    if (!dosmatch(pattern, fnupper(name))) continue;
    struct stat st;
    // lstat is the fallback for a dangling symbolic link, which is then listed with the link's own
    // data.
    if (::stat((prefix + name).c_str(), &st) != 0 && ::lstat((prefix + name).c_str(), &st) != 0)
      continue;
    std::uint8_t a = 0;
    if (S_ISDIR(st.st_mode))
      a |= faDirectory;
    else
      a |= faArchive;
    if (name[0] == '.' && name != "." && name != "..") a |= faHidden;
    if (!(st.st_mode & S_IWUSR)) a |= faReadOnly;
    // Each of the two bits an entry has must be asked for: a hidden directory is skipped when attr
    // holds faDirectory alone. Read-only never excludes an entry.
    if ((a & (faDirectory | faHidden)) & ~attr) continue;
    out.push_back({name, S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size), dospacktime(st.st_mtime), a});
  }
  ::closedir(d);
  // Byte order alone would put a name such as "!A" before ".", hence the rank.
  auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
  std::sort(out.begin(), out.end(), [&](const DosSearchRec& x, const DosSearchRec& y) {
    return rank(x.name) != rank(y.name) ? rank(x.name) < rank(y.name) : x.name < y.name;
  });
  return out;
}

}  // namespace dunrik
