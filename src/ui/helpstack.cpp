/*
 * Keeps the help-page numbers in a fixed array with a top index; that index never drops below 1,
 * so helppage can read the top without asking whether there is one.
 */
#include "ui/helpstack.h"

#include "base/appservices.h"
#include "ui/helpkeys.h"
#include "ui/helpview.h"
#include "base/resets.h"

namespace dunrik {

std::array<std::uint16_t, kHelpStackSize + 1> helpst{};
std::int8_t helpstp = 1;

std::uint16_t helppage() { return helpst[helpstp]; }

void pushhp(std::uint16_t nr)
{
  // Tested before the increment, so helpstp stays within the array.
  if (helpstp >= kHelpStackSize) interr("PushHP: Overflow");
  ++helpstp;
  helpst[helpstp] = nr;
}

void pophp()
{
  if (helpstp <= 1) interr("PopHP: Underflow");
  --helpstp;
}

void hlp(std::uint16_t nr) { helpst[helpstp] = nr; }

void freehelp()
{
  if (inithlp) releasehelp();
  inithlp = false;
}

void resethelpstack()
{
  helpst.fill(0);
  helpstp = 1;
}

namespace {

const ResetRegistration registeredreset{"ui/helpstack", resethelpstack};

}  // namespace

}  // namespace dunrik
