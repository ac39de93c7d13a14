// The list editor: one boxed list with a row of buttons below it for
// timing lists (kind 1), key macros (2), phone zones (3), the header-line
// layout (4), the configured Fido nodelists (5) and tariff tables (6).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dunrik {

class TNodeList;
struct TNodeListItem;

enum : std::uint8_t {
  kEditTiming = 1,
  kEditMacros = 2,
  kEditZones = 3,
  kEditHeader = 4,
  kEditNodelists = 5,
  kEditTariffs = 6,
};

// Runs the editor for one kind until the user leaves it.
void uniedit(std::uint8_t typ);

// A list that another unit keeps (the phone zones and tariff tables): the
// editor runs its box, its keys and its leaving question on these.
struct ListKindOps {
  std::string buttons;  // the button row
  int ok = 0;           // the button that leaves
  int help = 0;         // the help page
  int boxwidth = 0;
  std::function<int()> count;
  std::function<std::string(int entry)> row;  // 1-based entry
  // Any other button b on the current entry cur (which may lie beyond the
  // count); it may move cur, sets modified when the list changed and clears
  // it when the list was saved. (x, y) is the box's top left corner.
  std::function<void(int b, int& cur, bool& modified, int x, int y)> action;
};
void unieditlist(std::uint8_t typ, const ListKindOps& ops);

// The row text of entry index (0-based) of kinds 1 and 2, box width wide.
std::string timingrow(const std::string& line);
std::string macrorow(const std::string& line);
std::string nodelistrow(const TNodeListItem& item);
// The lines of a nodelist file that are not comments (";"), read in 4 KB
// pieces. shown, when given, gets the count at every 100th line and may
// stop the count (false): the count so far is the result.
std::int64_t nodelistlines(const std::string& path,
                           const std::function<bool(std::int64_t)>& shown = {});

}  // namespace dunrik
