// The command-line automation of a start: what the options of the command
// line ask the program to do before (or instead of) the main window. So
// far it imports the buffer of "/ip:" and "/ipe:"; the other options log
// that their work is not built yet.
#pragma once

namespace dunrik {

// Runs the work of the command-line options; true when the program is to
// end instead of opening the main window.
bool automode();

}  // namespace dunrik
