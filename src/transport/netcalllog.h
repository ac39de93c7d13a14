// The netcall log: a short human-readable record of what happened on the
// line during one netcall (connects and hang-ups, errors, handshake facts,
// every file moved). The netcall driver names the file per call and posts
// it as the call's report; the Fido file processing reads it back to learn
// which files came in, so the line format is fixed:
//
//   column 1      the class character the writer chose
//   column 2      a blank
//   columns 3-10  the local time "hh:nn:ss" (24-hour clock, always colons)
//   columns 11-12 two blanks
//   column 13 on  the text
//
// File lines (class "*") read "Sent NAME, SIZEb" or "Rcvd NAME, SIZEb", the
// name without its directory. Classes in use: "=" connection events, "-"
// end of the netcall and user break, "%" errors, "*" files, " " handshake
// information, "+" protocol events, "~" remarks of the UUCP handshake; the
// log attaches no meaning to them.
//
// Control characters in a text are made visible (visiblecontrols of
// base/strings.h): what a peer said can neither drive the terminal the log
// is shown in nor add a line of its own.
//
// Every line also goes to the debug log ("Log: c text", badge "ncmodem",
// level 3), whether a file is open or not. Writers leave secrets out of
// their texts. The time comes from the platform clock (tests fake it).
// Not copyable; the file is closed when the object goes.
#pragma once

#include <string>
#include <string_view>

#include "platform/dosfile.h"

namespace dunrik {

class TNetcallLog {
 public:
  TNetcallLog() = default;
  ~TNetcallLog() { close(); }
  TNetcallLog(const TNetcallLog&) = delete;
  TNetcallLog& operator=(const TNetcallLog&) = delete;

  // Opens the log file. A leading "*" means overwrite and is removed: the
  // file is created (emptied) then, or when it does not exist yet;
  // otherwise lines are appended. A file that cannot be opened is not
  // reported: the log writes only debug lines then. An open log is closed
  // first.
  void open(std::string_view name);
  // Writes one line (when the file is open) and the debug line.
  void log(char c, std::string_view s);
  // A file line for the file fn: "Sent " (outgoing) or "Rcvd ", the bare
  // name, ", ", the size and "b". Nothing when the file cannot be read.
  void logtxrxfile(std::string_view fn, bool outgoing);
  void close();
  bool isopen() const { return file_.isopen(); }

 private:
  TextFile file_;
};

// One log line without its line end: c, a blank, the time, two blanks, s.
std::string netcalllogline(char c, std::string_view time, std::string_view s);
// The local time of the platform clock as "hh:nn:ss".
std::string netcalllogtime();

}  // namespace dunrik
