// Servers, their users and addresses: the dialog that creates the first
// server when the server table is empty at start, the user-name command of
// the automation and the function keys, and the checks of the envelope
// addresses of client servers. (The address test itself, ismailaddress,
// is base/strings.h's, shared with the converters.)
#pragma once

#include <string>

#include "database/database.h"

namespace dunrik {

// The first-server dialog on the open, empty BOXEN table d: net type,
// server name and user name (for the client net types the mail address).
// It cannot be cancelled; an invalid client address gives error 908 and a
// fresh dialog. Appends the server (d stays on its row), writes its
// parameter file, makes it the default server (and the default Fido
// server for Fido) and saves the second configuration file (the main one
// too for RFC/UUCP).
void get_first_box(DB d);

// "SERVER [user name [(personal name)]]": sets the user (and personal)
// name of the server; with the server alone a small form asks for them.
// Error 916 for an empty text, 918 for an unknown server.
void setusername(const std::string& s);

// The default server's own address and, where its net type sends one, the
// user's full name; false when the server is not in the table. (The
// screen's user line.)
bool defaultboxaddress(std::string& address, std::string& realname);

// Field checks of the client transport form: blank-separated mail
// addresses (empty accepted; the first bad one is named with error 908),
// and the envelope address, which may be empty only while the mail-in
// server field is (error 970). Neither rewrites s.
bool multi_mailstring(std::string& s);
bool check_envelope(std::string& s);

}  // namespace dunrik
