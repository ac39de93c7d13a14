// The boxes every dialog opens: the centring rule, a framed box in the
// colours of its kind, its close, and the blanking of the screen behind a
// box for users of screen readers. A box is a window on the window stack
// (ui/windows.h): opening one pushes the screen under it, closing it pops
// it, so boxes nest strictly, each open matched by one boxes::closebox().
//
// The colours come from the application's colour set through the
// UiColours interface, read at every paint, so a changed colour set shows in
// the next box. The application's message, error and list boxes
// (app/boxes.h) build on these.
#pragma once

#include <cstdint>
#include <string>

#include "base/seam.h"

namespace dunrik {

// The colours of boxes, buttons and mini menus (attribute bytes).
struct BoxColours {
  std::uint8_t mbox = 0x70, mboxrahmen = 0x70, mboxhigh = 0x7F;     // message boxes
  std::uint8_t dialog = 0x70, diarahmen = 0x70, diahigh = 0x7F;     // dialog boxes
  std::uint8_t selbox = 0x70, selrahmen = 0x70, selhigh = 0x7F, selbar = 0x07;  // bright selection
  std::uint8_t sel2box = 0x07, sel2rahmen = 0x07;                    // dim selection
  std::uint8_t utility = 0x70;                                       // utility boxes
  std::uint8_t button = 0x70, buttonhigh = 0x7F, buttonarr = 0x7F;   // buttons
};

// What the boxes ask of the application: its colour set. The program
// puts its colour set in force at start-up (see base/seam.h); without it
// the boxes paint in the monochrome values above.
class UiColours {
 public:
  virtual ~UiColours() = default;
  virtual BoxColours boxcolours() = 0;
};

class NullUiColours : public UiColours {
 public:
  BoxColours boxcolours() override { return {}; }
};

extern Seam<UiColours> uicolours;

// The colours in force (uicolours->boxcolours()).
BoxColours boxcolours();

// The top-left corner of a centred box of width × height:
// x = (screenwidth - width) div 2 + 1, y = (screenlines - height + 1) div 2 + 1.
void getpos(std::int32_t width, std::int32_t height, std::int32_t& x, std::int32_t& y);

// Opens a centred box: blanking behind it (blindon), the window with its
// shadow, the frame of the configured frame type in frame colour c1 with
// the title (" title ") from column x + 2, the inside cleared in c2, which
// stays the current attribute. x, y: the box's top-left corner.
void openbox(std::int32_t width, std::int32_t height, const std::string& title, std::int32_t& x,
             std::int32_t& y, std::uint8_t c1, std::uint8_t c2);
// openbox in the dialog colours.
void diabox(std::int32_t width, std::int32_t height, const std::string& title, std::int32_t& x,
            std::int32_t& y);

// Blind-user support (the setting blind): blindon saves the whole screen
// and clears it (from row 1 when total, else from row 2, keeping the menu
// bar) so that the box drawn next is all there is to read; at most 20
// levels, a deeper call does nothing. blindoff puts the newest saved screen
// back. Without the setting both do nothing.
void blindon(bool total);
void blindoff();
// Blanked levels open (0..20).
std::int32_t winstp();

// The real boxes behind the hooks of the lower layers (base/uihooks.h):
// once the application has installed them, closebox() and the rest reach
// these.
namespace boxes {
// Closes the newest box: pops its window, then blindoff.
void closebox();
}  // namespace boxes

// Fallback colours and no blanked level (for tests).
void resetboxes();

}  // namespace dunrik
