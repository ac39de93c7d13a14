// The menu texts of the program and the user's menu file.
//
// setmenus() fills the menu engine's table `menu` (ui/menu.h) from the
// language file (page 10, line n is menu n) and builds the extra menu
// (menu 2, "Zusatz"): its two fixed entries and, below them, the programs
// the user has bound to it (the menu labels of function-key set 0; the
// labels of set 4 form its second page, menu 43). readmenudat() reads
// "DWMENU.DAT" from the program directory: the menu entries the user has
// hidden, which the menu engine leaves out.
//
// "DWMENU.DAT" (read only): 16-bit little-endian values: the version (1),
// the count n, then n entry numbers (menu x 16 + item) in any order. At
// most 500 are taken, and never more than the file holds.
#pragma once

#include <cstdint>
#include <string>

namespace dunrik {

inline constexpr const char* kMenuFile = "DWMENU.DAT";
inline constexpr int kMaxHiddenEntries = 500;

// menu[0..42] from the resource file, then zusatz_menue().
void setmenus();
// Empties all menu texts.
void freemenus();
// Builds menu[2] and menu[43] from the program entries (fkeys[0], fkeys[4]).
void zusatz_menue();
// The number of programs on the first page of the extra menu (what the
// menu engine asks through menuhooks.extraprogs).
int extraprogs();
// Reads the hidden entries of "DWMENU.DAT" into hidden/anzhidden; with
// the option /menu it hides nothing.
void readmenudat();

}  // namespace dunrik
