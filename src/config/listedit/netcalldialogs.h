// The configuration's one implementation of the dialogs the netcall layer
// asks for (NetcallDialogs, netcall/upcalls.h): the server list, the
// server-list editor of a special list and the timing-list choice.
#pragma once

namespace dunrik {

// Puts the configuration's netcall dialogs in force.
void installnetcalldialogs();

}  // namespace dunrik
