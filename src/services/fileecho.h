// The file echoes of a Fido server's uplink: the list of echoes it offers
// (the server's ".FBL" file, read from a message or a file), subscribing
// and unsubscribing echoes marked in it or behind the boards of the board
// and message views, and the other commands of the file-echo manager.
// Every command leaves as a private message to the manager (the server's
// "FileScanner" name) with the manager password as its subject, through
// that server.
#pragma once

#include <cstdint>
#include <string>

namespace dunrik {

// Sends the command file fn to the manager of the server in boxpar; the
// file stays.
void sendfilescan(const std::string& fn);
// A Fido server chosen by the user, its parameters loaded into boxpar; ""
// when none was chosen or it is no Fido server (error 852).
std::string getfilescanbox();
// The list's marking test and colour.
bool fileechomarkfunc(const std::string& s, bool block);
std::uint8_t fileechocolfunc(const std::string& s, std::int32_t line);
// The echo a line of the list names ("" for none).
std::string echoname(const std::string& s);
// The list dialog: art 1 subscribes, 2 unsubscribes.
void filescanlist(int art);
// Menu commands.
void addfileechos();
void removefileechos();
void filescanreadlist();
void filescanreadfile();
// cmd 1: the list request; otherwise a command chosen from the menu.
void filescancommands(int cmd);


}  // namespace dunrik
