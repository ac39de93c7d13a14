// Print jobs: a job opens the printer output (base/printer.h) and sends
// the configured initialisation string, prints lines with the left margin,
// ends pages after the configured page length with the form-feed string,
// and at the end sends the exit string and a Ctrl-Z and closes the output.
// Settings: drucklpt, druckinit, druckexit, druckff, druckformlen,
// drucklira (base/settings.h).
#pragma once

#include <cstdint>
#include <string>

namespace dunrik {

// Lines printed on the current page.
extern int32_t printlines;

void initprinter();
void printline(const std::string& s);
void printpage();
void exitprinter();

}  // namespace dunrik
