// The key help line on row 2 (the hot keys of the current view, each item
// also a clickable region), the function-key bar on the last row, and the
// timed wait for a key with a countdown.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "base/settings.h"
#include "ui/keys.h"

namespace dunrik {

// One clickable region of the key help line.
struct keyrec {
  std::int32_t keypos = 0;  // first column on row 2
  std::uint8_t keylen = 0;  // width
  std::int8_t keyspot = 0;  // hot letter (1-based), or a negative marker
  taste key;                // the key the region stands for
};

extern bool keydisp;  // the key help line is shown (true)
extern std::array<keyrec, 17> shortkey;  // regions 1..16
// The regions in use are counted in shortkeys (base/settings.h).
extern std::int32_t lastkeys;            // the context drawn last
extern std::int32_t lesemodepos;         // column of the read-mode indicator
// Draws the read-mode indicator at lesemodepos; the board list's key line
// calls it, so that every redraw of that line (a resize under open
// windows too) shows it. Installed by the browser; none: not drawn.
extern std::function<void()> lesemodehook;
// The columns the read-mode indicator needs (installed beside
// lesemodehook); the key line leaves it that room where it can.
extern std::function<std::int32_t()> lesemodewidth;
extern std::uint8_t kss;                 // blanks after each item (2)
// Colours of the items and of the hot letters; the application sets them.
extern std::uint8_t colkeys;
extern std::uint8_t colkeyshigh;

// The labels of the user's programmed Shift (1), Ctrl (2) and Alt (3)
// function keys F1..F10 (index 1..10), shown in the function-key bar.
extern std::array<std::array<std::string, 11>, 4> fkeylabels;
extern bool dwdisplayed;         // the product name ended the bar
extern std::string dw_dw;        // the product name

// Draws the key help line of context |nr| (the sign picks variants).
void showkeys(std::int32_t nr);
void showlastkeys();
// Draws the function-key bar in the last row; editor selects the editor's
// variant. The screen frame that calls it keeps the count of bar rows.
void dispfunctionkeys(bool editor);
// Waits up to sec seconds for a key, with count showing the time left at
// the cursor as "mm:ss". A key typed ends the wait and is consumed; a key
// from the forward-key buffer ends it and stays queued. Mouse presses and
// moves do not end it, releasing a button does.
void wkey(std::uint16_t sec, bool count);

// Everything back at its start (for tests).
void resetkeyhelp();

}  // namespace dunrik
