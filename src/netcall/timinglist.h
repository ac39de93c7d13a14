// The timed run: a timing list ("TIMING." + number), the netcall of all
// servers or of a special list (netcall/speciallists.h), or the crash list,
// run unattended. The day's due entries stand in a table sorted by start
// time; a countdown runs to the next action; failed netcalls are tried again
// after the server's redial wait while their window is open; at midnight the
// table is built anew from the list.
//
// Times of day are texts "hh:mm" and "hh:mm:ss", compared as texts; a retry
// time may pass 24:00:00 and then is never reached that day. The current
// date and time come from localnow() (the wallclock hook).
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "netcall/timingrec.h"

namespace dunrik {

// The day's table holds at most this many entries; further ones of the
// same day are dropped with a line in the debug log.
inline constexpr std::size_t kMaxDayEntries = 100;

// hh:mm:ss plus sec seconds; the hour is not wrapped (24:00:10 and later).
std::string addtime(const std::string& t, std::int32_t sec);
// endtime (hh:mm:ss) plus or minus n seconds, carrying and borrowing.
void addendtime(std::string& endtime, int n);
// Whether TIMING.DAT records the action of tr on dat ("dd.mm.yy") at a
// time from von to bis (inclusive).
bool intime(const std::string& dat, const std::string& von, const std::string& bis, const TimeRec& tr);

// The state of one run, between the passes of its loop.
struct TimedRun {
  std::vector<std::string> liste;  // the loaded list
  bool netcalllist = false;         // a generated netcall list
  std::int32_t nr = 0;              // the list number (0: generated)
  std::vector<TimeRec> table;       // the day's entries, next first
  std::string endtime;              // hh:mm:ss: the first entry runs then
  std::string day;                  // dd.mm.yy of the table
  bool netcalls = false;            // a call reached its server
  // Per port 1..5: when the last call on it got no connection (hh:mm:ss).
  std::array<std::string, 6> lastbusy{"00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00"};
  bool ended = false;
  bool quit = false;                // ended by QUIT or QUIT_ONCE
  std::uint8_t errlevel = 0;
  bool redraw = true;
  std::int32_t saver = 0;           // seconds to the screen saver (restarted from scsavetime)

  // Builds the day's table from the list (PARSE_LISTE) and sets endtime.
  void parse_liste();
  void begin_day();
  // Runs the first entry.
  void execute1();
  // Drops entries whose window closed; marks the ones open now.
  void set_active();
  // A second went by: the screen-saver countdown; at 0 the saver runs
  // until 2 seconds before the next entry, when more than 10 remain.
  void tick();
  // One pass of the loop without display; key is the key pressed (empty:
  // none). Returns false when the run ended.
  bool pass(const std::string& key);
};

// Runs a timed run; see the header. Returns true when it ended with QUIT
// or QUIT_ONCE (quit and errlevel are then set for the program).
bool autotiming(std::int32_t tnr, bool callall, bool crashall, bool special, std::uint8_t datline);

// Loads "TIMING." + nr; false when it has no line.
std::vector<std::string> loadtiminglist(std::int32_t nr);

}  // namespace dunrik
