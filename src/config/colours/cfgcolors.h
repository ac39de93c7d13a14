// The colour dialog: the left 28 columns hold the menu of element groups,
// the submenu of a group's colours and, while a colour is chosen, the
// table of all 256 attributes; the rest of the screen shows the preview of
// the screen part the group colours, redrawn after every change. The
// colours live in `col` (app/colours.h); they stay in effect for the rest
// of the run when the dialog closes, saved to the colour file or not.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dunrik {

// The dialog.
void cfgcolors();

namespace colourcfg {

// Shows menu nr (0 the groups, 1..18 their colours, 19 the quote levels)
// in the left panel and returns the item chosen, 0 for Esc. The position
// chosen last in each menu is kept for the run.
int readmenu(int nr);
// Lets the user choose attribute b in the colour table; Esc restores it.
// The current preview is redrawn after every change.
void cset(std::uint8_t& b);
// The items of menu nr: resource page 201's line nr, "^" marking the hot
// key; hot[i] is the 1-based position of item i's hot key (0: none).
std::vector<std::string> menuitems(int nr, std::vector<int>& hot);
// The colour fields set by item `item` of the group `group` (1..18): the
// one field, or for the quote items the nine levels ([1..9]).
struct ColourField {
  std::uint8_t* one = nullptr;
  std::uint8_t* quotes = nullptr;  // element 0 of a quote-level array
};
ColourField colourfield(int group, int item);
// The preview of group g (1..18) as the dialog draws it over the main
// screen preview: the menus of levels 2 to 4 draw the levels above them
// first; the one returned is the one redrawn after every change.
std::function<void()> grouppreview(int g);
// The kept menu positions to 1 (tests).
void resetcolourdialog();

}  // namespace colourcfg
}  // namespace dunrik
