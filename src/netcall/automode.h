// The command-line automation of a start: what the options of the command
// line ask the program to do before (or instead of) the main window, in a
// fixed order: user name, buffer import ("/ip:"), outgoing buffer
// ("/ips:"), netcall ("/n:", "/nr:", "/nsp:"), timing list ("/t:"),
// reorganisation, key, screen saver, exit. Packing and the archive viewer
// are the browser's (ncmaintenance, netcall/upcalls.h).
#pragma once

namespace dunrik {

// Runs the work of the command-line options; true when the program is to
// end instead of opening the main window.
bool automode();

}  // namespace dunrik
