// The configuration files of the program directory: "DUNRIK.CFG" (almost
// every setting), "DUNRIK2.CFG" (the few settings other parts change in
// passing: default servers, statistics, the last file search) and, for
// the directories, "TAMRIX.CFG" (app/tamrixcfg.h).
//
// The settings themselves live in base/settings.h; every key, its
// variable, kind and default come from settingstable(). This unit owns
// the file layouts, the reader and writer, the unrecognised lines kept
// for writing back, and the save policy.
//
// Every file is rewritten through a temporary file beside it and a rename
// (0600: the configuration may name secrets), so a failed save keeps the
// previous file and shows error 107.
#pragma once

#include <string>
#include <vector>


namespace dunrik {

inline constexpr const char* kConfigFile = "DUNRIK.CFG";
inline constexpr const char* kConfigFile2 = "DUNRIK2.CFG";

// Every line of "DUNRIK.CFG" with an "=" that no key accepted, in file
// order, as read; written back by every save until the program ends.
extern std::vector<std::string> badconfiglineslist;
// "DUNRIK.CFG" did not exist at this start.
extern bool dwfirststart;
// A setting changed since the last save and has not been written yet.
extern bool cfgmodified;

// Reads every setting: the defaults, "DUNRIK.CFG" (written complete on a
// first start), "DUNRIK2.CFG" (written when missing) and the directories
// of "TAMRIX.CFG". Start-up calls it once, after initvar().
void readconfig();
// Writes "DUNRIK.CFG" (and the directories to "TAMRIX.CFG") from the
// settings; clears cfgmodified. False after a failure, which shows error
// 107 and leaves the old file and cfgmodified as they were.
bool saveconfig();
// Writes "DUNRIK2.CFG"; false (error 107 shown) when that failed.
bool saveconfig2();
// A dialog changed settings: saved at once with "SaveType" 0, else only
// marked (1, 2); other values do neither.
void globalmodified();
// The save command (menu, Alt+S): error 205 while an input form is open,
// else a notice box (text 217) around saveconfig().
void cfgsave();
// Before the program ends: with "SaveType" 2 and unsaved changes asks
// (text 224) and saves on "yes". False when the question was left with
// Escape (the program then does not end).
bool asksave();
// The word of "Useraufnahme": "Alle", "Z-Netz", "Keine" or "PMs".
std::string uaufnahme_string();

// The lines saveconfig() writes (without line ends), for tests and the
// writer itself.
std::vector<std::string> configlines();

// Tests: the unrecognised lines and the flags back to their start.
void resetconfig();

}  // namespace dunrik
