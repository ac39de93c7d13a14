// Timing lists: "TIMING." + number (1..99), one timed job per line in fixed
// columns: "+" when active, from-time and to-time (hh:mm), from-date and
// to-date (dd.mm.), seven weekday marks Monday to Sunday (any non-blank is
// set, written as FEh), then the action (columns 37 to 116). The timed run
// (netcall/timinglist.h) runs them; the list editor edits them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace dunrik {

struct TimeRec {
  bool active = false;
  std::string von, bis;    // hh:mm
  std::string vond, bisd;  // dd.mm.
  std::array<bool, 8> wotag{};  // 1 = Monday .. 7 = Sunday
  std::string action;
  // Filled by the timed run from the action and its own state.
  std::uint8_t comm = 0;
  std::string box;
  bool crash = false, crashtime = false;
  std::uint8_t qerrlevel = 0;
  std::string nxtime;
  std::int32_t ncconn = 0;
  std::uint8_t comport = 0;
  std::int32_t redialwait = 0;
};

// The command words of an action, 1 .. 11.
inline constexpr const char* kComstr[12] = {"",         "NETCALL",  "REORG",  "PACK",
                                            "EXEC",     "QUIT",     "QUIT_ONCE", "AUTOEXEC",
                                            "CRASHS",   "REQUESTS", "END",    "NODEDIFFS"};

// The weekday mark written for a set day.
inline constexpr char kDayMark = '\xFE';

// Parses a line; a short line reads as if padded with blanks.
void str2time(const std::string& s, TimeRec& tr);
std::string time2str(const TimeRec& tr);
// The timing list's file name.
std::string timingfile(std::int32_t nr);

}  // namespace dunrik
