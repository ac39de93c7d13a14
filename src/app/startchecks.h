// The checks and preparations of the start-up between reading the command
// line and opening the main window: the program and start directories and
// the write test, the autostart window, the configured and fixed
// directories, stale temporary files, free disk space, the default server
// and its parameter file, the own-domain list, the built-in groups and
// system of the message base, and the clock against the last run. Each
// repairs what it can or stops the program with a message. Also here: the
// column positions of the user list.
//
// The program directory is $DUNRIK_HOME (default ~/.dunrik), created on
// first start; the language and help files are found beside the program
// (libdir, docdir). Every directory global keeps a trailing separator.
//
// The first-server dialog (a configuration dialog) is reached through
// appconfigdialogs (app/upcalls.h); tests put fakes.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "database/database.h"

namespace dunrik {

extern std::string libdir;         // the language files (the help file's docdir: settings)
extern std::string shellpath;      // the directory current at start
extern std::string editname;       // file mask offered for files to send: sendpath + "*.*"
extern std::string highlightname;  // user name of the default Fido server, upper case
extern std::int32_t locgruppe;     // INT_NR of the group "Lokal" (intgruppe, netzgruppe: settings)
extern std::uint8_t usrfeldpos1, usrfeldpos2;  // user-list column of the user name
extern std::int32_t lastdz;        // the countdown value shown last

// Below this many free bytes the program does not start.
inline constexpr std::int64_t kMinFreeBytes = 200000;
// The clock check accepts a last run up to this many days ago.
inline constexpr int kCheckDateDays = 14;

// The program directory: $DUNRIK_HOME, else ~/.dunrik; trailing "/".
std::string programdirectory();
// Sets tamrixexepath, ownpath (created when missing), libdir and docdir,
// runs the write test, sets shellpath and changes to the program
// directory.
void initdirs();
// Creates and erases "dwtest.tmp" in the program directory; when that
// fails, writes the two-line notice to standard output and ends the
// program with exit code 1.
void testcd();
// Takes the program directory's lock file "DUNRIK.LCK" for the run (it
// holds the process id). When another running program holds it, writes
// text 207 and ends with exit code 1; a lock whose program is gone is taken
// over. The lock goes with the process.
void lockhome();
// The process id the lock file names ("" when none).
std::string lockholder();
inline constexpr const char* kLockFile = "DUNRIK.LCK";
// Sets quit when the time of day lies outside the window parautost
// ("hhmm-hhmm"); never clears it.
void testautostart();
// The configured and fixed directories (created where missing).
void test_pfade();
// Deletes every file matching mask.
void deltmpfiles(const std::string& mask);
// The free-space stop (below 200,000 bytes) and warning (below minmb
// megabytes) for the program directory's file system, as the file
// interface (platform/fileenv.h) tells; skipped with /nomem.
void testdiskspace();
// Runs open, the opening of the message base at start-up. When it fails
// because the disk is full (a table cannot be created, recovered or
// written), the program ends with exit code 1 and says so (text 208) on
// the terminal after the full screen is closed.
void openbaseatstart(const std::function<void()>& open);
// The end of a run in which a table of the message base could not be
// written (a full disk above all) and no one nearer caught it: a box in
// the user's language names the cause (text 2900), the error log keeps
// it, the tables are closed (a failed one keeps its mark, so that the next
// start recovers it), and the program ends with exit code 1 after the
// same lines on the terminal.
[[noreturn]] void endontablefailure(int code, const std::string& what);

// The default server in BOXEN, its parameter file, the default Fido server.
void test_defaultbox();
// Rebuilds domainlist (sorted, lower case) and ntused from BOXEN.
void readdomainlist();
// The built-in groups "Intern", "Lokal", "Netz": created in an empty
// GRUPPEN table, else looked up (a missing one is an internal error).
void test_defaultgruppen();
// The built-in system: one row "SYSTEM" in an empty SYSTEME table.
void test_systeme();
// The clock against the date of the last run ("NEUES.DAT"): a dialog with
// a 30-second countdown when that is more than 14 days ago or in the
// future; then "NEUES.DAT" is stamped with the current time.
void check_date();
// The number of whole days (rounded) from then to now.
int daysbetween(std::time_t then, std::time_t now);
// Idle hook of check_date: draws the countdown, queues Esc at 0.
void showdatezaehler();
// usrfeldpos1 and usrfeldpos2 from usrfeldtausch.
void getusrfeldpos();

// Start values of the globals (tests).
void resetstartchecks();

}  // namespace dunrik
