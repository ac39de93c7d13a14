// The console keyboard as the netcalls read it: the key source of the
// dial-up and terminal mode, and the Esc test of a transfer. The transports
// take both as plain callbacks; the front ends install these.
#pragma once

#include "transport/modem.h"

namespace dunrik {

// The key input of the user interface (ui/keys.h).
TKeySource uikeysource();

// Reads every key waiting (an extended key as its two characters) and
// answers true when one was Escape. What a front end installs as a
// transfer's escapepressed.
bool escapefromkeyboard();

}  // namespace dunrik
