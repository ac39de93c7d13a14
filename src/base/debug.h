// The levelled debug log. Every unit logs through debuglog(badge, message,
// level); a badge is a free-form component name. Each badge's level is
// read once from the environment variable named after the badge in upper
// case, else "DEFAULT", else the default level (4). A message is written
// when its level does not exceed its badge's level. Identical consecutive
// messages are folded into a "repeated" line. The last 200 lines, written
// or not, are kept for the crash report.
//
// The log file is opened on first use: the environment variable DEBUG
// names it (a leading "*" starts it anew), without it "DEBUGLOG.TXT" in
// the current directory is started anew. New log files are created 0600.
// Logging never fails: file errors switch file output off quietly.
// Lines are buffered and written in large blocks; a line of level 1 or
// below is written at once with all before it, and the rest reaches the
// file at close, at exit and when a signal ends the program.
//
// Never pass passwords or keys: they would reach the file and the crash
// report.
#pragma once

#include <deque>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/error.h"

namespace dunrik {

void debuglog(std::string_view badge, std::string_view message, int level);

// An error that names the badge it is to be logged under.
class BadgeError : public BaseError {
 public:
  BadgeError(std::string badge, const std::string& message)
      : BaseError(message), badge_(std::move(badge)) {}
  const std::string& badge() const { return badge_; }
  std::string message() const { return what(); }

 private:
  std::string badge_;
};

// Logs an exception at level 1 as "Class: message", under its badge for a
// BadgeError, else under "fatal".
void debuglogexception(const std::exception& e);
// Sets a badge's level; for "DEFAULT" also the level of badges not yet
// seen.
void setloglevel(std::string_view badge, int level);
// The level of a badge (taken from the environment on first use).
int badgelevel(std::string_view badge);

// Opens the log file unless one is open; app appends instead of starting
// anew. An empty name means "*DEBUGLOG.TXT".
void openlogfile(bool app, std::string filename);
void closelogfile();
// Closes the log around running external programs; true reopens the same
// file for appending.
void tempcloselog(bool reactivate);
bool logging();
// Writes the buffered lines to the file now.
void flushdebuglog();
// The build's date ("yyyy/mm/dd"), time ("hh:mm:ss") and target processor,
// for build lines. One build time serves every line that shows one.
std::string builddate();
const char* buildtime();
const char* buildtarget();
const std::string& logfilename();  // absolute path of the log file

// The last lines logged, oldest first (at most 200).
const std::deque<std::string>& lastlogmessages();
// Logs one line of a crash backtrace under "fatal" and appends it to the
// crash report "ERROR.TXT" when that file exists.
void logbacktraceline(std::string_view line);

// Closes the file and forgets badges, levels, ring and repeat state, as
// before the first use (for tests).
void resetdebuglog();

}  // namespace dunrik
