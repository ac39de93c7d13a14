// The mouse, as the dialogs see it: mouse events become pseudo keys in the
// forward-key buffer, so that every dialog receives them from get() like
// any other key. Around that sit the pointer wrappers for screen writes,
// the text cell under the pointer, a stack of "inside" rectangles that says
// where a drag scrolls a list, and the lister's scroll bar.
//
// The driver layer reports no mouse (pointer at 0, 0, no buttons), and no
// driver calls the event handler mint(), so no pseudo key is produced; the
// consumers handle them all the same, and a driver can be added by calling
// mint() with its events.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/keys.h"

namespace dunrik {

// Pseudo keys.
inline const taste mausleft{"\0\xf0", 2};      // left button pressed
inline const taste mauslup{"\0\xf1", 2};       // left button released
inline const taste mausright{"\0\xf2", 2};     // right button pressed
inline const taste mausrup{"\0\xf3", 2};       // right button released
inline const taste mausmoved{"\0\xf4", 2};     // moved to another cell, no button
inline const taste mauslmoved{"\0\xf5", 2};    // moved with the left button (drag)
inline const taste mausrmoved{"\0\xf6", 2};    // moved with the right button
inline const taste mausldouble{"\0\xf7", 2};   // left double click
inline const taste mauswheelup{"\0\xf8", 2};   // wheel step up
inline const taste mauswheeldn{"\0\xf9", 2};   // wheel step down

// --- the driver layer ----------------------------------------------------------

struct mausstat {
  std::int32_t tasten = 0;  // bit 0 left, 1 right, 2 middle
  std::int32_t x = 0;       // pixels, 8 to a text cell
  std::int32_t y = 0;
};

extern bool maus;         // a mouse is in use
extern bool mausda;       // a driver is present
extern bool mausswapped;  // left and right buttons swapped

void mausinit();
void mausan();
void mausaus();
void setmaus(std::int32_t x, std::int32_t y);
void getmaus(mausstat& stat);
std::uint16_t mausx();
std::uint16_t mausy();
std::uint16_t maust();

// --- pseudo keys, pointer and rectangles ------------------------------------------

extern bool maus_cursor;  // pointer handling on
extern bool maus_tasten;  // pseudo keys wanted
extern bool maus_wheel;
extern std::uint16_t lx, ly;  // cell of the last move event (255: none yet)
extern std::uint8_t dbcl;     // largest gap of a double click, in ticker units (7)

// Hide and show the pointer (when maus_cursor) around screen writes.
void mon();
void moff();
// wrt() with the pointer hidden.
void mwrt(std::int32_t x, std::int32_t y, std::string_view txt);

// The text cell under the pointer (1-based).
void maus_gettext(std::int32_t& x, std::int32_t& y);
std::int32_t _mausx();
std::int32_t _mausy();
void maus_tasten_an();
void maus_tasten_aus();
void maus_setdblspeed(std::uint8_t b);

// The stack of inside rectangles (at most 25). A push saves the auto-scroll
// flags, the pop puts them back. Overflow and a pop of the empty stack throw
// BadgeError("maus2", "Mouse stack overflow").
void maus_setinside(std::uint8_t l, std::uint8_t r, std::uint8_t o, std::uint8_t u);
void maus_pushinside(std::uint8_t l, std::uint8_t r, std::uint8_t o, std::uint8_t u);
void maus_noinside();
void maus_popinside();
int maus_insidedepth();

// The scroll bar in column x, rows y1..y2, for total lines of which gl are
// shown from line from on; start and stop are the rows of the bar, unit
// the lines per bar cell (all 0 when everything is visible). Drawn when
// disp: full blocks for the bar, light shade elsewhere, or blanks when
// there is no bar and not showempty.
void maus_showvscroller(bool disp, bool showempty, std::int32_t x, std::int32_t y1, std::int32_t y2,
                        std::int32_t total, std::int32_t from, std::int32_t gl, std::int32_t& start,
                        std::int32_t& stop, std::int32_t& unit);

// The event handler for a driver: event bits 1 moved, 2 left pressed,
// 4 left released, 8 right pressed, 16 right released; buttons as in
// mausstat; x, y in pixels.
void mint(std::int32_t event, std::int32_t buttons, std::int32_t x, std::int32_t y);

// Everything back at its start (for tests).
void resetmouse();

}  // namespace dunrik
