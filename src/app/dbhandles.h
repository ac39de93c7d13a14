// The application's side of the message base's tables: the end of the
// run (the tables closed unless released, the display and the main menu
// bar put back) and two small helpers of the dialogs over those tables.
#pragma once

#include <string>

namespace dunrik {

// Installs exitdw1unit() to run when the program ends (once; later calls
// do nothing).
void initdw1unit();
// The end of the run: the pending I/O error cleared, the tables closed
// unless their handles are released, bright backgrounds switched on and
// the parsed main menu bar freed. Safe to call more than once.
void exitdw1unit();

// The name of the current user-admission mode: line "useraufnahme" (0..3)
// of resource text 108.
std::string aufnahme_string();

// Form-field test: true when s holds more than blanks; otherwise the
// error tone and false.
bool notempty(std::string& s);

}  // namespace dunrik
