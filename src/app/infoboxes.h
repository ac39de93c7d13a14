// The boxes that present the program itself: the information box and the
// about dialog of the menu, the beta notice the start-up asks the user to
// confirm, and the welcome box shown once when an older message base is
// brought to this version's layout. Texts come from resource pages 520
// (information), 530 (beta notice) and 511 (welcome); the product name and
// version from the start-up.
#pragma once

#include <string>

namespace dunrik {

void tamrixinfo();
void showaboutdialog();
// Sets quit unless the first button is chosen.
void betamessage();
void dw32welcome();

// The about dialog's geometry for a version text v: the box width and the
// column (counted from the box's left frame) where v starts; the logo and
// the button move right by shift.
struct AboutLayout {
  int width = 34;
  int shift = 0;
  int vcol = 0;
};
AboutLayout aboutlayout(const std::string& v);

// Writes an information line at (x, y): "*" switches between the current
// colour and highlight, and is dropped.
void writestarred(int x, int y, const std::string& line, unsigned char normal, unsigned char high);

}  // namespace dunrik
