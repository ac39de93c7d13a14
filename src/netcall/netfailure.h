// Why a mail or news exchange failed, in the user's language, and where it
// is told: the exchange's progress window, the error log ERRORS.LOG and the
// netcall report (the call's log file, which the driver posts).
//
// A front end opens a NetReport on its call's log file for the time of the
// call; the lines written meanwhile go into that file (it is created with
// the first one). Without an open NetReport they go to the window and the
// error log only. Not copyable.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "transport/netcall.h"

namespace dunrik {

class TSocketNetcall;
class TModemNetcall;
class TNetcallLog;

class NetReport {
 public:
  explicit NetReport(const std::string& logfile);
  ~NetReport();
  NetReport(const NetReport&) = delete;
  NetReport& operator=(const NetReport&) = delete;

  // A line of the report of the call under way (nothing without one);
  // cls "%" marks errors, " " remarks.
  static void add(char cls, const std::string& text);

 private:
  std::string file_;
  std::unique_ptr<TNetcallLog> log_;
  NetReport* outer_;
};

// The reason failure ended the exchange of client: a refused or
// unreachable server, no answer in time, a connection broken off, a line
// too long, a message too large, the user's break, or the server's own
// reply (the exception's text for protocol errors).
std::string netfailure(std::exception_ptr failure, const TSocketNetcall& client);
// What e says went wrong, in the user's language: a full disk names the
// file that could not be written; another failure with an I/O code its
// text, anything else its own text.
std::string failuretext(const std::exception& e);
// Shows text as an error line of client and writes it to the error log
// and the report.
void reportfailure(TNetcall& client, const std::string& text);
// The command client.frefused names was refused: the line that says so
// with the server's own words (errormsg, its control characters made
// visible), in the user's language.
std::string refusaltext(const TSocketNetcall& client);
// Tells the refusal client.frefused names as reportfailure does and
// forgets it; false (and nothing told) when there is none.
bool reportrefusal(TSocketNetcall& client);
// What ended a call over a line (a modem, raw IP or telnet netcall): a
// line of its window (unless shown says the window has it already), of
// its log, which the driver posts as the report, and of the error log.
void reportlinefailure(TModemNetcall& call, const std::string& text, bool shown = false);
// A failure of the conversion of what a call brought (a full disk, above
// all): a timed error box, which also goes to the error log, and a line of
// the report. why is the failure's own text.
void reportconversion(const std::string& why);
// The lines cut in what client fetched since cutbefore (its count then):
// a warning line naming what (a mail's number, or empty) in the window
// and the report.
void reportcutlines(TSocketNetcall& client, int32_t cutbefore, int32_t what);

}  // namespace dunrik
