// The browser's one implementation of the maintenance the netcall layer
// asks for (NetcallMaintenance, netcall/upcalls.h): packing the tables and
// stores, the archive viewer and the timed screen saver.
#pragma once

namespace dunrik {

// Puts the browser's maintenance in force.
void installnetcallmaintenance();

}  // namespace dunrik
