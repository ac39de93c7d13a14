// Function-key programs and key macros. Fifty programs can be bound to
// Shift-, Ctrl- and Alt-F1 to F10 and to the two pages of the extra menu
// (the entries live with the settings, `fkeys`): an external command line
// with the placeholders $FILE (the current message or file), $CLIP (the
// clipboard's first line) and $ASK (a text asked for at run time), or an
// internal command beginning with "*". Key macros replace a key pressed in
// a context by a stored sequence of keys.
//
// $FILE and $CLIP travel in the program's environment, the command line
// refers to them; the text typed for $ASK belongs to the command line and
// goes in as typed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/keys.h"

namespace dunrik {

// The file that replaces $FILE for entry (set, entry); empty: none. The
// browser, the archive viewer and the terminal set it.
extern std::function<std::string(int set, int entry)> getfilename;
// Called once right before the next external program starts, then cleared.
extern std::function<void()> preextproc;
// While set, internal commands are ignored.
extern bool funcexternal;

// Key macros: at most 100, entries 1 to keymacros.
inline constexpr int kMaxKeyMacros = 100;
extern int keymacros;
extern std::array<taste, kMaxKeyMacros + 1> macrokey;
extern std::array<std::uint8_t, kMaxKeyMacros + 1> macroflags;
extern std::array<std::string, kMaxKeyMacros + 1> macrodef;

// The internal commands reach the netcall control, the browser and the
// configuration dialogs through app/upcalls.h.

// Runs entry nn (1..10) of set nr (0..4).
void prog_call(int nr, int nn);
// Shift-, Ctrl- or Alt-F1..F10 with a program: runs it, true.
bool test_fkeys(taste& t);
// Applies the first key macro of context flags to t; the rest of its keys
// go in front of the forward-key buffer.
void xmakro(taste& t, std::uint8_t flags);

// Globals and hooks to their start values (tests).
void resetfkeyprog();

}  // namespace dunrik
