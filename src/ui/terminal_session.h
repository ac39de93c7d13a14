// The user interface's hold on the terminal: opens the terminal back end
// and puts its restore into the fatal-error path, so that a fatal message
// is written on a sane terminal. The other ways out (exit, exceptions,
// signals) the terminal back end covers itself.
#pragma once

#include <string>

namespace dunrik {

// Opens the terminal as the screen back end; false with the reason when it
// cannot (no terminal, unknown terminal type).
bool startterminalscreen(std::string& error);
// Restores the terminal; the screen goes back to the headless back end.
void stopterminalscreen();

}  // namespace dunrik
