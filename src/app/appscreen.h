// The application screen: the program's full-screen frame. It sets the
// screen's size from the terminal, draws the fixed parts of the main screen
// (menu bar with clock in row 1, separators in row 3 and above the
// function-key bar, the own address in the upper separator), says how many
// lines are left for the browser's lists, saves and restores the whole
// screen around outside programs, switches the mouse around them, and
// offers the plain console output used before the screen is built and
// after it is torn down.
//
// Layout (screenlines rows): 1 menu bar and clock; 2 free for the views;
// 3 separator (character 223) with the own address; 4 .. screenlines -
// fnkeylines - 1 the list area (gl rows); screenlines - fnkeylines the
// lower separator (character 220); the last fnkeylines rows the
// function-key bar.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/seam.h"
#include "ui/keys.h"

namespace dunrik {

extern std::uint8_t fnkeylines;  // function-key lines at the bottom
extern std::int32_t gl;          // rows of the list area: screenlines - 4 - fnkeylines

// What the screen asks of other units. The program answers every question
// with one final class; the null answers are the screen alone (no address,
// no key bar, no help stack, "no" to questions).
class AppScreenAnswers {
 public:
  virtual ~AppScreenAnswers() = default;
  // The default server's own address and full name (empty when its net
  // type carries none); false when the server is not found.
  virtual bool ownaddress(std::string& address, std::string& realname) = 0;
  // Draws the function-key bar in the last fnkeylines rows.
  virtual void dispfunctionkeys(bool editor) = 0;
  // Help-page stack and the yes/no question of the break test.
  virtual void pushhp(int page) = 0;
  virtual void pophp() = 0;
  virtual bool readjn(const std::string& text, bool yes) = 0;
};

class NullAppScreenAnswers : public AppScreenAnswers {
 public:
  bool ownaddress(std::string&, std::string&) override { return false; }
  void dispfunctionkeys(bool) override {}
  void pushhp(int) override {}
  void pophp() override {}
  bool readjn(const std::string&, bool) override { return false; }
};

extern Seam<AppScreenAnswers> appscreenanswers;

// Switches the screen to screenlines × screenwidth and reads back the size
// the terminal gave; the whole screen is the window; the cursor is hidden;
// the screen-lines menu remembers the entry of the size in use.
void setscreensize();
// fnkeylines := n, gl := screenlines - 4 - n.
void lines(std::uint8_t n);
// Builds the main screen from the globals (argument without effect).
void showscreen(bool unused = false);
void showusername();
void showtline();
// Clears the screen and writes the closing lines (kind 0 none, 1 normal
// end, 2 refused start password; the German words only in German).
void exitscreen(std::int8_t kind);

// A whole saved screen.
struct SavedScreen {
  std::int32_t cols = 0, lines = 0;
  std::vector<std::uint8_t> cells;  // character and attribute per cell, row by row
};
// Copies the whole screen into a new block.
void sichern(std::unique_ptr<SavedScreen>& p);
// Writes a saved screen back (what fits of it), redraws the clock and frees
// the block.
void holen(std::unique_ptr<SavedScreen>& p);

// The mouse around outside programs and rebuilds.
void dw_maus_aus();
void dw_maus_an(std::int32_t x, std::int32_t y);
bool dw_mausshown();
// The input layer emulates mouse keys exactly when "/maus" is given and the
// mouse setting is off.
void setmausemu();

// Console output before the screen is built and after it is torn down.
void cm_w(const std::string& s);
void cm_wln();
void cm_wl(const std::string& s);
char cm_key();
// Line input on the console: at most m characters, filled with dots or
// blanks; brk is true when it ended with Esc or Ctrl-X.
void cm_rl(std::string& s, std::uint8_t m, bool dots, bool& brk);
// Idle step of waiting loops: about a millisecond.
void dwidle();
// Break test with confirmation (text 160, help page 1504): nothing when brk
// is set already; a break the user does not confirm is taken back. This is
// what start-up installs as the break test of the lower units.
void testbrkconfirm(bool& brk);

// The terminal changed size: the main screen is built anew at the new
// size when no window is open; otherwise only the size is taken, and the
// next showscreen() uses it.
void appscreenresize(int cols, int lines);
// Installs appscreenresize() as the screen's resize hook.
void installappscreenresize();

// Tests: one function-key line, no hooks.
void resetappscreen();

}  // namespace dunrik
