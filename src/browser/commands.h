// The browser's commands: the main menu (its enable bits and the dispatch
// of a chosen entry), the hot keys of the views, marking and the quick
// search, and opening the message views of a board or user. Each works on
// the view in front (the View of its select() call) and the shared state
// of browser/browserstate.h; what belongs to other units goes through the
// command table of browser/browserhooks.h.
#pragma once

#include <cstdint>
#include <string>

#include "ui/keys.h"

namespace dunrik {

class View;

// --- the main menu (browser/menuopt.cpp) ---
// The enable bits of the menu entries for the view in front.
void enabledisable(View& v);
// The same from its inputs: the view, an empty list, whether a mark list
// is open, the number of marks, and the current message's board key,
// unsent field and type (read in view 10 only).
void enabledisable(int8_t dm, bool empty, bool markaktiv, int32_t markanz, const std::string& brett,
                   int32_t unversandt, char typ);
// Opens the menu bar with t (F10, F4 or a letter of the bar) and runs the
// chosen entries until the menu is not wanted again.
void menuopt(View& v, const taste& t);
// Runs one entry code (menu × 16 + item; 1000h and more a long-list
// code). Codes below 16 and menus outside 1..42 do nothing.
void menucommand(View& v, int32_t code);
// The code F4 repeats (0 none yet).
extern int32_t lastmenusel;

// --- the hot keys (browser/hotkeys.cpp) ---
void viewhotkeys(View& v);
// Whether t is the one-character key k; the key as typed (exact) or
// upper-cased.
bool iskey(const taste& t, char k);

// --- marking and the quick search (browser/marking.cpp) ---
void _mark_(View& v);
void _mark_group(View& v);
void _unmark_(View& v);
void setmstat(View& v, int newstat);
void markedunmark(View& v);
void testsuche(View& v);
void suchchar(View& v, char ch);
void trennzeilensuche(View& v);
void user_suche(View& v);
void usersprung(View& v, bool vor);
void userswitch(View& v);

// --- opening message views (browser/msgwindow.cpp) ---
void _msg_window(View& v);
void msg_window(View& v, bool alle);
void usermsg_window(View& v);
void to_window(View& v);
// The date limit of a hold time in days (0: none), from today.
int32_t gethdat(int32_t abhzeit);

// The real routines of the units that exist, installed in the command
// table (the program's start-up calls this; tests keep the stand-ins).
void installbuiltcommands();

}  // namespace dunrik
