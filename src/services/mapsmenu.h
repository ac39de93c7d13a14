// The board managers' command menus: besides subscribing, every manager
// understands a handful of commands (help texts, board and user lists,
// holding delivery, info files). mapscommands offers them in a menu built
// for the server's manager and sends the chosen one through sendmaps();
// with argument 1 it sends the manager's board-list command at once.
// The command words are the managers' own and go out as listed.
//
// The menu, the info list and the request file live for one call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "msgformat/mausinfolist.h"
#include "msgformat/nettype.h"

namespace dunrik {

// What decides a server's menu: its net type, its UUCP robot and the name
// of its manager.
struct MapsMenuBox : NtDialect {
  bool gup = false, autosys = false, feeder = false, postmaster = false, area = false, request = false;
};
MapsMenuBox mapsmenubox(std::uint8_t nt, std::uint8_t bmtyp, const std::string& mapsname);

// The menu of a server: its lines (a blank, the command padded to the
// column, the description), the box's width and visible height.
struct MapsMenu {
  std::vector<std::string> lines;
  int width = 57, height = 18;
};
MapsMenu mapsmenu(const MapsMenuBox& f, const std::vector<MausInfRec>& infos);
// The command of a chosen menu line.
std::string mapsmenucommand(const MapsMenuBox& f, const std::string& line);
// The manager's board-list command.
std::string mapslistcommand(const MapsMenuBox& f);
// "LIST X" -> "LIST VERBOSE X *".
std::string mapsverbose(const std::string& cmd);
// The request file's lines for a command that needs no text of the user
// (Fido: areabetreff as set; UUCP: the system line's name and password).
std::vector<std::string> mapsrequestlines(const MapsMenuBox& f, const std::string& cmd, bool areabetreff,
                                          const std::string& system, const std::string& passwd);
// The command word a Fido area manager gets in the subject.
std::string fidocommandword(const std::string& cmd, bool areabetreff);
// A user name "a@b" as "a @ b".
std::string maususername(const std::string& user);

// 0: the command menu; 1: request the board list.
void mapscommands(int defcom);

}  // namespace dunrik
