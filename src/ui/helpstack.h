// The stack of help-page numbers that the help key shows: position 1 is
// the base page and is never popped; every dialog with help pushes its
// page before it reads keys and pops it afterwards, also on its error
// paths. Overflow (a 21st entry) and underflow are internal errors that
// end the program. Lives for the whole run.
#pragma once

#include <array>
#include <cstdint>


namespace dunrik {

inline constexpr int kHelpStackSize = 20;
// Positions 1..20 ([0] unused).
extern std::array<std::uint16_t, kHelpStackSize + 1> helpst;
// The top position, 1 at start.
extern std::int8_t helpstp;

// The page shown by the help key now: helpst[helpstp].
std::uint16_t helppage();
// Pushes a page; a 21st entry: internal error "PushHP: Overflow".
void pushhp(std::uint16_t nr);
// Pops a page; popping the base entry: internal error "PopHP: Underflow".
void pophp();
// Replaces the top entry.
void hlp(std::uint16_t nr);

// Closes the help file when it is open (inithlp of ui/helpkeys.h), then
// inithlp := false.
void freehelp();

// Pushes a page for the life of the object (pops on every way out).
class HelpPage {
 public:
  explicit HelpPage(std::uint16_t nr) { pushhp(nr); }
  ~HelpPage() { pophp(); }
  HelpPage(const HelpPage&) = delete;
  HelpPage& operator=(const HelpPage&) = delete;
};

// Base page 0 alone (for tests).
void resethelpstack();

}  // namespace dunrik
