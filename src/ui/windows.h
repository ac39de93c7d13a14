// Frames, drop shadows, screen-save slots and the window stack. Every
// dialog, menu, list and message box opens as a window: the screen under it
// is saved, a frame with a centred title is drawn and the inside cleared;
// closing it puts the saved screen back, so dialogs never repaint what lay
// under them. Windows nest strictly: each wpush()/wpushs() is closed by
// exactly one wpop(), newest first.
//
// The 30 slots own their saved cells from wpull() to wrest(); the stack
// holds at most 20 windows. Module state of the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dunrik {

// Frame characters (code page 437) of types 1 single, 2 double, 3 double
// horizontal and single vertical, positions top-left, horizontal,
// top-right, vertical, bottom-left, bottom-right.
extern const char rahmenchars[4][7];

extern std::uint8_t shadowcol;  // attribute of shadow cells (8, dark grey on black)

// Frame of type typ (1..3) in attribute attr; clr blanks the inside.
// textattr is left as it was.
void qrahmen(std::int32_t l, std::int32_t r, std::int32_t o, std::int32_t u, std::uint8_t typ,
             std::uint8_t attr, bool clr);
// Titled frames of type 1, 2, 3: the frame in the normal attribute (the
// last one set while forcecolor), the title block centred in the top row.
void rahmen1(std::int32_t li, std::int32_t re, std::int32_t ob, std::int32_t un, std::string_view txt);
void rahmen2(std::int32_t li, std::int32_t re, std::int32_t ob, std::int32_t un, std::string_view txt);
void rahmen3(std::int32_t li, std::int32_t re, std::int32_t ob, std::int32_t un, std::string_view txt);
// Column re of rows ob..un and row un of columns li..re take shadowcol,
// keeping their characters.
void wshadow(std::int32_t li, std::int32_t re, std::int32_t ob, std::int32_t un);
// The frame type of windows opened next: 0 none, 1 single (at start),
// 2 double; 3 no frame but a cleared inside; a negative type is drawn as
// its positive one.
void setrahmen(std::int32_t n);
std::int8_t getrahmen();

// Saves the screen under a window, draws it by the frame type and returns
// its slot (1..30). A window smaller than 2 × 2 cells, or no free slot,
// ends the program ("WPULL error", exit code 1).
void wpull(std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2, std::string_view text,
           std::uint16_t& handle);
// Writes the slot's cells back and frees it.
void wrest(std::int32_t handle);

// Opens a window on the stack: title "-" saves the screen and draws
// nothing, "*" saves and blanks the rectangle, any other title (the empty
// one too) gives the standard frame. wpushs adds a drop shadow one column
// right and one row below, saved and restored with the window.
void wpush(std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2, std::string_view text);
void wpushs(std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2, std::string_view text);
// Closes the newest window and redraws the clock.
void wpop();
// Windows open on the stack.
int wpp();
// The screen changed size while windows are open. buildbase draws the
// screen under them at the new size (it is handed the old one, cols ×
// lines cells row after row, two bytes each, as readscreenrect gives);
// then every window, bottom to top, is put back on it with what it shows:
// one centred on the old screen is centred on the new one, one inside the
// window below moves with it, the others keep their place, and each is
// moved into the screen where it would pass an edge. A moved window's
// drawing lands where the window now is (setdrawshift), and so do the
// windows opened inside it. When the last window closes, screenresizehook
// builds the whole screen at the size in use.
void wrelayout(const std::function<void(const std::vector<std::uint8_t>& base, int cols, int lines)>& buildbase);
// While one lives, what is drawn is laid out for the screen as it is: the
// windows open at its start, moved when the screen changed size, shift no
// drawing, and windows opened in it do not move with them. What lays
// itself out for the screen over whatever is open (the editor, a
// procedure a key starts from any dialog) runs in one.
class ScreenLayer {
 public:
  ScreenLayer();
  ~ScreenLayer();
  ScreenLayer(const ScreenLayer&) = delete;
  ScreenLayer& operator=(const ScreenLayer&) = delete;

 private:
  int outer_;
  std::int32_t x_, y_;
  int seen_;
};
// Slots in use.
int wslotsused();
// The frame rectangle of a slot in use (false for a free or unknown slot).
bool wslotrect(std::int32_t handle, std::int32_t& l, std::int32_t& r, std::int32_t& o, std::int32_t& u);

// Where the window stack reports misuse ("WPUSH error", "WPOP error"):
// standard output, or only the debug log while the terminal shows the
// screen (a line on standard output would break its picture).
void windowerrorline(std::string_view line);

// Start of the window unit: all slots free, frame type 1, Alt-F10 left
// unassigned, empty stack, the output charset started. Also the reset for
// tests. The exit stops the charset system.
void initwindwunit();
void exitwindwunit();

}  // namespace dunrik
