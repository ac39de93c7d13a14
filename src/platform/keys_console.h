// The console keyboard as the DOS run-time offered it: a test whether a key
// is waiting and a blocking read of one character, where an extended key
// comes as NUL and then, on the next read, its scan code. The bytes come
// from the screen back end (a terminal, or the headless one's queue) and
// are decoded by a KeyDecoder. Beside the keys the console keeps the shift
// word in place of the BIOS keyboard-flags byte: the modifiers of the key
// whose first character was read last.
//
// Every read flushes the screen page first, so that what the user answers
// is on the screen.
#pragma once

#include <cstdint>

#include "platform/keys_decoder.h"

namespace dunrik {

// True when a key is waiting; never blocks (beyond the short wait for the
// rest of a sequence whose first byte is there).
bool conskeypressed();
// The next character of the keyboard; waits for a key.
char consreadkey();
// Waits at most timeout_ms for a key (negative: no limit); true when one
// is waiting. For the input loop that does idle work between keys.
bool conswaitkey(int timeout_ms);
// The shift word: kShiftRight | kShiftLeft | kShiftCtrl | kShiftAlt bits,
// and kShiftScrollLock while Scroll-Lock is on.
std::uint16_t conskbstat();

// The character a key of kNoGlyphScan read last stood for (0: none yet).
char32_t consrefusedchar();

// The decoder; the terminal back end sets it up for its terminal.
KeyDecoder& conskeydecoder();

// Tests: no waiting keys, shift word 0, decoder defaults.
void resetconsolekeys();

}  // namespace dunrik
