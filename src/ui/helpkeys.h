// The help keys: F1 shows the help page of the current context (the form
// field's own page, else the page on top of the help-page stack), Alt+F1
// the help file's contents or the page last shown, each in a framed box
// over the screen. The help file is opened on the first request and stays
// open for the run; a failed opening is tried again at the next one.
#pragma once

#include <cstdint>
#include <string>

namespace dunrik {

extern bool inithlp;          // the help file is open
extern std::string helpfile;  // its name (empty: resource text 1)
extern std::uint8_t colhelp;  // colour of the help box (frame and inside)

// Shows help page n in the help box.
void do_help(std::uint16_t n);
// F1 and Alt+F1.
void hilfe();
void hilfealt();

// Back to the start: help file closed, colour reset.
void resethelpkeys();

}  // namespace dunrik
