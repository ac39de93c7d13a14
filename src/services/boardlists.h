// The board lists a server offers, kept per server in the program
// directory: ".BL" (the list as the manager sent it; MagicNET and ProNET
// lists rewritten so that every line carries the local board name), ".BAK"
// (the list before the last one received by mail), ".RC" (the groups an
// RFC/Client or NNTP server fetches: "group -count[ HdrOnly]") and an
// RFC/Client's own ".GR" in its client directory.
//
// A list that arrives by mail while the import runs replaces the old one
// only when it came from the server's own manager through that server;
// any other list waits for the user to read it in from the message.
#pragma once

#include <string>
#include <vector>

namespace dunrik {

// The list file of box (".BL" in the program or client directory, else
// the client's ".GR"); boxpar holds the server's parameters afterwards.
std::string get_bl_name(const std::string& box);

// The current message as a board list. While the import handles it
// (automessaging), via is the server whose buffer is being read.
void mapsreadlist(const std::string& via);
// A file or the clipboard as the board list of a server the user picks.
void mapsreadfile();

// A MagicNET list text in the file fn as bfile + ".BL"; false (nothing
// written, after an error box) when the text holds no list line.
bool readmaflist(const std::string& fn, const std::string& bfile);
// A ProNET list.
void readpromaflist(const std::string& fn, const std::string& bfile);
// The lines of both conversions, for a server with board prefix magic.
std::vector<std::string> maflines(const std::vector<std::string>& text, const std::string& magic);
std::vector<std::string> promaflines(const std::vector<std::string>& text, const std::string& magic);

// Removes the groups named in the file groupsfile (one per line) from
// box's ".RC".
void file_abbestellen(const std::string& box, const std::string& groupsfile);

}  // namespace dunrik
