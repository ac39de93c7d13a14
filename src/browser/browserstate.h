// The browser's state: what all nested views share (the per-line arrays of
// the list area, the open table of the view in front, the pick-view result,
// the switches of the line display) in one object, and what each call of
// select() keeps for itself in one BrowserLevel (browser/view.h).
//
// The shared state lives for the run; resetbrowserstate() puts it back to
// its start (tests, and the main window before its first view).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/database.h"
#include "ui/keys.h"

namespace dunrik {

// The list area never has more lines than the per-line arrays hold; a
// taller terminal shows blank rows below them.
inline constexpr int kMaxListLines = 150;

// View numbers (dispmode).
inline constexpr int8_t kViewBoardPick = -1;
inline constexpr int8_t kViewBoards = 0;
inline constexpr int8_t kViewUsersBook = 1;
inline constexpr int8_t kViewUsersByName = 2;
inline constexpr int8_t kViewUserPickBook = 3;
inline constexpr int8_t kViewUserPickByName = 4;
inline constexpr int8_t kViewMessages = 10;
inline constexpr int8_t kViewMarked = 11;
inline constexpr int8_t kViewReplyTree = 12;
inline constexpr int8_t kViewAutoMsgs = 20;

// mark flags of a line
inline constexpr uint8_t kLineNormal = 0;
inline constexpr uint8_t kLineMarked = 1;
inline constexpr uint8_t kLineSeparator = 2;

struct SharedBrowserState {
  // Per list line, index 1..kMaxListLines (0 unused).
  std::array<int32_t, kMaxListLines + 1> disprec{};  // record on the line, 0 = empty
  std::array<std::string, kMaxListLines + 1> dispbuf;  // text drawn, screen wide
  std::array<uint8_t, kMaxListLines + 1> markflag{};  // kLineNormal/Marked/Separator
  std::array<uint8_t, kMaxListLines + 1> userflag{};  // message views: 1 highlight, 2..8 priority

  DB dispdat = nullptr;       // open table of the view in front
  std::string dispspec;       // view 10: type letter and name of its board or user
  std::string _dispspec;      // view 10: the Brett key of its messages
  uint8_t dispflags = 0;      // board flags of the board view 10 shows
  bool dispext = false;       // extended board and user lists
  bool dispfto = false;       // To-name column in Fido and QWK boards
  bool showrealos = false;    // full names in place of addresses
  int32_t abhdatum = 0;       // view 10: date limit of the hold mark (0 none)
  bool mdisplay = false;      // redraw the lines in place at the next turn
  bool resized = false;       // the screen changed size: the next turn lays the view out anew
  std::string bezbetr;        // subject of the reply tree
  bool xaufbau = false;       // rebuild the reply tree first
  std::vector<int32_t> replytree;  // MSGS records of the reply tree, in tree order

  bool brettall = false;      // every board, read mode or not
  int8_t ub_p = 1;            // cursor line of the user view last left
  int32_t ubpos = 0;          // record on line 1 of the user view last left
  int8_t userdispmode = 1;    // user view Tab opens from the board list
  bool set_allmode = false;   // the next view 10 starts in read mode 0
  bool showtime = false;
  std::string mainkeys;       // menu-bar letters of the view in front
  bool empty = false;         // the list in front is empty
  bool isempty = false;       // copies for the function-key callback
  uint8_t _p = 0;

  int32_t selpos = 0;         // result of a pick view
  int32_t wlpos = 0;          // record a board pick list starts on
  bool wltrenn = false;       // a pick list may return a separator line
  bool archivweiterleiten = false;
  bool markaktiv = false;     // view 11 is open
  bool markunversandt = false;
  bool mauskey = false;
  bool closeflag = false;

  int32_t aktdisprec = 0;     // record under the cursor of the view in front
  int32_t actgl = 0;          // list height of the view in front

  // Moving on after a view of messages, and what that view shows.
  bool nachweiter = false;    // to the next message after reading one
  bool brettweiter = false;   // to the next board worth reading after a board
  bool userweiter = false;    // to the next user after a user's messages
  bool nobrettweiter = false; // the next return from a board stays on it
  bool leftheld = false;      // a message view was left with Shift-Tab
  bool komshowadr = false;    // addresses in the reply tree
  int32_t brettgruppe = 0;    // group of the board view 10 shows
  bool u_read = false;        // view 10 changed a message's read state
  int readtype = 0;           // how read_msg shows the message (rmnormal ...)
  int readparts = 0;          // which parts it offers (mpauto ...)

  // The result of the last command of the command table that gives one
  // (a search that found something, a node to call); cleared before each.
  bool cmdok = false;
  std::string cmdtext;

  // Kept across select() calls: a key the next turn takes instead of
  // reading one, and the lowest address-book group views 1 and 3 show.
  taste autokey;
  uint8_t adrbtop = 0;
};

extern SharedBrowserState bs;

void resetbrowserstate();

}  // namespace dunrik
