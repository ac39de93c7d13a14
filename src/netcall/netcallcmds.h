// Ways to start a netcall besides the menu's plain call, and the entries of
// "TIMING.DAT" the program reads back: the netcall at a set time (with a
// countdown box), a buffer handed over on the command line as outgoing mail,
// and the last date of a recorded job.
#pragma once

#include <string>

namespace dunrik {

// The time left until zeit (hh:mm) as hh:mm:ss: "00:00:00" while the clock
// shows that minute; a time already past today counts as tomorrow's.
std::string timeleft(const std::string& zeit);

// Waits with a countdown until zeit (empty: asked for), then calls box.
// Space calls at once, ignoring the no-call windows; Esc gives up.
void netcall_at(std::string zeit, std::string boxname);

// s = server ":" file: the file is stored as own outgoing mail of the
// server and appended to its outgoing buffer, then deleted. "2_240/5" in
// front of the colon stands for the Fido address 2:240/5.
void autosend(const std::string& s);

// The date of key's line in TIMING.DAT (key with "=") as yymmddhhnn, empty
// when there is none.
std::string timingdate(const std::string& key);
std::string reorgdate();

}  // namespace dunrik
