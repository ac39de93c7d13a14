// Checks of the main recipient's address of private mail: its form for the
// net type of the sending server, control characters in it, whether it is
// a system's file server, and whether a Fido node can be called directly.
// They report in error boxes and questions and never change the address.
#pragma once

#include <string>

namespace dunrik::send {

// True when sendstate.empfaenger is not acceptable for sendstate.netztyp
// (also when the user declined it); automatic: error boxes close by
// themselves after 20 seconds.
bool empferror(bool automatic);
bool steuerzeichen(const std::string& s);
bool fileserver(const std::string& adresse);
// Whether the main recipient can get crash mail: listed in the nodelist;
// with testbox also not one of the user's servers (with reports).
bool fidoadrok(bool testbox);

}  // namespace dunrik::send
