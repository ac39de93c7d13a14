// The directory tree of the directory-tree selector: one line per
// directory, the drawing prefix (connector columns, branch, "──") and the
// name in upper case; the root is " \". A line starting with #16 is marked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dunrik {

struct DISKSTAT {
  std::int32_t DATEIEN = 0;  // files seen
  std::int32_t BYTES = 0;    // their size
};

constexpr std::int32_t kMaxTreeLines = 2000;

extern std::vector<std::string> pa;  // the tree lines (pa[0] is line 1)
extern char pdrive;                  // drive of the tree, blank when none

// Scans the tree below root into pa (at most kMaxTreeLines lines; deeper or
// further directories are left out) and adds up files and bytes in st.
// Symbolic links are never followed, so the scan stays inside root and
// cannot run round a loop. False when the line limit cut the scan short.
bool pscan(const std::string& root, DISKSTAT& st);

// The level of a tree line: the root 0, each level three prefix columns
// more, the connector ("├" or "└") at column 3 × level - 1 (0-based).
std::int32_t pdepth(const std::string& line);

// The full path of tree line p (1-based), "\" separated, ending with "\".
std::string pname(std::int32_t p);
std::int32_t pnum();
bool pslcted(std::int32_t p);
void punselect();
void pdel();
void psave();
void prest();

}  // namespace dunrik
