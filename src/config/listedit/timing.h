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

#include "netcall/timingrec.h"

namespace dunrik {

// The number of the list last chosen in this run.
extern std::int32_t timing_nr;

// Field checks of the entry form. timeok completes an unfinished time to
// the start (from-time) or end (to-time) of the day.
void timeok(std::string& s, bool fromfield);
bool dateok(const std::string& s);
// A list line in the fixed columns: its mark, two times and two dates.
bool timinglineok(const std::string& line);
// The action: empty becomes "NETCALL " + the default server; refused with
// error 1001 (unknown command), 1002 (no such server) or 2116 (node not in
// the nodelist).
bool testaction(std::string& s);

// Asks for a list number (1..99, preset timing_nr); brk on Esc.
std::int32_t readtimingnr(bool& brk);

// Operations of the list editor on e (they set modified).
void newtiming(bool& modified, const std::vector<std::string>& boxsel);
void edittiming(int index, bool& modified, const std::vector<std::string>& boxsel);
void changeactive(int index, bool& modified);
// Inserts s by its time columns (3..13).
void inserttiming(const std::string& s);

}  // namespace dunrik
