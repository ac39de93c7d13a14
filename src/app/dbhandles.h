// The application's side of the message base's tables: the end of the
// run (the tables closed unless released, the display and the main menu
// bar put back) and two small helpers of the dialogs over those tables.
#pragma once

#include <string>

namespace dunrik {

// Registers exitdw1unit() as a fatal clean-up (base/fatal.h), run before
// those registered earlier, so that a fatal end closes the tables as well,
// and routes the database engine's console lines to the error log while
// the full screen is up (never written over it); once, later calls do
// nothing. Call it after the user interface registered its own clean-up.
void initdw1unit();
// The end of the run, for the orderly end and the fatal one: the pending
// I/O error cleared, the tables closed unless their handles are released,
// bright backgrounds switched on and the parsed main menu bar freed. Safe
// to call more than once; not re-entered.
void exitdw1unit();

// The name of the current user-admission mode: line "useraufnahme" (0..3)
// of resource text 108.
std::string aufnahme_string();

// Form-field test: true when s holds more than blanks; otherwise the
// error tone and false.
bool notempty(std::string& s);

}  // namespace dunrik
