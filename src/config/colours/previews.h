// The colour previews: small imitations of the screen parts whose colours
// the colour dialog edits, drawn from column 31 to the right edge in the
// current values of `col`. Each preview takes no input and changes nothing
// but the screen; the dialog calls the current one again after every
// change of a colour. Every field the dialog offers for a group is drawn
// where the real screen part uses it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace dunrik::colourcfg {

using Preview = std::function<void()>;

// The shorthand of the previews: the current text attribute := c.
void at(std::uint8_t c);
// A window from column l to r and row o to u: a single frame and its
// shadow in rahmen, the title (blank-framed) from column l + 2, the inside
// cleared in text, which stays the current attribute.
void wwin(int l, int r, int o, int u, const std::string& txt, std::uint8_t rahmen, std::uint8_t text);
// The hot-key line (row 2) and the function-key line (last row) of the
// main screen; high: with an active hot-key entry.
void wrkeys(bool high);

void showcol();     // main screen
void skeys();       // main screen with an active hot-key entry
void showmsgs();    // message list over the main screen
void showmenus0();  // menu bar, first entry selected
void showmenus1();  // pull-down menus of levels 1, 2, 3
void showmenus2();
void showmenus3();
void smsgbox();     // message box
void sdialog();     // dialog with fields, pick list and switch
void sel1();        // first pick-list style
void sel2();        // second pick-list style with buttons
void subox();       // utility window
void shelp();       // help window
void slister();     // lister
void seditor();     // editor with its pop-up menu
void smailer();     // transfer window of the mailer

}  // namespace dunrik::colourcfg
