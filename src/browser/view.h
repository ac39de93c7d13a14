// One view of the browser: one call of select(dispmode) with its own state
// (cursor line, list height, read mode, the key of the turn ...) and the
// routines that work on it: where the view starts and ends, which records
// belong to it and in which order (browser/movement.cpp), how a record
// becomes a list line (browser/linedisplay.cpp), and the loop that reads
// one key per turn and dispatches it (browser/select.cpp).
//
// Views nest: a command that opens another list calls select() again
// (selcall), and the inner view shares the per-line arrays of
// browser/browserstate.h with the outer one. A View lives for one
// select() call; commands (browser/browserhooks.h) get it by reference.
#pragma once

#include <cstdint>
#include <string>

#include "browser/browserstate.h"
#include "database/database.h"
#include "ui/keys.h"

namespace dunrik {

// The state one select() call keeps for itself.
struct BrowserLevel {
  int8_t dispmode = 0;
  int gl = 0;          // lines of this view's list
  int ya = 0;          // 1 when an information line takes the first row
  int p = 1;           // cursor line 1..gl
  int p0 = 1;          // cursor line drawn last
  uint8_t rdmode = 0;  // read mode of this view
  int32_t markpos = 0;       // view 11: index in the mark list
  int32_t bezpos = 0;        // view 12: index in the reply tree
  int32_t komofs = 0;        // view 12: index of the entry on line 1
  int32_t replytreeofs = 0;  // view 12: horizontal offset of the tree
  int8_t lastdm = 0;
  taste t, lastt;
  bool nosuccess = false;
  char c = 0;  // first character of t, upper-cased
  int32_t oldrec = 0;
  bool ende = false;
  bool user_msgs = false;
  bool suchen = false;
  std::string suchst;
  DB savedd = nullptr;
};

// Runs view dispmode until it is left or quit is set. A pick view (-1, 3,
// 4) leaves its result in bs.selpos.
void select(int8_t dispmode);

// The list height of the main screen, clamped to what the per-line arrays
// hold.
int listheight();

class View {
 public:
  explicit View(int8_t dispmode);
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Opening, the turns, leaving (select()).
  void run();

  BrowserLevel& level() { return l_; }
  int8_t dispmode() const { return l_.dispmode; }
  const taste& t() const { return l_.t; }
  void settaste(const taste& t) { l_.t = t; }
  int p() const { return l_.p; }
  void setp(int p) { l_.p = p; }
  int gl() const { return l_.gl; }
  bool msgview() const { return l_.dispmode >= 10 && l_.dispmode <= 19; }
  bool pickview() const { return l_.dispmode == -1 || l_.dispmode == 3 || l_.dispmode == 4; }
  void setende() { l_.ende = true; }

  // Calls select(nr) and then, unless quit is set, setall() for this view.
  void selcall(int8_t nr);
  // Binds the view to its table, index, key help and help page.
  void setall();
  void setmainkeys(int8_t dispmode);
  void wrm(int nr);
  void nosuccess();

  // --- movement (browser/movement.cpp) ---
  bool wrongline();
  bool trennzeile();
  void gostart();
  void goend();
  bool forth();
  bool back();
  void gopos(int pos);
  void gop() { gopos(l_.p); }
  void showline(int y, int p);
  void reread_line();
  // The movement keys of a turn; false when t is none of them.
  bool movementkey();

  // --- line display (browser/linedisplay.cpp) ---
  void write_disp_line(int y, int p, bool show);
  void display(int p);
  void redisplay(int p);
  void redispline() { write_disp_line(l_.p, l_.p, true); }
  void scrollup(bool show);
  void scrolldown(bool show);
  void lcol(int y, int pp);
  void show_info();
  void weiterleit_info();

 private:
  void open();
  void turn();
  void leave();
  void test_ug();
  void draw();
  void readkey();
  void dispatch();
  void endkeys();

  bool _gostart();
  bool _goend();
  bool _forth();
  bool _back();
  void setfirst();

  std::string boardline(int y);
  std::string userline(int y);
  std::string messageline(int y);

  BrowserLevel l_;
};

// The view in front (innermost select()), nullptr outside the browser.
View* frontview();

// The main window: the board list until the user quits; then the program
// ends.
void mainwindow();

}  // namespace dunrik
