// The directory tree of the directory-tree selector.
#include "ui/dirtree.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/strings.h"

namespace dunrik {

std::vector<std::string> pa;
char pdrive = ' ';

namespace {

// There is one save slot: a second psave replaces the first, and prest before any psave gives an
// empty tree.
std::vector<std::string> savedpa;
char saveddrive = ' ';

constexpr char kMark = '\x10';

std::string namepart(const std::string& line)
{
  // A level 2 name starts at index 7, after the mark column and two groups of three prefix
  // columns.
  const std::int32_t d = pdepth(line);
  return d == 0 ? std::string() : line.substr(1 + 3 * static_cast<std::size_t>(d));
}

// Adds the directories below dir; columns is the connector prefix.
bool scan(const std::filesystem::path& dir, const std::string& columns, DISKSTAT& st)
{
  namespace fs = std::filesystem;
  std::vector<std::string> dirs;
  std::error_code ec;
  // A directory that cannot be read ends the loop through ec and counts as having no
  // subdirectories; the scan goes on.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    const fs::file_status s = it->symlink_status(e2);
    if (e2 || fs::is_symlink(s)) continue;  // never leave the tree through a link
    if (fs::is_directory(s)) {
      dirs.push_back(it->path().filename().string());
    } else if (fs::is_regular_file(s)) {
      ++st.DATEIEN;
      const auto size = it->file_size(e2);
      // The total is a 32-bit field: it stops at its largest value.
      if (!e2)
        st.BYTES = static_cast<std::int32_t>(
            std::min<std::uintmax_t>(static_cast<std::uintmax_t>(std::max(st.BYTES, 0)) + size, 0x7fffffff));
    }
  }
  // All names are collected first, since the last one in sorted order needs the end connector.
  std::sort(dirs.begin(), dirs.end());
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    // The root line counts too, so at most kMaxTreeLines - 1 directories fit; false then passes up
    // through every level.
    if (static_cast<std::int32_t>(pa.size()) >= kMaxTreeLines) return false;
    const bool last = i + 1 == dirs.size();
    pa.push_back(" " + columns + (last ? '\xc0' : '\xc3') + "\xc4\xc4" + upper437(dirs[i]));
    // Descends with the name as found on disk, not the upper-case one shown, because Linux paths
    // are case-sensitive.
    if (!scan(dir / dirs[i], columns + (last ? "   " : "\xb3  "), st)) return false;
  }
  return true;
}

}  // namespace

std::int32_t pdepth(const std::string& line)
{
  if (line.size() >= 2 && line[1] == '\\') return 0;
  // Steps over groups of three columns until "──" follows: for " │  └──SUB" it stops at i = 4,
  // which gives level 2.
  std::size_t i = 1;
  while (i + 2 < line.size() && !(line[i + 1] == '\xc4' && line[i + 2] == '\xc4')) i += 3;
  return static_cast<std::int32_t>((i - 1) / 3 + 1);
}

bool pscan(const std::string& root, DISKSTAT& st)
{
  // st is added to, not cleared, and pdrive is left alone; both are up to the caller.
  pa.clear();
  pa.push_back(" \\");
  return scan(std::filesystem::path(root), "", st);
}

std::string pname(std::int32_t p)
{
  if (p < 1 || p > pnum()) return {};
  std::string path;
  std::int32_t d = pdepth(pa[p - 1]);
  // Going up from p, the first line at each lower level is the parent, so its name is put in
  // front; the root leaves just "\".
  for (std::int32_t i = p; i >= 1 && d > 0; --i) {
    if (pdepth(pa[i - 1]) == d) {
      path = namepart(pa[i - 1]) + "\\" + path;
      --d;
    }
  }
  return "\\" + path;
}

std::int32_t pnum() { return static_cast<std::int32_t>(pa.size()); }

bool pslcted(std::int32_t p) { return p >= 1 && p <= pnum() && !pa[p - 1].empty() && pa[p - 1][0] == kMark; }

void punselect()
{
  for (auto& l : pa)
    if (!l.empty()) l[0] = ' ';
}

void pdel()
{
  pa.clear();
  // The blank drive makes the next pslct call scan again.
  pdrive = ' ';
}

void psave()
{
  savedpa = pa;
  saveddrive = pdrive;
}

void prest()
{
  pa = savedpa;
  pdrive = saveddrive;
}

}  // namespace dunrik
