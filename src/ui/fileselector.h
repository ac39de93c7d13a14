// The file selector: a framed box across the screen that lists the files
// matching a mask in a grid of four columns, optionally with the
// subdirectories and the parent directory, lets the user move with the
// cursor keys, jump by first letter and change directory, and returns the
// chosen file's path.
//
// Every entry keeps its kind beside its name, so a name is shown and
// returned exactly as the directory holds it, whatever bytes it begins
// with. Files sort first, then directories, then the parent entry, each
// group without regard to letter case. There are no drives on this
// system: the drive entries and drive keys of the box find none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/cursor.h"

namespace dunrik {

extern bool fsb_shadow;      // the box has a drop shadow (false; the program sets true)
extern bool fsb_info;        // separator and information line (false; the program sets true)
extern std::uint8_t fsb_rcolor;  // frame and title attribute; 0: the normal attribute
extern bool wcursor;         // a visible cursor in the current cell

// wcursor := (cur = curon).
void setwinselcursor(CurType cur);

// The picker. y: the top row of the box (callers pass screenlines div 2 -
// 5); path: the mask, with or without directory ("*.*" when empty);
// vorgabe: the name to preselect; xdir: list subdirectories and the parent
// directory and allow changing directory. pathx, invers and vert are not
// used. Result: the directory of the mask + the chosen file, or empty on
// Esc or when the list is empty.
std::string fsbox(std::int32_t y, std::string path, std::string pathx, std::string vorgabe, bool xdir,
                  bool invers, bool vert);

// One entry of the list.
struct FsEntry {
  enum Kind : std::uint8_t { file = 0, dir = 1, drive = 2, parent = 3 };
  Kind kind = file;
  std::string name;  // as the directory holds it (a drive: its letter)
  // What the grid shows: the name; a directory with "/" appended; "../";
  // "[C:]".
  std::string shown() const;
};
// The entries the box shows for a mask (the listing step of fsbox), sorted.
std::vector<FsEntry> fsboxentries(const std::string& mask, bool xdir);

// Module settings back to their start (for tests).
void resetfileselector();

}  // namespace dunrik
