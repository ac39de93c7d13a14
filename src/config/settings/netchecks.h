// The field routines of the net-type, Fido and PGP settings. What those
// dialogs take from outside (a random number for one label, the rebuild
// of the reference index) comes through cfgroutines (upcalls.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dunrik {

// The names of the six net families of the size limits (1..6).
std::string sname(int n);
// An own prefix without "-" gets the country code 49 in front.
void setvorwahl(std::string& s);
// Shows and enables the GnuPG options field (pgpgpgfield) exactly for the
// version text "GnuPG"; always accepts.
bool setpgpdialog(std::string& s);
extern std::int32_t pgpgpgfield;
// The option sets offered for GnuPG.
const std::vector<std::string>& gpgencodingpresets();
// Whether the PGP dialog has the sign-all row (line 2 of text 29900 is
// not "N").
bool pgpsignallrow();

}  // namespace dunrik
