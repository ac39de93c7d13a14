// The new-server wizard, button "New" of the server list: net type and
// identity of the new server, its parameter file made from the one of the
// server under the bar (modem, packers and the like carry over; identity,
// credentials, scripts and what belongs to the net type start afresh),
// and its BOXEN row.
#pragma once

#include <string>

#include "config/lists/unisel.h"

namespace dunrik {

void newbox(UniselPage& pg);

// The board prefix of a new Fido server named by its address; "" where
// the zone has none of its own.
std::string fidozoneprefix(const std::string& boxname);

}  // namespace dunrik
