// The program's frame while the browser's views are not there: the
// application screen with its menu bar, clock, separators and function-key
// bar, and the list area left empty. F10, Alt+letter or a letter of the
// bar opens the menus; the chosen entry runs when the program has its
// dialog (information, about, password, the help pages), else the bar
// comes back. The
// menu's quit entry, or quit set by a dialog, ends the frame.
#pragma once

#include <cstdint>

#include "base/hook.h"

namespace dunrik {

// Menu entry numbers (menu × 16 + item) the frame runs itself.
inline constexpr std::int32_t kMenuInfo = 0x011;
inline constexpr std::int32_t kMenuQuit = 0x018;
inline constexpr std::int32_t kMenuPassword = 0x1c9;
inline constexpr std::int32_t kMenuAbout = 0x298;
inline constexpr std::int32_t kMenuLastHelpPage = 0x292;

// Runs until the user quits.
void menuframe();
// Runs one chosen entry: the frame's own dialogs, the help menu's pages
// (the last page shown, keys, menus, usage, the special pages), else
// menuentryhook.
void runmenuentry(std::int32_t entry);

// The dialogs of the other menu entries, as the units that own them
// install them: true when the entry was handled. Fallback: not handled
// (a debug line names the entry).
extern Hook<bool(std::int32_t entry)> menuentryhook;

}  // namespace dunrik
