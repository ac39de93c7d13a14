// The files of a server and the actions on them from the server list:
// deleting a server with its files, making it the default (Fido) server,
// and moving its files to a new file name.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/lists/unisel.h"
#include "database/database.h"

namespace dunrik {

// Whether s (already upper case) can be the base name of a server's files:
// 1 to 8 of the letters A-Z, digits and "!#$%&'()-@^_`{}~".
bool plainbfgname(const std::string& s);
// The base name of the files of the current BOXEN row of d: its
// "dateiname" when that is a plain name (plainbfgname of it in capitals),
// else the name the program gives a new server of that name
// (createserverfilename), never the raw server name, which may hold path
// characters.
std::string boxfilename(DB d);

// The entry of the default-server menu chosen last (from 1).
extern std::int32_t defbox_nn;

// Button "Delete": asks, deletes the row and the server's parameter file,
// board and file lists and, when it held messages, its outgoing buffer.
// The default server cannot be deleted (error 922).
void delbox(UniselPage& pg);
// Button "Default": makes the server the default server, or switches it
// as the default Fido server (Fido servers only, error 923).
void setdefaultbox(UniselPage& pg);
// Renames every file of file name oldname (program directory, the client
// directory of boxpar, the spool directory) to newname in capitals, first
// removing a file of the new name that is in the way.
void rename_box(const std::string& oldname, const std::string& newname);
// The extensions of a server's files in the program directory, and in the
// client directory of an RFC/Client server.
inline constexpr std::array<const char*, 15> kServerFileExts = {
    ".PP", ".BFG", ".BL", ".BAK", ".BBL", ".FL", ".FBL", ".RC", ".GR", ".UDL", ".INF", ".CFG", ".QFG", ".ITG", ".ITI"};
inline constexpr std::array<const char*, 5> kClientFileExts = {".BL", ".GR", ".RC", ".CFG", ".BFG"};

void resetserverfiles();

}  // namespace dunrik
