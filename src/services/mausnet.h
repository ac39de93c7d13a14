// The MausNet work around a MausTausch server's files: the logs it answers
// an exchange with ("MAUS.LOG": new message ids and rejected messages,
// "MAUSSTAT.LOG": the status of the point's private messages), its
// machine-readable group list (".ITG" into the board list ".BL"), the
// info board that keeps only the newest copy of each info file, and the
// read confirmation of a received private message, sent as a direct
// command. Also the per-server request file of the info files (box +
// ".INF", read by the MausTausch converter): its interval editor and the
// update of its dates and check numbers from a log of the box.
//
// All files are read and written by bare name, in the current directory.
// The parsed entries and reports live for one call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "msgformat/mausinfolist.h"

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

// One line of a server's info request file: identifier, interval in days,
// date of the last copy (dd.mm.yyyy) and its check number.
struct infrec {
  std::string inf;
  std::int8_t intervall = 0;
  std::int32_t crc = -1;
  std::string lastdate;
};
// The request file's lines as entries (at most 200); a missing date is
// today.
std::vector<infrec> mausreadinf(const std::vector<std::string>& lines, const std::string& today);
// A box's log into the entries: "$ID=CRC ..." sets the check number and
// today's date (a new identifier is appended with 30 days), "$ID
// (generiert)" today's date.
void mausinflog(std::vector<infrec>& ia, const std::vector<std::string>& log, const std::string& today);
// The request file's line of an entry.
std::string mausinfline(const std::string& id, std::int32_t intervall, const std::string& date, std::int32_t crc);
// Updates the request file of box from logfile (nothing when the log is
// missing).
void mausgetinfs(const std::string& box, const std::string& logfile);

// The interval the editor proposes for an info file.
std::int8_t mausdefaultinterval(const std::string& id);
// Takes intervals, dates and check numbers from a request file's lines
// into the list (by identifier, any case).
void mausoverlayinf(std::vector<MausInfRec>& list, const std::vector<std::string>& lines);
// The editor's form: indices into list in the order shown, -1 for the
// blank line between two groups.
std::vector<int> mausinfoform(std::vector<MausInfRec>& list);
// The interval editor of a server's info files.
void mauseditinfos();

// The direct command that confirms the private messages listed in
// "MAUSPM.LOG" as read.
std::vector<std::string> mauspmlines(const std::vector<std::string>& log);
// Sends it to box (a MausTausch server); the log stays.
void mauspms_bestaetigen(const std::string& box);

}  // namespace dunrik
