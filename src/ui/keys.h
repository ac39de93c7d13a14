// Keys and the forward-key buffer. A key is a `taste`: one character
// (code page 437), or NUL followed by the scan code for the extended keys;
// the empty taste means no key. Keys are compared as whole strings, and
// ranges of function keys by ordinary string order (F1 .. F10 are
// "\0\x3B" .. "\0\x44").
//
// The forward-key buffer holds characters the program feeds to itself (key
// macros, keys of the command line, answers given on the user's behalf); the
// key reader serves it before the console. It lives for the whole run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dunrik {

using taste = std::string;

inline const taste keyleft{"\0\x4b", 2};   // Left
inline const taste keyrght{"\0\x4d", 2};   // Right
inline const taste keyclft{"\0\x73", 2};   // Ctrl-Left
inline const taste keycrgt{"\0\x74", 2};   // Ctrl-Right
inline const taste keyup{"\0\x48", 2};     // Up
inline const taste keydown{"\0\x50", 2};   // Down
inline const taste keyhome{"\0\x47", 2};   // Home
inline const taste keyend{"\0\x4f", 2};    // End
inline const taste keypgup{"\0\x49", 2};   // PgUp
inline const taste keypgdn{"\0\x51", 2};   // PgDn
inline const taste keycpgu{"\0\x84", 2};   // Ctrl-PgUp
inline const taste keycpgd{"\0\x76", 2};   // Ctrl-PgDn
inline const taste keychom{"\0\x77", 2};   // Ctrl-Home
inline const taste keycend{"\0\x75", 2};   // Ctrl-End
inline const taste keyins{"\0\x52", 2};    // Ins
inline const taste keycins{"\0\x92", 2};   // Ctrl-Ins
inline const taste keydel{"\0\x53", 2};    // Del
inline const taste keycdel{"\0\x93", 2};   // Ctrl-Del
inline const taste keyesc{"\x1b", 1};      // Esc
inline const taste keybs{"\x08", 1};       // Backspace
inline const taste keytab{"\x09", 1};      // Tab
inline const taste keystab{"\0\x94", 2};   // Ctrl-Tab (dialogs move back on it)
inline const taste keyctab{"\0\x0f", 2};   // Shift-Tab
inline const taste keycr{"\x0d", 1};       // Enter
inline const taste keyf1{"\0\x3b", 2};     // F1
inline const taste keyf4{"\0\x3e", 2};     // F4
inline const taste keyf6{"\0\x40", 2};     // F6
inline const taste keyf8{"\0\x42", 2};     // F8
inline const taste keyf9{"\0\x43", 2};     // F9
inline const taste keyf10{"\0\x44", 2};    // F10
inline const taste keyaltf4{"\0\x6b", 2};  // Alt-F4
// Ctrl-Enter arrives as the plain key "\n", Ctrl letters as "\x01" .. "\x1a".

// The characters still to be handed out by readkey(), first one first.
extern std::string forwardkeys;

// The key hook of _get(); func_dummy (does nothing) unless set.
using func_test = std::function<void(taste&)>;
extern func_test func_proc;
void func_dummy(taste& t);

// A key is waiting in the forward-key buffer or on the console. Never blocks.
bool keypressed();
// One character: the forward-key buffer's first, else the console's (which
// waits). An extended key takes two calls: NUL, then the scan code.
char readkey();
// Appends s to the forward-key buffer (read after what is queued).
void keyboard(std::string_view s);
// Puts s in front of the buffer, so that it is read next.
void _keyboard(std::string_view s);
// Empties the buffer and drops every key waiting on the console.
void clearkeybuf();
// Queues the key t at the end of the buffer, to be read back as exactly t.
void pushkey(const taste& t);
void pushkeyv(const taste& t);

// The modifiers of the key last read from the console (Shift either side;
// Ctrl; Alt), in place of the BIOS keyboard flags.
bool kb_shift();
bool kb_ctrl();
bool kb_alt();
bool scrollmode();  // Scroll-Lock is on (platform/keys_decoder.h: its key)

// Reads one key (two characters when the first is NUL), passes it to
// func_proc, and reads again while the hook has emptied it.
void _get(taste& t);

// Start of the unit: an empty buffer, func_proc = func_dummy. Also the
// reset of the unit for tests.
void initkeysunit();

}  // namespace dunrik
