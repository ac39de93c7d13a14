// Timing lists: "TIMING." + number (1..99), one timed job per line in fixed
// columns: "+" when active, from-time and to-time (hh:mm), from-date and
// to-date (dd.mm.), seven weekday marks Monday to Sunday (any non-blank is
// set, written as FEh), then the action (columns 37 to 116). The timed-run
// driver runs them; the list editor edits them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/hook.h"

namespace dunrik {

struct TimeRec {
  bool active = false;
  std::string von, bis;    // hh:mm
  std::string vond, bisd;  // dd.mm.
  std::array<bool, 8> wotag{};  // 1 = Monday .. 7 = Sunday
  std::string action;
  // Filled by the timed-run driver from the action and its own state.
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

// The number of the list last chosen in this run.
extern std::int32_t timing_nr;

// Parses a line; a short line reads as if padded with blanks.
void str2time(const std::string& s, TimeRec& tr);
std::string time2str(const TimeRec& tr);
// The timing list's file name.
std::string timingfile(std::int32_t nr);

// Field checks of the entry form. timeok completes an unfinished time to
// the start (from-time) or end (to-time) of the day.
void timeok(std::string& s, bool fromfield);
bool dateok(const std::string& s);
// The action: empty becomes "NETCALL " + the default server; refused with
// error 1001 (unknown command), 1002 (no such server) or 2116 (node not in
// the nodelist).
bool testaction(std::string& s);

// What the action check asks outside: a server of that name, a node in the
// nodelist. Tests install their own.
struct TimingHooks {
  TimingHooks();
  void reset();
  Hook<bool(const std::string& box)> isbox;
  Hook<bool(const std::string& adr)> isnode;
};
extern TimingHooks timinghooks;

// Asks for a list number (1..99, preset timing_nr); brk on Esc.
std::int32_t readtimingnr(bool& brk);

// Operations of the list editor on e (they set modified).
void newtiming(bool& modified, const std::vector<std::string>& boxsel);
void edittiming(int index, bool& modified, const std::vector<std::string>& boxsel);
void changeactive(int index, bool& modified);
// Inserts s by its time columns (3..13).
void inserttiming(const std::string& s);

}  // namespace dunrik
