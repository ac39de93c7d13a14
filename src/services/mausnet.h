// The MausNet work around a MausTausch server's files: the logs it answers
// an exchange with ("MAUS.LOG": new message ids and rejected messages,
// "MAUSSTAT.LOG": the status of the point's private messages), its
// machine-readable group list (".ITG" into the board list ".BL"), the
// info board that keeps only the newest copy of each info file, and the
// read confirmation of a received private message, sent as a direct
// command.
//
// All files are read and written by bare name, in the current directory.
// The parsed entries and reports live for one call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dunrik {

// One entry of a log: the id behind "#", the result line's kind ('=' or
// '?'), its text, and the error lines that continue a '?'.
struct MausLogEntry {
  std::string id;
  char kind = 0;
  std::string text;
  std::vector<std::string> more;
};
// The entries of a log's lines; mauslog: "MAUS.LOG", whose "#" lines are
// 11 characters long (others are skipped).
std::vector<MausLogEntry> mausparselog(const std::vector<std::string>& lines, bool mauslog);
// The id an entry names: its own id and the "@BOX" part of the result
// line (upper case, up to the first "." after the "@").
std::string mauslogid(const MausLogEntry& e);
// The word of a PM status letter in the report; "" for 'N' and none.
std::string mausstatusword(char letter);
// The report line of a status change (date YYMMDD...).
std::string mausstatusline(const std::string& datum, const std::string& empf, const std::string& betreff,
                           const std::string& status);
// An error text that makes the rejected message go out again.
bool mausresend(const std::string& error);

// One group of a group list.
struct MausGroup {
  std::string name, desc, flags;
};
std::vector<MausGroup> mausparseitg(const std::vector<std::string>& lines);
// The group's line in the board list.
std::string mausitgline(const MausGroup& g);

// ART 0: new message ids from "MAUS.LOG"; 1: PM status from
// "MAUSSTAT.LOG"; 2: rejected messages from "MAUS.LOG". box: the server.
void mauslogfiles(std::uint8_t art, bool delfile, const std::string& box);
// Keeps only the newest copy of each info file in the info board.
void mausinforeorg();
// Asks how a received MausTausch PM (the current MSGS record) is to be
// confirmed and sends the confirmation; true: mark it read.
bool mausbestpm();
// The group list of the server whose file name is box into its board list.
void mausimportitg(const std::string& box);

}  // namespace dunrik
