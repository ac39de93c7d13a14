// The small choice dialogs used between the larger screens: a row of
// buttons with hot keys, the yes/no question box, a box with a text and a
// row of buttons, a small vertical menu in a box, and a box that asks for a
// date and a time. Each opens what it shows and closes it before it
// returns.
#pragma once

#include <cstdint>
#include <string>

#include "ui/keys.h"

namespace dunrik {

// A cursor position a caller sets just before readbutton, to keep the
// cursor on a line of its own list while the buttons are read (with the
// selection-cursor setting); readbutton resets both to 0.
extern std::int32_t rbx, rby;

// Shows the buttons in row y from column x, abs blank columns apart, and
// lets the user choose one. buttons: texts separated by commas, each with
// "^" before its hot-key letter (a text without one is the internal error
// "Button: kein ShortKey!"); a text may begin with character 249 and
// decimal digits: that many free columns before the button; a leading "*"
// makes Space choose the selected button instead of moving on. At most 9.
// default: the button selected first; homeend: Home and End select the
// first and last. retkey "!" on entry: only paint (none selected), result
// 0; "*": any key not handled here ends the call with result -P (the
// selected button) and the key in retkey. Result: the button chosen (1 =
// the first), 0 for Esc.
std::int32_t readbutton(std::int32_t x, std::int32_t y, std::int32_t abs, std::string buttons,
                        std::int32_t def, bool homeend, taste& retkey);
// The columns readbutton's row of buttons takes with abs blank columns
// between them (the arrows of the selected one included).
std::int32_t buttonswidth(const std::string& buttons, std::int32_t abs);

// The yes/no question box: txt + "?" (none when txt ends in one) and the
// buttons of text 107 (yes, no), the default one selected. Enter chooses it; Esc gives false.
bool readjn(const std::string& txt, bool def);
// The same; Esc gives false with brk set (brk is false otherwise).
bool readjnesc(const std::string& txt, bool def, bool& brk);
// A box of width with the text and a row of buttons; result as readbutton,
// brk := (result = 0).
std::int32_t readit(std::int32_t width, const std::string& txt, const std::string& buttons,
                    std::int32_t def, bool& brk);

// A small menu of the comma-separated entries of auswahl ("^" before an
// entry's hot key; at most 20) in a box titled txt at (x, y) (x = 0:
// centred). startpos: the entry selected first; negative: also a check mark
// beside that entry, which Space moves. Result: the chosen entry, or its
// negative for Esc.
std::int32_t minisel(std::int32_t x, std::int32_t y, const std::string& txt, const std::string& auswahl,
                     std::int32_t startpos);

// A box with a date field labelled txt and a time field (x = 0: centred);
// with getdate set on entry also a check box, whose answer comes back in
// getdate. zdatestr is read and written as yymmddhhmm; after Esc (brk)
// zdatestr and getdate keep their values.
void editdate(std::int32_t x, std::int32_t y, const std::string& txt, std::string& zdatestr, bool& getdate,
              bool& brk);

}  // namespace dunrik
