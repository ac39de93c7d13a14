// The terminal back end: shows the screen page on the terminal through
// ncursesw and reads the keyboard from it. Code page 437 is drawn as
// Unicode (the control-range glyphs too), so no byte of a cell ever acts
// on the terminal; the 16 foreground and 16 background colours become
// colour pairs (bright background or blinking, as attribute bit 7 says);
// only cells that changed are sent. Keys are read as raw bytes and decoded
// by the console's KeyDecoder (xterm's modifyOtherKeys is asked for, so
// that Ctrl-Tab, Ctrl-Enter and the like can be told apart where the
// terminal offers it).
//
// The terminal is restored on every way out once it was opened: by
// terminalclose(), at exit(), on an uncaught exception (through the
// terminate handler) and on SIGINT, SIGTERM and SIGQUIT (the handler
// restores the terminal, then the signal takes its previous course). The
// user interface adds the fatal-error path (addfatalcleanup).
//
// A hang-up (SIGHUP, or a terminal that reads as hung up) does not end the
// process on the spot: it is noted, and the next read of the keyboard
// calls terminalhanguphook, so that the program ends through its own
// shutdown at a point where it waits for the user. A program run in the
// meantime is asked to end (system.h).
#pragma once

#include <functional>
#include <string>

namespace dunrik {

// True once the terminal hung up: SIGHUP came, or the terminal that was
// opened answers as hung up.
bool terminalhungup();
// Called by the keyboard read after a hang-up; without one the process
// ends by SIGHUP's default action.
extern std::function<void()> terminalhanguphook;

// Opens the terminal on standard input and output and installs it as the
// screen back end. False, with the reason in error, when there is no
// terminal or ncurses cannot start on it; nothing is changed then.
bool terminalopen(std::string& error);
bool terminalisopen();

// While the terminal is smaller than 80 x 25 the screen cannot be shown:
// this notice (code page 437, the terminal's size follows it) stands in
// its place, keys typed then are dropped, and the screen comes back when
// the terminal is large enough again.
void setterminalsmalltext(const std::string& cp437);
// Restores the terminal as it was found (mode, screen, cursor) and puts the
// headless back end back. Does nothing when the terminal is not open.
void terminalclose();

// Hands the terminal to an external program and takes it back: suspend
// restores the terminal's own mode, resume returns to the program's mode
// and redraws the whole page.
void terminalsuspend();
void terminalresume();

}  // namespace dunrik
