// The program's frame while the browser's views are not there: the
// application screen with its menu bar, clock, separators and function-key
// bar, and the list area left empty. F10, Alt+letter or a letter of the
// bar opens the menus; the chosen entry runs from the menu table
// (app/menudispatch.h) when a unit has registered its dialog, else the bar
// comes back. The
// menu's quit entry, or quit set by a dialog, ends the frame.
#pragma once

#include <cstdint>

namespace dunrik {

// Menu entry numbers (menu × 16 + item) the frame runs itself.
inline constexpr std::int32_t kMenuInfo = 0x011;
inline constexpr std::int32_t kMenuQuit = 0x018;
inline constexpr std::int32_t kMenuPassword = 0x1c9;
inline constexpr std::int32_t kMenuAbout = 0x298;
inline constexpr std::int32_t kMenuLastHelpPage = 0x292;

// Runs until the user quits.
void menuframe();
// Registers the entries the frame runs itself: information, quit,
// password, about, and the help menu's pages (the last page shown, keys,
// menus, usage, the special pages).
void registerframemenuentries();

}  // namespace dunrik
