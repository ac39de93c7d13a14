// The editing loop: ededit() runs one open editor until the user leaves
// it. A key becomes a token (a number 1..127, two-key commands after ^Q, ^K
// and ^O included); tokens are queued (edaddtoken lets a client queue its
// own) and each runs its operation: movement, text changes, block marks,
// saving and quitting. The loop's own state lives for one call; the
// editor's record (text, cursor, blocks, settings) stays between calls.
#pragma once

#include <cstdint>

#include "editor/eddef.h"

namespace dunrik::editor {

// Runs ed (made current) until it quits; returns the last token run (124
// or 125 after a normal quit).
std::uint8_t ededit(edp ed);

// The token of a key that needs no second key; 0 for none. Shift tells
// whether Shift was held (Ins, Del and ^U change with it). ^Q, ^K and ^O
// give 0 here: they read their second key.
std::uint8_t keytoken(const taste& t, bool shift);
// The token of a two-key command: prefix 'Q', 'K' or 'O' and the second
// key as the prefix reader gives it (upper case; control keys as their
// letter); 0 for none.
std::uint8_t prefixtoken(char prefix, char second);

// The entry chosen last in the local menu (1..17), kept for the run.
extern int lastmenuentry;

}  // namespace dunrik::editor
